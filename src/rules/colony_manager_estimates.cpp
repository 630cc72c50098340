// The colony manager's estimates (goods targets, shortages, trade goods,
// surpluses) and its site search and building plan.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/guard.hpp"
#include "objects/building.hpp"
#include "objects/building_placement.hpp"
#include "objects/colony.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "rules/colony_manager_model.hpp"

namespace vantor {
namespace {

// Goods targets by development step (D / 100) and commodity.
constexpr int64_t kGoodsTargets[kGoodsTargetRows][kManagerGoods] = {
    {10, -10, -4, 25, 2}, {10, 20, 6, 25, 6},   {35, 35, 24, 50, 10},
    {70, 65, 30, 65, 12}, {70, 75, 30, 70, 12},
};

int64_t RowSum(const int64_t (&row)[kManagerGoods]) {
    int64_t sum = 0;
    for (int64_t v : row)
        sum += v;
    return sum;
}

int64_t ClampToInt32Range(int64_t v) {
    return std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                               std::numeric_limits<int32_t>::max());
}

}  // namespace

void PrepareGoodsTargets(bool first_colony, bool native) {
    ManagerState& s = GetManagerState();
    for (int r = 0; r < kGoodsTargetRows; ++r)
        for (int c = 0; c < kManagerGoods; ++c)
            s.targetTable[r][c] = kGoodsTargets[r][c];
    if (first_colony) {
        // The bonus grows by row, 5, 10, 15, 20 and 25, so a more developed first colony wants
        // more extra Gold.
        for (int r = 0; r < kGoodsTargetRows; ++r)
            s.targetTable[r][kGold] += 5 * (r + 1);
    }
    if (!native) return;
    // The order matters: row 1 must take row 2 before row 2 is overwritten with row 4. The copied
    // rows already carry the first colony's Gold bonus.
    for (int c = 0; c < kManagerGoods; ++c) {
        s.targetTable[1][c] = s.targetTable[2][c];
        s.targetTable[2][c] = s.targetTable[4][c];
    }
    for (int r = 1; r < kGoodsTargetRows; ++r)
        s.targetTable[r][kGoods] = 0;
}

// Splits the colony's total value among the commodities in the proportions of the target table, so
// targets and values share one scale and can be subtracted. Needs the table from
// PrepareGoodsTargets and A, B and D from a survey.
void ComputeGoodsTargets(int64_t (&targets)[kManagerGoods], int64_t (&values)[kManagerGoods]) {
    const ManagerState& s = GetManagerState();
    // 1, 2: the values, shifted so that none is negative; their total.
    for (int c = 0; c < kManagerGoods; ++c) {
        // Stock plus one turn's balance, times 50: a stock of 40 and a balance of 10 give 2500, or
        // 500 for Gold.
        values[c] = 50 * s.B[c] + 50 * s.A[c];
        if (c == kGold) values[c] /= 5;
    }
    // Starting at 0 means the shift happens only when some value is negative. With a least value
    // of -300, that one becomes 0 and a value of 500 becomes 800.
    int64_t least = 0;
    for (int64_t v : values)
        least = std::min(least, v);
    int64_t total = 0;
    for (int64_t& v : values) {
        v -= least;
        total += v;
    }
    // 3, 4: the targets between two rows of the table.
    const int d = std::clamp(s.D, 0, kMaxDevelopment);
    // D ends at 399, so r is at most 3 and row r + 1 still exists.
    const int r = d / 100;
    const int64_t f = d % 100;
    // The row sums turn table entries into shares of the total. A row that sums to 0 contributes
    // nothing, which also avoids dividing by zero.
    const int64_t s1 = RowSum(s.targetTable[r]);
    const int64_t s2 = RowSum(s.targetTable[r + 1]);
    for (int c = 0; c < kManagerGoods; ++c) {
        // The products stay far inside 64 bits: the table values are small
        // and the total is a sum of five 32-bit-sized values x 50.
        const int64_t low = s1 != 0 ? s.targetTable[r][c] * (100 - f) * total / s1 : 0;
        const int64_t high = s2 != 0 ? s.targetTable[r + 1][c] * f * total / s2 : 0;
        // With D 250, r is 2 and f is 50. For a total of 1000 and the unmodified table, Gold gets
        // low 35 * 50 * 1000 / 154 = 11363 and high 70 * 50 * 1000 / 242 = 14462, so the target is
        // 25825 / 100 = 258.
        targets[c] = ClampToInt32Range((low + high) / 100);
    }
    if (s.native) targets[kGoods] = 0;
}

