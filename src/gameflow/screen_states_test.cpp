#include "gameflow/screen_states.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/crc.hpp"
#include "base/data_library.hpp"
#include "base/guard.hpp"
#include "gameflow/exit_screen.hpp"
#include "gameflow/gameflow_test_support.hpp"
#include "gameflow/intro_screen.hpp"
#include "screens/map_screen.hpp"

namespace vantor {
namespace {

std::vector<std::string> g_log;

std::string Hooks() {
    return std::string(GetFrameHook() ? "F" : "") + (GetIdleHook() ? "I" : "") +
           (GetKeyHook() ? "K" : "") + (GetMouseHook() ? "M" : "");
}

template <int kState>
void RecordEnter(int argument) {
    g_log.push_back("enter " + std::to_string(kState) + " arg " + std::to_string(argument) +
                    " now " + std::to_string(GetScreenState()) + " hooks '" + Hooks() + "'");
    SetFrameHook([] {});
    SetKeyHook([](int, int, int) {});
}
template <int kState>
void RecordLeave() {
    g_log.push_back("leave " + std::to_string(kState) + " hooks '" + Hooks() + "'");
}

void RecordEveryState() {
    SetScreenStateRoutines(1, {RecordEnter<1>, RecordLeave<1>});
    SetScreenStateRoutines(2, {RecordEnter<2>, RecordLeave<2>});
    SetScreenStateRoutines(3, {RecordEnter<3>, RecordLeave<3>});
    SetScreenStateRoutines(4, {RecordEnter<4>, RecordLeave<4>});
    SetScreenStateRoutines(5, {RecordEnter<5>, RecordLeave<5>});
}

using ScreenStatesTest = GameFlowTest;

TEST_F(ScreenStatesTest, ASwitchLeavesClearsRecordsThenEnters) {
    RecordEveryState();
    g_log.clear();
    SetScreenState(1, 7);
    AddPendingScroll(5, 5);
    MapViewShown = 1;
    SetScreenState(2, 7);
    SetScreenState(3, 7);
    EXPECT_EQ(g_log, (std::vector<std::string>{
                         "enter 1 arg 0 now 1 hooks ''",
                         "leave 1 hooks 'FK'",
                         "enter 2 arg 7 now 2 hooks ''",  // only the start screen gets it
                         "leave 2 hooks 'FK'",
                         "enter 3 arg 0 now 3 hooks ''",
                     }));
    EXPECT_EQ(PendingScrollX(), 0);
    EXPECT_EQ(MapViewShown, 0);
    EXPECT_EQ(GetScreenState(), 3);
    // Entering 0 runs no routine; leaving it neither.
    g_log.clear();
    SetScreenState(0, 0);
    SetScreenState(4, 0);
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"leave 3 hooks 'FK'", "enter 4 arg 0 now 4 hooks ''"}));
}

TEST_F(ScreenStatesTest, ASwitchAskedForWhileOneRunsFollowsIt) {
    RecordEveryState();
    SetScreenStateRoutines(4, {[](int) {
                                   g_log.push_back("enter 4");
                                   SetScreenState(2, 3);
                                   g_log.push_back("enter 4 done");
                               },
                               RecordLeave<4>});
    g_log.clear();
    SetScreenState(4, 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"enter 4", "enter 4 done", "leave 4 hooks ''",
                                               "enter 2 arg 3 now 2 hooks ''"}));
    EXPECT_EQ(GetScreenState(), 2);
}

// The governor's frame on the test clock: idle calls and sleeps.
struct GovernorRun {
    std::vector<int> idle_calls;       // the iteration of each call
    std::vector<uint32_t> idle_ticks;  // the game clock at each call
    uint32_t forced_beats = 0;
    uint32_t ticks_before = 0;
    uint32_t ticks_after = 0;
};
GovernorRun* g_run = nullptr;
int g_idle_answers = 0;  // calls answering non-zero before the first 0

