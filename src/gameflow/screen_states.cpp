/*
 * Runs the top of the game: bring-up and shutdown, the main pass, frame pacing and switches
 * between screen states. Main steps the replay, polls input, calls the current state's frame hook
 * and lets FrameGov fill the rest of the frame. g_states holds the current state with its hooks
 * and routines, g_gov the pacing. A switch clears the hooks, so an enter routine has to install
 * those its screen needs.
 */
#include "gameflow/screen_states.hpp"

#include <algorithm>
#include <cstring>

#include "base/clock.hpp"
#include "base/crc.hpp"
#include "base/data_stream.hpp"
#include "base/display_objects.hpp"
#include "base/guard.hpp"
#include "base/heartbeat.hpp"
#include "base/input.hpp"
#include "base/redraw.hpp"
#include "base/startup.hpp"
#include "base/text.hpp"
#include "gameflow/constant_routines.hpp"
#include "gameflow/exit_screen.hpp"
#include "gameflow/heartbeat.hpp"
#include "gameflow/intro_screen.hpp"
#include "gameflow/net/net_player.hpp"
#include "gameflow/replay.hpp"
#include "gameflow/start_screen.hpp"
#include "platform/clock.hpp"
#include "platform/events.hpp"
#include "screens/battle_screen.hpp"
#include "screens/map_screen.hpp"
#include "screens/map_view.hpp"
#include "session/game_model.hpp"
#include "session/turn_machine.hpp"

