/*
 * Drives the input module with a hand-moved clock and made-up events, and checks what reaches the
 * key and mouse sinks. Events enter either through the platform's Inject calls or straight through
 * MouseHandler, which queues button changes; a poll then takes at most one of them and calls the
 * sinks, which append to keys and mice. The fixture puts the clock, input state, sinks and quit
 * flag back around each test, since all of them are global. Time stands still unless a test sets a
 * new tick.
 */
#include "base/input.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "base/clock.hpp"
#include "base/cursor.hpp"
#include "base/guard.hpp"
#include "base/startup.hpp"
#include "platform/clock.hpp"
#include "platform/events.hpp"

namespace vantor {
namespace {

// A clock the test moves by hand, in BIOS ticks.
uint64_t fake_nanos = 0;
uint64_t FakeClock() {
    return fake_nanos;
}
// The first moment of BIOS tick t (ticks count from 1).
void SetBiosTick(uint32_t t) {
    // A tick lasts 65536 / 1193182 seconds, and the division rounds up so that the time is not
    // just short of the tick: tick 2 begins at 54,925,402 ns, not 54,925,401. The product outgrows
    // 64 bits once t - 1 passes 281474, hence the wider type. t must be at least 1, or t - 1
    // wraps.
    const unsigned __int128 scaled = static_cast<unsigned __int128>(t - 1) * 65536u * 1000000000u;
    fake_nanos = static_cast<uint64_t>((scaled + 1193181u) / 1193182u);
}

struct Key {
    int key, scan, flags;
    bool operator==(const Key&) const = default;
};
struct Mouse {
    int event, x, y, buttons;
    bool operator==(const Mouse&) const = default;
};
std::vector<Key> keys;
std::vector<Mouse> mice;

int RecordKey(int key, int scan, int flags) {
    keys.push_back({key, scan, flags});
    return 0;
}
int RecordMouse(int event, Point point, int buttons) {
    mice.push_back({event, point.x, point.y, buttons});
    return 0;
}

std::ostream& operator<<(std::ostream& out, const Mouse& m) {
    return out << "{" << m.event << " " << m.x << "," << m.y << " " << m.buttons << "}";
}
std::ostream& operator<<(std::ostream& out, const Key& k) {
    return out << "{" << k.key << " " << k.scan << " " << k.flags << "}";
}

class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The drivers are chosen before MouseInit starts the platform input below, so the tests
        // need neither a display nor a sound device.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        fake_nanos = 0;
        platform::SetClockSource(FakeClock);
        SetBiosTick(1000);
        ResetGameClock();
        // Empties the ring and forgets the button states. A state left from an earlier test would
        // make the handler ignore a first report that equals it.
        ResetInput();
        ResetCursor();
        platform::StopInput();
        ASSERT_EQ(MouseInit(), 0);
        keys.clear();
        mice.clear();
        // ResetInput leaves the sinks alone because they are kept outside the input state, so they
        // are installed here and taken out again in TearDown.
        SetInputSink(RecordKey, RecordMouse);
        QuitRequested = 0;
    }
    void TearDown() override {
        MouseShutdown();
        ResetInput();
        SetInputSink(nullptr, nullptr);
        platform::StopInput();
        platform::SetPointingDeviceAbsent(false);
        platform::SetClockSource(nullptr);
        ResetGameClock();
        QuitRequested = 0;
    }

    // The driver reports a button state at a pixel position.
    static void Report(int buttons, int x, int y) { MouseHandler(31, buttons, x * 8, y * 8); }
    // A left click: press, poll, release at BIOS tick t, poll.
    static void Click(int x, int y, uint32_t t) {
        // The press is polled before the release is reported, so each poll finds one change. The
        // double-click time is read when the release is polled, not when it is queued, so the
        // clock must be set before the second poll.
        Report(1, x, y);
        PollMouseEvents();
        SetBiosTick(t);
        Report(0, x, y);
        PollMouseEvents();
    }
    // The events of the left releases only.
    static std::vector<int> Releases() {
        std::vector<int> events;
        for (const Mouse& m : mice) {
            if (m.event == kMouseLeftUp || m.event == kMouseLeftUp + kMouseDoubleClick) {
                events.push_back(m.event);
            }
        }
        return events;
    }
};

