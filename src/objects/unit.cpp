// The Unit and Leader operations: their numbers from the unit-type table,
// what they carry, their activity and orders, refilling moves, carrying out
// standing orders, the move step and the move orders; and the helpers the
// movement, transfer and battle rules share.
#include "objects/unit.hpp"
#include "objects/thing_kinds.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ai/computer_players.hpp"
#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "base/int_sqrt.hpp"
#include "base/random.hpp"
#include "base/string_table.hpp"
#include "battle/unit_removal.hpp"
#include "battle/village_attitudes.hpp"
#include "objects/building_placement.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/display_flags.hpp"
#include "objects/explored_area.hpp"
#include "objects/game_data.hpp"
#include "objects/movement.hpp"
#include "objects/path_search.hpp"
#include "objects/player_notices.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "rules/advisor_flags.hpp"
#include "rules/messages.hpp"
#include "rules/players.hpp"
#include "rules/state_sections.hpp"

namespace vantor {
namespace {

// Longest walk of a container chain or of nested contents: every thing
// holds one pool slot, so a longer walk can only go round a cycle.
constexpr int kMaxChainSteps = kThingSlots;
// Nesting deeper than this is taken for a cycle by the recursive sums.
constexpr int kMaxNesting = 64;

constexpr int kAbilityFasterShips = 6;
constexpr int kAbilityFasterUnits = 5;
constexpr int kAdvisorMoveOrder = 16;
// Only the first round of MoveToFreeSpot tests for other things nearby, so when it turned a spot
// down the second round takes the first passable one.
constexpr int kFreeSpotRounds = 52;
constexpr int kFreeSpotClearance = 10;
constexpr int kStepLength = 5;  // map units per step at most
// Ships keep this far from an impassable side of their tile.
constexpr int kCoastNear = 50;
constexpr int kCoastFar = 78;
// The stop lines lie just inside the coast bands: 51 is no longer below kCoastNear and 77 no
// longer above kCoastFar, so a ship pushed back to them is not caught by the same coast test
// again.
constexpr int kCoastStopNear = 51;
constexpr int kCoastStopFar = 77;
constexpr int kExploreLow = 2;
constexpr int kExploreHigh = 253;
constexpr int kMaxExperience = 255;
constexpr int kMaxSkill = 255;
constexpr int kLeaderNames = 10;

// Moving-flag reasons (which caller set or cleared it).
constexpr int kReasonInHolder = 4;
constexpr int kReasonNoOrders = 5;
constexpr int kReasonExplore = 6;
constexpr int kReasonRoute = 7;
constexpr int kReasonSearching = 8;
constexpr int kReasonTurnEnd = 9;
constexpr int kReasonMoveStep = 11;
constexpr int kReasonOrderMove = 12;

// Indexed by level. GainExperience promotes when a random number modulo the entry is below the
// experience, so at level 1 with entry 4 an experience of 1 gives one chance in four, and 4 or
// more makes it certain. An entry of 0 means no promotion.
constexpr int kPromotionChance[kMaxTypeLevel] = {0, 4, 7, 12, 17};
constexpr int kNativePromotionChance[kMaxTypeLevel] = {0, 3, 6, 10, 15};

bool IsPlayerSlot(int player) {
    return player >= 0 && player < kPlayerSlots;
}

// A small negative coordinate also lands in tile 0, so callers that may go below zero, such as
// MoveToFreeSpot and MoveStep, test the sign of the map units themselves and don't rely on the
// tile number.
int TileOf(int32_t map_units) {
    return map_units / kTileUnits;  // truncating towards zero
}

// Sets the integer half of a 16.16 coordinate, keeping the fraction.
int32_t WithIntegerPart(int32_t fixed, int32_t integer) {
    // The shift is done on unsigned values because shifting a negative integer part as a signed
    // number is not portable. The low 16 bits come through untouched, so a thing set to a new spot
    // keeps its sub-unit offset.
    return static_cast<int32_t>((static_cast<uint32_t>(integer) << 16) |
                                (static_cast<uint32_t>(fixed) & 0xFFFFu));
}

// --- the heading table ---

// Entry (ax, ay): the angle of (ax, ay) from the x axis towards the y axis
// in 256ths of a turn, scaled so that a right angle stays below 64.
uint8_t g_heading_table[64][64];
bool g_heading_ready = false;

// Filled on the first call of HeadingFromDelta. Equal sides give 45 degrees, 31.75 before rounding
// down, so 31; a right angle gives 63.5, so 63. Entry (0, 0) is 0 because atan2 of two zeros is 0.
void BuildHeadingTable() {
    for (int ax = 0; ax < 64; ++ax) {
        for (int ay = 0; ay < 64; ++ay) {
            const double angle = std::atan2(static_cast<double>(ay), static_cast<double>(ax));
            int value = static_cast<int>(std::floor(angle * 127.0 / 3.14159265358979323846));
            g_heading_table[ax][ay] = static_cast<uint8_t>(std::clamp(value, 0, 63));
        }
    }
    g_heading_ready = true;
}

// --- recursive sums with a depth guard against container cycles ---

int g_nesting = 0;

// Put one on the stack at the top of a recursive sum and test ok before going deeper. The
// destructor lowers the counter even when ok is false, so the count stays balanced on each way
// out. GetTotalLoad and GetLaborWithCargo share the one counter, which is why it sits outside
// both.
struct NestingGuard {
    bool ok;
    NestingGuard() : ok(++g_nesting <= kMaxNesting) {
        if (!ok) CountAnomaly();
    }
    ~NestingGuard() { --g_nesting; }
};

// --- the default leader names ---

std::string g_leader_names[kLeaderNames];
bool g_leader_names_loaded = false;

// --- the leader's experience steps ---

// The number of steps reached with x experience: step n costs 3n + 2.
int LeaderSteps(int64_t x) {
    // The running totals are 5, 13, 24, 38 and so on. With 4 experience no step is reached, with 5
    // to 12 one, with 13 two; a total equal to x counts as reached.
    int steps = 0;
    int64_t total = 0;
    for (int n = 1;; ++n) {
        total += 3 * n + 2;
        if (total > x) return steps;
        ++steps;
    }
}

// Counts the thing itself if it is a unit of class 3, 4 or 5, then goes down into the units whose
// container is id. The first thing may be a colony or another holder, which adds nothing itself.
// The counters are added to and not cleared, so the callers must start them at zero.
void CountMilitaryAt(Thing* thing, int32_t id, int* count3, int* count4, int* count5, int depth) {
    if (depth > kMaxNesting) {
        CountAnomaly();
        return;
    }
    if (Unit* unit = AsUnit(thing)) {
        switch (unit->unitClass) {
            case 3:
                ++*count3;
                break;
            case 4:
                ++*count4;
                break;
            case 5:
                ++*count5;
                break;
            default:
                break;
        }
    }
    // Without this stop, an unregistered thing would match each unit that lies free on the map,
    // since those have kNoThing as their container too.
    if (id == kNoThing) return;
    const ThingListEntry* list = GetThingList();
    for (int i = 0; i < GetThingCount(); ++i) {
        Thing* inner = list[i].thing;
        if (list[i].id == kThingHole || inner == nullptr) continue;
        if (inner->kind != kKindUnit || inner->containerId != id) continue;
        CountMilitaryAt(inner, list[i].id, count3, count4, count5, depth + 1);
    }
}

// Marks tile (x, y) explored for the owner; a tile built on makes the whole
// footprint of its building explored. Whether it was new to the owner.
bool ExploreTile(GameData* data, int owner, int x, int y) {
    // An explored tile ends the work here, so the building lookup below runs once per owner and
    // tile, when the tile is first uncovered.
    if (IsExploredBy(owner, x, y)) return false;
    data->SetTileExplored(owner, x, y);
    AddToExploredArea(x, y);
    if ((GetTileMarks(x, y) & kTileOccupied) != 0) {
        Building* building = FindBuildingAt(x, y);
        // A row of -1 stands both for a tile marked occupied with no building found and for a
        // building whose type and level have no table row; either way the tile itself stays
        // explored and just the footprint is skipped.
        const int row =
            building != nullptr ? FindBuildingType(building->buildingType, building->level) : -1;
        if (row < 0) {
            CountAnomaly();
        } else {
            const BuildingType& type = GetBuildingTypes(TypeTable::Nations)[row];
            const int bx = TileOf(building->MapX());
            const int by = TileOf(building->MapY());
            for (int i = 0; i < type.width; ++i) {
                for (int j = 0; j < type.height; ++j)
                    data->SetTileExplored(owner, bx + i, by + j);
            }
        }
    }
    return true;
}

// Uncovers the 3 x 3 tiles around a tile the unit entered; issues one
// explore command when anything was new. Owners outside the player slots
// explore nothing.
void ExploreAroundTile(Unit* unit, int tx, int ty) {
    GameData* data = GetGameData();
    const int owner = unit->owner;
    if (data == nullptr) return;
    if (!IsPlayerSlot(owner)) {
        CountAnomaly();
        return;
    }
    // ExploreTile does the marking as well as the test, so the loop must visit all nine tiles and
    // may not stop at the first new one.
    bool any = false;
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            const int x = tx + dx;
            const int y = ty + dy;
            if (x < kExploreLow || x > kExploreHigh || y < kExploreLow || y > kExploreHigh) {
                continue;
            }
            if (ExploreTile(data, owner, x, y)) any = true;
        }
    }
    if (!any) return;
    LastExploringUnit() = unit->GetId();
    // The command carries just the centre tile. It is issued once per entered tile, and not at all
    // when the nine tiles brought nothing new, which keeps a unit walking over known land from
    // filling the queue.
    CommandBuilder command(kCommandExplore, owner);
    command.U8(4, static_cast<uint8_t>(tx)).U8(5, static_cast<uint8_t>(ty));
    if (command.ok()) AppendCommand(command.data());
    InvalidateMapLabels();
}

