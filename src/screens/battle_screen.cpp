// Placeholder until the tactical battles are built: nothing is ever fought
// on the screen, so entering and leaving it do nothing.
#include "screens/battle_screen.hpp"

namespace vantor {

void EnterBattleScreen() {}

void LeaveBattleScreen() {}

}  // namespace vantor
