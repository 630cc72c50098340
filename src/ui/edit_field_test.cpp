/*
 * Checks the edit field mainly by passing keys and mouse events straight to its handlers and
 * comparing text, cursor and selection. A table of key cases covers the editing rules one key at a
 * time. The change routine counts its calls in static members, and making a field already adds one
 * call, so a test that reads the count sets it to 0 first. Only the blinking test runs frames and
 * moves the clock.
 */
#include "ui/edit_field.hpp"

#include <gtest/gtest.h>

#include <string>

#include "ui/ui_test_support.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

class EditFieldTest : public UiTest {
  protected:
    // Passes 4 as the value, which the change routine must receive unchanged.
    EditField* Field(const char* text, int max_length, int width = 200) {
        Window* w = NewWindow(50, 100, width + 40, 60, 215, false, nullptr);
        return NewEditField(w, text, 3, 239, max_length, 10, 10, width, Changed, 4);
    }
    static int Changed(EditField* field, int32_t value) {
        ++changes_;
        last_value_ = value;
        (void)field;
        return 0;
    }
    static int changes_;
    static int32_t last_value_;
};
int EditFieldTest::changes_ = 0;
int32_t EditFieldTest::last_value_ = 0;

TEST_F(EditFieldTest, ANewFieldSelectsItsTextAndCallsItsRoutineOnce) {
    changes_ = 0;
    EditField* f = Field("Hello", 3);
    EXPECT_STREQ(f->Text(), "Hel");
    EXPECT_EQ(f->SelectionStart(), 0);
    EXPECT_EQ(f->SelectionEnd(), 3);
    EXPECT_EQ(f->Cursor(), 3);
    EXPECT_EQ(changes_, 1);
    EXPECT_EQ(last_value_, 4);
    // The margins are 2 at the sides and 1 above and below: 10 - 2 = 8 and 10 + 200 + 2 = 212.
    EXPECT_EQ(f->GetRect(), MakeRect(8, 9, 212, 10 + GetFontHeight(3) + 1));
}

TEST_F(EditFieldTest, TheMaximumLengthIsHeldTo0Through299) {
    const std::string long_text(400, 'a');
    EXPECT_EQ(Field(long_text.c_str(), 1000, 60000)->MaxLength(), 299);
    EXPECT_EQ(Field("abc", -5)->MaxLength(), 0);
    EXPECT_STREQ(Field("abc", -5)->Text(), "");
}

// Key cases: the text and selection before, the key, what follows.
struct KeyCase {
    const char* name;
    const char* text;
    int max_length;
    int sel_start, sel_end;
    int key;
    // The expected result of HandleKey: 1 when the field used the key, 0 when it leaves it to the
    // window.
    int used;
    const char* after;
    int cursor;
};

class EditFieldKeys : public EditFieldTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(EditFieldKeys, KeysEditTheTextAsTheyShould) {
    const KeyCase& c = GetParam();
    EditField* f = Field(c.text, c.max_length);
    f->Select(c.sel_start, c.sel_end);
    EXPECT_EQ(f->HandleKey(c.key, 0), c.used);
    EXPECT_STREQ(f->Text(), c.after);
    EXPECT_EQ(f->Cursor(), c.cursor);
    // A table row must therefore start without a selection if its key leaves the selection alone,
    // as the function key and Tab do.
    EXPECT_EQ(f->SelectionStart(), f->SelectionEnd());
}

