// Landmarks: finding them on the finished map, claiming and naming them,
// the landmark-area marks, the end-of-game awards and the map labels.
//
// The finders walk the map in fixed orders and use integer arithmetic only,
// so every machine finds the same landmarks from the same map. While they
// run, the landmark-area mark of the tiles serves as a scratch mark for the
// areas already taken; during play it marks exactly the recorded tiles.
#include "objects/landmarks.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "ai/computer_players.hpp"
#include "base/bytes.hpp"
#include "base/format.hpp"
#include "base/guard.hpp"
#include "base/int_sqrt.hpp"
#include "base/string_table.hpp"
#include "objects/command_handlers.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/player_notices.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "rules/messages.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

// Finding mountains.
constexpr int kScanLow = 5;
constexpr int kScanHigh = 250;
constexpr int kPeakScanHigh = 249;  // peaks are sought on every second tile
constexpr int kLowHeight = 5;       // heights up to this do not count in the mean
constexpr int kMountainClass = kTerrainMountains;
// The peak scan stops as soon as this many are found, leaving the tiles after that point
// unsearched.
constexpr size_t kMaxPeaks = 100;
constexpr int kPeakArea = 5;     // a peak takes the 11 x 11 tiles around it
constexpr int kRangeReach = 16;  // peaks closer than this chain into a range
constexpr size_t kMinRange = 3;  // smaller groups of peaks are no range
constexpr int kNearClimb = 2;    // the climb looks 5 x 5 around, then 9 x 9
constexpr int kFarClimb = 4;

// Finding terrain regions.
constexpr size_t kMaxCandidates = 200;
constexpr int kCandidateArea = 3;  // a candidate takes the 7 x 7 tiles around it
// A candidate with this balance or more cannot start a region, but it can still join one.
constexpr int kMaxBalance = 1000;
constexpr int kRegionReach = 11;
constexpr int kSubInland = 8;
constexpr int kSubCoast = 16;
constexpr int kSubCorner = 24;
constexpr int kSubFarInland = 40;
constexpr int kSubCold = 48;

// Finding rivers.
constexpr uint8_t kFrozenFlowing = 51;
constexpr int kRiverTileStep = 5;  // every fifth step is recorded
constexpr int kMaxRiverSteps = 5001;
constexpr int kMinRiverSteps = 10;  // a river must be longer than this

// Map labels.
constexpr uint8_t kLabelKind = 2;
constexpr int32_t kLabelStyleA = 4;
constexpr int32_t kLabelStyleB = 3;
constexpr uint8_t kColdColour = 215;
constexpr uint8_t kLandColour = 224;
constexpr uint8_t kLandmarkShade = 211;
// Label offsets and kSpreadStep are in map units, kTileUnits to a tile, while kSpreadReach and
// kSpreadDiagonal are in whole tiles.
constexpr int kRangeLabelDx = -280;
constexpr int kRangeLabelDy = 280;
constexpr int kColonyLabelDx = 478;
constexpr int kColonyLabelDy = -222;
constexpr int kSpreadReach = 5;
constexpr int kSpreadDiagonal = 4;
constexpr int kSpreadStep = 64;

// Both tables are owned here: AllocateLandmarkTables creates them, FreeLandmarkTables deletes
// them, and both pointers are null outside that span.
LandmarkTable* g_table = nullptr;
MapLabel* g_labels = nullptr;

struct Tile {
    int x;
    int y;
};

// The tile block of the map, or null (counted) when it is missing.
MapTile* MapTiles() {
    MapTile* tiles = GetMapTiles();
    if (tiles == nullptr) CountAnomaly();
    return tiles;
}

// Tiles lie row by row, so tile (3, 2) is entry 2 * 256 + 3 = 515. Nothing is checked here;
// callers must make sure that the coordinates are on the map.
MapTile& At(MapTile* map, int x, int y) {
    return map[y * kMapSide + x];
}

bool IsPlayerSlot(int player) {
    return player >= 0 && player < kPlayerSlots;
}

// Straight-line distance in whole tiles; offsets of 3 and 4 give 5. The squares are taken in 64
// bits so that they cannot overflow.
int64_t Distance(int x1, int y1, int x2, int y2) {
    const int64_t dx = x2 - x1;
    const int64_t dy = y2 - y1;
    return IntSqrt(dx * dx + dy * dy);
}

void ClearMarks(MapTile* map) {
    for (int i = 0; i < kMapTiles; ++i)
        map[i].slope &= static_cast<uint8_t>(~kTileLandmarkArea);
}

