// The map view of the tile renderer: the zoom level, the view offset, the
// fixed isometric projection between map units and screen pixels in both
// directions, and the terrain height under any map point.
//
// A map point (x, y, z) in map units (128 to a tile, z the height) lands on
// the screen at ((2x + 2y) / g, (-x + y - z) / g) plus the view offset, with
// g = 2^(9 - zoom) and each component rounded half away from zero: at zoom 8
// a tile step in x moves the point by (128, -64), in y by (128, 64), and one
// height step of 128 raises it by 64 pixels. Zoom 1 is the farthest, 8 the
// nearest.
#pragma once

#include <cstdint>

namespace vantor {

constexpr int kMinZoom = 1;
constexpr int kMaxZoom = 8;
constexpr int kNoZoom = -1;
// The screen point the view is centred on.
constexpr int kViewCentreX = 320;
constexpr int kViewCentreY = 240;
// ScreenToMap stops after this many projections.
constexpr int kMostScreenToMapRounds = 41;
// The largest slope shape a tile may have; a larger byte is drawn flat.
constexpr int kLastSlopeShape = 19;

// The zoom level 1..8; -1 before the map screen has set one.
extern int32_t MapZoomLevel;

// The view offset in pixels (the translation of the projection).
int GetViewOffsetX();
int GetViewOffsetY();

// A map point (map units; z the height) to the screen.
void ProjectMapPoint(int32_t x, int32_t y, int32_t z, int* sx, int* sy);
// Replaces a map position by its screen position at the terrain height
// under it. 0.
int MapToScreen(int* x, int* y);
// The map point at height 0 under a screen point.
void ScreenToMapAtGround(int sx, int sy, int32_t* mx, int32_t* my);
// Replaces a screen point by the map point under it on the terrain, found
// by search; the number of projections it took (at most 41).
int ScreenToMap(int* x, int* y);
// A screen point becomes the tile under it (ScreenToMap divided by 128,
// toward zero). 0.
int ScreenToTile(int* x, int* y);

// The height offset within a tile of slope shape shape at (fx, fy), 0..127
// each (128 is accepted: the far edge as the tile's own planes give it).
int32_t TerrainHeightOffset(int shape, int fx, int fy);
// The terrain height in map units under a map point; 0 off the map.
int32_t GetTerrainHeightAt(int32_t x, int32_t y);

// Sets the zoom (clamped to 1..8), keeping the ground point under the
// screen centre there; loads the unit sprites for it, redraws the whole view
// and tells every display object (message 3). 1 when the zoom changed; the
// map screen then updates its zoom buttons.
int SetZoom(int zoom);
// Moves the view by (dx, dy) pixels and scrolls the screen the same; 1 (and
// nothing moved) when the point under the screen centre would leave the
// map, else 0.
int ScrollViewBy(int dx, int dy);
// Sets the view offset and redraws the whole view.
void SetViewOffset(int x, int y);
// Scrolls the view so that the map point (map units, at its terrain height)
// or the centre of the tile lies at the screen centre.
void CentreViewOn(int32_t map_x, int32_t map_y);
void CentreViewOnTile(int tile_x, int tile_y);
// The map point (signed 16-bit map coordinates) under the screen centre
// (320, 240).
void GetViewCentre(int16_t* x, int16_t* y);
// Back to no zoom and a zero offset.
void ResetMapView();

// The sprite size levels the display objects draw at for the zoom: sprite
// groups lie 43 apart per level.
struct SpriteLevels {
    int unit = 0;      // min(8 - zoom, 3)
    int building = 0;  // min(2, unit): buildings and ships
    int flag = 0;      // min(2, unit)
    int sequence = 0;  // min(1, unit): the unit sequences
};
SpriteLevels GetSpriteLevels();
SpriteLevels SpriteLevelsForZoom(int zoom);

// The mini-map follows the view: whenever the view moves or its zoom
// changes, the installed routine gets the tile under the screen centre. The
// mini-map window installs it while it is open; null removes it.
using ViewFollower = void (*)(int tile_x, int tile_y);
void SetViewFollower(ViewFollower follower);
// Tells the follower (when one is installed) where the view now stands.
void RecentreMiniMap();

// The tile renderer's share of the game's start and stop: the textures,
// shade tables and edge masks of "STexture.LBM" and the tile shapes of
// "MAPTILES.DAT". A bad file stops the program with a message naming it.
void StartMapRenderer();
void StopMapRenderer();

}  // namespace vantor
