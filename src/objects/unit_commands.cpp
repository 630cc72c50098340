// Unit orders: building units and recruiting leaders in colony buildings,
// leader skills, renames, removal, the turn-end sync commands, and the
// handlers that carry these to every machine. Every handler checks what a
// record from another machine names before it changes anything: the player
// byte, the ids and their kinds, the issuer's ownership and the values'
// ranges; what fails is counted and skipped.
#include "objects/unit_commands.hpp"
#include "objects/thing_kinds.hpp"

#include <cstdint>
#include <cstring>
#include <string>

#include "ai/computer_players.hpp"
#include "base/bytes.hpp"
#include "base/format.hpp"
#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/colony.hpp"
#include "objects/command_handlers.hpp"
#include "objects/command_queue.hpp"
#include "objects/game_data.hpp"
#include "objects/player_notices.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "objects/unit.hpp"
#include "rules/advisor_flags.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

// Player numbers run from 0 to 6. This count also sizes g_views, so a player byte has to pass
// ValidPlayer before it is used as an index.
constexpr int kPlayers = 7;
constexpr int kMilitaryBuilding = 7;
constexpr int kClass1Building = 9;
constexpr int kDockBuilding = 1;
constexpr int kFortAbility = 7;
// The last whole map unit on the map, since coordinates start at 0. ValidMapPoint accepts this
// value and refuses the next one.
constexpr int32_t kMaxMapUnit = kMapSide * kTileUnits - 1;
// The highest id counter ApplyIdCounterCommand accepts: 2 to the 24th less one, which is 16777215.
constexpr int32_t kMaxIdCounter = (1 << 24) - 1;

// One view for each player, written by ApplyMapViewCommand and read through GetPlayerMapView. The
// view of this machine is kept apart in g_local_view and reaches g_views only by way of a map view
// command.
PlayerMapView g_views[kPlayers];
PlayerMapView g_local_view;
// Seconds, set by SetLocalTurnTimeUsed and sent by QueueTurnSyncCommands when the player is not a
// computer player.
int32_t g_turn_time_used = 0;

// The player byte of a record may hold a number past the last player, so this runs before the
// number indexes g_views or the id counters.
bool ValidPlayer(int player) {
    return player >= 0 && player < kPlayers;
}

bool ValidMapPoint(int32_t x, int32_t y) {
    return x >= 0 && x <= kMaxMapUnit && y >= 0 && y <= kMaxMapUnit;
}

// Picks the creator whose counter a new id is drawn from. A number that is no player falls back to
// the last creator slot, kIdCreators - 1, so the index stays in range.
int Creator(int player) {
    return ValidPlayer(player) ? player : kIdCreators - 1;
}

// The array reference takes exactly four characters and the terminator, so a string key of another
// length does not compile.
const char* Text(const char (&key)[5]) {
    return GetString(StringKey(key));
}

template <typename... Args>
std::string Format(const char* format, Args... args) {
    // The buffer is made at full size first, with room for the terminator, and then cut to the
    // length FormatText reports. A negative result gives an empty string.
    std::string out(kMaxFormatLength + 1, '\0');
    const int written = FormatText(out.data(), out.size(), format, args...);
    out.resize(written < 0 ? 0 : static_cast<size_t>(written));
    return out;
}

// Callers may pass a null reason when they want only the answer, so the refusal texts of the
// request checks go through here.
void Put(std::string* reason, const std::string& text) {
    if (reason != nullptr) *reason = text;
}

// Builds the string key by replacing its last digit: commodity 3 gives CO03. One digit is all it
// writes, so it works for commodities 0 to 9 only.
const char* CommodityName(int commodity) {
    char key[5] = {'C', 'O', '0', '0', '\0'};
    key[3] = static_cast<char>('0' + commodity);
    return GetString(StringKey(key));
}

// Pays (sign -1) or refunds (sign 1) the player's cost and labor of a unit
// type to the colony.
void ChargeColony(Colony* colony, int player, int unit_class, int level, int sign) {
    // Without a colony nothing is paid or refunded. The callers pass the result of AsColony
    // straight in and leave the null case to this check.
    if (colony == nullptr) {
        CountAnomaly();
        return;
    }
    // Sign turns the same table cost into a payment or a refund: a cost of 40 changes the stock by
    // -40 for sign -1 and by 40 for sign 1.
    for (int c = 0; c < kCommodities; ++c) {
        AddColonyStock(colony, c, sign * GetUnitTypeCost(player, unit_class, level, c));
    }
    // The sum is made in 64 bits and clamped, because a 32-bit sum could overflow. A labor of
    // 2147483600 with 100 refunded would be 2147483700 and is stored as 2147483647.
    const int64_t labor = static_cast<int64_t>(colony->labor) +
                          sign * static_cast<int64_t>(GetUnitTypeLabor(player, unit_class, level));
    colony->labor = static_cast<int32_t>(labor < INT32_MIN   ? INT32_MIN
                                         : labor > INT32_MAX ? INT32_MAX
                                                             : labor);
}

// Writes the order into the high four bits of the flags and keeps the bits outside the order mask.
// The value is a unit class plus one, or 0 for no order: class 3 is passed as 4 and sets 0x40.
void SetOrderNibble(Building* building, int value) {
    building->buildingFlags = static_cast<uint8_t>((building->buildingFlags & ~kBuildingOrderMask) |
                                                   ((value & 0x0F) << 4));
}

template <typename Visit>
void ForEachThing(Visit visit) {
    // The list pointer is fetched once for the whole walk, so a visitor must not register or
    // remove things. The visitors in these functions only read things, or queue commands about
    // them.
    const ThingListEntry* list = GetThingList();
    if (list == nullptr) return;
    for (int i = 0; i < GetThingCount(); ++i) {
        if (list[i].id == kThingHole || list[i].thing == nullptr) continue;
        visit(list[i].thing);
    }
}

