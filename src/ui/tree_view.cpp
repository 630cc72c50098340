/*
 * Keeps a tree of rows as bare links: a node points to its parent, next sibling and first child,
 * and the view holds only the head of the root chain. Searches and counts walk these links
 * recursively, depth first, and those concerned with the screen skip the children of collapsed
 * nodes. A mouse event goes through NodeAtPoint and NodeAt to the highlighted row; a press
 * remembers that row, and a later AcceptDrop moves it or the selected rows through MoveNode and
 * AdoptNode. Inserting or deleting nodes does not resize the view, so Relayout has to follow.
 */
#include "ui/tree_view.hpp"

#include <algorithm>
#include <new>

#include "base/guard.hpp"
#include "objects/thing_pool.hpp"
#include "platform/events.hpp"
#include "ui/button.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

constexpr int kIndentPerLevel = 8;
constexpr int kDefaultTreeHeight = 400;

bool ShiftHeld() {
    return (platform::ShiftFlags() & (platform::kShiftLeft | platform::kShiftRight)) != 0;
}

// The counter is shared by the whole recursion, so a match inside a subtree also counts for the
// siblings after it. With A1 and A2 selected and *n at 1, A1 lowers it to 0 and A2 is returned.
// Collapsed nodes are searched too.
TreeNode* NthSelectedIn(TreeNode* chain, int* n) {
    for (TreeNode* node = chain; node != nullptr; node = node->Next()) {
        if (node->IsSelected()) {
            if (*n == 0) return node;
            --*n;
        }
        if (TreeNode* found = NthSelectedIn(node->FirstChildNode(), n)) return found;
    }
    return nullptr;
}

// The widest visible row, its indentation included.
int MeasureNodes(TreeNode* chain, int depth) {
    int widest = 0;
    for (TreeNode* node = chain; node != nullptr; node = node->Next()) {
        widest = std::max(widest, node->Width() + kIndentPerLevel * depth);
        if (node->IsExpanded())
            widest = std::max(widest, MeasureNodes(node->FirstChildNode(), depth + 1));
    }
    return widest;
}

// Summed in 64 bits so that a long tree cannot overflow the total before Relayout turns it into a
// rectangle.
int64_t VisibleHeight(TreeNode* chain) {
    int64_t sum = 0;
    for (TreeNode* node = chain; node != nullptr; node = node->Next()) {
        sum += node->RowHeight();
        if (node->IsExpanded()) sum += VisibleHeight(node->FirstChildNode());
    }
    return sum;
}

}  // namespace

// --- chains ---

TreeNode* LinkNodeChain(TreeNode* parent, TreeNode* head, TreeNode* node) {
    // Linking a node below itself would close a loop and the recursive walks would never end. A
    // refused node leaves the head unchanged, so callers can store the result without checking.
    if (node == nullptr || !node->IsAlive() || (parent != nullptr && parent->HasAncestor(node))) {
        CountAnomaly();
        return head;
    }
    // A node can be in one chain only. It leaves its old one before its links are overwritten,
    // because the detaching needs the old parent and next links.
    node->DetachFromTree();
    node->parent_node_ = parent;
    node->next_node_ = nullptr;
    if (head == nullptr || head == node) return node;
    TreeNode* last = head;
    while (last->next_node_ != nullptr)
        last = last->next_node_;
    last->next_node_ = node;
    return head;
}

// Keys need not be unique: the first match in depth-first order wins, a node before its
// descendants and those before its next sibling.
TreeNode* FindNodeByKey(TreeNode* chain, int32_t key) {
    for (TreeNode* node = chain; node != nullptr; node = node->Next()) {
        if (node->Key() == key) return node;
        if (TreeNode* found = FindNodeByKey(node->FirstChildNode(), key)) return found;
    }
    return nullptr;
}

TreeNode* FindNodeByThing(TreeNode* chain, int32_t thing_id) {
    for (TreeNode* node = chain; node != nullptr; node = node->Next()) {
        if (node->ThingId() == thing_id) return node;
        if (TreeNode* found = FindNodeByThing(node->FirstChildNode(), thing_id)) return found;
    }
    return nullptr;
}

TreeNode* NthSelectedNode(TreeNode* chain, int n) {
    return NthSelectedIn(chain, &n);
}

