// The building dialog: the building's colony and level, its upgrade and
// demolish boxes (or, while it is being built, the button that cancels it),
// and a page by building type; the City Center's page is the colony panel.
#pragma once

#include <cstdint>

namespace vantor {

class Button;
class ChoiceButton;
class Element;
class Window;

constexpr int32_t kBuildingDialogId = 23042;
constexpr int32_t kOrderBoxFirstId = 81;  // 81, 82, 83: the fort's classes 3, 5, 4
constexpr int32_t kOrderBoxId = 84;       // dock, tavern and type-8 buildings
constexpr int32_t kDemolishBoxId = 85;
constexpr int32_t kUpgradeBoxId = 86;
constexpr int32_t kFortLevelChoiceId = 87;
constexpr int32_t kCancelConstructionId = 88;

// Opens the dialog of a building of the local player.
void OpenBuildingDialog(int32_t building_id);
// The dialog of the open building.
void OpenOpenBuilding();
// Upgrades the building whose dialog is open (the "U" key: the last
// selected building of the local player).
void UpgradeOpenBuilding();
// The upgrade and demolish boxes' routines (they toggle the order).
int UpgradeBoxPressed(Button* box, int32_t value);
int DemolishOpenBuilding(Button* box, int32_t value);
// Withdraws the open building's construction placed this turn, refunds it
// and closes the dialog.
int CancelConstruction(Button* button, int32_t value);
// The order boxes' routine: orders (or withdraws) a unit of the class.
int OrderUnit(Button* box, int32_t unit_class);
void RefreshOrderBoxes(Element* page, int unit_class);
void SetFortUnitLevel(ChoiceButton* choice, int previous);
int BuildingDialogCallback(Window* window, int event);
// The open building (-1 none) and its window.
int32_t OpenBuildingId();
Window* FindBuildingDialog();

}  // namespace vantor
