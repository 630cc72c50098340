// The game's keep-alive, installed behind the engine's Heartbeat port: at
// most once every 6 game-clock ticks (or when the frame governor forces it)
// it animates the busy pointer with the label and services the network and
// the sound streams.
#pragma once

#include <cstdint>

namespace vantor {

constexpr uint32_t kHeartbeatPeriod = 6;  // ticks
constexpr uint32_t kHeartbeatLongGap = 100;

// Serviced: 1; nothing done (within the period, or called while a service
// runs): 0.
int GameHeartbeat(const char* label);
// Installs GameHeartbeat as the engine's Heartbeat.
void InstallGameHeartbeat();
// The next call services whatever the clock says.
void ForceHeartbeat();
// How often a service ran (for tests).
uint32_t HeartbeatServiceCount();
// For tests: a routine the service runs after the network and the sound
// streams; null removes it.
void SetHeartbeatServiceHook(void (*hook)());
// Back to the state at load.
void ResetHeartbeat();

}  // namespace vantor