TreeNode* NthNodeInChain(TreeNode* chain, int* counter) {
    for (TreeNode* node = chain; node != nullptr; node = node->Next()) {
        if (*counter == 0) return node;
        --*counter;
        if (TreeNode* found = NthNodeInChain(node->FirstChildNode(), counter)) return found;
    }
    return nullptr;
}

// The counter is raised for each node passed, whether or not the search succeeds, so it means
// something only when 1 is returned. For roots A (children A1, A2) and B (child B1), finding B1
// passes four nodes and leaves 4.
int NodeIndexInChain(TreeNode* chain, int* counter, const TreeNode* node, bool expanded_only) {
    for (TreeNode* n = chain; n != nullptr; n = n->Next()) {
        if (n == node) return 1;
        ++*counter;
        if (!expanded_only || n->IsExpanded()) {
            if (NodeIndexInChain(n->FirstChildNode(), counter, node, expanded_only) != 0) return 1;
        }
    }
    return 0;
}

int CountNodeRows(TreeNode* chain, bool expanded_only) {
    int rows = 0;
    for (TreeNode* n = chain; n != nullptr; n = n->Next()) {
        ++rows;
        if (!expanded_only || n->IsExpanded())
            rows += CountNodeRows(n->FirstChildNode(), expanded_only);
    }
    return rows;
}

// Clears marks below collapsed nodes as well, so no hidden row stays selected. It does not mark
// the view for redrawing; the caller does that.
void DeselectNodes(TreeNode* chain) {
    for (TreeNode* n = chain; n != nullptr; n = n->Next()) {
        n->SetSelected(false);
        DeselectNodes(n->FirstChildNode());
    }
}

// --- TreeNode ---

TreeNode::TreeNode() = default;

TreeNode::TreeNode(TreeView* view, const char* text, int32_t key, int width, int height,
                   int32_t thing_id)
    : text_(text != nullptr ? text : ""), key_(key), thing_id_(thing_id) {
    rect_ = MakeRect(0, 0, width, height);
    if (view != nullptr) SetParent(view);
}

TreeView* TreeNode::View() const {
    return dynamic_cast<TreeView*>(Parent());
}

// A child is unlinked through its parent node. A root has no parent node, so it is looked for in
// the view's root chain, which takes a walk because links run forward only. A node found in
// neither place is left as it is.
void TreeNode::DetachFromTree() {
    if (parent_node_ != nullptr) {
        parent_node_->UnlinkChild(this);
        return;
    }
    TreeView* view = View();
    if (view == nullptr) return;
    TreeNode* before = nullptr;
    for (TreeNode* n = view->root_; n != nullptr; n = n->next_node_) {
        if (n == this) {
            if (before == nullptr) {
                view->root_ = next_node_;
            } else {
                before->next_node_ = next_node_;
            }
            next_node_ = nullptr;
            return;
        }
        before = n;
    }
}

// The caller's head is emptied before anything is deleted, so code running during the deletions
// cannot reach the dying nodes through it.
void TreeNode::DeleteOwnedChain(TreeNode** head) {
    TreeNode* chain = *head;
    *head = nullptr;
    // Each node forgets its parent first, so none looks for it in a chain.
    for (TreeNode* n = chain; n != nullptr; n = n->next_node_)
        n->parent_node_ = nullptr;
    while (chain != nullptr) {
        // Read first, since the node must not be touched once it is deleted.
        TreeNode* next = chain->next_node_;
        DeleteElement(chain);
        chain = next;
    }
}

// The children go first, while this node is still linked. DetachFromTree has to come before
// ClearParentLink because a root finds its view, and so its chain, through the element parent.
void TreeNode::Retire() {
    MarkRetired();
    DeleteOwnedChain(&first_child_node_);
    DetachFromTree();
    ClearParentLink();
    Element::Retire();
}

// The point is shared with the recursion, so rows passed in a subtree also count for the siblings
// after it. With rows 14 high and y at 17, the first row reduces y to 3 and the second row is
// returned; y is then the offset inside that row. A negative y matches no row.
TreeNode* TreeNode::NodeAt(Point* p) {
    for (TreeNode* node = this; node != nullptr; node = node->next_node_) {
        const int height = node->RowHeight();
        if (p->y >= 0 && p->y < height) return node;
        p->y = Clamp16(int64_t{p->y} - height);
        if (node->expanded_ && node->first_child_node_ != nullptr) {
            if (TreeNode* found = node->first_child_node_->NodeAt(p)) return found;
        }
    }
    return nullptr;
}

