// Flood fills over the tile map for the computer players and the rules.
#include "ai/map_flood.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/tile_map.hpp"

namespace vantor {
namespace {

// A run of tiles on row y, from xl to xr, whose neighbours on row y + dy
// are still to be scanned.
struct Segment {
    int y;
    // Both ends are inclusive, and the run on row y is already filled, apart from the two segments
    // that start a fill.
    int xl;
    int xr;
    // Always 1 or -1: the side of row y that is scanned next.
    int dy;
};

// One bit per tile, shared by the fills of this module. BeginFill clears it, so what a fill marked
// lasts until the next one begins.
uint8_t g_visited[kTileBitmapBytes];
// The segment stack, kept between fills so that a fill allocates only when
// it needs more room than any fill before.
std::vector<Segment> g_stack;
size_t g_stack_high_water = 0;

// Parameters and results of the fill under way.
const MapTile* g_map = nullptr;
// -1, -1 lies outside every fill box, so it stands for no target.
int g_target_x = -1;
int g_target_y = -1;
bool g_found = false;
int32_t g_found_tile = 0;
int g_count = 0;
// 0 means no limit.
int g_limit = 0;
int g_mode = 0;
int g_player = 0;
bool g_over_water = false;
bool g_skip_unfriendly = false;

size_t BitmapByte(int x, int y) {
    // Eight tiles adjacent in x share a byte: tile (10, 3) is bit 2 of byte kMapSide + 3. The tile
    // map is ordered by rows instead, so the two indexes can't be exchanged.
    return static_cast<size_t>(x / 8) * kMapSide + static_cast<size_t>(y);
}

bool IsVisited(int x, int y) {
    // There is no bounds check here, so x and y must be on the map.
    return (g_visited[BitmapByte(x, y)] >> (x % 8)) & 1;
}

void MarkVisited(int x, int y) {
    if (IsOnMap(x, y)) g_visited[BitmapByte(x, y)] |= static_cast<uint8_t>(1u << (x % 8));
}

const MapTile* TileOf(int x, int y) {
    if (g_map == nullptr || !IsOnMap(x, y)) return nullptr;
    return &g_map[y * kMapSide + x];
}

bool IsExploredBy(const MapTile& tile, int player) {
    // The range check keeps the shift valid; for a player outside 0 to 7 nothing counts as
    // explored.
    return player >= 0 && player < 8 && ((tile.explored >> player) & 1) != 0;
}

// Starts a fill: the map of this call, the bitmap cleared.
bool BeginFill() {
    // Cleared before the map is checked, so without a map the bitmap is left empty rather than
    // stale.
    std::fill(std::begin(g_visited), std::end(g_visited), uint8_t{0});
    g_map = GetMapTiles();
    return g_map != nullptr;
}

bool UnexploredTest(int x, int y) {
    if (g_found) return false;
    const MapTile* tile = TileOf(x, y);
    if (tile == nullptr || IsVisited(x, y)) return false;
    const int terrain_class = TerrainClass(tile->terrain);
    const bool passable =
        g_over_water ? terrain_class == kTerrainSea
                     : terrain_class >= kTerrainFlowing && !(tile->slope & kTileUnfriendlyNative);
    if (!passable) return false;
    // Terrain was checked first, so an unexplored tile is reported only if the fill could enter
    // it. Explored tiles carry the fill on; once one is found, every later test fails and the
    // stack drains.
    if (IsExploredBy(*tile, g_player)) return true;
    g_found = true;
    g_found_tile = PackTile(x, y);
    return false;
}

bool LandCountTest(int x, int y) {
    // The count rises in CountingMark, after the test: with a limit of 20 the twentieth mark makes
    // every later test fail, so the count never passes 20.
    if (g_limit != 0 && g_count >= g_limit) return false;
    const MapTile* tile = TileOf(x, y);
    if (tile == nullptr || IsVisited(x, y)) return false;
    if (TerrainClass(tile->terrain) < kTerrainFlowing) return false;
    return !(g_skip_unfriendly && (tile->slope & kTileUnfriendlyNative));
}

void CountingMark(int x, int y) {
    MarkVisited(x, y);
    ++g_count;
}

// The target is touched when the fill tests it; the fill then takes it in
// and goes no further than it must.
bool TouchTarget(int x, int y) {
    // Compared before any look at terrain or exploration, so a target the fill could not enter
    // still counts as reached when it borders a filled tile.
    if (x == g_target_x && y == g_target_y) {
        g_found = true;
        return !IsVisited(x, y);
    }
    return false;
}

bool LandReachTest(int x, int y) {
    if (g_found) return false;
    if (TouchTarget(x, y)) return true;
    if (g_found) return false;
    const MapTile* tile = TileOf(x, y);
    if (tile == nullptr || IsVisited(x, y)) return false;
    return TerrainClass(tile->terrain) >= kTerrainFlowing;
}

// The land fill toward no target, recording every tile it tests.
uint8_t* g_touched = nullptr;

bool LandTouchTest(int x, int y) {
    // Recorded before the tile is judged, so the result holds the land region and also the tiles
    // along its edge that stopped the fill.
    if (IsOnMap(x, y)) g_touched[BitmapByte(x, y)] |= static_cast<uint8_t>(1u << (x % 8));
    const MapTile* tile = TileOf(x, y);
    if (tile == nullptr || IsVisited(x, y)) return false;
    return TerrainClass(tile->terrain) >= kTerrainFlowing;
}

bool KnownReachTest(int x, int y) {
    if (g_found) return false;
    if (TouchTarget(x, y)) return true;
    if (g_found) return false;
    const MapTile* tile = TileOf(x, y);
    if (tile == nullptr || IsVisited(x, y) || !IsExploredBy(*tile, g_player)) return false;
    if (g_mode == kReachOverWater) return (tile->terrain & 0x04) == 0;
    return TerrainClass(tile->terrain) >= kTerrainFlowing;
}

// The fill for any test and mark: the module's own fills pass lambdas,
// so that their tests are inlined into the runs.
template <class Test, class Mark>
void FillRuns(int x, int y, int32_t low, int32_t high, Test test, Mark mark) {
    // Each segment popped is a run whose neighbour row is scanned. Say the run is 5 to 8 on row
    // 10, dy 1, and row 11 passes from 3 to 10. The left loop marks 5, 4, 3, the right loop 6 to
    // 10. Pushed are 3 to 10 onward to row 12, and the overhangs 3 to 4 and 9 to 10 back to row
    // 10. Tiles join by their sides only, not diagonally. A mark must make the test fail for its
    // tile, or the fill would not end.
    const int x0 = PackedTileX(low);
    const int y0 = PackedTileY(low);
    const int x1 = PackedTileX(high);
    const int y1 = PackedTileY(high);
    if (x < x0 || x > x1 || y < y0 || y > y1) return;
    g_stack.clear();
    auto push = [&](int sy, int xl, int xr, int dy) {
        if (sy + dy < y0 || sy + dy > y1) return;
        g_stack.push_back({sy, xl, xr, dy});
        g_stack_high_water = std::max(g_stack_high_water, g_stack.size());
    };
    push(y, x, x, 1);
    // Pushed last and so popped first: the starting row itself is scanned before row y + 1.
    push(y + 1, x, x, -1);
    while (!g_stack.empty()) {
        const Segment segment = g_stack.back();
        g_stack.pop_back();
        const int dy = segment.dy;
        const int row = segment.y + dy;
        const int l1 = segment.xl;
        const int r1 = segment.xr;
        int cx = l1;
        for (; cx >= x0 && test(cx, row); --cx)
            mark(cx, row);
        int start = 0;
        // The tile at l1 failed, so no run starts there and the first pass goes straight to the
        // search for the next one.
        bool skip = cx >= l1;
        if (!skip) {
            start = cx + 1;
            if (start < l1) push(row, start, l1 - 1, -dy);
            cx = l1 + 1;
        }
        do {
            if (!skip) {
                for (; cx <= x1 && test(cx, row); ++cx)
                    mark(cx, row);
                push(row, start, cx - 1, dy);
                if (cx > r1 + 1) push(row, r1 + 1, cx - 1, -dy);
            }
            skip = false;
            // Steps over the gap to the next run below or above the parent. The tile that ends the
            // search is tested again by the run loop before it is marked.
            for (++cx; cx <= r1 && !test(cx, row); ++cx) {
            }
            start = cx;
        } while (cx <= r1);
    }
}

// A fill with the test and mark known at compile time.
template <bool (*kTest)(int, int), void (*kMark)(int, int)>
void Fill(int x, int y, int32_t low, int32_t high) {
    FillRuns(
        x, y, low, high, [](int tx, int ty) { return kTest(tx, ty); },
        [](int tx, int ty) { kMark(tx, ty); });
}

constexpr int32_t kWholeMapLow = 0;
constexpr int32_t kWholeMapHigh = PackTile(kMapSide - 1, kMapSide - 1);
constexpr int kUnexploredBoxLow = 4;
constexpr int kUnexploredBoxHigh = 251;

bool KnownReachFill(int32_t from_tile, int32_t to_tile, int player, int mode) {
    g_found = false;
    if (!BeginFill()) return false;
    g_target_x = to_tile < 0 ? -1 : PackedTileX(to_tile);
    g_target_y = to_tile < 0 ? -1 : PackedTileY(to_tile);
    g_player = player;
    g_mode = mode;
    Fill<KnownReachTest, MarkVisited>(PackedTileX(from_tile), PackedTileY(from_tile), kWholeMapLow,
                                      kWholeMapHigh);
    return g_found;
}

}  // namespace

// The visited bitmap is neither cleared nor set here; test and mark keep their own record. They
// must not start another fill, since the segment stack is shared.
void ScanlineFill(int x, int y, int32_t low, int32_t high, FillTest test, FillMark mark) {
    if (test == nullptr || mark == nullptr) return;
    FillRuns(x, y, low, high, test, mark);
}

int32_t FindUnexploredReachable(int x, int y, bool over_water) {
    g_found = false;
    g_found_tile = 0;
    if (!BeginFill()) return 0;
    g_over_water = over_water;
    g_player = GetCurrentPlayer();
    Fill<UnexploredTest, MarkVisited>(x, y, PackTile(kUnexploredBoxLow, kUnexploredBoxLow),
                                      PackTile(kUnexploredBoxHigh, kUnexploredBoxHigh));
    // 0 can mean nothing found, because the search box starts at 4, 4.
    return g_found ? g_found_tile : 0;
}

int LandRegionSize(int x, int y, int limit, bool skip_unfriendly) {
    g_count = 0;
    if (!BeginFill()) return 0;
    g_limit = std::max(limit, 0);
    g_skip_unfriendly = skip_unfriendly;
    Fill<LandCountTest, CountingMark>(x, y, kWholeMapLow, kWholeMapHigh);
    // A result equal to a nonzero limit means at least that many tiles.
    return g_count;
}

bool IsUnreachableByLand(int32_t from_tile, int32_t to_tile) {
    g_found = false;
    // Without a map everything counts as unreachable.
    if (!BeginFill()) return true;
    g_target_x = PackedTileX(to_tile);
    g_target_y = PackedTileY(to_tile);
    Fill<LandReachTest, MarkVisited>(PackedTileX(from_tile), PackedTileY(from_tile), kWholeMapLow,
                                     kWholeMapHigh);
    return !g_found;
}

void MarkTouchedByLandFill(int32_t from_tile, uint8_t* touched) {
    if (touched == nullptr) return;
    std::fill(touched, touched + kTileBitmapBytes, uint8_t{0});
    if (!BeginFill()) return;
    g_touched = touched;
    Fill<LandTouchTest, MarkVisited>(PackedTileX(from_tile), PackedTileY(from_tile), kWholeMapLow,
                                     kWholeMapHigh);
    g_touched = nullptr;
}

bool IsReachableThroughKnown(int32_t from_tile, int32_t to_tile, int player, int mode) {
    return KnownReachFill(from_tile, to_tile, player, mode);
}

void MarkKnownWaterFrom(int player, int32_t from_tile, uint8_t* out) {
    KnownReachFill(from_tile, -1, player, kReachOverWater);
    // With no target the whole connected region is flooded before it is copied.
    if (out != nullptr) std::copy(std::begin(g_visited), std::end(g_visited), out);
}

bool TestTileBitmap(int x, int y, const uint8_t* bitmap) {
    // A null bitmap sets no restriction, even for tiles off the map.
    if (bitmap == nullptr) return true;
    if (!IsOnMap(x, y)) return false;
    return (bitmap[BitmapByte(x, y)] >> (x % 8)) & 1;
}

const uint8_t* GetFloodVisited() {
    // This is the live array, not a copy.
    return g_visited;
}

size_t GetFloodStackHighWater() {
    return g_stack_high_water;
}

}  // namespace vantor
