// Placeholder until the screen states are built: there is nothing to keep
// alive yet.
#include "gameflow/heartbeat.hpp"

namespace vantor {

int Heartbeat(const char*) {
    return 0;
}

}  // namespace vantor
