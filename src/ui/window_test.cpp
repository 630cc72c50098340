/*
 * Checks how windows are placed on a 640 by 480 screen, which pointers to them are kept and
 * dropped, and how they close and repaint. The tests build real windows through the opening
 * functions and then read back rectangles, return values and pointers. Misuse is seen through the
 * global AnomalyCount, a running total, so the tests compare it with a value taken just before the
 * calls in question. The singleton slot and the return counter are globals shared between tests
 * and are reset before use.
 */
#include "ui/window.hpp"

#include <gtest/gtest.h>

#include "base/guard.hpp"
#include "ui/button.hpp"
#include "ui/choice_button.hpp"
#include "ui/edit_field.hpp"
#include "ui/spin_box.hpp"
#include "ui/ui_test_support.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

class WindowTest : public UiTest {};

TEST_F(WindowTest, ANewWindowIsKeptOnTheScreen) {
    struct Case {
        int x, y, w, h;
        Rect expected;
    };
    // A window that overhangs is shifted, not shrunk. At x 500 a width of 200 would end at 700, so
    // it moves left by 60 to 440; at y 450 a height of 50 would end at 500, so it moves up by 20
    // to 430.
    const Case cases[] = {
        {-20, 10, 100, 50, MakeRect(0, 10, 100, 60)},
        {500, 10, 200, 50, MakeRect(440, 10, 640, 60)},
        {10, 450, 100, 50, MakeRect(10, 430, 110, 480)},
        {10, -5, 100, 50, MakeRect(10, 0, 110, 50)},
    };
    for (const Case& c : cases) {
        Window* w = NewWindow(c.x, c.y, c.w, c.h, 215, false, nullptr);
        EXPECT_EQ(w->GetRect(), c.expected) << c.x << "," << c.y;
        EXPECT_STREQ(w->GetHint(), GetString(StringKey("Wn02")));
    }
}

TEST_F(WindowTest, TheCloseButtonSitsAtTwoTwoAndIsTheCancelButton) {
    Window* w = NewWindow(100, 100, 100, 50, 215, true, nullptr);
    Button* close = w->CancelButton();
    ASSERT_NE(close, nullptr);
    // Child rectangles count from the window's own corner: the window stands at (100, 100), yet
    // the button is at (2, 2).
    EXPECT_EQ(close->GetRect(), MakeRect(2, 2, 12, 12));
    EXPECT_EQ(close->HelpId(), 64);
    EXPECT_STREQ(close->GetHint(), GetString(StringKey("Wn01")));
    // A second close button is not added.
    w->AddCloseButton();
    EXPECT_EQ(w->ChildCount(), 1);
}

TEST_F(WindowTest, DeletingTheDefaultOrCancelButtonForgetsIt) {
    Window* w = NewWindow(100, 100, 100, 50, 215, true, nullptr);
    Button* ok = NewButton(w, "OK", 11, 239, 20, 20, 40, 15, nullptr, 0);
    // DeleteChild finds its target by id, so both buttons are given one by hand.
    ok->SetId(3);
    w->SetDefaultButton(ok);
    w->CancelButton()->SetId(4);
    w->DeleteChild(3);
    w->DeleteChild(4);
    EXPECT_EQ(w->DefaultButton(), nullptr);
    EXPECT_EQ(w->CancelButton(), nullptr);
    // Escape and Enter now do nothing; an unknown id counts.
    EXPECT_EQ(Key(27), 0);
    const uint32_t before = AnomalyCount;
    w->DeleteChild(99);
    EXPECT_EQ(AnomalyCount, before + 1);
    // DeleteChildren forgets them too.
    w->AddCloseButton();
    // The close button was put back first, so there is a cancel button to forget; otherwise the
    // null check would hold trivially.
    w->DeleteChildren();
    EXPECT_EQ(w->CancelButton(), nullptr);
}

// Windows are handed the address of this slot and clear it when deleted, so it has to outlive
// them.
Window* g_slot = nullptr;

