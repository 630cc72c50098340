// The map view of the tile renderer: the zoom level and where the view
// stands, as the map screen, the mini-map and the game menu use them.
#pragma once

#include <cstdint>

namespace vantor {

// The zoom level 1..8; -1 before a map view exists.
extern int32_t MapZoomLevel;
// The map point (signed 16-bit map coordinates) under the screen centre
// (320, 240).
void GetViewCentre(int16_t* x, int16_t* y);
// A screen point becomes the tile under it. 0, or 1 when no view exists.
int ScreenToTile(int* x, int* y);
// Centres the view on a map position (map units) or on a tile.
void CentreViewOn(int32_t map_x, int32_t map_y);
void CentreViewOnTile(int tile_x, int tile_y);
// The tile renderer's share of the game's start and stop.
void StartMapRenderer();
void StopMapRenderer();

}  // namespace vantor