// Counts what the player has and what is on order. Each building of the given type with a nonzero
// order nibble adds one, so four ships and one dock with a queued order make five. Without the
// orders, several buildings could each be given one while the player is still just under the
// limit.
int CountUnitsAndOrders(int player, bool (*counts)(Unit*), int building_type) {
    int count = 0;
    ForEachThing([&](Thing* thing) {
        if (thing->owner != player) return;
        if (Unit* unit = AsUnit(thing)) {
            if (counts(unit)) ++count;
        } else if (Building* building = AsBuilding(thing)) {
            if (building->buildingType == building_type &&
                BuildingOrderNibble(building->buildingFlags) > 0) {
                ++count;
            }
        }
    });
    return count;
}

// Only colonies the player owns add to the sum; each supplies the levels of its buildings of the
// given type through SumTypeLevels.
int SumColonyLevels(int player, int building_type) {
    int sum = 0;
    ForEachThing([&](Thing* thing) {
        if (thing->owner == player && AsColony(thing) != nullptr) {
            sum += thing->SumTypeLevels(building_type);
        }
    });
    return sum;
}

// The checks both order requests share (mode 1). leader: a recruit.
int CheckUnitOrder(std::string* reason, int player, int32_t building_id, int unit_class, int level,
                   bool leader) {
    // The reason is emptied first, so the paths that answer 2 without a text do not leave an old
    // one behind.
    if (reason != nullptr) reason->clear();
    // Answer 2 means the request itself does not fit the game state, such as a building that is
    // gone or has another owner. Answer 1 is a refusal the player can read, and 0 allows the
    // order.
    Building* building = building_id == kNoThing ? nullptr : AsBuilding(FindThingById(building_id));
    if (building == nullptr || building->owner != player) {
        CountAnomaly();
        return 2;
    }
    if (building->level == 0) {
        Put(reason, Text("LN10"));
        return 1;
    }
    Colony* colony = AsColony(FindThingById(building->containerId));
    // A missing colony gives a null store, so the single test below covers both a holder that is
    // no colony and a colony without a store.
    CommodityStore* store = colony != nullptr ? colony->GetStore() : nullptr;
    if (store == nullptr) {
        CountAnomaly();
        return 2;
    }
    const UnitType* row = GetUnitTypeRow(unit_class, level);
    // The type table ties each unit class and level to one building type, so a dock cannot be
    // asked for a unit that another building makes.
    if (row == nullptr || row->requiredBuilding != building->buildingType) return 2;
    if ((building->buildingFlags & kBuildingBusyMask) != 0) {
        Put(reason, Text(leader ? "CB20" : "LN11"));
        return 1;
    }
    // A building makes units up to its own level: at level 2 it takes orders for levels 1 and 2
    // and refuses level 3.
    if (level > building->level) {
        Put(reason, Text("Acu4"));
        return 1;
    }
    // The nation rule and the unit limits apply to built units only. A recruit goes straight on to
    // the cost check.
    if (!leader) {
        if (unit_class == 4 && GetPlayerNationType(player) == kNativeNationType) {
            Put(reason, Text("ATH1"));
            return 1;
        }
        // Classes 3, 4 and 5 share one limit. The comparison is >= because the new unit would be
        // one more: with a limit of 5, the fifth unit is allowed and the sixth is refused.
        if (unit_class >= 3 && unit_class <= 5 &&
            CountPlayerMilitaryUnits(player) >= GetMilitaryUnitLimit(player)) {
            Put(reason, Text("ATH2"));
            return 1;
        }
        if (unit_class == 1 && CountClass1Units(player) >= GetClass1UnitLimit(player)) {
            Put(reason, Text("ATH3"));
            return 1;
        }
        if (unit_class == kUnitClassShip) {
            // Map units are divided by the tile size to get the tile the building stands on. A
            // ship needs that tile to be sea, and a negative terrain, meaning no such tile, is
            // refused with the same text.
            const int terrain = GetGameData()->GetTileTerrain(building->MapX() / kTileUnits,
                                                              building->MapY() / kTileUnits);
            if (terrain < 0 || TerrainClass(terrain) != kTerrainSea) {
                Put(reason, Text("ATH4"));
                return 1;
            }
            if (CountShips(player) >= GetShipLimit(player)) {
                Put(reason, Text("ATH5"));
                return 1;
            }
        }
    }
    // The costs are read once, so the list shown to the player and the shortfall worked out below
    // rest on the same figures.
    int32_t cost[kCommodities];
    for (int c = 0; c < kCommodities; ++c)
        cost[c] = GetUnitTypeCost(player, unit_class, level, c);
    const int32_t labor = GetUnitTypeLabor(player, unit_class, level);
    std::string info;
    // The cost text is needed only by a caller that wants a reason. The answer itself does not
    // depend on it.
    if (reason != nullptr) {
        std::string list;
        for (int c = 0; c < kCommodities; ++c) {
            if (cost[c] <= 0) continue;
            // The first commodity starts the list and later ones are appended after a comma.
            // Commodities that cost nothing were skipped above, so an empty list is the sign of
            // the first entry.
            list = list.empty() ? Format(Text("LN12"), cost[c], CommodityName(c))
                                : Format("%s, %d %s", list.c_str(), cost[c], CommodityName(c));
        }
        info = Format(Text("LN15"), Format(Text("LN14"), list.c_str(), labor).c_str());
    }
    std::string shortfall;
    bool short_of_something = false;
    for (int c = 0; c < kCommodities; ++c) {
        // The subtraction is done in 64 bits so that a negative stock cannot overflow it. A cost
        // of 40 against a stock of 25 leaves 15 missing; a stock of 40 or more leaves nothing to
        // report.
        const int64_t missing = static_cast<int64_t>(cost[c]) - store->amounts[c];
        if (missing <= 0) continue;
        const auto amount = static_cast<int32_t>(missing);
        // Each further shortage wraps the text so far into a new one, so the sentence grows by one
        // commodity at a time in commodity order.
        shortfall = !short_of_something
                        ? Format(Text("LN12"), amount, CommodityName(c))
                        : Format(Text("LN13"), shortfall.c_str(), amount, CommodityName(c));
        short_of_something = true;
    }
    // Labor is held by the colony itself and not by its store, so it is compared apart and comes
    // last in the text.
    const int64_t labor_missing = static_cast<int64_t>(labor) - colony->labor;
    if (labor_missing > 0) {
        const auto amount = static_cast<int32_t>(labor_missing);
        // The wording depends on whether a commodity was short too: labor either closes the list
        // already begun or stands alone.
        shortfall = short_of_something ? Format(Text("LN14"), shortfall.c_str(), amount)
                                       : Format(Text("LN16"), amount);
        short_of_something = true;
    }
    // When all is at hand the reason carries the cost text, so a caller can show the price even
    // for an order that is allowed.
    if (!short_of_something) {
        Put(reason, info);
        return 0;
    }
    // The refusal names what is missing first and then the full price.
    if (reason != nullptr) *reason = Format(Text("LN17"), shortfall.c_str(), info.c_str());
    return 1;
}