// Looks the route up by unit id and the same purpose that OrderMoveWithOptions gives its path
// request. The result is null while no route exists, so callers must test it.
UnitRoute* FollowedRoute(Unit* unit) {
    return FindUnitRoute(unit->GetId(), kRoutePurposeUnit);
}

// x goes into the low 16 bits and y into the high 16. The masks keep a negative x from spreading
// its sign bits over y.
uint32_t PackPoint(int32_t x, int32_t y) {
    return (static_cast<uint32_t>(x) & 0xFFFFu) | ((static_cast<uint32_t>(y) & 0xFFFFu) << 16);
}

}  // namespace

// --- helpers ---

int HeadingFromDelta(int32_t dx, int32_t dy) {
    if (!g_heading_ready) BuildHeadingTable();
    // Widened to 64 bits before the sign is turned, because the lowest 32-bit value has no
    // positive counterpart in 32 bits.
    int64_t ax = dx < 0 ? -int64_t{dx} : dx;
    int64_t ay = dy < 0 ? -int64_t{dy} : dy;
    // Both sides are halved together until they fit the table, which keeps their ratio nearly the
    // same: (100, 100) becomes (50, 50).
    while (ax > 63 || ay > 63) {
        ax >>= 1;
        ay >>= 1;
    }
    // The four quadrants are joined into one circle from 0 to 255, which fits the heading byte: 0
    // points to negative y, 64 to positive x, 127 to positive y and 191 to negative x. For (100,
    // 100) the entry is 31 and the heading 95. A zero difference gives 64.
    const int t = g_heading_table[ax][ay];
    if (dx >= 0 && dy >= 0) return 64 + t;
    if (dx >= 0) return 63 - t;
    if (dy >= 0) return 191 - t;
    return 192 + t;
}

// Walks up the container chain of thing_id and returns 1 as soon as container_id turns up at any
// depth, 0 when the chain ends or breaks, and -1 when the thing itself does not exist. A caller
// that tests for non-zero would take -1 for yes.
int IsContainedIn(int32_t container_id, int32_t thing_id) {
    Thing* thing = LookupThing(thing_id);
    if (thing == nullptr) {
        CountAnomaly();
        return -1;
    }
    int32_t holder_id = thing->containerId;
    for (int steps = 0; holder_id != kNoThing; ++steps) {
        if (holder_id == container_id) return 1;
        if (steps >= kMaxChainSteps) {
            CountAnomaly();
            return 0;
        }
        Thing* holder = LookupThing(holder_id);
        if (holder == nullptr) {
            CountAnomaly();
            return 0;
        }
        holder_id = holder->containerId;
    }
    return 0;
}

// Adds to the caller's counters, so several things can be summed into one set;
// CountMilitaryUnitsIn below overwrites them instead. Any counter may be null.
void CountMilitaryUnitsRecursive(Thing* thing, int32_t id, int* count3, int* count4, int* count5) {
    int local3 = 0;
    int local4 = 0;
    int local5 = 0;
    CountMilitaryAt(thing, id, &local3, &local4, &local5, 0);
    if (count3 != nullptr) *count3 += local3;
    if (count4 != nullptr) *count4 += local4;
    if (count5 != nullptr) *count5 += local5;
}

// A colony directly holding two class 3 units and one class 5 unit, themselves empty, sets 2, 0
// and 1 and returns 3. If the thing is itself a unit of these classes it is counted too. A null
// thing sets the counters to zero and returns 0.
int CountMilitaryUnitsIn(Thing* thing, int* count3, int* count4, int* count5) {
    int local3 = 0;
    int local4 = 0;
    int local5 = 0;
    if (thing != nullptr) CountMilitaryAt(thing, thing->GetId(), &local3, &local4, &local5, 0);
    if (count3 != nullptr) *count3 = local3;
    if (count4 != nullptr) *count4 = local4;
    if (count5 != nullptr) *count5 = local5;
    return local3 + local4 + local5;
}

// Tries offsets of 75 and then 150 map units around the thing, starting at the negative corner,
// and takes the first spot that is on the map, passable and, in the first round, not close to
// another thing. Returns 1 when the thing was moved. On 0 its position is unchanged.
int MoveToFreeSpot(Thing* thing) {
    GameData* data = GetGameData();
    if (thing == nullptr || data == nullptr) return 0;
    // Things that are not units have no movement class of their own to ask for here, so their
    // spots are judged as class 1.
    const int movement_class = AsUnit(thing) != nullptr ? thing->GetMovementClass() : 1;
    for (int round = 0; round < kFreeSpotRounds; ++round) {
        bool rejected = false;
        for (int d : {75, 150}) {
            for (int ox = -d; ox <= d; ox += d) {
                for (int oy = -d; oy <= d; oy += d) {
                    const int32_t px = thing->MapX() + ox;
                    const int32_t py = thing->MapY() + oy;
                    const int tx = TileOf(px);
                    const int ty = TileOf(py);
                    if (px < 0 || py < 0 || !IsOnMap(tx, ty)) continue;
                    const int terrain = data->GetTileTerrain(tx, ty);
                    if (GetMovementCost(movement_class, 0, 0, terrain) >= kImpassableMoveCost) {
                        continue;
                    }
                    // The last corner of the outer ring is taken even when something stands there.
                    // It serves as a fallback within the first round, provided its terrain is
                    // passable.
                    const bool last = ox == 150 && oy == 150;
                    if (round == 0 && !last &&
                        data->FindThingWithin(px, py, kFreeSpotClearance) != kNoThing) {
                        rejected = true;
                        continue;
                    }
                    thing->x = WithIntegerPart(thing->x, px);
                    thing->y = WithIntegerPart(thing->y, py);
                    // The destination moves along with the unit; otherwise it would differ from
                    // the new position and the next MoveStep would walk the unit away again.
                    if (Unit* unit = AsUnit(thing)) {
                        unit->destX = static_cast<int16_t>(px);
                        unit->destY = static_cast<int16_t>(py);
                    }
                    return 1;
                }
            }
        }
        // Nothing was turned down for being occupied, so all candidates were off the map or
        // impassable and another round would find the same.
        if (!rejected) break;
    }
    return 0;
}

// Climbs from unit to unit and stops below the first holder that is not a unit: for a unit carried
// by a leader who stands in a colony the answer is the leader. A thing no unit carries gets its
// own id back.
int32_t GetOutermostUnitCarrier(int32_t id) {
    Thing* thing = LookupThing(id);
    if (thing == nullptr) {
        CountAnomaly();
        return kNoThing;
    }
    int32_t carrier = id;
    for (int steps = 0; thing->containerId != kNoThing; ++steps) {
        Thing* holder = LookupThing(thing->containerId);
        if (holder == nullptr || AsUnit(holder) == nullptr) break;
        if (steps >= kMaxChainSteps) {
            CountAnomaly();
            break;
        }
        carrier = thing->containerId;
        thing = holder;
    }
    return carrier;
}

