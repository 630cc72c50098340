// The computer players' turn driver: what the turn machine and the unit
// orders ask of it.
#pragma once

namespace vantor {

// Builds the player's planning state from the loaded game.
void LoadAI(int player);
// Starts the player's computer turn: its driver leaves phase 0.
void StartAITurn(int player);
// One step of the player's driver (planning, orders); 0.
int StepAI(int player);
// Ends the player's planning (before its orders are submitted).
void EndAI(int player);
// The driver's phase: 0 idle (the turn's planning is done).
int GetAIPhase(int player);

// Told 1 before and 0 after each step that does work (tools measure the
// computer players' share of a turn with it); null: none.
using AIStepHook = void (*)(int begin);
void SetAIStepHook(AIStepHook hook);

}  // namespace vantor
