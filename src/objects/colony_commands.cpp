// Colony, village, building and store commands: their handlers, the
// upgrade and demolition requests, the abandonment of a colony founded this
// turn, and the senders of the store, flag and management commands.
#include "objects/colony_commands.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/bytes.hpp"
#include "base/format.hpp"
#include "base/guard.hpp"
#include "base/random.hpp"
#include "base/string_table.hpp"
#include "objects/building.hpp"
#include "objects/building_placement.hpp"
#include "objects/command_handlers.hpp"
#include "objects/command_queue.hpp"
#include "objects/commodity_store.hpp"
#include "objects/game_data.hpp"
#include "objects/map_generation.hpp"
#include "objects/player_notices.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "rules/players.hpp"
#include "session/setup_record.hpp"

namespace vantor {

namespace {

// Valid player numbers run from 0 to kIdCreators - 1, which is what lets CreatorOf use a player
// number directly as an id creator.
bool IsPlayer(int player) {
    return player >= 0 && player < kIdCreators;
}
// The owners a thing may have: the players, the native tribes, the crown.
bool IsOwner(int owner) {
    return IsPlayer(owner) || owner == kOwnerNatives || owner == kOwnerCrown;
}
// The id creator of an owner: the players their own, everyone else the last.
int CreatorOf(int owner) {
    // The last creator is not reserved for the natives and the crown: the player numbered
    // kIdCreators - 1 maps to it as well.
    return IsPlayer(owner) ? owner : kIdCreators - 1;
}

// The sum is formed in 64 bits and then held to the 32-bit range, so a store amount or labor total
// sticks at the limit instead of wrapping: INT32_MAX plus 5 stays INT32_MAX. The wide b lets
// callers pass a product or a negated figure without narrowing it first.
int32_t SaturatingAdd(int32_t a, int64_t b) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(static_cast<int64_t>(a) + b, INT32_MIN, INT32_MAX));
}

// A whole record of the kind, copied out of the buffer, so that nothing the
// handler deletes can pull it away; false when the kind's size does not fit.
template <size_t N>
bool CopyRecord(const uint8_t* command, uint8_t (&record)[N]) {
    // N is deduced from the caller's array, so declaring the array with the size constant of the
    // kind sets the length that is expected here. On false the record is left unwritten, and the
    // caller has to return before reading it.
    if (command == nullptr || GetCommandSize(command) != static_cast<int>(N)) {
        CountAnomaly();
        return false;
    }
    std::copy(command, command + N, record);
    return true;
}

// Adds factor_num / factor_den of each cost of (type, level) for the player
// to the store (integer division truncating toward zero).
void AddBuildingCosts(CommodityStore* store, int player, int type, int level, int sign,
                      int factor_num = 1, int factor_den = 1) {
    if (store == nullptr) {
        CountAnomaly();
        return;
    }
    // A sign of -1 pays and 1 gives back. The cost is widened before it is multiplied, and the
    // sign is applied after the division: a cost of 50 at 3/4 is 150 / 4 = 37. Nothing here checks
    // that the store can pay, so a caller that takes costs has to ask StoreHoldsCosts first.
    for (int c = 0; c < kStoreCommodities; ++c) {
        const int64_t cost = static_cast<int64_t>(GetBuildingTypeCost(player, type, level, c)) *
                             factor_num / factor_den;
        store->amounts[c] = SaturatingAdd(store->amounts[c], sign * cost);
    }
}

bool StoreHoldsCosts(const CommodityStore* store, int player, int type, int level) {
    if (store == nullptr) return false;
    // Every commodity has to be covered before anything is paid, so a payment is either whole or
    // not made at all. Holding exactly the cost is enough, while an amount below 0 fails even
    // against a cost of 0.
    for (int c = 0; c < kStoreCommodities; ++c) {
        if (store->amounts[c] < GetBuildingTypeCost(player, type, level, c)) return false;
    }
    return true;
}

// A cost list of the amounts: "CB04" for the first positive one, "CB05" for
// each further one; empty when none is positive.
std::string CostList(const int32_t (&amounts)[kStoreCommodities]) {
    std::string list;
    for (int c = 0; c < kStoreCommodities; ++c) {
        if (amounts[c] <= 0) continue;
        // The commodity names sit under consecutive string keys, so the key of commodity c is the
        // key CO00 plus c.
        const char* name = GetString(StringKey("CO00") + static_cast<uint32_t>(c));
        if (list.empty()) {
            list = FormatReason(GetString(StringKey("CB04")), amounts[c], name);
        } else {
            // The text so far becomes the first argument of CB05, so the list grows by nesting.
            // Amounts of 0, 20, 0, 5, 0 give CB04 with 20 first, then CB05 with that text and 5.
            const std::string before = list;
            list = FormatReason(GetString(StringKey("CB05")), before.c_str(), amounts[c], name);
        }
    }
    return list;
}

void SetReason(std::string* reason, uint32_t key) {
    // A null reason is allowed, so the same checks can run for their result alone, as the mode-2
    // requests do.
    if (reason != nullptr) *reason = FormatReason(GetString(key));
}

// The building, its colony and the colony's store of an upgrade or a
// demolition; false (counted) when any is missing.
struct BuildingSite {
    Building* building = nullptr;
    Colony* colony = nullptr;
    CommodityStore* store = nullptr;
};
// Each pointer is looked up through the one before it, so the single test of the store covers an
// unknown building, a container that is no colony and a colony without a store. On false the
// earlier pointers may still be set; on true all three can be used.
bool FindBuildingSite(int32_t building_id, BuildingSite* site) {
    site->building = AsBuilding(LookupThing(building_id));
    site->colony =
        site->building != nullptr ? AsColony(LookupThing(site->building->containerId)) : nullptr;
    site->store = site->colony != nullptr ? site->colony->GetStore() : nullptr;
    if (site->store == nullptr) {
        CountAnomaly();
        return false;
    }
    return true;
}

// The highest level a building of the owner may reach.
int BuildingLevelLimit(int owner) {
    // IsPlayer comes first so that the nation type is asked for player numbers only; the tribes
    // and the crown fall through to the general limit.
    return IsPlayer(owner) && GetPlayerNationType(owner) == kNativeNationType
               ? kMaxNativeBuildingLevel
               : kMaxBuildingLevel;
}