// The packed position's halves.
int32_t PackedX(uint32_t position) {
    // The cast through int16_t keeps the sign. A position of 0x00200010 gives x 16 and y 32, while
    // a half of 0xFFFF gives -1, the value OrderPosition looks for.
    return static_cast<int16_t>(position & 0xFFFFu);
}
int32_t PackedY(uint32_t position) {
    return static_cast<int16_t>(position >> 16);
}

// The last water tile of the ring around a dock, x offset outer, y offset
// inner; its centre in map units, or false when there is none.
bool FindDockWaterSpot(int player, Building* dock, int32_t* x, int32_t* y) {
    // The row of the player's own table is preferred and the general row is the fallback. The row
    // supplies the width and height that bound the search.
    const BuildingType* row = GetPlayerBuildingTypeRow(player, dock->buildingType, dock->level);
    if (row == nullptr) row = GetBuildingTypeRow(dock->buildingType, dock->level);
    if (row == nullptr) {
        CountAnomaly();
        return false;
    }
    // The search works in tiles, so the dock's position in map units is divided down first.
    // Offsets count from this corner tile.
    const int corner_x = dock->MapX() / kTileUnits;
    const int corner_y = dock->MapY() / kTileUnits;
    bool found = false;
    // The offsets run from one tile before the corner to one tile past the far edge. A width of 2
    // gives -1, 0, 1 and 2.
    for (int dx = -1; dx <= row->width; ++dx) {
        for (int dy = -1; dy <= row->height; ++dy) {
            // Off-map tiles answer a negative terrain and never qualify.
            const int terrain = GetGameData()->GetTileTerrain(corner_x + dx, corner_y + dy);
            // Only terrains 0 to 3 count as water for a new unit.
            if (terrain < 0 || terrain > 3) continue;
            *x = dock->MapX() + dx * kTileUnits + kTileUnits / 2;
            *y = dock->MapY() + dy * kTileUnits + kTileUnits / 2;
            // The search goes on after a hit, so a later tile overwrites an earlier one. The
            // result depends on the loop order, which must stay the same on all machines if they
            // are to agree.
            found = true;
        }
    }
    // The found flag is tested first, because without a hit x and y still hold what the caller
    // passed in.
    return found && ValidMapPoint(*x, *y);
}

void CopyName(uint8_t* field, const char* name) {
    // The whole field is zeroed and at most kThingNameLength - 1 characters are copied, so the
    // last byte stays zero and longer names are cut. A null name leaves an empty one.
    std::memset(field, 0, kThingNameLength);
    if (name == nullptr) return;
    for (int i = 0; i < kThingNameLength - 1 && name[i] != '\0'; ++i)
        field[i] = static_cast<uint8_t>(name[i]);
}

// Takes the record's name into a unit's name field.
void TakeName(Unit* unit, const uint8_t* field) {
    // The record's last byte is left out of the copy, so the name ends in a zero even when the
    // bytes from the record hold none.
    std::memset(unit->name, 0, sizeof unit->name);
    std::memcpy(unit->name, field, kThingNameLength - 1);
}

// Validates the guards the build and recruit handlers share: the player,
// the type row and the building. 0 and the building (null for none), or the
// handler's result.
int CheckOrderRecord(int player, int unit_class, int level, int32_t building_id,
                     Building** building) {
    *building = nullptr;
    // The player and the type row are checked before the building, since the callers go on to use
    // both in table lookups and charges.
    if (!ValidPlayer(player) || GetUnitTypeRow(unit_class, level) == nullptr) {
        CountAnomaly();
        return -1;
    }
    // An order without a building is allowed: the answer is 0 with a null building, and the
    // callers test for null before they touch one.
    if (building_id == kNoThing) return 0;
    *building = AsBuilding(FindThingById(building_id));
    // The issuer must own the building; otherwise a record could place or clear orders in the
    // building of another player.
    if (*building == nullptr || (*building)->owner != player) {
        CountAnomaly();
        return 2;
    }
    return 0;
}

// Where an order puts its new unit, in map units: the packed position, or
// beside the building when the position is all ones (a dock's unit on free
// water next to it, with dock_water). 0, or the request's answer: -1 with
// no building to stand beside or no water found, 2 for a building that is
// gone.
int OrderPosition(int player, int32_t building_id, Building* building, uint32_t position,
                  bool dock_water, int32_t* x, int32_t* y) {
    *x = PackedX(position);
    *y = PackedY(position);
    // Only x is tested. A low half of 0xFFFF unpacks to -1 and asks for a spot beside the
    // building; any other x is taken as a given position.
    if (*x != -1) return 0;
    if (building_id == kNoThing) {
        CountAnomaly();
        return -1;
    }
    if (building == nullptr) {
        CountAnomaly();
        return 2;
    }
    // A dock looks for water next to it, and without any the order is refused. Other buildings,
    // and docks when dock_water is false, use the point one tile further along both axes from
    // their corner.
    if (dock_water && building->buildingType == kDockBuilding) {
        return FindDockWaterSpot(player, building, x, y) ? 0 : -1;
    }
    *x = building->MapX() + kTileUnits;
    *y = building->MapY() + kTileUnits;
    return 0;
}

// Where a queued order record keeps its building, unit class (0: a
// recruit, always a leader) and level.
struct QueuedOrderLayout {
    // The command kind and the building offset together find the queued record of a building
    // through FindQueuedCommand.
    int kind;
    size_t building;
    // Zero stands for a record without a class field, so a real class field can never be given
    // offset 0 here.
    size_t unitClass;
    size_t level;
};
constexpr QueuedOrderLayout kBuildUnitOrder = {kCommandBuildUnit, kBuildUnitBuilding,
                                               kBuildUnitClass, kBuildUnitLevel};
