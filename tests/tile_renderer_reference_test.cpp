// The tile renderer against a slow reference: the reference draws the same
// map pixel by pixel straight from the projection and the tiles' planes (the
// heights GetTerrainHeightAt gives), without the shapes of "MAPTILES.DAT";
// the renderer draws from the shapes mkdata rasterised, read through the
// game's own reader. Both must agree on every pixel and on the Rect drawn,
// over random small maps, explored bits, zooms, offsets, clips and tile
// limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/drawing.hpp"
#include "base/guard.hpp"
#include "base/screen.hpp"
#include "base/shading.hpp"
#include "mkdata/map_tiles.hpp"
#include "objects/building_placement.hpp"
#include "objects/current_player.hpp"
#include "objects/tile_map.hpp"
#include "screens/map_area.hpp"
#include "screens/map_tiles.hpp"
#include "screens/map_view.hpp"
#include "screens/tile_renderer.hpp"

namespace vantor {
namespace {

constexpr int kW = kScreenWidth;
constexpr int kH = kScreenHeight;
constexpr int kPlayer = 2;
// Entry 0 is the flat brightness. Entries 1 to 8 are picked by the direction of descent, in the
// neighbour order of kX and kY in BrightnessOf.
constexpr int kBrightness[10] = {64, 80, 76, 56, 52, 40, 44, 52, 72, 0};

using Pixels = std::vector<uint8_t>;

// ---- the reference's geometry, from the height table ----

struct Plane {
    // The height over the tile is a * fx + b * fy + c, with fx and fy running from 0 to 128 across
    // it. Slopes come out as whole numbers because a step of height is 128 as well.
    int a = 0;
    int b = 0;
    int c = 0;
};

enum class Split { kSingle, kAnti, kMain };

// Tells along which diagonal a shape folds. FirstSide turns the answer into a test for each point,
// and PlanesOf picks matching corners, so the three must agree on which half is the first.
Split SplitOf(int shape) {
    switch (shape) {
        case 1:
        case 6:
        case 7:
        case 8:
        case 14:
            return Split::kAnti;  // max/min of fx + fy
        case 2:
        case 4:
        case 9:
        case 11:
        case 13:
            return Split::kMain;  // max/min/abs of fx - fy
        default:
            return Split::kSingle;
    }
}

// The planes through the corners of each half, heights from the game's
// height table.
std::pair<Plane, Plane> PlanesOf(int shape) {
    // For an anti split the first half holds corner (0, 0) and the second holds (128, 128); for a
    // main split the first half is fx > fy. With only corner (0, 0) raised by 128, first is a =
    // -1, b = -1, c = 128 and second is flat at 0.
    auto h = [shape](int fx, int fy) { return TerrainHeightOffset(shape, fx, fy); };
    const int h00 = h(0, 0), h10 = h(128, 0), h01 = h(0, 128), h11 = h(128, 128);
    Plane first{(h10 - h00) / 128, (h01 - h00) / 128, h00};
    Plane second = first;
    if (SplitOf(shape) == Split::kAnti) {
        second.a = (h11 - h01) / 128;
        second.b = (h11 - h10) / 128;
        second.c = h11 - 128 * second.a - 128 * second.b;
    } else if (SplitOf(shape) == Split::kMain) {
        // Here both halves contain corner (0, 0), so both keep c = h00. The first runs along the
        // fy = 0 edge and then up the fx = 128 edge; the second goes by the other two edges.
        first.b = (h11 - h10) / 128;
        second.b = (h01 - h00) / 128;
        second.a = (h11 - h01) / 128;
        second.c = h00;
    }
    return {first, second};
}

int BrightnessOf(const Plane& p) {
    constexpr int kX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    constexpr int kY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    // The plane falls towards (-a, -b), so that direction is looked up: a = 1, b = 0 falls towards
    // (-1, 0), which is i = 6 and gives kBrightness[7] = 52. A flat plane matches no direction and
    // takes entry 0.
    for (int i = 0; i < 8; ++i)
        if (kX[i] == -p.a && kY[i] == -p.b) return kBrightness[i + 1];
    return kBrightness[0];
}

// One pixel of a tile's picture: px and py count from the projected corner (0, 0), du and dv are
// the texel within the tile's 32 by 32 part of the texture, and second says which half's
// brightness applies.
struct Member {
    int px, py, du, dv;
    bool second;
};
struct Footprint {
    std::vector<Member> members;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // bounding box, exclusive ends
    int brightness[2] = {64, 64};
};

// The point of plane p under the pixel centre, by Cramer's rule on
// 2fx + 2fy = g X and (-1 - a) fx + (1 - b) fy = g Y + c, X = px + 1/2,
// Y = py + 1/2; numerators over e = 4 (2 + a - b).
struct Solution {
    bool hit = false;
    int64_t nx = 0, ny = 0, e = 0;
};
// Example: flat plane, g = 64, pixel (3, 0). P = 448 and Q = 64 give nx = 320, ny = 576, e = 8, so
// the point is fx = 40, fy = 72. Check: 2 * 40 + 2 * 72 = 224 = 64 * 3.5.
Solution Solve(const Plane& p, int g, int px, int py) {
    Solution s;
    const int64_t det = 2 * (2 + p.a - p.b);
    // The determinant is zero when a = -1 and b = 1: the plane is seen edge-on, projects to a line
    // and covers no pixel.
    if (det == 0) return s;
    const int64_t P = int64_t{g} * (2 * px + 1);  // 2 g X
    const int64_t Q = int64_t{g} * (2 * py + 1);  // 2 g Y
    s.nx = P * (1 - p.b) - 2 * Q - 4 * int64_t{p.c};
    s.ny = 2 * Q + 4 * int64_t{p.c} + P * (1 + p.a);
    s.e = 2 * det;
    // The tests below and in FirstSide multiply by e instead of dividing, which keeps their
    // direction only while e is positive.
    if (s.e < 0) {
        s.nx = -s.nx;
        s.ny = -s.ny;
        s.e = -s.e;
    }
    // The range is half open, so a pixel centre exactly on an edge shared by two level tiles
    // belongs to just one of them.
    s.hit = s.nx >= 0 && s.nx < 128 * s.e && s.ny >= 0 && s.ny < 128 * s.e;
    return s;
}

// Expects a solution with positive e. Points on the fold itself go to the second half, because
// both comparisons are strict.
bool FirstSide(Split split, const Solution& s) {
    if (split == Split::kAnti) return s.nx + s.ny < 128 * s.e;
    if (split == Split::kMain) return s.nx > s.ny;
    return true;
}

Footprint MakeFootprint(int shape, int zoom) {
    Footprint f;
    const auto [first, second] = PlanesOf(shape);
    const Split split = SplitOf(shape);
    f.brightness[0] = BrightnessOf(first);
    f.brightness[1] = BrightnessOf(split == Split::kSingle ? first : second);
    auto edge_on = [](const Plane& p) { return 2 + p.a - p.b == 0; };
    // At the smallest zoom a tile is not solved pixel by pixel: it is two fixed pixels, one above
    // the other, showing the middle texel (16, 16). They take the first half's brightness unless
    // that half is edge-on, as in shape 13, and nothing is drawn when no half faces the viewer.
    if (zoom == 1) {
        bool use_second = false;
        if (edge_on(first)) {
            if (split == Split::kSingle || edge_on(second)) return f;
            use_second = true;
        }
        f.members = {{0, 0, 16, 16, use_second}, {0, 1, 16, 16, use_second}};
    } else {
        // Map units per pixel, from 128 at zoom 2 down to 2 at zoom 8. A tile is 512 / g pixels
        // wide, so 4 and 256 pixels at these two zooms.
        const int g = 1 << (9 - zoom);
        int min_y = 0, max_y = 0;
        for (int fy : {0, 128})
            for (int fx : {0, 128}) {
                // The corners bound the vertical extent, since each half is a plane. The division
                // truncates towards zero, so the scan below adds two rows at each end; Solve
                // rejects the surplus pixels.
                const int sy = (-fx + fy - TerrainHeightOffset(shape, fx, fy)) / g;
                min_y = std::min(min_y, sy);
                max_y = std::max(max_y, sy);
            }
        for (int py = min_y - 2; py <= max_y + 2; ++py) {
            for (int px = -1; px <= 512 / g + 1; ++px) {
                Solution a = Solve(first, g, px, py);
                a.hit = a.hit && FirstSide(split, a);
                Solution b;
                if (split != Split::kSingle) {
                    b = Solve(second, g, px, py);
                    b.hit = b.hit && !FirstSide(split, b);
                }
                // On a folded shape both halves can cover one pixel. The one with the larger fy -
                // fx is nearer the viewer and wins, the same order in which Draw paints tiles.
                // Cross-multiplying the positive denominators keeps the comparison exact, and a
                // tie stays with the first half.
                if (a.hit && b.hit && (b.ny - b.nx) * a.e > (a.ny - a.nx) * b.e) a.hit = false;
                const Solution* s = a.hit ? &a : b.hit ? &b : nullptr;
                if (s == nullptr) continue;
                // Four map units make one texel, so fx = 40, fy = 72 becomes du = 10, dv = 18. A
                // hit lies in [0, 128), which keeps both within 0 to 31.
                f.members.push_back({px, py, static_cast<int>(s->nx / (4 * s->e)),
                                     static_cast<int>(s->ny / (4 * s->e)), s == &b});
            }
        }
    }
    if (f.members.empty()) return f;
    // The box starts from a real member, not from (0, 0), because a raised shape need not cover
    // its own anchor. An unneeded origin would enlarge the Rect that Draw returns.
    f.x0 = f.x1 = f.members[0].px;
    f.y0 = f.y1 = f.members[0].py;
    for (const Member& m : f.members) {
        f.x0 = std::min(f.x0, m.px);
        f.y0 = std::min(f.y0, m.py);
        f.x1 = std::max(f.x1, m.px + 1);
        f.y1 = std::max(f.y1, m.py + 1);
    }
    return f;
}

// Each shape and zoom is worked out once per process. The returned reference stays valid while
// more entries are added, since std::map does not move its elements.
const Footprint& FootprintOf(int shape, int zoom) {
    static std::map<std::pair<int, int>, Footprint> cache;
    auto it = cache.find({shape, zoom});
    if (it == cache.end())
        it = cache.emplace(std::make_pair(shape, zoom), MakeFootprint(shape, zoom)).first;
    return it->second;
}

// ---- the reference renderer ----

struct Art {
    Pixels textures;  // 16 x 4096
    Pixels tables;    // 32 x 256
    // Each byte packs eight one-bit masks for the same texel; the low three bits of the selector
    // choose the bit.
    Pixels masks;     // 3 x 1024
};

struct Highlight {
    bool on = false;
    int x = 0, y = 0, level = 0;
};

// Paints with the painter's algorithm, with no shortcut for hidden pixels. It reads the tile map
// and the view offset from the game's globals, so both must be set, and the view's zoom must equal
// zoom_, before Draw is called.
class Reference {
  public:
    Reference(const Art& art, int zoom, Highlight highlight)
        : art_(art), zoom_(zoom), highlight_(highlight) {}

