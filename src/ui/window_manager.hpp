// The window manager: the list of open windows, the routing of key and
// mouse events to them before the screen state sees them, and their share
// of every frame.
#pragma once

#include "base/drawing.hpp"

namespace vantor {

// Offers a mouse event (kind in bits 0..2, 8 a double click; buttons bit 0
// left, bit 1 right) to the windows: non-zero when a window took it, it was
// a drop, or a modal window is open; 0 leaves it to the screen state.
int RouteMouseEvent(int flags, Point point, int buttons);
// Offers a key to the windows: the first non-zero result of a window, else 0.
int RouteKeyEvent(int character, int scan, int modifiers);
// The windows' pass of a frame: callbacks, closing. 0.
int ProcessWindows();
// Asks every window to close (a nested call only marks them closing).
void CloseAllWindows();
// Marks every window for redrawing.
void InvalidateAllWindows();
// True while a modal window is open.
bool IsModalWindowOpen();
// Hands the windows' changed areas to the frame's dirty list.
void FlushAllDirtyRects();
// Draws the windows into the surface, bottom to top.
void RedrawWindows(int surface);

}  // namespace vantor