namespace {

// A higher score means a worse shortage. The gap is multiplied by how many times the target
// exceeds the value, from 1 to 10: target 600 and value 200 give 400 * 3 = 1200. A surplus keeps
// factor 1 and scores negative. Crops bypass this and use their own shortfall in plain units.
int64_t ShortageScore(int c, const int64_t (&targets)[kManagerGoods],
                      const int64_t (&values)[kManagerGoods]) {
    if (c == kCrops) return GetCropsShortfall();
    const int64_t ratio = std::clamp<int64_t>(targets[c] / std::max<int64_t>(1, values[c]), 1, 10);
    return (targets[c] - values[c]) * ratio;
}

}  // namespace

// Rank 0 is the worst shortage and rank 4 the mildest. Any other rank returns -1 and leaves amount
// unwritten.
int RankGoodsShortage(int rank, int64_t* amount) {
    int64_t targets[kManagerGoods];
    int64_t values[kManagerGoods];
    ComputeGoodsTargets(targets, values);
    int64_t score[kManagerGoods];
    for (int c = 0; c < kManagerGoods; ++c)
        score[c] = ShortageScore(c, targets, values);
    for (int c = 0; c < kManagerGoods; ++c) {
        int above = 0;
        // Counts the commodities that come before c. Equal scores go to the lower index, so no two
        // commodities share a rank.
        for (int o = 0; o < kManagerGoods; ++o)
            if (score[o] > score[c] || (score[o] == score[c] && o < c)) ++above;
        if (above != rank) continue;
        if (amount != nullptr) {
            if (c == kCrops) {
                *amount = score[c];
            } else {
                // Values are 50 times the stock, so dividing by 150 asks for a third of the gap:
                // 1500 becomes 10 units. Gold values were also cut to a fifth, hence the factor 5,
                // which gives 50; a native nation uses 20, which gives 200.
                const int64_t k = c == kGold ? (GetManagerState().native ? 20 : 5) : 1;
                *amount = (targets[c] - values[c]) * k / 150;
            }
        }
        return c;
    }
    return -1;
}

// Picks what the colony can best spare from the two mildest shortages, or returns -1 with half set
// to 0 when neither qualifies.
int PickTradeGoods(bool no_gold, int64_t* half) {
    const ManagerState& s = GetManagerState();
    int chosen = -1;
    // The loop does not stop at a match, so a usable commodity of rank 3 replaces the one of rank
    // 4.
    for (int rank : {4, 3}) {
        const int c = RankGoodsShortage(rank, nullptr);
        if (c < 0 || c == kCrops) continue;
        if (c == kGoods && s.A[kGoods] <= 6) continue;
        if (c == kGold && no_gold) continue;
        chosen = c;
    }
    if (half != nullptr) *half = chosen >= 0 ? s.A[chosen] / 2 : 0;
    return chosen;
}

// A positive result is the Crops missing, a negative one the surplus. With laborNextTurn 1400 and
// 10 Crops, 20 - 10 gives 10 at once. With 25 Crops and a balance of 2, the longer view applies:
// 31 - 35 = -4.
int64_t GetCropsShortfall() {
    const ManagerState& s = GetManagerState();
    const int64_t w = s.laborNextTurn;
    const int64_t crops = s.A[kCrops];
    if (w / 70 - crops > 0) return w / 70 - crops;
    return w / 45 - (crops + 5 * s.B[kCrops]);
}

void MarkSurplusGoods() {
    ManagerState& s = GetManagerState();
    for (int c = 0; c < kManagerGoods; ++c) {
        // Gold counts a tenth. At D 100 the mark needs more than 145, so 146 Metal or 1460 Gold.
        const int64_t a = c == kGold ? s.A[c] / 10 : s.A[c];
        s.surplus[c] = a > s.D + 45;
    }
}

// --- sites ---

namespace {

// The tile must be explored by this player, whose number selects the bit, and flat. Only a dock
// takes the low terrain classes.
bool TileFits(const MapTile& tile, int player, int type) {
    if ((tile.explored & (1 << player)) == 0) return false;
    if ((tile.slope & kTileSlopeMask) != 0) return false;
    const int cls = TerrainClass(tile.terrain);
    return type == kDock ? cls <= 3 : cls >= kTerrainLand;
}

// Whether the size x size footprint with its corner on (x, y) fits.
bool SiteFits(int x, int y, int size, int type, int max_occupied, int r, int cx, int cy) {
    // Keeps the corner at x 3 to 253 and y 3 to 252, so a found site never packs to 0, the value
    // that means none.
    if (x <= 2 || x >= 254 || y <= 2 || y >= 253) return false;
    const MapTile* tiles = GetMapTiles();
    if (tiles == nullptr) return false;
    const int player = GetManagerState().player;
    int occupied = 0;
    for (int i = 0; i < size; ++i) {
        for (int j = 0; j < size; ++j) {
            const int tx = x + i;
            const int ty = y + j;
            // The map test must come before the tile array is indexed. Each tile of the footprint
            // has to lie within the radius, not just the corner.
            if (!IsOnMap(tx, ty) || IsWithinDistance(r, cx, cy, tx, ty) == 0) return false;
            const MapTile& tile = tiles[ty * kMapSide + tx];
            if (!TileFits(tile, player, type)) return false;
            if ((tile.slope & kTileOccupied) != 0 && ++occupied > max_occupied) return false;
        }
    }
    return true;
}

}  // namespace

