// Scores: computed on demand from a player's record and the landmark
// awards; the ranking of the players; the game-end test after each turn.
// The score windows are drawn by the screens; here the breakdown is only
// computed.
#pragma once

#include <cstdint>

namespace vantor {

// The items of a player's score, in the order they are shown.
struct ScoreBreakdown {
    int32_t rowBase[4] = {};   // colony, battle, diplomacy, exploration / 10
    int32_t rowBonus[4] = {};  // the bonus percentage of each row
    int32_t rowValue[4] = {};  // base + bonus x base / 100
    int32_t timeBonus = 0;
    int32_t peakAward = 0;           // 200 or 0
    int32_t riverAward = 0;          // 200 or 0
    int32_t abilityValues[14] = {};  // by key 1..13 (0 when the player lacks it)
    bool hasAbility[14] = {};
    int32_t total = 0;
};
// The breakdown of a player slot 0..6 (all zero for any other).
ScoreBreakdown ComputeScoreBreakdown(int player);
// The score (the breakdown's total).
int32_t ComputePlayerScore(int player);
// The leading player among those taking part (controller type above 1):
// the highest score, ties to the lower slot; -1 when none takes part.
int FindLeadingPlayer();
// 1 when the game is over (the game-over flag is then set), else 0.
int CheckGameEnd();

}  // namespace vantor
