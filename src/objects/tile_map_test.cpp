#include "objects/tile_map.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "base/guard.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/type_table_test_support.hpp"
#include "objects/type_tables.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

// The game data of the data set's own tables, in a temporary directory.
class TileMapTest : public testing::Test {
  protected:
    void SetUp() override {
        dir_.emplace("vantor_tile_map_");
        CopyTypeTables(dir_->path());
        ResetPlayers();
        game_ = CreateGameData();
    }
    void TearDown() override {
        DestroyGameData();
        ResetPlayers();
        dir_.reset();
    }

    static void Explore(int player, int x, int y, int mode = 1) {
        uint8_t command[6] = {8, static_cast<uint8_t>(player), 0,
                              0, static_cast<uint8_t>(x),      static_cast<uint8_t>(y)};
        ApplyExploreCommand(mode, command);
    }

    // Places a thing of the class at a point in map units and registers it.
    template <class T>
    T* Place(int32_t map_x, int32_t map_y, uint8_t kind, uint8_t owner) {
        T* thing = NewThing<T>();
        EXPECT_NE(thing, nullptr);
        thing->x = map_x * 65536;
        thing->y = map_y * 65536;
        thing->owner = owner;
        RegisterThing(thing, NewThingId(owner > 6 ? 6 : owner), kind);
        return thing;
    }

    GameData* game_ = nullptr;
    std::optional<TestDirectory> dir_;
};

