// Placeholder until the in-game dialogs are built: no dialog opens.
#include "screens/dialogs/attack_dialog.hpp"

namespace vantor {

void ShowAttackDialog(int32_t, int32_t) {}

}  // namespace vantor