TEST_F(InputTest, MouseInitNeedsAPointingDevice) {
    MouseShutdown();
    platform::SetPointingDeviceAbsent(true);
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(MouseInit(), 1);
    EXPECT_EQ(AnomalyCount, before + 1);
}

TEST_F(InputTest, KeysReachTheDispatcherAsBiosPairs) {
    using platform::kShiftAlt;
    using platform::kShiftCtrl;
    using platform::kShiftLeft;
    using platform::kShiftRight;
    // PollKeys passes the scan code only when the character is 0, so expected holds one or the
    // other: Return is {13, 0} and F1 is {0, 59}.
    struct Case {
        const char* key;
        uint8_t mods;
        Key expected;
    };
    const Case cases[] = {
        {"F1", 0, {0, 59, 0}},
        {"F10", 0, {0, 68, 0}},
        {"F11", 0, {0, 133, 0}},
        {"F12", 0, {0, 134, 0}},
        {"F1", kShiftLeft, {0, 84, kShiftLeft}},
        {"F10", kShiftRight, {0, 93, kShiftRight}},
        {"F1", kShiftCtrl, {0, 94, kShiftCtrl}},
        {"F1", kShiftAlt, {0, 104, kShiftAlt}},
        {"F12", kShiftAlt, {0, 140, kShiftAlt}},
        {"Up", 0, {0, 72, 0}},
        {"Left", 0, {0, 75, 0}},
        {"Right", 0, {0, 77, 0}},
        {"Down", 0, {0, 80, 0}},
        {"Home", 0, {0, 71, 0}},
        {"End", 0, {0, 79, 0}},
        {"PageUp", 0, {0, 73, 0}},
        {"PageDown", 0, {0, 81, 0}},
        {"Insert", 0, {0, 82, 0}},
        {"Delete", 0, {0, 83, 0}},
        {"Left", kShiftCtrl, {0, 115, kShiftCtrl}},
        {"Home", kShiftCtrl, {0, 119, kShiftCtrl}},
        {"Return", 0, {13, 0, 0}},
        {"Escape", 0, {27, 0, 0}},
        {"Backspace", 0, {8, 0, 0}},
        {"Tab", 0, {9, 0, 0}},
        {"Tab", kShiftLeft, {0, 15, kShiftLeft}},
        {"A", 0, {'a', 0, 0}},
        {"A", kShiftLeft, {'A', 0, kShiftLeft}},
        {"1", kShiftRight, {'!', 0, kShiftRight}},
        {"Space", 0, {' ', 0, 0}},
        {"A", kShiftCtrl, {1, 0, kShiftCtrl}},
        {"Z", kShiftCtrl, {26, 0, kShiftCtrl}},
        {"A", kShiftAlt, {0, 30, kShiftAlt}},
        {"Q", kShiftAlt, {0, 16, kShiftAlt}},
        {"M", kShiftAlt, {0, 50, kShiftAlt}},
        {"1", kShiftAlt, {0, 120, kShiftAlt}},
        {"0", kShiftAlt, {0, 129, kShiftAlt}},
        {"Keypad 7", 0, {0, 71, 0}},
    };
    for (const Case& c : cases) {
        keys.clear();
        // The key is pressed while its modifiers are held.
        platform::InjectModifiers(c.mods);
        ASSERT_TRUE(platform::InjectKey(c.key, c.mods)) << c.key;
        PollKeys();
        PollKeys();  // at most one key per poll, and nothing more waits
        EXPECT_EQ(keys, (std::vector<Key>{c.expected})) << c.key << " " << int{c.mods};
        platform::InjectModifiers(0);
    }
}

TEST_F(InputTest, OneKeyPerPoll) {
    platform::InjectKey("A", 0);
    platform::InjectKey("B", 0);
    PollKeys();
    EXPECT_EQ(keys, (std::vector<Key>{{'a', 0, 0}}));
    PollKeys();
    EXPECT_EQ(keys, (std::vector<Key>{{'a', 0, 0}, {'b', 0, 0}}));
}