// Whether an upgrade of the building to new_level is sound: the next level,
// within the owner's limit and the City Center's level, the row present, no
// other order pending, and the store holding every cost.
bool IsUpgradeSound(const BuildingSite& site, int new_level) {
    Building* b = site.building;
    // A building just placed has level 0, so the first test keeps construction that is not
    // finished out of the upgrade path. The second refuses a command whose level no longer follows
    // the current one.
    if (b->level < 1 || new_level != b->level + 1) return false;
    if (new_level > BuildingLevelLimit(b->owner)) return false;
    if (b->buildingType == kAcademy) return false;
    // The City Center is exempt because the center level is its own level: held to the same test
    // it could never rise. Another building at level 2 needs a center of at least level 3 to be
    // upgraded.
    if (b->buildingType != kCityCenter && b->level >= site.colony->GetCenterLevel()) return false;
    if ((b->buildingFlags & (kBuildingUpgradeOrdered | kBuildingDemolishOrdered | 0xF0)) != 0)
        return false;
    if (GetPlayerBuildingTypeRow(b->owner, b->buildingType, new_level) == nullptr) return false;
    return StoreHoldsCosts(site.store, b->owner, b->buildingType, new_level);
}

// The first building of the owner inside the colony, in thing-list order.
Building* NextColonyBuilding(int32_t colony_id, int owner) {
    const ThingListEntry* list = GetThingList();
    for (int i = 0; list != nullptr && i < GetThingCount(); ++i) {
        // A hole is recognised by its id, so it is skipped before its thing pointer is used.
        if (list[i].id == kThingHole) continue;
        Building* b = AsBuilding(list[i].thing);
        if (b != nullptr && b->owner == owner && b->containerId == colony_id) return b;
    }
    return nullptr;
}

// --- founding ---

// A new village's tribe, name, attitudes, population and warriors, drawn
// from the game's generator in a fixed order, so every machine builds the
// same village.
void DrawVillage(NativeVillage* village, int32_t map_x, int32_t map_y) {
    const int tribe = FindNearestTribe(map_x, map_y);
    std::memset(village->name, 0, sizeof village->name);
    const char* name = GetString(StringKey("NTNA") + static_cast<uint32_t>(tribe));
    // The name was cleared beforehand and at most kThingNameLength - 1 characters are copied, so
    // it stays terminated even when the string is longer than the field.
    for (int i = 0; i + 1 < kThingNameLength && name[i] != '\0'; ++i)
        village->name[i] = name[i];

    const int difficulty = GetGameSettings().difficulty;
    int32_t(*base)[kTribes] = GetTribeBaseAttitudes();
    RandomState* random = GetGameRandom();
    for (int p = 0; p < kVillagePlayers; ++p) {
        // Each attitude is the base plus three random steps, less 15 for every difficulty step
        // above 2 (below 2 it rises instead). With a base of 100, remainders of 10, 45 and 59 add
        // -20, 15 and 29, giving 124; difficulty 3 lowers that to 109. The clamp to 0..200 also
        // makes the value fit its byte.
        int64_t a = base != nullptr ? base[p][tribe] : 0;
        for (int k = 0; k < 3; ++k)
            a += static_cast<int64_t>(NextRandom(random) % 60) - 30;
        a -= static_cast<int64_t>(difficulty - 2) * 15;
        village->attitude[p] = static_cast<uint8_t>(std::clamp<int64_t>(a, 0, 200));
    }
    // The range is kept at 1 or more so that the generator is not asked for an empty one.
    // Difficulty 2 gives a range of 12, and a draw of 7 then makes a population of 11. The cap
    // keeps the sum within the byte that holds it.
    const uint32_t range = static_cast<uint32_t>(std::max(difficulty + 10, 1));
    village->population =
        static_cast<uint8_t>(std::min<uint32_t>(RandomRange(random, range) + 4, UINT8_MAX));
}

void DrawVillageWarriors(NativeVillage* village) {
    village->warriors[0] = 0;
    village->warriors[1] = 0;
    // One draw is made per head of population, so the population has to be set before this runs,
    // and it decides how far the shared generator advances. A draw below 60 counts towards the
    // first kind, any other towards the second, and the two counts add up to the population.
    for (int i = 0; i < village->population; ++i) {
        const int k = RandomRange(GetGameRandom(), 100) < 60 ? 0 : 1;
        if (village->warriors[k] < UINT8_MAX) ++village->warriors[k];
    }
}

// A full thing list after the store was made: nothing of the founding stays.
void UndoFounding(Colony* colony, CommodityStore* new_store, Unit* unit) {
    // The colony is not in the thing list at this point, so giving back its slot is enough,
    // whereas the new store is already registered and has to be taken out of the list while its id
    // can still be read. A store the unit carried before the founding is passed as null and so
    // left alone.
    CountAnomaly();
    DeleteThing(colony);
    if (new_store != nullptr) {
        UnregisterThing(new_store->GetId());
        DeleteThing(new_store);
    }
    if (unit != nullptr) unit->unitFlags &= static_cast<uint8_t>(~kUnitFounding);
}

