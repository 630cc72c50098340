// Placeholder until the diplomatic relations are built: a table of toll
// percentages that only tests fill; no nation charges tolls otherwise, no
// two players have met, the turn step does nothing and the saved-game
// sections are empty (written and read as 0 bytes).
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

void ResetDiplomacy() {}
void UpdateDiplomacy() {}
int GetRelationLevel(int, int) {
    return -1;
}
int GetMotherRelationLevel(int) {
    return 0;
}
int GetColonialStatus(int) {
    return 0;
}
int WriteRelations(ByteWriter&) {
    return 0;
}
int ReadRelations(ByteReader&) {
    return 0;
}
int ReadLegacyDiplomacy(ByteReader&) {
    return 0;
}
int WriteMotherRelations(ByteWriter&) {
    return 0;
}
int ReadMotherRelations(ByteReader&) {
    return 0;
}

}  // namespace vantor