constexpr QueuedOrderLayout kRecruitOrder = {kCommandRecruitLeader, kRecruitBuilding, 0,
                                             kRecruitLevel};

// A building whose order is already queued (nibble: its class + 1): the
// queued order is paid back; an order of the same class cancels it, any
// other replaces it in place and is charged. -1, or 0 when the queued
// order was not found.
int CancelOrReplaceOrder(Building* building, int player, const QueuedOrderLayout& layout,
                         int nibble, int unit_class, int level) {
    // The lookup is by command kind as well as building, so a queued order of the other kind is
    // not found. The request then answers 0 and leaves the building and the queue as they are.
    uint8_t* queued = FindQueuedCommand(layout.kind, layout.building, building->GetId());
    if (queued == nullptr) return 0;
    Colony* colony = AsColony(FindThingById(building->containerId));
    const int queued_class =
        layout.unitClass != 0 ? LoadS16(queued + layout.unitClass) : kUnitClassLeader;
    // The refund has to come before the record is changed, because it reads the class and level
    // that were charged from the record itself.
    ChargeColony(colony, player, queued_class, LoadS16(queued + layout.level), 1);
    // Only the class is compared. Ordering the same class again at another level cancels the
    // queued order and does not change its level.
    if (nibble == unit_class + 1) {
        DeleteCommand(queued);
        SetOrderNibble(building, 0);
        return -1;
    }
    // A build record can switch to another class, so the nibble, the record and the building's
    // order level have to change together. A recruit keeps its class, and only its level field is
    // stored below.
    if (layout.unitClass != 0) {
        SetOrderNibble(building, unit_class + 1);
        StoreS16(queued + layout.unitClass, static_cast<int16_t>(unit_class));
        building->orderLevel = static_cast<uint8_t>(level);
    }
    StoreS16(queued + layout.level, static_cast<int16_t>(level));
    // The record is edited in place and not queued anew, so the new price is charged here. Going
    // from a level 1 to a level 2 order refunds the first price in full and then takes the second.
    ChargeColony(colony, player, unit_class, level, -1);
    return -1;
}

}  // namespace

Unit* CreateUnitAt(int player, int unit_class, int level, int32_t x, int32_t y, int32_t id,
                   int32_t container) {
    // The id comes from the caller and is not drawn here, so a handler running the same record on
    // several machines gives the unit the same id on each. A negative id or a point off the map
    // creates nothing.
    if (!ValidMapPoint(x, y) || id < 0) {
        CountAnomaly();
        return nullptr;
    }
    if (container != kNoThing && FindThingById(container) == nullptr) {
        // A holder that is gone leaves the new unit on the map.
        CountAnomaly();
        container = kNoThing;
    }
    // A leader needs the derived object: ApplyRecruitLeaderCommand casts the result to Leader to
    // fill in its skills.
    Unit* unit = unit_class == kUnitClassLeader ? NewThing<Leader>() : NewThing<Unit>();
    if (unit == nullptr) return nullptr;
    unit->owner = static_cast<uint8_t>(player);
    // The position is fixed point with 16 fraction bits, so map unit 10 is stored as 655360. The
    // destination is kept in whole map units and starts out equal to the position.
    unit->x = x * 65536;
    unit->y = y * 65536;
    unit->destX = static_cast<int16_t>(x);
    unit->destY = static_cast<int16_t>(y);
    unit->containerId = container;
    unit->unitClass = static_cast<uint8_t>(unit_class);
    unit->level = static_cast<uint8_t>(level);
    // A new unit starts with the full move allowance of its class and level, read from the
    // player's own figures.
    unit->movesLeft = GetUnitTypeMoves(player, unit_class, level);
    unit->damage = 0;
    // A unit that cannot be registered would be out of reach by id, so it is deleted here, and the
    // caller must be ready for null.
    if (RegisterThing(unit, id, kKindUnit) < 0) {
        DeleteThing(unit);
        return nullptr;
    }
    Notices().NextUnitCheck();
    return unit;
}

// --- unit limits ---

int CountPlayerMilitaryUnits(int player) {
    // Queued orders are counted at buildings of type kMilitaryBuilding, the same type that raises
    // the limit in GetMilitaryUnitLimit.
    return CountUnitsAndOrders(
        player, [](Unit* unit) { return unit->IsMilitary() != 0; }, kMilitaryBuilding);
}

// Starts at 5 and adds a bonus for each military building the player owns. One level 3 building
// adds 9, for a limit of 14; with the ability it adds its level as well, for 17.
int GetMilitaryUnitLimit(int player) {
    static constexpr int kFortBonus[5] = {0, 4, 7, 9, 10};
    const bool ability = FindPlayerAbility(player, kFortAbility) != -1;
    int limit = 5;
    ForEachThing([&](Thing* thing) {
        Building* building = AsBuilding(thing);
        if (building == nullptr || building->owner != player ||
            building->buildingType != kMilitaryBuilding) {
            return;
        }
        // The bonus table has entries for levels 0 to 4 only. A higher level is counted and adds
        // nothing, since it would read past the end of the table.
        if (building->level > 4) {
            CountAnomaly();
            return;
        }
        limit += kFortBonus[building->level] + (ability ? building->level : 0);
    });
    return limit;
}

int CountClass1Units(int player) {
    return CountUnitsAndOrders(
        player, [](Unit* unit) { return unit->unitClass == 1; }, kClass1Building);
}

// Each level of a class 1 building in the player's colonies allows one more unit. Levels 2 and 1
// give a limit of 8.
int GetClass1UnitLimit(int player) {
    return 5 + SumColonyLevels(player, kClass1Building);
}

int CountShips(int player) {
    return CountUnitsAndOrders(
        player, [](Unit* unit) { return unit->unitClass == kUnitClassShip; }, kDockBuilding);
}

// Three ships are allowed without any dock, and each dock level in the player's colonies adds one.
int GetShipLimit(int player) {
    return 3 + SumColonyLevels(player, kDockBuilding);
}

// --- map views and the turn clock ---