TEST_F(TileMapTest, MapUnitsAndTiles) {
    int32_t x = 200;
    int32_t y = 130;
    EXPECT_EQ(game_->MapToTile(&x, &y), 0);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    x = -1;  // truncation towards zero
    y = 0;
    game_->MapToTile(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    x = 3;
    y = 255;
    EXPECT_EQ(game_->TileToMap(&x, &y), 0);
    EXPECT_EQ(x, 384);
    EXPECT_EQ(y, 32640);
}

TEST_F(TileMapTest, AccessorsReadAndWriteTheirBytes) {
    EXPECT_EQ(game_->SetTerrainAndHeight(7, 9, 12, 33), 0);
    EXPECT_EQ(game_->GetTileTerrain(7, 9), 12);
    EXPECT_EQ(game_->GetTileHeight(7, 9), 33);
    // The slope keeps the marks above it.
    MapTile* tile = game_->GetTile(7, 9);
    tile->slope = kTileOccupied | kTileUnfriendlyNative | 3;
    EXPECT_EQ(game_->SetTileSlope(0x3F, 7, 9), 0);
    EXPECT_EQ(game_->GetTileSlope(7, 9), 0x1F);
    EXPECT_EQ(tile->slope, kTileOccupied | kTileUnfriendlyNative | 0x1F);
    // Tile (x, y) is element y * 256 + x of the block.
    uint8_t* map = nullptr;
    size_t size = 0;
    game_->GetMapBuffer(&map, &size);
    EXPECT_EQ(map[(9 * 256 + 7) * 4], 12);
    EXPECT_EQ(map[(9 * 256 + 7) * 4 + 2], 33);
}

TEST_F(TileMapTest, OutsideTheMapNothingIsReadOrWritten) {
    const int points[][2] = {{-1, 0}, {256, 0}, {0, -1}, {0, 256}, {INT_MIN, INT_MAX}};
    for (const auto& p : points) {
        const int x = p[0];
        const int y = p[1];
        EXPECT_EQ(game_->GetTileTerrain(x, y), kOffMap);
        EXPECT_EQ(game_->GetTileHeight(x, y), kOffMap);
        EXPECT_EQ(game_->GetTileSlope(x, y), kOffMap);
        EXPECT_EQ(game_->IsTileExplored(0, x, y), kOffMap);
        EXPECT_EQ(game_->IsTileOccupied(x, y), kOffMap);
        EXPECT_EQ(game_->SetTileTerrain(4, x, y), kOffMap);
        EXPECT_EQ(game_->SetTileHeight(4, x, y), kOffMap);
        EXPECT_EQ(game_->SetTileSlope(4, x, y), kOffMap);
        EXPECT_EQ(game_->SetTileExplored(0, x, y), kOffMap);
        // GetTile hands out a scratch tile that reaches nothing.
        const uint32_t before = AnomalyCount;
        MapTile* scratch = game_->GetTile(x, y);
        ASSERT_NE(scratch, nullptr);
        EXPECT_EQ(scratch->terrain, 0);
        scratch->terrain = 9;
        EXPECT_EQ(game_->GetTile(x, y)->terrain, 0);
        EXPECT_EQ(AnomalyCount, before + 2);
    }
    EXPECT_EQ(game_->IsMapValid(), 1);
    uint8_t* map = nullptr;
    size_t size = 0;
    game_->GetMapBuffer(&map, &size);
    for (size_t i = 0; i < size; ++i)
        ASSERT_EQ(map[i], 0) << i;
}

TEST_F(TileMapTest, ExploredBitsPerPlayer) {
    game_->GetTile(10, 10)->explored = 0x08;
    EXPECT_EQ(game_->IsTileExplored(3, 10, 10), 8);
    EXPECT_EQ(game_->IsTileExplored(2, 10, 10), 0);
    // Players above 7 or below 0 have explored nothing, whatever the bits.
    game_->GetTile(10, 10)->explored = 0xFF;
    for (const int player : {8, 31, 32, 100, -1, INT_MIN}) {
        EXPECT_EQ(game_->IsTileExplored(player, 10, 10), 0) << player;
    }
    EXPECT_EQ(game_->SetTileExplored(6, 11, 10), 0);
    EXPECT_EQ(game_->GetTile(11, 10)->explored, 0x40);
    for (const int player : {7, -1, 40})
        EXPECT_EQ(game_->SetTileExplored(player, 11, 10), kOffMap);
    EXPECT_EQ(game_->GetTile(11, 10)->explored, 0x40);
}

TEST_F(TileMapTest, BuildingMarksKeepToTheirBounds) {
    uint32_t before = AnomalyCount;
    EXPECT_EQ(SetTileOccupied(5, 0), kOffMap);
    EXPECT_EQ(ClearTileOccupied(5, 0), kOffMap);
    EXPECT_EQ(SetTileOccupied(-1, 5), kOffMap);
    EXPECT_EQ(SetTileOccupied(256, 5), kOffMap);
    EXPECT_EQ(SetTileOccupied(5, 256), kOffMap);
    EXPECT_EQ(AnomalyCount, before + 5);
    EXPECT_EQ(game_->IsTileOccupied(5, 0), 0);
    EXPECT_EQ(SetTileOccupied(255, 255), 0);
    EXPECT_EQ(SetTileOccupied(0, 1), 0);
    EXPECT_EQ(game_->IsTileOccupied(255, 255), kTileOccupied);
    EXPECT_EQ(game_->IsTileOccupied(0, 1), kTileOccupied);
    EXPECT_EQ(ClearTileOccupied(255, 255), 0);
    EXPECT_EQ(game_->IsTileOccupied(255, 255), 0);
}

TEST_F(TileMapTest, ClearAndValidateTheMap) {
    game_->GetTile(3, 3)->slope = 0xFF;
    game_->GetTile(3, 3)->explored = 0x7F;
    game_->ClearMap();
    for (const auto& p : {std::pair{0, 0}, std::pair{3, 3}, std::pair{255, 255}}) {
        const MapTile* tile = game_->GetTile(p.first, p.second);
        EXPECT_EQ(tile->terrain, kTerrainLand);
        EXPECT_EQ(tile->slope, 0);
        EXPECT_EQ(tile->height, 0);
        EXPECT_EQ(tile->explored, 0);
    }
    EXPECT_EQ(game_->IsMapValid(), 1);
    game_->SetTileTerrain(64, 200, 100);
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(game_->IsMapValid(), 0);
    EXPECT_EQ(AnomalyCount, before + 1);
}

TEST_F(TileMapTest, LocalTileIsClearedWhole) {
    alignas(MapTile) unsigned char storage[sizeof(MapTile)];
    for (unsigned char& b : storage)
        b = 0xCD;
    MapTile* tile = new (storage) MapTile();
    EXPECT_EQ(tile->terrain, 0);
    EXPECT_EQ(tile->slope, 0);
    EXPECT_EQ(tile->height, 0);
    EXPECT_EQ(tile->explored, 0);
}

// The explored bits of player p over tiles 0..4 on both axes, row by row.
std::string ExploredCorner(GameData* game, int player) {
    std::string s;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x)
            s += game->IsTileExplored(player, x, y) ? 'X' : '.';
        s += '\n';
    }
    return s;
}

