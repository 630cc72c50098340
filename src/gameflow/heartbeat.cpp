// Placeholder until the screen states are built: the keep-alive only keeps
// the pointer going (its busy animation); the network and the sound streams
// join it when they exist. The game flow installs it at start-up.
#include "gameflow/heartbeat.hpp"

#include "base/cursor.hpp"
#include "base/heartbeat.hpp"

namespace vantor {

int GameHeartbeat(const char* label) {
    UpdateCursor(label);
    return 0;
}

void InstallGameHeartbeat() {
    SetHeartbeatRoutine(GameHeartbeat);
}

}  // namespace vantor
