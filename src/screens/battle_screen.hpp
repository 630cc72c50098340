// The tactical battle screen (screen state 5): its enter and leave routines.
#pragma once

namespace vantor {

void EnterBattleScreen();
void LeaveBattleScreen();

}  // namespace vantor
