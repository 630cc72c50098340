// "MAPTILES.DAT": the tile renderer's 160 pre-rasterised tile shapes, one per
// slope shape (0..19) and zoom (1..8), rasterised from the planar facets of
// each slope shape.
//
// Geometry. A tile's surface over its square (fx, fy in [0, 128) map units
// from its corner) is one plane, or two planes split along a diagonal, each
// z = a fx + b fy + c relative to the corner's height (a, b in -1..1): the
// heights the renderer's GetTerrainHeightAt gives. The projection takes a
// point to ((2x + 2y) / g, (-x + y - z) / g) pixels, g = 2^(9 - zoom), from
// the tile's reference point (its corner at its height).
//
// A pixel belongs to the tile when the point of a facet under its centre
// lies in [0, 128) on both axes and on that facet's side of the split; of
// two such facets the one nearer the viewer (the larger fy - fx) shows. At
// zooms 2..8 the tiles of flat ground therefore cover the plane once. Its
// texel is that point / 4, with bit 15 on the second facet. A facet seen
// edge-on (the plane fy - fx) covers no pixel. At zoom 1 a shape is the
// reference pixel and the one below it, showing texel (16, 16) of the first
// facet that is not seen edge-on.
//
// Facet index: 0 for a flat facet, else 1..8 by the downhill direction N,
// NE, E, SE, S, SW, W, NW (N toward -y), so light falls from the north.
//
// The file: u32 L, then L bytes: 160 u32 offsets (entry (zoom - 1) x 20 +
// shape, from the start of the L bytes), then the shapes in that order: s16
// width, rows, origin x, origin y, facets (high byte the first facet's
// index, low byte the second's), then per row s16 R = (start << 8) | count
// and count texel words (dv << 8) + du.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "mkdata/diagnostics.hpp"
#include "mkdata/member.hpp"

namespace vantor::mkdata {

constexpr int kSlopeShapes = 20;
constexpr int kZoomLevels = 8;
constexpr size_t kMapTilesBufferLimit = 886300;
constexpr int kMaxRowTexels = 255;
constexpr int kMaxRowStart = 127;

// z = a fx + b fy + c (map units, relative to the tile's corner).
struct Facet {
    int a = 0;
    int b = 0;
    int c = 0;
};

enum class Split {
    kNone,  // one plane (first)
    kAnti,  // first where fx + fy < 128
    kMain,  // first where fx > fy
};

struct SlopeGeometry {
    Split split = Split::kNone;
    Facet first;
    Facet second;
};

SlopeGeometry GeometryOfSlope(int shape);
// The facet index of a plane: 0 flat, 1..8 by downhill direction.
int FacetIndex(const Facet& facet);

// One rasterised shape: a box of width x rows pixels with the reference
// point at (origin x, origin y); per row the first member column and the
// texel words.
struct ShapeRow {
    int start = 0;
    std::vector<uint16_t> texels;
};
struct RasterShape {
    int width = 0;
    int rows = 0;
    int origin_x = 0;
    int origin_y = 0;
    int facet_first = 0;
    int facet_second = 0;
    std::vector<ShapeRow> row_list;
};

// The pixel rule for one pixel (px, py) relative to the reference point at
// a zoom 2..8: the texel word, or none when the pixel is not the tile's.
std::optional<uint16_t> ShapePixel(int shape, int zoom, int px, int py);
RasterShape RasteriseShape(int shape, int zoom, Diagnostics& diagnostics);

// The whole file.
std::vector<uint8_t> EncodeMapTiles(Diagnostics& diagnostics);
Member MakeMapTilesMember(Diagnostics& diagnostics);

}  // namespace vantor::mkdata
