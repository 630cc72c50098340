/*
 * Forwards each Heartbeat call to one replaceable routine; the default, which null brings back,
 * hands the label to UpdateCursor and returns 0.
 */
#include "base/heartbeat.hpp"

#include "base/cursor.hpp"

namespace vantor {
namespace {

int DefaultHeartbeat(const char* label) {
    UpdateCursor(label);
    return 0;
}

HeartbeatRoutine g_routine = DefaultHeartbeat;

}  // namespace

int Heartbeat(const char* label) {
    return g_routine(label);
}

void SetHeartbeatRoutine(HeartbeatRoutine routine) {
    g_routine = routine != nullptr ? routine : DefaultHeartbeat;
}

}  // namespace vantor