// Marks the square of the given half side around a tile; only tiles with
// both coordinates in 1..255 are marked.
void MarkSquare(MapTile* map, int cx, int cy, int half) {
    // A half side of 5 covers 11 x 11 tiles, one of 3 covers 7 x 7.
    for (int dx = -half; dx <= half; ++dx) {
        for (int dy = -half; dy <= half; ++dy) {
            const int x = cx + dx;
            const int y = cy + dy;
            if (x < 1 || x > kMapSide - 1 || y < 1 || y > kMapSide - 1) continue;
            At(map, x, y).slope |= kTileLandmarkArea;
        }
    }
}

// Appends a record while the table has room: false when it is full.
bool AppendRecord(LandmarkTable* table, uint8_t type, int64_t value,
                  const std::vector<Tile>& tiles) {
    // InUse gives a count within the table's limits even if the stored one is damaged, and the new
    // count is derived from it, so the write below stays inside the array.
    const int used = table->InUse();
    if (used >= kMaxLandmarks) return false;
    Landmark& record = table->records[used];
    record = Landmark{};
    record.type = type;
    record.discoverer = kLandmarkUnclaimed;
    record.value =
        static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
    // Tiles beyond the record's capacity are dropped, while the value still reflects whatever the
    // caller computed. Coordinates are stored as single bytes, so they must lie in 0..255.
    const int n = static_cast<int>(std::min<size_t>(tiles.size(), kLandmarkMaxTiles));
    record.tileCount = n;
    for (int i = 0; i < n; ++i) {
        record.tileX[i] = static_cast<uint8_t>(tiles[i].x);
        record.tileY[i] = static_cast<uint8_t>(tiles[i].y);
    }
    // The count is raised last, once the record is complete.
    table->count = used + 1;
    return true;
}

// The run of one terrain ray.
int RayRun(MapTile* map, int key, int x, int y, int dx, int dy, bool stop_at_marks) {
    int run = 0;
    for (int cx = x + dx, cy = y + dy; IsOnMap(cx, cy); cx += dx, cy += dy) {
        const MapTile& tile = At(map, cx, cy);
        if (tile.terrain != key && TerrainClass(tile.terrain) != kTerrainFlowing) break;
        if (stop_at_marks && (tile.slope & kTileLandmarkArea) != 0) break;
        ++run;
    }
    return run;
}

// Off-map lookups arrive here as kOffMap, and negative values are turned down before TerrainClass
// sees them.
bool IsUnfrozenFlowing(int terrain) {
    return terrain >= 0 && TerrainClass(terrain) == kTerrainFlowing && terrain != kFrozenFlowing;
}

// Flow directions: 0 north, 1 east, 2 south, 3 west.
constexpr int kFlowDx[4] = {0, 1, 0, -1};
constexpr int kFlowDy[4] = {-1, 0, 1, 0};
// The direction sits in bits 3 and 4 of the terrain value: with those bits reading 2, the shift
// and mask give 2, which is south.
int FlowDirection(int terrain) {
    return (terrain >> 3) & 3;
}

int TerrainAt(MapTile* map, int x, int y) {
    return IsOnMap(x, y) ? At(map, x, y).terrain : kOffMap;
}

// Copies a text into a fixed field, cut to leave the terminator.
void CopyField(char* field, size_t size, const char* text) {
    std::memset(field, 0, size);
    if (text == nullptr) return;
    const size_t length = strnlen(text, size - 1);
    std::memcpy(field, text, length);
}

// Clamps instead of wrapping: 40000 becomes 32767, not a negative number.
int16_t ToInt16(int64_t value) {
    return static_cast<int16_t>(std::clamp<int64_t>(value, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

int32_t ToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

// --- the tables ---

int LandmarkTiles(const Landmark& landmark) {
    if (landmark.tileCount < 0 || landmark.tileCount > kLandmarkMaxTiles) {
        CountAnomaly();
        return std::clamp<int32_t>(landmark.tileCount, 0, kLandmarkMaxTiles);
    }
    return landmark.tileCount;
}

// Loops over the records take their bound from here rather than from count, so a damaged count
// cannot lead them past the array.
int LandmarkTable::InUse() const {
    if (count < 0 || count > kMaxLandmarks) {
        CountAnomaly();
        return std::clamp<int32_t>(count, 0, kMaxLandmarks);
    }
    return count;
}

LandmarkTable* GetLandmarkTable() {
    return g_table;
}

// The pointer leads into the shared table and stays valid until FreeLandmarkTables. An index at or
// beyond the records in use gives null, even when the array has room for it.
Landmark* GetLandmark(int index) {
    if (g_table == nullptr || index < 0 || index >= g_table->InUse()) return nullptr;
    return &g_table->records[index];
}

MapLabel* GetMapLabels() {
    return g_labels;
}

// Existing tables are kept and only reset, so a repeated call leaks nothing and earlier pointers
// stay valid, though their contents are cleared.
void AllocateLandmarkTables() {
    if (g_table == nullptr) g_table = new LandmarkTable();
    if (g_labels == nullptr) g_labels = new MapLabel[kMapLabelCount];
    *g_table = LandmarkTable{};
    std::fill_n(g_labels, kMapLabelCount, MapLabel{});
}

// Setting the pointers to null makes a second call harmless and lets the getters report that there
// are no tables.
void FreeLandmarkTables() {
    delete g_table;
    g_table = nullptr;
    delete[] g_labels;
    g_labels = nullptr;
}

// --- terrain rays ---

int CountTerrainRays(int key, int x, int y) {
    MapTile* map = MapTiles();
    if (map == nullptr) return 0;
    int sum = 0;
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx != 0 || dy != 0) sum += RayRun(map, key, x, y, dx, dy, false);
        }
    }
    return sum;
}

