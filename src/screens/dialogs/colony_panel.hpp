// The colony panel (the City Center's page of the building dialog) with its
// build choice, and the labor and production dialogs it opens.
#pragma once

#include <cstdint>

namespace vantor {

class Button;
class Element;
class Window;

constexpr int32_t kColonyPanelId = 12039;
constexpr int32_t kPanelUpgradeBoxId = 86;
constexpr int32_t kPanelLeaderBoxId = 87;
constexpr int32_t kPanelManageButtonId = 41864;
constexpr int32_t kPanelBuildButtonId = 41865;
constexpr int32_t kPanelAbandonButtonId = 41866;
constexpr int32_t kPanelStockLabelFirstId = 12040;  // five
constexpr int32_t kPanelNetLabelFirstId = 12045;    // five
constexpr int32_t kBuildChoiceId = 12050;
constexpr int32_t kBuildChoiceButtonFirstId = 12051;  // types 1..11: + type - 1
constexpr int32_t kLaborDialogId = 58176;
// The federation line of the open labor dialog, from the player's setting.
void UpdateFederationControls(int player);
constexpr int32_t kProductionDialogId = 58179;

// Lays the panel out in the container from y in width pixels; the y below
// its last control.
int BuildColonyPanel(Element* container, int32_t building_id, int y, int width);
// Opens the build-choice popup of the open colony's panel (with no panel:
// the colony of the selection).
void OpenBuildChoice();
Window* OpenBuildChoiceFrom(Element* opener);
int BuildChoicePicked(Button* button, int32_t type);
// Brings the open colony's panel up to date.
void RefreshColonyPanel();
// The colony whose panel is open, or -1.
int32_t OpenColonyId();
// The colony and centre building of the panel (kept after it closes).
int32_t PanelColonyId();
int32_t PanelBuildingId();
void SetPanelColonyId(int32_t colony_id);
// The placement the build choice armed: the next map click places it.
bool PlacementPending();
int PlacementType();
void ClearPlacementPending();
// The tutorial's next suggested building type, or -1.
int NextTutorialBuildPick();
bool TutorialPickDone(int type);
// The panel's buttons.
int AbandonColonyPressed(Button* button, int32_t colony_id);
int AutoManagePressed(Button* button, int32_t colony_id);
int LeaderCheckPressed(Button* box, int32_t value);
Window* OpenColonyLaborDialog(Element* opener);
Window* OpenColonyProductionDialog(Element* opener);
// Forgets the panel's colony, placement and tutorial cursor (a new game).
void ResetColonyPanel();

}  // namespace vantor
