// The keep-alive of long operations, as a port: loading, saving, turn
// processing, the colony manager and the computer players call Heartbeat with
// the operation's name; the game flow installs the routine that keeps the
// pointer, the network and the sound streams going. Until one is installed
// (tests, tools) the pointer's busy animation is all it does.
#pragma once

namespace vantor {

using HeartbeatRoutine = int (*)(const char* label);

// Keeps the program alive during a long operation; label names it.
int Heartbeat(const char* label);
// Installs the keep-alive; null restores the default.
void SetHeartbeatRoutine(HeartbeatRoutine routine);

}  // namespace vantor
