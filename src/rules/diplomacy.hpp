// What the game objects need of the diplomatic relations between players.
#pragma once

#include <cstdint>

namespace vantor {

// The toll percentage (0..100) the owner charges the player on goods whose
// route crosses the owner's colonies; 0 for owners or players outside 0..6.
int32_t GetTollPercent(int owner, int player);
// For tests until the relations are built.
void SetTollPercent(int owner, int player, int32_t percent);
void ResetTollPercents();

}  // namespace vantor
