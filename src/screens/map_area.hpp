// The tile renderer's projection and drawing of map areas, which the frame
// redraw and the display objects reach through the engine's frame hooks.
#pragma once

#include "base/drawing.hpp"

namespace vantor {

// Replaces a map position by its screen position at the terrain height
// under it. 0.
int MapToScreen(int* x, int* y);
// Draws into surface buffer the map tiles behind the screen Rect rect (the
// whole view when null); with a tile range (tile coordinates) only the tiles
// inside it widened by one tile on each side. The screen Rect it repainted.
Rect DrawMapArea(int buffer, const Rect* rect, const Rect* tiles);
// Clips rect (null: the whole view) to the map view, fills it with colour
// 239 and draws the map tiles in it. 0.
int RedrawMapArea(int buffer, const Rect* rect);
// The colour under the map tiles.
constexpr int kMapGroundColour = 239;

}  // namespace vantor
