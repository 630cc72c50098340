// The game's keep-alive, installed behind the engine's Heartbeat port.
#pragma once

namespace vantor {

// Keeps the pointer, the network and the sound streams going during long
// operations; label names the operation.
int GameHeartbeat(const char* label);
// Installs GameHeartbeat as the engine's Heartbeat.
void InstallGameHeartbeat();

}  // namespace vantor