const PlayerMapView& GetPlayerMapView(int player) {
    // The function returns a reference, so it must have something to refer to. A number that is no
    // player is counted and gets the view of player 0.
    if (!ValidPlayer(player)) {
        CountAnomaly();
        return g_views[0];
    }
    return g_views[player];
}

// This changes only the view kept on this machine. It is sent at the turn end, when
// QueueTurnSyncCommands puts it into a map view command.
void SetLocalMapView(int32_t zoom, int16_t x, int16_t y) {
    g_local_view = {zoom, x, y};
}

const PlayerMapView& GetLocalMapView() {
    return g_local_view;
}

void SetLocalTurnTimeUsed(int32_t seconds) {
    g_turn_time_used = seconds;
}

void ResetUnitCommandState() {
    for (PlayerMapView& view : g_views)
        view = {};
    g_local_view = {};
    g_turn_time_used = 0;
}

// --- requests ---

int GameData::RequestBuildUnit(int mode, std::string* reason, int player, int32_t building_id,
                               int unit_class, int level, uint32_t position, int32_t container) {
    // Mode 1 answers whether the order is possible and changes nothing. The cost and limit checks
    // run in this mode only, so a caller asks here before it places the order.
    if (mode == 1) return CheckUnitOrder(reason, player, building_id, unit_class, level, false);
    if (reason != nullptr) reason->clear();
    Building* building = building_id == kNoThing ? nullptr : AsBuilding(FindThingById(building_id));
    int32_t x = 0;
    int32_t y = 0;
    // The position is settled before any flag is changed, so a refusal at this point leaves the
    // building as it was.
    if (const int refused = OrderPosition(player, building_id, building, position, true, &x, &y))
        return refused;
    // Kept so the order mark can be taken back if the command cannot be queued.
    const uint8_t saved_flags = building != nullptr ? building->buildingFlags : 0;
    if (building_id != kNoThing) {
        if (building == nullptr || building->owner != player) {
            CountAnomaly();
            return 2;
        }
        // A nonzero nibble means an order is already waiting, so this request cancels or replaces
        // it and no second record is queued for the building.
        const int nibble = BuildingOrderNibble(building->buildingFlags);
        if (nibble > 0) {
            return CancelOrReplaceOrder(building, player, kBuildUnitOrder, nibble, unit_class,
                                        level);
        }
        // The class is stored plus one so that 0 can mean no order. The price is not taken here:
        // ApplyBuildUnitCommand charges it in mode 1.
        SetOrderNibble(building, unit_class + 1);
    }
    // Units of classes 3, 4 and 5 ordered without a holder go into whatever holds the building.
    // Other classes keep kNoThing and appear on the map.
    if (container == kNoThing && building != nullptr && unit_class >= 3 && unit_class <= 5) {
        container = building->containerId;
    }
    // The id is drawn now and travels in the record. The caller can name the unit at once, though
    // the unit exists only after the handler has created it.
    const int32_t id = NewThingId(Creator(player));
    CommandBuilder command(kCommandBuildUnit, player);
    command.S16(kBuildUnitClass, static_cast<int16_t>(unit_class))
        .S16(kBuildUnitLevel, static_cast<int16_t>(level))
        .S16(kBuildUnitX, static_cast<int16_t>(x))
        .S16(kBuildUnitY, static_cast<int16_t>(y))
        .S32(kBuildUnitId, id)
        .S32(kBuildUnitBuilding, building_id)
        .S32(kBuildUnitContainer, container);
    // If the record is not queued, the building must not stay marked, or it would look occupied by
    // an order that no record stands for.
    if (!command.ok() || AppendCommand(command.data()) != 0) {
        if (building != nullptr) building->buildingFlags = saved_flags;
        return -1;
    }
    return id;
}

int GameData::RequestRecruitLeader(int mode, std::string* reason, int player, int32_t building_id,
                                   int level, uint32_t position, int32_t container, int skill1,
                                   int skill2, int skill3, int skill4, int skill5, int skill0,
                                   const char* name) {
    // A recruit goes through the same checks as a built unit except for the nation rule and the
    // unit limits.
    if (mode == 1) {
        return CheckUnitOrder(reason, player, building_id, kUnitClassLeader, level, true);
    }
    if (reason != nullptr) reason->clear();
    Building* building = building_id == kNoThing ? nullptr : AsBuilding(FindThingById(building_id));
    int32_t x = 0;
    int32_t y = 0;
    if (const int refused = OrderPosition(player, building_id, building, position, false, &x, &y))
        return refused;
    const uint8_t saved_flags = building != nullptr ? building->buildingFlags : 0;
    if (building_id != kNoThing) {
        if (building == nullptr || building->owner != player) {
            CountAnomaly();
            return 2;
        }
        const int nibble = BuildingOrderNibble(building->buildingFlags);
        if (nibble > 0) {
            return CancelOrReplaceOrder(building, player, kRecruitOrder, nibble, kUnitClassLeader,
                                        level);
        }
        // A recruit marks the building with the leader class plus one. A later recruit request
        // sees that mark and cancels this order.
        SetOrderNibble(building, kUnitClassLeader + 1);
    }
    const int32_t id = NewThingId(Creator(player));
    CommandBuilder command(kCommandRecruitLeader, player);
    uint8_t name_field[kThingNameLength];
    // The record has a name field of fixed size, so the name is first copied into a zeroed buffer
    // of that size and cut if it is too long.
    CopyName(name_field, name);
    // Skill 0 has a field of its own and skills 1 to 5 lie in consecutive bytes. Skill 1 is sent
    // as given, and the handler subtracts kLeaderSkill1Offset, so the caller must pass it with
    // that offset already added.
    command.Bytes(kRecruitName, name_field, sizeof name_field)
        .S16(kRecruitLevel, static_cast<int16_t>(level))
        .S16(kRecruitX, static_cast<int16_t>(x))
        .S16(kRecruitY, static_cast<int16_t>(y))
        .S32(kRecruitId, id)
        .S32(kRecruitBuilding, building_id)
        .S32(kRecruitContainer, container)
        .S32(kRecruitSkill0, skill0 & 0xFF)
        .U8(kRecruitSkill1, static_cast<uint8_t>(skill1))
        .U8(kRecruitSkill1 + 1, static_cast<uint8_t>(skill2))
        .U8(kRecruitSkill1 + 2, static_cast<uint8_t>(skill3))
        .U8(kRecruitSkill1 + 3, static_cast<uint8_t>(skill4))
        .U8(kRecruitSkill1 + 4, static_cast<uint8_t>(skill5));
    if (!command.ok() || AppendCommand(command.data()) != 0) {
        if (building != nullptr) building->buildingFlags = saved_flags;
        return -1;
    }
    return id;
}