namespace vantor {

// Stays 0 until GameInit computes it and copies it into this machine's player record.
uint32_t VersionWord = 0;

namespace {

// Counts the empty state 0 as well, so that a state number indexes the routine tables directly.
constexpr int kStates = 6;
constexpr uint32_t kFramesPerSecond = 20;
// Ends a frame whose clock does not advance, which would otherwise loop for ever.
constexpr int kMostGovernorIterations = 200000;
constexpr uint32_t kLongestSleepMs = 10;
constexpr int32_t kVersionBytes = 200;

void NoEnter(int) {}
void NoLeave() {}

const ScreenStateRoutines kDefaultRoutines[kStates] = {
    {NoEnter, NoLeave},
    {EnterIntro, LeaveIntro},
    {EnterStartScreen, LeaveStartScreen},
    {EnterExitScreen, NoLeave},
    {[](int) { EnterMapScreen(); }, LeaveMapScreen},
    {[](int) { EnterBattleScreen(); }, LeaveBattleScreen},
};

struct States {
    int state = kStateNone;
    FrameHook frame = nullptr;
    IdleHook idle = nullptr;
    KeyHook key = nullptr;
    MouseHook mouse = nullptr;
    ScreenStateRoutines routines[kStates] = {};
    bool switching = false;
    bool pending = false;
    int pending_state = 0;
    int pending_argument = 0;
    // The game row.
    bool started = false;
    uint32_t start_time = 0;
    const void* pass_frame = nullptr;
};

struct Governor {
    bool off = false;
    bool skip_once = false;
    int busy_frames = 0;
    uint32_t previous = 0;
    FrameSleep sleep = platform::SleepMillis;
};

States g_states;
Governor g_gov;
bool g_routines_set = false;

// The defaults are copied in on first use. The result refers into g_states, so
// SetScreenStateRoutines can assign through it.
ScreenStateRoutines& Routines(int state) {
    if (!g_routines_set) ResetScreenStateRoutines();
    return g_states.routines[state];
}

bool KnownState(int state) {
    return state >= 1 && state < kStates;
}

void SwitchState(int state, int argument) {
    // The leave routine runs while its own hooks and state number are still in place. The hooks
    // are cleared before the enter routine, which may install new ones, and the new number is
    // recorded first so that GetScreenState is right inside it.
    if (KnownState(g_states.state)) Routines(g_states.state).leave();
    g_states.frame = nullptr;
    g_states.idle = nullptr;
    g_states.key = nullptr;
    g_states.mouse = nullptr;
    ClearPendingScroll();
    MapViewShown = 0;
    g_states.state = state;
    if (KnownState(state)) Routines(state).enter(state == kStateStart ? argument : 0);
    RequestObjUpdate();
}

// Milliseconds until the frame's time is up at the given clock reading.
uint32_t SleepFor(uint32_t now) {
    const uint32_t rate = std::max<uint32_t>(GetTickRate(), 1);
    const uint32_t frame_ticks = (rate + kFramesPerSecond - 1) / kFramesPerSecond;
    const uint32_t passed = now - g_gov.previous;
    const uint32_t left = passed < frame_ticks ? frame_ticks - passed : 1;
    return std::clamp<uint32_t>(left * 1000 / rate, 1, kLongestSleepMs);
}

}  // namespace

// --- the game row ---

uint32_t ComputeVersionWord() {
    DataStream* stream = OpenStream("WADSTAMP", "rb", DefaultStreamBuffer(), OpenNotQuiet(1));
    uint32_t crc = 0;
    // Without the stamp the word is still made, from the build time and date alone.
    if (stream != nullptr) {
        uint8_t bytes[kVersionBytes] = {};
        const int32_t count = std::min(stream->length, kVersionBytes);
        ReadStream(stream, bytes, count, NoReadLabel());
        CloseStream(stream);
        crc = Crc32(0, bytes, static_cast<size_t>(count));
    }
    // Each checksum continues from the one before, so the order of stamp, time and date is part of
    // the result.
    crc = Crc32(crc, kBuildTime, std::strlen(kBuildTime));
    crc = Crc32(crc, kBuildDate, std::strlen(kBuildDate));
    return crc;
}

int GameInit() {
    Heartbeat("gameInit");
    g_states.start_time = GetGameTicks();
    SetOwnNetState(0);
    VersionWord = ComputeVersionWord();
    OwnNetPlayer().version = VersionWord;
    // With no state recorded, the first switch below runs no leave routine.
    g_states.state = kStateNone;
    GameModelInit();
    StartMapRenderer();
    StartReplayFromEnvironment();
    const bool shifted = (platform::ShiftFlags() & (platform::kShiftLeft | platform::kShiftRight));
    SetScreenState(shifted ? kStateStart : kStateIntro, 0);
    // Set last, so GameShutdown does nothing after a start that did not get this far.
    g_states.started = true;
    Heartbeat("GameInit");
    return 0;
}

int GameShutdown() {
    if (!g_states.started) return 0;
    g_states.started = false;
    GameModelShutdown();
    StopMapRenderer();
    StopReplay();
    return 0;
}

// --- the main pass ---

void Main() {
    if (IsLoadGuardSet()) FatalError(56, "downloadDisallowed problem");
    // Entered from another depth than before (a pass run from inside a
    // pass): only counted.
    const int marker = 0;
    if (g_states.pass_frame != nullptr && g_states.pass_frame != &marker) CountAnomaly();
    g_states.pass_frame = &marker;
    // The replay goes before PollInput so that its input is read in this pass. The frame hook is
    // looked up after both, so if input has switched the state, the new state's hook runs.
    StepReplay();
    PollInput();
    if (g_states.frame != nullptr) g_states.frame();
    Heartbeat("Main");
    FrameGov();
}

void FrameGov() {
    // Counts the frame as busy in advance; the loop below puts the count back to 0 as soon as the
    // frame has to wait.
    if (g_states.state == kStateMap) {
        ++g_gov.busy_frames;
    } else {
        g_gov.busy_frames = 0;
    }
    bool idle_wanted = g_states.idle != nullptr;
    uint32_t now = GetGameTicks();
    for (int iteration = 0;; ++iteration) {
        // Once the idle hook answers 0 it is not asked again this frame, and the following
        // iterations sleep instead.
        if (idle_wanted) {
            idle_wanted = g_states.idle(iteration) != 0;
        } else if (iteration > 0) {
            g_gov.sleep(SleepFor(now));
        }
        // The first iteration needs no beat of its own, as Main has just given one; a longer frame
        // must keep the keep-alive going.
        if (iteration > 0) {
            ForceHeartbeat();
            Heartbeat("FrameGov");
        }
        now = GetGameTicks();
        // Tested after the idle call, so idle work gets one turn per frame even with the governor
        // off or the wait skipped.
        if (g_gov.off) break;
        if (g_gov.skip_once) {
            g_gov.skip_once = false;
            break;
        }
        // Multiplied out to avoid rounding: at 18 ticks a second one tick gives 20 >= 18 and ends
        // the frame, at 100 it takes five.
        if ((now - g_gov.previous) * kFramesPerSecond >= GetTickRate()) break;
        if (iteration >= kMostGovernorIterations) {
            CountAnomaly();
            break;
        }
        g_gov.busy_frames = 0;
    }
    // Measured from the actual end of the frame, so a late frame is not made up for by shorter
    // ones.
    g_gov.previous = now;
}

void SkipNextFrameWait() {
    g_gov.skip_once = true;
}

int GetBusyFrameCount() {
    return g_gov.busy_frames;
}

void ResetBusyFrameCount() {
    g_gov.busy_frames = 0;
}

void SetFrameSleep(FrameSleep sleep) {
    g_gov.sleep = sleep != nullptr ? sleep : platform::SleepMillis;
}

// --- screen states ---

int GetScreenState() {
    return g_states.state;
}

void SetScreenState(int state, int argument) {
    if (g_states.switching) {
        // Asked for by an enter or leave routine: done when this switch is.
        g_states.pending = true;
        // There is one slot: if several switches are asked for during a switch, the last one wins.
        g_states.pending_state = state;
        g_states.pending_argument = argument;
        return;
    }
    g_states.switching = true;
    SwitchState(state, argument);
    // pending is cleared before the switch so that a request made by its routines survives and is
    // handled next. If entering 4 asks for 2, the enter routine of 4 finishes, then 4 is left and
    // 2 entered. Routines that keep asking would keep this loop running.
    while (g_states.pending) {
        g_states.pending = false;
        SwitchState(g_states.pending_state, g_states.pending_argument);
    }
    g_states.switching = false;
}

void SetFrameHook(FrameHook hook) {
    g_states.frame = hook;
}
void SetIdleHook(IdleHook hook) {
    g_states.idle = hook;
}
void SetKeyHook(KeyHook hook) {
    g_states.key = hook;
}
void SetMouseHook(MouseHook hook) {
    g_states.mouse = hook;
}
FrameHook GetFrameHook() {
    return g_states.frame;
}
IdleHook GetIdleHook() {
    return g_states.idle;
}
KeyHook GetKeyHook() {
    return g_states.key;
}
MouseHook GetMouseHook() {
    return g_states.mouse;
}

void SetScreenStateRoutines(int state, ScreenStateRoutines routines) {
    if (!KnownState(state)) {
        CountAnomaly();
        return;
    }
    // Routines fills in the defaults before the assignment, so a later first use cannot overwrite
    // the replacement.
    Routines(state) = routines;
}

void ResetScreenStateRoutines() {
    for (int i = 0; i < kStates; ++i)
        g_states.routines[i] = kDefaultRoutines[i];
    g_routines_set = true;
}

// --- options ---

int ParseGameOption(const char* argument) {
    if (argument == nullptr) return 0;
    // Strips a single slash, so "//NOGOV" does not match. Unknown arguments are ignored and also
    // give 0.
    if (*argument == '/') ++argument;
    if (EqualsIgnoringCase(argument, "NOGOV")) g_gov.off = true;
    return 0;
}

bool FrameGovernorOff() {
    return g_gov.off;
}

void ResetGameOptions() {
    // An installed sleep function survives this reset, while ResetScreenStates puts the platform's
    // own back.
    const FrameSleep sleep = g_gov.sleep;
    g_gov = Governor{};
    g_gov.sleep = sleep;
}

void ResetScreenStates() {
    g_states = States{};
    // Makes the next use of the routines copy the defaults in again, since the table has just been
    // emptied.
    g_routines_set = false;
    g_gov = Governor{};
}

}  // namespace vantor
