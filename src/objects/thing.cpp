/*
 * Builds and tears down the thing classes and supplies the base class's operations: the saved
 * header, id lookup, container walks, distances and the fallback answers of the other virtual
 * slots. Things are linked by id, not by pointer: containerId names the holder, and the walks
 * resolve it through the pool's thing list, skipping holes. A thing therefore has to be registered
 * before its id, its contents or its outermost holder can be found. The fallbacks leave their
 * arguments and the thing untouched, so a derived class changes behaviour purely by overriding.
 */
#include "objects/thing.hpp"

#include <cstdint>
#include <cstring>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "base/int_sqrt.hpp"
#include "base/memory.hpp"
#include "base/string_table.hpp"
#include "objects/thing_pool.hpp"
#include "objects/type_tables.hpp"

namespace vantor {

namespace {

constexpr uint32_t kLevelSumsTag = 0x434C564Cu;  // "CLVL"
constexpr int32_t kTileSize = 128;               // map units per tile

// Longest walk of a container chain or of nested contents: every thing
// holds one pool slot, so a longer walk can only go round a cycle.
constexpr int kMaxChainSteps = kThingSlots;

// Squares in 64 bits because 32 are too few: integer map positions span -32768..32767, so a
// difference can reach 65535, whose square is 4294836225.
int64_t DistanceSquare(int64_t dx, int64_t dy) {
    return dx * dx + dy * dy;
}

// Copies a text into a name field, cut to fit and always terminated.
void SetNameText(char (&name)[kThingNameLength], const char* text) {
    std::memset(name, 0, sizeof(name));
    if (text == nullptr) return;
    // The memset has already zeroed the field, so copying at most 29 bytes leaves the last one as
    // terminator: a 40-byte text keeps its first 29. A null text leaves the name empty.
    const size_t length = strnlen(text, kThingNameLength - 1);
    std::memcpy(name, text, length);
}

// Scans the whole thing list for things held directly by holder and recurses into each, so nested
// contents count too. A holder with a leader inside who holds two units gives 1 + 2 = 3. Stores
// are skipped, along with whatever they hold.
int CountContentsOf(Thing* holder, int depth) {
    const int32_t holder_id = holder->GetId();
    // An unregistered holder has no id, and kNoThing is also the containerId of things standing on
    // the map by themselves; without this return they would all count as its contents.
    if (holder_id == kNoThing) return 0;
    // Nesting deeper than the number of slots means the container ids form a loop, which would
    // otherwise recurse without end.
    if (depth > kMaxChainSteps) {
        CountAnomaly();
        return 0;
    }
    int count = 0;
    const ThingListEntry* list = GetThingList();
    for (int i = 0; i < GetThingCount(); ++i) {
        Thing* thing = list[i].thing;
        if (list[i].id == kThingHole || thing == nullptr) continue;
        if (thing->containerId != holder_id || thing->kind == kKindStore) continue;
        count += 1 + CountContentsOf(thing, depth + 1);
    }
    return count;
}

}  // namespace

// --- construction and destruction ---

Thing::Thing() = default;

Thing::~Thing() = default;

void Thing::Delete(int flags) {
    if ((flags & ~kDeleteFreesSlot) != 0) CountAnomaly();  // no array form for things
    // The destructor is virtual, so this runs the most derived one first. It has to come before
    // the slot is returned, because destructors still use the object's fields, as the colony's
    // does to free levelSums.
    this->~Thing();
    if ((flags & kDeleteFreesSlot) != 0) FreeThingMemory(this);
}

void DeleteThing(Thing* thing) {
    if (thing != nullptr) thing->Delete(kDeleteFreesSlot);
}

Building::Building() = default;
Building::~Building() = default;

TrainingBuilding::TrainingBuilding() {
    // The zero that a fresh slot or the field initialiser leaves is kTrainingPayOnce, a live
    // state, so the idle state has to be written into each slot explicitly.
    for (uint8_t& state : investState)
        state = kTrainingIdle;
}
TrainingBuilding::~TrainingBuilding() = default;

Colony::Colony() {
    // The colony owns this separate block of 12 entries (48 bytes), and its destructor frees it.
    // Villages get one too, since they derive from Colony. Copying is deleted in Thing, so two
    // colonies cannot end up freeing the same block.
    levelSums = static_cast<int32_t*>(AllocMem(sizeof(int32_t) * kBuildingTypes, kLevelSumsTag));
    for (int i = 0; i < kBuildingTypes; ++i)
        levelSums[i] = -1;
}

Colony::~Colony() {
    FreeMem(levelSums);
    levelSums = nullptr;
}

NativeVillage::NativeVillage() = default;
NativeVillage::~NativeVillage() = default;

CommodityStore::CommodityStore() = default;
CommodityStore::~CommodityStore() = default;

Unit::Unit() {
    SetNameText(name, GetString(StringKey("CM01")));
}
Unit::~Unit() = default;

Leader::Leader() {
    // The Unit constructor has already filled the name with its own default. SetNameText clears
    // the field before copying, so no tail of a longer unit name remains.
    SetNameText(name, GetString(StringKey("CM02")));
}
Leader::~Leader() = default;

// --- the base class's own operations ---

// The base part of every class record: owner, container, position and the
// kind byte, big-endian.
int Thing::Write(ByteWriter& out) {
    // Counts from the writer's position on entry, so the result covers this record alone: 1 + 4 +
    // 4 + 4 + 1 = 14 bytes. The id, displayFlags and turnFlags are not written.
    const size_t start = out.size();
    out.U8(owner);
    out.S32BE(containerId);
    out.S32BE(x);
    out.S32BE(y);
    out.U8(kind);
    return static_cast<int>(out.size() - start);
}

// Has to read the fields in exactly the order and widths Write uses, or everything after the first
// mismatch is misread. The id is not part of the record and keeps its present value.
int Thing::Read(ByteReader& in) {
    const size_t start = in.position();
    owner = in.U8();
    containerId = in.S32BE();
    x = in.S32BE();
    y = in.S32BE();
    kind = in.U8();
    return static_cast<int>(in.position() - start);
}

int Thing::Select() {
    // The old selection is dropped first, so that clearing it cannot also clear the mark set on
    // the next line.
    DeselectThings(0);
    SetThingSelected(this, 1);
    return 0;
}

const char* Thing::GetTypeName() {
    CountAnomaly();
    return "";
}

const char* Thing::GetName() {
    CountAnomaly();
    return "???";
}

const char* Thing::GetKindText() {
    CountAnomaly();
    return GetString(StringKey("CM03"));
}

int32_t Thing::GetId() {
    // Once found, the id is cached and later calls skip the search, without checking it against
    // the list again. A failed search caches nothing, so a call made before registration does no
    // lasting harm.
    if (id != kNoThing) return id;
    const ThingListEntry* list = GetThingList();
    for (int i = 0; i < GetThingCount(); ++i) {
        if (list[i].id != kThingHole && list[i].thing == this) {
            id = list[i].id;
            return id;
        }
    }
    return kNoThing;
}

// Follows containerId upwards until a thing has no holder. For unit 40 in ship 12 in colony 5,
// outermost goes 40, 12, 5 and the answer is 5; a thing on the map by itself answers its own id.
int32_t Thing::GetOutermostId() {
    int32_t outermost = GetId();
    if (outermost == kNoThing) {
        CountAnomaly();
        return kNoThing;
    }
    const Thing* current = this;
    for (int steps = 0; current->containerId != kNoThing; ++steps) {
        if (steps >= kMaxChainSteps) {
            CountAnomaly();  // the chain goes round a cycle
            return kNoThing;
        }
        outermost = current->containerId;
        current = LookupThing(outermost);
        // The holder's id names no listed thing. The answer is then kNoThing, not the last id
        // reached, so a broken chain never passes for a real holder.
        if (current == nullptr) {
            CountAnomaly();
            return kNoThing;
        }
    }
    return outermost;
}

// Measures straight-line distance to each listed thing with the same owner, whatever its kind,
// this thing included if it is registered. On a tie the one earlier in the list stays; the result
// is null when no thing matches.
Thing* Thing::FindNearestOfOwner() {
    Thing* nearest = nullptr;
    int64_t best = 0;
    const ThingListEntry* list = GetThingList();
    for (int i = 0; i < GetThingCount(); ++i) {
        Thing* thing = list[i].thing;
        if (list[i].id == kThingHole || thing == nullptr || thing->owner != owner) continue;
        const int64_t distance = IntSqrt(
            DistanceSquare(int64_t{thing->MapX()} - MapX(), int64_t{thing->MapY()} - MapY()));
        if (nearest == nullptr || distance < best) {
            nearest = thing;
            best = distance;
        }
    }
    return nearest;
}

namespace {
// Clears the bit, then sets it again for any nonzero flag, leaving the other bits alone: flags
// 0x41 with bit 0x40 and flag 0 become 0x01.
int SetTurnFlag(uint8_t& flags, uint8_t bit, int flag) {
    flags &= static_cast<uint8_t>(~bit);
    if (flag != 0) flags |= bit;
    return 0;
}
}  // namespace

int Thing::SetFlag80(int flag) {
    return SetTurnFlag(turnFlags, 0x80, flag);
}
int Thing::SetFlag40(int flag) {
    return SetTurnFlag(turnFlags, 0x40, flag);
}
int Thing::SetFlag20(int flag) {
    return SetTurnFlag(turnFlags, 0x20, flag);
}
int Thing::SetFlag10(int flag) {
    return SetTurnFlag(turnFlags, 0x10, flag);
}

int32_t Thing::GetCapacity() {
    CountAnomaly();
    return 0;
}
int32_t Thing::GetOwnLoad() {
    CountAnomaly();
    return 0;
}
int32_t Thing::GetTotalLoad() {
    CountAnomaly();
    return 0;
}
int32_t Thing::GetCargoLoad() {
    CountAnomaly();
    return 0;
}

int Thing::CountContents() {
    return CountContentsOf(this, 0);
}

// Zero is an ordinary answer here and counts no anomaly, so code adding up labor may ask a thing
// of any class.
int32_t Thing::GetOwnLabor() {
    return 0;
}
int32_t Thing::GetLaborWithCargo() {
    return 0;
}

int Thing::GetKind() {
    return kind;
}

int Thing::GetType() {
    // Buildings and units answer with their own bodies; a thing whose kind
    // byte claims a class it is not of has no type to give.
    if (kind == kKindBuilding) {
        // The kind byte can come from a saved record through Read, so the cast checks the real
        // class before a field of it is read.
        if (auto* building = dynamic_cast<Building*>(this)) return building->buildingType;
    } else if (kind == kKindUnit) {
        if (auto* unit = dynamic_cast<Unit*>(this)) return unit->unitClass;
    }
    CountAnomaly();
    // Not 0, because 0 is a real answer: unit class 0 is the ship.
    return -1;
}

int Thing::GetLevel() {
    CountAnomaly();
    return 0;
}

int Thing::ConfrontsIntruder(Thing*, int, int) {
    return 0;
}

int Thing::Destroy() {
    CountAnomaly();
    return -1;
}

// Returns map units, 128 to a tile. Buildings and colonies are measured to the nearest corner of
// their footprint, other things to their position. Null also gives 0, so the anomaly count is all
// that separates it from a thing at the same spot.
int32_t Thing::DistanceTo(Thing* other) {
    if (other == nullptr) {
        CountAnomaly();
        return 0;
    }
    // The other thing's footprint in tiles, if it has one.
    int width = 0;
    int height = 0;
    if (other->kind == kKindBuilding) {
        // One tile by one is the size that stays when the building's class, its type row or the
        // row's dimensions turn out unusable.
        width = 1;
        height = 1;
        auto* building = dynamic_cast<Building*>(other);
        const int row =
            building != nullptr ? FindBuildingType(building->buildingType, building->level) : -1;
        if (row < 0) {
            CountAnomaly();
        } else {
            // The row is known to be non-negative here, so the table can be indexed. Sizes outside
            // 0..3 are refused, which bounds the corner offsets below to 3 * 128 = 384 map units.
            const BuildingType& type = GetBuildingTypes(TypeTable::Nations)[row];
            if (type.width < 0 || type.width > 3 || type.height < 0 || type.height > 3) {
                CountAnomaly();
            } else {
                width = type.width;
                height = type.height;
            }
        }
    } else if (other->kind == kKindColony) {
        width = 2;
        height = 2;
    }
    const int64_t from_x = MapX();
    const int64_t from_y = MapY();
    if (other->kind != kKindBuilding && other->kind != kKindColony) {
        // Things without a footprint return here, without the one-unit shift that the corner
        // distances below apply.
        return static_cast<int32_t>(
            IntSqrt(DistanceSquare(other->MapX() - from_x, other->MapY() - from_y)));
    }
    // The nearest of the footprint's four corners.
    int64_t best = -1;
    // i and j pick the left or right and the top or bottom edge. For a colony at (1280, 640) seen
    // from (1600, 640), the corner at x = 1280 + 2 * 128 = 1536 gives dx = 1536 - 1600 - 1 = -65
    // and dy = -1, so the result is the root of 4226, about 65.
    for (int i = 0; i <= 1; ++i) {
        for (int j = 0; j <= 1; ++j) {
            const int64_t dx = other->MapX() + int64_t{width} * i * kTileSize - from_x - 1;
            const int64_t dy = other->MapY() + int64_t{height} * j * kTileSize - from_y - 1;
            const int64_t distance = IntSqrt(DistanceSquare(dx, dy));
            // A negative best means no corner has been measured yet; real distances are never
            // below 0.
            if (best < 0 || distance < best) best = distance;
        }
    }
    // Position range and footprint keep the distance under 100000, so the narrowing loses nothing.
    return static_cast<int32_t>(best);
}

// The base class knows no paths, so cost and length are both the straight-line distance. The call
// is virtual, so a class that overrides DistanceTo changes these two as well.
int32_t Thing::GetPathCostTo(Thing* other) {
    return DistanceTo(other);
}
int32_t Thing::GetPathLengthTo(Thing* other) {
    return DistanceTo(other);
}

int Thing::IsLocallyOwned() {
    return 0;
}
int32_t Thing::GetMovesPerTurn() {
    CountAnomaly();
    return 0;
}
int32_t Thing::GetLaborValue() {
    CountAnomaly();
    return 0;
}
int Thing::GetMovementClass() {
    CountAnomaly();
    return 0;
}
int Thing::GetMaxCarried() {
    CountAnomaly();
    return 0;
}
int Thing::CountCarriedUnits() {
    return 0;
}
int Thing::GetOrder() {
    CountAnomaly();
    return -1;
}
void Thing::SetOrder(int) {
    CountAnomaly();
}
int Thing::IsMoving() {
    CountAnomaly();
    return 0;
}
int Thing::SetMoving(int) {
    CountAnomaly();
    return 0;
}
int Thing::SetMovingFor(int, int) {
    CountAnomaly();
    return 0;
}
void Thing::ExploreAroundHome() {
    CountAnomaly();
}
void Thing::ExploreAround(int, int) {
    CountAnomaly();
}
void Thing::PushActivity(int) {
    CountAnomaly();
}
int Thing::PopActivity() {
    CountAnomaly();
    return 0;
}
void Thing::SetActivity(int) {
    CountAnomaly();
}
int Thing::GetActivity() {
    CountAnomaly();
    return 0;
}
void Thing::SetOrdersActive(int) {
    CountAnomaly();
}
int Thing::IsMilitary() {
    return 0;
}
Thing* Thing::FindNearestColony() {
    CountAnomaly();
    return nullptr;
}
int Thing::SumCarriedLevelsOfClass(int) {
    CountAnomaly();
    return 0;
}
void Thing::SetDestination(int32_t, int32_t) {
    CountAnomaly();
}
// Counts no anomaly, unlike the operations around it, so moves can be refilled on a thing that has
// none.
void Thing::RefillMoves() {}
void Thing::InitSkills() {
    CountAnomaly();
}
int Thing::OrderMove(int32_t, int, int) {
    CountAnomaly();
    return 0;
}
int Thing::OrderMoveWithOptions(int32_t, int, int, int, int) {
    CountAnomaly();
    return 0;
}
int Thing::PickExploreTarget() {
    CountAnomaly();
    return 0;
}
int Thing::PickDistantExploreTarget() {
    CountAnomaly();
    return 0;
}
void Thing::GainExperience(int, int) {
    CountAnomaly();
}
void Thing::UpdateReputation(int) {
    CountAnomaly();
}

// Stocks (anomaly, 0), productions and consumptions (0), in slot order.
int32_t Thing::GetGoldStock() {
    CountAnomaly();
    return 0;
}
int32_t Thing::GetGoldProduction() {
    return 0;
}
int32_t Thing::GetGoldConsumption() {
    return 0;
}
int32_t Thing::GetMetalStock() {
    CountAnomaly();
    return 0;
}
int32_t Thing::GetMetalProduction() {
    return 0;
}
int32_t Thing::GetMetalConsumption() {
    return 0;
}
int32_t Thing::GetCropsStock() {
    CountAnomaly();
    return 0;
}
int32_t Thing::GetCropsProduction() {
    return 0;
}
int32_t Thing::GetCropsConsumption() {
    return 0;
}
int32_t Thing::GetWoodsStock() {
    CountAnomaly();
    return 0;
}
int32_t Thing::GetWoodsProduction() {
    return 0;
}
int32_t Thing::GetWoodsConsumption() {
    return 0;
}
int32_t Thing::GetGoodsStock() {
    CountAnomaly();
    return 0;
}
int32_t Thing::GetGoodsProduction() {
    return 0;
}
int32_t Thing::GetGoodsConsumption() {
    return 0;
}

// Does not forward to the per-commodity slots above: a class that overrides GetGoldStock and the
// like must override this too, or callers using an index still get 0 and an anomaly. GetProduction
// and GetConsumption work the same way.
int32_t Thing::GetStock(int) {
    CountAnomaly();
    return 0;
}
int32_t Thing::GetProduction(int) {
    CountAnomaly();
    return 0;
}
int32_t Thing::GetConsumption(int) {
    CountAnomaly();
    return 0;
}
int32_t Thing::GetProductionHundredths(int) {
    return 0;
}
int Thing::CountUnits() {
    return 0;
}
int Thing::CountUnitsOfClassLevel(int, int) {
    CountAnomaly();
    return 0;
}
int32_t Thing::GetLabor() {
    CountAnomaly();
    return 0;
}
int32_t Thing::GetLaborDemand() {
    CountAnomaly();
    return 0;
}
int32_t Thing::GetDemandIncrease() {
    CountAnomaly();
    return 0;
}
int32_t Thing::GetUnitsLabor() {
    CountAnomaly();
    return 0;
}
int32_t Thing::GetTotalLabor() {
    CountAnomaly();
    return 0;
}
int32_t Thing::GetType10Bonus() {
    CountAnomaly();
    return 0;
}
void Thing::ResetMilitia() {
    CountAnomaly();
}
int32_t Thing::GetCapacityIncrease() {
    return 0;
}
// Neither crops nor the text buffer is written, so a caller that prints the reason has to
// terminate the buffer beforehand.
int32_t Thing::ComputeLaborGrowth(int32_t*, char*, size_t) {
    CountAnomaly();
    return 0;
}
void Thing::ComputeProduction(CommodityStore*, CommodityStore*, CommodityStore*) {
    CountAnomaly();
}
int32_t Thing::ForecastTurn(int) {
    CountAnomaly();
    return 0;
}
// The store passed in stays as it was, not zeroed, so a caller must not take its old amounts for a
// result. The same holds for the incoming and outgoing queries.
void Thing::GetTradeNet(CommodityStore*) {
    CountAnomaly();
}
void Thing::GetTradeIncoming(CommodityStore*) {
    CountAnomaly();
}
void Thing::GetTradeOutgoing(CommodityStore*) {
    CountAnomaly();
}
int32_t Thing::GetDeliveryTurnsTo(Thing*) {
    CountAnomaly();
    return 0;
}
int32_t Thing::GetLegsSquaredTo(Thing*) {
    CountAnomaly();
    return 0;
}
// The route queries fail with -1, where the two distance queries above answer 0, so a test for
// zero does not catch this case.
int32_t Thing::GetLandRouteTo(Thing*) {
    CountAnomaly();
    return -1;
}
int32_t Thing::GetSeaRouteTo(Thing*) {
    CountAnomaly();
    return -1;
}
int32_t Thing::GetSeaRouteToStart() {
    CountAnomaly();
    return -1;
}
int Thing::SumType10Levels() {
    CountAnomaly();
    return 0;
}
int Thing::SumFortLevels() {
    CountAnomaly();
    return 0;
}
int Thing::SumTypeLevels(int) {
    CountAnomaly();
    return 0;
}
int Thing::GetMaxBuildingDist() {
    CountAnomaly();
    return 0;
}
int Thing::GetCenterLevel() {
    CountAnomaly();
    return 0;
}
int Thing::IsWithinBuildingDist(int, int) {
    CountAnomaly();
    return 0;
}
// The one building query that answers with a pointer: callers have to check for null before using
// it.
Building* Thing::GetCenterBuilding() {
    CountAnomaly();
    return nullptr;
}
int Thing::GetTradeSlots() {
    CountAnomaly();
    return 0;
}
int Thing::CountLevel0Docks() {
    CountAnomaly();
    return 0;
}
int Thing::CountTradeOrdersInUse() {
    CountAnomaly();
    return 0;
}
int32_t Thing::GetTradeAmountLimit() {
    CountAnomaly();
    return 0;
}
int Thing::CountFriendlyVillages() {
    CountAnomaly();
    return 0;
}
int32_t Thing::GetLaborCapacity() {
    return 0;
}
int32_t Thing::GetOwnLaborDemand() {
    return 0;
}
int32_t Thing::GetOwnDemandIncrease() {
    return 0;
}
int Thing::GetTerrainModifier() {
    CountAnomaly();
    return 0;
}
int Thing::ClearFlagsButUpgrade() {
    CountAnomaly();
    return 0;
}
int Thing::GetGoldSiteModifier() {
    return 0;
}
int Thing::GetMetalSiteModifier() {
    return 0;
}
int Thing::GetCropsSiteModifier() {
    return 0;
}
int Thing::GetWoodsSiteModifier() {
    return 0;
}
int Thing::GetGoodsSiteModifier() {
    return 0;
}
// Ignores the commodity and does not call the five modifiers above, so a class overriding those
// must override this one as well.
int Thing::GetSiteModifier(int) {
    return 0;
}
int Thing::GetGoldSiteRating() {
    return 0;
}
int Thing::GetMetalSiteRating() {
    return 0;
}
int Thing::GetCropsSiteRating() {
    return 0;
}
int Thing::GetWoodsSiteRating() {
    return 0;
}
int Thing::GetGoodsSiteRating() {
    return 0;
}

// The rating slots run Gold, Metal, Crops, Woods, Goods; the index is in
// store order.
int Thing::GetSiteRating(int commodity) {
    // Unlike GetSiteModifier, this forwards to the virtual rating slots, so overriding a single
    // rating is enough. The cast keeps only the low byte: -1 becomes 255 and lands in the default
    // case, while 256 becomes 0 and is answered as Gold.
    switch (static_cast<uint8_t>(commodity)) {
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
