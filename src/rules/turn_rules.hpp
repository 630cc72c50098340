// The steps of the turn rules that other modules and the tests call on
// their own; the turn operations themselves are GameData methods
// (objects/game_data.hpp).
#pragma once

#include <cstdint>

namespace vantor {

// At turn 5 of a game that is neither the tutorial nor game type 2: the
// notice that the standard starting units arrive (message 5104).
void AnnounceStartingUnits(int player);
// Rebuilds the battle list: pending battles against anything but a colony
// or village first, then those against colonies and villages, each group
// in list order; records in any other state are dropped.
void SortPendingBattles();
// Every ship within three tiles of a dock is repaired by the first dock in
// thing-list order: one damage point, two when that dock is above level 2.
void RepairShipsAtDocks();
// Every federated native village takes the native nation's attitude toward
// each player.
void SetFederatedVillageAttitudes();
// Frees every route whose unit is gone, is no unit, is idle or no longer
// follows orders (counted).
void DropDeadRoutes();
// Clears the landmark-area mark on every tile.
void ClearLandmarkAreaBits();

constexpr int32_t kMessageStartingUnits = 5104;
constexpr int32_t kMessageCrownReleases = 5022;

}  // namespace vantor
