// The tile map: its block, the accessors, exploration (game command 8) and
// the unfriendly-native-land marks.
#include "objects/tile_map.hpp"

#include <algorithm>
#include <memory>

#include "ai/computer_players.hpp"
#include "base/guard.hpp"
#include "base/memory.hpp"
#include "objects/building_placement.hpp"
#include "objects/command_queue.hpp"
#include "objects/game_data.hpp"
#include "objects/landmarks.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/type_tables.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

constexpr uint32_t kMapTag = 0x504D4157u;  // "WAMP"

// Exploration touches only tiles 2..253 on both axes.
constexpr int kExploreLow = 2;
constexpr int kExploreHigh = 253;

// Offsets of the explore command's fields.
constexpr size_t kExploreX = 4;
constexpr size_t kExploreY = 5;

// A village whose attitude towards a player is below this marks its land
// as unfriendly for that player.
constexpr int kFriendlyAttitude = 100;

MapTile* g_map = nullptr;
// Handed out by GetTile for a tile outside the map (or before the map
// exists): cleared on every such call, so what is written to it is lost.
MapTile g_scratch_tile;

// The tile, or null when (x, y) is outside the map or the map is missing
// (counted).
MapTile* TileAt(int x, int y) {
    if (g_map == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    if (!IsOnMap(x, y)) return nullptr;
    return &g_map[y * kMapSide + x];
}

bool IsPlayerSlot(int player) {
    return player >= 0 && player < kPlayerSlots;
}

// Marks every tile of the footprint of the building that covers (x, y)
// explored for the player; a tile marked as built on without a building
// counts an anomaly.
void ExploreBuildingAt(int player, int x, int y) {
    Building* building = FindBuildingAt(x, y);
    if (building == nullptr) {
        CountAnomaly();
        return;
    }
    const int row = FindBuildingType(building->buildingType, building->level);
    if (row < 0) {
        CountAnomaly();
        return;
    }
    const BuildingType& type = GetBuildingTypes(TypeTable::Nations)[row];
    const int bx = building->MapX() / kTileUnits;
    const int by = building->MapY() / kTileUnits;
    for (int i = 0; i < type.width; ++i) {
        for (int j = 0; j < type.height; ++j) {
            MapTile* tile = TileAt(bx + i, by + j);
            if (tile != nullptr) tile->explored |= static_cast<uint8_t>(1u << player);
        }
    }
}

}  // namespace

MapTile* GetMapTiles() {
    return g_map;
}

void AllocateTileMap() {
    if (g_map == nullptr) {
        void* block = AllocMem(kMapBytes, kMapTag);
        g_map = static_cast<MapTile*>(block);
        std::uninitialized_default_construct_n(g_map, kMapTiles);
    } else {
        std::fill_n(g_map, kMapTiles, MapTile{});
    }
}

void FreeTileMap() {
    if (g_map == nullptr) return;
    std::destroy_n(g_map, kMapTiles);
    FreeMem(g_map);
    g_map = nullptr;
}

// --- coordinates ---

int GameData::MapToTile(int32_t* x, int32_t* y) {
    *x /= kTileUnits;
    *y /= kTileUnits;
    return 0;
}

int GameData::TileToMap(int32_t* x, int32_t* y) {
    // Through 32-bit unsigned arithmetic: a value too large for map units
    // wraps instead of overflowing.
    *x = static_cast<int32_t>(static_cast<uint32_t>(*x) * kTileUnits);
    *y = static_cast<int32_t>(static_cast<uint32_t>(*y) * kTileUnits);
    return 0;
}

int GameData::GetMapBuffer(uint8_t** buffer, size_t* size) {
    if (g_map == nullptr) {
        CountAnomaly();
        *buffer = nullptr;
        *size = 0;
        return -1;
    }
    *buffer = reinterpret_cast<uint8_t*>(g_map);
    *size = kMapBytes;
    return 0;
}

MapTile* GameData::GetTile(int x, int y) {
    MapTile* tile = TileAt(x, y);
    if (tile != nullptr) return tile;
    CountAnomaly();
    g_scratch_tile = MapTile{};
    return &g_scratch_tile;
}

// --- readers ---

