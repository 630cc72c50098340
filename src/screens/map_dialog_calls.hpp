// Entries of the unit dialog's family that the map screen calls and that
// the dialogs do not declare yet: unloading, exploring a whole class, the
// hover box and the right-click help.
#pragma once

#include <cstdint>

namespace vantor {

// Unloads the first selected unit (the "D" key).
void UnloadFirstSelectedUnit();
// Every unit of the local player of the class starts exploring (F9 ships,
// F10 class 1).
void ExploreAllOfClass(int unit_class);
// The hover box of a thing that is not the player's to command.
void ShowHoverBox(int32_t thing_id);
// The right-click help of a thing, shown even when it was shown before.
void ShowRightClickHelp(int32_t thing_id);

}  // namespace vantor

namespace vantor {

class Element;
class Window;

// The game-name field of the new-game screens, placed in a window at (x, y)
// holding the name; its text (null when the window has none).
constexpr int32_t kGameNameFieldId = 31090;
void AddGameNameField(Window* window, int x, int y, const char* name);
const char* GetGameNameField(Element* element);
// False while a game is loaded or a file is sent or received.
bool IsTransferIdle();

}  // namespace vantor