// Measures how unevenly the terrain spreads around a tile; lower means more even. Each run plus
// one is compared with the mean run. If all eight runs are 4, the mean is 4, each compared length
// is 5, and the nine terms add up to 9.
int RayBalance(int key, int x, int y) {
    MapTile* map = MapTiles();
    if (map == nullptr) return 0;
    const int mean = CountTerrainRays(key, x, y) / 8;
    int balance = 0;
    int previous = 0;
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            // The centre counts the direction visited just before it
            // (dx 0, dy -1) a second time.
            if (dx != 0 || dy != 0) previous = RayRun(map, key, x, y, dx, dy, false) + 1;
            balance += std::abs(mean - previous);
        }
    }
    return balance;
}

// The result includes the start tile, so it is at least 1. Rays also end at area marks, which
// means that a tile within a marked square gets 1 at once from a marked neighbour.
int ShortestTerrainRay(int key, int x, int y) {
    MapTile* map = MapTiles();
    if (map == nullptr) return 0;
    int shortest = std::numeric_limits<int>::max();
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx == 0 && dy == 0) continue;
            shortest = std::min(shortest, RayRun(map, key, x, y, dx, dy, true) + 1);
        }
    }
    return shortest;
}

// Climbs from a tile to the highest tile in its surroundings until nothing higher is in view. The
// result packs y into the upper and x into the lower 16 bits: peak (10, 20) gives 20 * 65536 + 10
// = 1310730. It is 0 when the climb lands in an area already taken. The start tile's own mark is
// not looked at, so FindMountains tests it first.
int32_t FindLocalPeak(int x, int y) {
    MapTile* map = MapTiles();
    if (map == nullptr) return 0;
    int cx = x;
    int cy = y;
    int highest = 0;
    if (IsOnMap(cx, cy)) {
        highest = At(map, cx, cy).height;
    } else {
        CountAnomaly();
    }
    // Every move climbs strictly higher, so heights 0..255 bound the climb.
    for (;;) {
        bool found = false;
        int fx = 0;
        int fy = 0;
        // The wide window is searched only if the narrow one holds nothing higher. From height 10
        // with no more than 10 nearby, a 12 found four tiles away still carries the climb on.
        for (int reach : {kNearClimb, kFarClimb}) {
            for (int dx = -reach; dx <= reach; ++dx) {
                for (int dy = -reach; dy <= reach; ++dy) {
                    const int tx = cx + dx;
                    const int ty = cy + dy;
                    int height = 0;
                    if (IsOnMap(tx, ty)) {
                        height = At(map, tx, ty).height;
                    } else if (reach == kNearClimb) {
                        CountAnomaly();
                    }
                    // Only a strictly greater height counts, so the move goes to the highest tile
                    // of the window, and among equals to the first one visited.
                    if (height > highest) {
                        highest = height;
                        fx = tx;
                        fy = ty;
                        found = true;
                    }
                }
            }
            if (found) break;
        }
        if (!found) return static_cast<int32_t>((cy << 16) | cx);
        cx = fx;
        cy = fy;
        // Tested after each move, on the landing tile only; marked tiles that the climb jumps over
        // do not stop it.
        if ((At(map, cx, cy).slope & kTileLandmarkArea) != 0) return 0;
    }
}

// --- finding ---

