/*
 * Shows things as a tree in which each row hangs below the thing that contains it, and turns
 * dragging and the take-out button into transfers. OpenThingTree builds the window and its
 * controls, and FillThingTree fills the tree through AddThingTreeNode. Later changes set
 * g_tree.rebuild, and the window's next frame event does the rebuilding. Transfers are first asked
 * of RequestTransfer in mode 1, which checks, and carried out with mode 2 when that returns 0. A
 * separate slot holds the one open thing dialog.
 */
#include "screens/thing_dialog.hpp"

#include <cstdio>
#include <string>

#include "base/font.hpp"
#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "rules/advisor_flags.hpp"
#include "screens/map_objects.hpp"
#include "screens/map_screen_internal.hpp"
#include "screens/status_line.hpp"
#include "ui/button.hpp"
#include "ui/label.hpp"
#include "ui/scroll_pane.hpp"
#include "ui/tree_view.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

constexpr int kTreeWidth = 180;
constexpr int kTreeHeight = 250;
constexpr int kTitleStyle = 46;
constexpr int kRowHeight = 15;
// Rows are one line: the pane clips what is longer.
constexpr int kRowTextWidth = 400;
constexpr int kRowsAboveSelection = 5;
constexpr uint8_t kNoMovesColour = 218;
constexpr uint8_t kConnectorColour = 224;
constexpr uint8_t kColonyCrownHeld = 0x10;

// The thing dialog now open, or null. Its address is handed out, so windows made elsewhere can
// share the slot.
Window* g_slot = nullptr;

// What the tree keeps between events. The filters outlive the window, so the boxes come back as
// they were left.
struct TreeState {
    int32_t thing_id = -1;
    // Asks for a refill at the next frame event, which keeps nodes from being cleared while a
    // callback is still using them.
    bool rebuild = false;
    // 0 unless the tree was opened for a ship; UpdateTakeOutButton does nothing while it is 0.
    int32_t take_out_button_id = 0;
    Window* window = nullptr;  // the tree's own singleton slot
    bool filters[kThingTreeFilters] = {true, true, true, true};
};

TreeState g_tree;

constexpr int32_t kTakeOutButtonId = 110;

int LocalPlayer() {
    return GetCurrentPlayer();
}

// A transfer tried in check mode, its refusal on the status line, then done.
bool TryTransfer(int32_t container, int32_t thing) {
    GameData* game = GetGameData();
    if (game == nullptr) return false;
    std::string reason;
    if (game->RequestTransfer(1, &reason, LocalPlayer(), container, thing) != 0) {
        ShowStatusLine(reason.c_str());
        return false;
    }
    game->RequestTransfer(2, nullptr, LocalPlayer(), container, thing);
    return true;
}

// A row of the tree. Its key is the id used in transfers and when searching for holders.
class ThingNode final : public TreeNode {
  public:
    ThingNode(TreeView* view, const char* text, int32_t key, int32_t thing_id)
        : TreeNode(view, text, key, 80, kRowHeight, thing_id) {}

    // Passes a selection made in the tree on to the thing. The base class decides whether the
    // selection really changes, so the state before and after is compared, and a thing already in
    // the new state is not set again.
    void SetFocused(bool on) override {
        const bool was = IsSelected();
        TreeNode::SetFocused(on);
        if (was == IsSelected()) return;
        Thing* thing = GetThing();
        if (thing != nullptr && (IsThingSelected(thing) != 0) != IsSelected())
            SetThingSelected(thing, IsSelected() ? 1 : 0);
    }

    // A row dropped where no other row took it leaves its container. The root has no parent and
    // stays where it is.
    void DropUnclaimed(Point, Point) override {
        if (ParentNode() == nullptr) return;
        TryTransfer(kNoThing, Key());
    }

    // Called when a row is dropped on this one. The order matters: the game is asked first, then
    // the tree moves the row, and the transfer is done last, so a refusal from either side leaves
    // the game unchanged. Returns 1 when the row moved, else 0.
    int AdoptNode(TreeNode* node) override {
        if (node == nullptr) return 0;
        GameData* game = GetGameData();
        if (game == nullptr) return 0;
        std::string reason;
        if (game->RequestTransfer(1, &reason, LocalPlayer(), Key(), node->Key()) != 0) {
            ShowStatusLine(reason.c_str());
            return 0;
        }
        if (TreeNode::AdoptNode(node) == 0) return 0;
        game->RequestTransfer(2, nullptr, LocalPlayer(), Key(), node->Key());
        return 1;
    }

