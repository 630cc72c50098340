// The player this machine acts for: the local player during a player's
// turn, -1 while a turn is processed; and the processing flag, set while
// the turn machine rebuilds or processes the game.
#pragma once

#include <cstdint>

namespace vantor {

constexpr int32_t kNoCurrentPlayer = -1;

// The stored index, as the command queue's player filter reads it.
extern int32_t CurrentPlayerIndex;

void SetCurrentPlayer(int player);
// The stored index when it is 0..10 and no turn is being processed; 0
// otherwise (counted).
int GetCurrentPlayer();

// Set by the turn machine while it replays and processes the turn's
// commands (nobody's orders are being given then).
void SetTurnProcessingFlag(bool on);
bool TurnProcessingFlag();

}  // namespace vantor
