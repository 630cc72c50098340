// What the map screen calls that has no home of its own yet: the game-name
// field of the new-game screens and the transfer test of the network.
#pragma once

#include <cstdint>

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