int TreeNode::AdoptNode(TreeNode* node) {
    // Root nodes are refused because the unlinking goes through a parent node. The ancestor test
    // keeps a node from being moved into its own subtree.
    if (node == nullptr || HasAncestor(node) || node->parent_node_ == nullptr) return 0;
    node->parent_node_->UnlinkChild(node);
    AppendChild(node);
    return 1;
}

void TreeNode::OnHighlight(bool) {}

// DrawNodes passes the same item to every row, so an override must also advance y or the next row
// is drawn over this one. The indentation moves the left edge and narrows the width equally,
// keeping the right edge in place. Selection colour takes precedence over the item's highlight
// colour.
void TreeNode::DrawRow(TextItem* item, int depth, int surface, const Rect* clip) {
    const int indent = kIndentPerLevel * depth;
    const std::string row = expanded_ ? text_ : text_ + "...";
    DrawText(surface, row.c_str(), item->style, focused_ ? kColourTitle : item->colour,
             item->x + indent, item->y, item->width - indent, clip);
    item->y = Clamp16(int64_t{item->y} + RowHeight());
}

// No new layout is needed: the row size comes from the node's rectangle, not from its text.
void TreeNode::SetText(const char* text) {
    text_ = text != nullptr ? text : "";
    if (TreeView* view = View()) view->MarkDirty();
}

void TreeNode::SetExpanded(bool on) {
    if (expanded_ == on) return;
    expanded_ = on;
    if (TreeView* view = View()) {
        view->Relayout();
        view->MarkDirty();
    }
}

// The node goes to the end of the chain, not directly behind this one. For a root the walk can
// start here, since it only needs to reach the last node, and the view's head stays the same.
void TreeNode::AppendSibling(TreeNode* node) {
    if (parent_node_ != nullptr) {
        parent_node_->first_child_node_ =
            LinkNodeChain(parent_node_, parent_node_->first_child_node_, node);
    } else {
        LinkNodeChain(nullptr, this, node);
    }
    // The vantor:: prefix is needed because the member IsAlive() hides the free function.
    // LinkNodeChain may have refused the node, so it is tested again before use.
    if (vantor::IsAlive(node) && node->Parent() == nullptr && Parent() != nullptr)
        node->SetParent(Parent());
}

void TreeNode::AppendChild(TreeNode* node) {
    first_child_node_ = LinkNodeChain(this, first_child_node_, node);
    if (vantor::IsAlive(node) && node->Parent() == nullptr && Parent() != nullptr)
        node->SetParent(Parent());
}

// Looks at direct children only. Both links of the child are cleared, so it comes out as a single
// node ready to be appended elsewhere.
int TreeNode::UnlinkChild(TreeNode* child) {
    TreeNode* before = nullptr;
    for (TreeNode* n = first_child_node_; n != nullptr; n = n->next_node_) {
        if (n == child) {
            if (before == nullptr) {
                first_child_node_ = n->next_node_;
            } else {
                before->next_node_ = n->next_node_;
            }
            child->next_node_ = nullptr;
            child->parent_node_ = nullptr;
            return 1;
        }
        before = n;
    }
    return 0;
}

bool TreeNode::HasAncestor(const TreeNode* node) const {
    for (const TreeNode* n = this; n != nullptr; n = n->parent_node_) {
        if (n == node) return true;
    }
    return false;
}

void TreeNode::DeleteChain() {
    TreeNode* node = this;
    while (node != nullptr) {
        // Read before the deletion, because a deleted node leaves its chain and loses its next
        // link.
        TreeNode* next = node->next_node_;
        DeleteElement(node);
        node = next;
    }
}

Thing* TreeNode::GetThing() const {
    // An id of -1 marks a node without a thing and skips the lookup.
    return thing_id_ == -1 ? nullptr : FindThingById(thing_id_);
}

// --- TreeView ---

TreeView::TreeView() = default;

TreeView::TreeView(int style, int colour, int x, int y, int width, int height)
    : Label(nullptr, "", style, colour, x, y, width) {
    rect_.y1 = Clamp16(int64_t{rect_.y0} + (height != 0 ? height : kDefaultTreeHeight));
}

// The nodes are deleted while the view is still a complete element, because each may look up its
// view's root chain as it goes. That chain is already empty by then.
void TreeView::Retire() {
    MarkRetired();
    TreeNode::DeleteOwnedChain(&root_);
    Label::Retire();
}

