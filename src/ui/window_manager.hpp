// The window manager's per-frame work that the frame redraw calls.
#pragma once

namespace vantor {

// The per-frame pass over the windows: their user callbacks (event 3) and
// the closing of windows. 0.
int ProcessWindows();
// Hands every window's changed areas to AddDirtyRect and clears them.
void FlushAllDirtyRects();
// Draws the windows that are dirty or meet the dirty areas into surface,
// from the bottom window to the top.
void RedrawWindows(int surface);

}  // namespace vantor