// The first half of a founding: it validates the record, takes the slots, registers the things
// under the ids the record brings, then links colony, store and unit. It returns the colony id, 0
// when the record is refused, and -1 when a slot or a registration fails. The thing list and the
// unit stay unchanged until the checks have passed.
int FoundColonyMode1(const uint8_t (&rec)[kCommandSizeFoundColony]) {
    const int player = GetCommandPlayer(rec);
    const int32_t colony_id = LoadS32(rec + kFoundColonyIdOffset);
    const int32_t store_id = LoadS32(rec + kFoundStoreIdOffset);
    const int32_t unit_id = LoadS32(rec + kFoundUnitIdOffset);
    const int32_t map_x = LoadU16(rec + kFoundXOffset);
    const int32_t map_y = LoadU16(rec + kFoundYOffset);
    const int tile_x = map_x / kTileUnits;
    const int tile_y = map_y / kTileUnits;
    const bool village = player == kOwnerNatives;
    GameData* game = GetGameData();
    if (game == nullptr || !(IsPlayer(player) || village) || colony_id < 0 || store_id < 0 ||
        LookupThing(colony_id) != nullptr || !IsOnMap(tile_x, tile_y)) {
        CountAnomaly();
        return 0;
    }
    // The founding unit, when named, is the issuer's; a colony of a player
    // always has one.
    Unit* unit = nullptr;
    if (unit_id != kNoThing) {
        unit = AsUnit(LookupThing(unit_id));
        if (unit == nullptr || unit->owner != player) {
            CountAnomaly();
            return 0;
        }
    } else if (!village) {
        CountAnomaly();
        return 0;
    }
    // An existing store id must name the store the founding unit carries.
    CommodityStore* store = nullptr;
    // When nothing is registered under store_id, store stays null and a new one is made further
    // down under that id. The test of the unit means a village founded without a unit cannot name
    // an existing store.
    if (Thing* existing = LookupThing(store_id)) {
        store = AsStore(existing);
        if (store == nullptr || unit == nullptr || store->containerId != unit_id) {
            CountAnomaly();
            return 0;
        }
    }
    // The buffer starts zeroed and its last place is never written, so the name is terminated even
    // if the record's name field holds no zero.
    char name[kThingNameLength] = {};
    for (int i = 0; i + 1 < kThingNameLength && rec[kFoundNameOffset + i] != 0; ++i)
        name[i] = static_cast<char>(rec[kFoundNameOffset + i]);

    // The founding rules are applied again when the command runs, since the map may have changed
    // after it was queued. The reason text lands in scratch and is dropped.
    std::string scratch;
    if (game->RequestFoundColony(1, &scratch, player, unit_id, name, PackTile(tile_x, tile_y)) !=
        0) {
        CountAnomaly();
        return 0;
    }

    // Every slot first, so that a full pool leaves nothing behind.
    CommodityStore* new_store = nullptr;
    if (store == nullptr) {
        new_store = NewThing<CommodityStore>();
        if (new_store == nullptr) return -1;
    }
    // This choice is what makes the later casts to NativeVillage valid: they are reached only when
    // village is true.
    Colony* colony = village ? NewThing<NativeVillage>() : NewThing<Colony>();
    if (colony == nullptr) {
        if (new_store != nullptr) DeleteThing(new_store);
        return -1;
    }
    if (new_store != nullptr) {
        new_store->owner = static_cast<uint8_t>(player);
        // The store is registered before the colony. If this fails, neither thing is in the list
        // yet and returning both slots undoes the work; after this point UndoFounding has to be
        // used instead.
        if (RegisterThing(new_store, store_id, kKindStore) != store_id) {
            DeleteThing(colony);
            DeleteThing(new_store);
            CountAnomaly();
            return -1;
        }
        store = new_store;
        // A new store starts with what the founding unit's type and level cost in these four
        // commodities; the fifth is not set here. A store the unit already carried keeps its
        // amounts.
        if (unit != nullptr) {
            for (int c : {kGold, kMetal, kWoods, kCrops})
                store->amounts[c] = GetUnitTypeCost(player, unit->unitClass, unit->level, c);
        }
    }
    // Mode 2 acts only on a unit that bears this mark. It is set before the colony is registered,
    // so a failure from here on has to clear it, which UndoFounding does.
    if (unit != nullptr) unit->unitFlags |= kUnitFounding;

    if (village) {
        auto* v = static_cast<NativeVillage*>(colony);
        // Attitudes and population are drawn before the registration and the warriors after it, so
        // a failed registration skips the warrior draws. Moving either call changes which random
        // values a village receives.
        DrawVillage(v, map_x, map_y);
        if (RegisterThing(v, colony_id, kKindColony) != colony_id) {
            UndoFounding(v, new_store, unit);
            return -1;
        }
        DrawVillageWarriors(v);
    } else {
        if (RegisterThing(colony, colony_id, kKindColony) != colony_id) {
            UndoFounding(colony, new_store, unit);
            return -1;
        }
        // The unit cannot be null here, because a player's founding without one was refused above.
        unit->containerId = colony_id;
    }

    colony->owner = static_cast<uint8_t>(player);
    store->containerId = colony_id;
    colony->storeId = store_id;
    // Only a village can come without a unit, which makes the cast valid. Its labor is then ten
    // times its population, so 12 heads give 120.
    colony->labor = unit != nullptr ? unit->GetLaborValue()
                                    : 10 * static_cast<NativeVillage*>(colony)->population;
    colony->laborCapacityTotal = 0;
    colony->laborDemandTotal = 0;
    colony->laborExtra = 0;
    // Positions carry the map coordinate in their upper 16 bits: a map_x of 300 is stored as
    // 19660800. The full coordinate is kept, not the corner of the tile it was divided down to.
    colony->x = map_x * 65536;
    colony->y = map_y * 65536;
    colony->containerId = kNoThing;
    store->x = colony->x;
    store->y = colony->y;
    // A village keeps the tribe name that DrawVillage gave it; the name in the record reaches only
    // the request check.
    if (!village) {
        std::copy(name, name + kThingNameLength, colony->name);
    }
    return colony_id;
}

// The second half of a founding settles what becomes of the unit. A village founded without one
// has nothing left to do.
int FoundColonyMode2(const uint8_t (&rec)[kCommandSizeFoundColony]) {
    const int player = GetCommandPlayer(rec);
    const int32_t colony_id = LoadS32(rec + kFoundColonyIdOffset);
    const int32_t unit_id = LoadS32(rec + kFoundUnitIdOffset);
    if (unit_id == kNoThing) return 0;
    // Only a unit that this founding marked is touched.
    Unit* unit = AsUnit(LookupThing(unit_id));
    if (unit == nullptr || unit->owner != player || (unit->unitFlags & kUnitFounding) == 0) {
        CountAnomaly();
        return 0;
    }
    // The outcome hangs on whether the colony still stands under the issuer. If it does, the unit
    // is used up; if not, it goes back onto the map and loses the mark, so it can act as an
    // ordinary unit again.
    Colony* colony = AsColony(LookupThing(colony_id));
    if (colony != nullptr && colony->owner == player) {
        unit->Destroy();
    } else {
        unit->containerId = kNoThing;
        unit->unitFlags &= static_cast<uint8_t>(~kUnitFounding);
    }
    return 0;
}

}  // namespace

