/*
 * Checks counting, folding, selection, dragging and deletion on a small tree of two roots and
 * three children. Build links the nodes and then calls Relayout, which the mouse tests depend on
 * because the view takes only points inside its rectangle. RowY turns a visible row number into a
 * screen position, and the link getters show what each action did.
 */
#include "ui/tree_view.hpp"

#include <gtest/gtest.h>

#include "base/guard.hpp"
#include "platform/events.hpp"
#include "ui/ui_test_support.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

constexpr int kRow = 14;

class TreeViewTest : public UiTest {
  protected:
    // The base SetUp runs first, since the window and the view are made on top of it. The height
    // of 0 selects the view's default until Relayout fits it to the rows.
    void SetUp() override {
        UiTest::SetUp();
        window_ = NewWindow(100, 100, 300, 300, 215, false, nullptr);
        tree_ = NewTreeView(window_, 3, 239, 10, 10, 200, 0);
    }
    TreeNode* Node(const char* text, int key) {
        // The thing id is derived from the key, so key 21 gives 1021 and the two searches can be
        // told apart.
        return NewTreeNode(tree_, text, key, 120, kRow, 1000 + key);
    }
    // Roots A and B; A has children A1 and A2; B has B1.
    void Build() {
        // The creation order differs from the row order. With everything expanded the rows are A,
        // A1, A2, B and B1, numbered 0 to 4.
        a_ = Node("A", 1);
        b_ = Node("B", 2);
        a1_ = Node("A1", 11);
        a2_ = Node("A2", 12);
        b1_ = Node("B1", 21);
        tree_->InsertSibling(nullptr, a_);
        tree_->InsertSibling(a_, b_);
        tree_->InsertChild(a_, a1_);
        tree_->InsertChild(a_, a2_);
        tree_->InsertChild(b_, b1_);
        tree_->Relayout();
    }
    // The screen y of the middle of visible row n.
    int RowY(int n) const { return 110 + n * kRow + kRow / 2; }
    Window* window_ = nullptr;
    TreeView* tree_ = nullptr;
    TreeNode* a_ = nullptr;
    TreeNode* b_ = nullptr;
    TreeNode* a1_ = nullptr;
    TreeNode* a2_ = nullptr;
    TreeNode* b1_ = nullptr;
};

TEST_F(TreeViewTest, NodesAreCountedDepthFirst) {
    Build();
    EXPECT_EQ(tree_->NthNode(0), a_);
    EXPECT_EQ(tree_->NthNode(1), a1_);
    EXPECT_EQ(tree_->NthNode(3), b_);
    EXPECT_EQ(tree_->NthNode(9), nullptr);
    EXPECT_EQ(tree_->IndexOfNode(b1_, true), 4);
    EXPECT_EQ(tree_->RowCount(true), 5);
    EXPECT_EQ(FindNodeByKey(tree_->Root(), 12), a2_);
    EXPECT_EQ(FindNodeByThing(tree_->Root(), 1021), b1_);
    EXPECT_EQ(b1_->ThingId(), 1021);
    // The node keeps its id although no thing with that id exists; the lookup just gives null.
    EXPECT_EQ(b1_->GetThing(), nullptr);
    EXPECT_EQ(a1_->GetWindow(), window_);
}

TEST_F(TreeViewTest, TwoRootsWithoutChildren) {
    TreeNode* a = Node("A", 1);
    TreeNode* b = Node("B", 2);
    tree_->InsertSibling(nullptr, a);
    tree_->InsertSibling(a, b);
    EXPECT_EQ(tree_->NthNode(0), a);
    EXPECT_EQ(tree_->NthNode(1), b);
}

TEST_F(TreeViewTest, ACollapsedNodesChildrenAreNotCountedDrawnOrHit) {
    Build();
    a_->SetExpanded(false);
    EXPECT_EQ(tree_->RowCount(true), 3);
    EXPECT_EQ(tree_->RowCount(false), 5);
    // A's two children drop out, leaving three rows and a height of 42.
    EXPECT_EQ(tree_->GetRect().y1 - tree_->GetRect().y0, 3 * kRow);
    // Row 1 is now B.
    EXPECT_EQ(tree_->NodeAtPoint(Point{20, static_cast<int16_t>(10 + kRow + 3)}), b_);
    Frame();
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
}

