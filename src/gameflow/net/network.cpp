// Placeholder until the network layer is built: it starts with no transport
// selected, and with none active its stop has nothing to do.
#include "gameflow/net/network.hpp"

namespace vantor {

int NetworkInit() {
    return 0;
}

int NetworkShutdown() {
    return 0;
}

}  // namespace vantor