// --- handlers ---

int ApplyFoundColonyCommand(int mode, uint8_t* command) {
    uint8_t rec[kCommandSizeFoundColony];
    if (!CopyRecord(command, rec)) return 0;
    // Every mode other than 1 runs the second half.
    return mode == 1 ? FoundColonyMode1(rec) : FoundColonyMode2(rec);
}

// All the work of a build order happens in mode 1: the building is registered at level 0, its cost
// is paid, its tiles are taken and its labor figures are counted. The result is the building id, 0
// when the rules or the costs refuse the order, and -1 for another mode, a bad record or a failed
// slot or registration.
int ApplyBuildCommand(int mode, uint8_t* command) {
    if (mode != 1) return -1;
    uint8_t rec[kCommandSizeBuild];
    if (!CopyRecord(command, rec)) return -1;
    const int player = GetCommandPlayer(rec);
    const int32_t colony_id = LoadS32(rec + kBuildColonyIdOffset);
    const int type = LoadS16(rec + kBuildTypeOffset);
    const int32_t building_id = LoadS32(rec + kBuildBuildingIdOffset);
    const int32_t map_x = LoadU16(rec + kBuildXOffset);
    const int32_t map_y = LoadU16(rec + kBuildYOffset);
    const int tile_x = map_x / kTileUnits;
    const int tile_y = map_y / kTileUnits;

    Colony* colony = AsColony(LookupThing(colony_id));
    GameData* game = GetGameData();
    if (game == nullptr || colony == nullptr || colony->owner != player || type < 0 ||
        type > kMaxBuildingType || building_id < 0 || LookupThing(building_id) != nullptr ||
        !IsOnMap(tile_x, tile_y)) {
        CountAnomaly();
        return -1;
    }
    std::string scratch;
    if (game->RequestBuilding(1, &scratch, player, colony_id, type, PackTile(tile_x, tile_y),
                              Notices().DetailedBuildReasons()) != 0) {
        CountAnomaly();
        return 0;
    }
    // The costs are tested before a slot is taken, because AddBuildingCosts further down takes
    // them without looking at what is there.
    CommodityStore* store = colony->GetStore();
    const BuildingType* row = GetBuildingTypeRow(type, 1);
    if (store == nullptr || row == nullptr || !StoreHoldsCosts(store, player, type, 1)) {
        CountAnomaly();
        return 0;
    }
    // The class has to agree with the type stored below, so an Academy needs the TrainingBuilding
    // object from the start; the type field alone cannot turn one into the other.
    Building* building = type == kAcademy ? NewThing<TrainingBuilding>() : NewThing<Building>();
    if (building == nullptr) return -1;
    if (RegisterThing(building, building_id, kKindBuilding) != building_id) {
        DeleteThing(building);
        CountAnomaly();
        return -1;
    }
    // Payment waits until the building is registered, so the failures above leave the store as it
    // was.
    AddBuildingCosts(store, player, type, 1, -1);
    building->owner = colony->owner;
    building->containerId = colony_id;
    building->x = map_x * 65536;
    building->y = map_y * 65536;
    building->buildingType = static_cast<uint8_t>(type);
    building->level = 0;
    InvalidateBuildingDisplays();
    // The footprint comes from the level-1 row although the building stands at level 0. A row 2
    // wide and 3 high at tile (10, 20) takes columns 10 to 11 and rows 20 to 22.
    for (int i = 0; i < row->width; ++i) {
        for (int j = 0; j < row->height; ++j)
            SetTileOccupied(tile_x + i, tile_y + j);
    }
    // The level-1 labor figures count from now on, ahead of the level itself.
    // CancelQueuedConstruction subtracts the same figures, so the two places have to change
    // together.
    colony->laborCapacityTotal =
        SaturatingAdd(colony->laborCapacityTotal, GetBuildingTypeLaborCapacity(player, type, 1));
    colony->laborDemandTotal =
        SaturatingAdd(colony->laborDemandTotal, GetBuildingTypeLaborDemand(player, type, 1));
    return building_id;
}

// The record replaces the store's whole state and is not a difference, so changes made after it
// was sent are overwritten. Only the current owner may issue it, yet the owner it sets can be
// another one, which is how a store changes hands.
int ApplyStoreStateCommand(int mode, uint8_t* command) {
    if (mode != 1) return -1;
    uint8_t rec[kCommandSizeStoreState];
    if (!CopyRecord(command, rec)) return -1;
    const int player = GetCommandPlayer(rec);
    const int32_t store_id = LoadS32(rec + kStoreStateIdOffset);
    const int32_t container = LoadS32(rec + kStoreStateContainerOffset);
    const int owner = rec[kStoreStateOwnerOffset];
    CommodityStore* store = AsStore(LookupThing(store_id));
    if (store == nullptr) return -1;
    // A store may not be its own container, and a named container has to exist; kNoThing stands
    // for a store lying free.
    if (store->owner != player || !IsOwner(owner) || container == store_id ||
        (container != kNoThing && LookupThing(container) == nullptr)) {
        CountAnomaly();
        return -1;
    }
    store->owner = static_cast<uint8_t>(owner);
    store->containerId = container;
    store->x = LoadU16(rec + kStoreStateXOffset) * 65536;
    store->y = LoadU16(rec + kStoreStateYOffset) * 65536;
    // Amounts travel as unsigned 16-bit values, so a store set this way holds 0 to 65535 of each
    // commodity.
    for (int c = 0; c < kStoreCommodities; ++c)
        store->amounts[c] = LoadU16(rec + kStoreStateAmountsOffset + 2 * c);
    return 0;
}