TEST_F(InputTest, DoubleClicks) {
    struct Case {
        uint32_t gap;  // BIOS ticks between the releases
        int dx, dy;    // pixels between the clicks
        std::vector<int> events;
    };
    // Both limits are inclusive: a gap of 10 ticks and an offset of 2 pixels still pair, while 11
    // ticks or 3 pixels do not. A gap of 0 pairs as well.
    const Case cases[] = {
        {10, 2, 2, {2, 10}}, {10, -2, -2, {2, 10}}, {11, 0, 0, {2, 2}}, {10, 3, 0, {2, 2}},
        {10, 0, 3, {2, 2}},  {10, -3, 0, {2, 2}},   {0, 0, 0, {2, 10}},
    };
    uint32_t t = 2000;
    for (const Case& c : cases) {
        mice.clear();
        t += 100;  // long after the last case's clicks
        Click(200, 200, t);
        Click(200 + c.dx, 200 + c.dy, t + c.gap);
        EXPECT_EQ(Releases(), c.events) << c.gap << " " << c.dx << " " << c.dy;
    }
}

TEST_F(InputTest, AThirdQuickReleaseStartsANewPair) {
    // The release at 3003 completes a pair and clears the stored time, so the one at 3006 finds
    // nothing to pair with, though it is only 3 ticks later. It is stored in turn, and 3009
    // completes the second pair.
    Click(50, 60, 3000);
    Click(50, 60, 3003);
    Click(50, 60, 3006);
    Click(50, 60, 3009);
    EXPECT_EQ(Releases(), (std::vector<int>{2, 10, 2, 10}));
}

TEST_F(InputTest, AReleaseSoonAfterTheStartIsNoDoubleClick) {
    // The clock starts near tick 1 and no click was ever made at (0, 0).
    SetBiosTick(2);
    // With no click stored, the time is 0 and the place is (0, 0), so this release lies 3 ticks
    // and 0 pixels from it. Only the test for a stored time of 0 keeps it from counting as a
    // double click.
    Click(0, 0, 3);
    EXPECT_EQ(Releases(), (std::vector<int>{2}));
}

TEST_F(InputTest, PressAndReleaseInOneFrameGiveTwoPolls) {
    platform::InjectMouseButton(0, true, 10, 20);
    platform::InjectMouseButton(0, false, 10, 20);
    platform::PumpEvents();
    PollMouseEvents();
    EXPECT_EQ(mice, (std::vector<Mouse>{{1, 10, 20, 1}}));
    PollMouseEvents();
    EXPECT_EQ(mice, (std::vector<Mouse>{{1, 10, 20, 1}, {2, 10, 20, 0}}));
}

TEST_F(InputTest, WithNothingQueuedEveryPollIsAMoveAtThePointer) {
    Report(0, 123, 45);  // a move: no button change
    PollMouseEvents();
    PollMouseEvents();
    EXPECT_EQ(mice, (std::vector<Mouse>{{0, 123, 45, 0}, {0, 123, 45, 0}}));
    EXPECT_EQ(GetMousePosition().x, 123);
    EXPECT_EQ(GetMousePosition().y, 45);
}

TEST_F(InputTest, LeftIsDispatchedBeforeRight) {
    // Both buttons change in one report, which takes one ring entry; the single poll that reads it
    // calls the sink twice.
    Report(3, 5, 6);
    Report(0, 7, 8);
    PollMouseEvents();
    PollMouseEvents();
    EXPECT_EQ(mice, (std::vector<Mouse>{{1, 5, 6, 3}, {3, 5, 6, 3}, {2, 7, 8, 0}, {4, 7, 8, 0}}));
}

TEST_F(InputTest, AMiddleButtonChangeIsQueuedButMovesOnly) {
    // The handler compares the whole button mask, so bit 2 is queued, but the poll looks only at
    // left and right and reports a move with buttons 4. The third poll finds the ring empty and
    // uses the latest position with the last button state.
    Report(4, 30, 40);
    Report(4, 31, 41);  // the same state: not queued
    Report(0, 32, 42);
    PollMouseEvents();
    PollMouseEvents();
    PollMouseEvents();
    EXPECT_EQ(mice, (std::vector<Mouse>{{0, 30, 40, 4}, {0, 32, 42, 0}, {0, 32, 42, 0}}));
}

