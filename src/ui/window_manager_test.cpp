/*
 * Feeds mouse, key and frame events to the window manager and checks who takes them, what the
 * router returns and which references the manager still holds. A test builds its windows, which
 * stack with the newest on top, places children relative to their window, sends events through the
 * fixture's helpers and reads the result back through the manager's accessors. Closing takes two
 * steps: a window is first marked, then deleted by the pass in the next frame, so the order of
 * Frame and the checks matters. The callbacks report through globals that outlive a test, so a
 * test that reads one sets it first.
 */
#include "ui/window_manager.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/guard.hpp"
#include "gameflow/setup_screens.hpp"
#include "rules/advisor_flags.hpp"
#include "rules/tutorial.hpp"
#include "screens/status_line.hpp"
#include "ui/button.hpp"
#include "ui/choice_button.hpp"
#include "ui/edit_field.hpp"
#include "ui/label.hpp"
#include "ui/tree_view.hpp"
#include "ui/ui_test_support.hpp"
#include "ui/window.hpp"

namespace vantor {
namespace {

class WindowManagerTest : public UiTest {};

std::vector<std::string> g_log;
int g_presses = 0;

int CountPress(Button*, int32_t) {
    ++g_presses;
    return 1;
}

// An entry reads "id:event", so "2:2" is window 2 being told that it closes and "3:3" is window 3
// getting its event of the frame. The id is read at the time of the call, so ids set after
// creation show up.
int LogEvents(Window* window, int event) {
    g_log.push_back(std::to_string(window->Id()) + ":" + std::to_string(event));
    return 0;
}

// The mouse routing cases: where an event goes and what it returns.
TEST_F(WindowManagerTest, APressFocusesTheEnabledChildThatTookIt) {
    Window* w = NewWindow(100, 100, 200, 100, 215, false, nullptr);
    Button* a = NewButton(w, "A", 11, 239, 10, 10, 50, 16, CountPress, 0);
    Button* b = NewButton(w, "B", 11, 239, 10, 40, 50, 16, CountPress, 0);
    Frame();
    EXPECT_TRUE(a->IsFocused());
    // On the screen B covers x 110 to 160 and y 140 to 156, so (120, 145) hits it and misses A,
    // which ends at y 126.
    EXPECT_EQ(Press(120, 145), 1);
    EXPECT_TRUE(b->IsFocused());
    EXPECT_FALSE(a->IsFocused());
    EXPECT_EQ(CapturedElement(), b);
    Release(120, 145);
    // The capture lasts only while a button is down: the router drops it after an event that
    // arrives with no button held.
    EXPECT_EQ(CapturedElement(), nullptr);
}

TEST_F(WindowManagerTest, TabAndShiftTabMoveTheFocusAmongEnabledChildrenAndWrap) {
    Window* w = NewWindow(100, 100, 200, 150, 215, false, nullptr);
    NewLabel(w, "label", 3, 239, 5, 5, 50);
    Button* a = NewButton(w, "A", 11, 239, 10, 20, 50, 16, CountPress, 0);
    Button* off = NewButton(w, "off", 11, 239, 10, 40, 50, 16, CountPress, 0);
    // The label and this disabled button stand between the others to show that the focus steps
    // over both.
    off->Enable(false);
    Button* b = NewButton(w, "B", 11, 239, 10, 60, 50, 16, CountPress, 0);
    EditField* c = NewEditField(w, "text", 3, 239, 20, 10, 80, 100, nullptr, 0);
    ASSERT_TRUE(a->IsFocused());
    struct Step {
        int character;
        int scan;
        Element* focused;
    };
    // Character 9 steps forward: A, B, the field, then round to A. With character 0 the router
    // takes the key from the scan code, and scan 15 walks the same ring backwards.
    const Step steps[] = {{9, 0, b}, {9, 0, c}, {9, 0, a}, {0, 15, c}, {0, 15, b}, {0, 15, a}};
    for (const Step& s : steps) {
        EXPECT_EQ(Key(s.character, s.scan), 1);
        EXPECT_TRUE(s.focused->IsFocused());
        int focused = 0;
        // Checking the expected child alone would miss an old one that kept its focus, so the
        // focused children are counted too.
        for (Element* e = w->FirstChild(); e != nullptr; e = e->NextSibling())
            focused += e->IsFocused() ? 1 : 0;
        EXPECT_EQ(focused, 1);
    }
    // Tab onto an edit field selects its whole text.
    c->Select(1, 1);
    // The loop ended on A, so the first Tab reaches B and the second the field. The selection was
    // moved to 1 beforehand, so the range 0 to 4, all of "text", must come from the Tab.
    Key(9);
    Key(9);
    ASSERT_TRUE(c->IsFocused());
    EXPECT_EQ(c->SelectionStart(), 0);
    EXPECT_EQ(c->SelectionEnd(), 4);
}

TEST_F(WindowManagerTest, AModalDialogTakesEveryEventAndKeysNeverReachTheScreen) {
    g_presses = 0;
    Window* below = NewWindow(10, 100, 200, 100, 215, false, nullptr);
    Button* b = NewButton(below, "B", 11, 239, 10, 10, 50, 16, CountPress, 0);
    Window* dialog = NewModalDialog(150, 100, "Dialog", nullptr, nullptr, true);
    ASSERT_TRUE(IsModalWindowOpen());
    Frame();
    // Nobody disabled B itself; a child of another window counts as disabled while the modal
    // dialog is open.
    EXPECT_FALSE(b->IsEnabled());
    // A click on the other window and one on the bare screen both return 1
    // and change nothing.
    EXPECT_EQ(Press(30, 115), 1);
    EXPECT_EQ(Release(30, 115), 1);
    EXPECT_EQ(g_presses, 0);
    // Even if no window takes the event, the router returns 1 while a modal window is open, which
    // keeps it from the screen state.
    EXPECT_EQ(Press(600, 460), 1);
    EXPECT_EQ(Release(600, 460), 1);
    EXPECT_EQ(Move(600, 400), 1);
    // Keys: swallowed by the other window, used by nobody, still 1.
    EXPECT_EQ(Key('x'), 1);
    EXPECT_EQ(Key(0, 59), 1);
    // A window that takes a press is raised, so the dialog still being on top shows that the press
    // at (30, 115) did not go to the window below.
    EXPECT_EQ(TopWindow(), dialog);
    // Closing the dialog ends it.
    Key(27);
    // Escape only marks the dialog as closing. The frame's pass deletes it, and modality ends with
    // the deletion.
    Frame();
    EXPECT_FALSE(IsModalWindowOpen());
    EXPECT_EQ(Key('x'), 0);
    EXPECT_EQ(Move(600, 400), 0);
}

TEST_F(WindowManagerTest, AWindowWhoseBottomIsAtY18OrAboveGetsNoKeys) {
    g_presses = 0;
    Window* bar = NewWindow(0, 0, 640, 18, 215, false, nullptr);
    Button* b = NewButton(bar, "menu", 11, 239, 2, 2, 50, 14, CountPress, 0);
    // The button has the focus and would use Enter, so the window's height is the only thing that
    // keeps the key away.
    ASSERT_TRUE(b->IsFocused());
    EXPECT_EQ(Key(13), 0);
    EXPECT_EQ(g_presses, 0);
    // One pixel decides: a bottom of 18 is skipped by the key routing, 19 is not.
    bar->SetRect(MakeRect(0, 0, 640, 19));
    EXPECT_EQ(Key(13), 1);
    EXPECT_EQ(g_presses, 1);
}

TEST_F(WindowManagerTest, ADragStartsOnlyWhenThePointerMovesMoreThanTwoPixels) {
    Window* w = NewWindow(100, 100, 200, 200, 215, false, nullptr);
    TreeView* tree = NewTreeView(w, 3, 239, 10, 10, 150, 0);
    TreeNode* a = NewTreeNode(tree, "Alpha", 1, 100, 14, -1);
    tree->InsertSibling(nullptr, a);
    tree->Relayout();
    Frame();
    Move(120, 115);
    Press(120, 115);
    EXPECT_EQ(DragCandidate(), tree);
    // Exactly two pixels: no drag.
    Mouse(kMouseEventMove, 122, 117, 1);
    EXPECT_FALSE(IsDragging());
    // The distance is measured from the press at (120, 115) on each axis separately: (122, 117) is
    // 2 and 2 away, which is not more than 2, while 123 gives 3.
    Mouse(kMouseEventMove, 123, 115, 1);
    EXPECT_TRUE(IsDragging());
    // The outline starts at the node's place, (110, 110) to (210, 124), and catches up the whole
    // way from the press, here 3 to the right.
    EXPECT_EQ(DragOutline(), MakeRect(113, 110, 213, 124));
    Frame();
    // An outline that moved without marking both its old and its new place for repainting would
    // leave a trail and differ here.
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
    // The release is a drop, and the outline goes.
    EXPECT_EQ(Release(123, 115), 1);
    EXPECT_FALSE(IsDragging());
    EXPECT_EQ(DragCandidate(), nullptr);
    Frame();
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
}

TEST_F(WindowManagerTest, APressAndReleaseWithoutMovementEndsTheCandidacyAndClicks) {
    Window* w = NewWindow(100, 100, 200, 200, 215, false, nullptr);
    TreeView* tree = NewTreeView(w, 3, 239, 10, 10, 150, 0);
    TreeNode* a = NewTreeNode(tree, "Alpha", 1, 100, 14, -1);
    tree->InsertSibling(nullptr, a);
    tree->Relayout();
    Press(120, 115);
    // The release ends the candidacy before any drag began, so it is not treated as a drop and the
    // same event still goes on to the windows.
    Release(120, 115);
    EXPECT_EQ(DragCandidate(), nullptr);
    EXPECT_TRUE(a->IsSelected());
}

TEST_F(WindowManagerTest, MovingOffAPressedButtonCancelsItWithoutOfferingTheEventElsewhere) {
    g_presses = 0;
    Window* w = NewWindow(100, 100, 200, 100, 215, false, nullptr);
    Button* b = NewButton(w, "B", 11, 239, 10, 10, 50, 16, CountPress, 0);
    // Created last, this window is on top until the press on B raises the other one.
    Window* other = NewWindow(400, 100, 100, 100, 215, false, nullptr);
    Frame();
    Press(120, 115);
    EXPECT_EQ(CapturedElement(), b);
    EXPECT_TRUE(b->IsPressed());
    // Off the button while held: the capture ends; the other window is not
    // offered the event.
    EXPECT_EQ(Mouse(kMouseEventMove, 450, 150, 1), 0);
    EXPECT_FALSE(b->IsPressed());
    EXPECT_EQ(CapturedElement(), nullptr);
    // The point (450, 150) lies inside this window. Had it been offered the move with the button
    // held, it would have taken it and come to the front.
    EXPECT_NE(TopWindow(), other);
    // Coming back over the button does not revive the press: the release finds it neither captured
    // nor pressed.
    Release(120, 115);
    EXPECT_EQ(g_presses, 0);
}

TEST_F(WindowManagerTest, AFastMoveThatLeavesAWindowIsStillDeliveredToItOnce) {
    Window* w = NewWindow(100, 100, 100, 100, 215, false, nullptr);
    Move(150, 150);
    // The window itself takes the event: its previous point was inside.
    EXPECT_EQ(Move(400, 400), 1);
    // The previous point is now (400, 400), also outside, so the window has no more claim and the
    // event is left to the screen.
    EXPECT_EQ(Move(410, 400), 0);
    (void)w;
}

TEST_F(WindowManagerTest, TheStatusLineShowsTheHintOfTheElementUnderThePointer) {
    Window* w = NewWindow(100, 100, 200, 100, 215, false, nullptr);
    Button* b = NewButton(w, "B", 11, 239, 10, 10, 50, 16, CountPress, 0);
    b->SetHint("Press me");
    Frame();
    Move(120, 115);
    EXPECT_STREQ(GetStatusLineText(), "Press me");
    EXPECT_EQ(HintElement(), b);
    // This point is below the button, which ends at y 126, but still inside the window, so the
    // window's own hint replaces the button's.
    Move(180, 180);
    EXPECT_STREQ(GetStatusLineText(), GetString(StringKey("Wn02")));
    // The window still takes the first event after the pointer left it.
    Move(500, 400);
    // Now both the previous and the current point are outside. No element results, and the router
    // answers that by emptying the status line and forgetting the hint element.
    Move(510, 400);
    EXPECT_STREQ(GetStatusLineText(), "");
    EXPECT_EQ(HintElement(), nullptr);
}

TEST_F(WindowManagerTest, ARightReleaseShowsTheHelpOfTheElementWithTheAdvisorOff) {
    Window* w = NewWindow(100, 100, 200, 100, 215, false, nullptr);
    Button* b = NewButton(w, "B", 11, 239, 10, 10, 50, 16, CountPress, 0);
    b->SetHelpId(226);
    Frame();
    ClearShownAdvisorMessages();
    // The advisor is off: only the forced request shows.
    SetAdvisorFlag(0, false);
    Mouse(kMouseEventRightPress, 120, 115, 2);
    // Help hangs on the release, not the press. It raises the advisor's override before asking for
    // the message, which is why message 226 shows although the advisor is off.
    EXPECT_EQ(Mouse(kMouseEventRightRelease, 120, 115, 0), 1);
    int count = 0;
    const int* shown = GetShownAdvisorMessages(&count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(shown[0], 226);
    EXPECT_TRUE(TestAdvisorFlag(226));
    // Over the bare screen nothing is shown.
    ClearShownAdvisorMessages();
    Mouse(kMouseEventRightPress, 500, 400, 2);
    Mouse(kMouseEventRightRelease, 500, 400, 0);
    GetShownAdvisorMessages(&count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ShowElementHelp(nullptr), 0);
}

TEST_F(WindowManagerTest, AClosingWindowMakesTheWindowsAboveItReceiveEventThreeTwice) {
    g_log.clear();
    Window* bottom = NewWindow(0, 100, 50, 50, 215, false, LogEvents);
    Window* middle = NewWindow(0, 200, 50, 50, 215, false, LogEvents);
    Window* top = NewWindow(0, 300, 50, 50, 215, false, LogEvents);
    bottom->SetId(1);
    middle->SetId(2);
    top->SetId(3);
    middle->ScheduleClose();
    ProcessWindows();
    // The pass runs from the top: 3 gets its event, then 2 is told that it closes and is deleted.
    // A deletion forgets who was served and starts again, so 3 gets a second event before 1 gets
    // its first.
    EXPECT_EQ(g_log, (std::vector<std::string>{"3:3", "2:2", "3:3", "1:3"}));
    EXPECT_EQ(WindowCount(), 2);
}

// Runs inside the pass, where closing all windows only sets marks and a nested pass returns at
// once. The window whose callback is running is therefore not deleted under it.
int CloseEverything(Window* window, int event) {
    if (event == 3 && window->Id() == 2) {
        CloseAllWindows();
        ProcessWindows();
    }
    return 0;
}

TEST_F(WindowManagerTest, ANestedCloseAllOnlyMarksTheWindowsClosing) {
    Window* a = NewWindow(0, 100, 50, 50, 215, false, CloseEverything);
    Window* b = NewWindow(0, 200, 50, 50, 215, false, CloseEverything);
    a->SetId(1);
    b->SetId(2);
    // Window 2 is on top and marks both during its event 3. The same pass then meets two closing
    // windows and deletes them, so window 1 goes without ever getting an event 3.
    ProcessWindows();
    // The pass itself deleted them once they were marked.
    EXPECT_EQ(WindowCount(), 0);
}

TEST_F(WindowManagerTest, DraggingAWindowByItsBackgroundStopsItsTopAtY15) {
    Window* w = NewWindow(100, 100, 200, 100, 215, false, nullptr);
    Frame();
    Move(150, 150);
    Press(150, 150);
    // The pointer moves 30 right and 90 up. That would put the top at 10, so it is held at 15,
    // while the left edge goes to 130 and the size stays 200 by 100.
    Mouse(kMouseEventMove, 180, 60, 1);
    EXPECT_EQ(w->GetRect(), MakeRect(130, 10 + 5 + 0, 330, 115));
    Mouse(kMouseEventMove, 180, 20, 1);
    EXPECT_EQ(w->GetRect().y0, 15);
    Frame();
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
    Release(180, 20);
    EXPECT_FALSE(w->IsBeingDragged());
}

TEST_F(WindowManagerTest, APressOnABackWindowBringsItToTheFront) {
    Window* back = NewWindow(100, 100, 200, 100, 215, false, nullptr);
    Window* front = NewWindow(400, 100, 200, 100, 215, false, nullptr);
    ASSERT_EQ(TopWindow(), front);
    // Only an event with a button held raises the window that takes it; passing the pointer over
    // the back window would leave the order alone.
    Press(150, 150);
    EXPECT_EQ(TopWindow(), back);
    Release(150, 150);
}

int g_veto = 0;
// Event 1 asks whether the window may close: a non-zero answer keeps it open. Other events get 0.
int Veto(Window*, int event) {
    return event == 1 ? g_veto : 0;
}

TEST_F(WindowManagerTest, EscapeClosesThroughTheCloseButtonUnlessTheCallbackVetoes) {
    Window* w = NewWindow(100, 100, 200, 100, 215, true, Veto);
    g_veto = 1;
    // The key counts as used whether or not the close is refused, so a vetoed Escape does not fall
    // through to the screen.
    EXPECT_EQ(Key(27), 1);
    EXPECT_FALSE(w->IsClosing());
    g_veto = 0;
    EXPECT_EQ(Key(27), 1);
    EXPECT_TRUE(w->IsClosing());
    Frame();
    EXPECT_EQ(WindowCount(), 0);
}

TEST_F(WindowManagerTest, EnterPressesTheDefaultButtonOnce) {
    g_presses = 0;
    Window* w = NewWindow(100, 100, 200, 100, 215, true, nullptr);
    EditField* name = NewEditField(w, "name", 3, 239, 20, 10, 20, 100, nullptr, 0);
    Button* ok = NewButton(w, "OK", 11, 239, 10, 40, 50, 16, CountPress, 0);
    w->SetDefaultButton(ok);
    // The close button takes no focus; the field has it and leaves Enter.
    EXPECT_FALSE(w->CancelButton()->IsFocused());
    EXPECT_TRUE(name->IsFocused());
    // OK does not have the focus, so Enter can reach it only as the window's default button.
    EXPECT_EQ(Key(13), 1);
    EXPECT_EQ(g_presses, 1);
    EXPECT_FALSE(w->IsClosing());
}

TEST_F(WindowManagerTest, TheModalDialogOfTwoNestedOnesHandsModalityBack) {
    Window* first = NewModalDialog(150, 100, nullptr, nullptr, nullptr, true);
    Window* second = NewModalDialog(150, 100, nullptr, nullptr, nullptr, true);
    EXPECT_EQ(ModalWindow(), second);
    // On deletion the topmost remaining window marked modal takes over, which is the first dialog;
    // once that goes too, none is left.
    DeleteElement(second);
    EXPECT_EQ(ModalWindow(), first);
    DeleteElement(first);
    EXPECT_EQ(ModalWindow(), nullptr);
}

int g_rebuilds = 0;
// Deletes the very button whose routine is running, so the window is fetched from it first. The
// new button has the same place and the same routine, which lets the next click or Enter rebuild
// again.
int RebuildWindow(Button* button, int32_t) {
    Window* w = button->GetWindow();
    ++g_rebuilds;
    w->DeleteChildren();
    NewButton(w, "again", 11, 239, 10, 10, 60, 16, RebuildWindow, 0);
    return 0;
}

// Called while an event is routed, so this only marks the windows; compare the routine below,
// which deletes at once.
int CloseAll(Button*, int32_t) {
    CloseAllWindows();
    return 0;
}

// The window leaves the list immediately, but its memory and that of the running button stay
// allocated until the outermost dispatch scope ends.
int DeleteOwnWindow(Button* button, int32_t) {
    DeleteElement(button->GetWindow());
    return 0;
}

int BackToMenu(Button*, int32_t) {
    ReturnToMainMenu(nullptr);
    CloseAllWindows();
    return 0;
}

// A press routine that rebuilds its window, deletes it, closes every window
// or leaves for the main menu: the router goes on with nothing freed.
TEST_F(WindowManagerTest, PressRoutinesThatRebuildOrDeleteTheirWindowLeaveTheRouterSafe) {
    g_rebuilds = 0;
    Window* w = NewWindow(100, 100, 200, 100, 215, false, nullptr);
    NewButton(w, "rebuild", 11, 239, 10, 10, 60, 16, RebuildWindow, 0);
    Frame();
    Click(120, 115);
    EXPECT_EQ(g_rebuilds, 1);
    Click(120, 115);
    EXPECT_EQ(g_rebuilds, 2);
    // Enter takes the key routing, which has a dispatch scope of its own, so the rebuild is tried
    // on both routes.
    Key(13);
    EXPECT_EQ(g_rebuilds, 3);
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);

    w->DeleteChildren();
    NewButton(w, "delete", 11, 239, 10, 10, 60, 16, DeleteOwnWindow, 0);
    Frame();
    Click(120, 115);
    // No frame is needed before this check, because a direct deletion takes the window off the
    // list during the click itself.
    EXPECT_EQ(WindowCount(), 0);
    Frame();
    EXPECT_EQ(ScreenPixels(), BackgroundPixels());

    Window* v = NewWindow(100, 100, 200, 100, 215, false, nullptr);
    NewButton(v, "close", 11, 239, 10, 10, 60, 16, CloseAll, 0);
    NewWindow(300, 300, 100, 100, 215, false, nullptr);
    Frame();
    Press(120, 115);
    Release(120, 115);
    // Marked while routing; deleted by the frame's pass.
    EXPECT_EQ(WindowCount(), 2);
    EXPECT_TRUE(v->IsClosing());
    Frame();
    EXPECT_EQ(WindowCount(), 0);

    // The counter may already hold earlier returns, so the test compares with its value from
    // before the key.
    const int returns = CountReturnsToMainMenu();
    Window* u = NewWindow(100, 100, 200, 100, 215, false, nullptr);
    NewButton(u, "menu", 11, 239, 10, 10, 60, 16, BackToMenu, 0);
    Frame();
    Key(13);
    EXPECT_EQ(CountReturnsToMainMenu(), returns + 1);
    Frame();
    // The main menu now shows; no window is left.
    EXPECT_EQ(WindowCount(), 0);
}

// Deletes the topmost window other than its own and stops there: the loop must not go on from a
// window it has just deleted, whose link to the next one is cleared.
int DeleteOthers(Window* window, int event) {
    if (event != 3) return 0;
    for (Window* w = TopWindow(); w != nullptr; w = w->NextWindow()) {
        if (w != window) {
            DeleteElement(w);
            break;
        }
    }
    return 0;
}

TEST_F(WindowManagerTest, ACallbackThatDeletesAnotherWindowLeavesThePassSafe) {
    NewWindow(0, 100, 50, 50, 215, false, nullptr);
    NewWindow(0, 200, 50, 50, 215, false, nullptr);
    NewWindow(0, 300, 50, 50, 215, false, DeleteOthers);
    // The top window removes the middle one during its event. The pass looks for its next window
    // from the head after every callback, so it goes on to the bottom one; the second pass then
    // removes that.
    ProcessWindows();
    EXPECT_EQ(WindowCount(), 2);
    ProcessWindows();
    EXPECT_EQ(WindowCount(), 1);
}

// The manager keeps no pointer to a deleted element.
TEST_F(WindowManagerTest, CapturedHintDragAndModalReferencesEndWithTheirElements) {
    Window* w = NewModalDialog(300, 200, nullptr, nullptr, nullptr, false);
    Button* b = NewButton(w, "B", 11, 239, 10, 30, 50, 16, CountPress, 0);
    TreeView* tree = NewTreeView(w, 3, 239, 10, 60, 150, 0);
    TreeNode* a = NewTreeNode(tree, "Alpha", 1, 100, 14, -1);
    tree->InsertSibling(nullptr, a);
    tree->Relayout();
    Frame();
    // The dialog chooses its own position, so the points below are worked out from its rectangle.
    const Rect r = w->GetRect();
    Move(r.x0 + 20, r.y0 + 35);
    Press(r.x0 + 20, r.y0 + 35);
    EXPECT_EQ(CapturedElement(), b);
    EXPECT_EQ(HintElement(), b);
    // Deleted between press and release, while it is captured and shows its hint; both references
    // must clear on their own, without another event.
    DeleteElement(b);
    EXPECT_EQ(CapturedElement(), nullptr);
    EXPECT_EQ(HintElement(), nullptr);
    Release(r.x0 + 20, r.y0 + 35);
    Press(r.x0 + 20, r.y0 + 65);
    EXPECT_EQ(DragCandidate(), tree);
    DeleteElement(tree);
    EXPECT_EQ(DragCandidate(), nullptr);
    // This is far more than two pixels with the button held and would start a drag if the deleted
    // tree were still the candidate.
    Mouse(kMouseEventMove, r.x0 + 40, r.y0 + 95, 1);
    Release(r.x0 + 40, r.y0 + 95);
    DeleteElement(w);
    EXPECT_EQ(ModalWindow(), nullptr);
    // A modal window left behind would turn this into 1.
    EXPECT_EQ(Move(10, 10), 0);
}

TEST_F(WindowManagerTest, UnlinkingAWindowThatIsNotListedCounts) {
    Window* w = NewWindow(0, 100, 50, 50, 215, false, nullptr);
    UnlinkWindow(w);
    // Read after the first, regular unlink, so the difference of 1 belongs to the second one
    // alone.
    const uint32_t before = AnomalyCount;
    UnlinkWindow(w);
    EXPECT_EQ(AnomalyCount, before + 1);
    // Put back because the manager's reset deletes windows from the head of the list and would not
    // reach one that is off it.
    PushWindow(w);
}

TEST_F(WindowManagerTest, FindElementLooksInTheWindowWithTheId) {
    Window* w = NewWindow(0, 100, 50, 50, 215, false, nullptr);
    w->SetId(77);
    Button* b = NewButton(w, "B", 11, 239, 1, 1, 20, 10, CountPress, 0);
    b->SetId(5);
    EXPECT_EQ(FindWindow(77), w);
    EXPECT_EQ(FindElement(5, 77), b);
    // The window is looked up first, so element 5 is not found through 78, although another window
    // has it.
    EXPECT_EQ(FindElement(5, 78), nullptr);
}

}  // namespace
}  // namespace vantor
