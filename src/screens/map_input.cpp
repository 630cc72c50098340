// The mouse on the strategic map: picking the thing under the pointer,
// selecting, dragging units onto a target, the drag line's look, building
// placement, opening a thing's dialog, the right-click help and the
// scrolling at the screen's edges.
#include <cstdlib>
#include <string>

#include "base/cursor.hpp"
#include "base/display_objects.hpp"
#include "base/guard.hpp"
#include "base/input.hpp"
#include "objects/building.hpp"
#include "objects/building_placement.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "objects/unit.hpp"
#include "platform/events.hpp"
#include "rules/advisor_flags.hpp"
#include "screens/dialogs/attack_dialog.hpp"
#include "screens/dialogs/building_dialog.hpp"
#include "screens/dialogs/colony_panel.hpp"
#include "screens/dialogs/founding_dialog.hpp"
#include "screens/dialogs/unit_dialog.hpp"
#include "screens/map_dialog_calls.hpp"
#include "screens/map_display.hpp"
#include "screens/map_objects.hpp"
#include "screens/map_screen.hpp"
#include "screens/map_screen_internal.hpp"
#include "screens/map_view.hpp"
#include "session/unit_orders.hpp"
#include "ui/mini_map.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

constexpr int kDragThreshold = 3;
constexpr int kEdgeLow = 1;
constexpr int kEdgeRight = 638;
constexpr int kEdgeBottom = 478;
constexpr int kTopEdgeLimit = 640;
constexpr SpriteId kPointerLeft = 0x10005;
constexpr SpriteId kPointerRight = 0x10007;
constexpr SpriteId kPointerUp = 0x10004;
constexpr SpriteId kPointerDown = 0x10006;
constexpr int32_t kMostMapPoint = 32768;
constexpr int kFirstAdvisedBuilding = 135;
constexpr uint8_t kColonyCrownHeld = 0x10;

bool ShiftHeld(int flags) {
    return (flags & (platform::kShiftLeft | platform::kShiftRight)) != 0;
}

bool CtrlHeld(int flags) {
    return (flags & platform::kShiftCtrl) != 0;
}

Thing* ObjThing(const DisplayObject* object) {
    if (object == nullptr) return nullptr;
    const int32_t id = GetObjThingId(object);
    return id != kNoThing ? LookupThing(id) : nullptr;
}

