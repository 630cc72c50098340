// The computer-player turn driver's inner steps, for the goals and tests.
#pragma once

#include <cstdint>

namespace vantor {

class AiNode;

constexpr int kAIPhaseIdle = 0;
constexpr int kAIPhasePlanning = 2;
constexpr int kAIPhaseColonies = 11;
constexpr int kAIPhaseFinishing = 12;
constexpr int kMostPlanningPasses = 31;

// Planning passes run in this turn.
int AIPassCount();
// The gate of the planning phase: no controlled unit is still moving (or
// the moving one is stuck).
bool AreUnitsSettled();
int RunPlanningPass(int pass);
void RunColonyPhase();
// Instead of the no-path notice for a computer player's unit: it chooses
// again. 0 when the unit has no node.
int ReplanBlockedUnit(int32_t unit_id);
// The battle AI's retreat question: the computer side never retreats.
int BattleAIWantsRetreat(int side);

}  // namespace vantor
