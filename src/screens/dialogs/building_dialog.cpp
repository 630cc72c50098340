// Placeholder until the in-game dialogs are built: nothing is upgraded.
#include "screens/dialogs/building_dialog.hpp"

namespace vantor {

void OpenBuildingDialog(int32_t) {}

void UpgradeOpenBuilding() {}

}  // namespace vantor
