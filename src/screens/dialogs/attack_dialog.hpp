// The attack dialog.
#pragma once

#include <cstdint>

namespace vantor {

// Opens the attack dialog for a unit and its target.
void ShowAttackDialog(int32_t unit_id, int32_t target_id);

}  // namespace vantor
