// Placeholder until the window toolkit is built: no window opens.
#include "screens/options_window.hpp"

namespace vantor {

void OpenOptionsWindow() {}

void RefreshOptionsWindow() {}

}  // namespace vantor