int GameData::RequestSetLeaderSkills(int mode, std::string* reason, int32_t leader_id, int skill0,
                                     int skill1, int skill2, int skill3, int skill4) {
    if (reason != nullptr) reason->clear();
    Leader* leader = AsLeader(FindThingById(leader_id));
    // Mode 1 only tests that the leader exists. The skill values are not looked at here.
    if (mode == 1) {
        if (leader != nullptr) return 0;
        Put(reason, Text("ATH6"));
        return 1;
    }
    if (leader == nullptr) {
        // The screens check first; a leader gone since is not queued.
        CountAnomaly();
        return 1;
    }
    // The command is issued in the name of the leader's owner, which is the player
    // ApplyLeaderSkillsCommand compares with the owner again.
    CommandBuilder command(kCommandLeaderSkills, leader->owner);
    command.S32(kSkillsLeaderId, leader_id)
        .S16(kSkillsSkill0, static_cast<int16_t>(skill0 & 0xFF))
        .U8(kSkillsSkill1, static_cast<uint8_t>(skill1))
        .U8(kSkillsSkill1 + 1, static_cast<uint8_t>(skill2))
        .U8(kSkillsSkill1 + 2, static_cast<uint8_t>(skill3))
        .U8(kSkillsSkill1 + 3, static_cast<uint8_t>(skill4));
    // Success is 0 and failure 1 here, unlike the build and recruit requests, which return an id
    // or -1.
    return command.ok() && AppendCommand(command.data()) == 0 ? 0 : 1;
}

namespace {

int SendRename(int kind, int player, int32_t thing_id, const char* name) {
    // Earlier renames of the same thing are dropped from the queue first, so only the latest name
    // is sent. The search starts again after each deletion because the old pointer no longer
    // stands for a queued record.
    for (uint8_t* queued = FindQueuedCommand(kind, kRenameThingId, thing_id); queued != nullptr;
         queued = FindQueuedCommand(kind, kRenameThingId, thing_id)) {
        // Stopping on a failed deletion matters: the same record would be found again and the loop
        // would not end.
        if (DeleteCommand(queued) != 0) break;
    }
    uint8_t field[kThingNameLength];
    CopyName(field, name);
    CommandBuilder command(kind, player);
    command.S32(kRenameThingId, thing_id).Bytes(kRenameName, field, sizeof field);
    return command.ok() && AppendCommand(command.data()) == 0 ? 0 : 1;
}

}  // namespace

int GameData::SendRenameUnitCommand(int player, int32_t unit_id, const char* name) {
    return SendRename(kCommandRenameUnit, player, unit_id, name);
}

int GameData::SendRenameLeaderCommand(int player, int32_t leader_id, const char* name) {
    return SendRename(kCommandRenameLeader, player, leader_id, name);
}

// This only queues the removal. The thing stays in the game until ApplyRemoveThingCommand runs in
// mode 2 and finds that it holds nothing.
int GameData::SendRemoveThingCommand(int player, int32_t thing_id) {
    CommandBuilder command(kCommandRemoveThing, player);
    command.S32(kRemoveThingId, thing_id);
    return command.ok() && AppendCommand(command.data()) == 0 ? 0 : 1;
}

// Replaces the turn-end records with fresh ones: one for each of the player's units, then the id
// counter, the map view and, for a player who is not a computer player, the turn time. Each kind
// is purged before it is queued, so a second call does not leave two sets.
void GameData::QueueTurnSyncCommands(int player) {
    if (!ValidPlayer(player)) {
        CountAnomaly();
        return;
    }
    PurgeCommands(kCommandUnitSync);
    ForEachThing([&](Thing* thing) {
        Unit* unit = AsUnit(thing);
        if (unit == nullptr || unit->owner != player) return;
        CommandBuilder command(kCommandUnitSync, player);
        // Positions are sent in whole map units and the handler multiplies them by 65536 again, so
        // a fraction of a map unit is not carried over.
        command.S32(kSyncUnitId, unit->GetId())
            .S16(kSyncX, static_cast<int16_t>(unit->MapX()))
            .S16(kSyncY, static_cast<int16_t>(unit->MapY()))
            .S16(kSyncDestX, unit->destX)
            .S16(kSyncDestY, unit->destY)
            .S32(kSyncContainer, unit->containerId)
            .S32(kSyncMovesLeft, unit->movesLeft)
            .U8(kSyncRouteStep, unit->routeStep)
            .S32(kSyncUnitFlags, unit->unitFlags)
            .S32(kSyncActivity, unit->activity);
        // A record that could not be built is left out, and the walk goes on with the other units.
        if (command.ok()) AppendCommand(command.data());
    });
    PurgeCommands(kCommandIdCounter);
    size_t counters = 0;
    int32_t* counter = GetThingIdCounters(&counters);
    // The size GetThingIdCounters reports is in bytes, hence the multiplication. The test makes
    // sure a counter for the player is there before it is read.
    if (counter != nullptr && counters >= kIdCreators * sizeof(int32_t)) {
        CommandBuilder command(kCommandIdCounter, player);
        // The counter goes along so that the receiving machine holds the same value for this
        // player's ids as the sender.
        command.S32(kIdCounterValue, counter[player]);
        PrependCommand(command.data());
    } else {
        CountAnomaly();
    }
    PurgeCommands(kCommandMapView);
    {
        CommandBuilder command(kCommandMapView, player);
        command.S32(kMapViewZoom, g_local_view.zoom)
            .S16(kMapViewX, g_local_view.x)
            .S16(kMapViewY, g_local_view.y);
        PrependCommand(command.data());
    }
    if (!IsComputerPlayer(player)) {
        PurgeCommands(kCommandTurnTime);
        CommandBuilder command(kCommandTurnTime, player);
        command.S32(kTurnTimeSeconds, g_turn_time_used);
        PrependCommand(command.data());
    }
}

