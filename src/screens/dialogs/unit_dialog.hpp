// The unit dialog, its hover box and right-click help.
#pragma once

#include <cstdint>

namespace vantor {

// Opens the dialog of a unit (-1: of the selected units).
void OpenUnitDialog(int32_t unit_id);
// The explore (action 6) or found toggle of a unit, as its dialog's button.
void ToggleExploreOrFound(int32_t unit_id, int action);

}  // namespace vantor
