// The game's key and mouse dispatchers: every key and mouse event of the
// input poll goes through them to the window toolkit and the current screen.
#pragma once

#include "base/drawing.hpp"

namespace vantor {

// A key from the input poll: the character (0 for an extended key), its scan
// code (0 for a character) and the shift flags (bit 0 right Shift, bit 1
// left Shift, bit 2 Ctrl, bit 3 Alt). 0.
int DispatchKey(int key, int scan, int flags);
// A mouse event from the input poll (see input.hpp), the point in screen
// pixels and the buttons after the change. 0.
int DispatchMouse(int event, Point point, int buttons);

// Observers of the calls (for tests): while one is installed it receives the
// calls in place of the dispatcher's own handling.
using KeyDispatchHook = void (*)(int key, int scan, int flags);
using MouseDispatchHook = void (*)(int event, Point point, int buttons);
void SetKeyDispatchHook(KeyDispatchHook hook);
void SetMouseDispatchHook(MouseDispatchHook hook);

// Placeholder until the screen states are built: the start picture
// ("SSTARTUP.LBM") on the screen with the standard pointer, faded in; once
// until ResetDispatch. 0, or the picture loader's result.
int ShowStartPicture();

// Removes the hooks and forgets the start picture.
void ResetDispatch();

}  // namespace vantor
