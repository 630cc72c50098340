// Placeholder until the in-game dialogs are built: no dialog opens.
#include "screens/dialogs/unit_dialog.hpp"

namespace vantor {

void OpenUnitDialog(int32_t) {}

void ToggleExploreOrFound(int32_t, int) {}

}  // namespace vantor
