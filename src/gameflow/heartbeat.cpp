#include "gameflow/heartbeat.hpp"

#include "base/clock.hpp"
#include "base/cursor.hpp"
#include "base/guard.hpp"
#include "base/heartbeat.hpp"
#include "gameflow/net/net_player.hpp"
#include "media/sound/sound_streams.hpp"

namespace vantor {
namespace {

struct HeartbeatState {
    bool serviced_once = false;
    uint32_t last = 0;
    bool force = false;
    bool servicing = false;
    uint32_t services = 0;
    void (*hook)() = nullptr;
};

HeartbeatState g_beat;

}  // namespace

int GameHeartbeat(const char* label) {
    // The services may call back (the saved-game reader, a fade): the
    // service that runs is enough.
    if (g_beat.servicing) return 0;
    const uint32_t now = GetGameTicks();
    const bool due =
        !g_beat.serviced_once || now / kHeartbeatPeriod != g_beat.last / kHeartbeatPeriod;
    if (!due && !g_beat.force) return 0;
    if (g_beat.serviced_once && now - g_beat.last > kHeartbeatLongGap) CountAnomaly();
    // The period is noted first, so a service that takes long is not
    // serviced again at once.
    g_beat.last = now;
    g_beat.serviced_once = true;
    g_beat.force = false;
    g_beat.servicing = true;
    UpdateCursor(label);
    NetService();
    ServiceSoundStreams();
    if (g_beat.hook != nullptr) g_beat.hook();
    ++g_beat.services;
    g_beat.servicing = false;
    return 1;
}

void InstallGameHeartbeat() {
    SetHeartbeatRoutine(GameHeartbeat);
}

void ForceHeartbeat() {
    g_beat.force = true;
}

uint32_t HeartbeatServiceCount() {
    return g_beat.services;
}

void SetHeartbeatServiceHook(void (*hook)()) {
    g_beat.hook = hook;
}

void ResetHeartbeat() {
    g_beat = HeartbeatState{};
}

}  // namespace vantor
