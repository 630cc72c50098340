/*
 * Drives spin boxes through the shared UI fixture and checks their value, text and arrow
 * behaviour. Some tests call setters directly; others send presses, moves and releases in screen
 * coordinates, where the window's offset of 100 is added to the box's own position. Tests that use
 * the mouse call Frame before the first press.
 */
#include "ui/spin_box.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "ui/ui_test_support.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

class SpinBoxTest : public UiTest {
  protected:
    // Each call makes a fresh window and points window_ at it, so a test can ask for a second box
    // and still use the first.
    SpinBox* Box(int flags, ValidateRoutine validate = nullptr) {
        window_ = NewWindow(100, 100, 200, 100, 215, false, nullptr);
        return NewSpinBox(window_, 3, 239, 10, 10, 60, 20, flags, validate, 0);
    }
    Window* window_ = nullptr;
};

TEST_F(SpinBoxTest, ABoxStartsAtZeroWithItsArrowsAtTheRightEnd) {
    SpinBox* box = Box(0);
    EXPECT_EQ(box->Value(), 0);
    EXPECT_STREQ(box->Text(), "0");
    // The box spans x 10 to 70 and y 10 to 30. Each arrow takes the last 12 pixels and half the
    // height, so the split falls at y 20.
    EXPECT_EQ(box->UpperArrow(), MakeRect(58, 10, 70, 20));
    EXPECT_EQ(box->LowerArrow(), MakeRect(58, 20, 70, 30));
    SpinBox* percent = Box(kSpinPercent);
    EXPECT_STREQ(percent->Text(), "0%");
    percent->SetValue(150);
    EXPECT_STREQ(percent->Text(), "100%");
}

TEST_F(SpinBoxTest, BoundsClampAndNoNegativeHoldsAtZero) {
    SpinBox* box = Box(0);
    box->SetMinimum(2);
    box->SetMaximum(6);
    box->SetValue(7);
    EXPECT_EQ(box->Value(), 6);
    EXPECT_STREQ(box->Text(), "6");
    SpinBox* positive = Box(kSpinNoNegative);
    positive->SetValue(5);
    positive->SetValue(-3);
    EXPECT_EQ(positive->Value(), 0);
    EXPECT_STREQ(positive->Text(), "0");
    // A minimum above the maximum raises it.
    box->SetMinimum(10);
    EXPECT_EQ(box->Maximum(), 10);
    EXPECT_EQ(box->Value(), 10);
}

TEST_F(SpinBoxTest, TheZeroTextStandsForZero) {
    SpinBox* box = Box(0);
    box->SetZeroText("none");
    EXPECT_STREQ(box->Text(), "none");
    box->SetValue(3);
    EXPECT_STREQ(box->Text(), "3");
}

// The new value is already stored when this runs: it reads 5 from the box, returns 0, and the box
// goes back to 4.
int RefuseOdd(SpinBox* box, int32_t) {
    return box->Value() % 2 == 0 ? 1 : 0;
}

TEST_F(SpinBoxTest, AValidateRoutineThatRefusesRestoresTheOldValue) {
    SpinBox* box = Box(0, RefuseOdd);
    box->SetValue(4);
    EXPECT_EQ(box->Value(), 4);
    box->SetValue(5);
    EXPECT_EQ(box->Value(), 4);
    EXPECT_STREQ(box->Text(), "4");
}

TEST_F(SpinBoxTest, AHeldArrowStepsOncePerFrameUntilThePointerLeavesIt) {
    SpinBox* box = Box(0);
    box->SetMaximum(100);
    Frame();
    // The upper arrow lies at (158..170, 110..120) on the screen.
    Press(164, 112);
    // The press itself makes the first step. The four moves below, each followed by a frame, add
    // one apiece and give 5.
    EXPECT_EQ(box->Value(), 1);
    for (int i = 0; i < 4; ++i) {
        Mouse(kMouseEventMove, 164, 112, 1);
        Frame();
    }
    EXPECT_EQ(box->Value(), 5);
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
    // Onto the lower arrow while held: stepping stops.
    Mouse(kMouseEventMove, 164, 125, 1);
    Mouse(kMouseEventMove, 164, 125, 1);
    EXPECT_EQ(box->Value(), 5);
    Release(164, 125);
    // The lower arrow steps down.
    Press(164, 125);
    EXPECT_EQ(box->Value(), 4);
    Release(164, 125);
    Frame();
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
}

TEST_F(SpinBoxTest, StepsSaturateInsteadOfWrapping) {
    SpinBox* box = Box(0);
    box->SetMinimum(std::numeric_limits<int32_t>::min());
    box->SetMaximum(std::numeric_limits<int32_t>::max());
    // From 2147483646, a step of 2147483647 would reach 4294967293, far outside int32_t, so the
    // value has to stop at the maximum.
    box->SetStep(std::numeric_limits<int32_t>::max());
    box->SetValue(std::numeric_limits<int32_t>::max() - 1);
    Frame();
    Press(164, 112);
    Mouse(kMouseEventMove, 164, 112, 1);
    EXPECT_EQ(box->Value(), std::numeric_limits<int32_t>::max());
    Release(164, 112);
}

TEST_F(SpinBoxTest, ALockedBoxDoesNotStep) {
    SpinBox* box = Box(0);
    box->SetMaximum(10);
    box->SetLocked(true);
    Frame();
    Press(164, 112);
    Mouse(kMouseEventMove, 164, 112, 1);
    Release(164, 112);
    EXPECT_EQ(box->Value(), 0);
}

TEST_F(SpinBoxTest, ASpinBoxTakesNoFocus) {
    SpinBox* box = Box(0);
    box->Enable(true);
    // Enable(true) must leave a spin box disabled.
    EXPECT_FALSE(box->IsEnabled());
    EXPECT_FALSE(box->IsFocused());
    EXPECT_EQ(box->HandleKey('a', 0), 1);
}

}  // namespace
}  // namespace vantor