// Keeps a carried unit from having a larger share of its turn left than its outermost carrier.
// With 3000 of 12000 moves left on the carrier, a unit with an allowance of 8000 may keep 2000:
// one with 5000 drops to 2000, one with 1500 is left alone. Nothing happens when the outermost
// holder is not a unit.
void ScaleMovesToCarrier(int32_t id) {
    Unit* unit = AsUnit(LookupThing(id));
    if (unit == nullptr) return;
    const int32_t outermost = unit->GetOutermostId();
    if (outermost == kNoThing || outermost == unit->GetId()) return;
    Unit* holder = AsUnit(LookupThing(outermost));
    if (holder == nullptr) return;
    const int32_t holder_allowance = holder->GetMovesPerTurn();
    if (holder_allowance <= 0) {
        CountAnomaly();  // a holder that never moves sets no limit
        return;
    }
    const int64_t limit =
        int64_t{holder->movesLeft} * int64_t{unit->GetMovesPerTurn()} / holder_allowance;
    if (limit < unit->movesLeft) {
        unit->movesLeft = static_cast<int32_t>(std::max<int64_t>(limit, 0));
        Notices().NextUnitCheck();
    }
}

// Copies the position of the outermost holder to a contained thing and returns 0, or -1 when the
// thing or that holder cannot be found. Buildings are left alone because they keep their own place
// on the map even when they belong to a colony.
int SyncWithCarrierPosition(int32_t id) {
    Thing* thing = LookupThing(id);
    if (thing == nullptr) {
        CountAnomaly();
        return -1;
    }
    if (thing->kind == kKindBuilding || thing->containerId == kNoThing) return 0;
    const int32_t outermost_id = thing->GetOutermostId();
    Thing* outermost = outermost_id != kNoThing ? LookupThing(outermost_id) : nullptr;
    if (outermost == nullptr) {
        CountAnomaly();
        return -1;
    }
    thing->x = WithIntegerPart(thing->x, outermost->MapX());
    thing->y = WithIntegerPart(thing->y, outermost->MapY());
    // Destination and position are made equal, so that a unit put ashore later counts as arrived
    // and does not head for a target from before it was loaded.
    if (Unit* unit = AsUnit(thing)) {
        unit->destX = static_cast<int16_t>(unit->MapX());
        unit->destY = static_cast<int16_t>(unit->MapY());
    }
    return 0;
}

// Halts a unit that follows a route, explores or has no activity, and returns 0 for it. A unit
// with another activity is not touched and its activity comes back, so a non-zero result means it
// was not stopped.
int StopUnit(Unit* unit) {
    if (unit == nullptr) {
        CountAnomaly();
        return 0;
    }
    const int activity = unit->GetActivity();
    auto halt = [unit](int reason) {
        unit->destX = static_cast<int16_t>(unit->MapX());
        unit->destY = static_cast<int16_t>(unit->MapY());
        return unit->SetMovingFor(reason, 0);
    };
    switch (activity) {
        case kActivityFollowRoute:
            if (GameData* data = GetGameData())
                data->SendClearRouteCommand(unit->owner, unit->GetId());
            // Clearing the orders matters as much as clearing the activity: with active orders and
            // no activity, ExecuteOrders would fetch the saved activity from the upper four bits,
            // and the unit would set off again. The mask 0xF0 keeps that saved one in place.
            unit->SetOrdersActive(0);
            unit->activity &= 0xF0;
            return halt(1);
        case kActivityExplore:
            unit->SetOrdersActive(0);
            unit->activity &= 0xF0;
            return halt(2);
        case kActivityNone:
            return halt(3);
        default:
            return activity;
    }
}

// The names are read from ten consecutive string keys on first use and kept until ResetUnitState.
// A missing text becomes an empty name, so the comparisons in PickDefaultLeaderName never meet a
// null.
void LoadLeaderNames() {
    if (g_leader_names_loaded) return;
    for (int i = 0; i < kLeaderNames; ++i) {
        const char* text = GetString(StringKey("LN0a") + static_cast<uint32_t>(i));
        g_leader_names[i] = text != nullptr ? text : "";
    }
    g_leader_names_loaded = true;
}

// Marks the default names this player's leaders already bear and draws one of the rest. The result
// points into g_leader_names or the string table, so copy it if it must outlive ResetUnitState.
const char* PickDefaultLeaderName(int player) {
    LoadLeaderNames();
    bool used[kLeaderNames] = {};
    int free_names = kLeaderNames;
    const ThingListEntry* list = GetThingList();
    for (int i = 0; i < GetThingCount(); ++i) {
        if (list[i].id == kThingHole || list[i].thing == nullptr) continue;
        auto* leader = dynamic_cast<Leader*>(list[i].thing);
        if (leader == nullptr || leader->kind != kKindUnit || leader->owner != player) continue;
        for (int n = 0; n < kLeaderNames; ++n) {
            // A name already marked is passed over, so two leaders with the same name lower
            // free_names just once and the count keeps matching the unmarked entries.
            if (used[n]) continue;
            if (strncmp(leader->name, g_leader_names[n].c_str(), kThingNameLength) == 0) {
                used[n] = true;
                --free_names;
                break;
            }
        }
    }
    // This must come before the draw: a range of zero has no valid result, and returning here also
    // leaves the game's random sequence where it was.
    if (free_names <= 0) return GetString(StringKey("LNDF"));
    // The number picks the r-th unused name. With names 0 and 3 taken and r = 2, the walk passes 1
    // and 2 and returns entry 4.
    int r = static_cast<int>(RandomRange(GetGameRandom(), static_cast<uint32_t>(free_names)));
    for (int n = 0; n < kLeaderNames; ++n) {
        if (used[n]) continue;
        if (r == 0) return g_leader_names[n].c_str();
        --r;
    }
    return GetString(StringKey("LNDF"));
}

// The subtraction is unsigned so that the lowest 32-bit value does not overflow; it has no
// positive counterpart and comes back unchanged, still negative.
int32_t AbsInt(int32_t n) {
    return n < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(n)) : n;
}

// Zero counts as positive, so the result is never 0.
int32_t SignOf(int32_t n) {
    return n < 0 ? -1 : 1;
}

// Reads no further than kMaxStringLength characters, so a longer or unterminated text gives that
// limit. Null gives 0.
int TextLength(const char* text) {
    if (text == nullptr) return 0;
    return static_cast<int>(strnlen(text, static_cast<size_t>(kMaxStringLength)));
}

// Puts the state kept between calls back to its start, so the names are read anew on the next use.
// The heading table stays, since its contents depend on nothing in the game.
void ResetUnitState() {
    for (std::string& name : g_leader_names)
        name.clear();
    g_leader_names_loaded = false;
    g_nesting = 0;
}

// --- GameData: units ---

int GameData::GetUnitInfo(int32_t id, UnitInfo* info) {
    Unit* unit = AsUnit(LookupThing(id));
    if (unit == nullptr || info == nullptr) return -1;
    info->owner = unit->owner;
    info->unitClass = unit->unitClass;
    info->level = unit->level;
    info->containerId = unit->containerId;
    info->x = static_cast<int16_t>(unit->MapX());
    info->y = static_cast<int16_t>(unit->MapY());
    info->destX = unit->destX;
    info->destY = unit->destY;
    info->heading = unit->heading;
    info->movesLeft = unit->movesLeft;
    // This is the plain table value for type and level. It leaves out the leader skill and the
    // player abilities that GetMovesPerTurn adds, so movesLeft can be above it.
    info->allowance = GetUnitTypeMoves(unit->owner, unit->unitClass, unit->level);
    return 0;
}

// Hands out a pointer into the unit itself, so that the caller can change the moves. It must not
// be kept beyond the life of the unit, and is null when the id is no unit.
int32_t* GameData::GetUnitMovesLeft(int32_t id) {
    Unit* unit = AsUnit(LookupThing(id));
    return unit != nullptr ? &unit->movesLeft : nullptr;
}

int GameData::GetUnitDestination(int32_t id, int32_t* x, int32_t* y) {
    Unit* unit = AsUnit(LookupThing(id));
    if (unit == nullptr) return -1;
    if (x != nullptr) *x = unit->destX;
    if (y != nullptr) *y = unit->destY;
    return 0;
}