// OnHighlight is not called here. Whoever took the nodes must delete them, since the view can no
// longer reach them.
void TreeView::ClearLinks() {
    root_ = nullptr;
    highlighted_ = nullptr;
    pressed_ = nullptr;
}

void TreeView::Clear() {
    // Done while the highlighted node still exists, so that it gets its OnHighlight(false).
    SetHighlight(nullptr);
    TreeNode::DeleteOwnedChain(&root_);
    dirty_ = true;
}

// With an empty tree the node becomes the root and `after` is ignored. Otherwise a null `after` is
// counted and the node stays outside every chain, though its element parent is already the view.
void TreeView::InsertSibling(TreeNode* after, TreeNode* node) {
    if (!vantor::IsAlive(node)) {
        CountAnomaly();
        return;
    }
    if (node->Parent() == nullptr) node->SetParent(this);
    if (root_ == nullptr) {
        root_ = LinkNodeChain(nullptr, nullptr, node);
    } else if (after != nullptr) {
        after->AppendSibling(node);
    } else {
        CountAnomaly();
    }
    dirty_ = true;
}

void TreeView::InsertChild(TreeNode* parent, TreeNode* node) {
    if (parent == nullptr) {
        InsertSibling(nullptr, node);
        return;
    }
    if (vantor::IsAlive(node) && node->Parent() == nullptr) node->SetParent(this);
    parent->AppendChild(node);
    dirty_ = true;
}

void TreeView::MoveNode(TreeNode* node, TreeNode* target) {
    if (target == nullptr) {
        CountAnomaly();
        return;
    }
    // A refused move changes no links, so the layout and the drawing are left alone.
    if (target->AdoptNode(node) != 0) {
        Relayout();
        dirty_ = true;
    }
}

TreeNode* TreeView::NthNode(int n) {
    return NthNodeInChain(root_, &n);
}

// The first root also has index 0, so a result of 0 does not tell it from an absent node.
int TreeView::IndexOfNode(const TreeNode* node, bool expanded_only) {
    int counter = 0;
    return NodeIndexInChain(root_, &counter, node, expanded_only) != 0 ? counter : 0;
}

int TreeView::RowCount(bool expanded_only) {
    return CountNodeRows(root_, expanded_only);
}

TreeNode* TreeView::NthSelectedNode(int n) {
    return vantor::NthSelectedNode(root_, n);
}

// Only y chooses the row; x is not checked. With the view's top at 10, a y of 27 becomes 17, which
// lies in the second of two rows 14 high.
TreeNode* TreeView::NodeAtPoint(Point point) {
    if (root_ == nullptr) return nullptr;
    Point p{point.x, Clamp16(int64_t{point.y} - rect_.y0)};
    return root_->NodeAt(&p);
}

void TreeView::SetHighlight(TreeNode* node) {
    TreeNode* old = highlighted_.get();
    if (old == node) return;
    // Stored before the callbacks, so an override that asks the view sees the new highlight. The
    // old node's callback runs first, hence the test that the new one is still alive.
    highlighted_ = node;
    if (old != nullptr) old->OnHighlight(false);
    if (vantor::IsAlive(node)) node->OnHighlight(true);
}

// The top left corner stays in place. Two roots with three children between them, all expanded and
// 120 by 14, give a width of 128 and a height of 70. An empty tree shrinks to nothing.
void TreeView::Relayout() {
    const int64_t height = VisibleHeight(root_);
    const int width = MeasureNodes(root_, 0);
    SetRect(MakeRect(rect_.x0, rect_.y0, int64_t{rect_.x0} + width, int64_t{rect_.y0} + height));
}

void TreeView::DrawNodes(TreeNode* chain, TextItem* item, int depth, int surface,
                         const Rect* clip) {
    for (TreeNode* node = chain; node != nullptr; node = node->Next()) {
        // Set again for every row, because the item is shared and the previous row may have been
        // the highlighted one.
        item->colour = node == highlighted_.get() ? kColourHighlight : colour_;
        node->DrawRow(item, depth, surface, clip);
        if (node->IsExpanded()) DrawNodes(node->FirstChildNode(), item, depth + 1, surface, clip);
    }
}