// Scans column by column from the corner of the colony's square. Passing the last result as start
// continues the search, and 0 as start begins it anew.
uint32_t FindBuildingSite(uint32_t start, int size, int type, int max_occupied) {
    Colony* colony = ManagedColony();
    if (colony == nullptr || size < 1 || size > 2) return 0;
    const int r = colony->GetMaxBuildingDist();
    const int cx = colony->MapX() / kTileUnits;
    const int cy = colony->MapY() / kTileUnits;
    int x = cx - r;
    int y = cy - r;
    if (start != 0) {
        x = PackedTileX(start);
        // One past the last result, so the same site is not returned twice. Past the bottom of the
        // column, the inner loop is skipped and the next column begins.
        y = PackedTileY(start) + 1;
    }
    for (; x <= cx + r + 2; ++x, y = cy - r) {
        for (; y <= cy + r + 2; ++y) {
            if (y < cy - r) continue;
            if (SiteFits(x, y, size, type, max_occupied, r, cx, cy)) return PackTile(x, y);
        }
    }
    return 0;
}

// A reserved site is the corner of a 2 x 2 footprint: with one at (10, 20), tile (11, 21) matches
// and (12, 20) does not.
bool IsNearReservedSite(uint32_t tile) {
    const int x = PackedTileX(tile);
    const int y = PackedTileY(tile);
    for (uint32_t site : GetManagerState().reserved) {
        if (site == 0) continue;
        const int dx = x - PackedTileX(site);
        const int dy = y - PackedTileY(site);
        if (dx >= 0 && dx <= 1 && dy >= 0 && dy <= 1) return true;
    }
    return false;
}

bool IsPlannedSite(uint32_t tile) {
    const int x = PackedTileX(tile);
    const int y = PackedTileY(tile);
    for (const PlannedBuilding& plan : GetManagerState().planned) {
        if (PackedTileX(plan.tile) == 0) continue;
        const int px = PackedTileX(plan.tile);
        const int py = PackedTileY(plan.tile);
        if (plan.tile == tile) return true;
        if (plan.width == 2 && x >= px && x <= px + 1 && y >= py && y <= py + 1) return true;
    }
    return false;
}

// Fills up to four entries and leaves the others 0. It reads N, so the survey must have counted
// the forts, standing and planned, before the call.
void ReserveBuildingSites(int max_occupied) {
    ManagerState& s = GetManagerState();
    for (uint32_t& site : s.reserved)
        site = 0;
    int count = 0;
    uint32_t at = 0;
    const bool fort_first = s.N[kFort] == 0 && max_occupied == 0;
    while (count < 4) {
        const int type = count == 0 && fort_first ? kFort : kFarm;
        at = FindBuildingSite(at, 2, type, max_occupied);
        if (at == 0) break;
        // Skipping keeps the position in at, so the next search moves on and the loop ends once
        // the scan runs out.
        if (IsNearReservedSite(at) || IsPlannedSite(at)) continue;
        s.reserved[count++] = at;
    }
}

// Takes the first empty entry and returns 0 when the plan is full. Without a type row the building
// is planned as 1 x 1.
int AddPlannedBuilding(uint32_t tile, int type) {
    ManagerState& s = GetManagerState();
    for (PlannedBuilding& plan : s.planned) {
        if (PackedTileX(plan.tile) != 0) continue;
        const BuildingType* row = GetPlayerBuildingTypeRow(s.player, type, 1);
        plan.tile = tile;
        plan.type = type;
        plan.width = row != nullptr ? row->width : 1;
        plan.height = row != nullptr ? row->height : 1;
        return 1;
    }
    return 0;
}

int FindPlannedBuilding(int type, uint32_t* tile) {
    for (const PlannedBuilding& plan : GetManagerState().planned) {
        if (PackedTileX(plan.tile) == 0 || plan.type != type) continue;
        if (tile != nullptr) *tile = plan.tile;
        return 1;
    }
    return 0;
}

}  // namespace vantor
