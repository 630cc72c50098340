/*
 * Exercises buttons, toggles, check boxes and labels inside a real window, with simulated clicks,
 * keys and frames. Most presses go to one counting routine whose answer the tests choose through a
 * global, so a test that changes the answer sets it back to 1. Frame has to run before a click can
 * land, because hit testing uses the rectangle of the last draw.
 */
#include "ui/button.hpp"

#include <gtest/gtest.h>

#include "base/guard.hpp"
#include "ui/label.hpp"
#include "ui/ui_test_support.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

class ButtonTest : public UiTest {};

int g_presses = 0;
int32_t g_last_value = 0;
int g_answer = 1;

// The returned g_answer stands for the routine's verdict: a toggle takes it as its state, and a
// check box reads 0 as a refusal.
int Count(Button*, int32_t value) {
    ++g_presses;
    g_last_value = value;
    return g_answer;
}

TEST_F(ButtonTest, AButtonThatWasNeverDrawnCannotBePressed) {
    g_presses = 0;
    Window* w = NewWindow(100, 100, 200, 100, 215, false, nullptr);
    NewButton(w, "B", 11, 239, 10, 10, 50, 16, Count, 5);
    // The window starts at (100, 100) and the button at (10, 10) in it, so the button covers x 110
    // to 160 and y 110 to 126 on screen. The point is inside, yet the hit rectangle is still
    // empty.
    Press(120, 115);
    Release(120, 115);
    EXPECT_EQ(g_presses, 0);
    Frame();
    Press(120, 115);
    Release(120, 115);
    EXPECT_EQ(g_presses, 1);
    EXPECT_EQ(g_last_value, 5);
}

TEST_F(ButtonTest, ADisabledButtonSwallowsTheClick) {
    g_presses = 0;
    Window* w = NewWindow(100, 100, 200, 100, 215, false, nullptr);
    Button* b = NewButton(w, "B", 11, 239, 10, 10, 50, 16, Count, 0);
    // The creator enables the button, so it has to be disabled afterwards.
    b->Enable(false);
    Frame();
    // The 1 shows that the click was consumed although no press followed.
    EXPECT_EQ(Press(120, 115), 1);
    EXPECT_EQ(Release(120, 115), 1);
    EXPECT_EQ(g_presses, 0);
}

TEST_F(ButtonTest, EnterOnAFocusedButtonPressesItOnce) {
    g_presses = 0;
    Window* w = NewWindow(100, 100, 200, 100, 215, false, nullptr);
    Button* b = NewButton(w, "B", 11, 239, 10, 10, 50, 16, Count, 0);
    // Nothing here sets the focus explicitly; the test relies on the new button having it.
    ASSERT_TRUE(b->IsFocused());
    EXPECT_EQ(Key(13), 1);
    EXPECT_EQ(g_presses, 1);
    EXPECT_EQ(b->HandleKey('a', 0), 0);
}

TEST_F(ButtonTest, AToggleButtonTakesItsStateFromThePressRoutine) {
    g_answer = 7;
    Window* w = NewWindow(100, 100, 200, 100, 215, false, nullptr);
    ToggleButton* t = NewToggleButton(w, "T", 11, 239, 10, 10, 50, 16, Count, 0, 0);
    t->Press();
    EXPECT_EQ(t->State(), 7);
    g_answer = 1;
}

TEST_F(ButtonTest, ACheckBoxWhosePressRoutineRefusesStaysUnchanged) {
    Window* w = NewWindow(100, 100, 200, 100, 215, false, nullptr);
    CheckBox* box = NewCheckBox(w, 239, 10, 10, 14, 14, Count, 0);
    Frame();
    g_answer = 0;
    Click(115, 115);
    // The box was flipped on, then flipped back by the 0 answer.
    EXPECT_FALSE(box->IsChecked());
    g_answer = 1;
    Click(115, 115);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
    // Toggle bypasses the press routine, so no answer can undo it; the redraw check then proves it
    // marked the box dirty.
    EXPECT_EQ(box->Toggle(), 0);
    Frame();
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
}

TEST_F(ButtonTest, ACheckedCheckBoxShowsItsCheckedHint) {
    Window* w = NewWindow(100, 100, 200, 100, 215, false, nullptr);
    CheckBox* box = NewCheckBox(w, 239, 10, 10, 14, 14, nullptr, 0);
    box->SetHint("off");
    box->SetCheckedHint("on");
    EXPECT_STREQ(box->GetHint(), "off");
    box->Toggle();
    EXPECT_STREQ(box->GetHint(), "on");
    // The box is still checked here, so the ordinary hint returns only because null cleared the
    // checked one.
    box->SetCheckedHint(nullptr);
    EXPECT_STREQ(box->GetHint(), "off");
}

TEST_F(ButtonTest, ALabelledCheckBoxSitsAtTheRightEndOfItsWidth) {
    Window* w = NewWindow(100, 100, 200, 100, 215, false, nullptr);
    CheckBox* box = NewLabelledCheckBox(w, "Blood", 10, 20, 150, nullptr, 0);
    const int line = GetFontHeight(147);
    // The left edge is 10 + 150 - 14 = 146, and 12 more gives 158.
    EXPECT_EQ(box->GetRect(), MakeRect(146, 20 + (line - 12) / 2, 158, 20 + (line - 12) / 2 + 12));
    auto* label = dynamic_cast<Label*>(box->NextSibling());
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->Text(), "Blood");
    EXPECT_EQ(label->Width(), 134);
}

TEST_F(ButtonTest, TextButtonsAreOneLinePlusTwoHigh) {
    Window* w = NewWindow(100, 100, 200, 100, 215, false, nullptr);
    Button* b = NewTextButtonFromId(w, StringKey("ATHn"), 10, 10, 60, nullptr, 0);
    EXPECT_EQ(b->Height(), GetFontHeight(11) + 2);
    EXPECT_STREQ(b->Text(), GetString(StringKey("ATHn")));
}

TEST_F(ButtonTest, LabelsTakeTheLineHeightAndReachTheParentsEdge) {
    Window* w = NewWindow(100, 100, 200, 100, 215, false, nullptr);
    Label* l = NewLabel(w, "Title", 46, 239, 20, 3, -1);
    // A width of -1 reaches to the parent's right edge: 200 - 20 = 180.
    EXPECT_EQ(l->Width(), 180);
    EXPECT_EQ(l->Height(), GetFontHeight(46));
    // A label stays disabled even when asked to enable.
    l->Enable(true);
    EXPECT_FALSE(l->IsEnabled());
    const uint32_t before = AnomalyCount;
    l->SetText(nullptr);
    EXPECT_EQ(AnomalyCount, before + 1);
    EXPECT_STREQ(l->Text(), "");
    TextBlock* block = NewTextBlock(w, "A long text that wraps", 3, 239, 5, 30, 60, 24);
    EXPECT_EQ(block->Height(), 24);
}

}  // namespace
}  // namespace vantor
