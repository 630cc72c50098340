// Colony operations: a colony's level, production, labor and capacity are
// computed from the things inside it each time they are asked, walking the
// thing list in its order, so every machine gets the same figures. The two
// operations that carry a turn's economy are the labor growth (food, churches,
// capacity) and the production with its labor cut.
//
// A colony keeps the ids of its City Center and its store and looks them up
// on use; a missing one answers null (counted), never stops the program.
#include "objects/colony.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>

#include "base/bytes.hpp"
#include "base/format.hpp"
#include "base/guard.hpp"
#include "base/int_sqrt.hpp"
#include "base/string_table.hpp"
#include "objects/building.hpp"
#include "objects/commodity_store.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "rules/players.hpp"
#include "rules/state_sections.hpp"
#include "rules/trade_orders.hpp"

namespace vantor {
namespace {

// Militia counts a colony raises each turn.
constexpr int kMilitiaBase = 3;
constexpr int kNativeFortMilitia = 2;
constexpr int kFortMilitia = 2;
constexpr int kBigFortMilitia = 3;
constexpr int kBigFortLevels = 2;  // fort levels above this raise the bigger count

// Score weights of a colony's positive net yields (per 100 points).
constexpr int64_t kSurplusDivisor[kStoreCommodities] = {500, 50, 33, 50, 50};

// The sums in this file run in 64 bits and pass through here when they are stored or returned, so
// an extreme total stops at the limit instead of wrapping around.
int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

bool IsCommodity(int commodity) {
    return commodity >= 0 && commodity < kStoreCommodities;
}

// Goes by the kind field alone, so an unregistered store passes once its kind is set, as
// ScratchStore does.
bool IsStore(const CommodityStore* store) {
    return store != nullptr && store->kind == kKindStore;
}

// Calls visit(thing) for every registered thing whose container is
// holder_id, in thing-list order. A holder without an id holds nothing.
template <class Visit>
void ForEachInside(int32_t holder_id, Visit visit) {
    if (holder_id == kNoThing || holder_id == kThingHole) return;
    const ThingListEntry* list = GetThingList();
    if (list == nullptr) return;
    // The list and its length are read once for the whole walk, so a visitor must not register or
    // remove things. Only direct contents are visited: a unit carried by another unit has that
    // unit as its container and is skipped.
    const int count = GetThingCount();
    for (int i = 0; i < count; ++i) {
        Thing* thing = list[i].thing;
        if (list[i].id == kNoThing || list[i].id == kThingHole || thing == nullptr) continue;
        if (thing->containerId == holder_id) visit(thing);
    }
}

// Sums an operation over the things inside the colony.
template <class Value>
int32_t SumInside(Colony* colony, Value value) {
    int64_t sum = 0;
    ForEachInside(colony->GetId(), [&](Thing* thing) { sum += value(thing); });
    return ClampToInt32(sum);
}

// The sum of the levels of the colony's buildings of a type.
int SumLevelsOfType(Colony* colony, int type) {
    int64_t sum = 0;
    ForEachInside(colony->GetId(), [&](Thing* thing) {
        Building* building = AsBuilding(thing);
        if (building != nullptr && building->buildingType == type) sum += building->level;
    });
    return ClampToInt32(sum);
}

// Writes the text of a key into the reason buffer (when there is one).
template <typename... Args>
void SayReason(char* text, size_t text_size, uint32_t key, Args... args) {
    // Each call overwrites the text before it, so a caller that reports several reasons leaves the
    // last one standing. The string found under the key serves as the format.
    if (text == nullptr || text_size == 0) return;
    FormatText(text, text_size, GetString(key), args...);
}

// Writes the five amounts into a store, held to the 32-bit range.
void StoreAmounts(CommodityStore* store, const int64_t (&amounts)[kStoreCommodities]) {
    for (int i = 0; i < kStoreCommodities; ++i)
        store->amounts[i] = ClampToInt32(amounts[i]);
}

// A scratch store for sums and forecasts: not registered, kind set so the
// colony operations take it.
struct ScratchStore {
    CommodityStore store;
    ScratchStore() { store.kind = kKindStore; }
    CommodityStore* operator->() { return &store; }
    CommodityStore* get() { return &store; }
};

}  // namespace

// --- helpers ---

int32_t SumUnitsLabor(int32_t thing_id) {
    // Works for any holder's id, not just a colony's. Colonists in the act of founding are left
    // out, and each remaining unit answers for its cargo itself, since the walk does not reach
    // carried units.
    int64_t sum = 0;
    ForEachInside(thing_id, [&](Thing* thing) {
        Unit* unit = AsUnit(thing);
        if (unit == nullptr) return;
        if (unit->unitClass == kUnitClassColonist && (unit->unitFlags & kUnitFounding) != 0) return;
        sum += unit->GetLaborWithCargo();
    });
    return ClampToInt32(sum);
}

void ApplyLaborCut(int64_t (&output)[kStoreCommodities], int64_t (&input)[kStoreCommodities],
                   int64_t labor, int64_t demand) {
    // Weights of the shares: Gold counts a tenth, Crops a half.
    static constexpr int64_t kWeight[kStoreCommodities] = {10, 100, 100, 100, 50};
    // With no demand or no output nothing is cut. Labor is held to 0..demand, so a surplus of
    // workers never raises output above what the buildings make.
    if (demand <= 0) return;
    labor = std::clamp<int64_t>(labor, 0, demand);
    const int64_t total =
        output[kGold] / 10 + output[kMetal] + output[kGoods] + output[kWoods] + output[kCrops];
    if (total <= 0) return;
    // total x labor / demand <= total, so the cut lies in 0..total.
    const int64_t worked = static_cast<int64_t>(static_cast<__int128>(total) * labor / demand);
    int64_t cut = total - worked;
    // One unit is cut at a time from the commodity with the largest weighted
    // share output x weight / total (the first on ties, Gold when no share
    // is above 0). The loop takes at once the units that leave the chosen
    // commodity's share (and so the choice) unchanged.
    while (cut > 0) {
        int best = kGold;
        int64_t best_share = 0;
        for (int i = 0; i < kStoreCommodities; ++i) {
            const int64_t share = output[i] * kWeight[i] / total;
            if (share > best_share) {
                best = i;
                best_share = share;
            }
        }
        if (output[best] <= 0) {
            // Only Gold at 0 or below is left to cut: every step that remains
            // would take it below 0.
            CountAnomaly(static_cast<uint32_t>(cut));
            output[best] = 0;
            break;
        }
        const int64_t share = output[best] * kWeight[best] / total;
        // The smallest output that still has the same share, by a division rounded up. With a
        // total of 1000 and 505 Goods the share is 50 and the smallest such output 500, so up to 5
        // units go at once. When the output is already at that limit, a single unit is taken,
        // which lowers the share.
        const int64_t keeps_share = (share * total + kWeight[best] - 1) / kWeight[best];
        const int64_t steps = std::min(cut, std::max<int64_t>(1, output[best] - keeps_share));
        output[best] -= steps;
        // Goods that are not made do not use up their materials, so each unit cut takes one unit
        // off the Metal, Woods and Crops inputs, stopping at 0. With 100 Goods as the only output,
        // 30 Metal as input and half the labor, 50 Goods remain and the Metal input falls to 0.
        if (best == kGoods) {
            for (int i : {kMetal, kWoods, kCrops}) {
                if (input[i] > 0) input[i] = std::max<int64_t>(0, input[i] - steps);
            }
        }
        cut -= steps;
    }
}

// Adds up a turn's change: production less inputs, plus trade, plus what the colonists eat. The
// result is zeroed before any lookup, so a failed call leaves zeros and returns -1. It must not be
// the colony's own store, whose stock would be wiped by that.
int ComputeColonyNetYield(int32_t colony_id, CommodityStore* out) {
    if (out == nullptr) {
        CountAnomaly();
        return -1;
    }
    for (int32_t& amount : out->amounts)
        amount = 0;
    Colony* colony = AsColony(LookupThing(colony_id));
    CommodityStore* store = colony != nullptr ? colony->GetStore() : nullptr;
    if (store == nullptr) {
        CountAnomaly();
        return -1;
    }
    // The growth step eats from the real store, and production must then see the reduced Crops,
    // just as in ForecastTurn. The saved amount is put back at the end; without that, merely
    // asking would use up food. With 1000 labor and 50 Crops, 11 are eaten and the change is -11.
    const int32_t saved_crops = store->amounts[kCrops];
    colony->ComputeLaborGrowth(&store->amounts[kCrops], nullptr, 0);
    const int64_t crops_change = static_cast<int64_t>(store->amounts[kCrops]) - saved_crops;
    ScratchStore input, output, trade;
    colony->ComputeProduction(store, input.get(), output.get());
    colony->GetTradeNet(trade.get());
    int64_t net[kStoreCommodities];
    for (int i = 0; i < kStoreCommodities; ++i) {
        net[i] = static_cast<int64_t>(output->amounts[i]) + trade->amounts[i] - input->amounts[i];
    }
    net[kCrops] += crops_change;
    StoreAmounts(out, net);
    store->amounts[kCrops] = saved_crops;
    return 0;
}

// Each divisor is the amount worth one point: 500 Gold, 33 Goods or 50 of the others. Summing in
// hundredths lets fractions of several commodities add up: 75 Metal give 150 and 25 Woods give 50,
// together 2 points. Commodities with a loss are ignored rather than deducted.
int32_t ComputeColonySurplusValue(int32_t colony_id) {
    ScratchStore net;
    if (ComputeColonyNetYield(colony_id, net.get()) != 0) return 0;
    int64_t sum = 0;
    for (int i = 0; i < kStoreCommodities; ++i) {
        if (net->amounts[i] > 0)
            sum += static_cast<int64_t>(net->amounts[i]) * 100 / kSurplusDivisor[i];
    }
    return ClampToInt32(sum / 100);
}

// A negative amount withdraws, and nothing here stops the stock from falling below 0. The return
// value is the amount asked for, even when the stock was held at the 32-bit limit; 0 means that
// the call failed.
int32_t AddColonyStock(Thing* colony_thing, int commodity, int32_t amount) {
    Colony* colony = AsColony(colony_thing);
    CommodityStore* store = colony != nullptr ? colony->GetStore() : nullptr;
    if (store == nullptr || !IsCommodity(commodity)) {
        CountAnomaly();
        return 0;
    }
    store->amounts[commodity] =
        ClampToInt32(static_cast<int64_t>(store->amounts[commodity]) + amount);
    return amount;
}

// Copies the stored labor totals as they are and computes only the units' labor afresh. Unlike the
// sums below, a failure returns -1 without counting an anomaly.
int GameData::GetColonyInfo(int32_t colony_id, ColonyInfo* out) {
    Colony* colony = AsColony(LookupThing(colony_id));
    if (colony == nullptr || out == nullptr) return -1;
    out->owner = colony->owner;
    out->tileX = static_cast<int16_t>(colony->MapX() / kTileUnits);
    out->tileY = static_cast<int16_t>(colony->MapY() / kTileUnits);
    out->name = colony->GetName();
    out->storeId = colony->storeId;
    out->labor = colony->labor;
    out->laborDemandTotal = colony->laborDemandTotal;
    out->unitsLabor = SumUnitsLabor(colony->GetId());
    out->laborCapacityTotal = colony->laborCapacityTotal;
    return 0;
}

namespace {
// The table's production or upkeep of every building inside the colony.
void SumTableValues(Colony* colony, bool upkeep, int64_t (&sums)[kStoreCommodities]) {
    for (int64_t& sum : sums)
        sum = 0;
    ForEachInside(colony->GetId(), [&](Thing* thing) {
        Building* building = AsBuilding(thing);
        if (building == nullptr) return;
        for (int i = 0; i < kStoreCommodities; ++i) {
            sums[i] += upkeep ? GetBuildingTypeUpkeep(building->owner, building->buildingType,
                                                      building->level, i)
                              : GetBuildingTypeProduction(building->owner, building->buildingType,
                                                          building->level, i);
        }
    });
    // The colonists' own food. The two parts are divided separately, so 19 labor and 19 extra cost
    // 1 + 1 = 2 Crops, not 3.
    if (upkeep) sums[kCrops] += colony->labor / 10 + colony->laborExtra / 10;
}

void SumsToInfo(const int64_t (&sums)[kStoreCommodities], StoreInfo* out) {
    // Callers may pass no structure when only the return code matters. The amounts are 16 bits
    // wide, so a sum of 40000 is reported as 32767.
    if (out == nullptr) return;
    for (int i = 0; i < kStoreCommodities; ++i) {
        out->amounts[i] = static_cast<int16_t>(std::clamp<int64_t>(
            sums[i], std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
    }
}

// Adds sign x the sums to the colony's store; -1 (counted) without one.
int ApplySums(int32_t colony_id, bool upkeep, int sign) {
    Colony* colony = AsColony(LookupThing(colony_id));
    CommodityStore* store = colony != nullptr ? colony->GetStore() : nullptr;
    if (store == nullptr) {
        CountAnomaly();
        return -1;
    }
    // Works from the plain table values: site modifiers, labor and the stock at hand play no part.
    // A stock of 5 with an upkeep of 8 therefore ends at -3.
    int64_t sums[kStoreCommodities];
    SumTableValues(colony, upkeep, sums);
    for (int i = 0; i < kStoreCommodities; ++i) {
        store->amounts[i] = ClampToInt32(store->amounts[i] + sign * sums[i]);
    }
    return 0;
}
}  // namespace

// Needs only the colony itself, whereas adding the production to the stock also needs its store.
int GameData::SumColonyProduction(int32_t colony_id, StoreInfo* out) {
    Colony* colony = AsColony(LookupThing(colony_id));
    if (colony == nullptr) {
        CountAnomaly();
        return -1;
    }
    int64_t sums[kStoreCommodities];
    SumTableValues(colony, false, sums);
    SumsToInfo(sums, out);
    return 0;
}

int GameData::SumColonyUpkeep(int32_t colony_id, StoreInfo* out) {
    Colony* colony = AsColony(LookupThing(colony_id));
    if (colony == nullptr) {
        CountAnomaly();
        return -1;
    }
    int64_t sums[kStoreCommodities];
    SumTableValues(colony, true, sums);
    SumsToInfo(sums, out);
    return 0;
}

int GameData::AddColonyProduction(int32_t colony_id) {
    return ApplySums(colony_id, false, 1);
}

int GameData::DeductColonyUpkeep(int32_t colony_id) {
    return ApplySums(colony_id, true, -1);
}

// --- the saved record ---

int Colony::Write(ByteWriter& out) {
    int count = Thing::Write(out);
    const size_t start = out.size();
    WriteNameField(out, name, sizeof(name));
    out.S32BE(storeId);
    out.S32BE(labor);
    out.S32BE(laborExtra);
    out.S32BE(laborCapacityTotal);
    out.S32BE(laborDemandTotal);
    for (const uint8_t count_of_kind : militia)
        out.U8(count_of_kind);
    out.U8(colonyFlags);
    return count + static_cast<int>(out.size() - start);
}

// Mirrors Write field by field; a change to one needs the same change in the other, or every later
// field is read from the wrong place. The count returned covers the base record too.
int Colony::Read(ByteReader& in) {
    int count = Thing::Read(in);
    const size_t start = in.position();
    ReadTextField(in, name, sizeof(name));
    storeId = in.S32BE();
    labor = in.S32BE();
    laborExtra = in.S32BE();
    laborCapacityTotal = in.S32BE();
    laborDemandTotal = in.S32BE();
    for (uint8_t& count_of_kind : militia)
        count_of_kind = in.U8();
    colonyFlags = in.U8();
    return count + static_cast<int>(in.position() - start);
}

// A village is saved as a full colony record with its own fields behind it, so a change to the
// colony part shifts these as well.
int NativeVillage::Write(ByteWriter& out) {
    int count = Colony::Write(out);
    const size_t start = out.size();
    out.U8(population);
    out.U8(warriors[0]);
    out.U8(warriors[1]);
    out.Bytes(attitude, sizeof(attitude));
    out.Bytes(playerMarks, sizeof(playerMarks));
    out.U8(villageFlags);
    return count + static_cast<int>(out.size() - start);
}

int NativeVillage::Read(ByteReader& in) {
    int count = Colony::Read(in);
    const size_t start = in.position();
    population = in.U8();
    warriors[0] = in.U8();
    warriors[1] = in.U8();
    in.Bytes(attitude, sizeof(attitude));
    in.Bytes(playerMarks, sizeof(playerMarks));
    villageFlags = in.U8();
    return count + static_cast<int>(in.position() - start);
}

// --- the colony's operations ---

const char* Colony::GetTypeName() {
    return GetString(StringKey("Acll"));
}

const char* Colony::GetName() {
    // Ends the name by force, so one that fills the whole array is still a proper string for the
    // caller.
    name[kThingNameLength - 1] = '\0';
    return name;
}

// A missing center counts 2 here on top of the one GetCenterBuilding counts itself. GetCenterLevel
// gives the same answer without the extra 2.
int Colony::GetLevel() {
    Building* center = GetCenterBuilding();
    if (center == nullptr) {
        CountAnomaly(2);
        return 0;
    }
    return center->level;
}

int Colony::ConfrontsIntruder(Thing*, int, int) {
    return 0;
}

// The id is read first because the trade orders and the list entry are both found by it. Delete
// comes last, and nothing of the colony may be used after it.
int Colony::Destroy() {
    const int32_t own_id = GetId();
    FreeColonyTradeOrders(own_id);
    if (own_id != kNoThing) UnregisterThing(own_id);
    Delete(kDeleteFreesSlot);
    return 0;
}

// The stock getters answer 0 when the store is missing, which a caller cannot tell from an empty
// stock; GetStore has counted the anomaly by then.
int32_t Colony::GetGoldStock() {
    CommodityStore* store = GetStore();
    return store != nullptr ? store->GetGoldStock() : 0;
}
int32_t Colony::GetMetalStock() {
    CommodityStore* store = GetStore();
    return store != nullptr ? store->GetMetalStock() : 0;
}
int32_t Colony::GetCropsStock() {
    CommodityStore* store = GetStore();
    return store != nullptr ? store->GetCropsStock() : 0;
}
int32_t Colony::GetWoodsStock() {
    CommodityStore* store = GetStore();
    return store != nullptr ? store->GetWoodsStock() : 0;
}
int32_t Colony::GetGoodsStock() {
    CommodityStore* store = GetStore();
    return store != nullptr ? store->GetGoodsStock() : 0;
}

int32_t Colony::GetStock(int commodity) {
    CommodityStore* store = GetStore();
    return store != nullptr ? store->GetStock(commodity) : 0;
}

int32_t Colony::GetGoldProduction() {
    return GetProduction(kGold);
}
int32_t Colony::GetMetalProduction() {
    return GetProduction(kMetal);
}
int32_t Colony::GetCropsProduction() {
    return GetProduction(kCrops);
}
int32_t Colony::GetWoodsProduction() {
    return GetProduction(kWoods);
}
int32_t Colony::GetGoodsProduction() {
    return GetProduction(kGoods);
}

// Divides only after the sum, so fractions of several buildings add up: two farms at 750
// hundredths make 15, where rounding each one down would give 14.
int32_t Colony::GetProduction(int commodity) {
    return GetProductionHundredths(commodity) / 100;
}

// The full output of everything inside, without regard to labor or materials. ComputeProduction is
// the one that applies those limits.
int32_t Colony::GetProductionHundredths(int commodity) {
    if (!IsCommodity(commodity)) {
        CountAnomaly();
        return 0;
    }
    return SumInside(this, [&](Thing* thing) { return thing->GetProductionHundredths(commodity); });
}

int32_t Colony::GetGoldConsumption() {
    return SumInside(this, [](Thing* thing) { return thing->GetGoldConsumption(); });
}
int32_t Colony::GetMetalConsumption() {
    return SumInside(this, [](Thing* thing) { return thing->GetMetalConsumption(); });
}
int32_t Colony::GetCropsConsumption() {
    return SumInside(this, [](Thing* thing) { return thing->GetCropsConsumption(); });
}
int32_t Colony::GetWoodsConsumption() {
    return SumInside(this, [](Thing* thing) { return thing->GetWoodsConsumption(); });
}
int32_t Colony::GetGoodsConsumption() {
    return SumInside(this, [](Thing* thing) { return thing->GetGoodsConsumption(); });
}

// An unknown commodity gives 0 without being counted, unlike the production side.
int32_t Colony::GetConsumption(int commodity) {
    switch (commodity) {
        case kGold:
            return GetGoldConsumption();
        case kMetal:
            return GetMetalConsumption();
        case kGoods:
            return GetGoodsConsumption();
        case kWoods:
            return GetWoodsConsumption();
        case kCrops:
            return GetCropsConsumption();
        default:
            return 0;
    }
}

// A leader adds the units it carries to the count, since their container is the leader and the
// walk over the colony's contents passes them by.
int Colony::CountUnits() {
    int64_t count = 0;
    ForEachInside(GetId(), [&](Thing* thing) {
        Unit* unit = AsUnit(thing);
        if (unit == nullptr) return;
        count += 1;
        if (unit->unitClass == kUnitClassLeader) count += unit->CountCarriedUnits();
    });
    return ClampToInt32(count);
}

// Walks the whole thing list instead of the colony's contents, because units inside a leader must
// count too; the outermost container decides where a unit really is. The owner, class and level
// are compared first, so that the container is only looked up for units that match.
int Colony::CountUnitsOfClassLevel(int unit_class, int unit_level) {
    const int32_t own_id = GetId();
    if (own_id == kNoThing) return 0;
    const ThingListEntry* list = GetThingList();
    if (list == nullptr) return 0;
    int count = 0;
    const int things = GetThingCount();
    for (int i = 0; i < things; ++i) {
        if (list[i].id == kNoThing || list[i].id == kThingHole) continue;
        Unit* unit = AsUnit(list[i].thing);
        if (unit == nullptr || unit->owner != owner) continue;
        if (unit->unitClass != unit_class || unit->level != unit_level) continue;
        if (unit->GetOutermostId() == own_id) ++count;
    }
    return count;
}

int32_t Colony::GetLabor() {
    return labor;
}

int32_t Colony::GetLaborDemand() {
    return SumInside(this, [](Thing* thing) { return thing->GetOwnLaborDemand(); });
}

int32_t Colony::GetDemandIncrease() {
    return SumInside(this, [](Thing* thing) { return thing->GetOwnDemandIncrease(); });
}

int32_t Colony::GetUnitsLabor() {
    return SumUnitsLabor(GetId());
}

int32_t Colony::GetTotalLabor() {
    return ClampToInt32(static_cast<int64_t>(GetUnitsLabor()) + labor);
}

// Ten for each church that is still being built or has an upgrade ordered. Asking has a side
// effect: every other flag of each church visited is cleared.
int32_t Colony::GetType10Bonus() {
    int64_t bonus = 0;
    ForEachInside(GetId(), [&](Thing* thing) {
        Building* building = AsBuilding(thing);
        if (building == nullptr || building->buildingType != kChurch) return;
        const int flags = building->ClearFlagsButUpgrade();
        if (building->level == 0 || (flags & kBuildingUpgradeOrdered) != 0) bonus += 10;
    });
    return ClampToInt32(bonus);
}

// A level 2 colony starts with 2 + 3 = 5 in the second slot. Fort levels adding up to 3 put 3 in
// the fourth slot, and levels of 1 or 2 put 2 there. For a native nation the fort adds 2 to the
// second slot instead, making 7, and the fourth is set to 0.
void Colony::ResetMilitia() {
    militia[0] = 0;
    militia[1] = static_cast<uint8_t>(GetLevel() + kMilitiaBase);
    militia[2] = 0;
    const int forts = SumFortLevels();
    if (forts <= 0) return;
    if (GetPlayerNationType(owner) == kNativeNationType) {
        militia[3] = 0;
        militia[1] = static_cast<uint8_t>(militia[1] + kNativeFortMilitia);
    } else {
        militia[3] = forts > kBigFortLevels ? kBigFortMilitia : kFortMilitia;
    }
}

int32_t Colony::GetCapacityIncrease() {
    return SumInside(this, [](Thing* thing) { return thing->GetCapacityIncrease(); });
}

// Returns the change in labor without applying it, but does take the food from the Crops passed
// in, so a forecast must hand over a copy or restore the amount. Without a pointer the anomaly is
// counted and the colony is treated as having no food. The text ends up with the last reason that
// applied.
int32_t Colony::ComputeLaborGrowth(int32_t* crops, char* text, size_t text_size) {
    int32_t no_crops = 0;
    if (crops == nullptr) {
        CountAnomaly();
        crops = &no_crops;
    }
    const int64_t own_labor = labor;
    // Food: every 100 labor (and the first) eat one Crop.
    const int64_t need = own_labor / 100 + 1;
    int64_t growth = 0;
    // With 1000 labor the need is 11. A stock of 5 is 6 short, so growth is -60 and the stock is
    // emptied; a stock of 50 gives a growth of 80 and leaves 39.
    if (*crops - need < 0) {
        SayReason(text, text_size, StringKey("CB24"));
        growth = (*crops - need) * 10;
        *crops = 0;
    } else {
        SayReason(text, text_size, StringKey("CB25"));
        growth = own_labor * 8 / 100;
        *crops = ClampToInt32(*crops - need);
    }
    // Churches draw settlers whatever the food.
    const int64_t churches = 10 * static_cast<int64_t>(SumType10Levels());
    if (growth > 0 && churches > 0) {
        SayReason(text, text_size, StringKey("CB26"), ClampToInt32(churches));
    }
    // Added to a famine as well: a shrinkage of 60 with three church levels becomes 30.
    growth += churches;
    // Capacity: an excess of workers shrinks by a tenth of it (rounded up);
    // growth stops at the capacity.
    const int64_t capacity = GetLaborCapacity();
    const int64_t units_labor = GetUnitsLabor();
    const int64_t total = units_labor + own_labor;
    if (total > capacity) {
        // Replaces the figure so far, churches and famine included. An excess of 41 shrinks by (41
        // + 9) / 10 = 5.
        growth = -((total - capacity + 9) / 10);
        SayReason(text, text_size, StringKey("CB27"));
    }
    if (growth > 0 && total + growth > capacity) {
        SayReason(text, text_size, StringKey("CB28"));
        // Fills up to the limit exactly: a total of 980 with a growth of 80 and a capacity of 1000
        // grows by 20.
        growth = capacity - total;
    }
    // Units count toward the total, but only the colony's own labor can shrink, so the loss stops
    // at what it has. An own labor of 3 with a loss of 10 gives -3.
    if (own_labor + growth < 0) growth = -own_labor;
    return ClampToInt32(growth);
}

// Works out what the buildings use and make in one turn; the stock is only read, and the caller
// books the result. All three stores must be different ones, because input and output are zeroed
// before the stock is looked at.
void Colony::ComputeProduction(CommodityStore* stock, CommodityStore* input,
                               CommodityStore* output) {
    if (!IsStore(stock) || !IsStore(input) || !IsStore(output)) {
        CountAnomaly();
        return;
    }
    for (int i = 0; i < kStoreCommodities; ++i) {
        input->amounts[i] = 0;
        output->amounts[i] = 0;
    }
    const int64_t demand = GetLaborDemand();
    const int64_t worked = std::min<int64_t>(labor, demand);
    // Returning here leaves both results at 0, so a colony whose buildings ask for no labor
    // produces nothing.
    if (demand <= 0) return;

    int64_t used[kStoreCommodities] = {};
    int64_t made[kStoreCommodities] = {};
    ForEachInside(GetId(), [&](Thing* thing) {
        Building* building = AsBuilding(thing);
        if (building == nullptr) return;
        // A building upgraded this turn works at its previous level.
        const bool upgraded =
            (building->buildingFlags & kBuildingUpgraded) != 0 && building->level > 0;
        // The level is lowered in place because the consumption and production operations read it
        // from the building. It must be raised again below on every path, so no early return may
        // be added between the two.
        if (upgraded) --building->level;
        int64_t needs[kStoreCommodities];
        bool covered = true;
        for (int i = 0; i < kStoreCommodities; ++i) {
            needs[i] = building->GetConsumption(i);
            // Buildings are served in thing-list order, all or nothing. With 10 Metal and two
            // buildings needing 6 each, the first works and the second would bring the use to 12,
            // so it stands idle. What an earlier building makes is not available to a later one.
            // At a stock of -1 with nothing used yet, even a need of 0 is not covered.
            if (stock->amounts[i] - (needs[i] + used[i]) < 0) covered = false;
        }
        if (covered) {
            for (int i = 0; i < kStoreCommodities; ++i) {
                used[i] += needs[i];
                made[i] += building->GetProductionHundredths(i);
            }
        }
        if (upgraded) ++building->level;
    });
    for (int i = 0; i < kStoreCommodities; ++i) {
        // Production is brought from hundredths to whole units only once the sum is complete. The
        // clamp keeps the figures in the range that the labor cut's arithmetic relies on.
        made[i] = ClampToInt32(made[i] / 100);
        used[i] = ClampToInt32(used[i]);
    }
    // Shortens the output to the share of the demand that is staffed and gives back materials for
    // Goods not made. It has to run before the results are written to the stores.
    ApplyLaborCut(made, used, worked, demand);
    StoreAmounts(input, used);
    StoreAmounts(output, made);
}

// Predicts how much one stock changes over a turn. Growth runs first on a copy of the store, so
// that production sees the Crops left after eating, and the real stock is never touched.
int32_t Colony::ForecastTurn(int commodity) {
    if (!IsCommodity(commodity)) {
        CountAnomaly();
        return 0;
    }
    CommodityStore* store = GetStore();
    if (store == nullptr) return 0;
    ScratchStore copy, input, output, trade;
    for (int i = 0; i < kStoreCommodities; ++i)
        copy->amounts[i] = store->amounts[i];
    ComputeLaborGrowth(&copy->amounts[kCrops], nullptr, 0);
    ComputeProduction(copy.get(), input.get(), output.get());
    GetTradeNet(trade.get());
    int64_t next[kStoreCommodities];
    for (int i = 0; i < kStoreCommodities; ++i) {
        next[i] = static_cast<int64_t>(copy->amounts[i]) + output->amounts[i] - input->amounts[i] +
                  trade->amounts[i];
    }
    // Measured against the real stock and not the copy, so the food eaten is part of the change.
    return ClampToInt32(next[commodity] - store->amounts[commodity]);
}

// The forecasts are the trade rules' (rules/trade_forecasts.cpp).
void Colony::GetTradeNet(CommodityStore* out) {
    if (!IsStore(out)) {
        CountAnomaly();
        return;
    }
    ComputeTradeNet(this, out);
}
void Colony::GetTradeIncoming(CommodityStore* out) {
    if (!IsStore(out)) {
        CountAnomaly();
        return;
    }
    ComputeTradeIncoming(this, out);
}
void Colony::GetTradeOutgoing(CommodityStore* out) {
    if (!IsStore(out)) {
        CountAnomaly();
        return;
    }
    ComputeTradeOutgoing(this, out);
}

int Colony::SumType10Levels() {
    return SumLevelsOfType(this, kChurch);
}

int Colony::SumFortLevels() {
    return SumLevelsOfType(this, kFort);
}

// Counted afresh on every call, so a building placed, removed or raised is
// seen at once.
int Colony::SumTypeLevels(int building_type) {
    if (building_type < 0 || building_type >= kBuildingTypes) {
        CountAnomaly();
        return 0;
    }
    return SumLevelsOfType(this, building_type);
}

// Takes the level through GetCenterLevel, so a colony without a center is measured as level 0.
int Colony::GetMaxBuildingDist() {
    return MaxBuildingDistForLevel(owner, GetCenterLevel());
}

int Colony::GetCenterLevel() {
    Building* center = GetCenterBuilding();
    return center != nullptr ? center->level : 0;
}

// Map positions are finer than tiles, so the colony's own position is brought down to tiles before
// it is compared with the given one.
int Colony::IsWithinBuildingDist(int tile_x, int tile_y) {
    return IsWithinDistance(GetMaxBuildingDist(), MapX() / kTileUnits, MapY() / kTileUnits, tile_x,
                            tile_y);
}

Building* Colony::GetCenterBuilding() {
    const int32_t own_id = GetId();
    if (own_id == kNoThing) {
        CountAnomaly();
        return nullptr;
    }
    // The remembered id is trusted only while it still leads to a City Center inside this very
    // colony. If the center is gone, replaced or moved elsewhere, the id is dropped and the
    // contents are searched again.
    if (centerId != kNoThing) {
        Building* cached = AsBuilding(LookupThing(centerId));
        if (cached != nullptr && cached->buildingType == kCityCenter &&
            cached->containerId == own_id) {
            return cached;
        }
        centerId = kNoThing;
    }
    Building* found = nullptr;
    ForEachInside(own_id, [&](Thing* thing) {
        // The walk cannot be stopped early, so this keeps the first center in list order, which is
        // the same on every machine.
        if (found != nullptr) return;
        Building* building = AsBuilding(thing);
        if (building != nullptr && building->buildingType == kCityCenter) found = building;
    });
    if (found == nullptr) {
        // The id stays empty after a failed search, so a center added later is found by the next
        // call.
        CountAnomaly();
        return nullptr;
    }
    centerId = found->GetId();
    return found;
}

int32_t Colony::GetLaborCapacity() {
    return SumInside(this, [](Thing* thing) { return thing->GetLaborCapacity(); });
}

int Colony::GetLevelTimes20() {
    return 20 * GetLevel();
}

// Both the kind field and the actual class must say store before the pointer is handed out. Each
// failed call counts one anomaly, so a caller needing the store several times does better to keep
// the pointer.
CommodityStore* Colony::GetStore() {
    Thing* thing = LookupThing(storeId);
    if (thing != nullptr && thing->kind == kKindStore) {
        if (CommodityStore* store = dynamic_cast<CommodityStore*>(thing)) return store;
    }
    CountAnomaly();
    return nullptr;
}

// --- villages ---

int NativeVillage::GetMaxBuildingDist() {
    // A village's reach follows its population and not a center's level: 7 people reach 7 / 3 + 2
    // = 4 tiles, and an empty village still reaches 2.
    return population / 3 + 2;
}

int NativeVillage::IsWithinBuildingDist(int tile_x, int tile_y) {
    return IsWithinDistance(GetMaxBuildingDist(), MapX() / kTileUnits, MapY() / kTileUnits, tile_x,
                            tile_y);
}

}  // namespace vantor
