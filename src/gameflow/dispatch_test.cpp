/*
 * Drives the dispatchers with made-up keys, mouse events and close requests, and records what
 * arrives. The fixture gives the start state hooks that append to global lists, and the exit state
 * a counter. A test can thus tell whether an event reached the screen or changed the state.
 */
#include "gameflow/dispatch.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "base/guard.hpp"
#include "gameflow/gameflow_test_support.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

struct Event {
    int a, b, c;
    bool operator==(const Event&) const = default;
};
// The hooks capture nothing, so what they record goes into globals, which SetUp clears for each
// test.
std::vector<Event> g_keys;
std::vector<Event> g_mice;
int g_exit_entered = 0;

class DispatchTest : public GameFlowTest {
  protected:
    void SetUp() override {
        // The base set-up resets the screen states, so it must run before the routines are
        // installed below.
        GameFlowTest::SetUp();
        g_keys.clear();
        g_mice.clear();
        g_exit_entered = 0;
        SetScreenStateRoutines(
            kStateStart, {[](int) {
                              SetKeyHook([](int k, int s, int f) { g_keys.push_back({k, s, f}); });
                              SetMouseHook([](int e, Point p, int b) {
                                  // Packs the point into one number: (12, 34) becomes 12034.
                                  g_mice.push_back({e, p.x * 1000 + p.y, b});
                              });
                          },
                          [] {}});
        SetScreenStateRoutines(kStateExit, {[](int) { ++g_exit_entered; }, [] {}});
        SetScreenState(kStateStart, 0);
    }
};

TEST_F(DispatchTest, KeysGoToTheScreenExceptTheWayOut) {
    struct Case {
        const char* name;
        int key, scan, flags;
        bool reaches_hook;
        int exits;
        uint32_t anomalies;
    };
    const Case cases[] = {
        {"F12", 0, kScanF12, 0, true, 0, 2},  // the screenshot's own trace
        {"F11", 0, kScanF11, 0, true, 0, 1},
        {"Esc", 27, 0, 0, true, 0, 0},
        {"Esc with the right Shift", 27, 0, platform::kShiftRight, true, 0, 0},
        {"Esc with the left Shift", 27, 0, platform::kShiftLeft, false, 1, 0},
        {"a letter", 'e', 0, 0, true, 0, 0},
        {"tilde", '~', 0, 0, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_keys.clear();
        g_exit_entered = 0;
        // Puts the pointer away from the middle, so that a reset by '~' shows.
        SetMousePosition(10, 10);
        const uint32_t before = AnomalyCount;
        EXPECT_EQ(DispatchKey(c.key, c.scan, c.flags), 0);
        EXPECT_EQ(g_keys.size(), c.reaches_hook ? 1u : 0u);
        EXPECT_EQ(g_exit_entered, c.exits);
        EXPECT_GE(AnomalyCount - before, c.anomalies);
        // Only '~' puts the pointer back in the middle.
        EXPECT_EQ(GetMousePosition().x, c.key == '~' ? 319 : 10);
        // The exit state installs no hooks here; entering the start state again brings back the
        // recording ones for the next case.
        if (c.exits != 0) SetScreenState(kStateStart, 0);
    }
    EXPECT_TRUE(fs::exists("SCREEN01.LBM"));
    EXPECT_FALSE(fs::exists("SCREEN02.LBM"));
}

TEST_F(DispatchTest, F12SavesAScreenshotInEveryState) {
    for (int state = 1; state <= 5; ++state) {
        // Empty routines replace the state's own, so no real screen code runs and the dispatcher
        // alone is tested.
        SetScreenStateRoutines(state, {[](int) {}, [] {}});
        SetScreenState(state, 0);
        DispatchKey(0, kScanF12, 0);
    }
    for (const char* name :
         {"SCREEN01.LBM", "SCREEN02.LBM", "SCREEN03.LBM", "SCREEN04.LBM", "SCREEN05.LBM"})
        EXPECT_TRUE(fs::exists(name)) << name;
}

TEST_F(DispatchTest, MouseEventsReachTheScreenWhenNoWindowTakesThem) {
    EXPECT_EQ(DispatchMouse(1, Point{12, 34}, 1), 0);
    EXPECT_EQ(g_mice, (std::vector<Event>{{1, 12034, 1}}));
}

TEST_F(DispatchTest, ClosingTheWindowIsTheWayOutAndTwiceEndsAtOnce) {
    platform::InjectCloseRequest();
    PollInput();
    // The counting exit routine never sets QuitRequested, so the 1 at the end comes from the
    // second close request itself.
    EXPECT_EQ(g_exit_entered, 1);
    EXPECT_EQ(QuitRequested, 0);
    platform::InjectCloseRequest();
    PollInput();
    EXPECT_EQ(QuitRequested, 1);
}

}  // namespace
}  // namespace vantor