    // Marks the thing as a drop target while the row is highlighted. One bit is set or cleared, so
    // the other display flags survive.
    void OnHighlight(bool on) override {
        Thing* thing = GetThing();
        if (thing == nullptr) return;
        if (on) {
            thing->displayFlags |= kDropTargetFlag;
        } else {
            thing->displayFlags &= static_cast<uint8_t>(~kDropTargetFlag);
        }
        NotifyThingSelectionChanged(thing);
    }

    // Draws the row at item's position and then moves item->y down by one row, which places the
    // next row. Each level indents by 8 pixels, so depth 2 starts 16 to the right.
    void DrawRow(TextItem* item, int depth, int surface, const Rect* clip) override {
        const int indent = 8 * depth;
        std::string row = Text();
        // Dots mark a closed row that has rows below it.
        if (!IsExpanded() && FirstChildNode() != nullptr) row += "...";
        uint8_t colour = item->colour;
        Thing* thing = GetThing();
        if (thing != nullptr && thing->kind == kKindUnit &&
            static_cast<Unit*>(thing)->movesLeft <= 0)
            colour = kNoMovesColour;
        // Comes after the check for moves, so a selected unit without moves is drawn in the
        // selection colour.
        if (IsSelected()) colour = kColourTitle;
        const int x = item->x + indent;
        const int y = item->y;
        DrawText(surface, row.c_str(), item->style, colour, x, y, kRowTextWidth, clip);
        if (depth > 0) DrawConnectors(surface, x, y, clip);
        item->y = static_cast<int16_t>(item->y + RowHeight());
    }

  private:
    // Draws the elbow to the left of a row and the vertical lines of its ancestors. The row's own
    // line is at x - 7 and its parent's at x - 15, one indent of 8 further left; at depth 2 with
    // item->x 0, x is 16 and the lines are at 9 and 1.
    void DrawConnectors(int surface, int x, int y, const Rect* clip) {
        auto line = [&](int x0, int y0, int x1, int y1) {
            const Point a{static_cast<int16_t>(x0), static_cast<int16_t>(y0)};
            const Point b{static_cast<int16_t>(x1), static_cast<int16_t>(y1)};
            DrawLine(surface, &a, &b, kConnectorColour, 255, clip);
        };
        line(x - 2, y + 6, x - 7, y + 6);
        const bool first = ParentNode() != nullptr && ParentNode()->FirstChildNode() == this;
        // A first child's line starts just below its parent's text; a later one reaches up 9
        // pixels to meet the row above.
        line(x - 7, first ? y - 4 : y - 9, x - 7, y + 6);
        int ancestor_x = x - 15;
        for (TreeNode* a = ParentNode(); a != nullptr && a->ParentNode() != nullptr;
             a = a->ParentNode()) {
            // An ancestor gets a line past this row when it has a later sibling for the line to
            // lead to. The root is left out by the loop's condition.
            if (a->Next() != nullptr) line(ancestor_x, y - 9, ancestor_x, y + 6);
            ancestor_x -= 8;
        }
    }
};

class ThingTree final : public TreeView {
  public:
    ThingTree(int x, int y, int width, int height)
        : TreeView(3, kColourText, x, y, width, height) {}

    // Drops all selected rows, and the pressed one as well if it was not among them, so dragging
    // an unselected row also works. pressed_done keeps the pressed row from being dropped twice.
    void DropUnclaimed(Point point, Point start) override {
        TreeNode* pressed = Pressed();
        bool pressed_done = false;
        for (int n = 0;; ++n) {
            TreeNode* node = NthSelectedNode(n);
            if (node == nullptr) break;
            if (node == pressed) pressed_done = true;
            node->DropUnclaimed(point, start);
        }
        if (!pressed_done && pressed != nullptr) pressed->DropUnclaimed(point, start);
        g_tree.rebuild = true;
    }
};

