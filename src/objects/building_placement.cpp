// Building placement: the footprint lookup, the two-mode building request
// with its site, radius and cost checks, the stricter location check of
// mode 2, the cost check and the explanation of a site.
#include "objects/building_placement.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "base/format.hpp"
#include "base/guard.hpp"
#include "base/int_sqrt.hpp"
#include "base/startup.hpp"
#include "base/string_table.hpp"
#include "objects/building.hpp"
#include "objects/colony.hpp"
#include "objects/command_queue.hpp"
#include "objects/game_data.hpp"
#include "objects/player_notices.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "platform/events.hpp"  // the shift-key bits
#include "rules/players.hpp"

namespace vantor {
namespace {
// A footprint is looked for only this many tiles from its corner.
constexpr int kFootprintReach = 4;
// The largest text a reason may grow to; formats are bounded, so this is
// never reached by sound texts.
constexpr size_t kMaxReasonLength = 1 << 20;
// Levels the explanation tries for the radius.
constexpr int kMaxCenterLevel = 4;
// Command 2 offsets.
constexpr size_t kBuildColony = 4;
// The fields lie back to back: colony id in bytes 4 to 7, type in 8 and 9, building id in 10 to
// 13, x in 14 and 15, y in 16 and 17. Widening one moves all that follow.
constexpr size_t kBuildType = 8;
constexpr size_t kBuildId = 10;
constexpr size_t kBuildX = 14;
constexpr size_t kBuildY = 16;
// Tiles whose map-unit coordinate still fits the command's 16 bits.
constexpr int kMaxCommandTile = 0xFFFF / kTileUnits;

// Null means that the held keys come from the notices; a reader set for tests takes their place.
PlacementKeyState g_key_state = nullptr;

uint8_t ReadKeyState() {
    return g_key_state != nullptr ? g_key_state() : Notices().HeldShiftKeys();
}

// The array parameter admits exactly four characters and the terminator, so a key of the wrong
// length does not compile.
const char* Text(const char (&key)[5]) {
    return GetString(StringKey(key));
}

// Callers that want just the verdict pass null; this lets the checks below report without testing
// for it each time.
void Put(std::string* reason, std::string text) {
    if (reason != nullptr) *reason = std::move(text);
}

int TerrainClass(GameData& game, int x, int y) {
    return game.GetTileTerrain(x, y) & kTerrainClassMask;
}

int32_t ClampAmount(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Appends one item (amount, commodity name) to a cost list.
void AddCostItem(std::string& list, int32_t amount, int commodity) {
    const char* name = GetString(StringKey("CO00") + static_cast<uint32_t>(commodity));
    // The first item has a format of its own; later ones pass the list so far as the first
    // argument. The new text is complete before it replaces the list, so reading from the list
    // meanwhile is fine.
    if (list.empty()) {
        list = FormatReason(Text("CB04"), amount, name);
    } else {
        list = FormatReason(Text("CB05"), list.c_str(), amount, name);
    }
}

// The footprint of the type's level-1 row, or false when the row is missing.
bool Footprint(int type, int* width, int* height) {
    // Level 1 is also the level whose costs a request checks. The outputs are left alone when the
    // row is missing.
    const BuildingType* row = GetBuildingTypeRow(type, 1);
    if (row == nullptr) return false;
    *width = row->width;
    *height = row->height;
    return true;
}

// The site line of the Ctrl debug aid, then the explanation of the shift
// one; each replaces the reason.
void ApplyDebugAids(GameData& game, std::string* reason, Thing* colony, int type, uint32_t tile,
                    int player) {
    if (reason == nullptr) return;
    const uint8_t keys = ReadKeyState();
    const int x = PackedTileX(tile);
    const int y = PackedTileY(tile);
    // chk is 1 when the strict location check passes and 0 when it refuses. It is called with a
    // null reason so that its own text is not mixed into the line.
    if (keys & platform::kShiftCtrl) {
        // Without a colony (or a real type) there is no site to measure: -1.
        const int chk = colony != nullptr && type != kAnyBuildingType
                            ? (game.CheckBuildingLocation(nullptr, colony, type, tile) == 0)
                            : -1;
        *reason = FormatReason("%d,%d chk=%d mod = %d", x, y, chk,
                               GetSiteProductionModifier(x, y, type, player));
    }
    // Runs after the Ctrl aid and overwrites its line, so with both keys held the explanation is
    // what remains.
    if ((keys & (platform::kShiftLeft | platform::kShiftRight)) && colony != nullptr &&
        type != kAnyBuildingType) {
        ExplainBuildingSite(reason, colony, type, tile);
    }
}

}  // namespace

// --- building radius ---

int MaxBuildingDistForLevel(int player, int level) {
    // Level 0 has the radius of level 1. A native nation gets 5 there and 14 at level 4; the
    // others get 4 and 7.
    const int n = level == 0 ? 1 : level;
    if (GetPlayerNationType(player) == kNativeNationType) return 3 * n + 2;
    return n + 3;
}

int IsWithinDistance(int distance, int x1, int y1, int x2, int y2) {
    int64_t cx = x1;
    int64_t cy = y1;
    // A tile at a lower coordinate is measured from one tile further on, so the two sides differ.
    // From (10, 10), tile (7, 10) lies at distance 4 and tile (13, 10) at distance 3; with a
    // distance of 4, x from 7 to 14 is covered in that row.
    if (cx > x2) ++cx;
    if (cy > y2) ++cy;
    const int64_t dx = x2 - cx;
    const int64_t dy = y2 - cy;
    // A distance beyond the 32-bit range lies beyond every radius; below it
    // the square sum fits 64 bits.
    constexpr int64_t kFar = std::numeric_limits<int32_t>::max();
    if (dx > kFar || dx < -kFar || dy > kFar || dy < -kFar) return 0;
    return IntSqrt(dx * dx + dy * dy) <= distance ? 1 : 0;
}

void SetPlacementKeyStateForTest(PlacementKeyState reader) {
    g_key_state = reader;
}

std::string FormatReasonArgs(const char* format, std::span<const FormatArg> args) {
    std::string out(256, '\0');
    for (;;) {
        const int n = FormatTextArgs(out.data(), out.size(), format, args);
        // A failed format counts as nothing written and ends as an empty text, not as an endless
        // retry.
        const size_t written = n > 0 ? static_cast<size_t>(n) : 0;
        // A text that just fills the buffer may have been cut off, so it is tried again with twice
        // the room. 300 characters do not fit the first 256 bytes and come out of the 512-byte
        // round. At the size limit the text is accepted as it is.
        if (written + 1 < out.size() || out.size() >= kMaxReasonLength) {
            out.resize(std::min(written, out.size() - 1));
            return out;
        }
        out.assign(out.size() * 2, '\0');
    }
}

// Walks the footprint and one tile around it without the four corners, since a corner touches the
// footprint only diagonally. For 3 x 3 tiles the ring has 12. Footprint tiles take the same test,
// so the callers check a dock's own tiles first.
int CountShoreTiles(int x, int y, int width, int height) {
    GameData* game = GetGameData();
    if (game == nullptr) return 0;
    int count = 0;
    for (int i = -1; i <= width; ++i) {
        for (int j = -1; j <= height; ++j) {
            const bool corner_x = i == -1 || i == width;
            const bool corner_y = j == -1 || j == height;
            if (corner_x && corner_y) continue;
            const int terrain = game->GetTileTerrain(x + i, y + j);
            // Compared before masking, because the mask could turn the off-map value into an
            // ordinary class.
            if (terrain == kOffMap) continue;
            if ((terrain & kTerrainClassMask) > 2) ++count;
        }
    }
    return count;
}

Building* FindBuildingAt(int x, int y) {
    const ThingListEntry* list = GetThingList();
    if (list == nullptr) return nullptr;
    const int count = GetThingCount();
    for (int i = 0; i < count; ++i) {
        // Deleted things leave holes in the list, so an entry must be tested before its thing is
        // read.
        if (list[i].id == kThingHole || list[i].thing == nullptr) continue;
        if (list[i].thing->kind != kKindBuilding) continue;
        Building* building = dynamic_cast<Building*>(list[i].thing);
        if (building == nullptr) continue;
        const int dx = x - building->MapX() / kTileUnits;
        const int dy = y - building->MapY() / kTileUnits;
        // A cheap test ahead of the table lookup; most buildings on a map drop out here. For a 3 x
        // 3 building at (10, 10), tile (12, 11) is a hit, while (13, 10) passes this test and
        // fails the width below.
        if (dx < 0 || dx >= kFootprintReach || dy < 0 || dy >= kFootprintReach) continue;
        const BuildingType* row = GetBuildingTypeRow(building->buildingType, building->level);
        if (row == nullptr) continue;
        if (dx < row->width && dy < row->height) return building;
    }
    return nullptr;
}

int32_t GameData::FindBuildingIdAt(int x, int y) {
    Building* building = FindBuildingAt(x, y);
    return building != nullptr ? building->GetId() : kNoThing;
}

// Gives 1 when the colony can pay and 0 when it cannot, the reverse of the request and location
// checks, where 0 is success.
int CheckBuildingCosts(std::string* missing, int type, int level, int32_t colony_id) {
    if (missing != nullptr) missing->clear();
    Colony* colony = AsColony(LookupThing(colony_id));
    CommodityStore* store = colony != nullptr ? colony->GetStore() : nullptr;
    if (store == nullptr) {
        CountAnomaly();
        return 0;
    }
    std::string list;
    bool short_of_any = false;
    for (int i = 0; i < kStoreCommodities; ++i) {
        // Computed in 64 bits with the price for the colony's owner: a cost of 100 against a stock
        // of 60 leaves 40 missing. A stock that covers the cost gives 0 or less and is passed
        // over.
        const int64_t shortfall =
            static_cast<int64_t>(GetBuildingTypeCost(colony->owner, type, level, i)) -
            store->amounts[i];
        if (shortfall <= 0) continue;
        short_of_any = true;
        if (missing != nullptr) AddCostItem(list, ClampAmount(shortfall), i);
    }
    // The loop has run through all commodities by now, so the text names everything that is short,
    // not just the first.
    if (missing != nullptr && short_of_any) *missing = FormatReason("%s.", list.c_str());
    return short_of_any ? 0 : 1;
}

// Mode 2 repeats the mode-1 check, then queues a build command and gives the new building's id, or
// -1. Any other mode just checks and explains: 0 when the building is possible, 1 when it is not.
int GameData::RequestBuilding(int mode, std::string* reason, int player, int32_t colony_id,
                              int type, uint32_t tile, int detail) {
    if (mode == 2) {
        // Collects the text of the inner checks. The caller's reason is written on success alone,
        // so after a -1 it holds what it held before. The cost check runs when there is a reason
        // to fill, so the inner request needs this string.
        std::string scratch;
        if (type == kAnyBuildingType || IsNoTile(tile)) {
            // Only a real type on a real tile can be placed.
            CountAnomaly();
            return -1;
        }
        if (RequestBuilding(1, &scratch, player, colony_id, type, tile,
                            Notices().DetailedBuildReasons()) != 0) {
            CountAnomaly(2);
            return -1;
        }
        const int x = PackedTileX(tile);
        const int y = PackedTileY(tile);
        // The command carries map units in 16 bits; a larger tile would wrap and place the
        // building elsewhere.
        if (x < 0 || y < 0 || x > kMaxCommandTile || y > kMaxCommandTile) {
            CountAnomaly();
            return -1;
        }
        // The radius of the strict check is measured from a colony, so it is left out for a City
        // Center and for a request without one.
        if (type != kCityCenter && colony_id != kNoThing) {
            Thing* colony = LookupThing(colony_id);
            if (colony == nullptr || CheckBuildingLocation(&scratch, colony, type, tile) != 0) {
                return -1;
            }
        }
        // A player outside the range of creators shares the last creator number.
        const int creator = player >= 0 && player < kIdCreators ? player : kIdCreators - 1;
        // Drawn after the checks, so a refused site uses up no id. The command carries it, which
        // lets the caller know the id before the building exists.
        const int32_t building_id = NewThingId(creator);
        CommandBuilder command(kCommandBuild, player);
        command.S32(kBuildColony, colony_id)
            .S16(kBuildType, static_cast<int16_t>(type))
            .S32(kBuildId, building_id)
            .U16(kBuildX, static_cast<uint16_t>(x * kTileUnits))
            .U16(kBuildY, static_cast<uint16_t>(y * kTileUnits));
        if (!command.ok() || AppendCommand(command.data()) != 0) return -1;
        if (reason != nullptr) *reason = scratch;
        return building_id;
    }

    if (reason != nullptr) reason->clear();
    int width = 0;
    int height = 0;
    if (type != kAnyBuildingType && !Footprint(type, &width, &height)) {
        CountAnomaly();
        return 1;
    }
    // Null can mean that no colony was named or that the id is no colony; the tests below compare
    // the id as well to tell the two apart.
    Colony* colony = colony_id != kNoThing ? AsColony(LookupThing(colony_id)) : nullptr;
    const int x = PackedTileX(tile);
    const int y = PackedTileY(tile);
    // All site refusals end here, so the debug aids get their chance to replace the text whatever
    // the cause.
    auto refuse = [&](const char(&key)[5]) {
        Put(reason, Text(key));
        ApplyDebugAids(*this, reason, colony, type, tile, player);
        return 1;
    };

    // Without a real type or tile there is no footprint to test, and the request goes straight on
    // to the colony and its stock.
    if (type != kAnyBuildingType && !IsNoTile(tile)) {
        // The City Center is exempt from the radius: its level defines it.
        if (type != kCityCenter && colony_id != kNoThing) {
            if (colony == nullptr || colony->owner != player) return refuse("CB10");
            for (int i = 0; i < width; ++i) {
                for (int j = 0; j < height; ++j) {
                    // Each tile has to lie within the radius, not just the corner.
                    if (!colony->IsWithinBuildingDist(x + i, y + j)) return refuse("CB0e");
                }
            }
        }
        for (int i = 0; i < width; ++i) {
            for (int j = 0; j < height; ++j) {
                const int tx = x + i;
                const int ty = y + j;
                // The order of these tests decides which reason is shown when a tile has several
                // problems: slope, then unexplored, then water, then occupied.
                if (GetTileSlope(tx, ty) != 0) return refuse("Apb4");
                if (player != kOwnerNatives && IsTileExplored(player, tx, ty) <= 0) {
                    return refuse("Apb5");
                }
                // A dock is exempt here because it needs the opposite; its terrain is tested in
                // the block below.
                if (type != kDock && TerrainClass(*this, tx, ty) <= kTerrainFlowing) {
                    return refuse("Apb3");
                }
                if (IsTileOccupied(tx, ty) != 0) return refuse("Apb6");
            }
        }
        if (type == kDock) {
            for (int i = 0; i < width; ++i) {
                for (int j = 0; j < height; ++j) {
                    if (TerrainClass(*this, x + i, y + j) > kTerrainFlowing) {
                        return refuse("CB09");
                    }
                }
            }
            // Comes after the loop above has made sure that the dock lies on water, so what is
            // counted is the land beside it.
            if (CountShoreTiles(x, y, width, height) < 1) {
                CountAnomaly();
                return refuse("CB0f");
            }
        }
    }

    CommodityStore* store = nullptr;
    if (colony_id != kNoThing) {
        // The owner is tested again because a City Center, or a request without a tile, has
        // skipped the test above.
        if (colony == nullptr || colony->owner != player) {
            CountAnomaly();
            Put(reason, Text("CB10"));
            return 1;
        }
        store = colony->GetStore();  // counts a missing store
        if (store == nullptr) return 1;
    }

    if (type == kAnyBuildingType) {
        // With no colony named there is no stock to measure, so the general question is answered
        // with yes.
        if (colony == nullptr) return 0;
        for (int t = 0; t < kBuildingTypes; ++t) {
            // One affordable type at level 1 is enough to answer that something can be built.
            if (CheckBuildingCosts(nullptr, t, 1, colony_id) != 0) return 0;
        }
        const char* name = GetThingName(colony_id);
        Put(reason, FormatReason(Text("Apb1"), name != nullptr ? name : ""));
        ApplyDebugAids(*this, reason, colony, type, tile, player);
        return 1;
    }

    if (colony != nullptr && reason != nullptr) {
        std::string list;
        for (int i = 0; i < kStoreCommodities; ++i) {
            const int32_t cost = GetBuildingTypeCost(player, type, 1, i);
            if (cost > 0) AddCostItem(list, cost, i);
        }
        const int32_t demand = GetBuildingTypeLaborDemand(player, type, 1);
        const int modifier = GetSiteProductionModifier(x, y, type, player);
        int32_t balance = 0;
        if (type != kCityCenter) {
            // A copy, because the growth computation takes the crops by pointer and the stock
            // itself must not change during a mere check.
            int32_t crops = store->amounts[kCrops];
            const int64_t growth = colony->ComputeLaborGrowth(&crops, nullptr, 0);
            // The labor left over after demands and pending increases: growth 5 with labor 40,
            // demand 38 and increase 4 gives 3.
            balance = ClampAmount(growth + colony->GetLabor() - colony->GetLaborDemand() -
                                  colony->GetDemandIncrease());
        }
        const bool resource = type >= kFarm && type <= kSawmill;
        std::string info;
        if (modifier >= 0) {
            info = detail != 0 && resource
                       ? FormatReason(Text("CB12"), list.c_str(), demand, balance, modifier)
                       : FormatReason(Text("CB13"), list.c_str(), demand, balance);
        } else if (detail != 0 && modifier <= -100) {
            // At -100 or less the production is 0 or below, so the text keeps to the costs and the
            // modifier and leaves out the labor figures.
            info = FormatReason(Text("CB15"), list.c_str(), modifier);
        } else if (detail != 0 && demand > 0) {
            info = FormatReason(Text("Cb12"), list.c_str(), demand, balance, modifier);
        } else {
            info = FormatReason(Text("CB13"), list.c_str(), demand, balance);
        }
        std::string missing;
        // The result 0 means short. The missing amounts are then put together with the full
        // description, so the player still sees what the building would need.
        if (CheckBuildingCosts(&missing, type, 1, colony_id) == 0) {
            *reason = FormatReason(Text("CB18"), missing.c_str(), info.c_str());
            ApplyDebugAids(*this, reason, colony, type, tile, player);
            return 1;
        }
        *reason = std::move(info);
    }
    ApplyDebugAids(*this, reason, colony, type, tile, player);
    return 0;
}

int GameData::CheckBuildingLocation(std::string* reason, Thing* colony, int type, uint32_t tile) {
    // The colony's position, radius and owner are all read below, so a null one stops the program
    // here.
    if (colony == nullptr) FatalError(16, "NULL Colony in CBL\n");
    const int distance = colony->GetMaxBuildingDist();
    int width = 0;
    int height = 0;
    if (!Footprint(type, &width, &height)) {
        CountAnomaly();
        return 1;
    }
    const int64_t cx = colony->MapX() / kTileUnits;
    const int64_t cy = colony->MapY() / kTileUnits;
    const int64_t x = PackedTileX(tile);
    const int64_t y = PackedTileY(tile);
    // The near edges are measured from one tile past the colony's and the far edges from the
    // colony's own, as IsWithinDistance does for the lower side. For a colony at x 20 and a width
    // of 3 at x 24, near is 3 and far is 6.
    const int64_t near_x = x - (cx + 1);
    const int64_t far_x = x + width - 1 - cx;
    const int64_t near_y = y - (cy + 1);
    const int64_t far_y = y + height - 1 - cy;
    const int64_t corners[4][2] = {
        {near_x, near_y}, {far_x, near_y}, {far_x, far_y}, {near_x, far_y}};
    for (const auto& corner : corners) {
        // The farthest point of a rectangle is one of its corners, so four distances are enough.
        // This refusal leaves the reason as it was.
        if (IntSqrt(corner[0] * corner[0] + corner[1] * corner[1]) > distance) return 1;
    }
    const int owner = colony->owner;
    for (int i = 0; i < width; ++i) {
        for (int j = 0; j < height; ++j) {
            const int tx = static_cast<int>(x) + i;
            const int ty = static_cast<int>(y) + j;
            // Footprints narrower than 3 skip slope, exploration and occupancy here; in mode 2 the
            // mode-1 check has already tested them. The terrain test below holds for every width.
            if (width >= 3) {
                if (GetTileSlope(tx, ty) != 0) {
                    Put(reason, Text("Apb4"));
                    return 1;
                }
                // The native tribes build on tiles they have not explored.
                if (owner != kOwnerNatives && IsTileExplored(owner, tx, ty) <= 0) {
                    Put(reason, Text("Apb5"));
                    return 1;
                }
                if (IsTileOccupied(tx, ty) != 0) {
                    Put(reason, Text("Apb6"));
                    return 1;
                }
            }
            const int terrain = TerrainClass(*this, tx, ty);
            if (type != kDock && terrain <= kTerrainFlowing) {
                Put(reason, Text("Apb3"));
                return 1;
            }
            if (type == kDock && terrain > kTerrainFlowing) {
                Put(reason, Text("CB0d"));
                return 1;
            }
        }
    }
    if (type == kDock &&
        CountShoreTiles(static_cast<int>(x), static_cast<int>(y), width, height) < 1) {
        Put(reason, Text("CB0a"));
        return 1;
    }
    return 0;
}

int ExplainBuildingSite(std::string* buffer, Thing* colony, int type, uint32_t tile) {
    GameData* game = GetGameData();
    std::string text = Text("CB06");
    // Filled first, so the buffer has some text even when the site cannot be examined and the
    // result is 0. A result of 1 means that the site was explained, whether it suits or not.
    Put(buffer, text);
    int width = 0;
    int height = 0;
    if (colony == nullptr || game == nullptr || !Footprint(type, &width, &height)) {
        CountAnomaly();
        return 0;
    }
    const int cx = colony->MapX() / kTileUnits;
    const int cy = colony->MapY() / kTileUnits;
    const int x = PackedTileX(tile);
    const int y = PackedTileY(tile);
    int level = -1;
    // Finds the lowest center level whose radius covers the whole footprint; the search ends at
    // the first that does. Levels 0 and 1 share a radius, so the answer 1 does not occur.
    for (int n = 0; n <= kMaxCenterLevel && level < 0; ++n) {
        const int distance = MaxBuildingDistForLevel(colony->owner, n);
        bool covered = true;
        for (int i = 0; i < width && covered; ++i) {
            for (int j = 0; j < height && covered; ++j) {
                covered = IsWithinDistance(distance, cx, cy, x + i, y + j) != 0;
            }
        }
        if (covered) level = n;
    }
    if (level < 0) {
        Put(buffer, Text("CB07"));
        return 1;
    }
    for (int i = 0; i < width; ++i) {
        for (int j = 0; j < height; ++j) {
            const int tx = x + i;
            const int ty = y + j;
            const int terrain = TerrainClass(*game, tx, ty);
            const char* problem = nullptr;
            // The first problem of the first bad tile is the one reported. Occupied comes before
            // terrain here, unlike in RequestBuilding, so the two can name different reasons for
            // the same tile.
            if (game->GetTileSlope(tx, ty) != 0) {
                problem = Text("Apb4");
            } else if (colony->owner != kOwnerNatives &&
                       game->IsTileExplored(colony->owner, tx, ty) <= 0) {
                problem = Text("CB08");
            } else if (game->IsTileOccupied(tx, ty) != 0) {
                problem = Text("Apb6");
            } else if (type == kDock && terrain != kTerrainSea) {
                // Land, and water other than sea, both refuse a dock.
                problem = Text("CB09");
            } else if (type != kDock && terrain <= kTerrainFlowing) {
                problem = Text("Apb3");
            }
            if (problem != nullptr) {
                Put(buffer, problem);
                return 1;
            }
        }
    }
    if (type == kDock && CountShoreTiles(x, y, width, height) < 1) {
        Put(buffer, Text("CB0a"));
        return 1;
    }
    // Asked without a player, so a gold mine's modifier appears here without the floor that a
    // native nation would get.
    Put(buffer, FormatReason(Text("CB0b"), level,
                             GetSiteProductionModifier(x, y, type, NoPlayerId()), text.c_str()));
    return 1;
}

}  // namespace vantor
