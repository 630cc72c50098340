/*
 * Checks that a scroll pane, the bar beside it and a tree view used as its content stay in step,
 * whether moved by direct calls or by mouse events. The fixture builds an empty tree; a test then
 * calls Fill to give it rows, which sets the bar's range. Element rectangles are relative to the
 * window at (100, 100), while mouse points are screen positions, so the tests add 100 to compare
 * them. Several tests end with a frame and expect no difference from a full redraw.
 */
#include "ui/scroll_pane.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "ui/tree_view.hpp"
#include "ui/ui_test_support.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

constexpr int kLine = 14;

// The pointers are plain ones: a test that deletes tree_ or pane_ must not use it afterwards.
class ScrollPaneTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        window_ = NewWindow(100, 100, 300, 200, 215, false, nullptr);
        pane_ = NewScrollPane(window_, 10, 10, 200, 104);
        // Set to the row height, so that one line of scrolling is one row and the page step counts
        // rows.
        pane_->SetLineHeight(kLine);
        tree_ = NewTreeView(pane_, 3, 239, 0, 0, 150, 0);
    }
    // Appends each row after the last one; the first goes in after null. The tests rely on
    // Relayout at the end to bring the bar's maximum up to date: the row count less the 6 lines of
    // a page, at least 0.
    void Fill(int rows) {
        TreeNode* last = nullptr;
        for (int i = 0; i < rows; ++i) {
            TreeNode* n = NewTreeNode(tree_, "row", i, 120, kLine, -1);
            tree_->InsertSibling(last, n);
            last = n;
        }
        tree_->Relayout();
    }
    Window* window_ = nullptr;
    ScrollPane* pane_ = nullptr;
    TreeView* tree_ = nullptr;
};

TEST_F(ScrollPaneTest, ThePaneLeavesSixteenPixelsForItsBarAndPagesByWholeLines) {
    EXPECT_EQ(pane_->GetRect(), MakeRect(10, 10, 194, 114));
    ScrollBar* bar = pane_->Bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetRect(), MakeRect(194, 10, 210, 114));
    // (104 - 4) / 14 - 1 = 6 lines a page.
    EXPECT_EQ(bar->Page(), 6);
    Fill(20);
    EXPECT_EQ(bar->Maximum(), 20 - 6);
}

TEST_F(ScrollPaneTest, ContentShorterThanThePaneLeavesTheMaximumAtZero) {
    Fill(3);
    EXPECT_EQ(pane_->Bar()->Maximum(), 0);
    pane_->ScrollToLine(5);
    EXPECT_EQ(pane_->Line(), 0);
}

TEST_F(ScrollPaneTest, ScrollingSetsTheBarAndTheBarScrollsThePane) {
    Fill(20);
    pane_->ScrollToLine(4);
    EXPECT_EQ(pane_->Offset().y, 4 * kLine);
    EXPECT_EQ(pane_->Bar()->Position(), 4);
    pane_->Bar()->SetPosition(9);
    EXPECT_EQ(pane_->Line(), 9);
    // 99 is held to the maximum, 20 - 6 = 14.
    pane_->ScrollToLine(99);
    EXPECT_EQ(pane_->Line(), 14);
    Frame();
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
}

TEST_F(ScrollPaneTest, HoldingTheMouseBelowThePaneScrollsALinePerFrameToTheLastLine) {
    Fill(10);
    Frame();
    Press(150, 150);
    for (int i = 0; i < 10; ++i) {
        // The pane ends at screen y 214, so 224 is below it. Ten frames are more than the 4 lines
        // there are to scroll, which also shows that scrolling stops at the end.
        Mouse(kMouseEventMove, 150, 224, 1);
        Frame();
    }
    EXPECT_EQ(pane_->Line(), 10 - 6);
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
    Release(150, 224);
}

TEST_F(ScrollPaneTest, PressingTheTrackAboveTheThumbStepsByPagesUntilItReachesThePointer) {
    Fill(40);
    pane_->ScrollToLine(34);
    Frame();
    ScrollBar* bar = pane_->Bar();
    const Rect thumb = bar->ThumbRect();
    // Just below the up arrow, in the track.
    const int y = 100 + 10 + 16 + 2;
    Press(300, y);
    EXPECT_EQ(bar->PressedPart(), 2);
    // Pages of 6 lead from 34 through 28, 22, 16, 10 and 4 to 0, so ten moves are more than
    // enough.
    for (int i = 0; i < 10; ++i)
        Mouse(kMouseEventMove, 300, y, 1);
    EXPECT_EQ(bar->PressedPart(), 0);
    EXPECT_LT(bar->Position(), 34);
    const Rect now = OffsetRect(bar->ThumbRect(), Point{100, 100});
    EXPECT_LE(now.y0, y);
    EXPECT_LT(bar->ThumbRect().y0, thumb.y0);
    Release(300, y);
}