// Null for a null window or one without the tree view, so callers test the result instead of the
// window.
TreeView* TreeOf(Window* window) {
    return window != nullptr ? dynamic_cast<TreeView*>(window->FindById(kThingTreeViewId))
                             : nullptr;
}

// Enables the button when the first selected row could be taken out. It asks in check mode with no
// reason string, because it runs on each frame event and must not write to the status line.
void UpdateTakeOutButton(Window* window) {
    if (g_tree.take_out_button_id == 0) return;
    Element* button = window->FindById(g_tree.take_out_button_id);
    TreeView* tree = TreeOf(window);
    if (button == nullptr || tree == nullptr) return;
    TreeNode* node = tree->NthSelectedNode(0);
    GameData* game = GetGameData();
    const bool allowed =
        node != nullptr && game != nullptr &&
        game->RequestTransfer(1, nullptr, LocalPlayer(), kNoThing, node->Key()) == 0;
    button->Enable(allowed);
}

int OnTreeWindowEvent(Window* window, int event) {
    if (event == kWindowEventClosing) {
        // Cleared just when the slot still names this window, so a late closing event cannot wipe
        // out a newer tree.
        if (g_tree.window == window) g_tree.window = nullptr;
        return 0;
    }
    if (event != kWindowEventFrame || window == nullptr) return 0;
    // The refill comes before the button update, which reads the selection from the new rows.
    if (g_tree.rebuild) FillThingTree(window, g_tree.thing_id);
    UpdateTakeOutButton(window);
    return 0;
}

// The box's own state is not passed on: FillThingTree reads the boxes itself. Nothing happens when
// the tree is closed.
int OnFilterBox(Button*, int32_t) {
    if (g_tree.window != nullptr) FillThingTree(g_tree.window, g_tree.thing_id);
    return 1;
}

int OnCentreButton(Button* button, int32_t) {
    TreeView* tree = TreeOf(button != nullptr ? button->GetWindow() : nullptr);
    TreeNode* node = tree != nullptr ? tree->NthSelectedNode(0) : nullptr;
    if (node != nullptr) CentreViewOnThing(node->GetThing());
    return 0;
}

int OnTakeOutButton(Button* button, int32_t) {
    TreeView* tree = TreeOf(button != nullptr ? button->GetWindow() : nullptr);
    if (tree == nullptr) return 0;
    // Every selected row is tried once; a refused one is deselected.
    for (int guard = 0; guard < 10000; ++guard) {
        TreeNode* node = tree->NthSelectedNode(0);
        if (node == nullptr) break;
        // Deselecting before the transfer is what moves the loop on, since it always asks for
        // selected row 0. Without it a refused row would come back until the guard runs out.
        node->SetFocused(false);
        GameData* game = GetGameData();
        if (game != nullptr &&
            game->RequestTransfer(1, nullptr, LocalPlayer(), kNoThing, node->Key()) == 0)
            game->RequestTransfer(2, nullptr, LocalPlayer(), kNoThing, node->Key());
    }
    g_tree.rebuild = true;
    return 0;
}

// Decides whether a thing is listed in its own right: bit 8 is for colonies, 4 for military units
// and leaders, 2 for ships, and 1 for unit classes 1 and 2. Things of other players are left out.
// A military ship passes with either bit 2 or bit 4. A colony carrying kColonyCrownHeld is skipped
// even when colonies are wanted.
bool ListedByFilters(Thing* thing, int mask) {
    if (thing->owner != LocalPlayer()) return false;
    if (thing->kind == kKindUnit) {
        auto* unit = static_cast<Unit*>(thing);
        if ((mask & 1) != 0 && (unit->unitClass == 1 || unit->unitClass == 2)) return true;
        if ((mask & 2) != 0 && unit->unitClass == kUnitClassShip) return true;
        return (mask & 4) != 0 && (unit->IsMilitary() != 0 || unit->unitClass == kUnitClassLeader);
    }
    if (thing->kind == kKindColony)
        return (mask & 8) != 0 &&
               (static_cast<Colony*>(thing)->colonyFlags & kColonyCrownHeld) == 0;
    return false;
}

