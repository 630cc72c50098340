// The staged build of a new game from its set-up record: the map from the
// game's seed, the landmarks, every player's start position, starting force
// and explored area, the native villages, diplomacy and the computer
// players' state. One step per call, so the set-up screen keeps drawing.
#pragma once

namespace vantor {

// Step counter to 0 (the turn machine does this before the first step).
void ResetGameInit();
// Runs the next step; 1 while steps remain, 0 when the game is built.
int gameInit();
// Resets every player's record for a new game from the player table.
void InitPlayerStates();
// The flag-sequence index of nationality 0..8 (others: 0, counted).
int NationFlagIndex(int nationality);

}  // namespace vantor
