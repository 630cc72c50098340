// Trees of text rows: a tree view draws one row per visible node, indented
// per level, highlights the row under the pointer, keeps a multiple
// selection (click, Shift-click), collapses and expands a node on a double
// click, and moves the selected nodes under another row by drag and drop.
//
// A node's element parent is its tree view (so GetWindow works) but nodes
// are not in the view's child list: the node links alone form the tree. A
// node's rectangle (0, 0)-(width, height) gives its row size; its focused
// flag is its selection mark. Nodes keep a thing id, looked up when used.
#pragma once

#include <cstdint>
#include <string>

#include "base/font.hpp"
#include "ui/label.hpp"

namespace vantor {

class Thing;
class TreeView;

class TreeNode : public Element {
  public:
    TreeNode();
    TreeNode(TreeView* view, const char* text, int32_t key, int width, int height,
             int32_t thing_id);

    // Along this node's chain: the node whose row holds p->y, descending
    // into expanded nodes; p->y is reduced by every row passed. Null when
    // the chain ends.
    virtual TreeNode* NodeAt(Point* p);
    // Moves the node to the end of this node's children: 0 when the node is
    // this node or one of its ancestors, or a root node.
    virtual int AdoptNode(TreeNode* node);
    virtual void OnHighlight(bool on);
    // Draws the row and advances the text item's y by the row height.
    virtual void DrawRow(TextItem* item, int depth, int surface, const Rect* clip);

    void SetText(const char* text);
    const char* Text() const { return text_.c_str(); }
    void SetExpanded(bool on);
    bool IsExpanded() const { return expanded_; }
    TreeNode* Next() const { return next_node_; }
    TreeNode* FirstChildNode() const { return first_child_node_; }
    TreeNode* ParentNode() const { return parent_node_; }
    void AppendSibling(TreeNode* node);
    void AppendChild(TreeNode* node);
    // 1 when the child was found and unlinked.
    int UnlinkChild(TreeNode* child);
    // Whether node is this node or one of its ancestors.
    bool HasAncestor(const TreeNode* node) const;
    // Deletes this node, the nodes after it and all their descendants.
    void DeleteChain();
    int32_t Key() const { return key_; }
    int32_t ThingId() const { return thing_id_; }
    Thing* GetThing() const;
    bool IsSelected() const { return focused_; }
    void SetSelected(bool on) { focused_ = on; }
    int RowHeight() const { return Height(); }
    TreeView* View() const;

  protected:
    void Retire() override;

  private:
    friend TreeNode* LinkNodeChain(TreeNode* parent, TreeNode* head, TreeNode* node);
    friend class TreeView;
    void DetachFromTree();
    // Deletes a chain this node or the view owns, emptying *head first.
    static void DeleteOwnedChain(TreeNode** head);

    bool expanded_ = true;
    std::string text_;
    TreeNode* parent_node_ = nullptr;
    TreeNode* next_node_ = nullptr;
    TreeNode* first_child_node_ = nullptr;
    int32_t key_ = 0;
    int32_t thing_id_ = -1;
};

// Gives the node the parent, appends it at the end of the chain and returns
// the (possibly new) head.
TreeNode* LinkNodeChain(TreeNode* parent, TreeNode* head, TreeNode* node);
// Depth-first over every node (collapsed ones included).
TreeNode* FindNodeByKey(TreeNode* chain, int32_t key);
TreeNode* FindNodeByThing(TreeNode* chain, int32_t thing_id);
TreeNode* NthSelectedNode(TreeNode* chain, int n);
TreeNode* NthNodeInChain(TreeNode* chain, int* counter);
// Counts the nodes before node (descending only into expanded ones when
// asked); 1 when found.
int NodeIndexInChain(TreeNode* chain, int* counter, const TreeNode* node, bool expanded_only);
int CountNodeRows(TreeNode* chain, bool expanded_only);
void DeselectNodes(TreeNode* chain);

class TreeView : public Label {
  public:
    TreeView();
    // A label without text, 400 high when height is 0.
    TreeView(int style, int colour, int x, int y, int width, int height);

    void Draw(int surface, Point origin, const Rect* clip) override;
    Element* HandleMouse(int flags, Point point, Point previous) override;
    int HandleKey(int key, int modifiers) override;
    int AcceptDrop(Point point, Element* dragged, Point start) override;
    void DropUnclaimed(Point point, Point start) override;

    // The first node becomes the root chain; others go after `after`
    // (nothing without one).
    void InsertSibling(TreeNode* after, TreeNode* node);
    void InsertChild(TreeNode* parent, TreeNode* node);
    // The target adopts the node; a null target is counted.
    void MoveNode(TreeNode* node, TreeNode* target);
    TreeNode* NthNode(int n);
    // 0 when absent.
    int IndexOfNode(const TreeNode* node, bool expanded_only);
    int RowCount(bool expanded_only);
    TreeNode* NthSelectedNode(int n);
    // The node whose visible row lies under the point (the view's parent
    // frame).
    TreeNode* NodeAtPoint(Point point);
    void SetHighlight(TreeNode* node);
    // Sized to the visible rows: their heights summed, the widest row plus
    // 8 pixels per level.
    void Relayout();
    void Clear();
    TreeNode* Root() const { return root_; }
    TreeNode* Highlighted() const { return highlighted_.get(); }
    TreeNode* Pressed() const { return pressed_.get(); }
    // Forgets the root chain without deleting it (a node owner took it).
    void ClearLinks();

  protected:
    void Retire() override;

  private:
    friend class TreeNode;
    void DrawNodes(TreeNode* chain, TextItem* item, int depth, int surface, const Rect* clip);

    TreeNode* root_ = nullptr;
    ElementRef<TreeNode> highlighted_;
    ElementRef<TreeNode> pressed_;
};

TreeView* NewTreeView(Element* parent, int style, int colour, int x, int y, int width, int height);
// A node of the view (added to no chain yet); null (counted) when it cannot
// be made.
TreeNode* NewTreeNode(TreeView* view, const char* text, int32_t key, int width, int height,
                      int32_t thing_id);

}  // namespace vantor
