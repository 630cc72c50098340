// Placeholder until the tactical battles are built: there is no lobby
// record to empty and the look-ahead never has work.
#include "battle/battle_lookahead.hpp"

namespace vantor {

void ClearBattleLobby() {}

void PrepareBattleLookAhead() {}

void ShutdownBattleLookAhead() {}

int StepBattleLookAhead() {
    return 0;
}

}  // namespace vantor