void AddFilterRow(Window* window, int index, int x, int y, int label_x) {
    static const char* const kKeys[kThingTreeFilters] = {"MC53", "MC54", "MC55", "MC56"};
    NewLabelFromId(window, TextKey(kKeys[index]), 147, kColourText, label_x, y, 60);
    CheckBox* box = NewCheckBox(window, kColourText, x, y, 12, 12, OnFilterBox, index);
    if (box == nullptr) return;
    // FillThingTree finds the box again by this id, so the ids must run on from
    // kThingTreeFirstFilterId in the order of the filters.
    box->SetId(kThingTreeFirstFilterId + index);
    box->SetHelpId(10);
    box->SetState(g_tree.filters[index] ? 1 : 0);
}

int32_t TreeHelpId(Thing* thing) {
    if (thing == nullptr || thing->kind != kKindUnit) return 57;
    return static_cast<Unit*>(thing)->unitClass == kUnitClassLeader ? 102 : 101;
}

}  // namespace

// --- the thing-window slot ---

Window** ThingWindowSlot() {
    return &g_slot;
}

int IsThingDialogOpen() {
    return g_slot != nullptr ? 1 : 0;
}

void RequestThingDialogClose() {
    // A null slot, or a window that is not a SingletonWindow, is left alone by the cast.
    if (auto* window = dynamic_cast<SingletonWindow*>(g_slot)) window->Close();
}

Window* OpenThingSlotWindow(int x, int y, int width, int height, int (*callback)(Window*, int)) {
    RequestThingDialogClose();
    // Emptied here as well, so the new window finds a free slot whatever the closing one did with
    // it.
    g_slot = nullptr;
    return NewSingletonWindow(x, y, width, height, kColourDisabled, &g_slot, callback);
}

// --- the thing tree ---

void ResetThingTreeFilters() {
    for (bool& on : g_tree.filters)
        on = true;
}

Window* FindThingTree() {
    return g_tree.window;
}

// Writes the name, and for a military unit its strength and one star for each point of damage. A
// unit "Scout" with level 3 and damage 1 has strength 3 + 1 - 1 = 3 and reads "     Scout  3*".
// The result is ended by a zero and cut to size; a null thing gives an empty text.
void ThingRowText(Thing* thing, char* out, int size) {
    if (out == nullptr || size <= 0) return;
    out[0] = '\0';
    if (thing == nullptr) return;
    const char* name = thing->GetName() != nullptr ? thing->GetName() : "";
    if (thing->kind == kKindUnit && thing->IsMilitary() != 0) {
        auto* unit = static_cast<Unit*>(thing);
        const int strength = unit->level + 1 - unit->damage;
        int n = std::snprintf(out, static_cast<size_t>(size), "%10s %2d", name, strength);
        // Stars are added while there is room for one more and the terminator. When the name and
        // number were already cut, n is at least size - 1 and none is added.
        for (int i = 0; i < unit->damage && n > 0 && n < size - 1; ++i, ++n) {
            out[n] = '*';
            out[n + 1] = '\0';
        }
        return;
    }
    std::snprintf(out, static_cast<size_t>(size), "%s", name);
}

// Makes sure a thing has a row, adding rows for its holders where they are missing. It first
// climbs from the thing to a holder already in the tree or to one without a container, then walks
// back down and adds what is missing. A unit in a colony therefore brings the colony's row with it
// even if the filter leaves colonies out. Returns the thing's row, or null when it cannot be
// placed.
TreeNode* AddThingTreeNode(TreeView* tree, Thing* thing, TreeNode* root) {
    if (tree == nullptr || thing == nullptr) return nullptr;
    // The chain of holders, outermost last, at most 16 deep.
    Thing* chain[kMostContainerDepth + 1] = {};
    int depth = 0;
    chain[depth++] = thing;
    for (;;) {
        Thing* current = chain[depth - 1];
        if (FindNodeByKey(root, current->GetId()) != nullptr || current->containerId == kNoThing)
            break;
        Thing* holder = LookupThing(current->containerId);
        if (holder == nullptr) return nullptr;
        bool loops = false;
        // A holder already in the chain would make the climb endless, so it is counted as an
        // anomaly and the thing gets no row.
        for (int i = 0; i < depth; ++i)
            loops = loops || chain[i] == holder;
        // The depth test also protects the array: it has kMostContainerDepth + 1 entries and may
        // be full here.
        if (loops || depth > kMostContainerDepth) {
            CountAnomaly();
            return nullptr;
        }
        chain[depth++] = holder;
    }
    TreeNode* node = nullptr;
    for (int i = depth - 1; i >= 0; --i) {
        Thing* current = chain[i];
        node = FindNodeByKey(root, current->GetId());
        if (node != nullptr) continue;
        // Decides what belongs in the tree. In the full list the root's key is kNoThing, so an
        // uncontained thing hangs below it. In a holder's tree no row has that key, so a chain
        // that does not lead to the holder ends here before anything is added.
        TreeNode* parent = FindNodeByKey(root, current->containerId);
        if (parent == nullptr) return nullptr;
        char text[96];
        ThingRowText(current, text, sizeof text);
        node = new (std::nothrow) ThingNode(tree, text, current->GetId(), current->GetId());
        if (node == nullptr) {
            CountAnomaly();
            return nullptr;
        }
        // SetSelected copies the thing's state into the row; SetFocused would be the way back from
        // the row to the thing.
        node->SetSelected(IsThingSelected(current) != 0);
        tree->InsertChild(parent, node);
    }
    return node;
}

