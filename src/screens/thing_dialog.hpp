// The map screen's one thing-window slot (the open unit, building or colony
// dialog, or the player panel) and the thing tree window: the local
// player's things as a tree that follows their containers.
#pragma once

#include <cstdint>

namespace vantor {

class Thing;
class Window;
class TreeView;
class TreeNode;

// 1 while a window is open in the slot.
int IsThingDialogOpen();
// Asks the window in the slot, if any, to close.
void RequestThingDialogClose();
// The slot itself (its window, or null).
Window** ThingWindowSlot();
// Replaces the slot's window by a new one (colour 215, no title, no close
// button); null (counted) when it cannot be made.
Window* OpenThingSlotWindow(int x, int y, int width, int height, int (*callback)(Window*, int));

// Element ids of the thing tree window.
constexpr int32_t kThingTreeWindowId = 31070;
constexpr int32_t kThingTreePaneId = 10;
constexpr int32_t kThingTreeViewId = 11;
constexpr int32_t kThingTreeFirstFilterId = 101;
constexpr int kThingTreeFilters = 4;

// Opens (or opens again) the thing tree: -1 lists all of the local
// player's things, else the contents of that ship, leader or colony.
void OpenThingTree(int32_t thing_id);
// Rebuilds the open tree from its filters (nothing when none is open).
void FillThingTree(Window* window, int32_t thing_id);
// The node of a thing, its containers' nodes added first (at most 16 deep;
// a cycle is counted and left out); null when it is not listed.
TreeNode* AddThingTreeNode(TreeView* tree, Thing* thing, TreeNode* root);
// The row text of a thing: a military unit's name in 10 characters, its
// strength and a star a point of damage; anything else its name.
void ThingRowText(Thing* thing, char* out, int size);
// What UpdateSelectionPanel hands on: a change of contents rebuilds the
// tree at the next frame; a selection change marks the thing's row.
void ThingTreeChanged();
void ThingTreeSelectionChanged(Thing* thing);
// The open tree window (null when none).
Window* FindThingTree();
// The remembered filter states (tests).
void ResetThingTreeFilters();

}  // namespace vantor