// --- handlers ---

int ApplyBuildUnitCommand(int mode, uint8_t* command) {
    // Runs in two steps. Mode 1 marks the building and takes the price; any other mode frees the
    // building and creates the unit. The step that creates does not charge, so the price is taken
    // only in mode 1.
    const int player = GetCommandPlayer(command);
    const int unit_class = LoadS16(command + kBuildUnitClass);
    const int level = LoadS16(command + kBuildUnitLevel);
    Building* building = nullptr;
    const int guard = CheckOrderRecord(player, unit_class, level,
                                       LoadS32(command + kBuildUnitBuilding), &building);
    if (guard != 0) return guard;
    if (building != nullptr) SetOrderNibble(building, unit_class + 1);
    if (mode == 1) {
        if (building != nullptr) {
            // The nibble tells only the class on order, so the level is kept beside it.
            // CancelOrReplaceOrder updates both when it replaces the order.
            building->orderLevel = static_cast<uint8_t>(level);
            ChargeColony(AsColony(FindThingById(building->containerId)), player, unit_class, level,
                         -1);
        }
        // No unit exists yet in this step, so the answer is -1 although the order was accepted.
        return -1;
    }
    // The order is finished, so the building is freed before the unit is created. It stays free
    // even when the creation fails below.
    if (building != nullptr) SetOrderNibble(building, 0);
    Unit* unit = CreateUnitAt(player, unit_class, level, LoadS16(command + kBuildUnitX),
                              LoadS16(command + kBuildUnitY), LoadS32(command + kBuildUnitId),
                              LoadS32(command + kBuildUnitContainer));
    if (unit == nullptr) return -1;
    // A build record has no name or skill fields, so a leader made this way gets a default name
    // and its skills from InitSkills. Without a default name the name field is left alone.
    if (unit_class == kUnitClassLeader) {
        const char* name = PickDefaultLeaderName(player);
        if (name != nullptr) CopyName(reinterpret_cast<uint8_t*>(unit->name), name);
        unit->InitSkills();
    }
    return unit->GetId();
}

// Follows the same two steps as the build handler, but the leader's name and skills come from the
// record, as the recruiting player chose them.
int ApplyRecruitLeaderCommand(int mode, uint8_t* command) {
    const int player = GetCommandPlayer(command);
    const int level = LoadS16(command + kRecruitLevel);
    Building* building = nullptr;
    const int guard = CheckOrderRecord(player, kUnitClassLeader, level,
                                       LoadS32(command + kRecruitBuilding), &building);
    if (guard != 0) return guard;
    if (building != nullptr) SetOrderNibble(building, kUnitClassLeader + 1);
    if (mode == 1) {
        if (building != nullptr) {
            ChargeColony(AsColony(FindThingById(building->containerId)), player, kUnitClassLeader,
                         level, -1);
        }
        return -1;
    }
    if (building != nullptr) SetOrderNibble(building, 0);
    Unit* unit = CreateUnitAt(player, kUnitClassLeader, level, LoadS16(command + kRecruitX),
                              LoadS16(command + kRecruitY), LoadS32(command + kRecruitId),
                              LoadS32(command + kRecruitContainer));
    // CreateUnitAt makes a Leader for this class, so the cast gives null only when no unit was
    // created.
    auto* leader = dynamic_cast<Leader*>(unit);
    if (leader == nullptr) return -1;
    TakeName(leader, command + kRecruitName);
    // The record holds skill 1 with an offset added. A byte equal to the offset gives 0; a smaller
    // one would go negative and wrap in the byte field, so it is counted and stored as 0.
    const int skill1 = command[kRecruitSkill1] - kLeaderSkill1Offset;
    if (skill1 < 0) CountAnomaly();
    leader->skills[0] = command[kRecruitSkill0];
    leader->skills[1] = static_cast<uint8_t>(skill1 < 0 ? 0 : skill1);
    // Skill i lies at byte i - 1 after kRecruitSkill1, so skill 2 is read from offset 1. Skills 0
    // and 1 were handled above.
    for (int i = 2; i < kLeaderSkills; ++i)
        leader->skills[i] = command[kRecruitSkill1 + i - 1];
    return leader->GetId();
}

int ApplyRemoveThingCommand(int mode, uint8_t* command) {
    if (mode != 2) return 0;
    const int32_t id = LoadS32(command + kRemoveThingId);
    Thing* thing = FindThingById(id);
    // A thing already gone is not counted as an anomaly, while a thing of another owner is.
    if (thing == nullptr) return -1;
    if (thing->owner != GetCommandPlayer(command)) {
        CountAnomaly();
        return -1;
    }
    // A holder is not removed from under what it holds.
    bool holds = false;
    // Looks at every registered thing for one whose direct holder is this id. Removing a holder
    // would leave its contents pointing at an id that can no longer be found.
    ForEachThing([&](Thing* other) { holds = holds || other->containerId == id; });
    if (holds) {
        CountAnomaly();
        return -1;
    }
    // The id is taken out of the registry first, so no lookup can return the thing while it is
    // being deleted. The pointer fetched above is still good for the call that follows.
    UnregisterThing(id);
    thing->Delete(kDeleteFreesSlot);
    return 0;
}

int ApplyMoveCommand(int, uint8_t* command) {
    ShowAdvisorMessage(16);
    const int32_t x = LoadS16(command + kMoveX);
    const int32_t y = LoadS16(command + kMoveY);
    if (x < 0 || y < 0) return -1;
    const int player = GetCommandPlayer(command);
    const int32_t id = LoadS32(command + kMoveUnitId);
    Unit* unit = AsUnit(FindThingById(id));
    if (unit == nullptr || unit->owner != player) {
        CountAnomaly();
        return -1;
    }
    // The activity is in the low four bits. A direct move ends a route: the clear command is
    // queued, and the mask 0x1F drops the three highest flag bits, so 0xE3 becomes 0x03.
    if ((unit->activity & 0x0F) == kActivityFollowRoute) {
        if (GameData* data = GetGameData()) data->SendClearRouteCommand(player, id);
        unit->unitFlags = static_cast<uint8_t>(unit->unitFlags & 0x1F);
    }
    unit->destX = static_cast<int16_t>(x);
    unit->destY = static_cast<int16_t>(y);
    unit->SetMovingFor(17, 1);
    // The heading is taken from where the unit stands now towards the target. A unit at (100, 100)
    // sent to (200, 100) has the delta (100, 0) and faces east, which is 64.
    unit->heading = static_cast<uint8_t>(HeadingFromDelta(x - unit->MapX(), y - unit->MapY()));
    return 0;
}