// Rebuilds the rows from the filter boxes and the list of things, then scrolls to the first
// selected row. The boxes are read here and remembered in g_tree.filters.
void FillThingTree(Window* window, int32_t thing_id) {
    g_tree.rebuild = false;
    TreeView* tree = TreeOf(window);
    if (tree == nullptr) return;
    int mask = 0;
    for (int i = 0; i < kThingTreeFilters; ++i) {
        auto* box = dynamic_cast<CheckBox*>(window->FindById(kThingTreeFirstFilterId + i));
        // A missing box counts as ticked, so the tree of a unit or colony, which has no boxes, is
        // not narrowed by kind.
        const bool on = box == nullptr || box->IsChecked();
        g_tree.filters[i] = on;
        // Box 0 gives bit 8, then 4, 2 and 1; all four ticked give 15. ListedByFilters expects
        // this order.
        if (on) mask |= 8 >> i;
    }
    tree->Clear();
    Thing* holder = thing_id != kNoThing ? LookupThing(thing_id) : nullptr;
    // An id that no longer finds a thing falls back to the general title and, through the root's
    // key, to the full list.
    const char* text = holder != nullptr ? holder->GetName() : GetString(StringKey("MC48"));
    auto* root = new (std::nothrow) ThingNode(tree, text != nullptr ? text : "",
                                              holder != nullptr ? thing_id : kNoThing, kNoThing);
    if (root == nullptr) {
        CountAnomaly();
        return;
    }
    // The root must be in place before the things are walked, because AddThingTreeNode searches
    // from it.
    tree->InsertSibling(nullptr, root);
    ForEachListedThing([&](Thing* thing) {
        if (ListedByFilters(thing, mask)) AddThingTreeNode(tree, thing, tree->Root());
    });
    tree->Relayout();
    if (TreeNode* first = tree->NthSelectedNode(0)) {
        auto* pane = dynamic_cast<ScrollPane*>(window->FindById(kThingTreePaneId));
        if (pane != nullptr)
            pane->ScrollToLine(tree->IndexOfNode(first, true) - kRowsAboveSelection);
    }
    window->MarkDirty();
}

