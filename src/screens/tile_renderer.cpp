/*
 * Turns explored map tiles into palette pixels of a draw buffer. BeginTilePass loads the surface,
 * shade tables, textures, shapes and projection into the shared g_pass, so it must have returned
 * true before DrawTile or DrawTileLayer runs, and two passes cannot be interleaved. DrawTile reads
 * the neighbours' terrain and explored bits, then calls DrawTileLayer for the base and for each
 * edge that a higher-priority terrain covers. DrawTileLayer projects and clips the shape and hands
 * each visible row to DrawPlainRow or DrawBlendedRow. The highlight and the bad slope count live
 * in g_renderer and outlast a pass.
 */
#include "screens/tile_renderer.hpp"

#include <algorithm>
#include <array>

#include "base/guard.hpp"
#include "base/heartbeat.hpp"
#include "base/shading.hpp"
#include "objects/building_placement.hpp"
#include "objects/current_player.hpp"
#include "objects/tile_map.hpp"
#include "screens/map_tiles.hpp"
#include "screens/map_view.hpp"

namespace vantor {

namespace {

constexpr int kHighlightWideLevel = 100;
constexpr int kFogDepth = 64;
// Even indices are the edge neighbours N, E, S, W and odd ones the corners. DrawTile's 2 * k, the
// bits of the fog mask and the distances in FogLevel all rely on this order.
constexpr int kNeighbourX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kNeighbourY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
// The same neighbours as offsets in the tile array.
constexpr int kNeighbourOffset[8] = {-256, -255, 1, 257, 256, 255, -1, -257};

// The highlight's centre is read while tiles are drawn, but its level is turned into a distance
// only by BeginTilePass, so change the highlight between passes, not during one.
struct RendererState {
    bool highlight = false;
    int highlight_x = 0;
    int highlight_y = 0;
    int highlight_level = 0;
    uint32_t bad_slopes = 0;
};

RendererState g_renderer;

// What stays the same through a pass, looked up once.
struct PassContext {
    uint8_t* pixels = nullptr;
    int pitch = 0;
    int origin_x = 0;  // the surface's extent corner
    int origin_y = 0;
    int zoom = 1;
    int player = 0;
    const MapTile* tiles = nullptr;
    int highlight_distance = -1;
    // The shade table of each facet for the three brightness biases: none,
    // the highlight and the border.
    const uint8_t* facet_tables[3][kFacetCount] = {};
    const uint8_t* textures[kTerrainTextures] = {};
    // The zoom's 20 shapes and the rows and texels they index.
    const TileShape* shapes = nullptr;
    const TileShapeRow* rows = nullptr;
    const uint16_t* texels = nullptr;
    // The projection of a tile corner: (2x + 2y) and (-x + y - h) in tiles,
    // shifted by 7 - (9 - zoom) and rounded, plus the view offset.
    int shift = 0;
    int offset_x = 0;
    int offset_y = 0;
};

PassContext g_pass;

// There is no bounds check: x and y must be on the map.
const MapTile& TileOf(int x, int y) {
    return g_pass.tiles[y * kMapSide + x];
}

bool Explored(int x, int y) {
    return (TileOf(x, y).explored >> g_pass.player & 1) != 0;
}

// A tile corner's projection, c in tiles (128 map units): 128 c / 2^shift
// rounded half away from zero, as ProjectMapPoint rounds.
int ProjectCorner(int c) {
    // Negative values are negated first because a plain shift would round their halves the other
    // way. With shift 8, c = 3 gives (384 + 128) >> 8 = 2 and c = -3 gives -2, where shifting -384
    // + 128 directly would give -1.
    const int g = 1 << g_pass.shift;
    const int v = c * kTileUnits;
    return v >= 0 ? (v + g / 2) >> g_pass.shift : -((-v + g / 2) >> g_pass.shift);
}

// The shape number of a slope byte: above 19 it is drawn flat, counted.
int ShapeOfSlope(uint8_t slope) {
    const int shape = slope & kTileSlopeMask;
    if (shape > kLastSlopeShape) {
        ++g_renderer.bad_slopes;
        CountAnomaly();
        // Shape 0 keeps the index inside the zoom's shapes.
        return 0;
    }
    return shape;
}

// Indexed by the result of BrightnessBias, in the same order as the first index of facet_tables.
constexpr int kBiases[3] = {0, kHighlightBias, kBorderBias};

// Which brightness bias the tile (x, y) of shape shape takes: 0 none, 1 the
// highlight, 2 the border.
int BrightnessBias(int x, int y, int shape) {
    // The border is tested first, so a highlighted tile there still comes out dark.
    if (x < kBorderNear || y < kBorderNear || x >= kBorderFar || y >= kBorderFar) return 2;
    if (g_pass.highlight_distance >= 0 && shape == 0 &&
        IsWithinDistance(g_pass.highlight_distance, g_renderer.highlight_x, g_renderer.highlight_y,
                         x, y) != 0)
        return 1;
    return 0;
}

// The fog level 0..64 of the texel (u, v) of a tile with unexplored
// neighbours mask.
int FogLevel(int mask, int u, int v) {
    // a and b are the texel's place inside its 32 by 32 tile, and each entry is the distance to
    // the side or corner shared with that neighbour. The nearest unexplored one decides, at 8
    // levels a texel: with only N unexplored, a = 0 gives 0, a = 3 gives 24, and from a = 8 on the
    // tile has its full 64.
    const int a = v & 31;
    const int b = u & 31;
    const int distance[8] = {a, 32 - b + a, 32 - b, 64 - b - a, 32 - a, 32 - a + b, b, b + a};
    int f = kFogDepth;
    for (int i = 0; i < 8; ++i) {
        if ((mask >> i & 1) != 0) f = std::min(f, distance[i]);
    }
    return std::min(8 * f, kFogDepth);
}

// The mask coordinates of texel (u, v) for an edge turned by quarter
// (selector bits 6..7).
void TurnMask(int quarter, int u, int v, int* mu, int* mv) {
    // Each turn brings the tile's own edge onto mask row 0, so one set of patterns serves all four
    // sides. For the east edge (quarter 1), x = 31, y = 5 becomes mu = 5, mv = 0.
    const int x = u & 31;
    const int y = v & 31;
    switch (quarter) {
        case 1:
            *mu = y;
            *mv = 31 - x;
            break;
        case 2:
            *mu = 31 - x;
            *mv = 31 - y;
            break;
        case 3:
            *mu = 31 - y;
            *mv = x;
            break;
        default:
            *mu = x;
            *mv = y;
            break;
    }
}

// One row of texels of a base layer of a tile with every neighbour explored:
// a texture lookup and a shade table per pixel.
void DrawPlainRow(uint8_t* out, const uint16_t* words, int count, int base, const uint8_t* texture,
                  const uint8_t* const tables[2]) {
    for (int t = 0; t < count; ++t) {
        const int w = words[t];
        // The sum holds u in its low bits and v from bit 8 up. The facet flag in bit 15 and the
        // sign bits above it drop out in the masks below.
        const int s = base + static_cast<int16_t>(w);
        // Shifting right by 2 turns v * 256 into v * 64, the texture's row offset. A word of
        // 0x0503 with base 32 gives s = 0x0523, so u = 35, v = 5 and index 320 + 35 = 355.
        out[t] = tables[w >> 15][texture[((s >> 2) & 0xFC0) | (s & 63)]];
    }
}

// Widens drawn by the Rect {x0, y0, x1, y1} (not empty).
void AddCovered(Rect* drawn, int x0, int y0, int x1, int y1) {
    // An empty Rect is replaced rather than merged, so that its corners cannot stretch the union.
    if (IsRectEmpty(*drawn)) {
        *drawn = Rect{static_cast<int16_t>(x0), static_cast<int16_t>(y0), static_cast<int16_t>(x1),
                      static_cast<int16_t>(y1)};
        return;
    }
    drawn->x0 = static_cast<int16_t>(std::min<int>(drawn->x0, x0));
    drawn->y0 = static_cast<int16_t>(std::min<int>(drawn->y0, y0));
    drawn->x1 = static_cast<int16_t>(std::max<int>(drawn->x1, x1));
    drawn->y1 = static_cast<int16_t>(std::max<int>(drawn->y1, y1));
}

// What stays the same for all rows of one layer. edge_mask is null for the base layer, which never
// reads it.
struct LayerRow {
    int selector;
    int mask;
    const uint8_t* edge_mask;
};

// One row of texels with an overlay pattern and/or fog.
void DrawBlendedRow(uint8_t* out, const uint16_t* words, int count, int base,
                    const uint8_t* texture, const uint8_t* const tables[2], const LayerRow& layer) {
    // kBaseLayer must be ruled out before the selector is decoded, as its bits would also read as
    // a quarter and a pattern. Overlay selectors from DrawTile reach 3 * 64 + 7 = 199 at most.
    const bool overlay = layer.selector != kBaseLayer;
    const int quarter = (layer.selector >> 6) & 3;
    // Each mask byte packs eight patterns, one a bit.
    const int bit = layer.selector & 7;
    for (int t = 0; t < count; ++t) {
        const int w = words[t];
        const int s = base + static_cast<int16_t>(w);
        const int u = s & 63;
        const int v = (s >> 8) & 63;
        if (overlay) {
            int mu = 0;
            int mv = 0;
            TurnMask(quarter, u, v, &mu, &mv);
            // A skipped texel keeps the pixel of the layers below, which is why the base layer has
            // to be drawn first.
            if ((layer.edge_mask[mv * kEdgeMaskSize + mu] >> bit & 1) == 0) continue;
        }
        uint8_t c = tables[w >> 15][texture[v * kTerrainTextureSize + u]];
        if (layer.mask != 0) {
            const int f = FogLevel(layer.mask, u, v);
            // Fog is applied to the already shaded colour, and level 0 takes the ground colour
            // outright so the tile meets undrawn land without a seam.
            c = f <= 0 ? static_cast<uint8_t>(kMapGroundColour) : GetShadeTable(f)[c];
        }
        out[t] = c;
    }
}

// The texture of each terrain byte 0..63 (class in bits 0..2, sub-type in
// 3..5); -1 for land of a sub-type without one.
constexpr int kUnknownLandTexture = 15;
constexpr std::array<int8_t, 64> MakeTextureTable() {
    std::array<int8_t, 64> table{};
    constexpr int8_t kLand[8] = {-1, 4, 12, 13, -1, 14, 7, -1};
    for (int terrain = 0; terrain < 64; ++terrain) {
        const int cls = terrain & 7;
        const int sub = terrain >> 3;
        int texture = cls;
        // Sub-types other than 6 use only their low two bits: sub-type 5 gives 8 + 1 = 9.
        if (cls == kTerrainFlowing) texture = sub == 6 ? 7 : 8 + (sub & 3);
        if (cls == kTerrainLand) texture = kLand[sub];
        if (cls == kTerrainMountains) texture = sub == 6 ? 7 : 6;
        table[static_cast<size_t>(terrain)] = static_cast<int8_t>(texture);
    }
    return table;
}
constexpr std::array<int8_t, 64> kTextureOfTerrain = MakeTextureTable();

}  // namespace

int TerrainTexture(int terrain) {
    if (terrain >= 64 || terrain < 0) {
        CountAnomaly();
        // Masking also brings negative values into the table's range: -1 becomes 63. Such a value
        // can count a second anomaly below if its entry has no texture.
        terrain &= 63;
    }
    const int texture = kTextureOfTerrain[static_cast<size_t>(terrain)];
    if (texture >= 0) return texture;
    CountAnomaly();
    return kUnknownLandTexture;
}

bool IsRaisedTexture(int texture) {
    return texture == 12 || texture == 13;
}

int RaiseForZoom(int zoom) {
    // Doubles with each zoom step: 2 pixels at zoom 4, 4 at zoom 5.
    return zoom > 3 ? 1 << (zoom - 3) : 0;
}

int OverlayPriority(int terrain) {
    // 1000 lies above any terrain byte. The two tie with each other, so neither is laid over the
    // other.
    return (terrain == 20 || terrain == 22) ? 1000 : terrain;
}

int EdgeMaskVariant(int selector, int x, int y) {
    // Depends only on the layer and the tile, so a redraw picks the same pattern again. Selector
    // 64 at (10, 20) gives 1102 % 7 = 3, variant 2.
    const int v = (selector * 13 + 5 * x + 11 * y) % 7;
    return v == 0 ? 0 : v <= 2 ? 1 : 2;
}

void SetRangeHighlight(int tile_x, int tile_y, int level) {
    if (level < 0) {
        // The centre and level stay stored; GetRangeHighlight still hands out the old centre but
        // reports level -1.
        g_renderer.highlight = false;
        return;
    }
    g_renderer.highlight = true;
    g_renderer.highlight_x = tile_x;
    g_renderer.highlight_y = tile_y;
    g_renderer.highlight_level = level == kHighlightWideLevel ? 1 : level;
}

bool GetRangeHighlight(int* tile_x, int* tile_y, int* level) {
    if (tile_x != nullptr) *tile_x = g_renderer.highlight_x;
    if (tile_y != nullptr) *tile_y = g_renderer.highlight_y;
    if (level != nullptr) *level = g_renderer.highlight ? g_renderer.highlight_level : -1;
    return g_renderer.highlight;
}

// Counted per layer, not per tile, and before clipping: a bad tile with two overlays adds three.
// Nothing here resets it.
uint32_t BadSlopeCount() {
    return g_renderer.bad_slopes;
}

bool BeginTilePass(int buffer, const Rect& clip, TilePass* pass) {
    *pass = TilePass{};
    pass->buffer = buffer;
    pass->drawn = EmptyRect();
    const DrawBuffer* surface = GetDrawBuffer(buffer);
    g_pass.tiles = GetMapTiles();
    // A missing surface or map counts as an anomaly, while an empty clip below is an ordinary
    // false. After either, g_pass may still hold values of an earlier pass, so nothing may be
    // drawn.
    if (surface == nullptr || surface->pixels == nullptr || g_pass.tiles == nullptr) {
        CountAnomaly();
        return false;
    }
    // Layers clip only against this Rect, so the intersection is what keeps their writes inside
    // the surface.
    const Rect inside = IntersectRect(clip, surface->extent);
    if (IsRectEmpty(inside)) return false;
    pass->clip = inside;
    g_pass.pixels = surface->pixels;
    g_pass.pitch = surface->pitch;
    g_pass.origin_x = surface->extent.x0;
    g_pass.origin_y = surface->extent.y0;
    g_pass.zoom = std::clamp(MapZoomLevel, kMinZoom, kMaxZoom);
    g_pass.player = GetCurrentPlayer();
    g_pass.highlight_distance =
        g_renderer.highlight ? MaxBuildingDistForLevel(g_pass.player, g_renderer.highlight_level)
                             : -1;
    const TileShapes& set = GetTileShapes();
    // Points at the zoom's own block, so a shape number indexes it directly. Rows and texels are
    // shared by all zooms and are indexed from the start of their arrays.
    g_pass.shapes = &set.shapes[static_cast<size_t>((g_pass.zoom - 1) * kShapesPerZoom)];
    g_pass.rows = set.rows.data();
    g_pass.texels = set.texels.data();
    g_pass.shift = 9 - g_pass.zoom;
    g_pass.offset_x = GetViewOffsetX();
    g_pass.offset_y = GetViewOffsetY();
    for (int t = 0; t < kTerrainTextures; ++t)
        g_pass.textures[t] = GetTerrainTexture(t);
    // Facet 0 with brightness 64, for example, gets levels 64, 96 and 14 for the three biases.
    for (int b = 0; b < 3; ++b)
        for (int f = 0; f < kFacetCount; ++f)
            g_pass.facet_tables[b][f] =
                GetShadeTable(std::min(kFacetBrightness[f] + kBiases[b], 128));
    return true;
}

void DrawTile(TilePass* pass, int x, int y) {
    if (!Explored(x, y)) return;
    // The eight neighbours, N first and clockwise: their terrain (-1 off the
    // map) and which of them the player has not explored.
    int terrain_of[8];
    int mask = 0;
    // Inner tiles have all eight neighbours on the map and can use the array offsets unchecked.
    if (x > 0 && y > 0 && x < kMapSide - 1 && y < kMapSide - 1) {
        const MapTile* here = &TileOf(x, y);
        for (int i = 0; i < 8; ++i) {
            const MapTile& n = here[kNeighbourOffset[i]];
            terrain_of[i] = n.terrain;
            mask |= ((n.explored >> g_pass.player & 1) ^ 1) << i;
        }
    } else {
        for (int i = 0; i < 8; ++i) {
            const int nx = x + kNeighbourX[i];
            const int ny = y + kNeighbourY[i];
            // A neighbour off the map keeps -1 and leaves its mask bit clear, so it neither
            // overlays the tile nor fogs it.
            terrain_of[i] = -1;
            if (!IsOnMap(nx, ny)) continue;
            const MapTile& n = TileOf(nx, ny);
            terrain_of[i] = n.terrain;
            mask |= ((n.explored >> g_pass.player & 1) ^ 1) << i;
        }
    }
    const int terrain = TileOf(x, y).terrain;
    const int texture = TerrainTexture(terrain);
    const int lift = RaiseForZoom(g_pass.zoom);
    const int raise = IsRaisedTexture(texture) ? -lift : 0;
    DrawTileLayer(pass, x, y, texture, kBaseLayer, mask, raise);
    if (y == 0) return;
    const int own = OverlayPriority(terrain);
    for (int k = 0; k < 4; ++k) {
        const int other = terrain_of[2 * k];
        // The comparison is strict, so of two adjacent tiles at most one is laid over the other,
        // and equal terrain gets no edge.
        if (other < 0 || OverlayPriority(other) <= own) continue;
        int selector = k * 64;
        // The low bits tell which places next to this side hold the same terrain byte: the corner
        // before it, the corner after it and the next side clockwise. For the east side with NE
        // and S alike but not SE, the selector is 64 + 1 + 4 = 69.
        if (terrain_of[(2 * k + 7) % 8] == other) selector += 1;
        if (terrain_of[2 * k + 1] == other) selector += 2;
        if (terrain_of[(2 * k + 2) % 8] == other) selector += 4;
        const int texture2 = TerrainTexture(other);
        if (IsRaisedTexture(texture2) && lift != 0) {
            // Texture 0 goes down unraised first, because the raised copy sits lift pixels higher
            // and would leave a strip uncovered at its lower edge.
            DrawTileLayer(pass, x, y, 0, selector, mask, 0);
            DrawTileLayer(pass, x, y, texture2, selector, mask, -lift);
        } else {
            // Uses the tile's own raise, so the edge stays aligned with a raised base.
            DrawTileLayer(pass, x, y, texture2, selector, mask, raise);
        }
    }
}

void DrawTileLayer(TilePass* pass, int x, int y, int texture, int selector, int mask, int raise) {
    const MapTile& tile = TileOf(x, y);
    const int sx = ProjectCorner(2 * (x + y)) + g_pass.offset_x;
    // Screen y grows downward, so height is subtracted. At zoom 3 a tile at (10, 20) with height 3
    // lies at (120, 14) before the view offset.
    const int sy = ProjectCorner(y - x - tile.height) + g_pass.offset_y + raise;
    const int shape_number = ShapeOfSlope(tile.slope);
    const TileShape& shape = g_pass.shapes[shape_number];
    const int box_x = sx - shape.origin_x;
    const int box_y = sy - shape.origin_y;
    const Rect& clip = pass->clip;
    if (box_x >= clip.x1 || box_y >= clip.y1 || box_x + shape.width <= clip.x0 ||
        box_y + shape.rows <= clip.y0)
        return;
    // Covers the shape's clipped box, which can be larger than the pixels written, since rows may
    // be shorter and edge masks skip texels.
    AddCovered(&pass->drawn, std::max<int>(box_x, clip.x0), std::max<int>(box_y, clip.y0),
               std::min<int>(box_x + shape.width, clip.x1),
               std::min<int>(box_y + shape.rows, clip.y1));
    const uint8_t* const* facets = g_pass.facet_tables[BrightnessBias(x, y, shape_number)];
    const uint8_t* const tables[2] = {facets[shape.facet_first], facets[shape.facet_second]};
    // A tile spans 32 of the texture's 64 texels each way, so the texture repeats every two tiles:
    // an odd x adds 32 to u and an odd y adds 32 to v.
    const int base = (((32 * y) & 63) << 8) + ((32 * x) & 63);
    const uint8_t* texels = g_pass.textures[texture & (kTerrainTextures - 1)];
    const bool overlay = selector != kBaseLayer;
    const LayerRow layer{selector, mask,
                         overlay ? GetEdgeMask(EdgeMaskVariant(selector, x, y)) : nullptr};
    const bool plain = !overlay && mask == 0;
    const int first_row = std::max(0, clip.y0 - box_y);
    const int last_row = std::min<int>(shape.rows, clip.y1 - box_y);
    for (int j = first_row; j < last_row; ++j) {
        const TileShapeRow& row = g_pass.rows[shape.first_row + static_cast<uint32_t>(j)];
        int X = box_x + row.start;
        int n = row.count;
        const uint16_t* words = g_pass.texels + row.first;
        // Past this test at least one texel of the row is visible, so n stays positive through the
        // trimming below.
        if (X + n <= clip.x0 || X >= clip.x1) continue;
        if (X < clip.x0) {
            // The texel pointer moves along with X, or the texture would slide at the clip's left
            // edge. With X = -3, n = 10 and clip.x0 = 0, three words are skipped and seven are
            // left.
            words += clip.x0 - X;
            n -= clip.x0 - X;
            X = clip.x0;
        }
        n = std::min(n, clip.x1 - X);
        uint8_t* out = g_pass.pixels +
                       static_cast<ptrdiff_t>(box_y + j - g_pass.origin_y) * g_pass.pitch +
                       (X - g_pass.origin_x);
        if (plain) {
            DrawPlainRow(out, words, n, base, texels, tables);
        } else {
            DrawBlendedRow(out, words, n, base, texels, tables, layer);
        }
    }
}

}  // namespace vantor
