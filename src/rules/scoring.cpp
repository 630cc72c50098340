// Scores: computed on demand from a player's record and the landmark
// awards; the ranking of the players; the game-end test after each turn.
#include "rules/scoring.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/guard.hpp"
#include "objects/game_data.hpp"
#include "objects/landmarks.hpp"
#include "rules/game_header.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

constexpr int32_t kLandmarkAward = 200;
constexpr int kLastAbilityKey = 13;
constexpr int kExplorationDivisor = 10;
// Which bonus percentage each row takes: colony, battle, diplomacy,
// exploration rows use the colony, battle, diplomacy and exploration
// percentages, stored in the order colony, exploration, battle, diplomacy.
constexpr int kRowBonusIndex[4] = {0, 2, 3, 1};

// Brings a 64-bit sum back to 32 bits by saturating instead of wrapping: 3,000,000,000 becomes
// 2,147,483,647, so a huge score never turns negative.
int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The clamp keeps loops over the players inside the slot table whatever count the game data holds;
// without a game it is 0.
int PlayerCount() {
    GameData* game = GetGameData();
    return game != nullptr ? std::clamp(game->GetPlayerCount(), 0, kPlayerSlots) : 0;
}

}  // namespace

ScoreBreakdown ComputeScoreBreakdown(int player) {
    ScoreBreakdown score;
    const PlayerState* state = GetPlayerState(player);
    if (state == nullptr) return score;
    score.rowBase[0] = state->colonyPoints;
    score.rowBase[1] = state->battlePoints;
    score.rowBase[2] = state->diplomacyPoints;
    // The division drops the remainder before the bonus is applied, so 1234 points count as 123.
    score.rowBase[3] = state->explorationPoints / kExplorationDivisor;
    int64_t total = 0;
    for (int row = 0; row < 4; ++row) {
        score.rowBonus[row] = state->bonusPercents[kRowBonusIndex[row]];
        const int64_t base = score.rowBase[row];
        // The bonus part is cut toward zero: 123 at -10 percent gives 123 - 12 = 111. The product
        // is formed in 64 bits, so it cannot overflow.
        score.rowValue[row] = Clamp32(base + score.rowBonus[row] * base / 100);
        total += score.rowValue[row];
    }
    score.timeBonus = state->timeBonusPoints;
    if (LandmarkTable::GetHighestPeakOwner() == player) score.peakAward = kLandmarkAward;
    if (LandmarkTable::GetLongestRiverOwner() == player) score.riverAward = kLandmarkAward;
    total += int64_t{score.timeBonus} + score.peakAward + score.riverAward;
    for (int key = 1; key <= kLastAbilityKey; ++key) {
        // One lookup for each key yields one slot, so an ability held twice is counted once.
        const int slot = FindPlayerAbility(player, key);
        if (slot < 0 || slot >= kAbilitySlots) continue;
        score.hasAbility[key] = true;
        score.abilityValues[key] = state->abilityValues[slot];
        total += score.abilityValues[key];
    }
    score.total = Clamp32(total);
    return score;
}

int32_t ComputePlayerScore(int player) {
    return ComputeScoreBreakdown(player).total;
}

int32_t GameData::GetPlayerScore(int player) {
    return ComputePlayerScore(player);
}

int FindLeadingPlayer() {
    int leader = -1;
    int32_t best = 0;
    for (int p = 0; p < kPlayerSlots; ++p) {
        if (GetPlayerController(p) <= 1) continue;
        const int32_t score = ComputePlayerScore(p);
        // The first player taking part leads even with a negative score, which a plain comparison
        // with 0 would miss. The strict comparison leaves ties with the lower slot.
        if (leader < 0 || score > best) {
            leader = p;
            best = score;
        }
    }
    return leader;
}

// Sets the game-over flag but never clears it, so a new game has to reset it elsewhere.
int CheckGameEnd() {
    GameData* game = GetGameData();
    if (game == nullptr) {
        CountAnomaly();
        return 0;
    }
    // Starts at 0, so negative scores do not count as the highest.
    int32_t highest = 0;
    const int count = PlayerCount();
    for (int p = 0; p < count; ++p)
        highest = std::max(highest, ComputePlayerScore(p));
    const GameSettings& settings = GetGameSettings();
    // A setting of 0 switches its test off. Both tests are strict: with a limit of 100, turn 100
    // is still played and 101 ends the game.
    const bool past_limit =
        settings.turn_limit != 0 && game->GetProcessedTurn() > settings.turn_limit;
    const bool past_target = settings.target_score != 0 && highest > settings.target_score;
    if (!past_limit && !past_target) return 0;
    game->SetGameOver(1);
    return 1;
}

}  // namespace vantor
