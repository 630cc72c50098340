// What the game objects need of the player table.
#pragma once

#include <cstdint>

namespace vantor {

// The nation type of a player slot 0..6 (5: a native nation); 0 for others.
int GetPlayerNationType(int player);
// The exploration points of a player slot 0..6.
void AddExplorationPoints(int player, int32_t points);
int32_t GetExplorationPoints(int player);
// For tests until the player table is built.
void SetPlayerNationType(int player, int nation_type);
void ResetPlayers();

}  // namespace vantor
