// The tile renderer's drawing of map areas, which the frame redraw and the
// display objects reach through the engine's frame hooks, and the
// projection they use (map_view.hpp).
#pragma once

#include "base/drawing.hpp"
#include "screens/map_view.hpp"
#include "screens/tile_renderer.hpp"

namespace vantor {

// The screen area the map is shown in.
constexpr Rect kMapViewRect{0, 0, 640, 480};

// Draws into surface buffer the map tiles behind the screen Rect rect (the
// whole view when null); with a tile range (tile coordinates, x1 and y1
// exclusive) only the tiles inside it widened by one tile on each side.
// The screen Rect it repainted.
Rect DrawMapArea(int buffer, const Rect* rect, const Rect* tiles);
// Clips rect (null: the whole view) to the map view, fills it with colour
// 239 and draws the map tiles in it. 0.
int RedrawMapArea(int buffer, const Rect* rect);
// The tiles DrawMapArea walks for a clip (inclusive bounds): the tiles
// under its corners, widened by one, within 0..254 and the limit widened by
// one. False when none remain.
bool MapAreaTileRange(const Rect& clip, const Rect* limit, int* x0, int* y0, int* x1, int* y1);

}  // namespace vantor
