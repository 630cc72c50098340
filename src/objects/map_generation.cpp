// Map generation, one step per call, and the placing of the native tribes
// and villages. Every visit order, draw and constant here is part of the
// map: two machines agree on a map only because they walk the tiles alike
// and draw from the game's generator in the same order. All work is done in
// the map block itself; nothing is allocated.
#include "objects/map_generation.hpp"

#include <algorithm>
#include <cstdlib>

#include "base/guard.hpp"
#include "base/int_sqrt.hpp"
#include "base/random.hpp"
#include "base/string_table.hpp"
#include "objects/building.hpp"
#include "objects/building_placement.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "session/setup_record.hpp"
#include "session/status_text.hpp"

namespace vantor {
namespace {

// Height rises per step of the distance field.
constexpr int kMountainRise = 40 / 10;
// Both rises stay at or below kHeightPasses, and AssignHeightLevels relies on that to know when
// its distance field is complete.
constexpr int kHillRise = 20 / 10;
// The coast contour: percent of the level counter, and the band around it
// (percent of the contour height) that is erased and grown again.
constexpr int kSeaLevelPercent = 30;
// With a level counter of 100, ApplySeaLevel puts the contour at 30 and the tolerance at 70
// percent of 30, which is 21. Distances 10 to 51 are then erased, except the contour itself.
constexpr int kSeaLevelTolerance = 70;
// Compared with y - x. Beyond this diagonal, towards the north-east corner, each further step adds
// one to the cold value in ApplyClimate.
constexpr int kClimateCornerOffset = -120;
constexpr int kClimateDiagonal = 120;
// Ring n visits 4 * (n + 1) tiles at n + 1 orthogonal steps from the centre, so the search reaches
// 100 steps and looks at up to 20200 tiles.
constexpr int kSpiralRings = 100;
constexpr int kSamplesPerCall = 0x4000;
// Counted against the 16383 samples of one call. Fewer hits than this mean that few unset tiles
// are left, and one sweep over the whole map is cheaper than more sampling.
constexpr int kFullSweepThreshold = 30;
// Must not be smaller than the largest rise, 4. A tile waiting on a neighbour of height h is
// assigned at level h + 4 at the latest, so four levels in a row without an assignment prove that
// nothing is pending.
constexpr int kHeightPasses = 4;
constexpr int kRiverSourceDraws = 10001;
constexpr int kRiverSourceHeight = 20;
constexpr int kRiverSteps = 250;
constexpr int kSubTypeSamples = 600;
constexpr int kWaterSearchRadius = 17;
// The row on which a call stops is done again by the next one, so a call moves on by 63 rows: it
// covers 0 to 63, then 63 to 126, and a sweep of 256 rows takes five calls. Changing this number
// changes which rows are visited twice, and so possibly the map.
constexpr int kLevellingRows = 64;
// A call moves on by 32 rows because its last row is repeated. The sweep over rows 1 to 254 starts
// its calls at rows 1, 33, 65 and so on, and ends in the eighth.
constexpr int kSmoothingRows = 33;
constexpr int kSlopeRows = 64;
constexpr int kRareSlopeAnomalies = 10;
constexpr int kLevelAnomaly = 250;
constexpr int kMountainAnomaly = 200;
// One budget for all villages together; it does not start again after a success.
constexpr int kVillageAttempts = 1001;
constexpr int kVillageBorder = 4;
// The remainder 0 to 248 plus the border of 4 gives coordinates 4 to 252.
constexpr int kVillageRange = 249;

// Bounds on work that a pathological map could otherwise repeat without
// end. A map that settles normally stays far inside every one of them, so
// they change nothing in such a run; reaching one counts an anomaly and
// moves on with the map as it is.
constexpr int kMaxGrowCalls = 1024;         // calls of one region-growing stage
constexpr int kMaxHeightFieldCalls = 4096;  // calls of the randomised height field
constexpr int kMaxMountainPasses = 1024;    // passes of the mountain relaxation
constexpr int kMaxLevellingSweeps = 256;    // river-levelling sweeps
constexpr int kMaxCleanUpPasses = 4096;     // river clean-up passes
constexpr int kMaxSmoothingSweeps = 64;     // height-smoothing sweeps

// Terrain bytes the generator writes.
constexpr uint8_t kByteSea = 1;
constexpr uint8_t kByteLake = 2;
// The low three bits of a terrain byte are the class and the bits above them the sub-type. For
// flowing water the sub-type is the direction, 0 to 3 clockwise from north, so east is 3 + 1 * 8 =
// 11. CleanUpRivers gets the direction back by dividing by 8.
constexpr uint8_t kByteFlowNorth = 3;
constexpr uint8_t kByteFlowEast = 11;
constexpr uint8_t kByteFlowSouth = 19;
constexpr uint8_t kByteFlowWest = 27;
constexpr uint8_t kByteLand = 4;
constexpr uint8_t kByteMountains = 6;
constexpr uint8_t kByteFrozenLake = 50;
constexpr uint8_t kByteFrozenLand = 52;
constexpr int kSubTypeCoast = 16;
constexpr int kSubTypeInland = 8;
constexpr int kSubTypeFarInland = 40;
constexpr int kSubTypeSouthern = 24;
constexpr int kSubTypeCold = 48;

// Neighbour orders (index offsets refer to y * 256 + x).
constexpr int kSpiralFirst[4] = {-256, 1, 256, -1};
// Diagonal steps south-east, south-west, north-west and north-east. Side d leads from the tip in
// direction d of kSpiralFirst to the next tip clockwise, so both tables must keep the same order.
constexpr int kSpiralSide[4] = {257, 255, -257, -255};
constexpr int kRayX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kRayY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
// Indexed by the direction in a river byte. Opposite directions differ by 2, and directions on the
// same axis have the same lowest bit; CleanUpRivers uses both facts.
constexpr int kFlowX[4] = {0, 1, 0, -1};
constexpr int kFlowY[4] = {-1, 0, 1, 0};

// Everything that must survive from one call to the next. The passes keep no position of their
// own, so a default-constructed value is a complete restart.
struct GenerationState {
    int state = kGenNotStarted;
    int finished = 0;
    // Has several uses: the running level of the distance field, a mark that a height stage has
    // set up its heights (11 or more), and in FloodSea a first-call flag (0). Each stage has to
    // leave the value the next one expects.
    int level = 2;
    // Tells ComputeTileSlopes to begin again at row 0.
    int sweepRestart = 0;
    int smoothRow = 1;
    int smoothChanged = 0;
    int smoothSweeps = 0;
    int slopeRow = 0;
    int rareSlopes = 0;
    int riverSubState = 0;
    int riversLeft = kRivers;
    int levelRow = 0;
    int levelChanged = 0;
    int levelSweeps = 0;
    int cleanUpPasses = 0;
    // Cleared by RunMapGenerationState whenever the state changes, so each stage gets its full
    // allowance.
    int stageCalls = 0;  // calls of the running grow or height-field stage
};

// One instance for the whole program, so two generations cannot run side by side.
GenerationState g;
// Positions in tiles; FindNearestTribe scales them to the finer units of its arguments.
TribeCentre g_tribe_centres[kTribes];
int32_t g_tribe_attitudes[kTribePlayers][kTribes];

// Every call moves the shared generator on by one number. Adding, dropping or reordering a call
// shifts all later draws and gives a different map.
uint32_t Draw() {
    return NextRandom(GetGameRandom());
}

bool IsHalfSeaGame() {
    const int32_t type = GetGameSettings().game_type;
    return type == 1 || type == 2;
}

// Tile reads and writes that treat a tile off the map as the accessors do:
// it reads -2 and takes no write.
class Grid {
  public:
    explicit Grid(MapTile* tiles) : tiles_(tiles) {}
    // Wraps instead of checking: the mask turns -1 into the last tile. This needs kMapTiles to be
    // a power of two.
    MapTile& At(int index) { return tiles_[index & (kMapTiles - 1)]; }
    // Null off the map. Most callers use the result unchecked because their loops stay within the
    // map's bounds.
    MapTile* Tile(int x, int y) { return IsOnMap(x, y) ? &tiles_[y * kMapSide + x] : nullptr; }
    int Terrain(int x, int y) { return IsOnMap(x, y) ? tiles_[y * kMapSide + x].terrain : kOffMap; }
    int Height(int x, int y) { return IsOnMap(x, y) ? tiles_[y * kMapSide + x].height : kOffMap; }
    // Class of a tile; a tile off the map counts as land.
    int ClassOrLand(int x, int y) {
        return IsOnMap(x, y) ? TerrainClass(tiles_[y * kMapSide + x].terrain) : kTerrainLand;
    }
    // The value is cut to a byte, so callers have to keep it within 0 to 255.
    void SetTerrain(int x, int y, int value) {
        if (IsOnMap(x, y)) tiles_[y * kMapSide + x].terrain = static_cast<uint8_t>(value);
    }
    void SetHeight(int x, int y, int value) {
        if (IsOnMap(x, y)) tiles_[y * kMapSide + x].height = static_cast<uint8_t>(value);
    }
    // Lowers the height of a tile to level when it is higher.
    void LowerTo(int x, int y, int level) {
        // A tile off the map has a height of -2, so it is not lowered for any level from 0 up.
        if (Height(x, y) > level) SetHeight(x, y, level);
    }

