// What the frame redraw, the display objects and the sound streams need of
// the screens above them, as a port: whether the map view is shown and how
// it is drawn, the windows' share of a frame, the current screen state and
// the governor's count of busy frames. The front installs its
// implementation at start-up; the default shows no map, no windows and
// screen state 0, so the engine's own tests and tools draw without a front.
#pragma once

#include "base/drawing.hpp"

namespace vantor {

class FrameHooks {
  public:
    virtual ~FrameHooks() = default;

    // The top-level screen state (1 intro .. 5 tactical battle; 0 none).
    virtual int ScreenState() { return 0; }
    // The frame governor's count of consecutive map-screen frames that found
    // no time to wait (a sign that the machine is busy; new sound streams are
    // refused from 6 on), and its reset.
    virtual int BusyFrameCount() { return 0; }
    virtual void ResetBusyFrameCount() {}
    // Set while the map view is on screen.
    virtual bool MapViewShown() { return false; }
    // Replaces a map position by its screen position at the terrain height
    // under it. 0.
    virtual int MapToScreen(int* x, int* y);
    // Draws into surface buffer the map tiles behind the screen Rect rect
    // (the whole view when null); with a tile range (tile coordinates) only
    // the tiles inside it widened by one tile on each side. The screen Rect
    // it repainted.
    virtual Rect DrawMapArea(int buffer, const Rect* rect, const Rect* tiles);
    // Clips rect (null: the whole view) to the map view, fills it with the
    // ground colour and draws the map tiles in it. 0.
    virtual int RedrawMapArea(int buffer, const Rect* rect);
    // The windows' pass of a frame: their events and closing. 0.
    virtual int ProcessWindows() { return 0; }
    // Hands the windows' changed areas to the frame's dirty list.
    virtual void FlushAllDirtyRects() {}
    // Draws every window into surface.
    virtual void RedrawWindows(int) {}
};

// The installed hooks (the default until the front installs its own).
FrameHooks& GetFrameHooks();
// Installs hooks (not owned); null restores the default.
void SetFrameHooks(FrameHooks* hooks);

}  // namespace vantor
