// What the game rules tell the map screen about units: the next-unit
// button, the area newly explored this frame, the unit that explored last,
// village encounters and the no-path notice.
#pragma once

#include <cstdint>

namespace vantor {

class Thing;

// Tells the map screen to re-check its next-unit button on its next pass.
void EnableNextUnitCheck();

// 1 when the building requests should give the detailed information text
// (site modifiers of the resource buildings).
int DetailedBuildReasons();

// The tiles newly explored by the last move step (for the map display).
struct ExploredTileArea {
    int count = 0;
    int minX = 0;
    int minY = 0;
    int maxX = -1;
    int maxY = -1;
};
ExploredTileArea& ExploredArea();
void ClearExploredArea();
void AddToExploredArea(int tile_x, int tile_y);

// The unit that explored tiles last (the discovery dialog centres on it);
// -1 for none.
int32_t& LastExploringUnit();

// A hostile native village stands in the unit's way: the unit is stopped
// and loses 1,000 movement points.
void ShowVillageEncounter(Thing* unit, int32_t village_id);

// An exploring unit found no target: a notice for a human player, a
// re-plan for a computer player.
void ShowNoPathNotice(Thing* unit);

// What the notices above were given since the last reset (the map screen
// reads nothing of it; tests do).
struct MapScreenNoticeLog {
    int nextUnitChecks = 0;
    int villageEncounters = 0;
    int32_t lastEncounterUnit = -1;
    int32_t lastEncounterVillage = -1;
    int noPathNotices = 0;
    int32_t lastNoPathUnit = -1;
};
const MapScreenNoticeLog& GetMapScreenNoticeLog();

// Back to the start state (tests, new game).
void ResetMapScreenNotices();

}  // namespace vantor