TEST_F(TreeViewTest, AClickSelectsOneRowAndShiftClickAddsAnother) {
    Build();
    Frame();
    Click(130, RowY(1));
    EXPECT_TRUE(a1_->IsSelected());
    Click(130, RowY(4));
    EXPECT_FALSE(a1_->IsSelected());
    EXPECT_TRUE(b1_->IsSelected());
    platform::InjectModifiers(platform::kShiftLeft);
    // Shift keeps the earlier mark on B1 while A1 is added.
    Click(130, RowY(1));
    platform::InjectModifiers(0);
    EXPECT_TRUE(a1_->IsSelected());
    EXPECT_TRUE(b1_->IsSelected());
    // Clicking a selected row alone clears it.
    Click(130, RowY(1));
    EXPECT_FALSE(a1_->IsSelected());
    EXPECT_FALSE(b1_->IsSelected());
}

TEST_F(TreeViewTest, ADoubleClickFoldsANodeWithChildren) {
    Build();
    Frame();
    Press(130, RowY(0));
    // The fold happens on the release that carries the double-click flag, not on the press.
    Mouse(kMouseEventLeftRelease | kMouseFlagDoubleClick, 130, RowY(0), 0);
    EXPECT_FALSE(a_->IsExpanded());
    Frame();
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
}

TEST_F(TreeViewTest, DraggingOneOfTwoSelectedRowsOntoAThirdMovesBoth) {
    Build();
    Frame();
    Click(130, RowY(1));
    platform::InjectModifiers(platform::kShiftLeft);
    Click(130, RowY(2));
    platform::InjectModifiers(0);
    ASSERT_TRUE(a1_->IsSelected() && a2_->IsSelected());
    // A press leaves the selection alone, so both rows are still marked when the drag starts.
    Press(130, RowY(2));
    Mouse(kMouseEventMove, 130, RowY(3), 1);
    ASSERT_TRUE(IsDragging());
    Frame();
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
    // Row 3 is B. The release ends in a drop instead of a click, so both nodes move under B and
    // their marks are cleared.
    EXPECT_EQ(Release(130, RowY(3)), 1);
    EXPECT_EQ(a1_->ParentNode(), b_);
    EXPECT_EQ(a2_->ParentNode(), b_);
    EXPECT_EQ(a_->FirstChildNode(), nullptr);
    EXPECT_FALSE(a1_->IsSelected());
    Frame();
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
}

TEST_F(TreeViewTest, MovingANodeUnderItselfItsDescendantOrARootIsRefused) {
    Build();
    EXPECT_EQ(a1_->AdoptNode(a_), 0);
    EXPECT_EQ(a_->AdoptNode(a_), 0);
    // B is not below A, so this one is refused only because A is a root and has no parent node to
    // leave.
    EXPECT_EQ(b_->AdoptNode(a_), 0);
    EXPECT_EQ(a_->ParentNode(), nullptr);
    EXPECT_EQ(b_->AdoptNode(a1_), 1);
    EXPECT_EQ(a1_->ParentNode(), b_);
    const uint32_t before = AnomalyCount;
    tree_->MoveNode(a2_, nullptr);
    EXPECT_EQ(AnomalyCount, before + 1);
}

TEST_F(TreeViewTest, ADropWithNothingSelectedAndNoPressedNodeChangesNothing) {
    Build();
    // The point lies on row A, so there is a target, but with no selected and no pressed node
    // there is nothing to move.
    EXPECT_EQ(tree_->AcceptDrop(Point{20, 20}, tree_, Point{0, 0}), 1);
    EXPECT_EQ(a1_->ParentNode(), a_);
    EXPECT_EQ(tree_->AcceptDrop(Point{500, 20}, tree_, Point{0, 0}), 0);
}

TEST_F(TreeViewTest, DeletedNodesLeaveNoHighlightOrPressedPointer) {
    Build();
    Frame();
    Move(130, RowY(1));
    Press(130, RowY(1));
    EXPECT_EQ(tree_->Highlighted(), a1_);
    EXPECT_EQ(tree_->Pressed(), a1_);
    DeleteElement(a1_);
    EXPECT_EQ(tree_->Highlighted(), nullptr);
    EXPECT_EQ(tree_->Pressed(), nullptr);
    EXPECT_EQ(a_->FirstChildNode(), a2_);
    // The row pressed earlier is gone by now, so the release must cope without it.
    Release(130, RowY(1));
    // Deleting a root takes its subtree and keeps the chain.
    ElementRef<TreeNode> child = a2_;
    DeleteElement(a_);
    EXPECT_FALSE(child);
    EXPECT_EQ(tree_->Root(), b_);
    tree_->Clear();
    EXPECT_EQ(tree_->Root(), nullptr);
}

}  // namespace
}  // namespace vantor
