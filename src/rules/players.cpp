// Placeholder until the player table is built: nation types and exploration
// points per player slot, nothing else.
#include "rules/players.hpp"

namespace vantor {
namespace {
constexpr int kSlots = 7;
int g_nation_type[kSlots] = {};
int32_t g_exploration_points[kSlots] = {};

bool IsSlot(int player) {
    return player >= 0 && player < kSlots;
}
}  // namespace

int GetPlayerNationType(int player) {
    return IsSlot(player) ? g_nation_type[player] : 0;
}

void AddExplorationPoints(int player, int32_t points) {
    if (IsSlot(player)) {
        g_exploration_points[player] = static_cast<int32_t>(
            static_cast<uint32_t>(g_exploration_points[player]) + static_cast<uint32_t>(points));
    }
}

int32_t GetExplorationPoints(int player) {
    return IsSlot(player) ? g_exploration_points[player] : 0;
}

void SetPlayerNationType(int player, int nation_type) {
    if (IsSlot(player)) g_nation_type[player] = nation_type;
}

void ResetPlayers() {
    for (int i = 0; i < kSlots; ++i) {
        g_nation_type[i] = 0;
        g_exploration_points[i] = 0;
    }
}

}  // namespace vantor