int ApplyMoveStepCommand(int mode, uint8_t* command) {
    if (mode != 1) return 0;
    Unit* unit = AsUnit(FindThingById(LoadS32(command + kMoveStepUnitId)));
    const int budget = LoadS16(command + kMoveStepBudget);
    // The budget is a signed field, so a record can hold a negative one. It is refused here and
    // never reaches MoveStep.
    if (unit == nullptr || unit->owner != GetCommandPlayer(command) || budget < 0) {
        CountAnomaly();
        return -1;
    }
    return unit->MoveStep(budget);
}

int ApplyUnitSyncCommand(int mode, uint8_t* command) {
    if (mode != 1) return 0;
    const int32_t id = LoadS32(command + kSyncUnitId);
    Unit* unit = AsUnit(FindThingById(id));
    if (unit == nullptr || unit->owner != GetCommandPlayer(command)) {
        CountAnomaly();
        return -1;
    }
    const int32_t x = LoadS16(command + kSyncX);
    const int32_t y = LoadS16(command + kSyncY);
    const int32_t container = LoadS32(command + kSyncContainer);
    const int32_t flags = LoadS32(command + kSyncUnitFlags);
    const int32_t activity = LoadS32(command + kSyncActivity);
    // A holder must exist, must not be the unit itself and must not lie inside the unit, since
    // that would close the chain of holders into a ring. The comparison with 0 also refuses the -1
    // that IsContainedIn gives for a thing that is not registered.
    const bool holder_ok =
        container == kNoThing || (container != id && FindThingById(container) != nullptr &&
                                  IsContainedIn(id, container) == 0);
    // Flags and activity travel in 32 bits but are stored in bytes, so values outside 0 to 255 are
    // refused and not cut. All tests come before the first write, so a bad record changes nothing.
    if (!ValidMapPoint(x, y) || !holder_ok || flags < 0 || flags > 0xFF || activity < 0 ||
        activity > 0xFF) {
        CountAnomaly();
        return -1;
    }
    unit->x = x * 65536;
    unit->y = y * 65536;
    unit->destX = static_cast<int16_t>(x);
    unit->destY = static_cast<int16_t>(y);
    unit->containerId = container;
    unit->movesLeft = LoadS32(command + kSyncMovesLeft);
    unit->routeStep = command[kSyncRouteStep];
    unit->unitFlags = static_cast<uint8_t>(flags);
    unit->activity = static_cast<uint8_t>(activity);
    return 0;
}

int ApplyIdCounterCommand(int mode, uint8_t* command) {
    if (mode != 1) return 0;
    const int player = GetCommandPlayer(command);
    const int32_t value = LoadS32(command + kIdCounterValue);
    GameData* data = GetGameData();
    size_t size = 0;
    int32_t* counters = data != nullptr ? data->GetThingIdCounters(&size) : nullptr;
    // A counter below 1 or above 16777215 is refused, and the size in bytes must cover all
    // creators before the player's entry is written.
    if (!ValidPlayer(player) || value < 1 || value > kMaxIdCounter || counters == nullptr ||
        size < kIdCreators * sizeof(int32_t)) {
        CountAnomaly();
        return -1;
    }
    counters[player] = value;
    return 0;
}

namespace {

// Answers 0 in every case. A thing that is gone is passed over quietly, because it may have been
// removed after the rename was queued; a thing that is no unit or has another owner is counted.
int Rename(uint8_t* command, bool leader_kind) {
    Thing* thing = FindThingById(LoadS32(command + kRenameThingId));
    if (thing == nullptr) return 0;
    Unit* unit = AsUnit(thing);
    if (unit == nullptr || unit->owner != GetCommandPlayer(command)) {
        CountAnomaly();
        return 0;
    }
    // The leader rename names any unit it is given, counted.
    if (leader_kind && unit->unitClass != kUnitClassLeader) CountAnomaly();
    TakeName(unit, command + kRenameName);
    return 0;
}

}  // namespace

int ApplyRenameLeaderCommand(int, uint8_t* command) {
    return Rename(command, true);
}

int ApplyRenameUnitCommand(int, uint8_t* command) {
    return Rename(command, false);
}

int ApplyMapViewCommand(int mode, uint8_t* command) {
    if (mode != 1) return 0;
    const int player = GetCommandPlayer(command);
    // The player number indexes g_views below, so it has to be checked before the record is
    // stored.
    if (!ValidPlayer(player)) {
        CountAnomaly();
        return -1;
    }
    g_views[player] = {LoadS32(command + kMapViewZoom), LoadS16(command + kMapViewX),
                       LoadS16(command + kMapViewY)};
    return 0;
}

// Changes skills 0 to 4 of a leader the issuer owns. Those are all the record carries, and any
// later skill keeps its value.
int ApplyLeaderSkillsCommand(int, uint8_t* command) {
    Leader* leader = AsLeader(FindThingById(LoadS32(command + kSkillsLeaderId)));
    if (leader == nullptr || leader->owner != GetCommandPlayer(command)) {
        CountAnomaly();
        return 0;
    }
    // Uses the same offset as the recruit record, with the same floor of 0 for a byte that is too
    // small.
    const int skill1 = command[kSkillsSkill1] - kLeaderSkill1Offset;
    if (skill1 < 0) CountAnomaly();
    leader->skills[0] = command[kSkillsSkill0];
    leader->skills[1] = static_cast<uint8_t>(skill1 < 0 ? 0 : skill1);
    // Skill 4 is read from byte 3 after kSkillsSkill1, the last byte RequestSetLeaderSkills
    // writes.
    for (int i = 2; i <= 4; ++i)
        leader->skills[i] = command[kSkillsSkill1 + i - 1];
    return 0;
}

}  // namespace vantor
