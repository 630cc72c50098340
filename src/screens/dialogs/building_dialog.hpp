// The building dialog.
#pragma once

#include <cstdint>

namespace vantor {

// Opens the dialog of a building.
void OpenBuildingDialog(int32_t building_id);
// Upgrades the building whose dialog is open (the "U" key).
void UpgradeOpenBuilding();

}  // namespace vantor
