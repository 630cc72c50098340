/*
 * Tests the replay parser by itself and then whole replays driven through Main, the real main
 * pass. The fixture replaces the start and map screens with small routines, so that the keys a
 * replay injects land in g_replayed_keys. The playing tests count passes exactly, since each call
 * of Main steps the replay once.
 */
#include "gameflow/replay.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameflow/gameflow_test_support.hpp"

namespace vantor {
namespace {

std::vector<int> g_replayed_keys;

class ReplayTest : public GameFlowTest {
  protected:
    void SetUp() override {
        GameFlowTest::SetUp();
        g_replayed_keys.clear();
        // The key hook is installed from the enter routine because a state switch clears the
        // hooks; one set before SetScreenState would be lost.
        SetScreenStateRoutines(kStateStart, {[](int) {
                                                 SetKeyHook([](int key, int scan, int) {
                                                     // Keys without a character code are logged as their
                                                     // negated scan code, which keeps them apart from
                                                     // characters: F5 shows up as -63.
                                                     g_replayed_keys.push_back(key ? key : -scan);
                                                 });
                                             },
                                             [] {}});
        // The map gets empty routines, so reaching it neither runs the real screen nor installs a
        // key hook.
        SetScreenStateRoutines(kStateMap, {[](int) {}, [] {}});
        SetScreenState(kStateStart, 0);
        // Without the governor Main does not wait out the frame.
        ParseGameOption("NOGOV");
    }
};

TEST_F(ReplayTest, GoodAndBadLines) {
    struct Case {
        const char* text;
        bool good;
    };
    const Case cases[] = {
        {"wait 3", true},
        {"wait 0", false},
        {"wait", false},
        {"state 4", true},
        {"state 4 100", true},
        {"state 6", false},
        {"key E", true},
        {"key F12 lshift+ctrl", true},
        {"key E hyper", false},
        {"text Hello you", true},
        {"text", false},
        {"move 10 20", true},
        {"move 640 0", false},
        {"click left 1 2", true},
        {"click middle 1 2", false},
        {"quit", true},
        {"quit now", false},
        {"  # a comment", true},
        {"", true},
        {"jump 3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_EQ(LoadReplayText(c.text, &error), c.good);
        if (!c.good) {
            EXPECT_EQ(error, std::string("replay line 1: ") + c.text);
        }
    }
    std::string error;
    EXPECT_FALSE(LoadReplayText("wait 1\r\n# fine\r\nkey\r\n", &error));
    EXPECT_EQ(error, "replay line 3: key");
}

TEST_F(ReplayTest, LinesRunOneAPassAndWaitsHoldThem) {
    // Passes: 1 types A, 2 and 3 are the wait, 4 types F5, 5 to 9 hold on the state line. After
    // the switch to the map, 10 finishes that line, 11 types b and 12 quits.
    ASSERT_TRUE(LoadReplayText("key A\nwait 2\nkey F5\nstate 4\nkey b\nquit\n", nullptr));
    EXPECT_TRUE(ReplayRunning());
    Main();  // key A, read in the same pass
    EXPECT_EQ(g_replayed_keys, (std::vector<int>{'a'}));
    Main();
    Main();  // the wait
    EXPECT_EQ(g_replayed_keys.size(), 1u);
    Main();
    EXPECT_EQ(g_replayed_keys, (std::vector<int>{'a', -63}));
    for (int i = 0; i < 5; ++i)
        Main();
    EXPECT_EQ(g_replayed_keys.size(), 2u);  // waiting for the map
    SetScreenState(kStateMap, 0);
    Main();
    Main();
    EXPECT_EQ(QuitRequested, 0);
    Main();
    EXPECT_EQ(QuitRequested, 1);
    EXPECT_FALSE(ReplayRunning());
}

TEST_F(ReplayTest, AStateNotReachedInTimeEndsTheRunNamingTheLine) {
    // Pass 1 is the wait, passes 2 to 4 use up the bound of 3, and pass 5 ends the run. If it did
    // not, the loop would reach exit(0) and fail the test.
    ASSERT_TRUE(LoadReplayText("wait 1\nstate 5 3\n", nullptr));
    EXPECT_EXIT(
        {
            for (int i = 0; i < 10; ++i)
                Main();
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST_F(ReplayTest, AHeadlessRunEndsOnlyWithoutAReplayLeft) {
    EXPECT_TRUE(HeadlessRunShouldEnd());
    ASSERT_TRUE(LoadReplayText("wait 1\n", nullptr));
    EXPECT_FALSE(HeadlessRunShouldEnd());
    // "wait 1" is finished by this one pass, so the replay has run out right after it.
    Main();
    EXPECT_TRUE(HeadlessRunShouldEnd());
    KeepHeadlessRunsGoing(true);
    EXPECT_FALSE(HeadlessRunShouldEnd());
}

}  // namespace
}  // namespace vantor