// Creation happens in mode 2 alone. The id was drawn by the sender, so it has to be free still,
// and a negative position is refused before it can be scaled.
int ApplyCreateStoreCommand(int mode, uint8_t* command) {
    if (mode != 2) return -1;
    uint8_t rec[kCommandSizeCreateStore];
    if (!CopyRecord(command, rec)) return -1;
    const int owner = GetCommandPlayer(rec);
    const int32_t store_id = LoadS32(rec + kCreateStoreIdOffset);
    const int32_t container = LoadS32(rec + kCreateStoreContainerOffset);
    const int16_t x = LoadS16(rec + kCreateStoreXOffset);
    const int16_t y = LoadS16(rec + kCreateStoreYOffset);
    if (!IsOwner(owner) || store_id < 0 || LookupThing(store_id) != nullptr || x < 0 || y < 0 ||
        container == store_id || (container != kNoThing && LookupThing(container) == nullptr)) {
        CountAnomaly();
        return -1;
    }
    CommodityStore* store = NewThing<CommodityStore>();
    if (store == nullptr) {
        CountAnomaly();
        return -1;
    }
    if (RegisterThing(store, store_id, kKindStore) != store_id) {
        DeleteThing(store);
        CountAnomaly();
        return -1;
    }
    store->owner = static_cast<uint8_t>(owner);
    store->containerId = container;
    store->x = x * 65536;
    store->y = y * 65536;
    for (int c = 0; c < kStoreCommodities; ++c)
        store->amounts[c] = LoadU16(rec + kCreateStoreAmountsOffset + 2 * c);
    return 0;
}

// An upgrade runs in two steps: mode 1 checks it, marks the building and takes the cost of the new
// level, and the later run raises the level. The mark ties the steps together, so an order refused
// in mode 1 does not complete for free.
int ApplyUpgradeCommand(int mode, uint8_t* command) {
    uint8_t rec[kCommandSizeUpgrade];
    if (!CopyRecord(command, rec)) return 0;
    const int player = GetCommandPlayer(rec);
    const int new_level = rec[kUpgradeLevelOffset];
    BuildingSite site;
    if (!FindBuildingSite(LoadS32(rec + kTargetIdOffset), &site)) return 0;
    Building* b = site.building;
    if (b->owner != player) {
        CountAnomaly();
        return 0;
    }
    if (mode == 1) {
        if (!IsUpgradeSound(site, new_level)) {
            CountAnomaly();
            return 0;
        }
        b->buildingFlags |= kBuildingUpgradeOrdered;
        AddBuildingCosts(site.store, b->owner, b->buildingType, new_level, -1);
        return 0;
    }
    // Only an upgrade its mode-1 run accepted completes.
    if ((b->buildingFlags & kBuildingUpgradeOrdered) == 0 || new_level != b->level + 1) {
        CountAnomaly();
        return 0;
    }
    // The ordered mark is exchanged for the upgraded one in a single assignment, which leaves the
    // other flags alone and frees the building for its next order.
    b->buildingFlags =
        static_cast<uint8_t>((b->buildingFlags & ~kBuildingUpgradeOrdered) | kBuildingUpgraded);
    b->level = static_cast<uint8_t>(new_level);
    return 0;
}

// Mode 1 only marks the building; no commodity moves and no tile is freed until the later run.
// That is why RequestDemolishBuilding can withdraw the order by clearing the mark alone.
int ApplyDemolishCommand(int mode, uint8_t* command) {
    uint8_t rec[kCommandSizeDemolish];
    if (!CopyRecord(command, rec)) return 0;
    const int player = GetCommandPlayer(rec);
    BuildingSite site;
    if (!FindBuildingSite(LoadS32(rec + kTargetIdOffset), &site)) return 0;
    Building* b = site.building;
    // A colony stands on its City Center: it is never demolished.
    if (b->owner != player || b->buildingType == kCityCenter) {
        CountAnomaly();
        return 0;
    }
    if (mode == 1) {
        // A building at level 0 is still a queued construction, which CancelQueuedConstruction
        // takes back instead.
        if (b->level == 0 ||
            (b->buildingFlags & (kBuildingUpgradeOrdered | kBuildingDemolishOrdered | 0xF0)) != 0) {
            CountAnomaly();
            return 0;
        }
        b->buildingFlags |= kBuildingDemolishOrdered;
        return 0;
    }
    if ((b->buildingFlags & kBuildingDemolishOrdered) == 0) {
        CountAnomaly();
        return 0;
    }
    // The refund has to come before Destroy, since it reads the type and level of the building. It
    // is three quarters of the cost of the current level alone, rounded down: 50 gives back 37.
    AddBuildingCosts(site.store, b->owner, b->buildingType, b->level, 1, 3, 4);
    // Destroy frees the footprint of its type and level, unregisters the
    // building and returns its slot.
    b->Destroy();
    return 0;
}

int ApplyAbandonColonyCommand(int mode, uint8_t* command) {
    if (mode != 1) return 0;
    uint8_t rec[kCommandSizeAbandonColony];
    // The copy matters here, because AbandonColony deletes the queued command that asked for it.
    if (!CopyRecord(command, rec)) return 0;
    const int32_t colony_id = LoadS32(rec + kTargetIdOffset);
    Colony* colony = AsColony(LookupThing(colony_id));
    if (colony == nullptr || colony->owner != GetCommandPlayer(rec)) {
        CountAnomaly();
        return 0;
    }
    return AbandonColony(colony_id);
}

int ApplyColonyFlag2Command(int, uint8_t* command) {
    uint8_t rec[kCommandSizeColonyFlag2];
    if (!CopyRecord(command, rec)) return 0;
    Colony* colony = AsColony(LookupThing(LoadS32(rec + kTargetIdOffset)));
    if (colony == nullptr || colony->owner != GetCommandPlayer(rec)) {
        CountAnomaly();
        return 0;
    }
    // The value sets or clears the flag and does not toggle it, so running the handler in more
    // than one mode ends in the same state.
    if (rec[kColonyFlagValueOffset] != 0) {
        colony->colonyFlags |= kColonySurplusScoring;
    } else {
        colony->colonyFlags &= static_cast<uint8_t>(~kColonySurplusScoring);
    }
    return 0;
}

