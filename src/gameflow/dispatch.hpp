// The game's key and mouse dispatchers: every key and mouse event of the
// input poll goes through them, first to the window toolkit and then, when
// no window took it, to the current screen state's hook.
#pragma once

#include "base/drawing.hpp"

namespace vantor {

constexpr int kScanF11 = 133;
constexpr int kScanF12 = 134;
constexpr int kKeyEscape = 27;

// A key from the input poll: the character (0 for an extended key), its scan
// code (0 for a character) and the shift flags (bit 0 right Shift, bit 1
// left Shift, bit 2 Ctrl, bit 3 Alt). F12 saves a screenshot in every
// state; Esc with the left Shift key goes to the exit screen. 0.
int DispatchKey(int key, int scan, int flags);
// A mouse event from the input poll (see input.hpp), the point in screen
// pixels and the buttons after the change. 0.
int DispatchMouse(int event, Point point, int buttons);

}  // namespace vantor
