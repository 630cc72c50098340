// The one computer player whose turn is being played, and small questions
// about it the goals ask.
#pragma once

#include <cstdint>

namespace vantor {

struct AIState {
    int32_t reserved0 = 0;
    int32_t player = 0;
    int32_t reserved1 = 0;
};
AIState& GetAIState();

// The AI player (set by LoadAI).
int AICurrentPlayer();
// The AI player is a native nation.
bool IsNativeAIPlayer();
// The AI player holds the ability key.
bool AIHasAbility(int key);
// The AI player is a native nation that holds the federation ability.
bool IsFederatedNativeAIPlayer();
// The building distance of a player's colony of the level.
int BuildingDistanceFor(int player, int level);
// The number of soldiers a leader of the level can lead.
int32_t EstimateLeaderForce(int level);

}  // namespace vantor