TEST_F(InputTest, AFullRingDefersChangesWithoutLosingThem) {
    // Nine changes fit; the tenth finds the ring full.
    for (int i = 0; i < 10; ++i) {
        // The clock does not move here, so distance alone keeps the releases at x = 10, 30, 50 and
        // 70 from pairing.
        Report(i % 2 == 0 ? 1 : 0, i * 10, 0);  // apart: no double clicks
    }
    for (int i = 0; i < 9; ++i) {
        PollMouseEvents();
    }
    ASSERT_EQ(mice.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(mice[static_cast<size_t>(i)].event, i % 2 == 0 ? 1 : 2) << i;
        EXPECT_EQ(mice[static_cast<size_t>(i)].x, i * 10) << i;
    }
    // The ring is empty; the left button still reads as held.
    PollMouseEvents();
    // The tenth report, a release at x = 90, found no room: its position was stored but its button
    // change was not. The last queued state therefore stays 1, which is why a later report of 0
    // still counts as a change.
    EXPECT_EQ(mice.back(), (Mouse{0, 90, 0, 1}));
    // The next report of the released state queues it.
    Report(0, 110, 0);
    PollMouseEvents();
    EXPECT_EQ(mice.back().event, 2);
    EXPECT_EQ(mice.back().x, 110);
}

TEST_F(InputTest, SetMousePositionClampsToTheScreen) {
    struct Case {
        int x, y, expected_x, expected_y;
    };
    const Case cases[] = {
        {700, -5, 639, 0}, {-1, 480, 0, 479}, {320, 200, 320, 200}, {639, 479, 639, 479}};
    for (const Case& c : cases) {
        SetMousePosition(c.x, c.y);
        EXPECT_EQ(GetMousePosition().x, c.expected_x);
        EXPECT_EQ(GetMousePosition().y, c.expected_y);
    }
    ResetMouse();
    EXPECT_EQ(GetMousePosition().x, 319);
    EXPECT_EQ(GetMousePosition().y, 239);
}

TEST_F(InputTest, PollInputNotesTheTimeAndTurnsACloseIntoTheWayOut) {
    uint32_t ticks = 0;
    EXPECT_FALSE(GetLastPollTime(&ticks));
    SetBiosTick(1100);
    const uint32_t now = GetGameTicks();
    PollInput();
    EXPECT_TRUE(GetLastPollTime(&ticks));
    EXPECT_EQ(ticks, now);
    EXPECT_EQ(QuitRequested, 0);
    // The first close is Esc with the left Shift key; the second ends the
    // loop at once.
    platform::InjectCloseRequest();
    // The count of closes is kept between polls and cleared by ResetInput, so the second request
    // sets QuitRequested however many polls lie between.
    PollInput();
    EXPECT_EQ(keys, (std::vector<Key>{{27, 0, platform::kShiftLeft}}));
    EXPECT_EQ(QuitRequested, 0);
    platform::InjectCloseRequest();
    PollInput();
    EXPECT_EQ(QuitRequested, 1);
}

TEST_F(InputTest, SingleStepTakesTheWaitingKeyWithoutGameTime) {
    SetSingleStep(1);
    platform::InjectKey("F5", 0);
    const uint32_t before = GetGameTicks();
    // The key is already waiting, so the wait loop is not entered. With neither a key nor a close
    // request this call would not return.
    PollKeys();
    EXPECT_EQ(keys, (std::vector<Key>{{0, 63, 0}}));
    EXPECT_EQ(GetGameTicks(), before);
    // A closed window ends the wait.
    platform::InjectCloseRequest();
    // Inside the single-step wait the first close already sets QuitRequested; the Esc step of
    // PollInput does not apply, and no key is handed on.
    PollKeys();
    EXPECT_EQ(QuitRequested, 1);
    SetSingleStep(0);
}

}  // namespace
}  // namespace vantor