GovernorRun RunFrame(bool with_idle, int answers) {
    GovernorRun run;
    g_run = &run;
    g_idle_answers = answers;
    if (with_idle) {
        SetIdleHook([](int iteration) {
            g_run->idle_calls.push_back(iteration);
            g_run->idle_ticks.push_back(GetGameTicks());
            TestClock::AdvanceMillis(1);
            return g_idle_answers < 0 || --g_idle_answers >= 0 ? 1 : 0;
        });
    } else {
        SetIdleHook(nullptr);
    }
    const uint32_t beats = HeartbeatServiceCount();
    run.ticks_before = GetGameTicks();
    FrameGov();
    run.ticks_after = GetGameTicks();
    run.forced_beats = HeartbeatServiceCount() - beats;
    SetIdleHook(nullptr);
    g_run = nullptr;
    return run;
}

TEST_F(ScreenStatesTest, TheGovernorFillsAFrameWithIdleWorkThenSleeps) {
    FrameGov();  // the previous frame's time
    // An idle hook that always has work is called once per iteration until
    // a twentieth of a second (one tick at 18 a second) has passed, and not
    // after.
    GovernorRun busy = RunFrame(true, -1);
    ASSERT_GT(busy.idle_calls.size(), 1u);
    for (size_t i = 0; i < busy.idle_calls.size(); ++i) {
        EXPECT_EQ(busy.idle_calls[i], static_cast<int>(i));
        EXPECT_EQ(busy.idle_ticks[i], busy.ticks_before);
    }
    EXPECT_EQ(busy.ticks_after, busy.ticks_before + 1);
    // From the second iteration on, the keep-alive is forced each time.
    EXPECT_EQ(busy.forced_beats, busy.idle_calls.size() - 1);

    // Once the hook answers 0 it is not called again; the frame's rest is
    // slept in steps of at most 10 ms (about 55 ms a tick), each followed
    // by the keep-alive.
    GovernorRun idle = RunFrame(true, 2);
    EXPECT_EQ(idle.idle_calls, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(idle.ticks_after, idle.ticks_before + 1);
    EXPECT_GE(idle.forced_beats, 2u + 5u);

    // Without a hook the governor only sleeps.
    GovernorRun none = RunFrame(false, 0);
    EXPECT_TRUE(none.idle_calls.empty());
    EXPECT_EQ(none.ticks_after, none.ticks_before + 1);
    EXPECT_GE(none.forced_beats, 5u);
}

TEST_F(ScreenStatesTest, NoGovRunsOneIterationAndSkipOnceOneFrame) {
    FrameGov();
    ParseGameOption("NOGOV");
    GovernorRun run = RunFrame(true, -1);
    EXPECT_EQ(run.idle_calls, (std::vector<int>{0}));
    EXPECT_EQ(run.forced_beats, 0u);
    ResetGameOptions();

    FrameGov();
    SkipNextFrameWait();
    run = RunFrame(true, -1);
    EXPECT_EQ(run.idle_calls, (std::vector<int>{0}));
    // Only once: the next frame waits again.
    run = RunFrame(true, -1);
    EXPECT_GT(run.idle_calls.size(), 1u);
}

TEST_F(ScreenStatesTest, TheBusyFrameCountRunsOnlyOnTheMap) {
    RecordEveryState();
    SetScreenState(4, 0);
    FrameGov();
    SkipNextFrameWait();
    FrameGov();
    SkipNextFrameWait();
    FrameGov();
    EXPECT_EQ(GetBusyFrameCount(), 2);
    FrameGov();  // this frame waits
    EXPECT_EQ(GetBusyFrameCount(), 0);
    SetScreenState(2, 0);
    SkipNextFrameWait();
    FrameGov();
    EXPECT_EQ(GetBusyFrameCount(), 0);
}

TEST_F(ScreenStatesTest, TheVersionWordTakesTheFirst200BytesOfTheStamp) {
    // Without an archive the library still finds loose files here.
    setenv("V6DATA", (dir_->path().string() + "/").c_str(), 1);
    ::testing::internal::CaptureStdout();
    DataLibraryInit();
    ::testing::internal::GetCapturedStdout();
    auto version = [](const std::string& stamp) {
        std::ofstream("WADSTAMP", std::ios::binary) << stamp;
        return ComputeVersionWord();
    };
    auto expected = [](const std::string& stamp) {
        const std::string taken = stamp.substr(0, 200);
        uint32_t crc = Crc32(0, taken.data(), taken.size());
        crc = Crc32(crc, "16:20:41", 8);
        return Crc32(crc, "May 09 1996", 11);
    };
    const std::string base(250, 'v');
    EXPECT_EQ(version(base), expected(base));
    std::string changed = base;
    changed[199] = 'w';
    EXPECT_NE(version(changed), version(base));
    changed = base;
    changed[200] = 'w';
    EXPECT_EQ(version(changed), version(base));
    EXPECT_EQ(version("short"), expected("short"));
    DataLibraryShutdown();
    unsetenv("V6DATA");
}

TEST_F(ScreenStatesTest, TheIntroStepsEvery63FramesOrOnAKey) {
    // The logos: any picture will do.
    ASSERT_EQ(SaveScreenshot(), 0);
    std::filesystem::copy_file("SCREEN01.LBM", "HVLOGO.LBM");
    std::filesystem::copy_file("SCREEN01.LBM", "TWILOGO.LBM");
    ParseGameOption("NOGOV");
    MoveTheClockWithEveryHeartbeat();
    SetScreenStateRoutines(2, {RecordEnter<2>, RecordLeave<2>});
    g_log.clear();
    SetScreenState(kStateIntro, 0);
    std::vector<int> steps_at;  // the pass at which each step ran
    for (int pass = 1; pass <= 400 && GetScreenState() == kStateIntro; ++pass) {
        const int step = GetIntroStep();
        Main();
        if (GetIntroStep() != step) steps_at.push_back(pass);
    }
    // The logos 63 frames apart, the movie (never playable here), then the
    // start screen on the next frame.
    EXPECT_EQ(steps_at, (std::vector<int>{1, 64, 127, 128}));
    EXPECT_EQ(GetScreenState(), kStateStart);

    // A key skips to the next step: it is read before the frame runs.
    SetScreenState(kStateIntro, 0);
    Main();
    Main();
    ASSERT_EQ(GetIntroStep(), 1);
    platform::InjectKey("Space", 0);
    Main();
    EXPECT_EQ(GetIntroStep(), 2);
    Main();
    EXPECT_EQ(GetIntroStep(), 2);
}

TEST_F(ScreenStatesTest, TheExitScreenQuitsAfter40FramesOrOnAKey) {
    ParseGameOption("NOGOV");
    MoveTheClockWithEveryHeartbeat();
    SetScreenState(kStateExit, 0);
    int passes = 0;
    while (QuitRequested == 0 && passes < 100) {
        Main();
        ++passes;
    }
    EXPECT_EQ(passes, kExitFrames + 1);
    QuitRequested = 0;
    SetScreenState(kStateExit, 0);
    Main();
    EXPECT_EQ(QuitRequested, 0);
    platform::InjectKey("Q", 0);
    Main();
    EXPECT_EQ(QuitRequested, 1);
}

TEST_F(ScreenStatesTest, NoGovInAnyCaseWithAtMostOneSlash) {
    const struct {
        const char* argument;
        bool governor_off;
    } cases[] = {
        {"NOGOV", true},   {"nogov", true}, {"/NoGoV", true}, {"//NOGOV", false},
        {"NOGOVX", false}, {"NOGO", false}, {"", false},      {"-NOGOV", false},
    };
    for (const auto& c : cases) {
        ResetGameOptions();
        ParseGameOption(c.argument);
        EXPECT_EQ(FrameGovernorOff(), c.governor_off) << c.argument;
    }
    ResetGameOptions();
    ParseGameOption(nullptr);
    EXPECT_FALSE(FrameGovernorOff());
}

}  // namespace
}  // namespace vantor