    // rect cuts pixels, while limit only chooses tiles, whose pixels may reach beyond it. The
    // result is the union of the tiles' clipped boxes, or the empty Rect if rect misses the
    // screen.
    Rect Draw(Pixels& screen, const Rect* rect, const Rect* limit) {
        Rect clip{0, 0, kW, kH};
        if (rect != nullptr) clip = IntersectRect(clip, *rect);
        drawn_ = EmptyRect();
        if (IsRectEmpty(clip)) return drawn_;
        clip_ = clip;
        int xs[4] = {clip.x0, clip.x1, clip.x1, clip.x0};
        int ys[4] = {clip.y0, clip.y0, clip.y1, clip.y1};
        int tx0 = 1 << 20, ty0 = 1 << 20, tx1 = -(1 << 20), ty1 = -(1 << 20);
        for (int i = 0; i < 4; ++i) {
            ScreenToMap(&xs[i], &ys[i]);
            tx0 = std::min(tx0, xs[i] / 128);
            tx1 = std::max(tx1, xs[i] / 128);
            ty0 = std::min(ty0, ys[i] / 128);
            ty1 = std::max(ty1, ys[i] / 128);
        }
        // One tile of margin on each side. The upper bound is 254 because the last row and column
        // are never drawn.
        tx0 = std::max(tx0 - 1, 0);
        ty0 = std::max(ty0 - 1, 0);
        tx1 = std::min(tx1 + 1, 254);
        ty1 = std::min(ty1 + 1, 254);
        if (limit != nullptr) {
            // limit has exclusive ends, so this too leaves one tile of margin on each side: x0 =
            // 122, x1 = 125 allows tiles 121 to 125.
            tx0 = std::max(tx0, limit->x0 - 1);
            ty0 = std::max(ty0, limit->y0 - 1);
            tx1 = std::min(tx1, static_cast<int>(limit->x1));
            ty1 = std::min(ty1, static_cast<int>(limit->y1));
        }
        // Back to front: a tile's screen y grows with y - x, so the neighbours in front, at x - 1
        // and y + 1, come later and overwrite what they hide.
        for (int y = ty0; y <= ty1; ++y)
            for (int x = tx1; x >= tx0; --x)
                Tile(screen, x, y);
        return drawn_;
    }