int GameData::GetTileTerrain(int x, int y) {
    const MapTile* tile = TileAt(x, y);
    return tile == nullptr ? kOffMap : tile->terrain;
}

int GameData::GetTileHeight(int x, int y) {
    const MapTile* tile = TileAt(x, y);
    return tile == nullptr ? kOffMap : tile->height;
}

int GameData::GetTileSlope(int x, int y) {
    const MapTile* tile = TileAt(x, y);
    return tile == nullptr ? kOffMap : tile->slope & kTileSlopeMask;
}

int GameData::IsTileExplored(int player, int x, int y) {
    const MapTile* tile = TileAt(x, y);
    if (tile == nullptr) return kOffMap;
    // Bit 7 is never set, so player 7 reads 0 like any other non-player.
    if (player < 0 || player > 7) return 0;
    return tile->explored & (1 << player);
}

int GameData::IsTileOccupied(int x, int y) {
    const MapTile* tile = TileAt(x, y);
    return tile == nullptr ? kOffMap : tile->slope & kTileOccupied;
}

// --- writers ---

int GameData::SetTileTerrain(int value, int x, int y) {
    MapTile* tile = TileAt(x, y);
    if (tile == nullptr) return kOffMap;
    tile->terrain = static_cast<uint8_t>(value);
    return 0;
}

int GameData::SetTileHeight(int value, int x, int y) {
    MapTile* tile = TileAt(x, y);
    if (tile == nullptr) return kOffMap;
    tile->height = static_cast<uint8_t>(value);
    return 0;
}

int GameData::SetTileSlope(int shape, int x, int y) {
    MapTile* tile = TileAt(x, y);
    if (tile == nullptr) return kOffMap;
    tile->slope = static_cast<uint8_t>((tile->slope & ~kTileSlopeMask) | (shape & kTileSlopeMask));
    return 0;
}

int GameData::SetTerrainAndHeight(int x, int y, int terrain, int height) {
    SetTileTerrain(terrain, x, y);
    SetTileHeight(height, x, y);
    return 0;
}

int GameData::SetTileExplored(int player, int x, int y) {
    MapTile* tile = TileAt(x, y);
    if (tile == nullptr || !IsPlayerSlot(player)) return kOffMap;
    tile->explored |= static_cast<uint8_t>(1u << player);
    return 0;
}

int SetTileOccupied(int x, int y) {
    if (x < 0 || x > 255 || y < 1 || y > 255) {
        CountAnomaly();
        return kOffMap;
    }
    MapTile* tile = TileAt(x, y);
    if (tile == nullptr) return kOffMap;
    tile->slope |= kTileOccupied;
    return 0;
}

int ClearTileOccupied(int x, int y) {
    if (x < 0 || x > 255 || y < 1 || y > 255) {
        CountAnomaly();
        return kOffMap;
    }
    MapTile* tile = TileAt(x, y);
    if (tile == nullptr) return kOffMap;
    tile->slope &= static_cast<uint8_t>(~kTileOccupied);
    return 0;
}

// --- the whole map ---

void GameData::ClearMap() {
    if (g_map == nullptr) {
        CountAnomaly();
        return;
    }
    MapTile land;
    land.terrain = kTerrainLand;
    std::fill_n(g_map, kMapTiles, land);
}

int GameData::IsMapValid() {
    if (g_map == nullptr) {
        CountAnomaly();
        return 0;
    }
    for (int i = 0; i < kMapTiles; ++i) {
        if (g_map[i].terrain >= 64) {
            CountAnomaly();
            return 0;
        }
    }
    return 1;
}

int32_t GameData::FindThingWithin(int32_t x, int32_t y, int32_t distance) {
    if (distance < 0) return kNoThing;
    const ThingListEntry* list = GetThingList();
    if (list == nullptr) return kNoThing;
    // IntSqrt(s) <= d exactly when s < (d + 1)^2. Each square is below 2^63
    // (integer map units against any 32-bit point), so the sum fits in
    // unsigned 64 bits.
    const uint64_t limit =
        static_cast<uint64_t>(int64_t{distance} + 1) * static_cast<uint64_t>(int64_t{distance} + 1);
    const int count = GetThingCount();
    for (int i = 0; i < count; ++i) {
        const ThingListEntry& entry = list[i];
        if (entry.id == kThingHole || entry.id == kNoThing || entry.thing == nullptr) continue;
        const int64_t dx = int64_t{entry.thing->MapX()} - x;
        const int64_t dy = int64_t{entry.thing->MapY()} - y;
        const uint64_t sum = static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy);
        if (sum < limit) return entry.id;
    }
    return kNoThing;
}

