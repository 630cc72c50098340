// The unit dialog, its hover box and right-click help. They share the
// thing-window slot with the building dialog: opening one closes the other.
#pragma once

#include <cstdint>

namespace vantor {

class Button;
class Window;

constexpr int32_t kUnitDialogId = 23040;
constexpr int32_t kUnitNameFieldId = 901;
constexpr int32_t kFoundColonyButtonId = 60173;
constexpr int32_t kExploreButtonId = 60171;
constexpr int32_t kUnloadButtonId = 60172;
constexpr int32_t kDisbandBoxId = 60174;
constexpr int32_t kKeepExploringBoxId = 60175;
constexpr int32_t kLeaderSkillsButtonId = 60176;

// Opens the dialog of a unit (-1: of the selected units). Another owner's
// unit gets the hover box.
void OpenUnitDialog(int32_t unit_id);
// The explore (action 6) or found (action 5) toggle of a unit, as its
// dialog's button; other actions set that activity. unit_id -1: the dialog
// unit from a button, else the first selected unit.
void ToggleExploreOrFound(int32_t unit_id, int action);
// The hover box of a thing of another owner.
void ShowThingHoverBox(int32_t thing_id);
// Shows and returns the advisor message that explains the thing (-1 none).
int ShowRightClickHelp(int32_t thing_id);
// The message number ShowRightClickHelp would show, without showing it.
int RightClickHelpNumber(int32_t thing_id);
// The window's user callback (1 close requested, 3 every frame).
int UnitDialogCallback(Window* window, int event);
// Moves every thing directly inside the unit (-1: the dialog unit, else the
// first selected unit) out onto the map where the rules allow it.
void UnloadUnit(int32_t unit_id);
// Every unit of the local player of the class starts exploring.
void ExploreAllOfClass(int unit_class);
// The thing tree says the contents of a unit changed.
void SetContentsChanged();
// The unit the open dialog shows, or -1.
int32_t DialogUnitId();
// Forgets the remembered unit and position (a new game).
void ResetUnitDialog();

}  // namespace vantor
