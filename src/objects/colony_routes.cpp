// Colony routes, trade limits and villages. Every walk goes over the thing
// list in its order, so the rules that use these answers agree on every
// machine; the answers that depend on the asking machine's current player
// (the sea route to the start, the nearest colony of a village, the trade
// orders in use) serve the local player's screens and checks only.
#include "objects/colony_routes.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "ai/map_flood.hpp"
#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "base/int_sqrt.hpp"
#include "objects/building.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "rules/players.hpp"
#include "rules/trade_orders.hpp"

namespace vantor {
namespace {

// Narrows by saturating instead of wrapping: 3000000000 becomes 2147483647. The int64_t argument
// is spelled out because the int32_t limits would otherwise give std::clamp mixed types.
int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The squares are taken in 64 bits; a difference of 50000 already squares to 2500000000, too large
// for int32_t.
int64_t Root(int64_t dx, int64_t dy) {
    return IntSqrt(dx * dx + dy * dy);
}

int TileX(const Thing* thing) {
    return thing->MapX() / kTileUnits;
}
int TileY(const Thing* thing) {
    return thing->MapY() / kTileUnits;
}

// The docks (buildings of type 1) inside the colony, in thing-list order.
std::vector<Building*> DocksOf(Thing* colony) {
    std::vector<Building*> docks;
    const int32_t id = colony->GetId();
    const ThingListEntry* list = GetThingList();
    // A colony without an id must stop here, or it would match buildings whose containerId is
    // kNoThing too.
    if (id == kNoThing || list == nullptr) return docks;
    const int count = GetThingCount();
    for (int i = 0; i < count; ++i) {
        Thing* thing = list[i].thing;
        // Empty entries and holes are passed over before the pointer is used.
        if (list[i].id == kNoThing || list[i].id == kThingHole || thing == nullptr) continue;
        if (thing->kind != kKindBuilding || thing->containerId != id) continue;
        // The kind test alone does not prove the class, so a failed cast is skipped as well. The
        // returned pointers are borrowed from the thing list, so use them before anything is
        // removed.
        auto* building = dynamic_cast<Building*>(thing);
        if (building != nullptr && building->buildingType == kDock) docks.push_back(building);
    }
    return docks;
}

// The sum over the colony's docks of the levels above 1.
int64_t DockBonus(Thing* colony) {
    // The maximum keeps a level 0 dock from subtracting: docks of level 0, 1 and 3 add 0, 0 and 2.
    int64_t bonus = 0;
    for (Building* dock : DocksOf(colony))
        bonus += std::max(0, dock->level - 1);
    return bonus;
}

bool Reachable(int x1, int y1, int x2, int y2, int player, int mode) {
    return IsReachableThroughKnown(PackTile(x1, y1), PackTile(x2, y2), player, mode);
}

// The number of trade orders counted against a colony in one record: one
// when it is issued by the colony and is no response, one when it is a
// distribution to the colony. responses_count: a queued command counts
// whatever its kind.
int OrderUses(const uint8_t* record, int32_t colony_id, bool responses_count) {
    const int32_t kind = LoadS32(record + kOrderKindOffset);
    // The two tests are independent, so a distribution that a colony issues to itself counts
    // twice.
    int uses = 0;
    if (LoadS32(record + kOrderColonyIdOffset) == colony_id &&
        (responses_count || (kind != kOrderBuyResponse && kind != kOrderSellResponse))) {
        ++uses;
    }
    // The partner field is compared for distributions only; an equal value in another kind of
    // order does not count.
    if (kind == kOrderDistribution && LoadS32(record + kOrderPartnerRefOffset) == colony_id) ++uses;
    return uses;
}

}  // namespace

int64_t MapDistance(Thing* a, Thing* b) {
    if (a == nullptr || b == nullptr) {
        CountAnomaly();
        return 0;
    }
    return Root(int64_t{b->MapX()} - a->MapX(), int64_t{b->MapY()} - a->MapY());
}

// Positions are cut to tiles before the difference is taken, so this is not MapDistance divided by
// 128: x positions 127 and 128 are one map unit apart and also one whole tile.
int64_t TileDistance(Thing* a, Thing* b) {
    if (a == nullptr || b == nullptr) {
        CountAnomaly();
        return 0;
    }
    return Root(int64_t{TileX(b)} - TileX(a), int64_t{TileY(b)} - TileY(a));
}

// --- routes ---

int32_t Colony::GetDeliveryTurnsTo(Thing* other) {
    // Without this check a missing thing would answer 1, because MapDistance gives 0 and one turn
    // is added.
    if (other == nullptr) {
        CountAnomaly();
        return 0;
    }
    // The answer is at least 1: 1919 units take 1 turn, 1920 take 2.
    return ClampToInt32(MapDistance(this, other) / kDeliveryUnitsPerTurn + 1);
}

int32_t Colony::GetLegsSquaredTo(Thing* other) {
    if (other == nullptr) {
        CountAnomaly();
        return 0;
    }
    // Whole legs are cut off before squaring: 2560 units are 2 legs and give 4, while 2559 give 1.
    const int64_t legs = MapDistance(this, other) / kLegUnits;
    return ClampToInt32(legs * legs);
}

int32_t Colony::GetLandRouteTo(Thing* other) {
    if (other == nullptr) {
        CountAnomaly();
        return -1;
    }
    // Reachability is judged by what this colony's owner has explored. -1 means no route, since 0
    // is a valid length between things on one tile.
    if (!Reachable(TileX(this), TileY(this), TileX(other), TileY(other), owner, kReachOverLand)) {
        return -1;
    }
    // The length is the straight line, not the path walked: 3 tiles give 192.
    return ClampToInt32(TileDistance(this, other) * kRouteUnitsPerTile);
}

int32_t Colony::GetSeaRouteTo(Thing* other) {
    if (other == nullptr || other->kind != kKindColony) {
        CountAnomaly();
        return -1;
    }
    const std::vector<Building*> own = DocksOf(this);
    if (own.empty()) return -1;
    const std::vector<Building*> theirs = DocksOf(other);
    // The first connected pair in thing-list order decides, even when a later pair is closer, so
    // reordering these loops changes the answer.
    for (Building* from : own) {
        for (Building* to : theirs) {
            if (!Reachable(TileX(from), TileY(from), TileX(to), TileY(to), owner,
                           kReachOverWater)) {
                continue;
            }
            // The halving comes before the multiplication and drops an odd tile: 10 and 11 tiles
            // both give 320.
            return ClampToInt32(TileDistance(from, to) / 2 * kRouteUnitsPerTile);
        }
    }
    return -1;
}

int32_t Colony::GetSeaRouteToStart() {
    int32_t start_x = 0;
    int32_t start_y = 0;
    if (GetPlayerStartPosition(GetCurrentPlayer(), &start_x, &start_y) != 0) return -1;
    const int sx = start_x / kTileUnits;
    const int sy = start_y / kTileUnits;
    for (Building* dock : DocksOf(this)) {
        if (!Reachable(TileX(dock), TileY(dock), sx, sy, owner, kReachOverWater)) continue;
        // Unlike the route between two colonies, this distance is not halved: 5 tiles give 320.
        // The first dock that connects decides.
        return ClampToInt32(Root(int64_t{sx} - TileX(dock), int64_t{sy} - TileY(dock)) *
                            kRouteUnitsPerTile);
    }
    return -1;
}

int32_t Colony::GetRouteTo(Thing* other) {
    const int32_t land = GetLandRouteTo(other);
    const int32_t sea = GetSeaRouteTo(other);
    // A tie goes to the sea.
    if (land >= 0 && (sea < 0 || sea > land)) return land;
    return sea;
}

// --- trade limits ---

int Colony::GetTradeSlots() {
    // A level 3 colony with docks of level 1 and 3 gets 3 + 2 = 5 slots.
    return ClampToInt32(int64_t{GetLevel()} + DockBonus(this));
}

int Colony::CountLevel0Docks() {
    int count = 0;
    for (Building* dock : DocksOf(this)) {
        if (dock->level == 0) ++count;
    }
    return count;
}

int32_t Colony::GetTradeAmountLimit() {
    // The first level adds no step, and level 0 is held at none. Level 3 with a dock bonus of 2
    // makes 4 steps and a limit of 50.
    const int64_t steps = std::max(0, GetLevel() - 1) + DockBonus(this);
    return ClampToInt32(10 + 10 * steps);
}

int Colony::CountTradeOrdersInUse() {
    const int32_t own_id = GetId();
    // An id of kNoThing could match a colony or partner field that names nothing.
    if (own_id == kNoThing) return 0;
    const int player = GetCurrentPlayer();
    int64_t count = 0;
    // Standing orders stored in the order table (slot 0 is never used).
    for (int slot = 1; slot < kTradeOrderSlots; ++slot) {
        const uint8_t* record = GetTradeOrderSlot(slot);
        if (record == nullptr) continue;
        // The partner field doubles as the free marker, so it is tested before the rest of the
        // record is believed.
        if (LoadS32(record + kOrderPartnerRefOffset) == kOrderSlotFree) continue;
        if (GetCommandPlayer(record) != player ||
            (record[kOrderFlagsOffset] & kOrderStanding) == 0) {
            continue;
        }
        count += OrderUses(record, own_id, false);
    }
    // Orders still queued this turn.
    const uint8_t* buffer = GetCommandBuffer();
    const uint32_t used = GetCommandBytesUsed();
    // An empty queue is not walked at all.
    for (const uint8_t* command = used > 0 ? buffer : nullptr; command != nullptr;
         command = NextCommand(command)) {
        if (GetCommandKind(command) != kCommandTradeOrder || GetCommandPlayer(command) != player) {
            continue;
        }
        // The fields read by OrderUses must lie inside the used bytes, so a record cut short ends
        // the walk.
        if (static_cast<size_t>(command - buffer) + kCommandSizeTradeOrder > used) break;
        // Here a response takes a slot too, unlike in the table above.
        count += OrderUses(command, own_id, true);
    }
    return ClampToInt32(count);
}

int Colony::CountFriendlyVillages() {
    const ThingListEntry* list = GetThingList();
    if (list == nullptr) return 0;
    const bool native_nation = GetPlayerNationType(owner) == kNativeNationType;
    GameData* game = GetGameData();
    int64_t friends = 0;
    int64_t reach = -1;  // computed on first use
    const int count = GetThingCount();
    for (int i = 0; i < count; ++i) {
        Thing* thing = list[i].thing;
        if (list[i].id == kNoThing || list[i].id == kThingHole || thing == nullptr) continue;
        if (thing->kind != kKindColony || thing->owner != kOwnerNatives) continue;
        auto* village = dynamic_cast<NativeVillage*>(thing);
        if (village == nullptr) continue;
        // A federated village gives a native nation 2 regardless of distance, attitude or
        // exploration; the continue keeps it from also earning the ordinary 1.
        if (native_nation && (village->villageFlags & kVillageFederated) != 0) {
            friends += 2;
            continue;
        }
        // Attitudes are kept toward the players 0..6 only.
        if (owner >= kPlayerSlots || game == nullptr) continue;
        if (game->IsTileExplored(owner, TileX(village), TileY(village)) <= 0) continue;
        if (village->attitude[owner] < kVillageFriendAttitude) continue;
        // Found only when a village has passed the cheaper tests, then kept for the rest of the
        // walk.
        if (reach < 0) reach = int64_t{kFriendRadii} * GetMaxBuildingDist();
        // The limit is exclusive and in whole tiles: with a radius of 4 the reach is 24, so a
        // village 23 tiles away counts and one at 24 does not.
        if (DistanceTo(village) / kTileUnits < reach) friends += 1;
    }
    return ClampToInt32(friends);
}

// --- villages ---

int NativeVillage::ConfrontsIntruder(Thing* thing, int tile_x, int tile_y) {
    if (thing == nullptr) {
        CountAnomaly();
        return 0;
    }
    if (thing->kind == kKindUnit) {
        auto* unit = dynamic_cast<Unit*>(thing);
        if (unit != nullptr && unit->unitClass == kUnitClassShip) return 0;
    }
    // Tile (0, 0) stands for the thing's own tile. Both values must be 0; a pair such as (0, 5) is
    // used as given.
    const int x = tile_x == 0 && tile_y == 0 ? TileX(thing) : tile_x;
    const int y = tile_x == 0 && tile_y == 0 ? TileY(thing) : tile_y;
    if (!IsWithinBuildingDist(x, y)) return 0;
    // A village keeps attitudes toward the players only: the natives' own
    // units and the mother country's forces are never confronted.
    if (thing->owner >= kPlayerSlots) return 0;
    if (attitude[thing->owner] >= kVillagePeacefulAttitude) return 0;
    // Confronts only with the full population as warriors: 4 + 2 of 6 gives 1, 4 + 1 gives 0.
    return warriors[0] + warriors[1] == population ? 1 : 0;
}

Thing* NativeVillage::FindNearestColony() {
    const ThingListEntry* list = GetThingList();
    if (list == nullptr) return nullptr;
    const int player = GetCurrentPlayer();
    Thing* nearest = nullptr;
    int64_t best = 0;
    const int count = GetThingCount();
    for (int i = 0; i < count; ++i) {
        Thing* thing = list[i].thing;
        if (list[i].id == kNoThing || list[i].id == kThingHole || thing == nullptr) continue;
        // Villages share the colony kind, so the village itself has to be left out by pointer.
        if (thing == this || thing->kind != kKindColony || thing->owner != player) continue;
        const int64_t distance = MapDistance(this, thing);
        // The strict comparison keeps the earlier of two equally near colonies, and the null test
        // lets the first candidate in while best is still 0.
        if (nearest == nullptr || distance < best) {
            nearest = thing;
            best = distance;
        }
    }
    return nearest;
}

}  // namespace vantor