  private:
    MapTile* tiles_;
};

// The progress text; empty while no string table is loaded.
void ShowStatus(const char (&key)[5]) {
    SetStatusText(GetStringTable() != nullptr ? GetString(StringKey(key)) : nullptr);
}

void DrawSeaBorder(Grid& grid) {
    for (int i = 0; i < kSeaBorderWidth; ++i) {
        for (int j = 0; j < kMapSide; ++j) {
            // The same pair of counters serves the west, east, north and south edges in turn.
            // Corner tiles are written more than once with the same values.
            for (MapTile* tile : {grid.Tile(i, j), grid.Tile(kMapSide - 1 - i, j), grid.Tile(j, i),
                                  grid.Tile(j, kMapSide - 1 - i)}) {
                tile->terrain = kByteSea;
                tile->height = 0;
            }
        }
    }
}

// --- region growing ---

bool IsUnsetTile(const MapTile& tile, bool subtype_mode) {
    // In sub-type mode water is neither unset nor found: it receives no sub-type from the spiral
    // and passes none on, but the search goes straight across it.
    if (!subtype_mode) return tile.terrain == 0;
    return TerrainClass(tile.terrain) >= kTerrainLand && TerrainSubType(tile.terrain) == 0;
}

bool IsFoundTile(const MapTile& tile, bool subtype_mode) {
    if (!subtype_mode) return tile.terrain != 0;
    return TerrainClass(tile.terrain) >= kTerrainLand && TerrainSubType(tile.terrain) != 0;
}

// Fills the unset tile at index from the first found tile on a diamond
// spiral around it, starting in a random direction; it stays unset when
// nothing lies within the spiral's rings. The index wraps over rows and
// over the whole map.
void FillFromSpiral(Grid& grid, int index, bool subtype_mode) {
    MapTile& target = grid.At(index);
    // One draw per filled tile, whether or not the search succeeds. The starting direction decides
    // which of several equally near tiles is met first, and so keeps regions from growing towards
    // one side.
    int d = static_cast<int>(Draw() & 3);
    int p = index;
    for (int ring = 0; ring < kSpiralRings; ++ring) {
        // Steps outwards to the tip of the next ring. The previous ring ended on its own tip in
        // this same direction, since four sides turn d through a full circle.
        p = (p + kSpiralFirst[d]) & (kMapTiles - 1);
        for (int side = 0; side < 4; ++side) {
            for (int t = 0; t <= ring; ++t) {
                p = (p + kSpiralSide[d]) & (kMapTiles - 1);
                const MapTile& found = grid.At(p);
                if (!IsFoundTile(found, subtype_mode)) continue;
                if (subtype_mode) {
                    // Keeps the target's class and takes the sub-type bits from the found tile, so
                    // a mountain next to seeded land stays a mountain.
                    target.terrain =
                        static_cast<uint8_t>(TerrainClass(target.terrain) | (found.terrain & 0xF8));
                } else {
                    target.terrain = found.terrain;
                    target.height = found.height;
                }
                return;
            }
            d = (d + 1) & 3;
        }
    }
}

// --- river levelling, clean-up and sub-types ---

// One row of the river levelling: water banks take the lower of two
// facing heights, rounded down to a multiple of 4.
void LevelRiverRow(Grid& grid, int y) {
    // A tile's height is that of its north-west corner; the other three corners are the heights of
    // the tiles to the east, south and south-east. Levelling a water tile therefore also writes to
    // its neighbours.
    for (int x = 0; x < kMapSide; ++x) {
        if (grid.ClassOrLand(x, y) > kTerrainFlowing) continue;
        // FinishMapEdges later divides heights by 4, so only the multiple of 4 matters. Corners 13
        // and 15 both round to 12 and count as level; 22 and 17 round to 20 and 16 and are both
        // set to 16.
        const int own = grid.Height(x, y) & ~3;
        auto rounded = [&](int tx, int ty) {
            // A corner off the map takes the tile's own height.
            return IsOnMap(tx, ty) ? (grid.Height(tx, ty) & ~3) : own;
        };
        int h0 = own;
        int h1 = rounded(x + 1, y);
        int h2 = rounded(x, y + 1);
        int h3 = rounded(x + 1, y + 1);
        auto level = [&](int& a, int& b, int ax, int ay, int bx, int by) {
            if (a == b) return;
            const int low = std::min(a, b);
            grid.SetHeight(ax, ay, low);
            grid.SetHeight(bx, by, low);
            // The local copies follow the map, so the pairs compared afterwards see the lowered
            // heights.
            a = b = low;
            // Makes CarveRivers run another sweep, because lowering a shared corner can unbalance
            // a tile already visited. Heights only go down here.
            g.levelChanged = 1;
        };
        // Water to the east or west means a channel along the row, so the corners facing each
        // other across it, north against south, are made equal. The next test does the same for a
        // channel along the column; a bend can get both.
        if (grid.ClassOrLand(x + 1, y) <= kTerrainFlowing ||
            grid.ClassOrLand(x - 1, y) <= kTerrainFlowing) {
            level(h0, h2, x, y, x, y + 1);
            level(h1, h3, x + 1, y, x + 1, y + 1);
        }
        if (grid.ClassOrLand(x, y + 1) <= kTerrainFlowing ||
            grid.ClassOrLand(x, y - 1) <= kTerrainFlowing) {
            level(h0, h1, x, y, x + 1, y);
            level(h2, h3, x, y + 1, x + 1, y + 1);
        }
    }
}

// One pass of the river clean-up: river tiles that meet a river flowing
// back at them, run along a lake or touch too much water become lakes.
// Answers whether anything changed.
bool CleanUpRivers(Grid& grid) {
    bool changed = false;
    for (int y = 0; y < kMapSide; ++y) {
        for (int x = 0; x < kMapSide; ++x) {
            MapTile* tile = grid.Tile(x, y);
            if (TerrainClass(tile->terrain) != kTerrainFlowing) continue;
            const int f = (tile->terrain / 8) & 3;
            // The side the river comes from. A neighbour there that flows the opposite way is not
            // treated as a collision.
            const int behind = (f + 2) & 3;
            int water = 0;
            bool marked = false;
            for (int k = 0; k < 4; ++k) {
                const int nx = x + kFlowX[k];
                const int ny = y + kFlowY[k];
                const int cls = grid.ClassOrLand(nx, ny);
                if (cls <= kTerrainFlowing) ++water;
                // The neighbour's direction is the exact opposite of this tile's. If this tile
                // flows east and the one to the north flows west, both become lake.
                if (cls == kTerrainFlowing && k != behind && grid.Terrain(nx, ny) / 8 == behind) {
                    grid.SetTerrain(nx, ny, kByteLake);
                    marked = true;
                } else if (cls == kTerrainLake && (k & 1) != (f & 1)) {
                    const bool flows_on =
                        grid.ClassOrLand(x + kFlowX[f], y + kFlowY[f]) == kTerrainFlowing &&
                        grid.Terrain(nx, ny) / 8 == ((k + 2) & 3);
                    if (!flows_on) marked = true;
                }
            }
            // A plain stretch of river touches two water tiles, one before and one after it; three
            // or more make it part of a wider body of water.
            if (water > 2) marked = true;
            if (marked) {
                // Written at once, so tiles later in the same pass already see a lake here. Each
                // change uses up a river tile and none is created, so the passes run out of work.
                tile->terrain = kByteLake;
                changed = true;
            }
        }
    }
    return changed;
}

// Seeds the land sub-types: sampled land tiles get a sub-type by their
// distance to the nearest water along eight rays (sea counts 5 further).
void SeedLandSubTypes(Grid& grid) {
    for (int i = 0; i < kSubTypeSamples; ++i) {
        const uint32_t r = Draw();
        const int x = static_cast<int>(r & 255);
        const int y = static_cast<int>((r >> 8) & 255);
        MapTile* tile = grid.Tile(x, y);
        const int cls = TerrainClass(tile->terrain);
        // A sample that hits water has used its draw and is not replaced, so fewer than 600 tiles
        // may be seeded.
        if (cls <= kTerrainFlowing) continue;
        // Stays at 50 when no ray meets water within 17 steps, which gives the far-inland
        // sub-type.
        int distance = 50;
        for (int k = 1; k <= kWaterSearchRadius; ++k) {
            bool found = false;
            for (int ray = 0; ray < 8; ++ray) {
                const int tx = x + kRayX[ray] * k;
                const int ty = y + kRayY[ray] * k;
                if (!IsOnMap(tx, ty)) continue;
                const int water = TerrainClass(grid.Terrain(tx, ty));
                if (water > kTerrainFlowing) continue;
                // The remaining rays of the same step are still tried, and the last one that meets
                // water decides. With sea to the north and a river to the west, both 2 steps away,
                // 7 is replaced by 2.
                distance = water == kTerrainSea ? k + 5 : k;
                found = true;
            }
            if (found) break;
        }
        // Sea at 1 step counts as 6, so the coast sub-type comes from lakes and rivers within 3
        // steps and never from the sea. Sea at 10 steps counts as 15 and is still inland; at 11 it
        // is far inland.
        const int sub =
            distance <= 3 ? kSubTypeCoast : (distance <= 15 ? kSubTypeInland : kSubTypeFarInland);
        // These are seeds only; GrowTerrainRegions in sub-type mode spreads them over the
        // remaining land.
        tile->terrain = static_cast<uint8_t>(cls | sub);
    }
}

// Whether a 0..99 draw crosses the threshold of one of three border
// values: above 70, 50 or 30 for the first, second and third.
bool DrawBorderChance(int step) {
    // A draw above 70 has 29 chances in 100, above 50 it has 49 and above 30 it has 69, so the
    // border fades in over three values instead of forming a straight line.
    static constexpr uint32_t kThresholds[3] = {70, 50, 30};
    return Draw() % 100 > kThresholds[step];
}

// --- slopes ---

int SlopeShape(int h0, int h1, int h2, int h3) {
    // Corner order is north-west, north-east, south-west, south-east. A corner one step above the
    // lowest adds its bit, a corner two steps above adds 100 plus its index, and anything steeper
    // adds 1000, so the sum describes the shape.
    const int corners[4] = {h0, h1, h2, h3};
    const int low = std::min(std::min(h0, h1), std::min(h2, h3));
    int sum = 0;
    for (int k = 0; k < 4; ++k) {
        const int d = corners[k] - low;
        if (d == 1) {
            sum += 1 << k;
        } else if (d == 2) {
            sum += 100 + k;
        } else if (d > 2) {
            sum += 1000;
        }
    }
    // No corner is more than one step up: the sum is the bit mask itself, 0 for a flat tile. It
    // cannot be 15, since at least one corner is the lowest.
    if (sum < 100) return sum;
    switch (sum) {
        // North-west corner two up (100), north-east and south-west one up (2 + 4). The next cases
        // are the same shape with its high corner in the south-east (103 + 6), north-east (101 +
        // 9) and south-west (102 + 9). Where tiles sharing an edge differ by at most one, these
        // are the only shapes with a corner two up.
        case 106:
            return 18;
        case 109:
            return 16;
        case 110:
            return 17;
        case 111:
            return 19;
        default:
            break;
    }
    // Limits the count to ten per generation; later odd shapes still come out flat but are no
    // longer counted.
    if (g.rareSlopes < kRareSlopeAnomalies) {
        ++g.rareSlopes;
        CountAnomaly();
    }
    return 0;
}

// --- native villages ---

// Whether a City Center could stand on the tile for the native tribes:
// every footprint tile flat, land or mountains and free of buildings. (The
// natives need not have explored it, and without a colony nothing is paid.)
bool IsVillageSiteOpen(GameData* game, int x, int y) {
    // The footprint comes from the type table, so a changed building size changes the sites the
    // natives accept.
    const BuildingType* row = GetBuildingTypeRow(0, 1);
    if (row == nullptr) {
        CountAnomaly();
        return false;
    }
    for (int j = 0; j < row->height; ++j) {
        for (int i = 0; i < row->width; ++i) {
            const int tx = x + i;
            const int ty = y + j;
            if (game->GetTileSlope(tx, ty) != 0) return false;
            const int terrain = game->GetTileTerrain(tx, ty);
            // A negative terrain is a tile off the map, which rejects a footprint reaching past
            // the edge.
            if (terrain < 0 || TerrainClass(terrain) <= kTerrainFlowing) return false;
            if (game->IsTileOccupied(tx, ty) != 0) return false;
        }
    }
    return true;
}

// Founds a native village with its store at the tile and places its City
// Center there, through the founding and building requests in mode 2: the
// commands are queued and their handlers, run at once, make the village
// (tribe, name, attitudes, population and warriors drawn from the game's
// generator) and its level-0 City Center, exactly as on every machine that
// replays them. Answers the village, or null when it was not made (a full
// pool or a refused command, counted by the handlers).
NativeVillage* FoundNativeVillage(GameData* game, int tile_x, int tile_y) {
    const uint32_t tile = PackTile(tile_x, tile_y);
    const int32_t village_id =
        game->RequestFoundColony(2, nullptr, kOwnerNatives, kNoThing, nullptr, tile);
    Thing* thing = village_id != kNoThing ? FindThingById(village_id) : nullptr;
    if (thing == nullptr || thing->kind != kKindColony) return nullptr;
    auto* village = dynamic_cast<NativeVillage*>(thing);
    if (village == nullptr) return nullptr;
    // A refused building is counted, but the village stays and is still returned, so
    // PlaceNativeVillages counts it as placed.
    if (game->RequestBuilding(2, nullptr, kOwnerNatives, village_id, kCityCenter, tile, 0) < 0) {
        CountAnomaly();
    }
    return village;
}

}  // namespace

// Hands out the live array of kTribes entries, not a copy; writes through it change what
// FindNearestTribe answers.
TribeCentre* GetTribeCentres() {
    return g_tribe_centres;
}

// The first index is the player and the second the tribe.
int32_t (*GetTribeBaseAttitudes())[kTribes] {
    return g_tribe_attitudes;
}

// A snapshot by value; it does not follow later steps.
MapGenerationStatus GetMapGenerationStatus() {
    MapGenerationStatus status;
    status.state = g.state;
    status.finished = g.finished;
    status.level = g.level;
    status.riversLeft = g.riversLeft;
    status.riverSubState = g.riverSubState;
    return status;
}

// Clears the tribes as well, which StartMapGeneration does not: there the old centres and
// attitudes stay until PlaceNativeVillages writes new ones.
void ResetMapGeneration() {
    g = GenerationState{};
    for (TribeCentre& centre : g_tribe_centres)
        centre = TribeCentre{};
    for (auto& row : g_tribe_attitudes)
        std::fill(std::begin(row), std::end(row), 0);
}

// Called by FloodSea as it hands over to the river stage, so the game type must be settled by
// then.
void SetRiverCount() {
    g.riversLeft = IsHalfSeaGame() ? kRiversHalfSea : kRivers;
    g.riverSubState = 0;
}

void RepairTerrainBytes(bool subtype_mode) {
    GameData* game = GetGameData();
    MapTile* tiles = game != nullptr ? GetMapTiles() : nullptr;
    if (tiles == nullptr) return;
    for (int p = 0; p < kMapTiles; ++p) {
        MapTile& tile = tiles[p];
        const int t = tile.terrain;
        // Sub-types end below 64 and class 0 means unset. In sub-type mode, land still without a
        // sub-type is also invalid.
        const bool invalid =
            t >= 64 || TerrainClass(t) == 0 ||
            (subtype_mode && TerrainClass(t) >= kTerrainLand && TerrainSubType(t) == 0);
        if (!invalid) continue;
        CountAnomaly();
        // The walk goes upwards, so the tile before has already been repaired and a run of bad
        // tiles takes the last good value. Tile 0 looks back to the last tile of the map.
        const uint8_t before = tiles[(p - 1) & (kMapTiles - 1)].terrain;
        if (subtype_mode) {
            tile.terrain = static_cast<uint8_t>(TerrainClass(t) | (before & 0xF8));
        } else {
            tile.terrain = before;
        }
    }
}

int FindNearestTribe(int32_t x, int32_t y) {
    int best = 0;
    int64_t best_distance = -1;
    for (int t = 0; t < kTribes; ++t) {
        // Widened before the subtraction, so that neither the difference nor the squares below
        // overflow 32 bits.
        const int64_t dx = static_cast<int64_t>(x) - g_tribe_centres[t].x * kTileUnits;
        const int64_t dy = static_cast<int64_t>(y) - g_tribe_centres[t].y * kTileUnits;
        const int64_t distance = IntSqrt(dx * dx + dy * dy);
        // The strict comparison gives a tie to the tribe with the lower index.
        if (best_distance < 0 || distance < best_distance) {
            best = t;
            best_distance = distance;
        }
    }
    return best;
}

// --- the state machine ---

void GameData::StartMapGeneration() {
    // Every cursor, flag and counter starts afresh, so that a generation
    // broken off half-way leaves nothing behind for the next one.
    g = GenerationState{};
    // Must come before the set-up, which places its seeds on the emptied map. If there are no
    // tiles, the state stays kGenNotStarted and the next step answers finished.
    ResetMapForGeneration();
    SetUpMapGeneration();
}

int GameData::StepMapGeneration() {
    if (g.state == kGenNotStarted) {
        // Nothing to generate: answer finished so that no caller waits.
        CountAnomaly();
        return 1;
    }
    RunMapGenerationState();
    // Becomes 1 on the call after the one that entered kGenFinished, because that state takes a
    // step of its own, and stays 1 on further calls.
    return g.finished;
}

void GameData::OnMapGenerationStep() {}

void GameData::ResetMapForGeneration() {
    MapTile* tiles = GetMapTiles();
    if (tiles == nullptr) return;
    for (int p = 0; p < kMapTiles; ++p) {
        tiles[p].terrain = 0;
        tiles[p].height = 0;
    }
    Grid grid(tiles);
    DrawSeaBorder(grid);
    g.state = kGenGrowRegions;
    g.level = 2;
    g.finished = 0;
}

void GameData::SetUpMapGeneration() {
    MapTile* tiles = GetMapTiles();
    if (tiles == nullptr) return;
    Grid grid(tiles);
    DrawSeaBorder(grid);
    // Filling both the northern and the western half with sea leaves the south-eastern quarter
    // open for seeds.
    if (IsHalfSeaGame()) {
        for (int y = 0; y < kMapSide / 2; ++y) {
            for (int x = 0; x < kMapSide; ++x) {
                grid.SetTerrain(x, y, kByteSea);
                grid.SetHeight(x, y, 0);
            }
        }
        for (int x = 0; x < kMapSide / 2; ++x) {
            for (int y = 0; y < kMapSide; ++y) {
                grid.SetTerrain(x, y, kByteSea);
                grid.SetHeight(x, y, 0);
            }
        }
    }
    const GameSettings& settings = vantor::GetGameSettings();
    const struct {
        int32_t count;
        uint8_t terrain;
    } seeds[2] = {{settings.sea_seeds, kByteSea}, {settings.land_seeds, kByteLand}};
    // Sea seeds are drawn before land seeds, and the order is part of the map. A draw on an
    // occupied tile uses up an attempt, so a crowded map may get fewer seeds than set.
    for (const auto& seed : seeds) {
        int32_t placed = 0;
        for (int attempt = 0; attempt < 9999 && placed < seed.count; ++attempt) {
            const uint32_t r = Draw();
            const int x = static_cast<int>(r & 255);
            const int y = static_cast<int>((r >> 8) & 255);
            if (grid.Terrain(x, y) != 0) continue;
            grid.SetTerrain(x, y, seed.terrain);
            grid.SetHeight(x, y, 0);
            ++placed;
        }
    }
}

int GameData::RunMapGenerationState() {
    const int before = g.state;
    switch (g.state) {
        case kGenGrowRegions:
        case kGenRegrowRegions:
            ShowStatus("AMS1");
            GrowTerrainRegions(false);
            break;
        case kGenDistanceField:
        case kGenHeightField:
            ShowStatus("AMS2");
            AssignHeightLevels();
            break;
        case kGenSkip:
            // Uses up one call without touching the map.
            g.state = kGenHeightField;
            break;
        case kGenFloodSea:
            ShowStatus("AMS3");
            FloodSea();
            break;
        case kGenRivers:
            ShowStatus("AMS4");
            CarveRivers();
            break;
        case kGenSubTypes:
            ShowStatus("AMS1");
            GrowTerrainRegions(true);
            break;
        case kGenStartSmoothing:
            ShowStatus("AMS5");
            g.sweepRestart = 0;
            g.state = kGenSmoothing;
            [[fallthrough]];
        case kGenSmoothing:
            // A zero means that a whole sweep changed nothing. A one means either more rows to do
            // or a sweep with changes; the test below tells them apart by the row cursor, which is
            // back at 1 only when a sweep has just ended.
            if (SmoothMapHeights() == 0) {
                g.sweepRestart = 1;
                g.state = kGenSlopes;
            } else if (g.smoothRow == 1 && g.smoothSweeps >= kMaxSmoothingSweeps) {
                // Still changing after the last allowed sweep.
                CountAnomaly();
                g.sweepRestart = 1;
                g.state = kGenSlopes;
            }
            break;
        case kGenSlopes:
            if (ComputeTileSlopes() == 0) g.state = kGenFinished;
            break;
        case kGenFinished:
            g.finished = 1;
            break;
        default:
            // A state the machine never enters: finish rather than stall.
            CountAnomaly();
            g.state = kGenFinished;
            break;
    }
    if (g.state != before) {
        g.stageCalls = 0;
        OnMapGenerationStep();
    }
    return 0;
}

// --- the passes ---

void GameData::GrowTerrainRegions(bool subtype_mode) {
    MapTile* tiles = GetMapTiles();
    if (tiles == nullptr) return;
    Grid grid(tiles);
    int unset = 0;
    for (int sample = kSamplesPerCall - 1; sample >= 1; --sample) {
        // Samples the whole map at random instead of walking it, so regions grow evenly from their
        // seeds. Tiles filled earlier in the call already serve as sources for later ones.
        const int p = static_cast<int>(Draw() & 0xFFFF);
        if (!IsUnsetTile(grid.At(p), subtype_mode)) continue;
        FillFromSpiral(grid, p, subtype_mode);
        ++unset;
    }
    ++g.stageCalls;
    const bool overdue = g.stageCalls >= kMaxGrowCalls;
    if (unset >= kFullSweepThreshold && !overdue) {
        // One more sample before the call ends; its draw belongs to the sequence like the others.
        const int p = static_cast<int>(Draw() & 0xFFFF);
        if (IsUnsetTile(grid.At(p), subtype_mode)) FillFromSpiral(grid, p, subtype_mode);
        return;
    }
    if (unset >= kFullSweepThreshold) CountAnomaly();
    // Runs from the last tile to the first, and each unset tile costs one draw, so the direction
    // is part of the result.
    for (int p = kMapTiles - 1; p >= 0; --p) {
        if (IsUnsetTile(grid.At(p), subtype_mode)) FillFromSpiral(grid, p, subtype_mode);
    }
    RepairTerrainBytes(subtype_mode);
    // Relies on the order of the state constants: the stage after this one must be the next
    // number.
    ++g.state;
    if (g.state == kGenClimate) {
        g.level = 0;
        // Climate reads the heights at full scale and must run before FinishMapEdges divides them
        // by 4. The edges come afterwards so that their bytes are not altered by the climate, and
        // the repair checks the result of both.
        ApplyClimate();
        FinishMapEdges();
        RepairTerrainBytes(true);
        g.state = kGenStartSmoothing;
    }
}

void GameData::AssignHeightLevels() {
    MapTile* tiles = GetMapTiles();
    if (tiles == nullptr) return;
    Grid grid(tiles);
    const bool distance_field = g.state == kGenDistanceField;
    int current = g.level;
    // The first call of a height stage arrives with level 2 and sets the heights up; later calls
    // find 11 or more and go on from there.
    if (g.level < 11) {
        // Height 0 means not yet assigned, so water needs a value above it. The distance field
        // starts from 10 so that subtracting a rise of up to 4 from level 11 still gives a
        // positive height to look for.
        const uint8_t water_height = distance_field ? 10 : 1;
        for (int p = 0; p < kMapTiles; ++p) {
            const uint8_t t = tiles[p].terrain;
            tiles[p].height = (t == 1 || t == 2 || t == 3) ? water_height : 0;
        }
        current = 11;
        if (!distance_field) g.level = 11;
    }
    bool assigned = false;
    bool considered = false;
    for (int pass = 0; pass < kHeightPasses; ++pass) {
        for (int y = 0; y < kMapSide; ++y) {
            for (int x = 0; x < kMapSide; ++x) {
                MapTile* tile = grid.Tile(x, y);
                if (tile->height != 0 || tile->terrain <= 3) continue;
                considered = true;
                if (distance_field) {
                    const int rise =
                        tile->terrain == 6 ? kMountainRise : (tile->terrain == 5 ? kHillRise : 1);
                    // Land beside water of height 10 gets 11 at level 11; a mountain beside that
                    // land looks for 15 - 4 and gets 15. Every rise is at least 1, so a tile
                    // assigned in this pass cannot set off another in the same pass.
                    const int want = current - rise;
                    if (grid.Height(x - 1, y) == want || grid.Height(x + 1, y) == want ||
                        grid.Height(x, y + 1) == want || grid.Height(x, y - 1) == want) {
                        tile->height = static_cast<uint8_t>(current);
                        assigned = true;
                    }
                    continue;
                }
                // Three of four visits are skipped at random, which makes the ground uneven. The
                // draw is made only for land still without a height.
                if ((Draw() & 0x300) != 0) continue;
                int lo = 0;
                int hi = 0;
                for (const int h : {grid.Height(x - 1, y), grid.Height(x + 1, y),
                                    grid.Height(x, y - 1), grid.Height(x, y + 1)}) {
                    // Skips neighbours not yet assigned (0) and those off the map (-2).
                    if (h <= 0) continue;
                    lo = lo == 0 ? h : std::min(lo, h);
                    hi = std::max(hi, h);
                }
                if (lo == 0) continue;
                // Neighbours 5 and 9 give 6, and 5 and 6 give 6. When all known neighbours are 5,
                // the result is 5, or 6 with one chance in four.
                int height = lo + 1;
                if (hi == lo) {
                    height = (Draw() & 3) == 0 ? lo + 1 : lo;
                } else if (hi == lo + 1) {
                    height = hi;
                }
                tile->height = static_cast<uint8_t>(std::min(height, 255));
            }
        }
        if (distance_field) {
            ++current;
            g.level = current;
            if (current > kLevelAnomaly) CountAnomaly();
        }
    }
    if (distance_field) {
        if (assigned) return;
        // Takes the offset off again: water goes back to 0 and the first land beside it becomes 1.
        for (int p = 0; p < kMapTiles; ++p)
            tiles[p].height = static_cast<uint8_t>(tiles[p].height - 10);
        ++g.state;
        ApplySeaLevel();
        return;
    }
    ++g.stageCalls;
    // Set as soon as any pass met a tile without a height, so the stage ends on a call that found
    // none at all.
    if (considered) {
        if (g.stageCalls < kMaxHeightFieldCalls) return;
        CountAnomaly();
    }
    RaiseMountains();
    ++g.state;
    g.level = 0;
}

void GameData::ApplySeaLevel() {
    MapTile* tiles = GetMapTiles();
    if (tiles == nullptr) return;
    Grid grid(tiles);
    // The level counter stands in for the greatest distance reached, so the contour moves with the
    // size of the land masses.
    const int a = kSeaLevelPercent * g.level / 100;
    const int t = kSeaLevelTolerance * a / 100;
    // Below 11, so that the later height field sets its heights up afresh instead of taking over
    // these distances.
    g.level = 2;
    for (int p = 0; p < kMapTiles; ++p) {
        MapTile& tile = tiles[p];
        const int h = tile.height;
        // After this loop a height is either the contour value or 0. Terrain far inside the land
        // and close to the water is kept; the band between them is unset for kGenRegrowRegions to
        // fill.
        if (h == a) continue;
        if (h > a + t) {
            tile.height = 0;
        } else if (h > a - t) {
            tile.terrain = 0;
            tile.height = 0;
        } else if (h != 0) {
            tile.height = 0;
        }
    }
    // Marks the westernmost contour tile of each row by raising it above the contour; the next
    // loop marks the easternmost. A row with one contour tile raises it twice.
    for (int y = 0; y < kMapSide; ++y) {
        for (int x = 0; x < kMapSide; ++x) {
            MapTile* tile = grid.Tile(x, y);
            if (tile->height < a) continue;
            tile->height = static_cast<uint8_t>(tile->height + 1);
            break;
        }
    }
    for (int y = 0; y < kMapSide; ++y) {
        for (int x = kMapSide - 1; x >= 0; --x) {
            MapTile* tile = grid.Tile(x, y);
            if (tile->height < a) continue;
            tile->height = static_cast<uint8_t>(tile->height + 1);
            break;
        }
    }
    for (int p = 0; p < kMapTiles; ++p) {
        MapTile& tile = tiles[p];
        if (tile.height < a) continue;
        // The marked row ends become mountains, and the rest of the contour is unset and grown
        // again with the band.
        tile.terrain = tile.height > a ? kByteMountains : 0;
    }
}

void GameData::RaiseMountains() {
    MapTile* tiles = GetMapTiles();
    if (tiles == nullptr) return;
    Grid grid(tiles);
    // A mountain stands 4 above its lowest neighbour that has a height. Beside ground of 12 it
    // becomes 16 and the mountain behind it 20. As this spreads one from another, passes repeat
    // until none changes.
    for (int pass = 0;; ++pass) {
        if (pass == kMaxMountainPasses) {
            CountAnomaly();
            return;
        }
        bool changed = false;
        for (int y = 0; y < kMapSide; ++y) {
            for (int x = 0; x < kMapSide; ++x) {
                MapTile* tile = grid.Tile(x, y);
                if (tile->terrain != kByteMountains) continue;
                int m = 500;
                for (const int h : {grid.Height(x, y - 1), grid.Height(x, y + 1),
                                    grid.Height(x - 1, y), grid.Height(x + 1, y)}) {
                    if (h != 0) m = std::min(m, h);
                }
                // Heights are bytes: a mountain that would climb past 255
                // stays at 255 instead of wrapping round, so the relaxation
                // always settles.
                const int height = std::min(m + kMountainRise, 255);
                if (height == tile->height) continue;
                if (height > kMountainAnomaly) CountAnomaly();
                tile->height = static_cast<uint8_t>(height);
                changed = true;
            }
        }
        if (!changed) return;
    }
}

void GameData::FloodSea() {
    MapTile* tiles = GetMapTiles();
    if (tiles == nullptr) return;
    Grid grid(tiles);
    // Level 0 marks the first call. All water inside the outermost ring becomes lake, and the
    // flood turns what connects to that ring back into sea; enclosed water stays lake.
    if (g.level == 0) {
        g.level = 1;
        for (int y = 1; y < kMapSide - 1; ++y) {
            for (int x = 1; x < kMapSide - 1; ++x) {
                MapTile* tile = grid.Tile(x, y);
                if (tile->terrain != kByteSea) continue;
                tile->terrain = kByteLake;
                tile->height = 0;
            }
        }
    }
    bool changed = false;
    auto flood = [&](int x, int y, int nx1, int ny1, int nx2, int ny2) {
        MapTile* tile = grid.Tile(x, y);
        if (tile->terrain != kByteLake) return;
        if (grid.Terrain(nx1, ny1) != kByteSea && grid.Terrain(nx2, ny2) != kByteSea) return;
        tile->terrain = kByteSea;
        tile->height = 0;
        changed = true;
    };
    // Sea spreads east and south within this one walk, and west and north in the reverse walk
    // below. Winding inlets need several calls, and the stage ends on a call without a change.
    for (int y = 0; y < kMapSide; ++y) {
        for (int x = 0; x < kMapSide; ++x)
            flood(x, y, x - 1, y, x, y - 1);
    }
    for (int y = kMapSide - 1; y >= 0; --y) {
        for (int x = kMapSide - 1; x >= 0; --x)
            flood(x, y, x + 1, y, x, y + 1);
    }
    if (changed) return;
    g.level = 0;
    g.state = kGenRivers;
    SetRiverCount();
}

void GameData::CarveRivers() {
    MapTile* tiles = GetMapTiles();
    if (tiles == nullptr) return;
    Grid grid(tiles);
    switch (g.riverSubState) {
        case 0: {
            if (g.riversLeft > 0) {
                // The failures are counted per river, as each call starts at zero. Running out
                // gives up all remaining rivers, not just this one.
                for (int failures = 0;;) {
                    const uint32_t r = Draw();
                    const int x = static_cast<int>(r & 255);
                    const int y = static_cast<int>((r >> 8) & 255);
                    const MapTile* tile = grid.Tile(x, y);
                    if (tile->terrain > 3 && tile->height > kRiverSourceHeight) {
                        TraceRiver(x, y);
                        --g.riversLeft;
                        break;
                    }
                    if (++failures >= kRiverSourceDraws) {
                        CountAnomaly();
                        g.riversLeft = 0;
                        break;
                    }
                }
            }
            // The last river and the switch to levelling happen in the same call, so a count of
            // zero goes straight on.
            if (g.riversLeft <= 0) {
                g.riversLeft = 0;
                g.levelRow = 0;
                g.levelChanged = 0;
                g.levelSweeps = 0;
                g.riverSubState = 1;
            }
            break;
        }
        case 1: {
            for (int rows = 1;; ++rows) {
                LevelRiverRow(grid, g.levelRow);
                if (rows == kLevellingRows) return;  // this row again next call
                if (++g.levelRow < kMapSide) continue;
                ++g.levelSweeps;
                const bool settled = g.levelChanged == 0;
                if (!settled && g.levelSweeps >= kMaxLevellingSweeps) CountAnomaly();
                if (settled || g.levelSweeps >= kMaxLevellingSweeps) {
                    g.riverSubState = 2;
                    g.cleanUpPasses = 0;
                }
                g.levelRow = 0;
                g.levelChanged = 0;
                return;
            }
        }
        case 2:
            // The pass counter moves only when something changed. Leaving here keeps the
            // sub-state, so the next call makes another pass.
            if (CleanUpRivers(grid) && ++g.cleanUpPasses < kMaxCleanUpPasses) break;
            if (g.cleanUpPasses >= kMaxCleanUpPasses) CountAnomaly();
            g.riverSubState = 3;
            break;
        default:
            SeedLandSubTypes(grid);
            g.state = kGenSubTypes;
            break;
    }
}

void GameData::TraceRiver(int x, int y) {
    MapTile* tiles = GetMapTiles();
    if (tiles == nullptr) return;
    Grid grid(tiles);
    int64_t ax = 0;
    int64_t ay = 0;
    int64_t gx = 0;
    int64_t gy = 0;
    for (int step = 0; step < kRiverSteps; ++step) {
        const int l = grid.Height(x, y);
        int64_t sx = 0;
        int64_t sy = 0;
        // Looks at a 9 by 9 window, and lower ground pulls while higher ground pushes. A tile 3 to
        // the east and 5 lower adds 3 * 4 * 5 / 3 = 20 eastwards.
        for (int i = -4; i <= 4; ++i) {
            for (int j = -4; j <= 4; ++j) {
                const int m = grid.Height(x + j, y + i);
                // At least 1, so that the centre tile does not divide by zero.
                const int o = std::max(std::abs(j) + std::abs(i), 1);
                sx += static_cast<int64_t>(j) * 4 * (l - m) / o;
                sy += static_cast<int64_t>(i) * 4 * (l - m) / o;
            }
        }
        // Three quarters of the previous pull carry over, which rounds off the river's bends and
        // takes it across small flats.
        gx = 3 * gx / 4 + sx;
        gy = 3 * gy / 4 + sy;
        const int64_t total = std::llabs(gx) + std::llabs(gy);
        // Level ground with no pull left gives no direction, and the river ends where it is.
        if (total == 0) return;
        // Hundredths of a tile, collected until they make a whole step. A pull of 30 east and 10
        // south adds 75 and 25 per round: four rounds move three tiles east and one south. The
        // remainder stays below 100, so a round moves at most one tile on each axis.
        ax += gx * 100 / total;
        ay += gy * 100 / total;
        const int ox = static_cast<int>(ax / 100);
        const int oy = static_cast<int>(ay / 100);
        ax -= 100 * static_cast<int64_t>(ox);
        ay -= 100 * static_cast<int64_t>(oy);
        int t = oy > 0 ? kByteFlowSouth - 3 : kByteFlowNorth - 3;
        if (ox > 0) {
            t = kByteFlowEast - 3;
        } else if (ox < 0) {
            t = kByteFlowWest - 3;
        }
        // On a diagonal step the tile beside this one is made river too, flowing north or south,
        // so that the course stays joined edge to edge. Mountains keep their terrain and are
        // passed over.
        if (ox != 0 && oy != 0 && grid.Terrain(x + ox, y) != kByteMountains) {
            grid.SetTerrain(x + ox, y, oy < 0 ? kByteFlowNorth : kByteFlowSouth);
            grid.LowerTo(x + ox, y, l);
        }
        if (grid.Terrain(x, y) != kByteMountains) {
            grid.SetTerrain(x, y, t + 3);
            // The bank lowered is the horizontal step taken on both axes.
            grid.LowerTo(x + ox, y + ox, l);
        }
        x += ox;
        y += oy;
        // A round may move nowhere and write this tile as flowing north, which is 3. Without the
        // test for movement the river would stop on its own tile.
        if ((ox != 0 || oy != 0) && grid.Terrain(x, y) <= 3) return;
    }
}

void GameData::ApplyClimate() {
    MapTile* tiles = GetMapTiles();
    if (tiles == nullptr) return;
    Grid grid(tiles);
    for (int y = 0; y < kMapSide; ++y) {
        for (int x = 0; x < kMapSide; ++x) {
            MapTile* tile = grid.Tile(x, y);
            const int s = y - x;
            // Cold grows with height and towards the north-east. At y - x = -136 the terms add 8,
            // take 1 and add 16 for the corner, so a height of 14 reaches 37 and is surely cold.
            int c = tile->height - s / 16 - 1;
            if (s < kClimateCornerOffset) c += kClimateCornerOffset - s;
            bool cold = c >= 37;
            if (c >= 34 && c <= 36) cold = DrawBorderChance(c - 34);
            const int cls = TerrainClass(tile->terrain);
            if (cold && cls > kTerrainSea) tile->terrain = static_cast<uint8_t>(cls + kSubTypeCold);
            bool southern = s > kClimateDiagonal;
            if (s >= kClimateDiagonal - 2 && s <= kClimateDiagonal)
                southern = DrawBorderChance(s - (kClimateDiagonal - 2));
            // A tile made cold above no longer has the coast sub-type, so cold wins where both
            // would apply.
            if (southern && cls > kTerrainFlowing && TerrainSubType(tile->terrain) == kSubTypeCoast)
                tile->terrain = static_cast<uint8_t>(cls + kSubTypeSouthern);
        }
    }
}

void GameData::FinishMapEdges() {
    MapTile* tiles = GetMapTiles();
    if (tiles == nullptr) return;
    Grid grid(tiles);
    for (int p = 0; p < kMapTiles; ++p) {
        // The scale the finished map uses; a height of 22 becomes 5.
        tiles[p].height = static_cast<uint8_t>(tiles[p].height >> 2);
        if (tiles[p].terrain == kByteFrozenLake) tiles[p].terrain = kByteFrozenLand;
    }
    for (int y = 0; y < kMapSide; ++y) {
        // Four columns in the west but three in the east, and the same for the rows in the north
        // and south. The rows are written second, so the corners take the north or south byte.
        for (int x = 0; x <= 3; ++x)
            grid.SetTerrain(x, y, kByteFlowWest);
        for (int x = kMapSide - 3; x < kMapSide; ++x)
            grid.SetTerrain(x, y, kByteFlowEast);
    }
    for (int x = 0; x < kMapSide; ++x) {
        for (int y = 0; y <= 3; ++y)
            grid.SetTerrain(x, y, kByteFlowNorth);
        for (int y = kMapSide - 3; y < kMapSide; ++y)
            grid.SetTerrain(x, y, kByteFlowSouth);
    }
}

int GameData::SmoothMapHeights() {
    MapTile* tiles = GetMapTiles();
    if (tiles == nullptr) return 0;
    Grid grid(tiles);
    auto water = [&](int x, int y) {
        const int t = grid.Terrain(x, y);
        // Rivers count as 0 here, like land.
        return t == kByteLake ? 2 : (t == kByteSea ? 1 : 0);
    };
    for (int rows = 1;; ++rows) {
        const int y = g.smoothRow;
        for (int x = 1; x < kMapSide - 1; ++x) {
            const int w0 = water(x, y);
            const int w1 = water(x + 1, y);
            const int w2 = water(x, y + 1);
            const int w3 = water(x + 1, y + 1);
            // Two diagonal tiles of one kind meet at a point between tiles of other kinds. Giving
            // one of the upper two tiles the terrain of the other joins them by an edge; the
            // higher number wins, lake over sea and sea over land.
            if ((w3 == w0 && w1 != w0 && w2 != w0) || (w2 == w1 && w0 != w1 && w3 != w1)) {
                if (w1 < w0) {
                    grid.SetTerrain(x + 1, y, grid.Terrain(x, y));
                } else {
                    grid.SetTerrain(x, y, grid.Terrain(x + 1, y));
                }
                g.smoothChanged = 1;
            }
            MapTile* tile = grid.Tile(x, y);
            const int west = grid.Height(x - 1, y);
            // A single peak or pit among four equal neighbours is brought to their level.
            if (west == grid.Height(x, y - 1) && west == grid.Height(x + 1, y) &&
                west == grid.Height(x, y + 1) && west != tile->height) {
                tile->height = static_cast<uint8_t>(west);
            }
            // The higher of two neighbours comes down to one above the lower, so 7 beside 4
            // becomes 5. This leaves steps that SlopeShape has shapes for.
            for (MapTile* other : {grid.Tile(x + 1, y), grid.Tile(x, y + 1)}) {
                const int a = tile->height;
                const int b = other->height;
                if (a > b + 1) {
                    tile->height = static_cast<uint8_t>(b + 1);
                    g.smoothChanged = 1;
                } else if (b > a + 1) {
                    other->height = static_cast<uint8_t>(a + 1);
                    g.smoothChanged = 1;
                }
            }
        }
        if (rows == kSmoothingRows) return 1;  // this row again next call
        if (++g.smoothRow < kMapSide - 1) continue;
        g.smoothRow = 1;
        ++g.smoothSweeps;
        // Read and cleared together, so that the next sweep reports its own changes only.
        const int changed = g.smoothChanged;
        g.smoothChanged = 0;
        return changed;
    }
}

int GameData::ComputeTileSlopes() {
    MapTile* tiles = GetMapTiles();
    if (tiles == nullptr) return 0;
    Grid grid(tiles);
    if (g.sweepRestart != 0) {
        // Restart once per sweep: the flag is taken down here, so the next
        // call continues where this one stops.
        g.slopeRow = 0;
        g.sweepRestart = 0;
    }
    for (int rows = 1; g.slopeRow < kMapSide; ++rows) {
        const int y = g.slopeRow;
        for (int x = 0; x < kMapSide; ++x) {
            const int h0 = grid.Height(x, y);
            auto corner = [&](int tx, int ty) {
                // Along the south and east edges the missing corners take the tile's own height.
                return IsOnMap(tx, ty) ? grid.Height(tx, ty) : h0;
            };
            const int shape =
                SlopeShape(h0, corner(x + 1, y), corner(x, y + 1), corner(x + 1, y + 1));
            SetTileSlope(shape, x, y);
        }
        if (rows == kSlopeRows) return 1;  // this row again next call
        ++g.slopeRow;
    }
    return 0;
}

// --- tribes and villages ---

void GameData::PlaceNativeVillages() {
    const GameSettings& settings = vantor::GetGameSettings();
    // All tribes are drawn before any village. The attitude draw happens under one setting only,
    // so machines with different settings would also draw different village sites.
    for (int i = 0; i < kTribes; ++i) {
        g_tribe_centres[i].x = static_cast<int16_t>(Draw() & 255);
        g_tribe_centres[i].y = static_cast<int16_t>(Draw() & 255);
        for (int j = 0; j < kTribePlayers; ++j) {
            int32_t attitude = 50;
            if (settings.native_attitude == 0) {
                attitude = 150;
            } else if (settings.native_attitude == 1) {
                attitude = static_cast<int32_t>(RandomRange(GetGameRandom(), 50)) + 80;
            }
            g_tribe_attitudes[j][i] = attitude;
        }
    }
    int placed = 0;
    for (int attempt = 0; placed < settings.native_villages; ++attempt) {
        if (attempt == kVillageAttempts) {
            CountAnomaly();
            return;
        }
        // Both coordinates are drawn before the site is tested, so each attempt that does not find
        // a village site uses exactly two draws.
        const uint32_t r1 = Draw();
        const uint32_t r2 = Draw();
        const int x = static_cast<int>(r1 % kVillageRange) + kVillageBorder;
        const int y = static_cast<int>(r2 % kVillageRange) + kVillageBorder;
        if (!IsVillageSiteOpen(this, x, y)) continue;
        // A failed founding ends the placing altogether, since a full pool would refuse the next
        // village as well.
        if (FoundNativeVillage(this, x, y) == nullptr) return;  // counted by the handlers
        ++placed;
    }
}

}  // namespace vantor