  private:
    static const MapTile& At(int x, int y) { return GetMapTiles()[y * 256 + x]; }
    static bool Seen(int x, int y) { return (At(x, y).explored >> kPlayer & 1) != 0; }

    static int TextureOf(int terrain) {
        // The low three bits choose the class and the next three a variant of it. Terrain 20 is
        // class 4, variant 2 and gives texture 12; terrain 28 is class 4, variant 3 and gives 13.
        // These two are the textures that Tile lifts.
        const int cls = terrain & 7, sub = (terrain >> 3) & 7;
        if (cls == 3) return sub == 6 ? 7 : 8 + (sub & 3);
        if (cls == 6) return sub == 6 ? 7 : 6;
        if (cls == 4) {
            const int table[8] = {15, 4, 12, 13, 15, 14, 7, 15};
            return table[sub];
        }
        return cls;
    }
    // Terrain is a byte, so 1000 beats any other value. Terrains 20 and 22 tie, and neither spills
    // over the other.
    static int Priority(int terrain) { return terrain == 20 || terrain == 22 ? 1000 : terrain; }

    void Tile(Pixels& screen, int x, int y) {
        // An unexplored tile is left out altogether, so whatever was on the surface there stays.
        if (!Seen(x, y)) return;
        const int nx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
        const int ny[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
        int mask = 0;
        for (int i = 0; i < 8; ++i) {
            const int ax = x + nx[i], ay = y + ny[i];
            // Bit i marks an unexplored neighbour in direction i, the order the fade distances in
            // Layer rely on. Neighbours off the map set no bit, so the map's edge does not fade.
            if (ax >= 0 && ay >= 0 && ax < 256 && ay < 256 && !Seen(ax, ay)) mask |= 1 << i;
        }
        // The lift in pixels: 2 at zoom 4, 32 at zoom 8, and none at zoom 3 or below.
        const int lift = zoom_ > 3 ? 1 << (zoom_ - 3) : 0;
        const int own = At(x, y).terrain;
        const int texture = TextureOf(own);
        const bool raised = texture == 12 || texture == 13;
        Layer(screen, x, y, texture, 255, mask, raised ? -lift : 0);
        if (y == 0) return;
        auto terrain = [&](int i) {
            // The wrap is needed at both ends: k = 0 asks for direction -1, which is 7, and k = 3
            // asks for 8, which is 0.
            i = (i + 8) % 8;
            const int ax = x + nx[i], ay = y + ny[i];
            return ax >= 0 && ay >= 0 && ax < 256 && ay < 256 ? int{At(ax, ay).terrain} : -1;
        };
        for (int k = 0; k < 4; ++k) {
            const int other = terrain(2 * k);
            if (other < 0 || Priority(other) <= Priority(own)) continue;
            // Bits 6 and 7 name the side, and the low three bits tell whether the two corners
            // beside it and the next side have the same terrain. The largest value is 199, so it
            // never meets 255, which marks the unmasked base layer.
            const int selector = 64 * k + (terrain(2 * k - 1) == other ? 1 : 0) +
                                 (terrain(2 * k + 1) == other ? 2 : 0) +
                                 (terrain(2 * k + 2) == other ? 4 : 0);
            const int t2 = TextureOf(other);
            if ((t2 == 12 || t2 == 13) && lift != 0) {
                // Ground texture 0 goes down first at the unlifted position, then the lifted
                // texture over it through the same mask. In the other order texture 0 would cover
                // part of the lifted one.
                Layer(screen, x, y, 0, selector, mask, 0);
                Layer(screen, x, y, t2, selector, mask, -lift);
            } else {
                Layer(screen, x, y, t2, selector, mask, raised ? -lift : 0);
            }
        }
    }

    int Round(int64_t c) const {
        const int64_t g = int64_t{1} << (9 - zoom_);
        // Rounds to nearest with halves away from zero, alike for both signs: at zoom 1, 128 gives
        // 1 and -128 gives -1. Adding half and dividing would turn -128 into 0 and shift the tile
        // by a pixel.
        return static_cast<int>(c >= 0 ? (c + g / 2) / g : -((-c + g / 2) / g));
    }

    const uint8_t* Table(int level) const {
        // Four levels share a table: 64 uses table 16. Levels outside 0 to 127, such as 40 - 50 on
        // a dark border slope, are held to the first or last table.
        const int t = std::min(std::clamp(level, 0, 127) * 32 / 128, 31);
        return art_.tables.data() + 256 * t;
    }

    void Layer(Pixels& screen, int x, int y, int texture, int selector, int mask, int raise) {
        const MapTile& tile = At(x, y);
        const int rx = Round(2 * 128 * x + 2 * 128 * y) + GetViewOffsetX();
        const int ry = Round(-128 * x + 128 * y - 128 * tile.height) + GetViewOffsetY() + raise;
        int shape = tile.slope & 31;
        if (shape > 19) shape = 0;
        const Footprint& f = FootprintOf(shape, zoom_);
        if (f.members.empty()) return;
        const Rect box{static_cast<int16_t>(rx + f.x0), static_cast<int16_t>(ry + f.y0),
                       static_cast<int16_t>(rx + f.x1), static_cast<int16_t>(ry + f.y1)};
        const Rect part = IntersectRect(box, clip_);
        if (IsRectEmpty(part)) return;
        // The whole clipped box counts as drawn, even where the footprint has gaps or the mask
        // lets no pixel through.
        UnionRect(&drawn_, &part);
        int bias = 0;
        // The border's darkening takes precedence over the range highlight. The highlight
        // brightens flat tiles only, including those whose unknown shape was replaced by 0 above.
        if (x < 4 || y < 4 || x >= 253 || y >= 253) {
            bias = -50;
        } else if (highlight_.on && shape == 0 &&
                   IsWithinDistance(MaxBuildingDistForLevel(kPlayer, highlight_.level),
                                    highlight_.x, highlight_.y, x, y)) {
            bias = 32;
        }
        // A fixed scatter of the three mask variants, in the ratio 1 : 2 : 4. Selector 64 at tile
        // (5, 5) gives 912 % 7 = 2, so variant 1.
        const int variant_value = (selector * 13 + 5 * x + 11 * y) % 7;
        const int variant = variant_value == 0 ? 0 : variant_value <= 2 ? 1 : 2;
        for (const Member& m : f.members) {
            const int X = rx + m.px, Y = ry + m.py;
            if (X < clip_.x0 || Y < clip_.y0 || X >= clip_.x1 || Y >= clip_.y1) continue;
            // A texture is 64 texels square and a tile covers 32, so even and odd tiles take
            // different halves and the pattern repeats every two tiles.
            const int u = ((32 * x) & 63) + m.du;
            const int v = ((32 * y) & 63) + m.dv;
            if (selector != 255) {
                // The masks are stored for side 0, where mv = 0 touches the neighbour. Quarter
                // turns serve the other sides: for side 1, the neighbour at x + 1, mv = 31 - u is
                // 0 at the tile's u = 31 edge.
                int mu = u & 31, mv = v & 31;
                const int q = selector >> 6 & 3;
                if (q == 1) std::tie(mu, mv) = std::make_pair(v & 31, 31 - (u & 31));
                if (q == 2) std::tie(mu, mv) = std::make_pair(31 - (u & 31), 31 - (v & 31));
                if (q == 3) std::tie(mu, mv) = std::make_pair(31 - (v & 31), u & 31);
                if ((art_.masks[variant * 1024 + mv * 32 + mu] >> (selector & 7) & 1) == 0)
                    continue;
            }
            const int level = std::min(f.brightness[m.second ? 1 : 0] + bias, 128);
            uint8_t c = Table(level)[art_.textures[texture * 4096 + v * 64 + u]];
            if (mask != 0) {
                const int a = v & 31, b = u & 31;
                // Distances in texels to the four sides and, as sums of both axes, to the four
                // corners, in the bit order of mask. The nearest unexplored one decides: distance
                // 3 gives level 24, table 6. From 8 on the level stays at 64, but the pixel still
                // passes through table 16, unlike on a tile with no mask.
                const int d[8] = {a, 32 - b + a, 32 - b, 64 - b - a, 32 - a, 32 - a + b, b, b + a};
                int fog = 64;
                for (int i = 0; i < 8; ++i)
                    if (mask >> i & 1) fog = std::min(fog, d[i]);
                fog = std::min(8 * fog, 64);
                c = fog <= 0 ? 239 : Table(fog)[c];
            }
            screen[static_cast<size_t>(Y * kW + X)] = c;
        }
    }

    const Art& art_;
    int zoom_;
    Highlight highlight_;
    Rect clip_;
    Rect drawn_;
};

// ---- random maps ----

int SlopeOf(int h0, int h1, int h2, int h3) {
    const int corners[4] = {h0, h1, h2, h3};
    const int low = std::min({h0, h1, h2, h3});
    int sum = 0;
    for (int k = 0; k < 4; ++k) {
        const int d = corners[k] - low;
        // A corner one step up adds its bit and a corner two steps up adds 100 plus its index.
        // With corner 0 two up and corners 1 and 2 one up the sum is 100 + 2 + 4 = 106, shape 18.
        // Sums that match no shape become flat.
        sum += d == 1 ? 1 << k : d == 2 ? 100 + k : d > 2 ? 1000 : 0;
    }
    if (sum < 100) return sum;
    return sum == 106 ? 18 : sum == 109 ? 16 : sum == 110 ? 17 : sum == 111 ? 19 : 0;
}

struct Case {
    int zoom;
    int region_x, region_y, size;
    bool use_rect, use_limit;
    Rect rect, limit;
    Highlight highlight;
};

void BuildMap(std::mt19937& rng, const Case& c) {
    MapTile* tiles = GetMapTiles();
    std::fill(tiles, tiles + kMapTiles, MapTile{});
    const int terrains[] = {1, 2, 3, 11, 19, 27, 12, 12, 14, 20, 22, 28, 44, 52, 54};
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int x0 = c.region_x, y0 = c.region_y;
    const int x1 = std::min(x0 + c.size, 256), y1 = std::min(y0 + c.size, 256);
    std::vector<int> height(static_cast<size_t>(kMapTiles), 0);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            MapTile& t = tiles[y * 256 + x];
            // Blocks of two by two tiles share a terrain, so that edges with equal corner
            // neighbours occur; one tile in five is drawn at random instead.
            const int block = ((y - y0) / 2 * 131 + (x - x0) / 2 * 71 + c.zoom * 17) % 15;
            t.terrain = static_cast<uint8_t>(terrains[pick(5) == 0 ? pick(15) : block]);
            height[static_cast<size_t>(y * 256 + x)] = pick(4);
            int explored = pick(10) < 8 ? 1 << kPlayer : 0;
            explored |= pick(2) << 1;  // another player's bit means nothing here
            t.explored = static_cast<uint8_t>(explored);
        }
    // Neighbours along an axis differ by at most one step, as on a real map.
    for (bool changed = true; changed;) {
        // Heights are only ever lowered, so the passes come to an end. Afterwards only the corner
        // opposite a tile's lowest can be two steps up, with the two between at one step: just the
        // steep cases SlopeOf knows.
        changed = false;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                int& h = height[static_cast<size_t>(y * 256 + x)];
                if (x + 1 < 256 && h > height[static_cast<size_t>(y * 256 + x + 1)] + 1) {
                    h = height[static_cast<size_t>(y * 256 + x + 1)] + 1;
                    changed = true;
                }
                if (y + 1 < 256 && h > height[static_cast<size_t>((y + 1) * 256 + x)] + 1) {
                    h = height[static_cast<size_t>((y + 1) * 256 + x)] + 1;
                    changed = true;
                }
                if (x > 0 && h > height[static_cast<size_t>(y * 256 + x - 1)] + 1) {
                    h = height[static_cast<size_t>(y * 256 + x - 1)] + 1;
                    changed = true;
                }
                if (y > 0 && h > height[static_cast<size_t>((y - 1) * 256 + x)] + 1) {
                    h = height[static_cast<size_t>((y - 1) * 256 + x)] + 1;
                    changed = true;
                }
            }
    }
    auto h = [&](int x, int y, int fallback) {
        // Past the map's last row or column a corner takes the tile's own height.
        return x < 256 && y < 256 ? height[static_cast<size_t>(y * 256 + x)] : fallback;
    };
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            MapTile& t = tiles[y * 256 + x];
            const int h0 = h(x, y, 0);
            t.height = static_cast<uint8_t>(h0);
            t.slope = static_cast<uint8_t>(
                SlopeOf(h0, h(x + 1, y, h0), h(x, y + 1, h0), h(x + 1, y + 1, h0)));
        }
    // A slope byte that no map makes: drawn flat.
    tiles[(y0 + 1) * 256 + x0 + 1].slope = 27;
}

class TileRendererReferenceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must be set before ScreenInit, because SDL reads the variable when video starts; the
        // test then needs no display.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(ScreenInit(), 0);
        AllocateTileMap();
        SetCurrentPlayer(kPlayer);
        mkdata::Diagnostics diagnostics;
        const std::vector<uint8_t> file = mkdata::EncodeMapTiles(diagnostics);
        ASSERT_TRUE(diagnostics.Ok());
        TileShapes shapes;
        ASSERT_EQ(ParseMapTiles(file.data(), file.size(), &shapes), "");
        InstallTileShapes(std::move(shapes));
        std::mt19937 rng(99);
        art_.textures.resize(16 * 4096);
        art_.tables.resize(32 * 256);
        art_.masks.resize(3 * 1024);
        // Random bytes make neighbouring texels, tables and mask bits differ, so that a wrong
        // index shows up as a wrong pixel. The fixed seed makes failures repeatable.
        for (uint8_t& b : art_.textures)
            b = static_cast<uint8_t>(rng());
        for (uint8_t& b : art_.tables)
            b = static_cast<uint8_t>(rng());
        for (uint8_t& b : art_.masks)
            b = static_cast<uint8_t>(rng());
        InstallTerrainTextures(art_.textures.data());
        InstallShadeTables(art_.tables.data());
        InstallEdgeMasks(art_.masks.data());
    }
    void TearDown() override {
        InstallTileShapes(TileShapes{});
        // The art is taken out of the renderer while art_ still exists; the fixture frees its
        // buffers only after TearDown.
        InstallTerrainTextures(nullptr);
        InstallShadeTables(nullptr);
        InstallEdgeMasks(nullptr);
        SetRangeHighlight(0, 0, -1);
        ResetMapView();
        FreeTileMap();
        SetCurrentPlayer(kNoCurrentPlayer);
        ScreenShutdown();
    }

    Art art_;
};

