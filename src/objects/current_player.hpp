// The player this machine acts for: the local player during a player's
// turn, -1 while a turn is processed.
#pragma once

#include <cstdint>

namespace vantor {

constexpr int32_t kNoCurrentPlayer = -1;

// The stored index, as the command queue's player filter reads it.
extern int32_t CurrentPlayerIndex;

void SetCurrentPlayer(int player);
// The stored index when it is 0..10; 0 otherwise (counted when unset).
int GetCurrentPlayer();

}  // namespace vantor