const KeyCase kKeyCases[] = {
    {"TypingReplacesTheSelection", "abcdef", 20, 1, 3, 'X', 1, "aXdef", 2},
    {"AtTheMaximumWithASelectionTypingOnlyRemovesIt", "abcd", 4, 1, 3, 'X', 1, "ad", 1},
    {"LeftCollapsesTheSelectionToItsEndFirst", "abcdef", 20, 2, 5, kKeyLeft, 1, "abcdef", 4},
    {"RightCollapsesAndMoves", "abcdef", 20, 2, 4, kKeyRight, 1, "abcdef", 5},
    {"HomeGoesToTheStart", "abcdef", 20, 3, 3, kKeyHome, 1, "abcdef", 0},
    {"EndGoesToTheEnd", "abcdef", 20, 3, 3, kKeyEnd, 1, "abcdef", 6},
    {"BackspaceAtTheStartRemovesNothingButIsUsed", "abc", 20, 0, 0, kKeyBackspace, 1, "abc", 0},
    {"BackspaceRemovesTheCharacterBefore", "abc", 20, 2, 2, kKeyBackspace, 1, "ac", 1},
    {"DeleteRemovesTheCharacterAt", "abc", 20, 1, 1, kKeyDelete, 1, "ac", 1},
    {"DeleteRemovesTheSelection", "abcdef", 20, 1, 4, kKeyDelete, 1, "aef", 1},
    {"AFunctionKeyIsSwallowed", "abc", 20, 1, 1, KeyFromScan(59), 1, "abc", 1},
    {"TabIsLeftToTheWindow", "abc", 20, 1, 1, kKeyTab, 0, "abc", 1},
    {"EnterIsLeftToTheWindow", "abc", 20, 1, 1, kKeyEnter, 0, "abc", 1},
    {"AnAccentedCharacterIsNotTyped", "abc", 20, 1, 1, 0xE9, 0, "abc", 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, EditFieldKeys, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(EditFieldTest, IdentifierModeTakesOnlyLettersDigitsAndUnderscore) {
    EditField* f = Field("", 20);
    f->SetIdentifierMode(true);
    EXPECT_EQ(f->HandleKey(' ', 0), 0);
    EXPECT_EQ(f->HandleKey('-', 0), 0);
    EXPECT_EQ(f->HandleKey('a', 0), 1);
    EXPECT_EQ(f->HandleKey('_', 0), 1);
    EXPECT_EQ(f->HandleKey('9', 0), 1);
    EXPECT_STREQ(f->Text(), "a_9");
}

TEST_F(EditFieldTest, TheTextNeverGrowsWiderThanTheField) {
    EditField* f = Field("", 200, 40);
    // Every key counts as used, including those whose character did not fit and was taken out
    // again.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(f->HandleKey('W', 0), 1);
    const int length = static_cast<int>(std::string(f->Text()).size());
    EXPECT_GT(length, 0);
    EXPECT_LT(length, 50);
    // Fits leaves 2 pixels free: 40 - 2 = 38.
    EXPECT_LE(f->TextWidthUpTo(length), 38);
}

TEST_F(EditFieldTest, TheChangeRoutineFollowsEveryUsedKey) {
    changes_ = 0;
    EditField* f = Field("", 20);
    f->HandleKey('a', 0);
    f->HandleKey(kKeyTab, 0);
    f->HandleKey(kKeyLeft, 0);
    // One call from making the field, one for the letter and one for Left; Tab is not used and
    // adds none.
    EXPECT_EQ(changes_, 3);
}

TEST_F(EditFieldTest, TheCursorBlinksWithTheBiosClockAndTheFieldRepaintsEveryFrame) {
    Window* w = NewWindow(50, 100, 240, 60, 215, false, nullptr);
    EditField* f = NewEditField(w, "abc", 3, 239, 20, 10, 10, 200, nullptr, 0);
    // Making the field selected the whole text, and the cursor is drawn only without a selection.
    f->Select(3, 3);
    ASSERT_TRUE(f->IsFocused());
    const Rect r = f->LocalToScreen(f->GetRect());
    // Counts pixels of the text colour in the six columns from where the bar is drawn. The last
    // letter may reach into them, so only a change of the count tells the cursor's state, not a
    // count of zero.
    auto cursor_pixels = [&]() {
        int ink = 0;
        const int x = r.x0 + 2 + f->TextWidthUpTo(3) - 3;
        for (int y = r.y0; y < r.y1; ++y) {
            for (int dx = 0; dx < 6; ++dx)
                ink += ScreenGetPixel(x + dx, y) == 239 ? 1 : 0;
        }
        return ink;
    };
    std::vector<int> seen;
    for (int tick = 0; tick < 8; ++tick) {
        Frame();
        seen.push_back(cursor_pixels());
        EXPECT_TRUE(f->IsDirty());
        EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
        AdvanceTestClockTicks(1);
    }
    // Four ticks off, four on (or the other way round).
    int changes = 0;
    for (size_t i = 1; i < seen.size(); ++i)
        changes += seen[i] != seen[i - 1] ? 1 : 0;
    // Eight samples span one full period of 8 ticks. Starting at a switch they show one change, 4
    // and 4; starting inside a phase they show two, such as 2, 4 and 2.
    EXPECT_GE(changes, 1);
    EXPECT_LE(changes, 2);
}

TEST_F(EditFieldTest, AClickInsideIsTakenAndDoesNotMoveTheCursor) {
    EditField* f = Field("abcdef", 20);
    f->Select(2, 2);
    EXPECT_EQ(f->HandleMouse(kMouseEventLeftPress, Point{20, 12}, Point{20, 12}), f);
    EXPECT_EQ(f->Cursor(), 2);
    EXPECT_EQ(f->HandleMouse(kMouseEventMove, Point{500, 12}, Point{20, 12}), nullptr);
    EXPECT_EQ(f->HandleMouse(kMouseEventMove | kMouseFlagCaptured, Point{500, 12}, Point{20, 12}),
              f);
}

}  // namespace
}  // namespace vantor