TEST_F(ScrollPaneTest, DraggingTheThumbMovesThePositionAndATrackOfZeroKeepsIt) {
    Fill(40);
    Frame();
    ScrollBar* bar = pane_->Bar();
    const Rect thumb = OffsetRect(bar->ThumbRect(), Point{100, 100});
    Move(300, thumb.y0 + 4);
    Press(300, thumb.y0 + 4);
    EXPECT_EQ(bar->PressedPart(), 3);
    Mouse(kMouseEventMove, 300, thumb.y0 + 4 + bar->TrackLength(), 1);
    EXPECT_EQ(bar->Position(), bar->Maximum());
    Release(300, thumb.y0 + 4 + bar->TrackLength());
    // A bar 48 pixels high has no track: dragging changes nothing.
    ScrollBar* short_bar = NewScrollBar(window_, 250, 10, 16, 48, 0, 10, 3, 1, nullptr, nullptr);
    Frame();
    // Window y 26 is where the thumb starts, just below the up arrow; the press lands 4 pixels
    // into it. The track is 48 - 32 - 16 = 0 pixels long, so a drag must not divide by it.
    Move(358, 110 + 16 + 4);
    Press(358, 110 + 16 + 4);
    EXPECT_EQ(short_bar->PressedPart(), 3);
    Mouse(kMouseEventMove, 358, 110 + 16 + 12, 1);
    EXPECT_EQ(short_bar->Position(), 3);
    Release(358, 110 + 16 + 12);
}

TEST_F(ScrollPaneTest, TheThumbPositionIsComputedInSixtyFourBits) {
    ScrollBar* bar = NewScrollBar(window_, 250, 10, 16, 150, 0, std::numeric_limits<int32_t>::max(),
                                  std::numeric_limits<int32_t>::max(), 1, nullptr, nullptr);
    const Rect thumb = bar->ThumbRect();
    // The track is 150 - 32 - 16 = 102 pixels; 102 times the largest int32_t does not fit in 32
    // bits.
    EXPECT_EQ(thumb.y0, 10 + 16 + bar->TrackLength());
    EXPECT_EQ(thumb.y1, thumb.y0 + 16);
}

TEST_F(ScrollPaneTest, TheThumbIsDraggedOverTheWholeRangeInSixtyFourBits) {
    ScrollBar* bar = NewScrollBar(window_, 250, 10, 16, 150, 0, std::numeric_limits<int32_t>::max(),
                                  0, 1, nullptr, nullptr);
    Frame();
    const Rect thumb = OffsetRect(bar->ThumbRect(), Point{100, 100});
    Move(358, thumb.y0 + 4);
    Press(358, thumb.y0 + 4);
    // 51 of the 102 track pixels give exactly half the range, rounded down.
    Mouse(kMouseEventMove, 358, thumb.y0 + 4 + bar->TrackLength() / 2, 1);
    EXPECT_EQ(bar->Position(), std::numeric_limits<int32_t>::max() / 2);
    Mouse(kMouseEventMove, 358, thumb.y0 + 4 + bar->TrackLength(), 1);
    EXPECT_EQ(bar->Position(), std::numeric_limits<int32_t>::max());
    Release(358, thumb.y0 + 4 + bar->TrackLength());
}

TEST_F(ScrollPaneTest, ThePanesCapturedChildEndsWithIt) {
    Fill(5);
    Frame();
    Press(150, 115);
    EXPECT_EQ(pane_->CapturedChild(), tree_);
    // Two levels of capture: the window system knows the pane, and the pane knows the tree inside
    // it.
    EXPECT_EQ(CapturedElement(), pane_);
    DeleteElement(tree_);
    EXPECT_EQ(pane_->CapturedChild(), nullptr);
    // The button is still down here, so the pane gets a move and a release with no child left to
    // pass them to.
    Mouse(kMouseEventMove, 150, 120, 1);
    Release(150, 120);
    Frame();
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
}

TEST_F(ScrollPaneTest, TheBarStoresItsPositionBeforeTellingItsRoutine) {
    Fill(20);
    // Fetched while the pane still exists. The bar is the pane's sibling in the window, not its
    // child, so it outlives the pane.
    ScrollBar* bar = pane_->Bar();
    bar->SetPosition(3);
    EXPECT_EQ(pane_->Line(), 3);
    EXPECT_EQ(bar->Position(), 3);
    // Deleting the pane leaves the bar without a client, safely.
    DeleteElement(pane_);
    bar->SetPosition(5);
    EXPECT_EQ(bar->Position(), 5);
}

}  // namespace
}  // namespace vantor
