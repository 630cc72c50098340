// The dialogs the game rules open for the local player: a landmark explored
// (to be named), an explorer with nowhere to go, a unit stopped by a native
// village. A computer-run local player gets the computer's answer instead.
#pragma once

#include <cstdint>

namespace vantor {

class Button;
class Window;

constexpr int32_t kDiscoveryDialogId = 23060;
constexpr int32_t kDiscoveryNameFieldId = 901;
constexpr int32_t kDiscoveryOkId = 902;
constexpr int32_t kNoPathDialogId = 23061;
constexpr int32_t kEncounterDialogId = 23062;
constexpr int32_t kEncounterWithdrawId = 23063;
constexpr int32_t kEncounterAttackId = 23064;

// Landmark index explored; (tile_x, tile_y) where its last tile was seen.
void ShowDiscoveryDialog(int index, int tile_x, int tile_y);
int NameLandmarkPressed(Button* button, int32_t index);
int DiscoveryDialogEvent(Window* window, int event);
void ShowNoPathNotice(int32_t unit_id);
void ShowVillageEncounter(int32_t unit_id, int32_t village_id);

}  // namespace vantor
