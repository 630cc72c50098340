#include "ai/site_score.hpp"

#include <algorithm>
#include <vector>

#include "ai/ai_context.hpp"
#include "ai/map_flood.hpp"
#include "ai/situation.hpp"
#include "objects/current_player.hpp"
#include "objects/thing.hpp"
#include "objects/tile_map.hpp"
#include "rules/players.hpp"

namespace vantor {

namespace {

constexpr CurvePoint kFlatCurve[] = {{0, 0}, {50, 60}, {75, 85}, {100, 100}};
constexpr CurvePoint kSub1Curve[] = {{0, 0}, {50, 100}, {100, 70}};
constexpr CurvePoint kSub3Curve[] = {{0, 0}, {50, 100}, {100, 90}};

const MapTile* TileAt(int x, int y) {
    MapTile* map = GetMapTiles();
    if (map == nullptr || !IsOnMap(x, y)) return nullptr;
    return &map[y * kMapSide + x];
}

bool ExploredBy(const MapTile& tile, int player) {
    return player >= 0 && player < 8 && (tile.explored & (1u << player)) != 0;
}

int Class(const MapTile& tile) {
    return TerrainClass(tile.terrain);
}

int SubType(const MapTile& tile) {
    return (tile.terrain >> 3) & 7;
}

bool Flat(const MapTile& tile) {
    return (tile.slope & kTileSlopeMask) == 0;
}

// The colony nodes (villages excepted) of both trees, as packed tiles.
std::vector<uint32_t> ColonyTiles() {
    std::vector<uint32_t> tiles;
    for (AiNode* tree :
         {static_cast<AiNode*>(&OwnAiTree()), static_cast<AiNode*>(&OtherAiTree())}) {
        for (AiNode* n = tree->FirstChild(); n != nullptr; n = n->NextSibling()) {
            Thing* thing = n->GetThing();
            if (!IsColonyNode(n) || thing == nullptr || thing->owner == kOwnerNatives) continue;
            tiles.push_back(n->TilePos());
        }
    }
    return tiles;
}

bool BlockTileFits(int player, int x, int y, int r, const std::vector<uint32_t>& colonies) {
    const MapTile* tile = TileAt(x, y);
    if (tile == nullptr || !ExploredBy(*tile, player) || Class(*tile) < kTerrainLand ||
        !Flat(*tile) || (tile->slope & (kTileOccupied | kTileUnfriendlyNative)) != 0)
        return false;
    const uint32_t here = static_cast<uint32_t>(PackTile(x, y));
    for (uint32_t c : colonies) {
        if (TileDistance(here, c) < 2 * r + 1) return false;
    }
    return true;
}

// What the area scan of a site counts.
struct AreaCounts {
    int rivers = 0;
    int mountains = 0;
    int buildable = 0;
    int total = 0;
    int sub[8] = {};
    bool access = false;
};

// The score of a site from what its area scan counted (no building in it).
int ScoreFromCounts(AreaCounts c, int w) {
    if (c.total == 0) return 0;
    const int h = c.sub[2] / 2;
    c.sub[1] += h;
    c.sub[3] += h;
    int s = std::min(100, 70 + 6 * c.mountains);
    RunningAverage average;
    s = average(ScoreCurve(c.sub[1] * 100 / c.total, SiteCurve::kSub1), s);
    s = average(ScoreCurve(c.sub[3] * 100 / c.total, SiteCurve::kSub3), s);
    if (c.rivers > 0) s = average(100, s);
    s = ScoreCurve(c.buildable * 100 / c.total, SiteCurve::kFlat) * s / 100;
    if (w != 0 && !c.access) return 0;
    return s;
}

// Whether a tile's class counts as water the colony can reach the sea by.
bool IsAccessWater(int cls, bool sea_only) {
    return cls == kTerrainSea || (!sea_only && (cls == kTerrainLake || cls == kTerrainFlowing));
}

// The distance of a tile to the block at (x, y) as the area scan takes it:
// tiles before the block count from its far row or column.
int BlockDistance(int tx, int ty, int x, int y) {
    const int dx = tx - (tx < x ? x + 1 : x);
    const int dy = ty - (ty < y ? y + 1 : y);
    return IntSqrt(dx * dx + dy * dy);
}

int ScoreArea(int x, int y, int r, int w, bool sea_only, const uint8_t* bitmap) {
    AreaCounts c;
    c.access = bitmap == nullptr;
    const int x0 = std::max(1, x - r - 1), x1 = std::min(253, x + r + 3);
    const int y0 = std::max(1, y - r - 1), y1 = std::min(253, y + r + 3);
    for (int tx = x0; tx <= x1; ++tx) {
        for (int ty = y0; ty <= y1; ++ty) {
            const MapTile& tile = *TileAt(tx, ty);
            const int cls = Class(tile);
            if (cls == kTerrainFlowing) ++c.rivers;
            const int d = BlockDistance(tx, ty, x, y);
            if (d > r) continue;
            if ((tile.slope & kTileOccupied) != 0) return -1;
            if (!c.access && IsAccessWater(cls, sea_only) && d <= w &&
                TestTileBitmap(tx, ty, bitmap))
                c.access = true;
            if (cls == kTerrainMountains) ++c.mountains;
            const int st = SubType(tile);
            if (cls >= kTerrainLand && Flat(tile) && st >= 1 && st <= 3) ++c.buildable;
            ++c.sub[st];
            ++c.total;
        }
    }
    return ScoreFromCounts(c, w);
}

int SiteScoreWith(int player, int x, int y, int r, int w, bool sea_only, const uint8_t* bitmap,
                  const std::vector<uint32_t>& colonies) {
    for (int k = 0; k < 4; ++k) {
        if (!BlockTileFits(player, x + (k >> 1), y + (k & 1), r, colonies)) return -2;
    }
    return ScoreArea(x, y, r, w, sea_only, bitmap);
}

// What a search reads besides the map: the player's radii, where its
// reachable water is filled from (for a nation that is not native) and
// the colonies of both trees, sorted.
struct SiteInputs {
    int player = 0;
    bool sea_only = false;
    int r = 0;
    int w = 0;
    bool with_water = false;
    int32_t water_from = 0;
    std::vector<uint32_t> colonies;
    bool operator==(const SiteInputs&) const = default;
};

SiteInputs ReadSiteInputs(int player, bool sea_only) {
    SiteInputs in;
    in.player = player;
    in.sea_only = sea_only;
    in.r = BuildingDistanceFor(player, 3);
    in.w = BuildingDistanceFor(player, 2);
    if (GetPlayerNationType(player) != 5) {
        int32_t sx = 0, sy = 0;
        GetPlayerStartPosition(GetCurrentPlayer(), &sx, &sy);
        in.with_water = true;
        in.water_from = static_cast<int32_t>(PackTile(sx / kTileUnits, sy / kTileUnits));
    }
    in.colonies = ColonyTiles();
    std::sort(in.colonies.begin(), in.colonies.end());
    return in;
}

// The player's reachable water, or null for a native nation.
const uint8_t* FillWater(const SiteInputs& in, std::vector<uint8_t>* bitmap) {
    if (!in.with_water) return nullptr;
    bitmap->assign(kTileBitmapBytes, 0);
    MarkKnownWaterFrom(in.player, in.water_from, bitmap->data());
    return bitmap->data();
}

// The choice among the scored sites of a grid, offered in scan order: the
// direct scan's rule, with a site's distance taken only when it can decide.
class SitePicker {
  public:
    SitePicker(int32_t near, int minimum)
        : p_(static_cast<uint32_t>(near)), minimum_(minimum), best_d_(TileDistance(p_, 0)) {
        SetFloor();
    }