void GameData::UpdateThingsAtTurnEnd() {
    const ThingListEntry* list = GetThingList();
    for (int i = 0; i < GetThingCount(); ++i) {
        if (list[i].id == kThingHole || list[i].id == kNoThing || list[i].thing == nullptr)
            continue;
        Thing* thing = list[i].thing;
        // The refill comes before the repair below, so a ship in a colony gets the moves that go
        // with its damage before this turn's repair.
        thing->RefillMoves();
        Unit* unit = AsUnit(thing);
        if (unit == nullptr) continue;
        if (unit->damage > 0) {
            const int32_t outermost = unit->GetOutermostId();
            // Damage goes down by one per turn, and just while the outermost holder is a colony,
            // so units aboard a ship or under a leader in that colony recover as well.
            Thing* holder =
                outermost != kNoThing && outermost != list[i].id ? LookupThing(outermost) : nullptr;
            if (holder != nullptr && holder->kind == kKindColony) --unit->damage;
        }
        // Exploring lasts for one turn unless kUnitKeepOrders is set. The orders stay active, so
        // the next ExecuteOrders goes on with the saved activity, or clears the orders when there
        // is none.
        if (unit->GetActivity() == kActivityExplore && (unit->unitFlags & kUnitKeepOrders) == 0) {
            unit->activity &= 0xF0;
        }
    }
}

void GameData::ClearAllUnitsMoving() {
    const ThingListEntry* list = GetThingList();
    for (int i = 0; i < GetThingCount(); ++i) {
        if (list[i].id == kThingHole || list[i].thing == nullptr) continue;
        if (Unit* unit = AsUnit(list[i].thing)) unit->SetMovingFor(kReasonTurnEnd, 0);
    }
}

void GameData::RemoveMarkedUnits() {
    // Destroying a ship takes what it carries out of the list too, so the
    // marked ids are collected first and each is looked up again before it
    // is destroyed.
    std::vector<int32_t> marked;
    const ThingListEntry* list = GetThingList();
    for (int i = 0; i < GetThingCount(); ++i) {
        if (list[i].id == kThingHole || list[i].thing == nullptr) continue;
        Unit* unit = AsUnit(list[i].thing);
        if (unit != nullptr && (unit->unitFlags & kUnitRemove) != 0) marked.push_back(list[i].id);
    }
    for (int32_t id : marked) {
        if (Unit* unit = AsUnit(LookupThing(id))) unit->Destroy();
    }
}

// --- the saved records ---

int Unit::Write(ByteWriter& out) {
    // The order and width of these fields are the saved format, and Read must take them back in
    // exactly the same order. The activity byte holds the current and the saved activity together.
    // The result is the number of bytes written, the part of Thing included.
    int count = Thing::Write(out);
    const size_t start = out.size();
    WriteNameField(out, name, sizeof(name));
    out.U8(unitClass);
    out.U8(level);
    out.S16BE(destX);
    out.S16BE(destY);
    out.S32BE(movesLeft);
    out.U8(routeStep);
    out.U8(experience);
    out.U8(damage);
    out.U8(unitFlags);
    out.U8(activity);
    return count + static_cast<int>(out.size() - start);
}

int Unit::Read(ByteReader& in) {
    int count = Thing::Read(in);
    const size_t start = in.position();
    ReadTextField(in, name, sizeof(name));
    unitClass = in.U8();
    level = in.U8();
    destX = in.S16BE();
    destY = in.S16BE();
    movesLeft = in.S32BE();
    routeStep = in.U8();
    experience = in.U8();
    damage = in.U8();
    unitFlags = in.U8();
    activity = in.U8();
    return count + static_cast<int>(in.position() - start);
}

// The skills go second, first, third, fourth, fifth, then the sixth.
constexpr int kLeaderSkillOrder[kLeaderSkills] = {1, 0, 2, 3, 4, 5};

// A leader's record is a unit record followed by the skill bytes. Write and Read both go through
// kLeaderSkillOrder, so a change to that table keeps them matching each other but makes existing
// records load into the wrong skills.
int Leader::Write(ByteWriter& out) {
    int count = Unit::Write(out);
    const size_t start = out.size();
    for (const int skill : kLeaderSkillOrder)
        out.U8(skills[skill]);
    return count + static_cast<int>(out.size() - start);
}

int Leader::Read(ByteReader& in) {
    int count = Unit::Read(in);
    const size_t start = in.position();
    for (const int skill : kLeaderSkillOrder)
        skills[skill] = in.U8();
    return count + static_cast<int>(in.position() - start);
}

// --- Unit: numbers and contents ---

const char* Unit::GetTypeName() {
    // Type names sit under consecutive string keys, one per class. A class beyond the last would
    // run into foreign keys, so it gets the name of class 0.
    if (unitClass > kMaxUnitClass) {
        CountAnomaly();
        return GetString(StringKey("Aula"));
    }
    return GetString(StringKey("Aula") + unitClass);
}

const char* Unit::GetName() {
    if (unitClass == kUnitClassShip) return name;
    return GetTypeName();
}

const char* Unit::GetKindText() {
    return GetString(StringKey("LN2a"));
}

int32_t Unit::GetCapacity() {
    // Ships of computer players get a fixed capacity whatever their type and level. All others
    // depend on the table, and a type without a row can carry nothing.
    if (unitClass == kUnitClassShip && IsComputerPlayer(owner)) return 10000;
    const UnitType* row = GetUnitTypeRow(unitClass, level);
    return row != nullptr ? row->capacity : 0;
}

int32_t Unit::GetOwnLoad() {
    const UnitType* row = GetUnitTypeRow(unitClass, level);
    return row != nullptr ? row->loadSize : 0;
}