int ApplyAutoManageCommand(int, uint8_t* command) {
    uint8_t rec[kCommandSizeAutoManage];
    if (!CopyRecord(command, rec)) return 0;
    Colony* colony = AsColony(LookupThing(LoadS32(rec + kTargetIdOffset)));
    if (colony == nullptr || colony->owner != GetCommandPlayer(rec)) {
        CountAnomaly();
        return 0;
    }
    // This flag is set whichever way the choice goes, so a colony switched to manual can be told
    // from one for which no choice was made.
    colony->colonyFlags |= kColonyManagementChosen;
    if (rec[kColonyFlagValueOffset] != 0) {
        colony->colonyFlags |= kColonyAutoManaged;
    } else {
        colony->colonyFlags &= static_cast<uint8_t>(~kColonyAutoManaged);
    }
    return 0;
}

// --- abandonment ---

int AbandonColony(int32_t colony_id) {
    // The founding is reversed in order: units out, buildings refunded and removed, store handed
    // to the founding unit, the commands withdrawn, the colony destroyed last. It returns 2 when
    // done and 0 when refused. A result of -1 means a queued command that had to exist was not
    // found, and the steps before that point stay done.
    Colony* colony = AsColony(LookupThing(colony_id));
    if (colony == nullptr) {
        CountAnomaly();
        return 0;
    }
    // The colony's level is that of its City Center, so anything above 0 means the center is
    // finished and the founding can no longer be reversed.
    if (colony->GetLevel() != 0) return 0;
    const int owner = colony->owner;

    // The units inside go back onto the map.
    ThingListEntry* list = GetThingList();
    for (int i = 0; i < GetThingCount(); ++i) {
        Thing* thing = list[i].thing;
        if (list[i].id == kThingHole || thing == nullptr) continue;
        if (thing->kind == kKindUnit && thing->owner == owner && thing->containerId == colony_id)
            thing->containerId = kNoThing;
    }
    // Every building goes, its command withdrawn and its full cost back in
    // the store, in thing-list order. Removal may move list entries, so the
    // walk starts again after each; every pass removes one building.
    CommodityStore* store = colony->GetStore();
    for (Building* b = NextColonyBuilding(colony_id, owner); b != nullptr;
         b = NextColonyBuilding(colony_id, owner)) {
        uint8_t* build = FindQueuedCommand(kCommandBuild, kBuildBuildingIdOffset, b->GetId());
        // Each building here is expected to have its build command still in the queue. The command
        // is removed together with the building, or it would later act on an id whose building is
        // gone.
        if (build == nullptr) {
            CountAnomaly();
            return -1;
        }
        DeleteCommand(build);
        AddBuildingCosts(store, b->owner, b->buildingType, b->level, 1);
        b->Destroy();
    }
    // The founding unit gets the store and its moves back.
    uint8_t* found = FindQueuedCommand(kCommandFoundColony, kFoundColonyIdOffset, colony_id);
    if (found == nullptr) {
        CountAnomaly();
        return -1;
    }
    uint8_t found_rec[kCommandSizeFoundColony];
    // The found pointer leads into the queue, so the record is copied before the command is
    // deleted; the unit id and the moves are read from the copy.
    if (!CopyRecord(found, found_rec)) return -1;
    DeleteCommand(found);
    const int32_t unit_id = LoadS32(found_rec + kFoundUnitIdOffset);
    if (Unit* unit = AsUnit(LookupThing(unit_id))) {
        // The store is moved into the unit before the colony is destroyed, so it no longer counts
        // as part of the colony. The moves come from the founding record, which kept them for this
        // case, and clearing the flags also removes the founding mark.
        if (store != nullptr) store->containerId = unit_id;
        unit->movesLeft = LoadS32(found_rec + kFoundMovesOffset);
        unit->unitFlags = 0;
        unit->SetActivity(0);
        unit->SetOrdersActive(0);
    } else if (unit_id != kNoThing) {
        CountAnomaly();
    }
    uint8_t* abandon = FindQueuedCommand(kCommandAbandonColony, kTargetIdOffset, colony_id);
    if (abandon == nullptr) {
        CountAnomaly();
        return -1;
    }
    // With the abandon command itself gone as well, the queue holds neither the founding nor its
    // reversal.
    DeleteCommand(abandon);
    colony->Destroy();
    return 2;
}

// Takes back a building whose build command is still queued: the command goes, cost and labor
// figures are returned, and the building is destroyed. Level 0 is required, because a finished
// building has to go through a demolition.
int CancelQueuedConstruction(int32_t building_id) {
    Building* building = AsBuilding(LookupThing(building_id));
    if (building == nullptr || building->level != 0) {
        CountAnomaly();
        return -1;
    }
    uint8_t* build = FindQueuedCommand(kCommandBuild, kBuildBuildingIdOffset, building_id);
    if (build == nullptr) {
        CountAnomaly();
        return -1;
    }
    // Player and type are read now, because the command is deleted next and the building at the
    // end, while the refund still needs both.
    const int player = GetCommandPlayer(build);
    const int type = building->buildingType;
    DeleteCommand(build);
    // The command's mode-1 run paid the level-1 cost and added the level-1
    // labor figures; both go back.
    if (Colony* colony = AsColony(LookupThing(building->containerId))) {
        AddBuildingCosts(colony->GetStore(), player, type, 1, 1);
        // The figure is widened before it is negated, so the subtraction cannot overflow on its
        // way into SaturatingAdd.
        colony->laborCapacityTotal = SaturatingAdd(
            colony->laborCapacityTotal, -int64_t{GetBuildingTypeLaborCapacity(player, type, 1)});
        colony->laborDemandTotal = SaturatingAdd(
            colony->laborDemandTotal, -int64_t{GetBuildingTypeLaborDemand(player, type, 1)});
    } else {
        CountAnomaly();
    }
    InvalidateBuildingDisplays();
    building->Destroy();
    return 0;
}

// --- requests and senders ---

namespace {

// The player's building and the colony holding it; null (counted) when the
// id is no building inside a colony or another player owns it.
Building* OwnedColonyBuilding(int32_t building_id, int player, Colony** colony) {
    Building* b = AsBuilding(LookupThing(building_id));
    *colony = b != nullptr ? AsColony(LookupThing(b->containerId)) : nullptr;
    if (*colony == nullptr || b->owner != player) {
        CountAnomaly();
        return nullptr;
    }
    return b;
}

}  // namespace