void LandmarkTable::FindMountains() {
    LandmarkTable* table = g_table;
    MapTile* map = MapTiles();
    if (table == nullptr || map == nullptr) {
        CountAnomaly();
        return;
    }
    // Marks left from earlier use would look like areas already taken and hide peaks.
    ClearMarks(map);
    uint64_t sum = 0;
    uint32_t counted = 0;
    for (int x = kScanLow; x <= kScanHigh; ++x) {
        for (int y = kScanLow; y <= kScanHigh; ++y) {
            const int height = At(map, x, y).height;
            if (height > kLowHeight) {
                sum += static_cast<uint64_t>(height);
                ++counted;
            }
        }
    }
    // Only heights above 5 enter the mean: for 0, 4, 10 and 20 it is 30 / 2 = 15, and a peak must
    // then be higher than 15. Without this, wide low ground would pull the threshold down. If no
    // tile counts, the threshold is 5, which also avoids a division by zero.
    const uint64_t average = counted != 0 ? sum / counted : kLowHeight;

    std::vector<Tile> peaks;
    peaks.reserve(kMaxPeaks);
    for (int x = kScanLow; x <= kPeakScanHigh && peaks.size() < kMaxPeaks; x += 2) {
        for (int y = kScanLow; y <= kPeakScanHigh && peaks.size() < kMaxPeaks; y += 2) {
            if ((At(map, x, y).slope & kTileLandmarkArea) != 0) continue;
            const int32_t peak = FindLocalPeak(x, y);
            // 0: the climb ran into an area already taken.
            if (peak == 0) continue;
            const int px = peak & 0xFFFF;
            const int py = peak >> 16;
            const MapTile& tile = At(map, px, py);
            if (tile.height <= average || TerrainClass(tile.terrain) != kMountainClass) continue;
            peaks.push_back({px, py});
            // Later scan tiles in this square are skipped, and later climbs that land in it return
            // 0, so one summit is not recorded twice.
            MarkSquare(map, px, py, kPeakArea);
        }
    }

    // A peak's value is ten times its height, so height 200 gives 2000; its record has exactly one
    // tile.
    for (const Tile& peak : peaks) {
        if (!AppendRecord(table, kLandmarkPeak, int64_t{At(map, peak.x, peak.y).height} * 10,
                          {peak})) {
            break;
        }
    }

    // Ranges: chains of peaks, each closer than kRangeReach to a member.
    std::vector<Tile> remaining = peaks;
    while (!remaining.empty()) {
        std::vector<Tile> range{remaining.front()};
        remaining.erase(remaining.begin());
        bool joined = true;
        // A range that reaches the tile limit stops growing. Peaks still left in the list then
        // start or join a later range.
        while (joined && range.size() < static_cast<size_t>(kLandmarkMaxTiles)) {
            joined = false;
            for (size_t m = 0; m < range.size() && !joined; ++m) {
                for (size_t k = 0; k < remaining.size(); ++k) {
                    if (Distance(range[m].x, range[m].y, remaining[k].x, remaining[k].y) <
                        kRangeReach) {
                        // Both lists have changed, so the search leaves both loops and starts over
                        // from the first member. The new member can now bring in peaks that were
                        // out of reach before: with peaks at x 10, 22 and 34 in one row, 34 joins
                        // through 22.
                        range.push_back(remaining[k]);
                        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(k));
                        joined = true;
                        break;
                    }
                }
            }
        }
        // The peaks of a group that is too small are already out of the list and are not tried
        // again; they keep their single records.
        if (range.size() < kMinRange) continue;
        int64_t heights = 0;
        for (const Tile& peak : range)
            heights += At(map, peak.x, peak.y).height;
        AppendRecord(table, kLandmarkRange, heights * 10, range);
    }
}

