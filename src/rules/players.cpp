// Placeholder until the player table is built: nation types, exploration
// points, ability slots, names and start positions per player slot, nothing
// else.
#include "rules/players.hpp"

#include <cstring>

#include "base/string_table.hpp"

namespace vantor {
namespace {
constexpr int kSlots = 7;
constexpr int kAbilitySlots = 8;
constexpr int kNameLength = 30;

struct PlayerPlaceholder {
    int nation_type = 0;
    int32_t exploration_points = 0;
    uint8_t ability_keys[kAbilitySlots] = {};
    int32_t ability_values[kAbilitySlots] = {};
    char name[kNameLength] = {};
    int32_t start_x = 0;
    int32_t start_y = 0;
};
PlayerPlaceholder g_players[kSlots];

bool IsSlot(int player) {
    return player >= 0 && player < kSlots;
}
bool IsAbilitySlot(int slot) {
    return slot >= 0 && slot < kAbilitySlots;
}
int32_t Wrap(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
}  // namespace

int GetPlayerNationType(int player) {
    return IsSlot(player) ? g_players[player].nation_type : 0;
}

void AddExplorationPoints(int player, int32_t points) {
    if (IsSlot(player)) {
        g_players[player].exploration_points = Wrap(g_players[player].exploration_points, points);
    }
}

int32_t GetExplorationPoints(int player) {
    return IsSlot(player) ? g_players[player].exploration_points : 0;
}

int FindPlayerAbility(int player, int key) {
    if (!IsSlot(player)) return -1;
    for (int slot = 0; slot < kAbilitySlots; ++slot) {
        if (g_players[player].ability_keys[slot] == key) return slot;
    }
    return -1;
}

int32_t GetPlayerAbilityValue(int player, int slot) {
    return IsSlot(player) && IsAbilitySlot(slot) ? g_players[player].ability_values[slot] : 0;
}

void AddPlayerAbilityValue(int player, int slot, int32_t amount) {
    if (!IsSlot(player) || !IsAbilitySlot(slot)) return;
    g_players[player].ability_values[slot] = Wrap(g_players[player].ability_values[slot], amount);
}

const char* GetPlayerName(int owner) {
    if (owner == 10) return GetString(StringKey("NNNM"));
    if (owner == 11) return GetString(StringKey("MCNM"));
    return IsSlot(owner) ? g_players[owner].name : nullptr;
}

int GetPlayerStartPosition(int player, int32_t* x, int32_t* y) {
    if (!IsSlot(player) || x == nullptr || y == nullptr) return -1;
    *x = g_players[player].start_x;
    *y = g_players[player].start_y;
    return 0;
}

void SetPlayerNationType(int player, int nation_type) {
    if (IsSlot(player)) g_players[player].nation_type = nation_type;
}

void SetPlayerAbility(int player, int slot, int key, int32_t value) {
    if (!IsSlot(player) || !IsAbilitySlot(slot)) return;
    g_players[player].ability_keys[slot] = static_cast<uint8_t>(key);
    g_players[player].ability_values[slot] = value;
}

void SetPlayerName(int player, const char* name) {
    if (!IsSlot(player)) return;
    std::memset(g_players[player].name, 0, kNameLength);
    if (name != nullptr) std::strncpy(g_players[player].name, name, kNameLength - 1);
}

void SetPlayerStartPosition(int player, int32_t x, int32_t y) {
    if (!IsSlot(player)) return;
    g_players[player].start_x = x;
    g_players[player].start_y = y;
}

void ResetPlayers() {
    for (PlayerPlaceholder& player : g_players)
        player = PlayerPlaceholder{};
}

}  // namespace vantor