// Own load plus the total load of each thing directly inside, whose own call adds its contents in
// turn. Beyond the nesting limit just the own load counts, so a container cycle ends with a finite
// sum.
int32_t Unit::GetTotalLoad() {
    NestingGuard guard;
    int64_t total = GetOwnLoad();
    if (!guard.ok) return static_cast<int32_t>(total);
    const int32_t own_id = GetId();
    // Things lying free on the map have kNoThing as their container, so an unregistered unit would
    // otherwise add up all of them as its cargo.
    if (own_id == kNoThing) return static_cast<int32_t>(total);
    const ThingListEntry* list = GetThingList();
    for (int i = 0; i < GetThingCount(); ++i) {
        if (list[i].id == kThingHole || list[i].thing == nullptr) continue;
        if (list[i].thing->containerId == own_id) total += list[i].thing->GetTotalLoad();
    }
    return static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

int32_t Unit::GetCargoLoad() {
    return GetTotalLoad() - GetOwnLoad();
}

int32_t Unit::GetOwnLabor() {
    return GetLaborValue();
}

int32_t Unit::GetLaborWithCargo() {
    NestingGuard guard;
    int64_t total = GetOwnLabor();
    // Labor of the contents is added for ships and leaders alone; a unit of another class reports
    // its own value even if something is inside it.
    if (!guard.ok || (unitClass != kUnitClassShip && unitClass != kUnitClassLeader)) {
        return static_cast<int32_t>(total);
    }
    const int32_t own_id = GetId();
    if (own_id == kNoThing) return static_cast<int32_t>(total);
    const ThingListEntry* list = GetThingList();
    for (int i = 0; i < GetThingCount(); ++i) {
        if (list[i].id == kThingHole || list[i].thing == nullptr) continue;
        if (list[i].thing->containerId == own_id) total += list[i].thing->GetLaborWithCargo();
    }
    return static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

int Unit::GetType() {
    return unitClass;
}

int Unit::GetLevel() {
    return level;
}

// Takes the unit out of the game. What it held goes on through ReleaseCarriedThings, except for a
// ship, whose contents are destroyed with it. Returns -1 for a unit that is not registered.
int Unit::Destroy() {
    const int32_t own_id = GetId();
    if (own_id == kNoThing) {
        CountAnomaly();
        return -1;
    }
    if (unitClass != kUnitClassShip) {
        ReleaseCarriedThings(own_id);
    } else {
        // Everything aboard goes down with the ship, one thing per pass
        // (each hands its own contents on to its holder first).
        for (int pass = 0; pass < kThingSlots; ++pass) {
            int32_t aboard = kNoThing;
            // The list is fetched again in each pass because the deletion below changes it while
            // it would be walked. The test on the outermost holder also finds things nested
            // deeper, such as a unit under a leader aboard.
            const ThingListEntry* list = GetThingList();
            for (int i = 0; i < GetThingCount(); ++i) {
                if (list[i].id == kThingHole || list[i].thing == nullptr) continue;
                if (list[i].id == own_id) continue;
                if (list[i].thing->containerId == kNoThing) continue;
                if (list[i].thing->GetOutermostId() == own_id) {
                    aboard = list[i].id;
                    break;
                }
            }
            if (aboard == kNoThing) break;
            CountAnomaly();
            ReleaseCarriedThings(aboard);
            DeleteThing(UnregisterThing(aboard));
        }
    }
    Thing* self = UnregisterThing(own_id);
    // No member may be used after this call, since it can end the object itself.
    if (self != nullptr) self->Delete(kDeleteFreesSlot);
    return 0;
}

int Unit::IsLocallyOwned() {
    return owner == GetCurrentPlayer() ? 1 : 0;
}

// The allowance for a full turn: the table value, plus the leader's bonus, then a quarter more for
// the matching player ability. As the ability comes last it raises the bonus too: 10000 from the
// table and 12000 from the skill make 27500.
int32_t Unit::GetMovesPerTurn() {
    int64_t moves = GetUnitTypeMoves(owner, unitClass, level);
    if (unitClass == kUnitClassLeader) {
        if (auto* leader = dynamic_cast<Leader*>(this)) {
            // The points of the fourth skill add 5000, 4000, 3000, 2000 and then 1000 apiece, so a
            // skill of 3 gives 12000 and a skill of 6 gives 16000.
            for (int i = 0; i < leader->skills[3]; ++i)
                moves += std::max(5000 - 1000 * i, 1000);
        }
    }
    const int ability = unitClass == kUnitClassShip ? kAbilityFasterShips : kAbilityFasterUnits;
    if (FindPlayerAbility(owner, ability) >= 0) moves += moves / 4;
    return static_cast<int32_t>(std::clamp<int64_t>(moves, 0, INT32_MAX));
}

int32_t Unit::GetLaborValue() {
    return GetUnitTypeLabor(owner, unitClass, level);
}

int Unit::GetMovementClass() {
    const UnitType* row = GetUnitTypeRow(unitClass, level);
    return row != nullptr ? row->movementClass : 0;
}

int Unit::GetMaxCarried() {
    const UnitType* row = GetUnitTypeRow(unitClass, level);
    return row != nullptr ? row->maxCarried : 0;
}

// Counts units at all depths by adding one for each unit directly inside plus whatever that unit
// reports as its own contents. Things that are not units are skipped.
int Unit::CountCarriedUnits() {
    const int32_t own_id = GetId();
    if (own_id == kNoThing) return 0;
    int count = 0;
    const ThingListEntry* list = GetThingList();
    for (int i = 0; i < GetThingCount(); ++i) {
        if (list[i].id == kThingHole || list[i].thing == nullptr) continue;
        Thing* thing = list[i].thing;
        if (thing->kind == kKindUnit && thing->containerId == own_id)
            count += thing->CountContents() + 1;
    }
    return count;
}

// The order is the activity: 6 keeps the orders active, 0 stops the unit
// where it stands.
int Unit::GetOrder() {
    return GetActivity();
}

// Exploring and stopping also set or clear the orders here, and SetActivity itself activates them
// for both ways of exploring. Any other order leaves that flag as it was, so a caller that wants
// it carried out must see to the flag.
void Unit::SetOrder(int order) {
    SetActivity(order & 0x0F);
    if (order == kActivityExplore) {
        SetOrdersActive(1);
    } else if (order == kActivityNone) {
        SetOrdersActive(0);
        destX = static_cast<int16_t>(MapX());
        destY = static_cast<int16_t>(MapY());
    }
}

int Unit::IsMoving() {
    return (unitFlags & kUnitMoving) != 0 ? 1 : 0;
}

// Returns the new state as 0 or 1. StopUnit passes that 0 on as its sign that the unit was halted.
int Unit::SetMoving(int on) {
    if (on != 0) {
        unitFlags |= kUnitMoving;
    } else {
        unitFlags &= static_cast<uint8_t>(~kUnitMoving);
    }
    return on != 0 ? 1 : 0;
}

int Unit::SetMovingFor(int, int on) {
    return SetMoving(on);
}

// The anchor is cleared before SetActivity runs, because SetActivity may put the unit's own tile
// there when the owner has no colony. In the other order that anchor would be lost.
void Unit::ExploreAroundHome() {
    anchorX = 0;
    anchorY = 0;
    SetActivity(kActivityExplore);
}

void Unit::ExploreAround(int tile_x, int tile_y) {
    anchorX = static_cast<uint8_t>(std::clamp(tile_x, 0, kMapSide - 1));
    anchorY = static_cast<uint8_t>(std::clamp(tile_y, 0, kMapSide - 1));
    SetActivity(kActivityExplore);
}

// The byte is a stack of two: the lower four bits hold the current activity, the upper four the
// one to return to. Pushing 3 on 0x06 gives 0x63, and PopActivity then returns 3 and leaves 0x06.
// There is no room for a third.
void Unit::PushActivity(int new_activity) {
    if (activity > 0x0F) CountAnomaly();  // the saved one is lost
    activity = static_cast<uint8_t>(((activity & 0x0F) << 4) | (new_activity & 0x0F));
}

int Unit::PopActivity() {
    const int current = activity & 0x0F;
    activity = static_cast<uint8_t>(activity >> 4);
    return current;
}

// Replaces the current activity and leaves the saved one, unlike PushActivity. Without a colony of
// the owner, both ways of exploring are anchored at the tile where the unit stands, in place of
// any anchor set before.
void Unit::SetActivity(int new_activity) {
    if (new_activity == kActivityExplore || new_activity == kActivityExploreFar) {
        if (FindNearestColony() == nullptr) {
            anchorX = static_cast<uint8_t>(std::clamp(TileOf(MapX()), 0, kMapSide - 1));
            anchorY = static_cast<uint8_t>(std::clamp(TileOf(MapY()), 0, kMapSide - 1));
        }
        SetOrdersActive(1);
    }
    activity = static_cast<uint8_t>((activity & 0xF0) | (new_activity & 0x0F));
}

int Unit::GetActivity() {
    return activity & 0x0F;
}

void Unit::SetOrdersActive(int on) {
    if (on != 0) {
        unitFlags |= kUnitOrdersActive;
    } else {
        unitFlags &= static_cast<uint8_t>(~kUnitOrdersActive);
    }
}

int Unit::IsMilitary() {
    return unitClass >= 3 && unitClass <= 5 ? 1 : 0;
}

// Compares straight distances over the owner's colonies and returns null when there are none. At
// equal distance the one earlier in the list stays. The squares are taken in 64 bits because map
// distances squared can exceed 32.
Thing* Unit::FindNearestColony() {
    Thing* best = nullptr;
    int64_t best_distance = 0;
    const ThingListEntry* list = GetThingList();
    for (int i = 0; i < GetThingCount(); ++i) {
        Thing* thing = list[i].thing;
        if (list[i].id == kThingHole || thing == nullptr) continue;
        if (thing->kind != kKindColony || thing->owner != owner) continue;
        const int64_t dx = int64_t{thing->MapX()} - MapX();
        const int64_t dy = int64_t{thing->MapY()} - MapY();
        const int64_t distance = IntSqrt(dx * dx + dy * dy);
        if (best == nullptr || distance < best_distance) {
            best = thing;
            best_distance = distance;
        }
    }
    return best;
}

// Contents at any depth count, but just while this unit is the outermost holder: inside a ship or
// colony its contents belong to that one and the sum is 0.
int Unit::SumCarriedLevelsOfClass(int wanted_class) {
    const int32_t own_id = GetId();
    if (own_id == kNoThing) return 0;
    int sum = 0;
    const ThingListEntry* list = GetThingList();
    for (int i = 0; i < GetThingCount(); ++i) {
        Unit* unit = list[i].id != kThingHole ? AsUnit(list[i].thing) : nullptr;
        if (unit == nullptr || unit->unitClass != wanted_class) continue;
        if (unit->GetOutermostId() == own_id) sum += unit->level;
    }
    return sum;
}

// The heading is worked out from where the unit stands now, so a caller that also shifts the unit
// has to do that first.
void Unit::SetDestination(int32_t map_x, int32_t map_y) {
    destX = static_cast<int16_t>(map_x);
    destY = static_cast<int16_t>(map_y);
    heading = static_cast<uint8_t>(HeadingFromDelta(map_x - MapX(), map_y - MapY()));
}

void Unit::RefillMoves() {
    Notices().NextUnitCheck();
    // An engaged unit gets no moves for the turn, whatever its type or damage.
    if ((unitFlags & kUnitEngaged) != 0) {
        movesLeft = 0;
        return;
    }
    const int32_t allowance = GetMovesPerTurn();
    if (unitClass != kUnitClassShip || damage == 0) {
        movesLeft = allowance;
        return;
    }
    // A damaged ship keeps a third of its allowance plus its share of the
    // rest for the strength it has left; a ship without a level, or with
    // more damage than levels, keeps the third.
    int64_t moves = allowance / 3;
    if (level > 0 && damage < level) {
        // With an allowance of 12000, level 4 and damage 1, the third is 4000 and three quarters
        // of the other 8000 add 6000, so the ship gets 10000. At damage 4 it is left with the
        // 4000.
        moves += int64_t{level - damage} * (int64_t{allowance} * 2 / 3) / level;
    } else if (level == 0) {
        CountAnomaly();
    }
    movesLeft = static_cast<int32_t>(moves);
}

// Adds the points and checks for promotion. Leaders gather experience and turn the steps passed
// into skill points; other units gain a level by chance and then start again at zero. A non-zero
// flag raises the points by half, rounded down, and gives non-leaders one more: 3 points become 4,
// then 5.
void Unit::GainExperience(int flag, int points) {
    int64_t gained = points;
    if (flag != 0) gained = gained * 150 / 100;
    if (gained < 0) gained = 0;
    // Experience and skill points are bytes: they stop at 255 instead of
    // wrapping round to nothing.
    if (unitClass == kUnitClassLeader) {
        auto* leader = dynamic_cast<Leader*>(this);
        // Just the steps passed by this gain count. Going from 4 to 14 experience passes the
        // totals 5 and 13, so two skill points are given. This needs the old experience, so it
        // must run before the byte is updated below.
        const int steps = LeaderSteps(experience + gained) - LeaderSteps(experience);
        if (steps > 0 && leader != nullptr) {
            const int32_t numbers[1] = {steps};
            const char* texts[1] = {leader->name};
            PostPlayerMessage(owner, 5017, numbers, 1, texts, 1);
            leader->skills[0] =
                static_cast<uint8_t>(std::min(leader->skills[0] + steps, kMaxSkill));
        }
        experience = static_cast<uint8_t>(std::min<int64_t>(experience + gained, kMaxExperience));
        return;
    }
    if (flag != 0) ++gained;
    experience = static_cast<uint8_t>(std::min<int64_t>(experience + gained, kMaxExperience));
    // Also guards the chance tables below, which have no entry for this level.
    if (level >= kMaxTypeLevel) return;
    const int chance = GetPlayerNationType(owner) == kNativeNationType
                           ? kNativePromotionChance[level]
                           : kPromotionChance[level];
    if (chance <= 0) return;
    if (NextRandom(GetGameRandom()) % static_cast<uint32_t>(chance) >= experience) return;
    experience = 0;
    if (level < 1 || level > 4) return;
    ++level;
    // Damage rises together with the level, so level minus damage stays the same: a level 2 unit
    // without damage becomes level 3 with damage 1. The added strength has to be recovered in a
    // colony first.
    damage = static_cast<uint8_t>(std::min(damage + 1, 255));
    // Tells the message where the unit is: 1 with a leader, 2 aboard a ship, 3 in a colony, 4
    // elsewhere. The first three also give the holder's name.
    int where = 4;
    const char* text = " ";
    const int32_t outermost = GetOutermostId();
    Thing* holder =
        outermost != kNoThing && outermost != GetId() ? LookupThing(outermost) : nullptr;
    if (Unit* carrier = AsUnit(holder)) {
        if (carrier->unitClass == kUnitClassLeader) {
            where = 1;
            text = carrier->GetName();
        } else if (carrier->unitClass == kUnitClassShip) {
            where = 2;
            text = carrier->GetName();
        }
    } else if (holder != nullptr && holder->kind == kKindColony) {
        where = 3;
        text = holder->GetName();
    }
    const int32_t numbers[3] = {unitClass, where, level};
    const char* texts[1] = {text};
    PostPlayerMessage(owner, 5020, numbers, 3, texts, 1);
}

// --- Unit: standing orders and movement ---

int Unit::ExecuteOrders(int budget) {
    // A contained unit has no movement of its own; its position follows the holder through
    // SyncWithCarrierPosition.
    if (containerId != kNoThing) {
        SetMovingFor(kReasonInHolder, 0);
        return 0;
    }
    if ((unitFlags & kUnitOrdersActive) != 0) {
        // The current activity is finished, so the saved one takes its place. If that is empty as
        // well there is nothing left to do and the orders are cleared.
        if (GetActivity() == kActivityNone) PopActivity();
        if (GetActivity() == kActivityNone) {
            SetOrdersActive(0);
            SetMovingFor(kReasonNoOrders, 0);
        }
    }
    // Arrival carries out the activity only while the orders are active: a
    // unit whose orders were cleared (no target found, stopped) waits for
    // new ones instead of trying again every frame.
    if ((unitFlags & kUnitOrdersActive) != 0 && destX == MapX() && destY == MapY()) {
        const int current = GetActivity();
        if (current == kActivityExplore) {
            SetMovingFor(kReasonExplore, 1);
            PickExploreTarget();
        } else if (current == kActivityExploreFar) {
            PickDistantExploreTarget();
        } else if (current == kActivityFollowRoute) {
            SetMovingFor(kReasonRoute, 1);
            UnitRoute* route = FollowedRoute(this);
            // The count is capped at the size of the waypoint array, so a larger stored value
            // cannot lead the loop below past its end.
            const int count = route != nullptr ? std::min<int>(route->count, kRouteWaypoints) : 0;
            if (route == nullptr || count == 0) {
                CountAnomaly();  // nothing to follow
            } else {
                const int tx = TileOf(MapX());
                const int ty = TileOf(MapY());
                // The place on the route is found from the tile the unit stands on, and routeStep
                // is needed just when that tile is no waypoint. The first match wins if a route
                // crosses itself at a waypoint.
                int j = -1;
                for (int k = 0; k < count; ++k) {
                    if (route->waypoints[k].x == tx && route->waypoints[k].y == ty) {
                        j = k;
                        break;
                    }
                }
                if (j < 0) {
                    // routeStep holds the waypoint last left, so the next one is where the unit
                    // was heading. It is sent there again.
                    const int next = routeStep + 1;
                    if (next < count) {
                        destX = static_cast<int16_t>(route->waypoints[next].x * kTileUnits + 64);
                        destY = static_cast<int16_t>(route->waypoints[next].y * kTileUnits + 64);
                    } else {
                        CountAnomaly();  // off the route past its end
                    }
                } else if (j == count - 1) {
                    int32_t target = route->target;
                    GameData* data = GetGameData();
                    if (target != kNoThing && data != nullptr) {
                        Thing* thing = LookupThing(target);
                        if (thing == nullptr) {
                            CountAnomaly();
                            return 0;
                        }
                        if (thing->kind == kKindBuilding && thing->GetType() == 0 &&
                            thing->containerId != kNoThing) {
                            target = thing->containerId;  // a city centre stands for its colony
                        }
                        // The transfer is asked for in two steps: call 1 tests it, and call 2
                        // follows when the test gave 0. OrderMoveWithOptions uses the same pair.
                        if (data->RequestTransfer(1, nullptr, owner, target, GetId()) == 0) {
                            data->RequestTransfer(2, nullptr, owner, target, GetId());
                        } else {
                            CountAnomaly();
                        }
                    }
                    // The transfer may have moved the unit; it still exists.
                    if (data != nullptr) data->SendClearRouteCommand(owner, GetId());
                    // The saved activity in the upper four bits survives this, so a unit that was
                    // exploring before the route takes that up again on the next call.
                    SetActivity(kActivityNone);
                } else {
                    const int32_t cx = route->waypoints[j + 1].x * kTileUnits + 64;
                    const int32_t cy = route->waypoints[j + 1].y * kTileUnits + 64;
                    destX = static_cast<int16_t>(cx);
                    destY = static_cast<int16_t>(cy);
                    SetDestination(cx, cy);
                    // The step is the waypoint just reached, not the one ahead; the branch for a
                    // unit off its route counts on that when it adds one.
                    routeStep = static_cast<uint8_t>(j);
                }
            }
        }
    }
    const int result = MoveStep(budget);
    // Asked after MoveStep, which clears the moving flag of a unit that stands at its destination.
    // A unit still waiting for its path has to count as moving, so the flag is set again here.
    const int status = PathFinder::GetRequestStatus(GetId());
    if (status == kPathQueued || status == kPathRetryLarger) SetMovingFor(kReasonSearching, 1);
    return static_cast<int16_t>(result);
}

namespace {

// A unit that steps next to a native village is stopped by it: it stays
// where it stands, loses 1,000 moves and waits, the village is shown to its
// owner, and the player is told (with or without a screen, the same).
void StopAtVillage(Unit* unit, int32_t village_id) {
    // With the destination at the unit's own place, the loop in MoveStep ends at its next check,
    // so no separate stop signal is needed.
    unit->destX = static_cast<int16_t>(unit->MapX());
    unit->destY = static_cast<int16_t>(unit->MapY());
    unit->movesLeft = std::max<int32_t>(0, unit->movesLeft - 1000);
    unit->SetMovingFor(10, 0);
    if (GameData* data = GetGameData()) data->SendRevealCommand(unit->owner, village_id);
    Notices().NextUnitCheck();
    Notices().VillageEncounter(unit, village_id);
}

}  // namespace

// Walks towards the destination until it is reached or the moves or the budget run out; budget is
// counted in moves, like movesLeft. Returns 1 when the unit was there already, 2 when the walk
// ended with moves to spare or a new search was ordered, and 0 when it could not go on.
int Unit::MoveStep(int budget) {
    // The explored area only widens here; the map display empties it once a
    // frame after redrawing those tiles.
    GameData* data = GetGameData();
    if (movesLeft < 1) {
        SetMovingFor(kReasonMoveStep, 0);
        return 0;
    }
    if ((unitFlags & kUnitEngaged) != 0) {
        SetMovingFor(kReasonMoveStep, 1);
        return 0;
    }
    // The moving flag goes off just for a unit without an activity. One with an activity may get
    // its next destination from ExecuteOrders and stays marked until then.
    if (destX == MapX() && destY == MapY()) {
        if (GetActivity() == kActivityNone) SetMovingFor(kReasonMoveStep, 0);
        return 1;
    }
    if (data == nullptr) {
        CountAnomaly();
        return 0;
    }
    // Kept across the rounds and lowered by the smallest distance met, never raised, so the last
    // steps do not run past the destination.
    int32_t m = kStepLength;
    int64_t left_budget = budget;
    // Every accepted step moves at least one map unit towards the
    // destination, so the walk ends within the distance; the bound guards
    // against a destination that cannot be reached step by step.
    for (int guard = 0; guard < (1 << 20); ++guard) {
        if ((destX == MapX() && destY == MapY()) || movesLeft < 1 || left_budget < 1) {
            // A rest smaller than the whole budget is given up: with a budget of 1000 and 700
            // left, the unit ends with 0 and its turn is over. The comparison uses the full
            // budget, not what remains of it.
            if (movesLeft < budget) {
                Notices().NextUnitCheck();
                movesLeft = 0;
                SetMovingFor(kReasonMoveStep, 0);
                return 0;
            }
            return 2;
        }
        const int32_t full_dx = destX - MapX();
        const int32_t full_dy = destY - MapY();
        int cost = kImpassableMoveCost;
        int32_t step_x = 0;
        int32_t step_y = 0;
        int attempt_dx = 0;
        int attempt_dy = 0;
        // First straight at the destination, then along x alone, then along y alone, so that a
        // unit meeting an obstacle at an angle slides along it instead of stopping.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const bool use_x = attempt != 2;
            const bool use_y = attempt != 1;
            attempt_dx = use_x ? full_dx : 0;
            attempt_dy = use_y ? full_dy : 0;
            const int64_t d =
                IntSqrt(int64_t{attempt_dx} * attempt_dx + int64_t{attempt_dy} * attempt_dy);
            // An attempt without a difference on its axis leaves no step
            // length at all, which ends the walk (a blocked unit stops).
            m = static_cast<int32_t>(std::min<int64_t>(m, d));
            if (d > 0) {
                // The share of the distance covered by one step, in 16.16. For a difference of
                // (30, 40) the distance is 50 and a step of 5 gives 6553, so the unit moves by
                // just under 3 and 4 map units.
                const int64_t unit_step = (int64_t{m} << 16) / d;
                step_x = use_x ? static_cast<int32_t>(attempt_dx * unit_step) : 0;
                step_y = use_y ? static_cast<int32_t>(attempt_dy * unit_step) : 0;
            } else {
                step_x = 0;
                step_y = 0;
            }
            // Added in 64 bits so that a step at the edge of the range cannot overflow before the
            // test below. The sign is tested on map units, since the division would turn a small
            // negative value into tile 0.
            const int64_t nx = (int64_t{x} + step_x) >> 16;
            const int64_t ny = (int64_t{y} + step_y) >> 16;
            const int ntx = static_cast<int>(nx / kTileUnits);
            const int nty = static_cast<int>(ny / kTileUnits);
            if (nx < 0 || ny < 0 || !IsOnMap(ntx, nty)) {
                CountAnomaly(2);
                cost = kImpassableMoveCost;
                continue;
            }
            cost = GetUnitTileCost(this, ntx, nty);
            if (unitClass == kUnitClassShip && cost < kImpassableMoveCost) {
                const int fx = static_cast<int>(nx % kTileUnits);
                const int fy = static_cast<int>(ny % kTileUnits);
                // Tells whether the spot lies in the band along the low side (-1) or high side (1)
                // of its tile without the ship moving away from that side. A difference of 0
                // counts for both, so a ship running parallel to a coast is tested too, while one
                // leaving it is let go.
                auto side_of = [](int f, int difference) {
                    if (f < kCoastNear && difference <= 0) return -1;
                    if (f > kCoastFar && difference >= 0) return 1;
                    return 0;
                };
                const int side_x = side_of(fx, attempt_dx);
                const int side_y = side_of(fy, attempt_dy);
                if (side_x != 0 || side_y != 0) {
                    // The edge of the map is treated like a coast.
                    if ((side_x != 0 && !IsOnMap(ntx + side_x, nty)) ||
                        (side_y != 0 && !IsOnMap(ntx, nty + side_y))) {
                        cost = kImpassableMoveCost;
                    } else {
                        const int cost_x =
                            side_x != 0 ? GetUnitTileCost(this, ntx + side_x, nty) : 0;
                        const int cost_y =
                            side_y != 0 ? GetUnitTileCost(this, ntx, nty + side_y) : 0;
                        if (cost_x >= kImpassableMoveCost || cost_y >= kImpassableMoveCost) {
                            cost = kImpassableMoveCost;
                        }
                        // The ship is set back to the stop line within the tile it is in now. With
                        // land on the low x side, x becomes the tile's start plus 51, just outside
                        // the band, so the next attempts and rounds begin from a spot where it can
                        // turn along the coast.
                        const int tile_x = TileOf(MapX());
                        const int tile_y = TileOf(MapY());
                        if (cost_x >= kImpassableMoveCost) {
                            x = WithIntegerPart(x,
                                                tile_x * kTileUnits +
                                                    (side_x < 0 ? kCoastStopNear : kCoastStopFar));
                        }
                        if (cost_y >= kImpassableMoveCost) {
                            y = WithIntegerPart(y,
                                                tile_y * kTileUnits +
                                                    (side_y < 0 ? kCoastStopNear : kCoastStopFar));
                        }
                    }
                }
            }
            if (cost < kImpassableMoveCost) break;
        }
        // Cost is per map unit, so a step of 5 at cost 40 takes 200 moves.
        const int64_t step_cost = int64_t{cost} * m;
        if (m < 1 || movesLeft < step_cost || cost >= kImpassableMoveCost) {
            // Too few moves for the next step ends the turn: the rest is dropped and the
            // destination is given up, so the unit does not hang on with a rest it cannot use.
            if (movesLeft < step_cost) {
                Notices().NextUnitCheck();
                movesLeft = 0;
                SetMovingFor(kReasonMoveStep, 0);
                destX = static_cast<int16_t>(MapX());
                destY = static_cast<int16_t>(MapY());
                return 0;
            }
            destX = static_cast<int16_t>(MapX());
            destY = static_cast<int16_t>(MapY());
            UnitRoute* route =
                GetActivity() == kActivityFollowRoute ? FollowedRoute(this) : nullptr;
            if (route != nullptr && route->count > 0 && route->count <= kRouteWaypoints) {
                // The route became impassable: search again towards its end.
                const RouteWaypoint last = route->waypoints[route->count - 1];
                // Target and last waypoint are copied before the route is cleared, since the route
                // may be gone by the time the new order needs them.
                const int32_t target = route->target;
                // The route activity is taken off first because the new order pushes it again.
                // Otherwise it would be saved beneath itself and the activity to return to would
                // be lost.
                PopActivity();
                data->SendClearRouteCommand(owner, GetId());
                CountAnomaly(3);
                OrderMoveWithOptions(target, last.x, last.y, 1, 1);
                return 2;
            }
            const int own_x = TileOf(MapX());
            const int own_y = TileOf(MapY());
            // Only the one mark is taken out of the slope byte, which holds other bits as well.
            // The moving flag stays on in this case.
            if ((GetTileMarks(own_x, own_y) & kTileUnfriendlyNative) != 0) {
                CountAnomaly();
                if (MapTile* tile = data->GetTile(own_x, own_y)) {
                    tile->slope &= static_cast<uint8_t>(~kTileUnfriendlyNative);
                }
            } else {
                SetMovingFor(kReasonMoveStep, 0);
            }
            // The destination now equals the position, so the check at the top of the loop ends
            // the walk and settles the moves.
            continue;
        }
        // Noted before the position changes, because uncovering land, meeting villages and
        // checking the target happen just when the step enters another tile.
        const int old_tx = TileOf(MapX());
        const int old_ty = TileOf(MapY());
        x = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(step_x));
        y = static_cast<int32_t>(static_cast<uint32_t>(y) + static_cast<uint32_t>(step_y));
        Notices().NextUnitCheck();
        movesLeft -= static_cast<int32_t>(step_cost);
        left_budget -= step_cost;
        const int tx = TileOf(MapX());
        const int ty = TileOf(MapY());
        if (tx == old_tx && ty == old_ty) continue;
        ExploreAroundTile(this, tx, ty);
        const int32_t village = FindConfrontingVillage(this, 0, 0);
        if (village != kNoThing) StopAtVillage(this, village);
        if ((unitFlags & kUnitOrdersActive) != 0 && GetActivity() == kActivityFollowRoute) {
            UnitRoute* route = FollowedRoute(this);
            Thing* target = route != nullptr && route->target != kNoThing
                                ? LookupThing(route->target)
                                : nullptr;
            if (target != nullptr) {
                // The route was searched to the tile where the target stood then, kept as its
                // goal. A moving target, such as a ship, makes that goal out of date.
                const int gx = TileOf(target->MapX());
                const int gy = TileOf(target->MapY());
                if (gx != route->goalX || gy != route->goalY) {
                    // The target moved away from the goal: follow it anew.
                    OrderMove(route->target, gx, gy);
                    // The old destination was a point on the way to the old goal, so the unit
                    // waits where it is until there is a new route.
                    destX = static_cast<int16_t>(MapX());
                    destY = static_cast<int16_t>(MapY());
                }
            }
        }
    }
    CountAnomaly();
    return 0;
}