// Mode 2 acts as a switch: it withdraws an upgrade already ordered, otherwise it checks and queues
// a new one. Any other mode only checks, returning 0 when the upgrade is possible and 1 when not,
// with the reason or the cost summary as text.
int GameData::RequestUpgradeBuilding(int mode, std::string* reason, int player,
                                     int32_t building_id) {
    if (mode == 2) {
        BuildingSite site;
        if (!FindBuildingSite(building_id, &site)) return -1;
        if (site.building->owner != player) {
            CountAnomaly();
            return -1;
        }
        Building* b = site.building;
        if ((b->buildingFlags & kBuildingUpgradeOrdered) != 0) {
            // Withdrawn: the payment comes back and nobody else sees it.
            uint8_t* pending = FindQueuedCommand(kCommandUpgrade, kTargetIdOffset, building_id);
            if (pending == nullptr) {
                CountAnomaly();
                return 0;
            }
            // The level that was paid for is read from the command before it is deleted, so the
            // refund matches the payment.
            const int ordered_level = pending[kUpgradeLevelOffset];
            DeleteCommand(pending);
            AddBuildingCosts(site.store, b->owner, b->buildingType, ordered_level, 1);
            b->buildingFlags &= static_cast<uint8_t>(~kBuildingUpgradeOrdered);
            return 0;
        }
        // The check runs without text first. Nothing is marked or paid in this function; that is
        // left to the handler's mode-1 run.
        if (RequestUpgradeBuilding(1, nullptr, player, building_id) != 0) {
            CountAnomaly();
            return -1;
        }
        CommandBuilder builder(kCommandUpgrade, player);
        builder.S32(kTargetIdOffset, building_id)
            .U8(kUpgradeLevelOffset, static_cast<uint8_t>(b->level + 1));
        if (!builder.ok() || AppendCommand(builder.data()) != 0) return -1;
        return 0;
    }

    if (reason != nullptr) reason->clear();
    Colony* colony = nullptr;
    Building* b = OwnedColonyBuilding(building_id, player, &colony);
    if (b == nullptr) return 1;
    if (b->buildingType == kAcademy) {
        if (reason != nullptr) *reason = "This building only has one level.";
        return 1;
    }
    // The native limit is tested ahead of the general one so that these players get their own
    // message. The checks stop at the first failure, so their order decides which reason is shown.
    if (IsPlayer(player) && GetPlayerNationType(player) == kNativeNationType &&
        b->level >= kMaxNativeBuildingLevel) {
        SetReason(reason, StringKey("CB29"));
        return 1;
    }
    if (b->level == 0) {
        SetReason(reason, StringKey("CB1a"));
        return 1;
    }
    if (b->level >= kMaxBuildingLevel) {
        SetReason(reason, StringKey("Aub1"));
        return 1;
    }
    if (b->buildingType != kCityCenter && b->level >= colony->GetCenterLevel()) {
        SetReason(reason, StringKey("CB1b"));
        return 1;
    }
    if ((b->buildingFlags & kBuildingDemolishOrdered) != 0) {
        SetReason(reason, StringKey("CB1c"));
        return 1;
    }
    if ((b->buildingFlags & 0xF0) != 0) {
        SetReason(reason, StringKey("CB1d"));
        return 1;
    }
    const int next = b->level + 1;
    if (GetPlayerBuildingTypeRow(player, b->buildingType, next) == nullptr) {
        CountAnomaly();
        SetReason(reason, StringKey("Aub1"));
        return 1;
    }
    std::string info;
    if (reason != nullptr) {
        int32_t costs[kStoreCommodities];
        for (int c = 0; c < kStoreCommodities; ++c)
            costs[c] = GetBuildingTypeCost(player, b->buildingType, next, c);
        const std::string list = CostList(costs);
        info = FormatReason(GetString(StringKey("CB1e")), list.c_str());
        const BuildingType* now = GetBuildingTypeRow(b->buildingType, b->level);
        const BuildingType* then = GetBuildingTypeRow(b->buildingType, next);
        // This is the extra labor the next level asks for, with a missing row counting as 0: a
        // demand going from 10 to 15 shows 5.
        const int32_t increase =
            (then != nullptr ? then->laborDemand : 0) - (now != nullptr ? now->laborDemand : 0);
        CommodityStore* store = colony->GetStore();
        // The growth computation is handed a local copy of the crops through its pointer, so
        // asking about an upgrade does not eat into the store.
        int32_t crops = store != nullptr ? store->amounts[kCrops] : 0;
        // The balance is growth plus labor, less the present demand and the increase already
        // pending: growth 3, labor 40, demand 30 and a pending 5 leave 8. It is summed in 64 bits
        // and clamped only for display.
        const int64_t balance =
            static_cast<int64_t>(colony->ComputeLaborGrowth(&crops, nullptr, 0)) +
            colony->GetLabor() - colony->GetLaborDemand() - colony->GetDemandIncrease();
        const std::string before = info;
        info =
            FormatReason(GetString(StringKey("ACB2")), before.c_str(), increase,
                         static_cast<int32_t>(std::clamp<int64_t>(balance, INT32_MIN, INT32_MAX)));
    }
    std::string missing;
    // The summary is built before this test because the refusal text contains it too, after the
    // list of what is missing. A result of 0 means the costs are not covered.
    if (CheckBuildingCosts(reason != nullptr ? &missing : nullptr, b->buildingType, next,
                           colony->GetId()) == 0) {
        if (reason != nullptr)
            *reason = FormatReason(GetString(StringKey("CB18")), missing.c_str(), info.c_str());
        return 1;
    }
    if (reason != nullptr) *reason = info;
    return 0;
}

