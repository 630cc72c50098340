// The battle step of turn processing: what the turn machine asks of it.
#pragma once

namespace vantor {

// Starts the step for the pending battle at index in the battle list. 0.
int StartTurnBattle(int index);
// One step; 1 (done) when no battle is under way or the current battle's
// result has been applied, else 0.
int StepTurnBattle();

}  // namespace vantor