int Unit::OrderMove(int32_t target, int tile_x, int tile_y) {
    return OrderMoveWithOptions(target, tile_x, tile_y, 1, 1);
}

// Orders a move by whichever way applies first: a direct transfer to the target, a direct move
// near unfriendly natives, or a path search. It returns 0 in all cases, so the result does not
// tell whether the order was accepted.
int Unit::OrderMoveWithOptions(int32_t target, int tile_x, int tile_y, int force_new_window,
                               int allow_unexplored) {
    ShowAdvisorMessage(kAdvisorMoveOrder);
    const int current = GetActivity();
    // An attack under way is not replaced by a move order; the call changes nothing in the unit's
    // activity.
    if (current == kActivityAttack || current == kActivityAttackPlan) {
        CountAnomaly();
        return 0;
    }
    GameData* data = GetGameData();
    if (data == nullptr || !IsOnMap(tile_x, tile_y)) {
        CountAnomaly();
        return 0;
    }
    const int32_t own_id = GetId();
    // If the transfer to the target is possible from where the unit stands, it is carried out at
    // once and no path is searched.
    if (data->RequestTransfer(1, nullptr, owner, target, own_id) == 0) {
        data->RequestTransfer(2, nullptr, owner, target, own_id);
        return 0;
    }
    const int own_x = TileOf(MapX());
    const int own_y = TileOf(MapY());
    // When the unit's tile or the goal bears this mark, the order goes straight to the point in
    // the goal tile, without a route and without a change of activity.
    if (((GetTileMarks(own_x, own_y) | GetTileMarks(tile_x, tile_y)) & kTileUnfriendlyNative) !=
        0) {
        data->ApplyMoveOrder(owner, own_id,
                             PackPoint(tile_x * kTileUnits + 64, tile_y * kTileUnits + 64));
        return 0;
    }
    SetMovingFor(kReasonOrderMove, 1);
    // The present activity is saved beneath the route, so that the unit returns to it on arrival.
    PushActivity(kActivityFollowRoute);
    PathFinder::QueueRequest(kRoutePurposeUnit, allow_unexplored, force_new_window, owner, own_id,
                             target, GetMovementClass(), own_x, own_y, tile_x, tile_y);
    // Gives the search a first turn right away. If it is not finished, ExecuteOrders sees the
    // request's status and keeps the unit marked as moving.
    PathFinder::Step();
    return 0;
}