// Gathers tiles that lie well inside one terrain as candidates, then grows groups of the same
// terrain from the most even candidate outwards. Groups with enough members become region records.
void LandmarkTable::FindTerrainRegions() {
    LandmarkTable* table = g_table;
    MapTile* map = MapTiles();
    if (table == nullptr || map == nullptr) {
        CountAnomaly();
        return;
    }
    // The marks of the mountain search would cut the rays short, so they are dropped before this
    // search sets its own.
    ClearMarks(map);
    struct Candidate {
        Tile tile;
        int terrain;
        int balance;
        bool taken;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(kMaxCandidates);
    for (int x = kScanLow; x <= kScanHigh && candidates.size() < kMaxCandidates; ++x) {
        for (int y = kScanLow; y <= kScanHigh && candidates.size() < kMaxCandidates; ++y) {
            const int terrain = At(map, x, y).terrain;
            if (TerrainClass(terrain) != kTerrainLand) continue;
            const int sub = TerrainSubType(terrain);
            int needed = 0;
            if (sub == kSubInland) {
                needed = 4;
            } else if (sub == kSubCoast || sub == kSubCorner || sub == kSubFarInland) {
                needed = 3;
            } else {
                continue;
            }
            // With 4 needed the result must be at least 5, which means four matching, unmarked
            // tiles beyond this one in all eight directions; with 3 needed it means three.
            if (ShortestTerrainRay(terrain, x, y) <= needed) continue;
            // Each accepted candidate blocks its surroundings, which keeps candidates apart and
            // spreads them over the terrain.
            MarkSquare(map, x, y, kCandidateArea);
            candidates.push_back({{x, y}, terrain, 0, false});
        }
    }
    // These rays ignore the area marks, so the order in which the candidates were found does not
    // affect their balance.
    for (Candidate& candidate : candidates)
        candidate.balance = RayBalance(candidate.terrain, candidate.tile.x, candidate.tile.y);

    // Every pass takes at least its starting candidate, so the loop ends even when no group is
    // kept. Among equal balances the earliest candidate starts.
    while (table->InUse() < kMaxLandmarks) {
        int start = -1;
        for (size_t i = 0; i < candidates.size(); ++i) {
            const Candidate& c = candidates[i];
            if (c.taken || c.balance >= kMaxBalance) continue;
            if (start < 0 || c.balance < candidates[static_cast<size_t>(start)].balance) {
                start = static_cast<int>(i);
            }
        }
        if (start < 0) break;
        const int terrain = candidates[static_cast<size_t>(start)].terrain;
        candidates[static_cast<size_t>(start)].taken = true;
        std::vector<size_t> members{static_cast<size_t>(start)};
        bool joined = true;
        while (joined && members.size() < static_cast<size_t>(kLandmarkMaxTiles)) {
            joined = false;
            // Counts pairs of a member and a free candidate within reach, starting again after
            // each join. A candidate near two members therefore counts twice.
            int near = 0;
            for (size_t m = 0; m < members.size() && !joined; ++m) {
                const Tile& member = candidates[members[m]].tile;
                for (size_t k = 0; k < candidates.size(); ++k) {
                    Candidate& c = candidates[k];
                    if (c.taken || c.terrain != terrain) continue;
                    if (Distance(member.x, member.y, c.tile.x, c.tile.y) >= kRegionReach) continue;
                    ++near;
                    // Larger groups need more near pairs to grow. With one member the root is 1,
                    // so the first near candidate is only counted and the second one joins; with
                    // four members the root is 2 and the third pair decides. The first candidate
                    // is still free and may join in a later pass.
                    if (IntSqrt(static_cast<int64_t>(members.size())) < near) {
                        c.taken = true;
                        members.push_back(k);
                        joined = true;
                        break;
                    }
                }
            }
        }
        const int sub = TerrainSubType(terrain);
        const size_t n = members.size();
        const bool kept =
            (sub == kSubInland && n >= 6) || ((sub == kSubCoast || sub == kSubCorner) && n >= 4);
        // Members of a group that is turned down stay taken, so they cannot start or join another
        // one.
        if (!kept) continue;
        std::vector<Tile> tiles;
        for (size_t member : members)
            tiles.push_back(candidates[member].tile);
        // Six members give 100 * (6 - 1) = 500.
        AppendRecord(table, kLandmarkRegion, 100 * (static_cast<int64_t>(n) - 1), tiles);
    }
}

// Starts at each flowing tile that no neighbour feeds and follows the flow until it leaves
// unfrozen flowing terrain. Branches that meet are followed from each source separately, so their
// common lower course counts for both. This search neither reads nor sets the area marks.
void LandmarkTable::FindRivers() {
    LandmarkTable* table = g_table;
    MapTile* map = MapTiles();
    if (table == nullptr || map == nullptr) {
        CountAnomaly();
        return;
    }
    for (int x = kScanLow; x <= kScanHigh; ++x) {
        for (int y = kScanLow; y <= kScanHigh; ++y) {
            if (table->InUse() >= kMaxLandmarks) return;
            if (!IsUnfrozenFlowing(At(map, x, y).terrain)) continue;
            // A source: no orthogonal neighbour flows into the tile.
            bool fed = false;
            for (int d = 0; d < 4 && !fed; ++d) {
                const int nx = x + kFlowDx[d];
                const int ny = y + kFlowDy[d];
                const int terrain = TerrainAt(map, nx, ny);
                if (!IsUnfrozenFlowing(terrain)) continue;
                const int flow = FlowDirection(terrain);
                // A neighbour feeds the tile if one step in its own flow direction ends here: the
                // tile to the west does so when it flows east.
                if (nx + kFlowDx[flow] == x && ny + kFlowDy[flow] == y) fed = true;
            }
            if (fed) continue;
            std::vector<Tile> tiles{{x, y}};
            int steps = 0;
            int cx = x;
            int cy = y;
            while (IsUnfrozenFlowing(TerrainAt(map, cx, cy))) {
                const int flow = FlowDirection(At(map, cx, cy).terrain);
                cx += kFlowDx[flow];
                cy += kFlowDy[flow];
                // Counts the flowing tiles passed, the source included. Eleven of them give a
                // value of 110 and three recorded tiles: the source and those reached after steps
                // 5 and 10.
                ++steps;
                if (steps % kRiverTileStep == 0 && IsOnMap(cx, cy) &&
                    tiles.size() < static_cast<size_t>(kLandmarkMaxTiles)) {
                    tiles.push_back({cx, cy});
                }
                if (steps >= kMaxRiverSteps) {
                    // A flow that runs in a circle.
                    CountAnomaly();
                    break;
                }
            }
            if (steps <= kMinRiverSteps) continue;
            AppendRecord(table, kLandmarkRiver, int64_t{steps} * 10, tiles);
        }
    }
}

// Moves the tile nearest to the middle of each record to the front, because labels are placed by
// the first tile. For tiles at x 10, 20 and 30 in one row the mean is 20, so the second tile
// changes places with the first. Records with one or two tiles stay unchanged, and so does the set
// of tiles in every record.
void LandmarkTable::PutCentreTileFirst() {
    LandmarkTable* table = g_table;
    if (table == nullptr) {
        CountAnomaly();
        return;
    }
    const int used = table->InUse();
    for (int i = 0; i < used; ++i) {
        Landmark& record = table->records[i];
        const int n = LandmarkTiles(record);
        if (n <= 2) continue;
        int64_t sx = 0;
        int64_t sy = 0;
        for (int t = 0; t < n; ++t) {
            sx += record.tileX[t];
            sy += record.tileY[t];
        }
        const int cx = static_cast<int>(sx / n);
        const int cy = static_cast<int>(sy / n);
        int nearest = 0;
        int64_t best = Distance(cx, cy, record.tileX[0], record.tileY[0]);
        for (int t = 1; t < n; ++t) {
            const int64_t d = Distance(cx, cy, record.tileX[t], record.tileY[t]);
            // A strict comparison keeps the earliest tile when several are equally near.
            if (d < best) {
                best = d;
                nearest = t;
            }
        }
        std::swap(record.tileX[0], record.tileX[nearest]);
        std::swap(record.tileY[0], record.tileY[nearest]);
    }
}

// --- claims and awards ---

void LandmarkTable::ClaimIfExplored(int player, int x, int y) {
    if (!IsPlayerSlot(player)) {
        CountAnomaly();
        return;
    }
    LandmarkTable* table = g_table;
    MapTile* map = MapTiles();
    if (table == nullptr || map == nullptr) return;
    // Each player has one bit in a tile's explored byte; player 2 has the value 4.
    const uint8_t bit = static_cast<uint8_t>(1u << player);
    const int used = table->InUse();
    for (int i = 0; i < used; ++i) {
        Landmark& record = table->records[i];
        const int n = LandmarkTiles(record);
        bool listed = false;
        bool explored = true;
        // The loop runs through all tiles without stopping early, because it answers two questions
        // at once: whether (x, y) belongs to the landmark, and whether any tile is still
        // unexplored.
        for (int t = 0; t < n; ++t) {
            if (record.tileX[t] == x && record.tileY[t] == y) listed = true;
            if ((At(map, record.tileX[t], record.tileY[t]).explored & bit) == 0) explored = false;
        }
        if (!listed || !explored || record.discoverer != kLandmarkUnclaimed) continue;
        // Set before anyone is asked for a name, so that exploring further does not raise the same
        // landmark again.
        record.discoverer = kLandmarkNaming;
        // A computer player names it at once; a human is asked.
        if (IsComputerPlayer(GetCurrentPlayer())) {
            AINameLandmark(i);
        } else {
            Notices().LandmarkFound(i, x, y);
        }
    }
}

int LandmarkTable::CountDiscoveredBy(int player) {
    if (g_table == nullptr) return 0;
    int found = 0;
    const int used = g_table->InUse();
    for (int i = 0; i < used; ++i) {
        if (g_table->records[i].discoverer == player) ++found;
    }
    return found;
}

// Compares the map heights of claimed peaks and returns the discoverer of the highest, or -1 if
// there is none. At equal heights the earlier record wins.
int LandmarkTable::GetHighestPeakOwner() {
    LandmarkTable* table = g_table;
    MapTile* map = MapTiles();
    if (table == nullptr || map == nullptr) return -1;
    int owner = -1;
    int highest = 0;
    const int used = table->InUse();
    for (int i = 0; i < used; ++i) {
        const Landmark& record = table->records[i];
        if (record.type != kLandmarkPeak || record.discoverer == kLandmarkUnclaimed) continue;
        if (LandmarkTiles(record) < 1) continue;
        const int height = At(map, record.tileX[0], record.tileY[0]).height;
        if (height > highest) {
            highest = height;
            owner = record.discoverer;
        }
    }
    return owner;
}

// Length is judged by the number of recorded tiles, one for every fifth step plus the source. On a
// tie the earlier record wins, and -1 means that no claimed river was found.
int LandmarkTable::GetLongestRiverOwner() {
    LandmarkTable* table = g_table;
    if (table == nullptr) return -1;
    int owner = -1;
    int longest = 0;
    const int used = table->InUse();
    for (int i = 0; i < used; ++i) {
        const Landmark& record = table->records[i];
        if (record.type != kLandmarkRiver || record.discoverer == kLandmarkUnclaimed) continue;
        const int tiles = LandmarkTiles(record);
        if (tiles > longest) {
            longest = tiles;
            owner = record.discoverer;
        }
    }
    return owner;
}

// --- landmark-area marks ---

void GameData::ClearLandmarkAreas() {
    MapTile* map = MapTiles();
    if (map != nullptr) ClearMarks(map);
}

// Rebuilds the marks from the records, replacing whatever the finders left behind. Only the
// recorded tiles are marked, not the squares around them. Without a landmark table the marks are
// simply cleared.
void GameData::MarkLandmarkAreas() {
    MapTile* map = MapTiles();
    if (map == nullptr) return;
    ClearMarks(map);
    if (g_table == nullptr) return;
    const int used = g_table->InUse();
    for (int i = 0; i < used; ++i) {
        const Landmark& record = g_table->records[i];
        const int n = LandmarkTiles(record);
        for (int t = 0; t < n; ++t)
            At(map, record.tileX[t], record.tileY[t]).slope |= kTileLandmarkArea;
    }
}

// --- naming ---

int GameData::SendNameLandmarkCommand(int player, int, int index, const char* name) {
    // A queued naming of the same landmark is removed first, so the latest name replaces the
    // earlier one instead of following it.
    if (uint8_t* queued = FindQueuedCommand(kCommandNameLandmark, kNameLandmarkIndexOffset, index))
        DeleteCommand(queued);
    CommandBuilder builder(kCommandNameLandmark, player);
    builder.S32(kNameLandmarkIndexOffset, index).S32(kNameLandmarkZeroOffset, 0);
    if (name != nullptr) {
        // At most one byte less than the name field is copied, which leaves room for the
        // terminator.
        builder.Bytes(kNameLandmarkNameOffset, name, strnlen(name, kLandmarkNameLength - 1));
    }
    if (builder.ok()) AppendCommand(builder.data());
    return 0;
}

int ApplyNameLandmarkCommand(int mode, uint8_t* command) {
    // Names become final only in the end-of-turn run, where the commands
    // run sorted by player: of two players naming one landmark in a turn,
    // the lower player number wins.
    if (mode != 2 || command == nullptr) return 0;
    const int player = GetCommandPlayer(command);
    if (!IsPlayerSlot(player)) {
        CountAnomaly();
        return 0;
    }
    const int32_t index = LoadS32(command + kNameLandmarkIndexOffset);
    // An index outside the table is ignored quietly; one inside it but beyond the records in use
    // is counted as an anomaly below.
    if (index < 0 || index >= kMaxLandmarks) return 0;
    Landmark* record = GetLandmark(index);
    if (record == nullptr) {
        // A record beyond the ones in use holds no landmark.
        CountAnomaly();
        return 0;
    }
    char proposed[kLandmarkNameLength];
    // The copy reads no further than the length of the name field, so a command whose name lacks a
    // terminator still yields a proper string.
    CopyField(proposed, sizeof proposed,
              reinterpret_cast<const char*>(command + kNameLandmarkNameOffset));
    if (record->discoverer == kLandmarkUnclaimed) {
        CopyField(record->name, sizeof record->name, proposed);
        // From here on the record is no longer unclaimed, so a later command for it takes the
        // other branch and only produces a message.
        record->discoverer = static_cast<uint8_t>(player);
        AddExplorationPoints(player, record->value);
        const int slot = FindPlayerAbility(player, 4);
        // The ability is optional; if the player has it, it grows by a tenth of the landmark's
        // value. A value of 2000 brings 2000 exploration points and 200 here.
        if (slot >= 0) AddPlayerAbilityValue(player, slot, record->value / 10);
        const char* texts[] = {record->name};
        PostPlayerMessage(player, kMessageLandmarkNamed, nullptr, 0, texts, 1);
        PostNewsInt(kNewsLandmarkNamed, index);
    } else {
        char current[kLandmarkNameLength];
        CopyField(current, sizeof current, record->name);
        const char* discoverer = GetPlayerName(record->discoverer);
        const char* texts[] = {proposed, discoverer != nullptr ? discoverer : "", current};
        PostPlayerMessage(player, kMessageLandmarkTaken, nullptr, 0, texts, 3);
    }
    return 0;
}

// --- map labels ---

void GameData::BuildMapLabels() {
    MapLabel* labels = g_labels;
    MapTile* map = MapTiles();
    if (labels == nullptr || map == nullptr) {
        CountAnomaly();
        return;
    }
    int filled = 0;
    // Hands out the next entry, reset and given the common style, or null when the array is full.
    auto next_label = [&]() -> MapLabel* {
        if (filled >= kMapLabelCount) return nullptr;
        MapLabel* label = &labels[filled++];
        *label = MapLabel{};
        label->kind = kLabelKind;
        label->styleA = kLabelStyleA;
        label->styleB = kLabelStyleB;
        return label;
    };

    if (g_table != nullptr) {
        const int used = g_table->InUse();
        for (int i = 0; i < used; ++i) {
            const Landmark& record = g_table->records[i];
            if (record.discoverer == kLandmarkUnclaimed || LandmarkTiles(record) < 1) continue;
            MapLabel* label = next_label();
            if (label == nullptr) break;
            CopyField(label->name, sizeof label->name, record.name);
            if (record.type == kLandmarkPeak) {
                // A recorded peak value of 2000 is shown as 200000. The product is formed in 64
                // bits and then clamped, so a large value cannot overflow.
                FormatText(label->value, sizeof label->value, GetString(StringKey("AM19")),
                           ToInt32(int64_t{record.value} * 100));
            } else if (record.type == kLandmarkRiver) {
                // River values are ten times the steps, so the division brings back the step
                // count.
                FormatText(label->value, sizeof label->value, GetString(StringKey("AM20")),
                           record.value / 10);
            }
            int64_t x = int64_t{record.tileX[0]} * kTileUnits;
            int64_t y = int64_t{record.tileY[0]} * kTileUnits;
            // A range has no single summit to point at, so its label is set off from the first
            // tile, which is its middle one once PutCentreTileFirst has run.
            if (record.type == kLandmarkRange) {
                x += kRangeLabelDx;
                y += kRangeLabelDy;
            }
            // A position outside the 16-bit range is held at the limit instead of wrapping round
            // to the other side.
            label->x = ToInt16(x);
            label->y = ToInt16(y);
            const int sub = TerrainSubType(At(map, record.tileX[0], record.tileY[0]).terrain);
            label->colour = sub == kSubCold ? kColdColour : kLandColour;
            label->shade = sub == kSubCold ? kColdColour : kLandmarkShade;
        }
    }
    // Entries below this index are landmark labels, which may be moved; the colony labels after
    // them stay where they are.
    const int landmark_labels = filled;

    const ThingListEntry* list = GetThingList();
    const int things = list != nullptr ? GetThingCount() : 0;
    // The loop condition guarantees a free entry, which is why the result of next_label is used
    // below without a null test.
    for (int i = 0; i < things && filled < kMapLabelCount; ++i) {
        if (list[i].id == kNoThing || list[i].id == kThingHole || list[i].thing == nullptr)
            continue;
        Thing* thing = list[i].thing;
        if (thing->kind != kKindColony || thing->owner == kOwnerNatives) continue;
        if (thing->GetLevel() == 0) continue;
        MapLabel* label = next_label();
        CopyField(label->name, sizeof label->name, thing->GetName());
        FormatText(label->value, sizeof label->value, GetString(StringKey("AM21")),
                   thing->GetTotalLabor());
        label->x = ToInt16(int64_t{thing->MapX()} + kColonyLabelDx);
        label->y = ToInt16(int64_t{thing->MapY()} + kColonyLabelDy);
        label->colour = kLandColour;
        label->shade = kLandColour;
    }

    // Spreading: a landmark label near another label moves away from it
    // along the other diagonal.
    for (int l = 0; l < filled; ++l) {
        for (int m = 0; m < landmark_labels; ++m) {
            if (l == m) continue;
            // Read afresh for each pair, since an earlier pair may already have moved either
            // label.
            const int lx = labels[l].x / kTileUnits;
            const int ly = labels[l].y / kTileUnits;
            const int mx = labels[m].x / kTileUnits;
            const int my = labels[m].y / kTileUnits;
            if (Distance(lx, ly, mx, my) >= kSpreadReach) continue;
            // The difference of x and y stays the same along one diagonal, so this tells how far
            // apart the diagonals of the two labels are.
            const int diagonal_l = lx - ly;
            const int diagonal_m = mx - my;
            if (std::abs(diagonal_l - diagonal_m) >= kSpreadDiagonal) continue;
            CountAnomaly();
            // The move takes label m further from the diagonal of label l. With l at tile (10, 4)
            // and m at (12, 5) the differences are 6 and 7, the sign is -1, and m moves 64 units
            // up in x and 64 down in y, which raises its difference. Equal diagonals use the sign
            // 1.
            const int sign = diagonal_l < diagonal_m ? -1 : 1;
            labels[m].x = ToInt16(int64_t{labels[m].x} - kSpreadStep * sign);
            labels[m].y = ToInt16(int64_t{labels[m].y} + kSpreadStep * sign);
        }
    }

    // Removes labels left from an earlier build that had more of them.
    for (int i = filled; i < kMapLabelCount; ++i)
        labels[i] = MapLabel{};
}

}  // namespace vantor