// Mode 2 is a switch as in the upgrade request. Withdrawing needs no refund, since ordering a
// demolition moves no commodities; the handler credits the store only when it carries the order
// out.
int GameData::RequestDemolishBuilding(int mode, std::string* reason, int player,
                                      int32_t building_id) {
    if (mode == 2) {
        Building* b = AsBuilding(LookupThing(building_id));
        if (b == nullptr || b->owner != player) {
            CountAnomaly();
            return -1;
        }
        if ((b->buildingFlags & kBuildingDemolishOrdered) != 0) {
            uint8_t* pending = FindQueuedCommand(kCommandDemolish, kTargetIdOffset, building_id);
            if (pending == nullptr) {
                CountAnomaly();
                return 0;
            }
            DeleteCommand(pending);
            b->buildingFlags &= static_cast<uint8_t>(~kBuildingDemolishOrdered);
            return 0;
        }
        // A demolition the handler would skip is not issued.
        if (RequestDemolishBuilding(1, nullptr, player, building_id) != 0) return -1;
        CommandBuilder builder(kCommandDemolish, player);
        builder.S32(kTargetIdOffset, building_id);
        if (!builder.ok() || AppendCommand(builder.data()) != 0) return -1;
        return 0;
    }

    if (reason != nullptr) reason->clear();
    Colony* colony = nullptr;
    Building* b = OwnedColonyBuilding(building_id, player, &colony);
    if (b == nullptr) return 1;
    if (b->buildingType == kCityCenter) {
        SetReason(reason, StringKey("CB2z"));
        return 1;
    }
    if (b->level == 0) {
        SetReason(reason, StringKey("CB1f"));
        return 1;
    }
    if ((b->buildingFlags & kBuildingUpgradeOrdered) != 0) {
        SetReason(reason, StringKey("CB20"));
        return 1;
    }
    if ((b->buildingFlags & 0xF0) != 0) {
        SetReason(reason, StringKey("CB21"));
        return 1;
    }
    if (reason != nullptr) {
        int32_t refund[kStoreCommodities];
        // The formula has to stay the same as the 3/4 refund in ApplyDemolishCommand, or the
        // amounts shown would differ from those paid. The multiplication comes before the
        // division: 50 x 3 / 4 is 37.
        for (int c = 0; c < kStoreCommodities; ++c)
            refund[c] = static_cast<int32_t>(
                static_cast<int64_t>(GetBuildingTypeCost(player, b->buildingType, b->level, c)) *
                3 / 4);
        const std::string list = CostList(refund);
        *reason = FormatReason(GetString(StringKey("CB22")), list.c_str());
    }
    return 0;
}

int32_t GameData::SendCreateStoreCommand(int mode, const StoreInfo& info) {
    // Stores are made in the end-of-turn step; at once they would exist on
    // this machine only.
    if (mode == 1) CountAnomaly();
    // A position other than 0, 0 is counted but still sent; the record carries it as given.
    if (info.x != 0 || info.y != 0) CountAnomaly();
    if (!IsOwner(info.owner)) {
        CountAnomaly();
        return -1;
    }
    // The id is drawn at sending time and returned at once, so the caller can refer to the store
    // before the command has run and the store exists.
    const int32_t store_id = NewThingId(CreatorOf(info.owner));
    CommandBuilder builder(kCommandCreateStore, info.owner);
    builder.S32(kCreateStoreIdOffset, store_id)
        .S32(kCreateStoreContainerOffset, info.containerId)
        .S16(kCreateStoreXOffset, info.x)
        .S16(kCreateStoreYOffset, info.y);
    // A negative amount is counted and sent as 0, because the field is unsigned: -5 would
    // otherwise arrive as 65531.
    for (int c = 0; c < kStoreCommodities; ++c) {
        if (info.amounts[c] < 0) CountAnomaly();
        builder.U16(kCreateStoreAmountsOffset + 2 * static_cast<size_t>(c),
                    static_cast<uint16_t>(std::max<int16_t>(info.amounts[c], 0)));
    }
    if (!builder.ok() || AppendCommand(builder.data()) != 0) return -1;
    return store_id;
}

// Sends the store as it stands now, with its present owner as the issuer, which is what the
// handler compares against. A change of owner made locally beforehand would therefore have to be
// in place on the receiving side too.
int SendStoreStateCommand(int32_t store_id) {
    CommodityStore* store = AsStore(LookupThing(store_id));
    if (store == nullptr) return -1;
    CommandBuilder builder(kCommandStoreState, store->owner);
    builder.S32(kStoreStateIdOffset, store_id)
        .S32(kStoreStateContainerOffset, store->containerId)
        .U16(kStoreStateXOffset, static_cast<uint16_t>(std::clamp(store->MapX(), 0, 65535)))
        .U16(kStoreStateYOffset, static_cast<uint16_t>(std::clamp(store->MapY(), 0, 65535)))
        .U8(kStoreStateOwnerOffset, store->owner);
    // Amounts are clamped to what the 16-bit fields can hold, so 70000 is sent as 65535 and a
    // negative amount as 0.
    for (int c = 0; c < kStoreCommodities; ++c) {
        builder.U16(kStoreStateAmountsOffset + 2 * static_cast<size_t>(c),
                    static_cast<uint16_t>(std::clamp(store->amounts[c], 0, 65535)));
    }
    if (!builder.ok() || AppendCommand(builder.data()) != 0) return -1;
    return 0;
}

namespace {

int SendColonyByteCommand(int kind, int mode, int player, int32_t colony_id, int on) {
    // Only mode 2 queues a command; any other mode returns 0 without doing anything. The value is
    // reduced to 1 or 0 before it is sent.
    if (mode != 2) return 0;
    CommandBuilder builder(kind, player);
    builder.S32(kTargetIdOffset, colony_id).U8(kColonyFlagValueOffset, on != 0 ? 1 : 0);
    if (!builder.ok() || AppendCommand(builder.data()) != 0) return -1;
    return 0;
}

}  // namespace

int GameData::SendColonyFlag2Command(int mode, int player, int32_t colony_id, int on) {
    return SendColonyByteCommand(kCommandColonyFlag2, mode, player, colony_id, on);
}

int GameData::SendAutoManageCommand(int mode, int player, int32_t colony_id, int on) {
    return SendColonyByteCommand(kCommandAutoManage, mode, player, colony_id, on);
}

}  // namespace vantor