int Unit::PickExploreTarget() {
    // The pickers are judged by the destination they leave behind: it must differ from the
    // position and be reachable in a straight line, because exploring uses no route.
    auto found = [this]() {
        return (destX != MapX() || destY != MapY()) && IsStraightPathPassable(this);
    };
    // Ships try the edge of the known land first and land units their surroundings first; each
    // falls back on the other way, and the search in rings comes last for both.
    if (unitClass == kUnitClassShip) {
        PickExploreTargetAlongEdge(this);
        if (found()) return 1;
        PickExploreTargetNearby(this);
        if (found()) return 1;
    } else {
        PickExploreTargetNearby(this);
        if (found()) return 1;
        PickExploreTargetAlongEdge(this);
        if (found()) return 1;
    }
    PickExploreTargetInRings(this);
    if (found()) return 1;
    // Without this, ExecuteOrders would run the whole search again on each call, as the unit still
    // stands at its destination.
    SetOrdersActive(0);
    Notices().NoPath(this);
    return 0;
}

int Unit::PickDistantExploreTarget() {
    if (unitClass != kUnitClassShip) return 0;
    int tile_x = 0;
    int tile_y = 0;
    const int found = PickRandomExploreTarget(owner, &tile_x, &tile_y);
    CountAnomaly();
    if (found == 0) return 0;
    // The move order pushes its own activity over the current one, so a
    // ship exploring far keeps that saved for when it arrives.
    OrderMove(kNoThing, tile_x, tile_y);
    return 1;
}

// --- Leader ---

const char* Leader::GetTypeName() {
    return GetString(StringKey("Aull"));
}

const char* Leader::GetName() {
    return name;
}

// The third skill is the number a leader can carry, in place of the table value that Unit uses.
int Leader::GetMaxCarried() {
    return skills[2];
}

// At level 2 the second skill comes out as 2 to 4 and the third as 8 to 10. Both ranges stay above
// zero even at level 0. The two draws come from the game's random sequence, so swapping them would
// change the results that follow from the same start.
void Leader::InitSkills() {
    const int l = level;
    skills[0] = 0;
    skills[1] =
        static_cast<uint8_t>(l + static_cast<int>(RandomRange(
                                     GetGameRandom(), static_cast<uint32_t>((5 * l + 20) / 10))));
    skills[2] = static_cast<uint8_t>(
        l + static_cast<int>(RandomRange(GetGameRandom(), static_cast<uint32_t>(l + 1))) + 6);
}

void Leader::UpdateReputation(int victory) {
    Thing::UpdateReputation(victory);
}

int Leader::MoveStep(int budget) {
    return Unit::MoveStep(budget);
}

}  // namespace vantor
