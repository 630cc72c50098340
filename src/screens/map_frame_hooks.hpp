// The engine's frame hooks for the map view on its own: screen state 4 with
// the view shown and drawn by the tile renderer, and no windows. The map's
// tests and benchmarks draw whole frames with it; the game installs the game
// flow's hooks, which add the windows.
#pragma once

#include "base/frame_hooks.hpp"
#include "base/redraw.hpp"
#include "screens/map_area.hpp"

namespace vantor {

class MapViewFrameHooks final : public FrameHooks {
  public:
    int ScreenState() override { return kMapScreenState; }
    bool MapViewShown() override { return true; }
    int MapToScreen(int* x, int* y) override { return vantor::MapToScreen(x, y); }
    Rect DrawMapArea(int buffer, const Rect* rect, const Rect* tiles) override {
        return vantor::DrawMapArea(buffer, rect, tiles);
    }
    int RedrawMapArea(int buffer, const Rect* rect) override {
        return vantor::RedrawMapArea(buffer, rect);
    }
};

}  // namespace vantor
