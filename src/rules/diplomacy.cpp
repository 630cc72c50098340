// Placeholder until the diplomatic relations are built: a table of toll
// percentages that only tests fill; no nation charges tolls otherwise.
#include "rules/diplomacy.hpp"

namespace vantor {
namespace {

constexpr int kSlots = 7;
int32_t g_toll_percent[kSlots][kSlots] = {};

bool IsSlot(int value) {
    return value >= 0 && value < kSlots;
}

}  // namespace

int32_t GetTollPercent(int owner, int player) {
    if (!IsSlot(owner) || !IsSlot(player)) return 0;
    return g_toll_percent[owner][player];
}

void SetTollPercent(int owner, int player, int32_t percent) {
    if (IsSlot(owner) && IsSlot(player)) g_toll_percent[owner][player] = percent;
}

void ResetTollPercents() {
    for (auto& row : g_toll_percent) {
        for (int32_t& percent : row)
            percent = 0;
    }
}

}  // namespace vantor