TEST_F(WindowTest, ASingletonSlotHoldsOneWindowAndIsClearedOnlyWhileItHoldsIt) {
    g_slot = nullptr;
    Window* first = OpenSingletonWindow(10, 50, 100, 100, "One", &g_slot, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(g_slot, first);
    // Covers the first window, so that the refused second opening can be seen to bring the first
    // one back to the top.
    Window* other = NewWindow(300, 50, 100, 100, 215, false, nullptr);
    EXPECT_EQ(TopWindow(), other);
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(OpenSingletonWindow(10, 50, 100, 100, "Two", &g_slot, nullptr), nullptr);
    EXPECT_EQ(AnomalyCount, before + 1);
    EXPECT_EQ(TopWindow(), first);
    // The slot now holds another window: deleting the first leaves it.
    Window* stranger = NewWindow(0, 300, 10, 10, 215, false, nullptr);
    g_slot = stranger;
    DeleteElement(first);
    EXPECT_EQ(g_slot, stranger);
    // The stranger is still open, so its address must not stay behind in the slot.
    g_slot = nullptr;
}

TEST_F(WindowTest, AThingWindowKeepsTheThingsIdAndLooksItUp) {
    g_slot = nullptr;
    ThingWindow* w = OpenThingWindow(10, 50, 100, 100, nullptr, 12345, 7, &g_slot, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ThingId(), 12345);
    EXPECT_EQ(w->Value(), 7);
    // No thing pool holds it: looked up, not dereferenced.
    EXPECT_EQ(w->GetThing(), nullptr);
    // Here the slot still holds the window being deleted, so it is cleared, unlike in the test
    // above.
    DeleteElement(w);
    EXPECT_EQ(g_slot, nullptr);
}

int g_returns = 0;
int CountReturn(Button*, int32_t) {
    ++g_returns;
    return 0;
}
// Answers 1 to event 1 alone and 0 to other events; that 1 is what makes RequestClose give 0 below
// and leaves the window open.
int AlwaysVeto(Window*, int event) {
    return event == 1 ? 1 : 0;
}

// The return function runs on each RequestClose, whether or not the callback refuses: the refused
// request makes the count 1, the accepted one makes it 2.
TEST_F(WindowTest, AChainedWindowReplacesItsOpenerAndReturnsEvenWhenVetoed) {
    g_returns = 0;
    Window* opener = NewWindow(10, 80, 100, 100, 215, false, nullptr);
    Button* b = NewButton(opener, "next", 11, 239, 5, 5, 50, 15, nullptr, 0);
    ChainedWindow* chained = OpenChainedWindow(b, 200, 100, "Next", CountReturn, AlwaysVeto);
    ASSERT_NE(chained, nullptr);
    EXPECT_TRUE(opener->IsClosing());
    // Takes the opener's top, 80, and ends at the right edge: 640 less the width of 200 is 440.
    EXPECT_EQ(chained->GetRect(), MakeRect(440, 80, 640, 180));
    EXPECT_EQ(chained->RequestClose(), 0);
    EXPECT_FALSE(chained->IsClosing());
    EXPECT_EQ(g_returns, 1);
    chained->SetCallback(nullptr);
    EXPECT_EQ(chained->RequestClose(), 1);
    EXPECT_EQ(g_returns, 2);
    // Without an opener it opens at y 50.
    ChainedWindow* alone = OpenChainedWindow(nullptr, 100, 100, nullptr, nullptr, nullptr);
    EXPECT_EQ(alone->GetRect().y0, 50);
}

// With the owner at x 100 to 300 there are 100 free on the left and 340 on the right, so the
// window goes right. With the owner at 400 to 600 it is 400 against 40, so it goes left and starts
// at 400 less 150, which is 250.
TEST_F(WindowTest, PlacementBesideAnOwnerPicksTheSideWithMoreRoom) {
    Window* owner = NewWindow(100, 100, 200, 100, 215, false, nullptr);
    Window* w = NewWindow(0, 0, 150, 80, 215, false, nullptr);
    EXPECT_EQ(w->PlaceLeftOrRight(owner), 1);
    EXPECT_EQ(w->GetRect(), MakeRect(300, 100, 450, 180));
    owner->SetRect(MakeRect(400, 100, 600, 200));
    EXPECT_EQ(w->PlaceLeftOrRight(owner), 1);
    EXPECT_EQ(w->GetRect(), MakeRect(250, 100, 400, 180));
    // Too wide for either side: above or below instead.
    Window* wide = NewWindow(0, 0, 500, 80, 215, false, nullptr);
    EXPECT_EQ(wide->PlaceLeftOrRight(owner), 0);
    wide->PlaceBeside(owner);
    // Below the owner there are 280 free, above it 100, so the top is 200. Starting at the owner's
    // x of 400 it would end at 900, so it is pushed back to 140.
    EXPECT_EQ(wide->GetRect(), MakeRect(140, 200, 640, 280));
    EXPECT_EQ(wide->PlaceLeftOrRight(nullptr), 0);
    // A modal dialog that fits nowhere stays at (40, 40).
    Window* huge = NewModalDialog(600, 400, nullptr, owner, nullptr, false);
    EXPECT_EQ(huge->GetRect(), MakeRect(40, 40, 640, 440));
}

TEST_F(WindowTest, ControlsAreReadAndSetByIdAndMissingOnesCount) {
    Window* w = NewWindow(100, 100, 300, 100, 215, false, nullptr);
    EditField* field = NewEditField(w, "Hello", 3, 239, 20, 10, 10, 100, nullptr, 0);
    field->SetId(1);
    SpinBox* spin = NewSpinBox(w, 3, 239, 10, 30, 60, 16, 0, nullptr, 0);
    spin->SetId(2);
    spin->SetMaximum(50);
    ChoiceButton* choice = NewTextChoiceButton(w, 10, 50, 80, nullptr);
    choice->SetId(3);
    choice->AddItemHint("a", 10, nullptr);
    choice->AddItemHint("b", 20, nullptr);
    // The first argument is just a way into the window: any of its controls will do, and the id
    // picks the one that is meant.
    EXPECT_STREQ(WindowFieldText(field, 1), "Hello");
    char copy[4];
    // Four bytes hold three letters and the terminator, so the text is cut rather than written
    // past the end.
    CopyWindowFieldText(spin, 1, copy, sizeof copy);
    EXPECT_STREQ(copy, "Hel");
    EXPECT_EQ(SetWindowSpinValue(field, 2, 42), 1);
    EXPECT_EQ(WindowSpinValue(choice, 2), 42);
    EXPECT_EQ(SelectWindowChoiceKey(field, 3, 20), 1);
    EXPECT_EQ(WindowChoiceKey(field, 3), 20);
    const uint32_t before = AnomalyCount;
    EXPECT_STREQ(WindowFieldText(field, 9), "");
    EXPECT_EQ(WindowSpinValue(field, 9), 0);
    EXPECT_EQ(SetWindowSpinValue(field, 9, 1), 0);
    EXPECT_EQ(WindowChoiceKey(nullptr, 3), 0);
    // A control of another class.
    EXPECT_EQ(WindowSpinValue(field, 1), 0);
    // Three calls with the unknown id 9, one with no element and one with the wrong class make
    // five; each also returned an empty text or 0.
    EXPECT_EQ(AnomalyCount, before + 5);
}

TEST_F(WindowTest, MovingAWindowRepaintsItsOldAndNewPlace) {
    Window* w = NewWindow(100, 100, 100, 50, 215, false, nullptr);
    Frame();
    // Drops what opening the window marked, so that the counts below come from the moves alone.
    ClearDirtyRects();
    w->MoveBy(Point{0, 0});
    EXPECT_EQ(DirtyRectCount(), 0);
    w->MoveBy(Point{300, 0});
    // The window goes from x 100 to 200 over to x 400 to 500; the two places do not touch and stay
    // two rectangles.
    EXPECT_EQ(DirtyRectCount(), 2);
    Frame();
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
    // Off the screen to the right: held inside.
    w->MoveBy(Point{300, 0});
    EXPECT_EQ(w->GetRect().x1, 640);
}

}  // namespace
}  // namespace vantor
