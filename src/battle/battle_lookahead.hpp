// The head-to-head battle lobby and the battle look-ahead: what the game's
// start, the start screen and its stop ask of them.
#pragma once

namespace vantor {

// Empties the lobby's battle record and its players.
void ClearBattleLobby();
// The look-ahead's share of the game's start and stop.
void PrepareBattleLookAhead();
void ShutdownBattleLookAhead();
// One step of the look-ahead (idle time); non-zero while it has work left.
int StepBattleLookAhead();

}  // namespace vantor