// --- exploration ---

int ApplyExploreCommand(int mode, uint8_t* command) {
    if (mode != 1 || command == nullptr) return 0;
    const int player = GetCommandPlayer(command);
    if (!IsPlayerSlot(player)) {
        // Every machine skips the same command.
        CountAnomaly();
        return 0;
    }
    const int cx = command[kExploreX];
    const int cy = command[kExploreY];
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            const int x = cx + i;
            const int y = cy + j;
            if (x < kExploreLow || x > kExploreHigh || y < kExploreLow || y > kExploreHigh) {
                continue;
            }
            MapTile* tile = TileAt(x, y);
            if (tile == nullptr) return 0;
            if (tile->explored == 0 && TerrainClass(tile->terrain) != kTerrainSea) {
                AddExplorationPoints(player, 1);
            }
            tile->explored |= static_cast<uint8_t>(1u << player);
            if (tile->slope & kTileLandmarkArea) LandmarkTable::ClaimIfExplored(player, x, y);
            if (tile->slope & kTileOccupied) ExploreBuildingAt(player, x, y);
        }
    }
    return 0;
}

// --- unfriendly native land ---

void MarkVillageLand(Thing* village) {
    if (village == nullptr || village->kind != kKindColony || village->owner != kOwnerNatives) {
        return;
    }
    if (g_map == nullptr) {
        CountAnomaly();
        return;
    }
    const int64_t bx = village->MapX() / kTileUnits;
    const int64_t by = village->MapY() / kTileUnits;
    const int64_t r = village->GetMaxBuildingDist();
    const int64_t x0 = std::max<int64_t>(bx - r - 2, 0);
    const int64_t x1 = std::min<int64_t>(bx + r + 1, kMapSide - 1);
    const int64_t y0 = std::max<int64_t>(by - r - 2, 0);
    const int64_t y1 = std::min<int64_t>(by + r + 1, kMapSide - 1);
    for (int64_t x = x0; x <= x1; ++x) {
        for (int64_t y = y0; y <= y1; ++y) {
            MapTile& tile = g_map[y * kMapSide + x];
            const int terrain_class = TerrainClass(tile.terrain);
            if (terrain_class == kTerrainSea || terrain_class == kTerrainLake) continue;
            if (!village->IsWithinBuildingDist(static_cast<int>(x), static_cast<int>(y))) continue;
            tile.slope |= kTileUnfriendlyNative;
        }
    }
}

void GameData::MarkUnfriendlyNativeLand(int player) {
    if (g_map == nullptr) {
        CountAnomaly();
        return;
    }
    for (int i = 0; i < kMapTiles; ++i) {
        g_map[i].slope &= static_cast<uint8_t>(~kTileUnfriendlyNative);
    }
    // A computer player's turn runs with no tile marked; a value that is no
    // player slot has no attitude to look at.
    if (!IsPlayerSlot(player) || IsComputerPlayer(player)) return;
    const ThingListEntry* list = GetThingList();
    if (list == nullptr) return;
    const int count = GetThingCount();
    for (int i = 0; i < count; ++i) {
        if (list[i].id == kThingHole || list[i].thing == nullptr) continue;
        Thing* thing = list[i].thing;
        if (thing->kind != kKindColony || thing->owner != kOwnerNatives) continue;
        auto* village = dynamic_cast<NativeVillage*>(thing);
        if (village == nullptr) continue;
        if (IsTileExplored(player, village->MapX() / kTileUnits, village->MapY() / kTileUnits) <=
            0) {
            continue;
        }
        if (village->attitude[player] >= kFriendlyAttitude) continue;
        MarkVillageLand(village);
    }
}

}  // namespace vantor
