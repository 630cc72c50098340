/*
 * Sends injected SDL events through the input code and checks the keys, shift flags, mouse reports
 * and close flag that come out. The fixture starts each test with the offscreen driver and an
 * empty input state. Injection only queues events, so results show after a call that pumps, such
 * as ReadKey, KeyWaiting, ShiftFlags or PumpEvents. Mouse reports are gathered in a global vector,
 * because the handler is a plain function pointer and carries no context.
 */
#include "platform/events.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/video.hpp"

namespace vantor::platform {
namespace {

struct Report {
    int buttons, x, y;
};
std::vector<Report> reports;

void Record(int buttons, int x, int y) {
    reports.push_back({buttons, x, y});
}

class EventsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // SDL reads the driver names when it starts its subsystems, so they are set before
        // StartInput.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("VANTOR_SCALE", "1", 1);
        ASSERT_TRUE(StartInput());
        // Called after the start because StopInput flushes SDL's queue only while events are
        // running. It removes what an earlier test or the start itself left behind.
        StopInput();
        reports.clear();
    }
    void TearDown() override {
        StopInput();
        // StopInput keeps this setting, so it is reset separately or the next test would find no
        // mouse.
        SetPointingDeviceAbsent(false);
        CloseWindow();
        setenv("VANTOR_SCALE", "1", 1);
    }

    // Every key waiting, as (character, scan) pairs.
    static std::vector<std::pair<int, int>> Keys() {
        std::vector<std::pair<int, int>> keys;
        uint8_t character = 0;
        uint8_t scan = 0;
        // ReadKey pumps whenever the queue is empty, so the loop ends once SDL has nothing more to
        // give.
        while (ReadKey(&character, &scan)) {
            keys.emplace_back(character, scan);
        }
        return keys;
    }
};

using Pairs = std::vector<std::pair<int, int>>;

TEST_F(EventsTest, KeysGiveTheirBiosPairs) {
    struct Case {
        const char* key;
        uint8_t mods;
        int character, scan;
    };
    const Case cases[] = {
        {"F1", 0, 0, 59},         {"F12", 0, 0, 134},
        {"Escape", 0, 27, 1},     {"Return", 0, 13, 28},
        {"A", 0, 'a', 0},  // typed characters come as text
        {"A", kShiftCtrl, 1, 30}, {"A", kShiftAlt, 0, 30},
        {"Keypad 8", 0, 0, 72},  // without Num Lock, the cursor keys
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(InjectKey(c.key, c.mods)) << c.key;
        // Comparing the whole list also catches a key queued twice, once from the press and once
        // from its text.
        EXPECT_EQ(Keys(), (Pairs{{c.character, c.scan}})) << c.key << " " << int{c.mods};
    }
    EXPECT_FALSE(InjectKey("NoSuchKey", 0));
}

TEST_F(EventsTest, TypedTextBecomesLatin1) {
    // Accented letters keep their ISO 8859-1 codes; what has none is dropped.
    InjectText("\xC3\xA9t\xC3\xA9 \xC3\x9C\xC3\x9F\xE2\x82\xAC!");  // "été Üß€!"
    EXPECT_EQ(Keys(),
              (Pairs{{0xE9, 0}, {'t', 0}, {0xE9, 0}, {' ', 0}, {0xDC, 0}, {0xDF, 0}, {'!', 0}}));
    // Broken sequences lose their bytes, not the characters around them.
    InjectText("a\xC3(b\xE2\x82");
    EXPECT_EQ(Keys(), (Pairs{{'a', 0}, {'(', 0}, {'b', 0}}));
}

TEST_F(EventsTest, LongTextArrivesWhole) {
    std::string text;
    for (int i = 0; i < 7; ++i) {
        text += "\xC3\xA4";  // "ä": two bytes, so pieces must not cut it
        text += static_cast<char>('a' + i);
    }
    // The 21 bytes make 14 characters, which fit the queue of 16, so a missing one could not be
    // blamed on a full buffer.
    InjectText(text.c_str());
    Pairs expected;
    for (int i = 0; i < 7; ++i) {
        expected.push_back({0xE4, 0});
        expected.push_back({'a' + i, 0});
    }
    EXPECT_EQ(Keys(), expected);
}

TEST_F(EventsTest, AFullTypeAheadBufferDropsFurtherKeys) {
    // Nothing pumps during the loop, so KeyWaiting meets all 20 presses in one go: the first 16
    // are kept and the last 4 lost.
    for (int i = 0; i < kKeyQueueSize + 4; ++i) {
        InjectKey("F1", 0);
    }
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(Keys().size(), static_cast<size_t>(kKeyQueueSize));
    EXPECT_FALSE(KeyWaiting());
}