void TreeView::Draw(int surface, Point origin, const Rect* clip) {
    const Rect r = OffsetRect(rect_, origin);
    const Rect area = clip != nullptr ? IntersectRect(r, *clip) : r;
    if (IsRectEmpty(area)) return;
    TextItem item;
    item.x = r.x0;
    item.y = r.y0;
    item.width = Width();
    item.colour = colour_;
    item.style = style_;
    DrawNodes(root_, &item, 0, surface, &area);
}

Element* TreeView::HandleMouse(int flags, Point point, Point) {
    // 1. The row under the pointer is highlighted.
    if (!PointInRect(point, rect_)) {
        if (highlighted_) {
            SetHighlight(nullptr);
            dirty_ = true;
        }
        return nullptr;
    }
    TreeNode* node = NodeAtPoint(point);
    if (node != highlighted_.get()) {
        SetHighlight(node);
        dirty_ = true;
    }
    // OnHighlight can be overridden and may have deleted this view or the node. The highlight is
    // therefore read again below instead of using the local node.
    if (!IsAlive()) return nullptr;
    TreeNode* highlighted = highlighted_.get();
    const int kind = MouseKind(flags);
    if (highlighted == nullptr) return this;
    if (kind == kMouseEventLeftPress) {
        // 2. A press offers the row for dragging.
        const int row = std::max(1, highlighted->RowHeight());
        // Rounds down to the top of the row, taking the rows above to be as high as this one. With
        // the view's top at 10, y at 30 and rows of 14, 20 / 14 is 1 and the top is 24.
        const int64_t top = rect_.y0 + int64_t{(point.y - rect_.y0) / row} * row;
        const Rect outline = LocalToScreen(MakeRect(rect_.x0, top, rect_.x1, top + row));
        BeginDrag(this, PointToScreen(point), outline);
        pressed_ = highlighted;
    } else if (kind == kMouseEventLeftRelease) {
        // 3. A click selects; a double click on a node with children folds it.
        if ((flags & kMouseFlagDoubleClick) != 0 && highlighted->FirstChildNode() != nullptr)
            highlighted->SetExpanded(!highlighted->IsExpanded());
        // Read before the deselection wipes it. A plain click on a selected row thus clears
        // everything, and one on an unselected row leaves just that row selected.
        const bool was_selected = highlighted->IsSelected();
        if (!ShiftHeld()) DeselectNodes(root_);
        highlighted->SetSelected(!was_selected);
        pressed_ = nullptr;
        dirty_ = true;
    }
    return this;
}

int TreeView::HandleKey(int, int) {
    return 0;
}

// Something dragged from another element is accepted with 1, but no node moves.
int TreeView::AcceptDrop(Point point, Element* dragged, Point) {
    if (!PointInRect(point, rect_)) return 0;
    if (dragged != this) return 1;
    TreeNode* target = NodeAtPoint(point);
    ElementRef<TreeNode> pressed = pressed_.get();
    // Noted before the loop clears the marks. A pressed row that was selected is moved by the
    // loop, and must not be moved a second time after it.
    const bool pressed_selected = pressed && pressed->IsSelected();
    while (TreeNode* node = NthSelectedNode(0)) {
        // Clearing the mark first is what ends the loop: a refused move, such as onto the node
        // itself, would otherwise find the same node again. The search restarts at 0 because each
        // move reorders the tree.
        node->SetSelected(false);
        MoveNode(node, target);
    }
    if (pressed && !pressed_selected && target != nullptr) MoveNode(pressed.get(), target);
    dirty_ = true;
    return 1;
}

void TreeView::DropUnclaimed(Point point, Point start) {
    // The view is what was registered for the drag, so it passes the event on to the row that was
    // pressed.
    if (TreeNode* pressed = pressed_.get()) pressed->DropUnclaimed(point, start);
}

TreeView* NewTreeView(Element* parent, int style, int colour, int x, int y, int width, int height) {
    auto* view = new (std::nothrow) TreeView(style, colour, x, y, width, height);
    if (view == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    return static_cast<TreeView*>(AttachControl(parent, view, false));
}

// The node already has the view as its element parent but is in no chain, so it is neither drawn
// nor deleted with the tree until it is inserted.
TreeNode* NewTreeNode(TreeView* view, const char* text, int32_t key, int width, int height,
                      int32_t thing_id) {
    auto* node = new (std::nothrow) TreeNode(view, text, key, width, height, thing_id);
    if (node == nullptr) CountAnomaly();
    return node;
}

}  // namespace vantor
