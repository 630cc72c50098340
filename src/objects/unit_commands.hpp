// Unit orders: the record layouts of the unit commands (build unit 3,
// remove 4, move 5, move step 6, unit sync 7, id counter 10, renames 21 and
// 31, map view 32, recruit leader 38, leader skills 39), the per-player unit
// limits the build request checks, and the map view each player last sent.
// The handlers are declared in command_handlers.hpp, the requests in
// game_data.hpp.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

class Unit;

// Makes and registers a unit (a leader for class 6) of the player with the
// id at a map position (integer halves), its destination its position, in
// the container (-1 none; a holder that is gone leaves it on the map,
// counted), with the moves of its type; null when the position or id is
// unusable, the pool is full or the id cannot be registered.
Unit* CreateUnitAt(int player, int unit_class, int level, int32_t x, int32_t y, int32_t id,
                   int32_t container);

// Command 3, build unit.
constexpr size_t kBuildUnitClass = 4;  // int16
constexpr size_t kBuildUnitLevel = 6;  // int16
constexpr size_t kBuildUnitX = 8;      // int16 map units
constexpr size_t kBuildUnitY = 10;     // int16
constexpr size_t kBuildUnitId = 12;
constexpr size_t kBuildUnitBuilding = 16;  // -1 none
constexpr size_t kBuildUnitContainer = 20;
// Command 4, remove thing.
constexpr size_t kRemoveThingId = 4;
// Command 5, move.
constexpr size_t kMoveUnitId = 4;
constexpr size_t kMoveX = 8;  // int16
constexpr size_t kMoveY = 10;
// Command 6, move step.
constexpr size_t kMoveStepUnitId = 4;
constexpr size_t kMoveStepBudget = 8;  // int16
// Command 7, unit sync.
constexpr size_t kSyncUnitId = 4;
constexpr size_t kSyncX = 8;  // int16
constexpr size_t kSyncY = 10;
constexpr size_t kSyncDestX = 12;
constexpr size_t kSyncDestY = 14;
constexpr size_t kSyncContainer = 16;
constexpr size_t kSyncMovesLeft = 20;
constexpr size_t kSyncRouteStep = 24;  // uint8
constexpr size_t kSyncUnitFlags = 25;  // int32, the flag byte
constexpr size_t kSyncActivity = 29;   // int32, the activity byte
// Command 10, id counter.
constexpr size_t kIdCounterValue = 4;
// Commands 21 and 31, renames.
constexpr size_t kRenameThingId = 4;
constexpr size_t kRenameName = 8;  // char[30]
// Command 32, map view.
constexpr size_t kMapViewZoom = 4;  // int32
constexpr size_t kMapViewX = 8;     // int16 map units
constexpr size_t kMapViewY = 10;
// Command 34, turn time.
constexpr size_t kTurnTimeSeconds = 4;
// Command 38, recruit leader.
constexpr size_t kRecruitName = 4;    // char[30]
constexpr size_t kRecruitLevel = 34;  // int16
constexpr size_t kRecruitX = 36;      // int16
constexpr size_t kRecruitY = 38;
constexpr size_t kRecruitId = 40;
constexpr size_t kRecruitBuilding = 44;
constexpr size_t kRecruitContainer = 48;
constexpr size_t kRecruitSkill0 = 52;  // int32, low byte
constexpr size_t kRecruitSkill1 = 56;  // skill 1 plus 3, then skills 2..5
// Command 39, leader skills.
constexpr size_t kSkillsLeaderId = 4;
constexpr size_t kSkillsSkill0 = 8;   // int16, low byte
constexpr size_t kSkillsSkill1 = 10;  // skill 1 plus 3, then skills 2..4

// What a leader's skill 1 carries in the commands above its stored value.
constexpr int kLeaderSkill1Offset = 3;

// The high nibble of a building's flags: unit class + 1 while a unit is on
// order there (7 a leader); bits 0 and 1: the building itself is busy.
constexpr uint8_t kBuildingOrderMask = 0xF0;
constexpr uint8_t kBuildingBusyMask = 0x03;
inline int BuildingOrderNibble(uint8_t flags) {
    return flags >> 4;
}

// The unit limits of a player (slot 0..6); each counts the player's things
// in the thing list, units on order in its buildings included.
int CountPlayerMilitaryUnits(int player);
int GetMilitaryUnitLimit(int player);
int CountClass1Units(int player);
int GetClass1UnitLimit(int player);
int CountShips(int player);
int GetShipLimit(int player);

// The map view each player sent last with its turn (command 32).
struct PlayerMapView {
    int32_t zoom = 0;
    int16_t x = 0;  // view centre, map units
    int16_t y = 0;
};
// The view of player slot 0..6; the slot-0 view for anything else (counted).
const PlayerMapView& GetPlayerMapView(int player);

// What this machine's map screen shows and how long the current player's
// turn has run: the turn-sync commands carry them. The map screen and the
// turn clock set them.
void SetLocalMapView(int32_t zoom, int16_t x, int16_t y);
const PlayerMapView& GetLocalMapView();
void SetLocalTurnTimeUsed(int32_t seconds);

// Back to the start state (tests, new game).
void ResetUnitCommandState();

}  // namespace vantor