    void Offer(uint32_t here, int l) {
        if (l < floor_) return;
        const int32_t d = TileDistance(here, p_);
        bool take = false;
        if (minimum_ > 0) {
            take = static_cast<int64_t>(best_) * (d + 10) / (best_d_ + 10) < l;
        } else {
            take = l > best_ || d < best_d_;
        }
        if (take) {
            best_ = l;
            best_pos_ = static_cast<int32_t>(here);
            best_d_ = d;
            SetFloor();
        }
    }
    int Answer(int32_t* pos) const {
        if (pos != nullptr) *pos = best_pos_;
        return best_;
    }

  private:
    // The least score that can still win: without a minimum a score below
    // the best never wins; with one, the best carried in proportion to a
    // farther site only grows, so a score that would not win at distance
    // 0 never wins, nor does one below the minimum.
    void SetFloor() {
        if (minimum_ > 0) {
            const int64_t at_zero = static_cast<int64_t>(best_) * 10 / (best_d_ + 10);
            floor_ = static_cast<int>(std::max<int64_t>(minimum_, at_zero + 1));
        } else {
            floor_ = best_;
        }
    }

    uint32_t p_;
    int minimum_;
    int best_ = 0;
    int32_t best_pos_ = 0;
    int32_t best_d_;
    int floor_ = 0;
};

// Every explored tile scored site by site, and the choice made on the
// spot, as the rules describe it.
int ScanSitesDirect(const SiteInputs& in, int32_t near, int minimum, int32_t* pos) {
    std::vector<uint8_t> bitmap;
    const uint8_t* water = FillWater(in, &bitmap);
    int best = 0;
    int32_t best_pos = 0;
    const uint32_t p = static_cast<uint32_t>(near);
    int32_t best_d = TileDistance(p, 0);
    const int r = in.r;
    for (int x = r; x < 256 - r; ++x) {
        for (int y = r; y < 256 - r; ++y) {
            const MapTile* tile = TileAt(x, y);
            if (tile == nullptr || !ExploredBy(*tile, in.player)) continue;
            const int l = SiteScoreWith(in.player, x, y, r, in.w, in.sea_only, water, in.colonies);
            const uint32_t here = static_cast<uint32_t>(PackTile(x, y));
            const int32_t d = TileDistance(here, p);
            bool take = false;
            if (minimum > 0) {
                if (l < minimum) continue;
                take = static_cast<int64_t>(best) * (d + 10) / (best_d + 10) < l;
            } else {
                take = l > best || (l == best && d < best_d);
            }
            if (take) {
                best = l;
                best_pos = static_cast<int32_t>(here);
                best_d = d;
            }
        }
    }
    if (pos != nullptr) *pos = best_pos;
    return best;
}

// --- the same scores from tables over the whole map ---
//
// Every count the area scan makes is a sum over a disc around the block:
// per column, a run of rows. Prefix sums down each column give a run's
// count in one subtraction, so a site costs one step per column of its
// disc. The rivers count the whole clipped square: one 2-D summed table.
// Tiles too near a colony are painted once per colony.

constexpr int kColumn = kMapSide + 1;  // prefix entries per column
// The radii the tables are laid out for (a disc's counts fit 16 bits).
constexpr int kMaxTableRadius = 100;

struct SiteTables {
    std::vector<uint64_t> land;   // sub-types 1, 2, 3 and mountains, 16 bits each
    std::vector<uint32_t> marks;  // flat buildable land; occupied tiles << 16
    std::vector<uint16_t> water;  // water of the reachable bitmap, of the kind asked for
    std::vector<int32_t> rivers;  // (x, y): flowing water in columns < x, rows < y
    std::vector<uint8_t> fits;    // tiles a block may stand on, x * 256 + y
};
SiteTables g_tables;

// The rows of one column of the disc, as offsets from the site's y;
// empty when lo > hi.
struct Span {
    int lo = 1;
    int hi = 0;
};

// For each column offset -r - 1 .. r + 3 of the area scan, the rows whose
// block distance is at most radius (contiguous, as the distance falls and
// then grows along a column).
std::vector<Span> DiscSpans(int r, int radius) {
    std::vector<Span> spans;
    for (int ox = -r - 1; ox <= r + 3; ++ox) {
        Span span;
        for (int oy = -r - 1; oy <= r + 3; ++oy) {
            if (BlockDistance(ox, oy, 0, 0) > radius) continue;
            if (span.lo > span.hi) span.lo = oy;
            span.hi = oy;
        }
        spans.push_back(span);
    }
    return spans;
}

size_t TileIndex(int x, int y) {
    return static_cast<size_t>(x) * kMapSide + static_cast<size_t>(y);
}

uint64_t LandWord(int cls, int st) {
    uint64_t word = 0;
    if (st >= 1 && st <= 3) word |= uint64_t{1} << (16 * (st - 1));
    if (cls == kTerrainMountains) word |= uint64_t{1} << 48;
    return word;
}

// The column prefix sums and the river table.
void BuildCountTables(const MapTile* map, const SiteInputs& in, const uint8_t* water) {
    SiteTables& t = g_tables;
    t.land.assign(static_cast<size_t>(kMapSide) * kColumn, 0);
    t.marks.assign(t.land.size(), 0);
    t.water.assign(t.land.size(), 0);
    t.rivers.assign(static_cast<size_t>(kColumn) * kColumn, 0);
    for (int x = 0; x < kMapSide; ++x) {
        const size_t base = static_cast<size_t>(x) * kColumn;
        for (int y = 0; y < kMapSide; ++y) {
            const MapTile& tile = map[y * kMapSide + x];
            const int cls = Class(tile);
            const int st = SubType(tile);
            const bool buildable = cls >= kTerrainLand && Flat(tile) && st >= 1 && st <= 3;
            const bool occupied = (tile.slope & kTileOccupied) != 0;
            const bool reach = IsAccessWater(cls, in.sea_only) && TestTileBitmap(x, y, water);
            t.land[base + y + 1] = t.land[base + y] + LandWord(cls, st);
            t.marks[base + y + 1] =
                t.marks[base + y] + (buildable ? 1u : 0u) + (occupied ? 1u << 16 : 0u);
            t.water[base + y + 1] = static_cast<uint16_t>(t.water[base + y] + (reach ? 1 : 0));
            const size_t at = static_cast<size_t>(x + 1) * kColumn + y + 1;
            t.rivers[at] = (cls == kTerrainFlowing ? 1 : 0) + t.rivers[at - kColumn] +
                           t.rivers[at - 1] - t.rivers[at - kColumn - 1];
        }
    }
}

// The tiles a block may stand on: explored, flat free land, and not too
// near a colony (painted around each colony).
void BuildFitMask(const MapTile* map, const SiteInputs& in) {
    std::vector<uint8_t>& fits = g_tables.fits;
    fits.assign(static_cast<size_t>(kMapTiles), 0);
    for (int x = 0; x < kMapSide; ++x) {
        for (int y = 0; y < kMapSide; ++y) {
            const MapTile& tile = map[y * kMapSide + x];
            fits[TileIndex(x, y)] = ExploredBy(tile, in.player) && Class(tile) >= kTerrainLand &&
                                    Flat(tile) &&
                                    (tile.slope & (kTileOccupied | kTileUnfriendlyNative)) == 0;
        }
    }
    const int reach = 2 * in.r;
    for (uint32_t c : in.colonies) {
        const int cx = static_cast<int>(c & 0xFFFF), cy = static_cast<int>(c >> 16);
        for (int x = std::max(0, cx - reach); x <= std::min(kMapSide - 1, cx + reach); ++x) {
            for (int y = std::max(0, cy - reach); y <= std::min(kMapSide - 1, cy + reach); ++y) {
                if (TileDistance(static_cast<uint32_t>(PackTile(x, y)), c) < reach + 1)
                    fits[TileIndex(x, y)] = 0;
            }
        }
    }
}

bool BlockFits(int x, int y) {
    if (x + 1 >= kMapSide || y + 1 >= kMapSide) return false;
    const std::vector<uint8_t>& fits = g_tables.fits;
    return fits[TileIndex(x, y)] && fits[TileIndex(x, y + 1)] && fits[TileIndex(x + 1, y)] &&
           fits[TileIndex(x + 1, y + 1)];
}

// The disc shapes of one search.
struct SiteShape {
    int r = 0;
    int w = 0;
    bool with_water = false;
    std::vector<Span> disc;    // within r
    std::vector<Span> access;  // within r and w
};

int RiversIn(int x0, int y0, int x1, int y1) {
    const std::vector<int32_t>& t = g_tables.rivers;
    auto at = [&](int x, int y) { return t[static_cast<size_t>(x) * kColumn + y]; };
    return at(x1 + 1, y1 + 1) - at(x0, y1 + 1) - at(x1 + 1, y0) + at(x0, y0);
}

// The area score of the site at (x, y) from the tables: the area scan's
// answer, column run by column run.
int TableSiteScore(int x, int y, const SiteShape& shape) {
    const int r = shape.r;
    const int x0 = std::max(1, x - r - 1), x1 = std::min(253, x + r + 3);
    const int y0 = std::max(1, y - r - 1), y1 = std::min(253, y + r + 3);
    uint64_t land = 0;
    uint32_t marks = 0;
    int total = 0, water = 0;
    for (size_t k = 0; k < shape.disc.size(); ++k) {
        const int tx = x - r - 1 + static_cast<int>(k);
        if (tx < x0 || tx > x1) continue;
        const size_t base = static_cast<size_t>(tx) * kColumn;
        const Span d = shape.disc[k];
        const int lo = std::max(y0, y + d.lo), hi = std::min(y1, y + d.hi);
        if (lo <= hi) {
            land += g_tables.land[base + hi + 1] - g_tables.land[base + lo];
            marks += g_tables.marks[base + hi + 1] - g_tables.marks[base + lo];
            total += hi - lo + 1;
        }
        const Span a = shape.access[k];
        const int alo = std::max(y0, y + a.lo), ahi = std::min(y1, y + a.hi);
        if (shape.with_water && alo <= ahi)
            water += g_tables.water[base + ahi + 1] - g_tables.water[base + alo];
    }
    if ((marks >> 16) != 0) return -1;
    AreaCounts c;
    c.rivers = RiversIn(x0, y0, x1, y1);
    c.sub[1] = static_cast<int>(land & 0xFFFF);
    c.sub[2] = static_cast<int>((land >> 16) & 0xFFFF);
    c.sub[3] = static_cast<int>((land >> 32) & 0xFFFF);
    c.mountains = static_cast<int>(land >> 48);
    c.buildable = static_cast<int>(marks & 0xFFFF);
    c.total = total;
    c.access = !shape.with_water || water > 0;
    return ScoreFromCounts(c, shape.w);
}

// A site of a score grid: packed tile and score (0 or more).
struct GridSite {
    uint32_t tile;
    int score;
};

// The sites scoring 0 or more, in scan order.
void ScoreSites(const SiteInputs& in, std::vector<GridSite>* sites) {
    SiteShape shape;
    shape.r = in.r;
    shape.w = in.w;
    shape.with_water = in.with_water;
    shape.disc = DiscSpans(in.r, in.r);
    shape.access = DiscSpans(in.r, std::min(in.r, in.w));
    sites->clear();
    for (int x = in.r; x < kMapSide - in.r; ++x) {
        for (int y = in.r; y < kMapSide - in.r; ++y) {
            if (!BlockFits(x, y)) continue;
            const int l = TableSiteScore(x, y, shape);
            if (l >= 0) sites->push_back({static_cast<uint32_t>(PackTile(x, y)), l});
        }
    }
}

// One score grid: the inputs it was made from (the map as what each tile
// gives the scores) and the sites.
struct ScoreGrid {
    bool valid = false;
    SiteInputs inputs;
    std::vector<uint16_t> tiles;
    std::vector<GridSite> sites;
};

// Grids of players 0..7 and one for any other number, by sea flag.
constexpr int kGridPlayers = 9;
ScoreGrid g_grids[kGridPlayers][2];

// What each tile gives the scores: terrain class and sub-type, slope and
// marks, and whether the player has explored it.
uint16_t TileInputs(const MapTile& tile, unsigned explored_bit) {
    const unsigned seen = (tile.explored & explored_bit) != 0 ? 1u : 0u;
    return static_cast<uint16_t>((tile.terrain & 0x3Fu) | (tile.slope & 0x7Fu) << 6 | seen << 13);
}

unsigned ExploredBit(int player) {
    return player >= 0 && player < 8 ? 1u << player : 0u;
}

// Whether every tile gives the scores what it gave when the grid was made.
bool TilesUnchanged(const MapTile* map, const ScoreGrid& grid) {
    if (grid.tiles.size() != static_cast<size_t>(kMapTiles)) return false;
    const unsigned bit = ExploredBit(grid.inputs.player);
    const uint16_t* kept = grid.tiles.data();
    unsigned differ = 0;
    for (int i = 0; i < kMapTiles; ++i)
        differ |= static_cast<unsigned>(TileInputs(map[i], bit) ^ kept[i]);
    return differ == 0;
}

void SnapshotTiles(const MapTile* map, int player, std::vector<uint16_t>* out) {
    const unsigned bit = ExploredBit(player);
    out->resize(static_cast<size_t>(kMapTiles));
    for (int i = 0; i < kMapTiles; ++i)
        (*out)[static_cast<size_t>(i)] = TileInputs(map[i], bit);
}

// The grid for the inputs, made again unless nothing it reads has changed.
const ScoreGrid& CurrentGrid(const MapTile* map, SiteInputs in) {
    const int slot = in.player >= 0 && in.player < 8 ? in.player : 8;
    ScoreGrid& grid = g_grids[slot][in.sea_only ? 1 : 0];
    if (grid.valid && grid.inputs == in && TilesUnchanged(map, grid)) return grid;
    grid.valid = false;
    grid.inputs = std::move(in);
    SnapshotTiles(map, grid.inputs.player, &grid.tiles);
    std::vector<uint8_t> bitmap;
    const uint8_t* water = FillWater(grid.inputs, &bitmap);
    BuildCountTables(map, grid.inputs, water);
    BuildFitMask(map, grid.inputs);
    ScoreSites(grid.inputs, &grid.sites);
    grid.valid = true;
    return grid;
}

}  // namespace

int ScoreCurve(int a, SiteCurve curve) {
    const CurvePoint* points = kFlatCurve;
    int n = 4;
    if (curve == SiteCurve::kSub1) {
        points = kSub1Curve;
        n = 3;
    } else if (curve == SiteCurve::kSub3) {
        points = kSub3Curve;
        n = 3;
    }
    a = std::clamp(a, 0, 100);
    for (int i = 0; i + 1 < n; ++i) {
        const CurvePoint p = points[i];
        const CurvePoint q = points[i + 1];
        if (p.x <= a && a <= q.x) return (a * (q.y - p.y) + q.x * p.y - p.x * q.y) / (q.x - p.x);
    }
    return points[n - 1].y;
}

int SiteScore(int player, int x, int y, int r, int w, bool sea_only, const uint8_t* bitmap) {
    return SiteScoreWith(player, x, y, r, w, sea_only, bitmap, ColonyTiles());
}

int FindBestSiteDirect(int player, int32_t near, int minimum, bool sea_only, int32_t* pos) {
    return ScanSitesDirect(ReadSiteInputs(player, sea_only), near, minimum, pos);
}

int FindBestSite(int player, int32_t near, int minimum, bool sea_only, int32_t* pos) {
    SiteInputs in = ReadSiteInputs(player, sea_only);
    const MapTile* map = GetMapTiles();
    if (map == nullptr || in.r < 0 || in.r > kMaxTableRadius)
        return ScanSitesDirect(in, near, minimum, pos);
    SitePicker picker(near, minimum);
    for (const GridSite& site : CurrentGrid(map, std::move(in)).sites)
        picker.Offer(site.tile, site.score);
    return picker.Answer(pos);
}

void ForgetSiteScoreGrids() {
    for (auto& player : g_grids) {
        for (ScoreGrid& grid : player)
            grid = ScoreGrid{};
    }
    g_tables = SiteTables{};
}

bool FindLargeLandNear(int32_t tile, int32_t* pos) {
    const int cx = PackedTileX(tile), cy = PackedTileY(tile);
    for (int x = std::max(3, cx - 3); x <= std::min(253, cx + 3); ++x) {
        for (int y = std::max(3, cy - 3); y <= std::min(253, cy + 3); ++y) {
            const MapTile* t = TileAt(x, y);
            if (t == nullptr || (t->terrain & 0x04) == 0) continue;
            if (LandRegionSize(x, y, 302, false) > 300) {
                *pos = PackTile(x, y);
                return true;
            }
        }
    }
    return false;
}

bool ReachabilityFromTile::Reaches(int32_t to) const {
    if (touched_.empty()) {
        touched_.assign(kTileBitmapBytes, 0);
        MarkTouchedByLandFill(from_, touched_.data());
    }
    return TestTileBitmap(PackedTileX(static_cast<uint32_t>(to)),
                          PackedTileY(static_cast<uint32_t>(to)), touched_.data());
}

}  // namespace vantor
