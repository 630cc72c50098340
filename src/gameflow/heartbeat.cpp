// Placeholder until the screen states are built: the keep-alive only keeps
// the pointer going (its busy animation); the network and the sound streams
// join it when they exist.
#include "gameflow/heartbeat.hpp"

#include "base/cursor.hpp"

namespace vantor {

int Heartbeat(const char* label) {
    UpdateCursor(label);
    return 0;
}

}  // namespace vantor
