// Mouse and keyboard input.
#pragma once

namespace vantor {

// The start-up row.
int MouseInit();
int MouseShutdown();

// Sets the mouse range to the screen and centres the pointer.
void ResetMouse();

}  // namespace vantor