TEST_F(EventsTest, ShiftFlagsFollowTheHeldModifiers) {
    EXPECT_EQ(ShiftFlags(), 0);
    InjectModifiers(kShiftLeft | kShiftCtrl);
    EXPECT_EQ(ShiftFlags(), kShiftLeft | kShiftCtrl);
    // Goes from one set to a disjoint one, so two keys are released and two pressed.
    InjectModifiers(kShiftRight | kShiftAlt);
    EXPECT_EQ(ShiftFlags(), kShiftRight | kShiftAlt);
    // A key pressed with other modifiers leaves the held ones as they were.
    InjectKey("F2", kShiftCtrl);
    EXPECT_EQ(ShiftFlags(), kShiftRight | kShiftAlt);
    // 95 is the Ctrl form of F2. Had the held Alt stayed down during the press, the scan code
    // would be 105.
    EXPECT_EQ(Keys(), (Pairs{{0, 95}}));
    InjectModifiers(0);
    EXPECT_EQ(ShiftFlags(), 0);
    // Modifiers alone give no key.
    EXPECT_FALSE(KeyWaiting());
}

TEST_F(EventsTest, AltEnterTogglesFullscreenAndGivesNoKey) {
    ASSERT_TRUE(OpenWindow("events"));
    InjectKey("Return", kShiftAlt);
    EXPECT_FALSE(KeyWaiting());
    InjectKey("Keypad Enter", kShiftAlt);
    EXPECT_FALSE(KeyWaiting());
    // Ctrl+Enter still gives its key, so Enter is swallowed for Alt alone.
    InjectKey("Return", kShiftCtrl);
    EXPECT_EQ(Keys(), (Pairs{{10, 28}}));
}

TEST_F(EventsTest, MouseReportsAreInEighthsOfAFramePixel) {
    setenv("VANTOR_SCALE", "2", 1);
    ASSERT_TRUE(OpenWindow("events"));
    SetMouseHandler(Record);
    InjectMouseMove(100, 50);
    InjectMouseButton(0, true, 639, 479);
    InjectMouseButton(2, true, 0, 0);
    InjectMouseButton(1, true, 1, 2);
    InjectMouseButton(0, false, 1, 2);
    PumpEvents();
    ASSERT_EQ(reports.size(), 5u);
    // Positions are frame pixels times 8: 639 gives 5112 and 479 gives 3832. Buttons add up over
    // the presses, and the last event takes away the left one only.
    const Report expected[] = {{0, 800, 400},
                               {kButtonLeft, 5112, 3832},
                               {kButtonLeft | kButtonMiddle, 0, 0},
                               {kButtonLeft | kButtonMiddle | kButtonRight, 8, 16},
                               {kButtonMiddle | kButtonRight, 8, 16}};
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].buttons, expected[i].buttons) << i;
        EXPECT_EQ(reports[i].x, expected[i].x) << i;
        EXPECT_EQ(reports[i].y, expected[i].y) << i;
    }
    // With no handler set the move is still processed, but nothing is recorded and the count stays
    // at five.
    SetMouseHandler(nullptr);
    InjectMouseMove(3, 3);
    PumpEvents();
    EXPECT_EQ(reports.size(), 5u);
}

TEST_F(EventsTest, CloseRequestIsTakenOnce) {
    EXPECT_FALSE(TakeCloseRequest());
    InjectCloseRequest();
    PumpEvents();
    EXPECT_TRUE(TakeCloseRequest());
    EXPECT_FALSE(TakeCloseRequest());
}

TEST_F(EventsTest, PointingDeviceAndHeadlessDriver) {
    EXPECT_TRUE(MousePresent());
    SetPointingDeviceAbsent(true);
    EXPECT_FALSE(MousePresent());
    EXPECT_TRUE(HeadlessEvents());
}

TEST_F(EventsTest, StopInputForgetsWaitingKeysAndHeldModifiers) {
    InjectModifiers(kShiftLeft);
    InjectKey("F3", 0);
    // This pump moves the events into the input state, so StopInput has to clear the state itself
    // and not just SDL's queue.
    EXPECT_TRUE(KeyWaiting());
    StopInput();
    EXPECT_FALSE(KeyWaiting());
    EXPECT_EQ(ShiftFlags(), 0);
}

}  // namespace
}  // namespace vantor::platform
