/*
 * Puts units, buildings and map labels on screen as display objects, along with the drag lines and
 * the building being placed. The scans create objects for things on tiles the local player has
 * explored; kHasDisplayObject, or a label's made field, prevents duplicates, and the update
 * routine clears that mark when it destroys the object. An update routine first drains its
 * messages, then compares the game state with what is shown and rebuilds the draw list where
 * needed. The routines share g_map, which holds the display input, the mouse receiver and the
 * facing tables. Posted messages take effect only when the object next updates.
 */
#include "screens/map_objects.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/guard.hpp"
#include "base/pool.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/landmarks.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "rules/game_header.hpp"
#include "rules/players.hpp"
#include "screens/map_animations.hpp"
#include "screens/map_messages.hpp"
#include "screens/map_view.hpp"
#include "screens/status_line.hpp"

namespace vantor {

namespace {

// Stands for kNoFacing in the one-byte creator_bytes slot; StoredFacing converts it back.
constexpr uint8_t kNoFacingByte = 0xFF;
constexpr int kFlagTicks = 4;
constexpr int kUnitTicks = 2;
constexpr int kFlagX = 8;
constexpr int kFlagAboveTop = 4;
constexpr int kShipGroupBase = kShipGroup;
// Valid flag indices are 0 to 10; OwnerFlagIndex replaces larger ones.
constexpr int kFlagCount = 11;
constexpr int kDragShadowColour = 218;
// Buildings are drawn from zoom level 4 up; at 3 and below their draw list stays empty.
constexpr int kBuildingsShownAbove = 3;

// The heading boundaries of the five facing tables (2^i + 1 entries).
constexpr uint8_t kFacingBounds1[] = {0x21, 0xA1, 0x21};
// The last entry of each table repeats the first, so the segments close the circle and cover all
// 256 headings. Neighbouring entries must differ, or that segment would be empty.
constexpr uint8_t kFacingBounds2[] = {0x0E, 0x34, 0x8E, 0xB3, 0x0E};
constexpr uint8_t kFacingBounds3[] = {0x18, 0x2B, 0x3F, 0x7F, 0x99, 0xAC, 0xC2, 0xFC, 0x18};
constexpr uint8_t kFacingBounds4[] = {0x1C, 0x25, 0x30, 0x39, 0x50, 0x72, 0x88, 0x93, 0x9C,
                                      0xA8, 0xB1, 0xBA, 0xD1, 0xF3, 0x08, 0x12, 0x1C};

// The building sprite bases by display type 0..12: the nations' row and the
// native nation's.
constexpr int kEuropeanBuildingBase[13] = {1, 13, 17, 33, 33, 21, 9, 25, 37, 29, 5, 41, 63};
// The native row leaves two sprites per type for types 0 to 10, against four in the European row,
// which is why BuildingSpriteId uses it only for levels 1 and 2.
constexpr int kNativeBuildingBase[13] = {42, 48, 50, 58, 58, 52, 46, 54, 60, 56, 44, 62, 63};

// The facing array is indexed by table, then by heading 0 to 255. It is filled on first use, and
// facing_built records that.
struct MapObjectState {
    MapDisplayInput input;
    DisplayObject* mouse_receiver = nullptr;
    bool facing_built = false;
    std::array<std::array<int8_t, 256>, 5> facing{};
};

MapObjectState g_map;

// The messages an object took in this update.
struct Drained {
    // These flags only say that a message type was seen. Several mouse messages in one update
    // collapse into the last one, while moves and draw list replacements are applied to the object
    // during draining.
    bool created = false;
    bool destroy = false;
    bool zoom = false;
    bool sequence_done = false;
    bool mouse = false;
    Point point;
    int event = 0;
};

// Empties the object's queue, applies moves and new draw lists at once, and returns the rest as
// flags for the update routine to act on. A payload that is too short is ignored, but its message
// is still freed.
Drained DrainMessages(DisplayObject* object) {
    Drained d;
    ObjMsg* msg = object->msg_head;
    // The queue is detached before the walk, so that a message posted later starts a fresh list
    // and does not link to freed nodes.
    object->msg_head = nullptr;
    object->msg_tail = nullptr;
    while (msg != nullptr) {
        // The link is read first because the message goes back to the pool before the loop moves
        // on.
        ObjMsg* next = msg->next;
        switch (msg->type) {
            case kObjMsgCreated:
                d.created = true;
                break;
            case kObjMsgDestroy:
                d.destroy = true;
                break;
            case kObjMsgZoomChanged:
                d.zoom = true;
                break;
            case kObjMsgMouse:
                if (msg->size >= 5) {
                    d.mouse = true;
                    // Low byte first, as PostMapMouseMessage writes it. The cast restores the
                    // sign: bytes 0xFE, 0xFF give 65534, which becomes -2.
                    d.point.x = static_cast<int16_t>(msg->Payload()[0] | msg->Payload()[1] << 8);
                    d.point.y = static_cast<int16_t>(msg->Payload()[2] | msg->Payload()[3] << 8);
                    d.event = msg->Payload()[4];
                }
                break;
            case kObjMsgMoveBy:
                if (msg->size >= 8) {
                    int32_t dx = 0, dy = 0;
                    std::memcpy(&dx, msg->Payload(), 4);
                    std::memcpy(&dy, msg->Payload() + 4, 4);
                    object->x = static_cast<int16_t>(object->x + dx);
                    object->y = static_cast<int16_t>(object->y + dy);
                }
                break;
            case kObjMsgReplaceDrawList:
                if (msg->size >= sizeof(DrawCmd*)) {
                    DrawCmd* list = nullptr;
                    std::memcpy(&list, msg->Payload(), sizeof list);
                    // The object takes ownership of the posted list, so the old commands must be
                    // freed before the pointer is overwritten.
                    FreeObjCmds(object);
                    object->draw_list = list;
                }
                break;
            case kObjMsgSequenceDone:
                d.sequence_done = true;
                break;
            default:
                CountAnomaly();
                break;
        }
        PoolFree(msg);
        msg = next;
    }
    return d;
}

// Frees the draw commands while the object still holds them, then gives up the object. Callers
// return straight afterwards and must not touch the object again.
void Destroy(DisplayObject* object) {
    FreeObjCmds(object);
    DestroyObj(object);
}

// The global level is clamped, so the zoom comparisons here work on a value in the supported
// range.
int CurrentZoom() {
    return std::clamp(MapZoomLevel, kMinZoom, kMaxZoom);
}

int LocalPlayer() {
    return GetCurrentPlayer();
}

// Takes tile coordinates, not map units, so callers divide by kTileUnits first. Without a game
// nothing counts as explored.
bool ExploredByLocal(int tile_x, int tile_y) {
    GameData* game = GetGameData();
    return game != nullptr && game->IsTileExplored(LocalPlayer(), tile_x, tile_y) > 0;
}

// Table i splits the heading circle into 2^i facings, and table 0 has the single facing 0. In
// table 3, heading 0x20 lies between 0x18 and 0x2B and gives facing 0, while heading 0x00 falls in
// the last segment, 0xFC to 0x18, and gives 7.
void BuildFacingTables() {
    const uint8_t* bounds[5] = {nullptr, kFacingBounds1, kFacingBounds2, kFacingBounds3,
                                kFacingBounds4};
    g_map.facing[0].fill(0);
    for (int i = 1; i < 5; ++i) {
        const int segments = 1 << i;
        for (int j = 0; j < segments; ++j) {
            // The mask lets a segment run past 255 to 0, so the loop must test for inequality; a
            // less-than test would skip wrapping segments.
            for (int h = bounds[i][j]; h != bounds[i][j + 1]; h = (h + 1) & 255)
                g_map.facing[static_cast<size_t>(i)][static_cast<size_t>(h)] =
                    static_cast<int8_t>(j);
        }
    }
    g_map.facing_built = true;
}

// Returns null both for an id that no longer exists and for a thing of another kind, so the cast
// is made only after the kind is checked.
Unit* UnitOf(int32_t id) {
    Thing* thing = FindThingById(id);
    return thing != nullptr && thing->kind == kKindUnit ? static_cast<Unit*>(thing) : nullptr;
}

Building* BuildingOf(int32_t id) {
    Thing* thing = FindThingById(id);
    return thing != nullptr && thing->kind == kKindBuilding ? static_cast<Building*>(thing)
                                                            : nullptr;
}

int StoredFacing(const DisplayObject* object) {
    return object->creator_bytes[0] == kNoFacingByte ? kNoFacing : object->creator_bytes[0];
}

// The unit's draw list: its flag, then the unit itself.
void BuildUnitDrawList(DisplayObject* object, const Unit* unit, int shade) {
    // The facing is read from the object, so UnitObjProc must store the new one before calling
    // this.
    FreeObjCmds(object);
    const SpriteLevels levels = GetSpriteLevels();
    const bool native = OwnerNationType(unit->owner) == kNativeNationType;
    int facing = StoredFacing(object);
    DrawCmd* body = nullptr;
    // Class 0 is drawn as a still ship sprite that needs a real facing; other classes use a
    // sequence that also has a form for no facing.
    if (unit->unitClass == 0) {
        if (facing == kNoFacing) {
            CountAnomaly();
            facing = kFacingTowardViewer;
        }
        // Ship sprites follow the building sprite level, not the one used for unit sequences.
        const int group = kShipGroupBase + kGroupsPerLevel * levels.building;
        body = NewSpriteCmd(MakeSpriteId(group, ShipSpriteBase(unit->level, native) + facing), 0, 0,
                            shade);
    } else {
        body = NewSequenceCmd(UnitSequence(unit->unitClass, native, facing), 0, 0, levels.sequence,
                              kUnitTicks);
    }
    // The body is built first because the flag hangs from its top edge: with a top of -20 the flag
    // goes to y = -24. The flag is still added to the list first.
    const int top = GetCmdRect(body).y0;
    // Flag sequences are three ids apart, so flag index 2 starts at the base plus 6.
    DrawCmd* flag = NewSequenceCmd(kSequenceFlagBase + 3 * OwnerFlagIndex(unit->owner), kFlagX,
                                   top - kFlagAboveTop, levels.flag, kFlagTicks);
    AddObjCmd(object, flag);
    AddObjCmd(object, body);
}

// Keeps a unit's object at the unit's position, turns it at most one facing step per update, and
// rebuilds the draw list only when forced or turned. A shade change alone goes through SetObjShade
// and keeps the running sequences.
void UnitObjProc(DisplayObject* object) {
    const Drained d = DrainMessages(object);
    const int32_t id = object->user_value;
    if (d.destroy) {
        // Clearing the flag lets CreateMissingUnitObjects make a new object later, for instance
        // once the unit has left its container.
        if (Unit* unit = UnitOf(id)) unit->displayFlags &= static_cast<uint8_t>(~kHasDisplayObject);
        Destroy(object);
        return;
    }
    Unit* unit = UnitOf(id);
    if (unit == nullptr || unit->containerId != kNoThing) {
        // The unit is gone or now inside another thing. The object posts the message to itself, so
        // the branch above clears the flag and frees everything at the next update; until then the
        // flag still blocks a duplicate.
        PostObjMsg(object, kObjMsgDestroy, 0);
        return;
    }
    const bool forced = d.created || d.zoom;
    int target = FacingOfHeading(3, unit->heading);
    // A position that differs from the object's means the unit has moved, so it faces its heading.
    // A unit that stands still aims for kNoFacing, except class 0, which keeps its heading.
    if (unit->MapX() != object->x || unit->MapY() != object->y) {
        object->x = static_cast<int16_t>(unit->MapX());
        object->y = static_cast<int16_t>(unit->MapY());
    } else if (unit->unitClass != 0) {
        target = kNoFacing;
    }
    const int shade = UnitShade(unit, g_map.input.blink_level);
    const int stored = StoredFacing(object);
    bool turned = false;
    if (forced || target != stored) {
        const int facing = TurnFacingToward(stored, target);
        turned = facing != stored;
        // Stored even when no rebuild follows, because the next update's turn starts from this
        // value.
        object->creator_bytes[0] =
            facing == kNoFacing ? kNoFacingByte : static_cast<uint8_t>(facing);
    }
    if (forced || turned) BuildUnitDrawList(object, unit, shade);
    SetObjShade(object, shade);
}

// Shows a building as one sprite, and rebuilds when the sprite it should have, which depends on
// type, level, owner and zoom, differs from the one in the draw list.
void BuildingObjProc(DisplayObject* object) {
    const Drained d = DrainMessages(object);
    const int32_t id = object->user_value;
    Building* building = BuildingOf(id);
    if (d.destroy || building == nullptr) {
        if (building != nullptr) building->displayFlags &= static_cast<uint8_t>(~kHasDisplayObject);
        // With the building gone there is no flag left to clear, but its animation is still known
        // by id and has to be stopped.
        if (building == nullptr) StopBuildingAnimation(id);
        Destroy(object);
        return;
    }
    const bool selected = (building->turnFlags & kTurnSelected) != 0;
    // Bit 8 of the blink level picks the shade: levels 0 and 4 show the selected shade, 8 and 12
    // the normal one.
    const int shade =
        selected && (g_map.input.blink_level & 8) == 0 ? kShadeBuildingSelected : kShadeNormal;
    const SpriteId sprite = CurrentZoom() > kBuildingsShownAbove
                                ? BuildingSpriteId(BuildingDisplayType(building), building->level,
                                                   OwnerNationType(building->owner))
                                : kNoSprite;
    const DrawCmd* first = object->draw_list;
    const SpriteId shown =
        first != nullptr && first->kind == kCmdSprite ? first->sprite.sprite : kNoSprite;
    if (d.created || d.zoom || sprite != shown) {
        FreeObjCmds(object);
        if (sprite != kNoSprite) AddObjCmd(object, NewSpriteCmd(sprite, 0, 0, shade));
    }
    SetObjShade(object, shade);
    // A selected building blinks; otherwise it waits for a message.
    object->redraw_state = selected ? kRedrawChanging : kRedrawStatic;
}

void MapLabelObjProc(DisplayObject* object) {
    const Drained d = DrainMessages(object);
    MapLabel* labels = GetMapLabels();
    const int index = object->user_value;
    // The user value is an index into the label table, so it is checked against the table's size
    // before use.
    MapLabel* label =
        labels != nullptr && index >= 0 && index < kMapLabelCount ? &labels[index] : nullptr;
    if (d.destroy || label == nullptr || label->name[0] == '\0') {
        // Lets RescanMapObjects create the label again if it still has, or later gets, a name.
        if (label != nullptr) label->made = 0;
        Destroy(object);
        return;
    }
    if (d.created || d.zoom) {
        // Freed before the zoom is tested, so below level 4 the label is left with an empty list
        // and disappears. Levels 4 and 5 use the smaller layout, 6 and up the larger.
        FreeObjCmds(object);
        const int zoom = CurrentZoom();
        if (zoom >= 6) {
            AddObjCmd(object, NewTextBoxCmd(label->name, -100, 0, 300, label->colour, 14));
            AddObjCmd(object, NewTextBoxCmd(label->value, -100, 20, 300, label->shade, 12));
        } else if (zoom >= 4) {
            AddObjCmd(object, NewTextBoxCmd(label->name, -100, 0, 300, label->colour, 12));
            AddObjCmd(object, NewTextBoxCmd(label->value, -100, 14, 300, label->shade, 11));
        }
    }
    object->redraw_state = kRedrawStatic;
}

// Draws a line from the drag point to each selected unit of the local player. The list is rebuilt
// on every update because the units, the view and the drag point can all move.
void DragLineObjProc(DisplayObject* object) {
    const Drained d = DrainMessages(object);
    if (d.destroy) {
        Destroy(object);
        return;
    }
    FreeObjCmds(object);
    const MapDisplayInput& in = g_map.input;
    // Nothing is drawn when both coordinates are negative; a single negative one still counts as a
    // drag.
    if (in.drag.x < 0 && in.drag.y < 0) return;
    const int player = LocalPlayer();
    for (DisplayObject* other = ActiveObjs(); other != nullptr; other = other->next_active) {
        // Active objects may include ones already being destroyed, so those are skipped along with
        // objects that are not units.
        if (!other->in_use || other->dying || other->kind != kUnitObj) continue;
        const Unit* unit = UnitOf(other->user_value);
        if (unit == nullptr || unit->owner != player || (unit->turnFlags & kTurnSelected) == 0)
            continue;
        int x = unit->MapX();
        int y = unit->MapY();
        MapToScreen(&x, &y);
        const Point to{static_cast<int16_t>(x), static_cast<int16_t>(y)};
        AddObjCmd(object, NewLineCmd(&in.drag, &to, kDragShadowColour, in.drag_pattern));
        // The coloured line is added after the shadow, shifted one pixel up and one sideways
        // towards the unit's side. From (100, 80) to (40, 90), dx is -1 and the second line runs
        // from (99, 79) to (39, 89).
        const int dx = to.x >= in.drag.x ? 1 : -1;
        const Point from2{static_cast<int16_t>(in.drag.x + dx),
                          static_cast<int16_t>(in.drag.y - 1)};
        const Point to2{static_cast<int16_t>(to.x + dx), static_cast<int16_t>(to.y - 1)};
        AddObjCmd(object, NewLineCmd(&from2, &to2, in.drag_colour, in.drag_pattern));
    }
}

// Shows the building to be placed on the tile under the mouse, or on the founding tile when type 0
// is armed, and reports the reason text in the status line.
void PlacementObjProc(DisplayObject* object) {
    const Drained d = DrainMessages(object);
    // Handled before the destroy test, so an object created and destroyed within one update does
    // not stay registered.
    if (d.created) g_map.mouse_receiver = object;
    if (d.destroy) {
        // Only its own registration is cleared, since a newer placement object may have taken over
        // already.
        if (g_map.mouse_receiver == object) g_map.mouse_receiver = nullptr;
        Destroy(object);
        return;
    }
    const MapDisplayInput& in = g_map.input;
    const bool founding = in.placement_armed && in.placement_type == 0;
    if (d.mouse || founding) {
        int x = d.point.x;
        int y = d.point.y;
        if (founding) {
            x = in.founding_x;
            y = in.founding_y;
        } else {
            ScreenToTile(&x, &y);
        }
        // Converting to a tile and back snaps the object to the tile's corner.
        object->x = static_cast<int16_t>(x * kTileUnits);
        object->y = static_cast<int16_t>(y * kTileUnits);
    }
    FreeObjCmds(object);
    if (!in.placement_armed) return;
    // Counts updates to make a forbidden placement blink: counts 2 and 3 show the sprite, 4 and 5
    // hide it, and so on. An allowed one is shown steadily.
    object->creator_words[0] = static_cast<int16_t>(object->creator_words[0] + 1);
    std::string reason;
    const int player = LocalPlayer();
    const bool allowed = CanPlaceBuildingAt(object->x, object->y, player, &reason) != 0;
    if (allowed || (object->creator_words[0] & 2) != 0) {
        AddObjCmd(object,
                  NewSpriteCmd(BuildingSpriteId(in.placement_type, 0, OwnerNationType(player)), 0,
                               0, kShadeNormal));
    }
    ShowStatusLine(reason.c_str());
}

// Sets only the kind and layer. The caller fills in the position and user value, and has to handle
// null when no object could be made.
DisplayObject* NewObj(ObjUpdateRoutine routine, uint8_t kind, uint16_t layer) {
    DisplayObject* object = CreateObj(routine);
    if (object == nullptr) return nullptr;
    object->kind = kind;
    object->layer = layer;
    return object;
}

}  // namespace

// Hands out the live state, so changes made through the reference are seen by the update routines.
MapDisplayInput& MapDisplay() {
    return g_map.input;
}

// The phase runs from 0 to 252 in steps of 4 and the level rises and falls with it: phase 128
// gives 128, and phase 132 gives 124.
void StepMapBlink() {
    MapDisplayInput& in = g_map.input;
    in.blink_phase = (in.blink_phase + 4) & 255;
    in.blink_level = in.blink_phase < 128 ? in.blink_phase : 256 - in.blink_phase;
}

int NormalShade() {
    return kShadeNormal;
}

// Any heading is accepted, since it is reduced to its low 8 bits, and the table number is clamped
// to 0 to 4.
int FacingOfHeading(int table, int heading) {
    if (!g_map.facing_built) BuildFacingTables();
    return g_map
        .facing[static_cast<size_t>(std::clamp(table, 0, 4))][static_cast<size_t>(heading & 255)];
}

// Goes one step of eight along the shorter way, counting kNoFacing as kFacingTowardViewer. From 7
// to 1 the difference is 2, so the result is 0; from 0 to 4 it is 4, and the turn goes backwards
// to 7.
int TurnFacingToward(int stored, int target) {
    const int e = stored == kNoFacing ? kFacingTowardViewer : stored;
    const int t = target == kNoFacing ? kFacingTowardViewer : target;
    const int d = (t - e + 8) % 8;
    // Returns the target itself, not t, so a unit that has turned to the viewer ends up with
    // kNoFacing when that was asked for.
    if (d == 0) return target;
    return d <= 3 ? (e + 1) % 8 : (e + 7) % 8;
}

// Adds the level to the type's base sprite: European type 3 at level 3 gives 33 + 3 - 1 = 35. A
// native type 0 gives 43 at level 2, but 3 at level 3, where the European row takes over.
SpriteId BuildingSpriteId(int type, int level, int nation_type) {
    type = std::clamp(type, 0, kVillageDisplayType);
    // Types 11 and 12 have a single sprite, so a higher level would run into another type's
    // sprites.
    if (type >= 11) level = 1;
    level = std::clamp(level, 1, 4);
    const bool native = nation_type == kNativeNationType && level <= 2;
    const int base = native ? kNativeBuildingBase[type] : kEuropeanBuildingBase[type];
    const int group = kBuildingGroup + kGroupsPerLevel * GetSpriteLevels().building;
    return MakeSpriteId(group, base + level - 1);
}

// The argument must be a building, since the cast is not checked. A native type 0 building gets a
// display type of its own.
int BuildingDisplayType(const Thing* building) {
    const auto* b = static_cast<const Building*>(building);
    if (b->buildingType == 0 && b->owner == kOwnerNatives) return kVillageDisplayType;
    return b->buildingType;
}

int OwnerNationType(int owner) {
    if (owner >= 0 && owner < kPlayerSlots) return GetPlayerNationType(owner);
    return owner == kOwnerNatives ? kNativeNationType : 0;
}

// Owners outside the player slots share one flag index; only those below kOwnerNatives are also
// counted as anomalies.
int OwnerFlagIndex(int owner) {
    if (owner < 0 || owner >= kPlayerSlots) {
        if (owner < kOwnerNatives) CountAnomaly();
        return kFlagIndexOfOthers;
    }
    const int index = GetGameVariables().flagIndex[owner];
    if (index >= kFlagCount) {
        CountAnomaly();
        return kFlagIndexOfOthers;
    }
    return index;
}

// Each level has eight sprites, one per facing, so levels 1 to 4 start at 1, 9, 17 and 25. Native
// ships have two sets, for level 1 and below and for the levels above it.
int ShipSpriteBase(int level, bool native) {
    if (native) return level <= 1 ? 33 : 41;
    if (level >= 1 && level <= 4) return 1 + 8 * (level - 1);
    CountAnomaly();
    // The unit table has five levels; the fifth shows the fourth's ship.
    return level == 5 ? 25 : 1;
}

int UnitSequence(int unit_class, bool native, int facing) {
    int base = 498;
    switch (unit_class) {
        case 1:
            base = 499;
            break;
        case 2:
            base = 519;
            break;
        case 3:
        case 4:
        case 5:
            base = 509;
            break;
        case 6:
            base = 529;
            break;
        default:
            CountAnomaly();
            break;
    }
    // Offset 0 is the form without a facing, and offsets 1 to 8 are the facings. Class 2, native,
    // facing 3 gives 519 + 40 + 4 = 563.
    return base + (native ? 40 : 0) + (facing == kNoFacing ? 0 : facing + 1);
}

// The order of the tests sets the priority: a selected unit blinks even when it is a drop target
// or has no moves left.
int UnitShade(const Unit* unit, int blink_level) {
    if ((unit->turnFlags & kTurnSelected) != 0)
        return (blink_level & 8) != 0 ? kShadeNormal : kShadeSelectedBright;
    if ((unit->turnFlags & kDropTargetFlag) != 0) return kShadeDropTarget;
    if (unit->movesLeft < 1) return kShadeNoMoves;
    return kShadeNormal;
}

namespace {

// An object showing a thing from (x, y), its id in the user value.
DisplayObject* NewThingObj(Thing* thing, int32_t id, ObjUpdateRoutine routine, uint8_t kind,
                           uint16_t layer, int32_t x, int32_t y) {
    if (thing == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    DisplayObject* object = NewObj(routine, kind, layer);
    if (object == nullptr) return nullptr;
    object->user_value = id;
    object->user_value_kind = kUserValueThingId;
    object->x = static_cast<int16_t>(x);
    object->y = static_cast<int16_t>(y);
    // Set only once the object exists, so a failed creation is tried again at the next scan.
    thing->displayFlags |= kHasDisplayObject;
    return object;
}

}  // namespace

DisplayObject* NewUnitObj(int32_t unit_id) {
    Unit* unit = UnitOf(unit_id);
    DisplayObject* object =
        NewThingObj(unit, unit_id, UnitObjProc, kUnitObj, kUnitLayer,
                    unit != nullptr ? unit->MapX() : 0, unit != nullptr ? unit->MapY() : 0);
    // Without a facing yet, the first update starts turning from kFacingTowardViewer.
    if (object != nullptr) object->creator_bytes[0] = kNoFacingByte;
    return object;
}

// The position is set here once, as BuildingObjProc does not read it from the building again. The
// zero fallback is never used, because NewThingObj rejects a null building.
DisplayObject* NewBuildingObj(int32_t building_id) {
    Building* building = BuildingOf(building_id);
    // At the corner of its tile.
    const int32_t x = building != nullptr ? building->MapX() / kTileUnits * kTileUnits : 0;
    const int32_t y = building != nullptr ? building->MapY() / kTileUnits * kTileUnits : 0;
    return NewThingObj(building, building_id, BuildingObjProc, kBuildingObj, kBuildingLayer, x, y);
}

DisplayObject* NewMapLabelObj(int index) {
    MapLabel* labels = GetMapLabels();
    if (labels == nullptr || index < 0 || index >= kMapLabelCount) {
        CountAnomaly();
        return nullptr;
    }
    DisplayObject* object = NewObj(MapLabelObjProc, kMapLabelObj, kOverlayLayer);
    if (object == nullptr) return nullptr;
    object->user_value = index;
    object->user_value_kind = kUserValueLabelIndex;
    object->x = labels[index].x;
    object->y = labels[index].y;
    // Marks the label as shown; MapLabelObjProc resets it when the object goes.
    labels[index].made = 1;
    return object;
}

DisplayObject* NewDragLineObj() {
    DisplayObject* object = NewObj(DragLineObjProc, kDragLineObj, kOverlayLayer);
    // The line ends are screen points, already converted by MapToScreen, so the object must not
    // scroll with the map.
    if (object != nullptr) object->screen_anchored = 1;
    return object;
}

// The new object receives mouse messages only after its first update, when PlacementObjProc sees
// the created message and registers it.
DisplayObject* NewPlacementObj() {
    return NewObj(PlacementObjProc, kPlacementObj, kPlacementLayer);
}

int32_t GetObjThingId(const DisplayObject* object) {
    if (object == nullptr) {
        CountAnomaly();
        return kNoThing;
    }
    // The kind decides, because a label's user value is a table index that could equal some
    // thing's id.
    if (object->kind == kUnitObj || object->kind == kBuildingObj) return object->user_value;
    return kNoThing;
}

// Searches the active objects one by one. Pass a real thing's id, since objects that show no thing
// answer kNoThing.
DisplayObject* FindThingObj(int32_t id) {
    for (DisplayObject* object = ActiveObjs(); object != nullptr; object = object->next_active) {
        if (object->in_use && !object->dying && GetObjThingId(object) == id) return object;
    }
    return nullptr;
}

void NotifyThingSelectionChanged(Thing* thing) {
    if (thing == nullptr) return;
    // The zoom message serves as a general request to rebuild. An unselected building waits for a
    // message and would not otherwise notice that it was selected.
    if (DisplayObject* object = FindThingObj(thing->GetId()))
        PostObjMsg(object, kObjMsgZoomChanged, 0);
}

// Follows the container ids outwards: a unit in a ship in a building gives the building. If a
// container cannot be found, the last holder reached is returned.
Thing* OutermostHolder(Thing* thing) {
    if (thing == nullptr) return nullptr;
    Thing* holder = thing;
    for (int depth = 0; holder->containerId != kNoThing; ++depth) {
        Thing* next = FindThingById(holder->containerId);
        if (next == nullptr) return holder;
        // Guards against containers that form a loop. Coming back to the start is caught at once,
        // and a loop further out by the depth limit; both return the thing itself.
        if (depth == kMostContainerDepth || next == thing) {
            CountAnomaly();
            return thing;
        }
        holder = next;
    }
    return holder;
}

void CentreViewOnThing(Thing* thing) {
    Thing* holder = OutermostHolder(thing);
    if (holder == nullptr) return;
    int32_t x = holder->MapX();
    int32_t y = holder->MapY();
    if (holder->kind == kKindBuilding) {
        const auto* building = static_cast<const Building*>(holder);
        if (const BuildingType* row = GetBuildingTypeRow(building->buildingType, building->level)) {
            // Moves from the building's position to the middle of its footprint. Multiplying
            // before halving keeps the half tile: a width of 3 adds one and a half tiles, not one.
            x += row->width * kTileUnits / 2;
            y += row->height * kTileUnits / 2;
        }
    }
    CentreViewOn(x, y);
}

DisplayObject* MapMouseReceiver() {
    return g_map.mouse_receiver;
}

// Writes the five bytes that DrainMessages expects, low byte first: x = 300 becomes 0x2C, 0x01.
// The event is dropped if no message could be posted.
void PostMapMouseMessage(Point point, int event) {
    ObjMsg* msg = PostObjMsg(g_map.mouse_receiver, kObjMsgMouse, 5);
    if (msg == nullptr) return;
    uint8_t* p = msg->Payload();
    p[0] = static_cast<uint8_t>(point.x);
    p[1] = static_cast<uint8_t>(static_cast<uint16_t>(point.x) >> 8);
    p[2] = static_cast<uint8_t>(point.y);
    p[3] = static_cast<uint8_t>(static_cast<uint16_t>(point.y) >> 8);
    p[4] = static_cast<uint8_t>(event);
}

// Asks the game about the building type armed in the display input, and turns its result of 0 into
// 1 for allowed. Without a game the answer is 0 and the reason is left as it was.
int CanPlaceBuildingAt(int32_t x, int32_t y, int player, std::string* reason) {
    GameData* game = GetGameData();
    if (game == nullptr) return 0;
    const MapDisplayInput& in = g_map.input;
    // Type 0 is requested without a colony, whatever placement_colony holds.
    const int32_t colony = in.placement_type == 0 ? kNoThing : in.placement_colony;
    // Packs the tile with x in the low and y in the high 16 bits: tile (5, 7) becomes 0x00070005.
    const uint32_t tile = static_cast<uint32_t>((x / kTileUnits) & 0xFFFF) |
                          (static_cast<uint32_t>((y / kTileUnits) & 0xFFFF) << 16);
    return game->RequestBuilding(1, reason, player, colony, in.placement_type, tile,
                                 DetailedBuildReasons()) == 0
               ? 1
               : 0;
}

int DetailedBuildReasons() {
    return 1;
}

// Takes over the list in either case: the object owns it once the message is drained, or it is
// freed here and 1 is returned. The caller must not use it afterwards.
int PostDrawList(DisplayObject* object, DrawCmd* list) {
    ObjMsg* msg = PostObjMsg(object, kObjMsgReplaceDrawList, sizeof list);
    if (msg == nullptr) {
        FreeCmds(list);
        return 1;
    }
    std::memcpy(msg->Payload(), &list, sizeof list);
    return 0;
}

// Skips units inside a container, matching UnitObjProc, which removes the objects of such units.
void CreateMissingUnitObjects() {
    ForEachListedThing([](Thing* thing) {
        if (thing->kind != kKindUnit || thing->containerId != kNoThing ||
            (thing->displayFlags & kHasDisplayObject) != 0)
            return;
        if (ExploredByLocal(thing->MapX() / kTileUnits, thing->MapY() / kTileUnits))
            NewUnitObj(thing->GetId());
    });
}

// Creates missing building objects and asks existing ones to rebuild. Labels are scanned only on
// request, and only named ones without an object are considered.
void RescanMapObjects(bool labels) {
    ForEachListedThing([](Thing* thing) {
        if (thing->kind != kKindBuilding) return;
        if ((thing->displayFlags & kHasDisplayObject) != 0) {
            // Its level or look may have changed.
            PostObjMsg(FindThingObj(thing->GetId()), kObjMsgZoomChanged, 0);
            return;
        }
        if (ExploredByLocal(thing->MapX() / kTileUnits, thing->MapY() / kTileUnits))
            NewBuildingObj(thing->GetId());
    });
    MapLabel* list = GetMapLabels();
    if (!labels || list == nullptr) return;
    for (int i = 0; i < kMapLabelCount; ++i) {
        const MapLabel& label = list[i];
        if (label.name[0] == '\0' || label.made != 0) continue;
        if (ExploredByLocal(label.x / kTileUnits, label.y / kTileUnits)) NewMapLabelObj(i);
    }
}

// Clears the input and forgets the mouse receiver without destroying any object. The facing tables
// are kept, as they depend only on constants.
void ResetMapObjects() {
    g_map.input = MapDisplayInput{};
    g_map.mouse_receiver = nullptr;
}

}  // namespace vantor
