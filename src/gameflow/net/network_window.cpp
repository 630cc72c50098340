// Placeholder until the network is built: no window opens.
#include "gameflow/net/network_window.hpp"

namespace vantor {

void OpenNetworkWindow() {}

}  // namespace vantor
