// The battle list: a module global of 20 records, all free at start.
#include "battle/battle_list.hpp"

namespace vantor {

namespace {
BattleList g_battles;
}  // namespace

BattleList& GetBattleList() {
    return g_battles;
}

void ClearBattleList() {
    g_battles = BattleList{};
}

}  // namespace vantor