// Never empty in itself, but it can hang over the screen's edge or miss the screen: x0 = -60 with
// a width of 20 ends at -40.
Rect RandomRect(std::mt19937& rng) {
    const int x0 = static_cast<int>(rng() % 760) - 60;
    const int y0 = static_cast<int>(rng() % 580) - 50;
    const int w = static_cast<int>(rng() % 400) + 1;
    const int h = static_cast<int>(rng() % 300) + 1;
    return Rect{static_cast<int16_t>(x0), static_cast<int16_t>(y0), static_cast<int16_t>(x0 + w),
                static_cast<int16_t>(y0 + h)};
}

TEST_F(TileRendererReferenceTest, EqualsThePlainRendererPixelForPixel) {
    std::mt19937 rng(2024);
    const int regions[][2] = {{120, 100}, {0, 0}, {243, 30}, {60, 244}, {250, 250}};
    for (int n = 0; n < 48; ++n) {
        Case c;
        // The cycles of 8 zooms and 5 regions share no factor, so the first 40 cases cover every
        // pairing of the two.
        c.zoom = 1 + n % 8;
        c.region_x = regions[n % 5][0];
        c.region_y = regions[n % 5][1];
        c.size = 6 + static_cast<int>(rng() % 9);
        c.use_rect = n % 3 != 0;
        c.rect = RandomRect(rng);
        c.use_limit = n % 7 == 3;
        c.limit = Rect{static_cast<int16_t>(c.region_x + 2), static_cast<int16_t>(c.region_y + 1),
                       static_cast<int16_t>(c.region_x + 5), static_cast<int16_t>(c.region_y + 4)};
        c.highlight.on = n % 4 == 1;
        c.highlight.x = c.region_x + 4;
        c.highlight.y = c.region_y + 4;
        c.highlight.level = n % 8 == 1 ? 100 : 2;
        BuildMap(rng, c);
        SetRangeHighlight(c.highlight.x, c.highlight.y, c.highlight.on ? c.highlight.level : -1);
        // The renderer is given level 100 while the reference uses level 1: the test expects an
        // out-of-range level to count as 1.
        if (c.highlight.level == 100) c.highlight.level = 1;

        ResetMapView();
        SetZoom(c.zoom);
        int px = 0, py = 0;
        const int cx = (c.region_x + c.size / 2) * 128, cy = (c.region_y + c.size / 2) * 128;
        // With a zero offset the projection gives the region's centre relative to the view. The
        // next call brings it to (320, 240), shifted by up to 100 pixels across and 80 down or up.
        SetViewOffset(0, 0);
        ProjectMapPoint(cx, cy, 0, &px, &py);
        SetViewOffset(320 - px + static_cast<int>(rng() % 200) - 100,
                      240 - py + static_cast<int>(rng() % 160) - 80);

        Pixels background(static_cast<size_t>(kW * kH));
        // Values run from 16 to 215, so the fade's colour 239 never occurs in the background and
        // cannot match it by chance.
        for (uint8_t& b : background)
            b = static_cast<uint8_t>(rng() % 200 + 16);
        for (int y = 0; y < kH; ++y)
            PutRow(kBackgroundSurface, background.data() + y * kW, y, 0, kW);
        Pixels expected = background;
        Reference reference(art_, c.zoom, c.highlight);
        const Rect* rect = c.use_rect ? &c.rect : nullptr;
        const Rect* limit = c.use_limit ? &c.limit : nullptr;
        const Rect want = reference.Draw(expected, rect, limit);
        const Rect got = DrawMapArea(kBackgroundSurface, rect, limit);

        SCOPED_TRACE("case " + std::to_string(n) + " zoom " + std::to_string(c.zoom));
        EXPECT_EQ(got, want) << got.x0 << "," << got.y0 << "," << got.x1 << "," << got.y1
                             << " want " << want.x0 << "," << want.y0 << "," << want.x1 << ","
                             << want.y1;
        // A full-screen draw of a region larger than 6 tiles has to show something; otherwise two
        // empty pictures would agree and prove nothing.
        EXPECT_FALSE(IsRectEmpty(want) && c.size > 6 && !c.use_rect && !c.use_limit);
        int differences = 0;
        for (int y = 0; y < kH; ++y) {
            Pixels row(kW);
            GetRow(kBackgroundSurface, row.data(), y, 0, kW);
            for (int x = 0; x < kW; ++x) {
                // The counter rises for each differing pixel, but only the first five are reported
                // one by one.
                if (row[static_cast<size_t>(x)] != expected[static_cast<size_t>(y * kW + x)] &&
                    differences++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y;
            }
        }
        EXPECT_EQ(differences, 0);
    }
}

// Column and row 255 are never drawn; the border tiles get the darker bias
// (checked above) and a tile beside unexplored land fades into colour 239.
TEST_F(TileRendererReferenceTest, NeverDrawsTheLastRowAndColumn) {
    MapTile* tiles = GetMapTiles();
    for (int i = 0; i < kMapTiles; ++i) {
        tiles[i].terrain = 12;
        tiles[i].explored = static_cast<uint8_t>(1 << kPlayer);
    }
    SetZoom(8);
    SetViewOffset(0, 0);
    int px = 0, py = 0;
    ProjectMapPoint(255 * 128, 255 * 128, 0, &px, &py);
    SetViewOffset(320 - px, 240 - py);
    // A slope byte no map makes draws flat, counted.
    tiles[254 * 256 + 254].slope = 25;
    // The neighbours all share one terrain, so the changed tile has a single layer and its slope
    // is counted once.
    const uint32_t bad_slopes = BadSlopeCount();
    FillRect(kBackgroundSurface, GetScreenRect(), 7, nullptr);
    DrawMapArea(kBackgroundSurface, nullptr, nullptr);
    EXPECT_EQ(BadSlopeCount(), bad_slopes + 1);
    // The middle of tile (255, 255) lies 64 px right of its corner.
    EXPECT_EQ(GetPixel(kBackgroundSurface, 320 + 128, 240), 7);
    // At zoom 8 a tile's middle lies (2 * 64 + 2 * 64) / 2 = 128 pixels right of its corner, on
    // the same row. The corner of tile (254, 254) is at 320 - 256, which puts its middle here.
    EXPECT_NE(GetPixel(kBackgroundSurface, 320 - 128, 240), 7);  // tile (254, 254)
}

}  // namespace
}  // namespace vantor
