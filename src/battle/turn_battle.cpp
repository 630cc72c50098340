// Placeholder until the battles are built: a pending battle is not fought.
// Its record becomes void (state 7), so the turn goes on without it and
// nothing is applied.
#include "battle/turn_battle.hpp"

#include "base/guard.hpp"
#include "battle/battle_list.hpp"

namespace vantor {
namespace {

constexpr uint32_t kBattleVoid = 7;

}  // namespace

int StartTurnBattle(int index) {
    if (index < 0 || index >= kBattleListSize) {
        CountAnomaly();
        return 0;
    }
    BattleRecord& record = GetBattleList().records[index];
    if (record.state == kBattlePending) record.state = kBattleVoid;
    return 0;
}

int StepTurnBattle() {
    return 1;
}

}  // namespace vantor