TEST_F(TileMapTest, ExploreCommandStaysInsideTwoTo253) {
    game_->ClearMap();
    Explore(1, 2, 2);
    EXPECT_EQ(ExploredCorner(game_, 1),
              ".....\n"
              ".....\n"
              "..XX.\n"
              "..XX.\n"
              ".....\n");
    Explore(2, 1, 1);
    EXPECT_EQ(ExploredCorner(game_, 2),
              ".....\n"
              ".....\n"
              "..X..\n"
              ".....\n"
              ".....\n");
    Explore(3, 0, 0);
    for (int x = 0; x < 256; ++x) {
        for (int y = 0; y < 256; ++y)
            ASSERT_EQ(game_->IsTileExplored(3, x, y), 0);
    }
    Explore(4, 254, 254);
    EXPECT_NE(game_->IsTileExplored(4, 253, 253), 0);
    EXPECT_EQ(game_->IsTileExplored(4, 254, 254), 0);
    EXPECT_EQ(game_->IsTileExplored(4, 253, 254), 0);
}

TEST_F(TileMapTest, ExplorationPointsForTilesNobodyHasSeen) {
    // Around (100, 100): sea, lake, river, land, mountains, land already
    // seen by player 5, sea, land, land.
    const int terrain[3][3] = {{1, 2, 3}, {4, 6, 4}, {1, 4, 12}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            game_->SetTileTerrain(terrain[i][j], 99 + i, 99 + j);
    }
    game_->SetTileExplored(5, 100, 101);  // the second land tile
    Explore(0, 100, 100);
    // Sea twice and the tile seen before do not count: 9 - 3.
    EXPECT_EQ(GetExplorationPoints(0), 6);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_NE(game_->IsTileExplored(0, 99 + i, 99 + j), 0);
    }
    // Seen by now: nothing more, for anybody.
    Explore(0, 100, 100);
    Explore(1, 100, 100);
    EXPECT_EQ(GetExplorationPoints(0), 6);
    EXPECT_EQ(GetExplorationPoints(1), 0);
    // Mode 2 does nothing.
    Explore(2, 50, 50, 2);
    EXPECT_EQ(game_->IsTileExplored(2, 50, 50), 0);
    EXPECT_EQ(GetExplorationPoints(2), 0);
}

TEST_F(TileMapTest, ExploreCommandOfNoPlayerIsSkipped) {
    game_->ClearMap();
    for (const int player : {7, 10, 11, -1}) {
        const uint32_t before = AnomalyCount;
        Explore(player, 60, 60);
        EXPECT_EQ(AnomalyCount, before + 1) << player;
        EXPECT_EQ(game_->GetTile(60, 60)->explored, 0) << player;
    }
}

TEST_F(TileMapTest, UncoveringOneTileOfABuildingUncoversAllOfIt) {
    game_->ClearMap();
    // A City Center (2 x 2) with its corner on tile (50, 50).
    Building* center = Place<Building>(50 * 128, 50 * 128, kKindBuilding, 0);
    center->buildingType = 0;
    center->level = 1;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j)
            SetTileOccupied(50 + i, 50 + j);
    }
    // Exploring around (49, 49) sees (50, 50) only of the footprint.
    Explore(2, 49, 49);
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            EXPECT_NE(game_->IsTileExplored(2, 50 + i, 50 + j), 0) << i << "," << j;
        }
    }
    EXPECT_EQ(game_->IsTileExplored(2, 52, 52), 0);

    // A tile marked as built on with no building there: counted, skipped.
    SetTileOccupied(120, 120);
    const uint32_t before = AnomalyCount;
    Explore(2, 120, 120);
    EXPECT_EQ(AnomalyCount, before + 1);
    EXPECT_NE(game_->IsTileExplored(2, 120, 120), 0);
}

TEST_F(TileMapTest, FindThingWithinMeasuresFromIntegerMapUnits) {
    CommodityStore* far = Place<CommodityStore>(1000, 1000, kKindStore, 0);
    CommodityStore* near = Place<CommodityStore>(103, 104, kKindStore, 0);
    CommodityStore* also_near = Place<CommodityStore>(100, 105, kKindStore, 0);
    (void)also_near;
    near->x += 0xFFFF;  // the fraction does not count
    // Distance 5 from (100, 100): the first in list order wins.
    EXPECT_EQ(game_->FindThingWithin(100, 100, 5), near->GetId());
    EXPECT_EQ(game_->FindThingWithin(100, 100, 4), kNoThing);
    EXPECT_EQ(game_->FindThingWithin(1000, 1000, 0), far->GetId());
    EXPECT_EQ(game_->FindThingWithin(1000, 1000, -1), kNoThing);
    // Far points and large distances stay in 64 bits.
    EXPECT_EQ(game_->FindThingWithin(INT32_MIN, INT32_MIN, 100), kNoThing);
    EXPECT_EQ(game_->FindThingWithin(INT32_MAX, INT32_MIN, INT32_MAX), kNoThing);
    EXPECT_EQ(game_->FindThingWithin(0, 0, INT32_MAX), far->GetId());
}

