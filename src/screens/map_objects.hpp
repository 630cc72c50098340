// The map's display objects: everything that sits or moves on the strategic
// map above the terrain is a display object of the engine with an update
// routine of its own here: one per visible unit, building and map label, the
// building-placement cursor, the drag lines, and the short building
// animations (map_animations.hpp).
//
//   object              type  layer  user value
//   drag lines             1      4  none
//   unit                   3      3  the unit's id (its facing in creator byte 0)
//   building               4      1  the building's id
//   building animation     5      2  the building's id
//   placement cursor       8      0  none
//   map label             12      4  the label's index 0..199
//
// An object holds only ids and indexes across frames and finds its thing
// again at each update. A unit or building whose object exists has bit 0 of
// its display flags set; a map label its made flag.
#pragma once

#include <cstdint>
#include <string>

#include "base/display_objects.hpp"
#include "base/drawing.hpp"
#include "base/sprite_bank.hpp"

namespace vantor {

class Thing;
class Unit;

constexpr uint8_t kDragLineObj = 1;
constexpr uint8_t kUnitObj = 3;
constexpr uint8_t kBuildingObj = 4;
constexpr uint8_t kBuildingAnimationObj = 5;
constexpr uint8_t kPlacementObj = 8;
constexpr uint8_t kMapLabelObj = 12;

constexpr uint16_t kPlacementLayer = 0;
constexpr uint16_t kBuildingLayer = 1;
constexpr uint16_t kAnimationLayer = 2;
constexpr uint16_t kUnitLayer = 3;
constexpr uint16_t kOverlayLayer = 4;

// Thing display flag bit 0: the map display made its object.
constexpr uint8_t kHasDisplayObject = 0x01;
// Thing flag bit 3: the current drop target under the pointer.
constexpr uint8_t kDropTargetFlag = 0x08;
// A facing of none: the unit stands still, turned toward the viewer.
constexpr int kNoFacing = -1;
constexpr int kFacingTowardViewer = 4;

// The shades of the map's sprites (64 normal).
constexpr int kShadeNormal = 64;
constexpr int kShadeSelectedBright = 80;
constexpr int kShadeDropTarget = 96;
constexpr int kShadeNoMoves = 32;
constexpr int kShadeBuildingSelected = 72;
// NormalShade(): the colour table of a normally lit sprite.
int NormalShade();

// Building display types 0..11, and 12 the village (a type-0 building of the
// native tribes, owner 10).
constexpr int kVillageDisplayType = 12;
constexpr int kSequenceFlagBase = 579;
constexpr int kFlagIndexOfOthers = 9;

// What the map screen tells the display, kept current by it every frame.
struct MapDisplayInput {
    int blink_level = 0;            // 0..128 (StepMapBlink keeps it)
    int blink_phase = 0;            // 0..255
    Point drag{-1, -1};             // the drag position, (-1, -1) none
    uint8_t drag_pattern = 0;       // 255 or 0
    uint8_t drag_colour = 218;      // of the second line
    bool placement_armed = false;   // a building placement waits for its click
    int placement_type = 0;         // the building type; 0 founds a colony
    int32_t placement_colony = -1;  // the colony open in the colony panel
    int founding_x = 0;             // the founding tile of a type-0 placement
    int founding_y = 0;
};
MapDisplayInput& MapDisplay();
// The map frame's blink: the phase steps by 4; the level is the phase
// below 128, else 256 - phase.
void StepMapBlink();

// The heading (0..255, clockwise from north) of table i (0..4: 1, 2, 4, 8
// or 16 facings) as a facing; units use i = 3.
int FacingOfHeading(int table, int heading);
// One step of a stored facing toward a target (none counts as 4 both).
int TurnFacingToward(int stored, int target);

// The sprite of a building display type 0..12 at a level for an owner's
// nation type, at the current zoom's building level.
SpriteId BuildingSpriteId(int type, int level, int nation_type);
// The display type of a building: its type, or 12 for a type-0 building of
// the native tribes.
int BuildingDisplayType(const Thing* building);
// The nation type an owner's sprites are drawn for: a player's own, the
// natives' (5) for owner 10, the nations' (0) for the others.
int OwnerNationType(int owner);
// The flag index 0..10 of an owner: the one set when the game was built;
// owners 10 and above use 9, and a stored index outside 0..10 shows 9,
// counted.
int OwnerFlagIndex(int owner);
// The ship sprite index base of a ship level (1..4; 5 shows 4, counted) or
// of a native nation's ship.
int ShipSpriteBase(int level, bool native);
// The unit sequence of a class (0..6) and facing (kNoFacing or 0..7).
int UnitSequence(int unit_class, bool native, int facing);
// The shade a unit is drawn with.
int UnitShade(const Unit* unit, int blink_level);

// The objects. Each returns the object, or null when no record is free or
// the thing is of the wrong kind (counted).
DisplayObject* NewUnitObj(int32_t unit_id);
DisplayObject* NewBuildingObj(int32_t building_id);
DisplayObject* NewMapLabelObj(int index);
DisplayObject* NewDragLineObj();
DisplayObject* NewPlacementObj();

// The thing id of a unit or building object, -1 for others (a null object
// counts an anomaly); the first active object showing the thing, or null.
int32_t GetObjThingId(const DisplayObject* object);
DisplayObject* FindThingObj(int32_t id);
// Tells the object that shows the thing (if any) that its selection
// changed, so it redraws with or without its selection mark.
void NotifyThingSelectionChanged(Thing* thing);

// The outermost holder of a thing (the thing itself when nothing holds it),
// following container ids at most 16 deep; a chain that loops or runs deeper
// is counted and the thing itself is taken.
constexpr int kMostContainerDepth = 16;
Thing* OutermostHolder(Thing* thing);
// Centres the view on a thing: on its outermost holder's position, or for a
// building on its position plus half its footprint (64 map units a tile).
void CentreViewOnThing(Thing* thing);

// The object registered for the map's mouse messages (the placement
// cursor), or null; PostMapMouseMessage hands it a point and event.
DisplayObject* MapMouseReceiver();
void PostMapMouseMessage(Point point, int event);

// GameData::RequestBuilding in mode 1 for the placement: 1 when the
// placement type may stand on the tile of map point (x, y), else 0 with the
// refusal in reason.
int CanPlaceBuildingAt(int32_t x, int32_t y, int player, std::string* reason);
// 1: every request is asked for its detailed reasons.
int DetailedBuildReasons();

// Gives object a new draw list (message 6, the list's pointer as payload);
// when the message cannot be posted the list is freed. 0 posted, 1 freed.
int PostDrawList(DisplayObject* object, DrawCmd* list);

// Every unit on the map without an object, on a tile the local player has
// explored, gets one (the map screen's unit pass).
void CreateMissingUnitObjects();
// Every building on a tile the local player has explored without an object
// gets one; with labels also every named map label on an explored tile.
void RescanMapObjects(bool labels);

// Back to no objects and no input (tests, leaving the map).
void ResetMapObjects();

}  // namespace vantor
