// Building operations: what a building is worth comes from its row of the
// building-type table for its type and level (through the owner-aware
// lookups); the resource buildings add a site modifier from the terrain
// around them and the colony's focus on their resource, and computer players
// get a bonus on it by difficulty.
#include "objects/building.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "ai/computer_players.hpp"
#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/colony.hpp"
#include "objects/commodity_store.hpp"
#include "objects/display_flags.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "rules/players.hpp"
#include "session/setup_record.hpp"

namespace vantor {
namespace {

// Rows of the production-modifier table.
constexpr int kFarmWeights = 2;
constexpr int kMineWeights = 4;
constexpr int kSawmillWeights = 5;

// Columns of a weight row, in this order.
constexpr int kColumnSea = 0;
// Flowing water goes here in every weigher; the farm's weigher adds lake tiles to the same column.
constexpr int kColumnRiver = 1;
constexpr int kColumnSub24 = 2;
constexpr int kColumnSub16 = 3;
constexpr int kColumnSub8 = 4;
constexpr int kColumnMountain = 5;
constexpr int kColumnSub48 = 6;
constexpr int kColumnSub40 = 7;

// The highest level a building may be upgraded from.
constexpr int kMaxUpgradeFrom = 3;
// The gold mine's site modifier starts this far down, and a native-nation
// owner's stays above the floor.
constexpr int kGoldMineOffset = 100;
// At -90 a mine still gives a tenth of its table production, where -100 would give nothing.
constexpr int kNativeGoldFloor = -90;

// Results are summed in 64 bits and held to the range here, so an extreme sum saturates instead of
// wrapping to the other sign.
int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int16_t ClampToInt16(int32_t value) {
    return static_cast<int16_t>(std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

// Guards the type-table lookups by commodity; callers count an anomaly and give 0 when it fails.
bool IsCommodity(int commodity) {
    return commodity >= 0 && commodity < kStoreCommodities;
}

// The weight of column c in row r of the production modifiers (signed bytes).
int Weight(int row, int column) {
    // Without a table every weight is 0, so the weighers are left with their unweighted parts,
    // such as the mines' slope count.
    const uint8_t* table = GetProductionModifiers();
    if (table == nullptr) return 0;
    // The cast restores the sign: a table byte of 0xF6 is a weight of -10, not 246.
    return static_cast<int8_t>(table[row * kModifierStride + column]);
}

// The column of a terrain sub-type, or -1 for sub-types that count nowhere.
int SubTypeColumn(int terrain) {
    switch (TerrainSubType(terrain)) {
        case 24:
            return kColumnSub24;
        case 16:
            return kColumnSub16;
        case 8:
            return kColumnSub8;
        case 48:
            return kColumnSub48;
        case 40:
            return kColumnSub40;
        default:
            return -1;
    }
}

// Calls visit(terrain, slope) for every map tile of the window from
// (x + low, y + low) to (x + high, y + high), each once; tiles with a
// coordinate of 0 or less, or 256 or more, are skipped.
template <class Visit>
void VisitSite(int x, int y, int low, int high, Visit visit) {
    // Without game data nothing is visited, so the caller goes on with all its counts at zero.
    GameData* game = GetGameData();
    if (game == nullptr) {
        CountAnomaly();
        return;
    }
    for (int64_t dx = low; dx <= high; ++dx) {
        // The sum is made in 64 bits so that a site coordinate near the int limit cannot overflow
        // before the range test drops it.
        const int64_t tx = static_cast<int64_t>(x) + dx;
        if (tx <= 0 || tx >= kMapSide) continue;
        for (int64_t dy = low; dy <= high; ++dy) {
            const int64_t ty = static_cast<int64_t>(y) + dy;
            if (ty <= 0 || ty >= kMapSide) continue;
            const int terrain = game->GetTileTerrain(static_cast<int>(tx), static_cast<int>(ty));
            // A negative terrain is no tile value; splitting it into class and sub-type would
            // count it under some column.
            if (terrain < 0) continue;
            visit(terrain, game->GetTileSlope(static_cast<int>(tx), static_cast<int>(ty)));
        }
    }
}

// Footprints are at most a few tiles wide; anything else is held to the map.
int SiteWidth(int width) {
    // A width of 0 still leaves a window, since the weighers add their margin to it: the farm's
    // then runs from -1 to 0, which is 2 x 2 tiles.
    return std::clamp(width, 0, kMapSide);
}

// Tiles tallied by weight column. Slopes are kept apart because they have no column in the table;
// the mines add them unweighted.
struct SiteCounts {
    int64_t column[kModifierColumns] = {};
    int64_t slopes = 0;
};

int64_t WeighCounts(const SiteCounts& counts, int row) {
    int64_t sum = 0;
    for (int c = 0; c < kModifierColumns; ++c)
        sum += counts.column[c] * Weight(row, c);
    return sum;
}

// The footprint width of a row for the weighers; a missing row counts an
// anomaly and measures a single tile.
int RowWidth(const BuildingType* row) {
    // A width is needed even when the row is missing, because the window loops depend on it.
    if (row == nullptr) {
        CountAnomaly();
        return 1;
    }
    return row->width;
}

// The value is clamped before scaling because the scaling takes an int; the scaling then clamps
// its own result again.
int Scale(int64_t value) {
    return ScaleSiteModifier(ClampToInt32(value));
}

// The colony a building stands in, or null.
Colony* ColonyOf(const Building* building) {
    // The kind is compared before the cast, so a building held by some other kind of thing gives
    // null, as does a holder that is gone.
    Thing* holder = LookupThing(building->containerId);
    if (holder == nullptr || holder->kind != kKindColony) return nullptr;
    return dynamic_cast<Colony*>(holder);
}

}  // namespace

int NoPlayerId() {
    return kNoPlayerId;
}

int ScaleSiteModifier(int value) {
    // Widened so that the multiplication by 100 cannot overflow. Division truncates toward zero:
    // under setting 0, -30 becomes -60 and 30 becomes 15; under setting 1, -30 becomes -40 and 30
    // becomes 22.
    const int64_t a = value;
    switch (GetGameSettings().site_yield) {
        case 0:
            return ClampToInt32(a < 0 ? a * 100 / 50 : a * 50 / 100);
        case 1:
            return ClampToInt32(a < 0 ? a * 100 / 75 : a * 75 / 100);
        case 2:
            return ClampToInt32(a * 100 / 100);
        default:
            return value;
    }
}

int WeighSiteForType2(int x, int y, int width) {
    const int s = SiteWidth(width);
    SiteCounts counts;
    // The window reaches one tile past the footprint on each side, so a width of 3 gives 5 x 5
    // tiles. The else chain puts a tile in one column at most, and the sub-type matters just for
    // tiles that are neither water nor mountains.
    VisitSite(x, y, -1, s, [&](int terrain, int) {
        const int terrain_class = TerrainClass(terrain);
        if (terrain_class == kTerrainSea) {
            ++counts.column[kColumnSea];
        } else if (terrain_class == kTerrainLake || terrain_class == kTerrainFlowing) {
            ++counts.column[kColumnRiver];
        } else if (terrain_class == kTerrainMountains) {
            ++counts.column[kColumnMountain];
        } else if (const int column = SubTypeColumn(terrain); column >= 0) {
            ++counts.column[column];
        }
    });
    return Scale(WeighCounts(counts, kFarmWeights));
}

int WeighSiteForType5(int x, int y, int width) {
    const int s = SiteWidth(width);
    SiteCounts counts;
    // Two tiles of margin: a width of 3 gives 7 x 7 tiles. A lake has no branch of its own here,
    // so it is judged by its sub-type.
    VisitSite(x, y, -2, s + 1, [&](int terrain, int) {
        const int terrain_class = TerrainClass(terrain);
        if (terrain_class == kTerrainSea) {
            ++counts.column[kColumnSea];
        } else if (terrain_class == kTerrainFlowing) {
            ++counts.column[kColumnRiver];
        } else if (terrain_class == kTerrainMountains) {
            ++counts.column[kColumnMountain];
        } else if (const int column = SubTypeColumn(terrain); column >= 0) {
            ++counts.column[column];
        }
    });
    return Scale(WeighCounts(counts, kSawmillWeights));
}

int WeighSiteForTypes3And4(int x, int y, int width) {
    const int s = SiteWidth(width);
    SiteCounts counts;
    // Three tiles of margin: a width of 3 gives 9 x 9 tiles.
    VisitSite(x, y, -3, s + 2, [&](int terrain, int slope) {
        const int terrain_class = TerrainClass(terrain);
        if (terrain_class == kTerrainFlowing) {
            ++counts.column[kColumnRiver];
        } else if (terrain_class == kTerrainSea) {
            ++counts.column[kColumnSea];
        } else if (terrain_class == kTerrainMountains) {
            ++counts.column[kColumnMountain];
        }
        // Not part of the chain above, so one tile can add to its class column, to a sub-type
        // column and to the slopes.
        if (const int column = SubTypeColumn(terrain); column >= 0) ++counts.column[column];
        if (terrain_class != kTerrainMountains && slope != 0) ++counts.slopes;
    });
    // Leaves before the slopes are added, so hilly land without a mountain earns a mine nothing.
    if (counts.column[kColumnMountain] == 0) return 0;
    // Rivers help a mine no further than there are mountains: 10 river tiles beside 4 mountains
    // count as 4.
    counts.column[kColumnRiver] =
        std::min(counts.column[kColumnRiver], counts.column[kColumnMountain]);
    return Scale(WeighCounts(counts, kMineWeights) + counts.slopes);
}

int CountSiteForType2(int x, int y, int width) {
    const int s = SiteWidth(width);
    int64_t rivers = 0, sub24 = 0, sub40 = 0, sub48 = 0;
    VisitSite(x, y, -1, s, [&](int terrain, int) {
        const int terrain_class = TerrainClass(terrain);
        if (terrain_class == kTerrainLake || terrain_class == kTerrainFlowing) ++rivers;
        const int sub = TerrainSubType(terrain);
        if (sub == 24) ++sub24;
        if (sub == 40) ++sub40;
        if (sub == 48) ++sub48;
    });
    // Two river tiles give 1 and every further four give another. The three sub-types are divided
    // one by one, so 7 tiles of each cost nothing. With 10 river tiles and 8 of sub-type 24 the
    // value is 1 + 2 - 1 = 2.
    const int64_t value = (rivers > 1 ? 1 : 0) + (rivers >= 2 ? (rivers - 2) / 4 : 0) - sub24 / 8 -
                          sub48 / 8 - sub40 / 8;
    return Scale(value);
}

int CountSiteForType5(int x, int y, int width) {
    const int s = SiteWidth(width);
    int64_t rivers = 0, sea = 0, sub8 = 0, sub24 = 0, sub40 = 0, sub48 = 0;
    VisitSite(x, y, -2, s + 1, [&](int terrain, int) {
        const int terrain_class = TerrainClass(terrain);
        if (terrain_class == kTerrainFlowing) {
            ++rivers;
        } else if (terrain_class == kTerrainSea) {
            ++sea;
        } else {
            switch (TerrainSubType(terrain)) {
                case 8:
                    ++sub8;
                    break;
                case 24:
                    ++sub24;
                    break;
                case 40:
                    ++sub40;
                    break;
                case 48:
                    ++sub48;
                    break;
                default:
                    break;
            }
        }
    });
    // The river part is a flat 1 from the fifth tile on. Sub-type 8, sea and sub-type 48 are
    // pooled before the division, so 4 + 3 + 3 tiles cost 1 although none of them reaches 10
    // alone.
    const int64_t value = (rivers > 4 ? 1 : 0) + sub24 / 10 - sub40 / 5 - (sub8 + sea + sub48) / 10;
    return Scale(value);
}

int CountSiteForTypes3And4(int x, int y, int width) {
    const int s = SiteWidth(width);
    int64_t rivers = 0, land = 0, mountains = 0, sub48 = 0;
    VisitSite(x, y, -3, s + 2, [&](int terrain, int) {
        // These tests are independent, so a land tile of sub-type 48 counts in both tallies.
        const int terrain_class = TerrainClass(terrain);
        if (terrain_class == kTerrainFlowing) ++rivers;
        if (terrain_class == kTerrainLand) ++land;
        if (terrain_class == kTerrainMountains) ++mountains;
        if (TerrainSubType(terrain) == 48) ++sub48;
    });
    // Each quotient is truncated on its own: 9 river tiles, 12 mountains and 15 land tiles give 2
    // + 2 - 1 = 3 before scaling.
    return Scale(rivers / 4 + mountains / 5 - sub48 / 10 - land / 10);
}

// Judges a bare site from terrain alone. The focus and difficulty bonuses that
// Building::GetSiteModifier adds are left out, so the two can differ for the same tile.
int GetSiteProductionModifier(int x, int y, int type, int player) {
    // Relies on farm, gold mine, metal mine and sawmill having consecutive numbers; the default
    // case below then stands for the sawmill.
    if (type < kFarm || type > kSawmill) return 0;
    const int width = RowWidth(GetBuildingTypeRow(type, 0));
    switch (type) {
        case kFarm:
            return WeighSiteForType2(x, y, width);
        case kGoldMine: {
            int m = WeighSiteForTypes3And4(x, y, width) - kGoldMineOffset;
            // The player is compared with kNoPlayerId first, so the nation lookup is not asked
            // about a player that does not exist. A weighed 5 becomes -95, which the floor lifts
            // to -90.
            if (player != kNoPlayerId && GetPlayerNationType(player) == kNativeNationType) {
                m = std::max(m, kNativeGoldFloor);
            }
            return m;
        }
        case kMetalMine:
            return WeighSiteForTypes3And4(x, y, width);
        default:
            return WeighSiteForType5(x, y, width);
    }
}

int GetSiteCountModifier(int x, int y, int type) {
    if (type < kFarm || type > kSawmill) return 0;
    const int width = RowWidth(GetBuildingTypeRow(type, 0));
    switch (type) {
        case kFarm:
            return CountSiteForType2(x, y, width);
        case kGoldMine:
            // The same 4 is taken off in Building::GetGoldSiteRating; change both together.
            return CountSiteForTypes3And4(x, y, width) - 4;
        case kMetalMine:
            return CountSiteForTypes3And4(x, y, width);
        default:
            return CountSiteForType5(x, y, width);
    }
}

// Compares three resource groups by the summed levels in the colony. With 10 farm levels, 15 mine
// levels and no sawmill the values are 40, 15 and 0: farms lead by 25, which gives 20 in full and
// 5 at half weight, 22 after truncation. Buildings of the other groups get 0.
int GetResourceFocusBonus(Building* building) {
    if (building == nullptr) {
        CountAnomaly();
        return 0;
    }
    Colony* colony = ColonyOf(building);
    if (colony == nullptr) {
        CountAnomaly();
        return 0;
    }
    struct Candidate {
        int type;
        int64_t value;
    };
    const Candidate candidates[] = {
        {kFarm, 4 * static_cast<int64_t>(colony->SumTypeLevels(kFarm))},
        {kGoldMine, static_cast<int64_t>(colony->SumTypeLevels(kGoldMine)) +
                        colony->SumTypeLevels(kMetalMine)},
        {kSawmill, colony->SumTypeLevels(kSawmill)},
    };
    // The leader and the best value behind it are tracked in one pass. A tie keeps the earlier
    // group, which makes no difference, because a lead of 0 earns nothing. With one group present
    // the runner-up stays 0 and the whole value is the lead.
    Candidate leader = candidates[0];
    int64_t runner_up = 0;
    for (size_t i = 1; i < std::size(candidates); ++i) {
        if (candidates[i].value > leader.value) {
            runner_up = leader.value;
            leader = candidates[i];
        } else if (candidates[i].value > runner_up) {
            runner_up = candidates[i].value;
        }
    }
    // Both kinds of mine are summed under the gold mine's type, so a metal mine has to be matched
    // to that entry by hand.
    const bool leads = building->buildingType == leader.type ||
                       (building->buildingType == kMetalMine && leader.type == kGoldMine);
    if (!leads) return 0;
    int64_t lead = leader.value - runner_up;
    int64_t bonus = 0;
    int64_t weight = 100;
    // The weights run 100, 50, 25, 12, 6, 3, 1 and then 0 by integer halving, so a lead beyond 140
    // adds nothing more and the bonus tops out at 39.
    while (lead > 0) {
        bonus += std::min<int64_t>(lead, 20) * weight;
        lead -= 20;
        weight /= 2;
    }
    return ClampToInt32(bonus / 100);
}

int ApplyDifficultyBonus(int modifier, int difficulty) {
    static constexpr int kBonus[] = {-20, 0, 20, 40, 60};
    if (difficulty < 0 || difficulty >= static_cast<int>(std::size(kBonus))) {
        CountAnomaly();
        return modifier;
    }
    const int64_t a = kBonus[difficulty];
    // The bonus acts on the whole output, m + 100, not on m. At difficulty 3 a modifier of -40
    // becomes 60 x 140 / 100 - 100 = -16, while -100 stays -100, so a site that gives nothing
    // still gives nothing.
    return ClampToInt32((static_cast<int64_t>(modifier) + 100) * (a + 100) / 100 - 100);
}

void InvalidateBuildingDisplays() {
    BuildingDisplayFlag = 1;
}

int FindBuildingTypeIndex(int type, int level) {
    const int row = FindBuildingType(type, level);
    return row < 0 ? kNoBuildingTypeIndex : row;
}

// Reads the plain table row, with no owner involved. When the row is missing the amounts keep what
// they held, so the caller should set them beforehand.
void GetBuildingTypeCosts(int type, int level, StoreInfo* info) {
    const BuildingType* row = GetBuildingTypeRow(type, level);
    if (row == nullptr || info == nullptr) return;
    for (int i = 0; i < kStoreCommodities; ++i)
        info->amounts[i] = ClampToInt16(row->cost[i]);
}

void GetBuildingTypeProductions(int type, int level, StoreInfo* info) {
    const BuildingType* row = GetBuildingTypeRow(type, level);
    if (row == nullptr || info == nullptr) return;
    for (int i = 0; i < kStoreCommodities; ++i)
        info->amounts[i] = ClampToInt16(row->production[i]);
}

void GetBuildingTypeUpkeeps(int type, int level, StoreInfo* info) {
    const BuildingType* row = GetBuildingTypeRow(type, level);
    if (row == nullptr || info == nullptr) return;
    for (int i = 0; i < kStoreCommodities; ++i)
        info->amounts[i] = ClampToInt16(row->upkeep[i]);
}

// The pointer must not be used after this call: for a building, Destroy ends by deleting the
// object.
int DestroyThingOperation(Thing* thing) {
    if (thing == nullptr) {
        CountAnomaly();
        return -1;
    }
    return thing->Destroy();
}

int NoBuildingOperation() {
    return 0;
}

int GameData::GetBuildingInfo(int32_t building_id, BuildingInfo* out) {
    // An id that is gone, a thing that is no building, a missing row and a null target all end in
    // the same -1, and all before the first write, so the target is then unchanged.
    Thing* thing = LookupThing(building_id);
    Building* building =
        thing != nullptr && thing->kind == kKindBuilding ? dynamic_cast<Building*>(thing) : nullptr;
    const BuildingType* row =
        building != nullptr ? GetBuildingTypeRow(building->buildingType, building->level) : nullptr;
    if (row == nullptr || out == nullptr) {
        CountAnomaly();
        return -1;
    }
    out->owner = building->owner;
    out->colonyId = building->containerId;
    out->row = row;
    out->type = building->buildingType;
    out->tileX = static_cast<int16_t>(building->MapX() / kTileUnits);
    out->tileY = static_cast<int16_t>(building->MapY() / kTileUnits);
    return 0;
}

// --- the saved record ---

int Building::Write(ByteWriter& out) {
    int count = Thing::Write(out);
    // Taken after the base part is written, so the difference covers just this class's bytes and
    // the base count is not added twice.
    const size_t start = out.size();
    out.U8(buildingType);
    out.U8(level);
    out.U8(orderLevel);
    out.U8(buildingFlags);
    return count + static_cast<int>(out.size() - start);
}

// The four bytes must be read in the order Write puts them out; a field added on one side has to
// be added at the same place on the other.
int Building::Read(ByteReader& in) {
    int count = Thing::Read(in);
    const size_t start = in.position();
    buildingType = in.U8();
    level = in.U8();
    orderLevel = in.U8();
    buildingFlags = in.U8();
    return count + static_cast<int>(in.position() - start);
}

// The amounts go in the slot order 0, 3, 1, 4, 2, 5, 6: the two tracks'
// slots for the same unit class side by side, the leaders' last.
constexpr int kTrainingAmountOrder[kTrainingSlots] = {0, 3, 1, 4, 2, 5, 6};

// The states come first, then the amounts as big-endian 32-bit values. By the order table the
// amount of slot 3 is the second in the record, right after slot 0.
int TrainingBuilding::Write(ByteWriter& out) {
    int count = Building::Write(out);
    const size_t start = out.size();
    for (const uint8_t state : investState)
        out.U8(state);
    for (const int slot : kTrainingAmountOrder)
        out.S32BE(investAmount[slot]);
    return count + static_cast<int>(out.size() - start);
}

// Uses the same order table as Write, so the two stay in step when the table changes.
int TrainingBuilding::Read(ByteReader& in) {
    int count = Building::Read(in);
    const size_t start = in.position();
    for (uint8_t& state : investState)
        state = in.U8();
    for (const int slot : kTrainingAmountOrder)
        investAmount[slot] = in.S32BE();
    return count + static_cast<int>(in.position() - start);
}

// --- the building's operations ---

const char* Building::GetTypeName() {
    // The owner is tested first: every building of the natives has one shared name, whatever its
    // type.
    if (owner == kOwnerNatives) return GetString(StringKey("NNNM"));
    // The type is added to the key, so the names must sit under consecutive keys in type order.
    return GetString(StringKey("Abla") + buildingType);
}

const char* Building::GetName() {
    return GetTypeName();
}

int Building::GetType() {
    return buildingType;
}

int Building::GetLevel() {
    return level;
}

int Building::Destroy() {
    // The footprint comes from the row of the current level. It is cleared first, while the
    // position can still be read; with no row the size is unknown and no tile is cleared, but the
    // building is removed all the same.
    const BuildingType* row = GetBuildingTypeRow(buildingType, level);
    if (row != nullptr) {
        const int tile_x = MapX() / kTileUnits;
        const int tile_y = MapY() / kTileUnits;
        for (int i = 0; i < row->width; ++i) {
            for (int j = 0; j < row->height; ++j)
                ClearTileOccupied(tile_x + i, tile_y + j);
        }
    } else {
        CountAnomaly();
    }
    const int32_t own_id = GetId();
    // Unregistered before the deletion, so that the pool does not keep an entry for a deleted
    // object. A building without an id has no entry to remove.
    if (own_id != kNoThing) UnregisterThing(own_id);
    Delete(kDeleteFreesSlot);
    return 0;
}

// The production getters go through GetProduction and so include the site modifier.
int32_t Building::GetGoldProduction() {
    return GetProduction(kGold);
}
int32_t Building::GetMetalProduction() {
    return GetProduction(kMetal);
}
int32_t Building::GetCropsProduction() {
    return GetProduction(kCrops);
}
int32_t Building::GetWoodsProduction() {
    return GetProduction(kWoods);
}
int32_t Building::GetGoodsProduction() {
    return GetProduction(kGoods);
}

// The consumption getters read the owner's upkeep directly: terrain, focus and difficulty do not
// change what a building uses up.
int32_t Building::GetGoldConsumption() {
    return GetBuildingTypeUpkeep(owner, buildingType, level, kGold);
}
int32_t Building::GetMetalConsumption() {
    return GetBuildingTypeUpkeep(owner, buildingType, level, kMetal);
}
int32_t Building::GetCropsConsumption() {
    return GetBuildingTypeUpkeep(owner, buildingType, level, kCrops);
}
int32_t Building::GetWoodsConsumption() {
    return GetBuildingTypeUpkeep(owner, buildingType, level, kWoods);
}
int32_t Building::GetGoodsConsumption() {
    return GetBuildingTypeUpkeep(owner, buildingType, level, kGoods);
}

// The production one turn shows for the building: P + P x m / 100, the same
// figure the end of turn produces (GetProductionHundredths / 100, up to the
// rounding of the division).
int32_t Building::GetProduction(int commodity) {
    if (!IsCommodity(commodity)) {
        CountAnomaly();
        return 0;
    }
    const int64_t p = GetBuildingTypeProduction(owner, buildingType, level, commodity);
    const int64_t m = GetSiteModifier(commodity);
    // With P = 50 and m = -30 this is 50 - 15 = 35. At m = -100 the result is 0, and below that it
    // turns negative.
    return ClampToInt32(p + p * m / 100);
}

int32_t Building::GetConsumption(int commodity) {
    if (!IsCommodity(commodity)) {
        CountAnomaly();
        return 0;
    }
    return GetBuildingTypeUpkeep(owner, buildingType, level, commodity);
}

// Keeps the fraction that GetProduction drops. For P = 5 and m = -30 this gives 350, which is 3
// after a division by 100, while GetProduction truncates the loss to 1 and shows 4.
int32_t Building::GetProductionHundredths(int commodity) {
    if (!IsCommodity(commodity)) {
        CountAnomaly();
        return 0;
    }
    const int64_t p = GetBuildingTypeProduction(owner, buildingType, level, commodity);
    const int64_t m = GetSiteModifier(commodity);
    return ClampToInt32(100 * p + p * m);
}

int32_t Building::GetCapacityIncrease() {
    if (buildingType != kCommerceWithCapacity) return 0;
    // Growth is expected at level 0 or once an upgrade is ordered; in other states the capacity
    // stays as it is.
    if (level != 0 && (buildingFlags & kBuildingUpgradeOrdered) == 0) return 0;
    Colony* colony = ColonyOf(this);
    // In a colony of level 0 GetLaborCapacity already answers with the level-1 figure, so an
    // increase reported here as well would count that step twice.
    if (colony == nullptr || colony->GetLevel() < 1) return 0;
    return ClampToInt32(
        static_cast<int64_t>(GetBuildingTypeLaborCapacity(owner, buildingType, level + 1)) -
        GetBuildingTypeLaborCapacity(owner, buildingType, level));
}

int32_t Building::GetLaborCapacity() {
    Colony* colony = ColonyOf(this);
    if (colony != nullptr && colony->GetLevel() == 0) {
        return GetBuildingTypeLaborCapacity(owner, buildingType, 1);
    }
    return GetBuildingTypeLaborCapacity(owner, buildingType, level);
}

// Asks with kNoPlayerId, so the owner plays no part in the demand; GetOwnDemandIncrease does the
// same, which keeps the two figures comparable.
int32_t Building::GetOwnLaborDemand() {
    return GetBuildingTypeLaborDemand(kNoPlayerId, buildingType, level);
}

int32_t Building::GetOwnDemandIncrease() {
    if (level != 0 && (buildingFlags & kBuildingUpgradeOrdered) == 0) return 0;
    // Stops at the top level before a row for the next one is asked for: a building of level 4 has
    // no increase.
    if (level > kMaxUpgradeFrom) return 0;
    return ClampToInt32(
        static_cast<int64_t>(GetBuildingTypeLaborDemand(kNoPlayerId, buildingType, level + 1)) -
        GetBuildingTypeLaborDemand(kNoPlayerId, buildingType, level));
}

// Goes by the terrain alone, over the width of the type's level-0 row, not that of the building's
// current level.
int Building::GetTerrainModifier() {
    return GetSiteProductionModifier(MapX() / kTileUnits, MapY() / kTileUnits, buildingType, owner);
}

// Masks out every other flag, so an ordered upgrade survives; the remaining flags are the result.
int Building::ClearFlagsButUpgrade() {
    buildingFlags &= kBuildingUpgradeOrdered;
    return buildingFlags;
}

namespace {
// The weighers measured over a building's own row (its type at its current
// level) from its corner tile.
int BuildingTileX(Building* building) {
    return building->MapX() / kTileUnits;
}
int BuildingTileY(Building* building) {
    return building->MapY() / kTileUnits;
}
int BuildingWidth(Building* building) {
    return RowWidth(GetBuildingTypeRow(building->buildingType, building->level));
}
}  // namespace

// Like the metal, crops and woods versions below, this gives 0 for a building of another type, so
// GetSiteModifier can pick by commodity without looking at the type.
int Building::GetGoldSiteModifier() {
    if (buildingType != kGoldMine) return 0;
    const int64_t weighed =
        WeighSiteForTypes3And4(BuildingTileX(this), BuildingTileY(this), BuildingWidth(this));
    // The focus bonus goes in before the floor. A weighed 0 with a bonus of 5 is -95 and is lifted
    // to -90 for a native nation; with a bonus of 20 it is -80 and stays.
    int64_t m = weighed + GetResourceFocusBonus(this) - kGoldMineOffset;
    if (GetPlayerNationType(owner) == kNativeNationType) m = std::max<int64_t>(m, kNativeGoldFloor);
    return ClampToInt32(m);
}

// Unlike the gold mine, this starts at 0 and has no floor.
int Building::GetMetalSiteModifier() {
    if (buildingType != kMetalMine) return 0;
    return ClampToInt32(static_cast<int64_t>(WeighSiteForTypes3And4(
                            BuildingTileX(this), BuildingTileY(this), BuildingWidth(this))) +
                        GetResourceFocusBonus(this));
}

int Building::GetCropsSiteModifier() {
    if (buildingType != kFarm) return 0;
    return ClampToInt32(static_cast<int64_t>(WeighSiteForType2(
                            BuildingTileX(this), BuildingTileY(this), BuildingWidth(this))) +
                        GetResourceFocusBonus(this));
}

int Building::GetWoodsSiteModifier() {
    if (buildingType != kSawmill) return 0;
    return ClampToInt32(static_cast<int64_t>(WeighSiteForType5(
                            BuildingTileX(this), BuildingTileY(this), BuildingWidth(this))) +
                        GetResourceFocusBonus(this));
}

int Building::GetGoodsSiteModifier() {
    return 0;
}

int Building::GetSiteModifier(int commodity) {
    int m = 0;
    switch (commodity) {
        case kGold:
            m = GetGoldSiteModifier();
            break;
        case kMetal:
            m = GetMetalSiteModifier();
            break;
        case kGoods:
            m = GetGoodsSiteModifier();
            break;
        case kWoods:
            m = GetWoodsSiteModifier();
            break;
        case kCrops:
            m = GetCropsSiteModifier();
            break;
        default:
            CountAnomaly();
            return 0;
    }
    // Comes last, over terrain and focus together, and also applies where the modifier is 0: at
    // difficulty 3 a computer player's goods go from 0 to 40. An unknown commodity has returned
    // before this.
    if (IsComputerPlayer(owner)) m = ApplyDifficultyBonus(m, GetGameSettings().difficulty);
    return m;
}

int Building::GetGoldSiteRating() {
    if (buildingType != kGoldMine) return 0;
    return CountSiteForTypes3And4(BuildingTileX(this), BuildingTileY(this), BuildingWidth(this)) -
           4;
}

// A metal mine is rated 0 here, although GetSiteCountModifier does count a site for its type.
int Building::GetMetalSiteRating() {
    return 0;
}

int Building::GetCropsSiteRating() {
    if (buildingType != kFarm) return 0;
    return CountSiteForType2(BuildingTileX(this), BuildingTileY(this), BuildingWidth(this));
}

int Building::GetWoodsSiteRating() {
    if (buildingType != kSawmill) return 0;
    return CountSiteForType5(BuildingTileX(this), BuildingTileY(this), BuildingWidth(this));
}

int Building::GetGoodsSiteRating() {
    return 0;
}

// Passes the count values on as they are, with no focus or difficulty bonus.
int Building::GetSiteRating(int commodity) {
    switch (commodity) {
        case kGold:
            return GetGoldSiteRating();
        case kMetal:
            return GetMetalSiteRating();
        case kGoods:
            return GetGoodsSiteRating();
        case kWoods:
            return GetWoodsSiteRating();
        case kCrops:
            return GetCropsSiteRating();
        default:
            CountAnomaly();
            return 0;
    }
}

}  // namespace vantor
