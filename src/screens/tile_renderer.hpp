// The tile renderer: draws map tiles from their pre-rasterised shapes
// (map_tiles.hpp) into a drawing surface. Each texel of a shape names the
// point of the tile under the pixel; the renderer takes the colour of that
// point from the tile's terrain texture through the shade table of the
// shape's facet, blends the terrain of higher-priority neighbours over the
// tile's edges through the edge masks, fades the tile toward unexplored
// neighbours and darkens the map's border.
#pragma once

#include <cstdint>

#include "base/drawing.hpp"

namespace vantor {

// The colour under the map tiles and of unexplored land.
constexpr int kMapGroundColour = 239;
// The brightness level of each facet index 0..9 (64 normal).
constexpr int kFacetBrightness[10] = {64, 80, 76, 56, 52, 40, 44, 52, 72, 0};
// The selector of a tile's own base layer.
constexpr int kBaseLayer = 255;
// Tiles x or y below this, or from kBorderFar on, are drawn darker.
constexpr int kBorderNear = 4;
constexpr int kBorderFar = 253;
constexpr int kBorderBias = -50;
constexpr int kHighlightBias = 32;
// Tiles 0..254 are drawn; row and column 255 never are.
constexpr int kLastDrawnTile = 254;

// The texture of a terrain byte (class in bits 0..2, sub-type in 3..5; a
// byte of 64 or more counts an anomaly and is read by its low six bits).
int TerrainTexture(int terrain);
// Whether a texture stands raised above zoom 3 (the forests).
bool IsRaisedTexture(int texture);
// How many pixels a raised texture is drawn higher at the zoom (0 up to 3).
int RaiseForZoom(int zoom);
// The overlay priority of a terrain byte: the byte, but 20 and 22 count 1000.
int OverlayPriority(int terrain);
// The edge mask variant 0..2 of a layer.
int EdgeMaskVariant(int selector, int x, int y);

// The building-range highlight: flat tiles within the building distance of
// a centre level around the centre tile are drawn brighter. A level of 100
// is taken, and kept, as 1; a negative level switches the highlight off.
void SetRangeHighlight(int tile_x, int tile_y, int level);
bool GetRangeHighlight(int* tile_x, int* tile_y, int* level);

// Where a pass of the renderer draws: the surface, the clip (in screen
// coordinates, inside the surface) and the Rect the layers covered so far.
struct TilePass {
    int buffer = 0;
    Rect clip;
    Rect drawn;
};

// Starts a pass; false (nothing will be drawn) for a surface without pixels
// or a clip outside it.
bool BeginTilePass(int buffer, const Rect& clip, TilePass* pass);
// Draws tile (x, y) when the local player has explored it: its base layer
// and the edge overlays of its neighbours.
void DrawTile(TilePass* pass, int x, int y);
// One layer of a tile: texture through the tile's shape, an overlay pattern
// unless selector is kBaseLayer, faded toward the unexplored neighbours of
// mask (bit i for neighbour i, N first, clockwise), raise pixels down (a
// negative raise draws higher).
void DrawTileLayer(TilePass* pass, int x, int y, int texture, int selector, int mask, int raise);

// Slope bytes above 19 met while drawing (each drawn as shape 0).
uint32_t BadSlopeCount();

}  // namespace vantor