// A point in screen pixels as the model packs it.
Point ToPoint(int x, int y) {
    return Point{static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

void ClearDropTarget() {
    MapScreenState& s = MapScreen();
    if (s.drop_target_id != kNoThing) {
        if (Thing* old = LookupThing(s.drop_target_id)) {
            old->displayFlags &= static_cast<uint8_t>(~kDropTargetFlag);
            NotifyThingSelectionChanged(old);
        }
    }
    s.drop_target_id = kNoThing;
}

void SetDropTarget(Thing* thing) {
    MapScreenState& s = MapScreen();
    // LeftHeld runs on each mouse event while the button is down, so an unchanged target returns
    // here without another notification.
    if (thing != nullptr && thing->GetId() == s.drop_target_id) return;
    ClearDropTarget();
    if (thing == nullptr) return;
    thing->displayFlags |= kDropTargetFlag;
    NotifyThingSelectionChanged(thing);
    s.drop_target_id = thing->GetId();
}

// The drag line's pattern and colour for the tile under the pointer.
void SetDragLineLook(Point point) {
    int x = point.x;
    int y = point.y;
    ScreenToTile(&x, &y);
    MapDisplayInput& in = MapDisplay();
    const MapTile* tiles = GetMapTiles();
    GameData* game = GetGameData();
    // The bounds and null tests must precede the tile lookup below, which indexes row by row with
    // y * kMapSide + x. Row 0 and column 0 count as off the map.
    if (x < 1 || y < 1 || x > kMapSide - 1 || y > kMapSide - 1 || tiles == nullptr ||
        game == nullptr) {
        in.drag_pattern = 0;
        in.drag_colour = 218;
    } else if (game->IsTileExplored(GetCurrentPlayer(), x, y) <= 0) {
        in.drag_pattern = 0;
        in.drag_colour = 215;
    } else if ((tiles[y * kMapSide + x].slope & kTileUnfriendlyNative) != 0) {
        in.drag_pattern = 0;
        in.drag_colour = 52;
    } else {
        in.drag_pattern = 255;
        in.drag_colour = 224;
    }
}

// Things of every kind count here, not units alone; the drag code uses the number only as a yes or
// no.
int CountOwnSelected() {
    const int local = GetCurrentPlayer();
    int count = 0;
    ForEachListedThing([&](Thing* thing) {
        if (thing->owner == local && IsThingSelected(thing)) ++count;
    });
    return count;
}

// Placement is disarmed before anything is checked, so a refused click ends it as well and it has
// to be armed again.
void PlaceBuildingAtClick(Point point) {
    MapDisplayInput& in = MapDisplay();
    in.placement_armed = false;
    SetBuildRangeHighlight(-1);
    int x = point.x;
    int y = point.y;
    ScreenToTile(&x, &y);
    // Packs x into the low half and y into the high half: tile (5, 3) becomes 0x00030005.
    const uint32_t tile =
        static_cast<uint32_t>(x & 0xFFFF) | (static_cast<uint32_t>(y & 0xFFFF) << 16);
    if (in.placement_type == 0) {
        SetFoundingTile(tile);
        return;
    }
    GameData* game = GetGameData();
    if (game == nullptr) return;
    std::string reason;
    const int local = GetCurrentPlayer();
    const int32_t colony = OpenColonyId();
    // A nonzero answer to the first call stops here, before the second call and the refreshes that
    // follow it.
    if (game->RequestBuilding(1, &reason, local, colony, in.placement_type, tile,
                              DetailedBuildReasons()) != 0)
        return;
    game->RequestBuilding(2, &reason, local, colony, in.placement_type, tile,
                          DetailedBuildReasons());
    RefreshColonyPanel();
    RescanMapObjects(true);
    RecentreMiniMap();
    const int type = in.placement_type;
    // Four types bring up an advisor message numbered from 135, so type 2 shows 137 and type 10
    // shows 145.
    if (type == 2 || type == 5 || type == 8 || type == 10)
        ShowAdvisorMessage(kFirstAdvisedBuilding + type);
}

// Ctrl is tested first: it starts a group drag without changing the selection, and an armed
// placement stays armed.
void LeftDown(Point point, int flags) {
    MapScreenState& s = MapScreen();
    s.dragged_id = kNoThing;
    if (CtrlHeld(flags)) {
        s.group_drag = CountOwnSelected();
        return;
    }
    if (MapDisplay().placement_armed) {
        PlaceBuildingAtClick(point);
        return;
    }
    Thing* thing = ObjThing(PickMapObjectAt(point, true));
    if (thing == nullptr) return;
    if (thing->kind == kKindUnit) {
        auto* unit = static_cast<Unit*>(thing);
        if (unit->movesLeft > 0 && unit->IsMoving()) StopUnit(unit);
    }
    const bool shift = ShiftHeld(flags);
    // A plain click on a selected thing keeps the whole selection, so several units can be dragged
    // together. Shift toggles the one thing, and a plain click on an unselected thing first clears
    // the others.
    if (IsThingSelected(thing)) {
        if (shift) SetThingSelected(thing, 0);
    } else {
        if (!shift) DeselectThings(0);
        SetThingSelected(thing, 1);
    }
    // Tested after the selection has changed, so a unit just deselected with Shift is not dragged,
    // nor is another player's.
    if (IsThingSelected(thing) && thing->kind == kKindUnit && thing->owner == GetCurrentPlayer()) {
        s.dragged_id = thing->GetId();
        s.press = point;
    }
}

// Letting go of Ctrl cancels a group drag at once. Without a group or a pressed unit there is
// nothing to follow.
void LeftHeld(Point point, int flags) {
    MapScreenState& s = MapScreen();
    if (!CtrlHeld(flags)) s.group_drag = 0;
    if (s.group_drag == 0 && s.dragged_id == kNoThing) return;
    Thing* target = ObjThing(PickMapObjectAt(point, false));
    if (target != nullptr && target->GetId() != s.dragged_id) {
        SetDropTarget(target);
    } else if (target == nullptr) {
        ClearDropTarget();
    }
    // From a press at (100, 100) the pointer at (103, 98) is still a click, at (104, 98) a drag. A
    // group drag skips this test, since press is set only for a single unit. The point (-1, -1)
    // means no drag.
    const bool far = std::abs(point.x - s.press.x) > kDragThreshold ||
                     std::abs(point.y - s.press.y) > kDragThreshold;
    MapDisplay().drag = s.group_drag != 0 || far ? point : ToPoint(-1, -1);
}

void OpenThing(Thing* thing) {
    if (thing == nullptr) return;
    const int local = GetCurrentPlayer();
    if (thing->kind == kKindBuilding && thing->owner == local) {
        OpenBuildingDialog(thing->GetId());
    } else if (thing->kind == kKindUnit && thing->owner == local) {
        MapScreen().unit_dialog_id = thing->GetId();
        OpenUnitDialog(thing->GetId());
    } else {
        ShowThingHoverBox(thing->GetId());
    }
}

// A drag in progress takes precedence over a double click. The orders read drop_target_id, so the
// drag state and the target are cleared only afterwards.
void LeftUp(Point point, int event) {
    MapScreenState& s = MapScreen();
    MapDisplayInput& in = MapDisplay();
    if (in.drag.x >= 0 || in.drag.y >= 0) {
        OrderSelectedUnitsTo(point);
    } else if ((event & kMouseDoubleClick) != 0) {
        Thing* thing = s.dragged_id != kNoThing ? LookupThing(s.dragged_id) : nullptr;
        if (thing == nullptr) thing = ObjThing(PickMapObjectAt(point, true));
        OpenThing(thing);
    }
    in.drag = ToPoint(-1, -1);
    s.group_drag = 0;
    s.dragged_id = kNoThing;
    ClearDropTarget();
}

// Another owner is enough for hostility. An own building counts too when its containing colony
// carries the 0x10 flag; own things of other kinds never do.
bool TargetIsHostile(Unit* unit, Thing* target) {
    if (target == nullptr) return false;
    if (target->owner != unit->owner) return true;
    if (target->kind != kKindBuilding) return false;
    Thing* colony = target->containerId != kNoThing ? LookupThing(target->containerId) : nullptr;
    return colony != nullptr && colony->kind == kKindColony &&
           (static_cast<Colony*>(colony)->colonyFlags & kColonyCrownHeld) != 0;
}

// An explored tile on the map gets either the attack dialog or OrderMove. Any other place stops
// the unit and hands the game a destination without a target.
void OrderOneUnit(Unit* unit, int32_t map_x, int32_t map_y, Thing* target) {
    const int tx = map_x / kTileUnits;
    const int ty = map_y / kTileUnits;
    GameData* game = GetGameData();
    const int local = GetCurrentPlayer();
    const bool on_map = tx >= 1 && ty >= 1 && tx <= kMapSide - 1 && ty <= kMapSide - 1;
    if (on_map && game != nullptr && game->IsTileExplored(local, tx, ty) > 0) {
        if (TargetIsHostile(unit, target)) {
            CountAnomaly();
            ShowAttackDialog(unit->GetId(), target->GetId());
            return;
        }
        unit->OrderMove(target != nullptr ? target->GetId() : kNoThing, tx, ty);
        return;
    }
    StopUnit(unit);
    if (game != nullptr) {
        // Holds the map point itself, not the tile, with x in the low half and y in the high half.
        const uint32_t destination =
            static_cast<uint32_t>(map_x & 0xFFFF) | (static_cast<uint32_t>(map_y & 0xFFFF) << 16);
        game->ApplyMoveOrder(local, unit->GetId(), destination);
    }
}

void SetEdgeCursor(SpriteId sprite) {
    MapScreenState& s = MapScreen();
    // Saved only on the first edge contact; moving on to another edge would otherwise store an
    // edge pointer as the one to restore.
    if (!s.cursor_saved) {
        s.saved_cursor = GetCursorSprite();
        s.cursor_saved = true;
    }
    SetCursorSprite(sprite);
}

}  // namespace

// Objects touching a small box around the pointer compete by distance to their centre, and a tie
// keeps the earlier one. With prefer_own, an own object that had led the comparison wins over a
// nearer foreign one found later.
DisplayObject* PickMapObjectAt(Point point, bool prefer_own) {
    const Rect box{static_cast<int16_t>(point.x - 1), static_cast<int16_t>(point.y - 2),
                   static_cast<int16_t>(point.x + 1), static_cast<int16_t>(point.y + 2)};
    int tile_x = point.x;
    int tile_y = point.y;
    ScreenToTile(&tile_x, &tile_y);
    const Thing* under = IsOnMap(tile_x, tile_y) ? FindBuildingAt(tile_x, tile_y) : nullptr;
    const int local = GetCurrentPlayer();
    DisplayObject* best = nullptr;
    DisplayObject* first_best = nullptr;
    DisplayObject* own_best = nullptr;
    int best_distance = 0x7FFFFFFF;
    for (DisplayObject* object = ActiveObjs(); object != nullptr; object = object->next_active) {
        if (!object->in_use || object->dying) continue;
        if (object->kind != kUnitObj && object->kind != kBuildingObj) continue;
        const Rect r = GetObjScreenRect(object);
        if (!(box.x0 < r.x1 && r.x0 < box.x1 && box.y0 < r.y1 && r.y0 < box.y1)) continue;
        Thing* thing = ObjThing(object);
        if (thing == nullptr) continue;
        // A building's rectangle alone is not enough: it must also stand on the tile under the
        // pointer.
        if (object->kind == kBuildingObj && thing != under) continue;
        int distance =
            std::abs(point.x - (r.x0 + r.x1) / 2) + std::abs(point.y - (r.y0 + r.y1) / 2);
        // Favours units over buildings: a unit 10 pixels away scores 5, a building 2 pixels away
        // scores 6, so the unit is taken.
        distance = object->kind == kUnitObj ? distance / 2 : distance + 4;
        if (distance >= best_distance) continue;
        best_distance = distance;
        best = object;
        if (first_best == nullptr) first_best = object;
        if (thing->owner == local) own_best = object;
    }
    if (!prefer_own) return best;
    return own_best != nullptr ? own_best : first_best;
}

void OrderSelectedUnitsTo(Point point) {
    int x = point.x;
    int y = point.y;
    ScreenToMap(&x, &y);
    if (x < 0 || y < 0 || x > kMostMapPoint || y > kMostMapPoint) {
        CountAnomaly();
        return;
    }
    const int local = GetCurrentPlayer();
    const int32_t target_id = MapScreen().drop_target_id;
    // Walks the display objects, so a selected unit that has none gets no order.
    for (DisplayObject* object = ActiveObjs(); object != nullptr; object = object->next_active) {
        if (!object->in_use || object->dying || object->kind != kUnitObj) continue;
        Thing* thing = ObjThing(object);
        if (thing == nullptr || thing->kind != kKindUnit || thing->owner != local) continue;
        if (!IsThingSelected(thing)) continue;
        // The target is looked up for every unit: an order may end it.
        Thing* target = target_id != kNoThing ? LookupThing(target_id) : nullptr;
        OrderOneUnit(static_cast<Unit*>(thing), x, y, target);
    }
}

// The modifier keys are read here once, and everything below works from the flags passed in.
void MapMouseHook(int event, Point point, int buttons) {
    MapMouseEvent(event, point, buttons, platform::ShiftFlags());
}

// The order matters: the press sets up the drag, the held step moves it, and the release consumes
// and clears it.
void MapMouseEvent(int event, Point point, int buttons, int flags) {
    MapScreenState& s = MapScreen();
    if (MapMouseReceiver() != nullptr) PostMapMouseMessage(point, event);
    s.last_point = point;
    if ((buttons & (platform::kButtonLeft | platform::kButtonRight)) != 0) StartTurnClock();
    // A finished game can still be scrolled, but nothing is selected or ordered from here on.
    if (IsGameOver()) {
        HandleMapEdgeScroll(event, point, buttons);
        return;
    }
    // The low three bits give the kind of event. LeftUp still gets the whole event, because it
    // also tests the double-click bit.
    const int kind = event & 7;
    if (kind == kMouseLeftDown) LeftDown(point, flags);
    SetDragLineLook(point);
    if ((buttons & platform::kButtonLeft) != 0) LeftHeld(point, flags);
    if (kind == kMouseLeftUp) LeftUp(point, event);
    if (kind == kMouseRightUp) {
        if (Thing* thing = ObjThing(PickMapObjectAt(point, false)))
            ShowRightClickHelp(thing->GetId());
    }
    HandleMapEdgeScroll(event, point, buttons);
}

// In a corner both steps are made, but one pointer shows: at (0, 0) the map is stepped up and left
// under the up pointer, because top and bottom are assigned after left and right.
void HandleMapEdgeScroll(int, Point point, int) {
    if (IsModalWindowOpen()) return;
    const bool left = point.x <= kEdgeLow;
    const bool right = point.x >= kEdgeRight;
    const bool top = point.y <= kEdgeLow && point.x < kTopEdgeLimit;
    const bool bottom = point.y >= kEdgeBottom;
    MapScreenState& s = MapScreen();
    if (!left && !right && !top && !bottom) {
        // Restores the pointer only when an edge replaced it, so a pointer set elsewhere is not
        // overwritten.
        if (s.cursor_saved) SetCursorSprite(s.saved_cursor);
        s.cursor_saved = false;
        return;
    }
    SpriteId sprite = 0;
    if (left) sprite = kPointerLeft;
    if (right) sprite = kPointerRight;
    if (top) sprite = kPointerUp;
    if (bottom) sprite = kPointerDown;
    SetEdgeCursor(sprite);
    if (top) ScrollOrZoomMap(kStepUp, false);
    if (bottom) ScrollOrZoomMap(kStepDown, false);
    if (left) ScrollOrZoomMap(kStepLeft, false);
    if (right) ScrollOrZoomMap(kStepRight, false);
}

// True from the press on, before the pointer has moved far enough to count as a drag.
bool IsMapUnitDragActive() {
    const MapScreenState& s = MapScreen();
    return s.dragged_id != kNoThing || s.group_drag != 0;
}

bool IsBuildingPlacementArmed() {
    return MapDisplay().placement_armed;
}

// Type 0 is the founding case: the next click then stores a tile instead of requesting a building.
void ArmBuildingPlacement(int building_type) {
    MapDisplayInput& in = MapDisplay();
    in.placement_armed = true;
    in.placement_type = building_type;
    in.placement_colony = OpenColonyId();
}

}  // namespace vantor