// A village whose building radius the test chooses and whose area is every
// tile of its window.
int g_village_radius = 0;
struct ProbeVillage : NativeVillage {
    int GetMaxBuildingDist() override { return g_village_radius; }
    int IsWithinBuildingDist(int, int) override { return 1; }
};

int CountMarked(GameData* game) {
    int marked = 0;
    for (int x = 0; x < 256; ++x) {
        for (int y = 0; y < 256; ++y)
            marked += (game->GetTile(x, y)->slope & kTileUnfriendlyNative) != 0;
    }
    return marked;
}

TEST_F(TileMapTest, VillageLandSparesWaterAndTheMapEdge) {
    game_->ClearMap();
    game_->SetTileTerrain(kTerrainSea, 10, 10);
    game_->SetTileTerrain(kTerrainLake, 11, 10);
    game_->SetTileTerrain(kTerrainFlowing, 12, 10);
    game_->SetTileTerrain(kTerrainMountains, 13, 10);
    ProbeVillage* village = Place<ProbeVillage>(12 * 128, 12 * 128, kKindColony, kOwnerNatives);
    g_village_radius = 3;
    MarkVillageLand(village);
    // Window: 12 - 3 - 2 = 7 .. 12 + 3 + 1 = 16 on both axes: 10 x 10 tiles,
    // less the sea and the lake.
    EXPECT_EQ(CountMarked(game_), 98);
    EXPECT_EQ(game_->GetTile(10, 10)->slope & kTileUnfriendlyNative, 0);
    EXPECT_EQ(game_->GetTile(11, 10)->slope & kTileUnfriendlyNative, 0);
    EXPECT_NE(game_->GetTile(12, 10)->slope & kTileUnfriendlyNative, 0);
    EXPECT_NE(game_->GetTile(13, 10)->slope & kTileUnfriendlyNative, 0);
    EXPECT_NE(game_->GetTile(7, 16)->slope & kTileUnfriendlyNative, 0);
    EXPECT_EQ(game_->GetTile(6, 16)->slope & kTileUnfriendlyNative, 0);
    EXPECT_EQ(game_->GetTile(7, 17)->slope & kTileUnfriendlyNative, 0);

    // A radius far beyond the map marks the whole map once, nothing past it.
    g_village_radius = 100000;
    village->x = 0;
    village->y = 0;
    MarkVillageLand(village);
    EXPECT_EQ(CountMarked(game_), 256 * 256 - 2);

    // Only native villages mark.
    game_->MarkUnfriendlyNativeLand(0);
    village->owner = 3;
    MarkVillageLand(village);
    MarkVillageLand(nullptr);
    EXPECT_EQ(CountMarked(game_), 0);
}

TEST_F(TileMapTest, UnfriendlyLandIsRebuiltForOnePlayer) {
    game_->ClearMap();
    ProbeVillage* village = Place<ProbeVillage>(40 * 128, 40 * 128, kKindColony, kOwnerNatives);
    g_village_radius = 0;  // window 38..41: 16 tiles
    village->attitude[2] = 99;
    village->attitude[3] = 100;
    game_->GetTile(200, 200)->slope |= kTileUnfriendlyNative;  // an old mark

    // Player 2 has not seen the village: no marks, the old one gone.
    game_->MarkUnfriendlyNativeLand(2);
    EXPECT_EQ(CountMarked(game_), 0);
    game_->SetTileExplored(2, 40, 40);
    game_->SetTileExplored(3, 40, 40);
    game_->MarkUnfriendlyNativeLand(2);
    EXPECT_EQ(CountMarked(game_), 16);
    // Player 3 is welcome.
    game_->MarkUnfriendlyNativeLand(3);
    EXPECT_EQ(CountMarked(game_), 0);
    // No player slot: the marks are cleared and nothing is looked up.
    game_->MarkUnfriendlyNativeLand(2);
    game_->MarkUnfriendlyNativeLand(7);
    EXPECT_EQ(CountMarked(game_), 0);
}

}  // namespace
}  // namespace vantor