// Opens the tree for a holder, or for all things with kNoThing, replacing the tree that is open.
// The title, advice and controls depend on the kind of holder.
void OpenThingTree(int32_t thing_id) {
    // 1.
    g_tree.thing_id = thing_id;
    g_tree.rebuild = false;
    // Cleared for each new tree, so the id left by a ship's tree does not carry over to a window
    // without that button.
    g_tree.take_out_button_id = 0;
    if (auto* open = dynamic_cast<SingletonWindow*>(g_tree.window)) open->Close();
    g_tree.window = nullptr;
    // 2.
    Thing* thing = thing_id != kNoThing ? LookupThing(thing_id) : nullptr;
    const char* title = "MC49";
    int advice = 0;
    if (thing_id == kNoThing) {
        title = "MC44";
        advice = 106;
    } else if (thing != nullptr && thing->kind == kKindUnit) {
        const bool ship = static_cast<Unit*>(thing)->unitClass == kUnitClassShip;
        title = ship ? "MC50" : "MC51";
        advice = ship ? 6 : 7;
    } else if (thing != nullptr && thing->kind == kKindColony) {
        title = "MC59";
        advice = 7;
    }
    const uint32_t title_key = TextKey(title);
    // 3.
    Window* window = OpenSingletonWindow(kScreenWidth - kTreeWidth, 50, kTreeWidth, kTreeHeight,
                                         GetString(title_key), &g_tree.window, OnTreeWindowEvent);
    // No window, no tree: g_tree keeps the new id, but there is nothing to fill.
    if (window == nullptr) return;
    window->SetId(kThingTreeWindowId);
    if (advice != 0) ShowAdvisorMessage(advice);
    // 4.
    const int h = GetFontHeight(kTitleStyle);
    const int32_t help = TreeHelpId(thing);
    if (ScrollPane* pane = NewScrollPane(window, 5, h + 6, 170, kTreeHeight)) {
        pane->SetId(kThingTreePaneId);
        pane->SetLineHeight(kRowHeight);
        pane->SetHelpId(help);
        auto* tree = new (std::nothrow) ThingTree(0, 0, 170, 300);
        if (tree != nullptr && AttachControl(pane, tree, true) != nullptr) {
            // Needed before the fill below, since TreeOf finds the view by this id.
            tree->SetId(kThingTreeViewId);
            tree->SetHelpId(help);
        }
    }
    // 5., 6.
    int bottom = h + 266 + 18;
    // A missing thing, or one that is neither a unit nor a colony, gets the controls of the full
    // list.
    const bool all = thing == nullptr || (thing->kind != kKindUnit && thing->kind != kKindColony);
    if (all) {
        AddFilterRow(window, 0, 75, h + 266, 10);
        AddFilterRow(window, 1, 155, h + 266, 90);
        AddFilterRow(window, 2, 75, h + 286, 10);
        AddFilterRow(window, 3, 155, h + 286, 90);
        if (Button* centre =
                NewTextButtonFromId(window, StringKey("MC08"), 10, h + 306, 60, OnCentreButton, 0))
            centre->SetHelpId(9);
        if (Button* out =
                NewTextButtonFromId(window, StringKey("MC57"), 90, h + 306, 80, OnTakeOutButton, 0))
            out->SetHelpId(55);
        bottom = h + 306 + 18;
    } else {
        const bool ship =
            thing->kind == kKindUnit && static_cast<Unit*>(thing)->unitClass == kUnitClassShip;
        Button* out = NewTextButtonFromId(window, StringKey(ship ? "MC58" : "MC57"), 90, h + 266,
                                          80, OnTakeOutButton, 0);
        if (out != nullptr) {
            out->SetHelpId(ship ? 56 : 55);
            // A ship's button alone gets an id, and with it the check on each frame that enables
            // or disables it.
            if (ship) {
                out->SetId(kTakeOutButtonId);
                g_tree.take_out_button_id = kTakeOutButtonId;
            }
        }
    }
    // 7.
    FillThingTree(window, thing_id);
    // Stretches the window to the controls that were added. With a title height of 20 the full
    // list has bottom 20 + 306 + 18 = 344, which puts the lower edge 369 below the top.
    const Rect& r = window->GetRect();
    window->SetRect(MakeRect(r.x0, r.y0, r.x1, int64_t{r.y0} + bottom + 25));
}

// Sets a flag and no more, so several changes before the next frame event cost one refill.
void ThingTreeChanged() {
    if (g_tree.window != nullptr) g_tree.rebuild = true;
}

// Updates the one row and scrolls to it without a refill. A thing without a row, or a closed tree,
// is ignored.
void ThingTreeSelectionChanged(Thing* thing) {
    TreeView* tree = TreeOf(g_tree.window);
    if (tree == nullptr || thing == nullptr) return;
    TreeNode* node = FindNodeByThing(tree->Root(), thing->GetId());
    if (node == nullptr) return;
    node->SetSelected(IsThingSelected(thing) != 0);
    tree->MarkDirty();
    auto* pane = dynamic_cast<ScrollPane*>(g_tree.window->FindById(kThingTreePaneId));
    if (pane != nullptr) pane->ScrollToLine(tree->IndexOfNode(node, true) - kRowsAboveSelection);
}

}  // namespace vantor
