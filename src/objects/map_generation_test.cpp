/*
 * Checks the seeded map generator and the placing of native villages by running them on the real
 * game data and examining the tiles and things that come out. A generator test sets the game
 * settings, seeds and starts the generator, then steps it either to its end or just past one
 * stage, so that an intermediate map can be checked before later passes change it. Other tests
 * build a small terrain by hand and call a single pass. Settings, random generators and generator
 * state outlive a single test, so the fixture puts them back around each one. Village tests add a
 * second layer that reads the results back from the thing list and the command buffer.
 */
#include "objects/map_generation.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <tuple>
#include <utility>
#include <vector>

#include "base/crc.hpp"
#include "base/guard.hpp"
#include "base/random.hpp"
#include "objects/command_queue.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/thing_test_support.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "session/setup_record.hpp"

namespace vantor {
namespace {

// Enough steps for any map; a generator that needs more is stuck.
constexpr int kStepLimit = 20000;

class MapGenerationTest : public GameDataThingTest {
  protected:
    // The base fixture comes first and the settings are copied before a test can change them.
    // ResetMapGeneration is needed because the generator's progress is kept outside the fixture
    // and would otherwise carry over from the previous test.
    void SetUp() override {
        GameDataThingTest::SetUp();
        saved_settings_ = GetGameSettings();
        ResetMapGeneration();
        ResetRandom();
    }
    // Undoes SetUp in reverse, with the base teardown last, so that settings such as
    // native_villages do not leak into the next test.
    void TearDown() override {
        GetGameSettings() = saved_settings_;
        ResetMapGeneration();
        ResetRandom();
        GameDataThingTest::TearDown();
    }

    // Call this before Start: the game type already shows in the map before the first step, as the
    // half-sea test relies on.
    static void UseSettings(int game_type, int sea_seeds, int land_seeds) {
        GameSettings& settings = GetGameSettings();
        settings.game_type = game_type;
        settings.sea_seeds = sea_seeds;
        settings.land_seeds = land_seeds;
    }

    // Seeds the game generator, clears the map and starts the generator,
    // as the game start does.
    static void Start(uint32_t seed) {
        // Reseeding on each start makes two runs comparable, because the draws then begin from the
        // same point whatever ran before.
        SeedRandom(GetGameRandom(), seed);
        GetGameData()->ClearMap();
        GetGameData()->StartMapGeneration();
    }

    // Runs the generator to its end, steps_per_frame steps at a time, with
    // the side generator drawn between frames as the display would. Answers
    // the number of steps.
    static int Finish(int steps_per_frame = 1) {
        // The limit is tested after a step that did not finish, so a stuck generator ends the test
        // with a failure instead of hanging it. The count includes the step that answered
        // finished.
        int steps = 0;
        for (;;) {
            for (int i = 0; i < steps_per_frame; ++i) {
                ++steps;
                if (GetGameData()->StepMapGeneration() != 0) return steps;
                if (steps > kStepLimit) {
                    ADD_FAILURE() << "generation does not finish";
                    return steps;
                }
            }
            // Drawn only between frames, so the batch size changes how often it happens: after
            // each unfinished step with 1, after each 97 with 97. If a generator pass used the
            // side generator by mistake, the maps would differ between batch sizes.
            NextRandom(GetSideRandom());
        }
    }

    // Steps until the generator has left the given state.
    static void RunUntilPast(int state) {
        // Relies on the state constants rising in stage order. It stops at the first state above
        // the given one, which need not be the next number, since some states are passed through.
        // A failed ASSERT leaves only this helper, so tests that depend on the exact stage assert
        // the state again afterwards.
        for (int steps = 0; GetMapGenerationStatus().state <= state; ++steps) {
            ASSERT_LT(steps, kStepLimit);
            GetGameData()->StepMapGeneration();
        }
    }

    // Returns a copy, because the next generation writes into the same game data and a kept
    // pointer would then compare the new map with itself.
    static std::vector<uint8_t> MapBytes() {
        uint8_t* buffer = nullptr;
        size_t size = 0;
        EXPECT_EQ(GetGameData()->GetMapBuffer(&buffer, &size), 0);
        return std::vector<uint8_t>(buffer, buffer + size);
    }

    static std::vector<uint8_t> Generate(uint32_t seed, int steps_per_frame = 1) {
        Start(seed);
        Finish(steps_per_frame);
        return MapBytes();
    }

    static int Terrain(int x, int y) { return GetGameData()->GetTileTerrain(x, y); }

    GameSettings saved_settings_;
};

// Batches of 1, 97 and 20000 steps must give identical bytes; the last finishes within one frame
// and so never draws from the side generator. The different seed at the end shows that the
// comparison is not passing merely because the map ignores the seed.
TEST_F(MapGenerationTest, SameSeedGivesSameMapForAnyBatching) {
    UseSettings(0, 30, 40);
    const std::vector<uint8_t> first = Generate(12345, 1);
    const std::vector<uint8_t> batched = Generate(12345, 97);
    const std::vector<uint8_t> all_at_once = Generate(12345, kStepLimit);
    EXPECT_EQ(first, batched);
    EXPECT_EQ(first, all_at_once);
    EXPECT_NE(first, Generate(54321));
}

TEST_F(MapGenerationTest, GenerationBrokenOffLeavesNothingBehind) {
    UseSettings(0, 30, 40);
    const std::vector<uint8_t> fresh = Generate(777);
    // Stop in the middle of the smoothing, then start again.
    Start(777);
    // One step beyond the start of smoothing leaves that pass partly done. The following Generate
    // call restarts without ResetMapGeneration, so starting alone has to discard the progress of
    // the abandoned run.
    RunUntilPast(kGenStartSmoothing);
    GetGameData()->StepMapGeneration();
    ASSERT_EQ(GetMapGenerationStatus().state, kGenSmoothing);
    EXPECT_EQ(Generate(777), fresh);
}

// The checksum of one seeded map pins the generator to the last draw. A
// rule change that moves it must say why.
TEST_F(MapGenerationTest, GoldenChecksumOfASeededMap) {
    UseSettings(0, 30, 40);
    const std::vector<uint8_t> map = Generate(0x1996);
    EXPECT_EQ(Crc32(0, map.data(), map.size()), 0xB3B6A835u);
}

TEST_F(MapGenerationTest, FinishedMapKeepsItsInvariants) {
    for (const int game_type : {0, 1}) {
        SCOPED_TRACE(game_type);
        UseSettings(game_type, 30, 40);
        // The counter runs on across tests, so only its change matters. A repaired terrain byte
        // counts an anomaly, so an unchanged counter means that generation produced no tile in
        // need of repair.
        const uint32_t anomalies = AnomalyCount;
        Generate(4242);
        EXPECT_EQ(AnomalyCount, anomalies);
        int land = 0;
        int rivers = 0;
        for (int y = 0; y < kMapSide; ++y) {
            for (int x = 0; x < kMapSide; ++x) {
                const int t = Terrain(x, y);
                ASSERT_LT(t, 64) << x << "," << y;
                ASSERT_NE(t, 50) << x << "," << y;
                const int cls = TerrainClass(t);
                ASSERT_TRUE(cls == 1 || cls == 2 || cls == 3 || cls == 4 || cls == 6)
                    << x << "," << y << " " << t;
                ASSERT_LE(GetGameData()->GetTileHeight(x, y), 63);
                ASSERT_LE(GetGameData()->GetTileSlope(x, y), 19);
                if (cls >= kTerrainLand) {
                    ++land;
                    EXPECT_NE(TerrainSubType(t), 0) << x << "," << y;
                }
                // The edge is not symmetric: four columns or rows at the low side (0 to 3) and
                // three at the high side (253 to 255). Edge tiles are left out of the river count
                // because they carry fixed values, among them the 3 and 19 that also mark flowing
                // rivers, and would satisfy the count without any river inland.
                const bool edge = x <= 3 || x >= 253 || y <= 3 || y >= 253;
                if (!edge && cls == kTerrainFlowing) ++rivers;
                // Rows win at the corners.
                int want = -1;
                // Later assignments override earlier ones, so the order of these four lines is the
                // rule itself. Tile (2, 254) first gets 27 from its column and then 19 from its
                // row, and 19 is expected.
                if (x <= 3) want = 27;
                if (x >= 253) want = 11;
                if (y <= 3) want = 3;
                if (y >= 253) want = 19;
                if (want >= 0) {
                    ASSERT_EQ(t, want) << x << "," << y;
                }
            }
        }
        EXPECT_GT(land, 1000);
        EXPECT_GT(rivers, 0);
    }
}

TEST_F(MapGenerationTest, OpenSeaIsJoinedToTheBorderAfterFlooding) {
    UseSettings(0, 30, 40);
    Start(99);
    RunUntilPast(kGenFloodSea);
    ASSERT_EQ(GetMapGenerationStatus().state, kGenRivers);
    // A flood fill of the test's own, independent of the generator's. It has to run at this stage,
    // because the finished map holds the fixed edge values in the border tiles where the fill
    // starts.
    std::vector<bool> reached(kMapTiles, false);
    std::deque<std::pair<int, int>> queue;
    for (int i = 0; i < kMapSide; ++i) {
        // Each i gives one tile on each of the four sides. Corners turn up twice, and the reached
        // flag keeps them from being queued again.
        for (const auto& [x, y] :
             {std::pair{i, 0}, std::pair{i, 255}, std::pair{0, i}, std::pair{255, i}}) {
            if (Terrain(x, y) == kTerrainSea && !reached[y * kMapSide + x]) {
                reached[y * kMapSide + x] = true;
                queue.emplace_back(x, y);
            }
        }
    }
    while (!queue.empty()) {
        const auto [x, y] = queue.front();
        queue.pop_front();
        for (const auto& [dx, dy] :
             {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}}) {
            const int nx = x + dx;
            const int ny = y + dy;
            // IsOnMap must come first, since the index into reached is valid only for tiles on the
            // map. Marking a tile when it is queued, not when it is taken out, keeps it from
            // entering the queue through several neighbours.
            if (!IsOnMap(nx, ny) || reached[ny * kMapSide + nx] || Terrain(nx, ny) != 1) continue;
            reached[ny * kMapSide + nx] = true;
            queue.emplace_back(nx, ny);
        }
    }
    int lakes = 0;
    for (int y = 0; y < kMapSide; ++y) {
        for (int x = 0; x < kMapSide; ++x) {
            if (Terrain(x, y) == kTerrainSea) {
                // Sea that the fill did not reach is enclosed water and should have become lake.
                // The lake count below makes sure that this map had such water, so the check is
                // not met by a map without any.
                ASSERT_TRUE(reached[y * kMapSide + x]) << x << "," << y;
            }
            if (Terrain(x, y) == kTerrainLake) ++lakes;
        }
    }
    EXPECT_GT(lakes, 0);
}

TEST_F(MapGenerationTest, RiverCountFollowsTheGameType) {
    for (const auto& [game_type, rivers] :
         {std::pair{0, 85}, std::pair{1, 35}, std::pair{2, 35}, std::pair{3, 85}}) {
        SCOPED_TRACE(game_type);
        UseSettings(game_type, 30, 40);
        Start(31337);
        RunUntilPast(kGenFloodSea);
        ASSERT_EQ(GetMapGenerationStatus().riversLeft, rivers);
        int traced = 0;
        while (GetMapGenerationStatus().riverSubState == 0) {
            // Sums the drops of the counter from step to step, so a step that traces no river adds
            // 0. For game type 1 the drops must add up to 35 by the time the sub-state leaves 0.
            const int before = GetMapGenerationStatus().riversLeft;
            GetGameData()->StepMapGeneration();
            traced += before - GetMapGenerationStatus().riversLeft;
            ASSERT_LE(traced, rivers);
        }
        EXPECT_EQ(traced, rivers);
    }
}

// Looks at the map straight after Start, before any step. Only the south-east quarter, x and y
// both from 128, is left unchecked, since the other three quarters must be sea. The last part
// shows that with game type 0 the tile (100, 100), which lies in the sea part of the other types,
// is still unset.
TEST_F(MapGenerationTest, HalfSeaGamesStartWithNorthAndWestUnderSea) {
    for (const int game_type : {1, 2}) {
        SCOPED_TRACE(game_type);
        UseSettings(game_type, 30, 40);
        Start(5);
        for (int y = 0; y < kMapSide; ++y) {
            for (int x = 0; x < kMapSide; ++x) {
                if (x < 128 || y < 128) {
                    ASSERT_EQ(Terrain(x, y), kTerrainSea) << x << "," << y;
                }
            }
        }
    }
    UseSettings(0, 0, 0);
    Start(5);
    EXPECT_EQ(Terrain(100, 100), kTerrainUnset);
}

// With no land or sea seeds the border is the only source of growth, so the whole map turns to
// sea. Finishing from there shows that the later passes also come to an end on a map without land.
TEST_F(MapGenerationTest, WithoutSeedsTheBorderStillGrows) {
    UseSettings(0, 0, 0);
    Start(8);
    RunUntilPast(kGenGrowRegions);
    for (int y = 0; y < kMapSide; ++y) {
        for (int x = 0; x < kMapSide; ++x)
            ASSERT_EQ(Terrain(x, y), kTerrainSea) << x << "," << y;
    }
    Finish();
    EXPECT_EQ(GetMapGenerationStatus().finished, 1);
    EXPECT_EQ(GetGameData()->IsMapValid(), 1);
}

TEST_F(MapGenerationTest, SlopePassRunsOnceOverTheRows) {
    UseSettings(0, 30, 40);
    Start(2024);
    RunUntilPast(kGenSmoothing);
    ASSERT_EQ(GetMapGenerationStatus().state, kGenSlopes);
    int calls = 0;
    while (GetMapGenerationStatus().state == kGenSlopes) {
        GetGameData()->StepMapGeneration();
        // Each call after the first adds only 63 new rows: the calls end at rows 63, 126, 189 and
        // 252, and a fifth is needed for the last three. The same call that handles those rows
        // must also leave the slope state.
        ASSERT_LE(++calls, 5);  // 64 rows a call, the last row of each again
    }
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(GetGameData()->StepMapGeneration(), 1);
    EXPECT_EQ(GetGameData()->StepMapGeneration(), 1);  // finished stays finished
}

// Corner h0 is the tile itself, h1 its east, h2 its south and h3 its south-east neighbour. Corners
// one above the lowest add 1, 2, 4 and 8, so 6 6 6 5 gives 1 + 2 + 4 = 7. A corner two above the
// opposite one, with the others halfway, has its own shape, 16 to 19. Combinations that fit
// neither, such as 9 5 5 5, give 0.
TEST_F(MapGenerationTest, SlopeShapesFromCornerHeights) {
    struct Case {
        int h0, h1, h2, h3, shape;
    };
    const Case cases[] = {
        {5, 5, 5, 5, 0},  {6, 5, 5, 5, 1},  {5, 6, 5, 5, 2},  {5, 5, 6, 5, 4},
        {5, 5, 5, 6, 8},  {6, 6, 6, 5, 7},  {7, 6, 6, 5, 18}, {5, 6, 6, 7, 16},
        {6, 7, 5, 6, 17}, {6, 5, 7, 6, 19}, {5, 6, 7, 6, 0},  {9, 5, 5, 5, 0},
    };
    GameData* game = GetGameData();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h0 << c.h1 << c.h2 << c.h3);
        // The slope pass works in portions and keeps its place between calls, so each case starts
        // from the reset state.
        ResetMapGeneration();
        game->ClearMap();
        for (int y = 0; y < kMapSide; ++y) {
            for (int x = 0; x < kMapSide; ++x)
                game->SetTileHeight(c.h3, x, y);
        }
        game->SetTileHeight(c.h0, 10, 10);
        game->SetTileHeight(c.h1, 11, 10);
        game->SetTileHeight(c.h2, 10, 11);
        game->SetTileHeight(c.h3, 11, 11);
        // A nonzero answer means that rows are left. The bound stops a pass that never reports its
        // end.
        for (int calls = 0; game->ComputeTileSlopes() != 0; ++calls)
            ASSERT_LT(calls, 10);
        EXPECT_EQ(game->GetTileSlope(10, 10), c.shape);
    }
}

TEST_F(MapGenerationTest, MountainsWithoutFootholdSettleAtTheTop) {
    GameData* game = GetGameData();
    game->ClearMap();
    // A mountain block in a field of height 0 finds no neighbour to climb
    // from; another stands next to ground already near the top.
    for (int y = 20; y < 23; ++y) {
        for (int x = 20; x < 23; ++x)
            game->SetTerrainAndHeight(x, y, kTerrainMountains, 0);
    }
    // Mind the argument orders: SetTerrainAndHeight takes the position first, SetTileHeight and
    // SetTileTerrain take the value first.
    game->SetTerrainAndHeight(60, 60, kTerrainMountains, 0);
    game->SetTileHeight(253, 61, 60);
    game->SetTerrainAndHeight(90, 90, kTerrainMountains, 0);
    game->SetTileHeight(30, 91, 90);
    game->RaiseMountains();
    // A mountain rises 4 above the ground it climbs from, so 30 gives 34. Next to 253 the sum
    // would be 257, which a height byte cannot hold, so it stops at 255. The middle of the block
    // has only neighbours of height 0 and takes the same top value.
    EXPECT_EQ(game->GetTileHeight(21, 21), 255);
    EXPECT_EQ(game->GetTileHeight(60, 60), 255);
    EXPECT_EQ(game->GetTileHeight(90, 90), 34);
}

TEST_F(MapGenerationTest, RiverRunsDownhillOverRiversButNotIntoNorthFlow) {
    GameData* game = GetGameData();
    game->ClearMap();
    // Ground falling towards the east; a river flowing south crosses the
    // way at column 25, one flowing north at column 30.
    for (int y = 0; y < kMapSide; ++y) {
        for (int x = 0; x < kMapSide; ++x)
            game->SetTileHeight(200 - x / 2 * 2, x, y);
    }
    // The ground falls by 2 every second column and is level from north to south: columns 20 and
    // 21 are both 180, column 22 is 178. At column 20 the tiles to the east, north and south are
    // therefore equally high, and the river must still go east, which the checks on rows 49 and 51
    // confirm.
    game->SetTileTerrain(19, 25, 50);
    game->SetTileTerrain(3, 30, 50);
    game->TraceRiver(20, 50);
    // Value 11 replaces the southward river at column 25, but the northward one at column 30 keeps
    // its 3 and ends the trace, so column 31 stays land.
    for (int x = 20; x < 30; ++x)
        EXPECT_EQ(Terrain(x, 50), 11) << x;
    EXPECT_EQ(Terrain(30, 50), 3);
    EXPECT_EQ(Terrain(31, 50), kTerrainLand);
    EXPECT_EQ(Terrain(20, 49), kTerrainLand);
    EXPECT_EQ(Terrain(20, 51), kTerrainLand);
}

// SetUp has left the generator in its not-started state. Answering 1 lets a loop that waits for
// the end stop at once, while the anomaly records the wrong call.
TEST_F(MapGenerationTest, StepWithoutStartAnswersFinished) {
    const uint32_t anomalies = AnomalyCount;
    EXPECT_EQ(GetGameData()->StepMapGeneration(), 1);
    EXPECT_EQ(AnomalyCount, anomalies + 1);
}

// --- native villages ---

class NativeVillageTest : public MapGenerationTest {
  protected:
    // Borrowed pointers into the thing list, valid until the things are deleted. Store and center
    // stay null if the village has none, so tests assert them before use.
    struct Placed {
        NativeVillage* village;
        CommodityStore* store;
        Building* center;
    };

    // Deletes every thing and restarts the id counters.
    static void RemoveAllThings() {
        // The things go first and the tables after them, so that the second run of a test starts
        // with the same ids as the first.
        DeleteListedThings();
        ResetThingTables();
    }

    // Every village with its store and City Center, in thing-list order.
    std::vector<Placed> Villages() {
        std::vector<Placed> out;
        ThingListEntry* list = GetThingList();
        for (int i = 0; i < GetThingCount(); ++i) {
            Thing* thing = list[i].thing;
            // Entries with a negative id or without a thing are skipped before the thing is read.
            if (list[i].id < 0 || thing == nullptr || thing->kind != kKindColony) continue;
            Placed placed{static_cast<NativeVillage*>(thing), nullptr, nullptr};
            // Searches the whole list again for each village, since store and City Center refer to
            // their village by containerId and may stand anywhere in the list. If several match,
            // the last one is kept.
            for (int j = 0; j < GetThingCount(); ++j) {
                Thing* other = list[j].thing;
                if (list[j].id < 0 || other == nullptr || other->containerId != thing->GetId())
                    continue;
                if (other->kind == kKindStore) placed.store = static_cast<CommodityStore*>(other);
                if (other->kind == kKindBuilding) placed.center = static_cast<Building*>(other);
            }
            out.push_back(placed);
        }
        return out;
    }
};

TEST_F(NativeVillageTest, VillagesAreFoundedWithStoreAndCenter) {
    UseSettings(0, 30, 40);
    GameSettings& settings = GetGameSettings();
    settings.native_villages = 12;
    settings.native_attitude = 0;
    settings.difficulty = 2;
    Generate(606);
    GetGameData()->PlaceNativeVillages();
    const std::vector<Placed> villages = Villages();
    ASSERT_EQ(villages.size(), 12u);
    // Supplies the width and height of the City Center's footprint, whose tiles are checked one by
    // one below.
    const BuildingType* row = GetBuildingTypeRow(0, 1);
    ASSERT_NE(row, nullptr);
    for (int p = 0; p < kTribePlayers; ++p) {
        for (int t = 0; t < kTribes; ++t)
            EXPECT_EQ(GetTribeBaseAttitudes()[p][t], 150);
    }
    for (const Placed& placed : villages) {
        const NativeVillage* village = placed.village;
        EXPECT_EQ(village->owner, kOwnerNatives);
        const int tx = village->MapX() / kTileUnits;
        const int ty = village->MapY() / kTileUnits;
        EXPECT_EQ(village->MapX() % kTileUnits, 0);
        // 4 to 252 is exactly the range that the fixed map edge leaves free.
        EXPECT_GE(tx, 4);
        EXPECT_LE(tx, 252);
        EXPECT_GE(ty, 4);
        EXPECT_LE(ty, 252);
        EXPECT_GE(village->population, 4);
        EXPECT_LE(village->population, 15);
        EXPECT_EQ(village->warriors[0] + village->warriors[1], village->population);
        EXPECT_EQ(village->labor, 10 * village->population);
        for (int p = 0; p < kVillagePlayers; ++p) {
            // The base attitude is 150 under setting 0, so a single village may lie between 60 and
            // 200.
            EXPECT_GE(village->attitude[p], 150 - 90);
            EXPECT_LE(village->attitude[p], 200);
        }
        EXPECT_NE(village->name[0], '\0');
        ASSERT_NE(placed.store, nullptr);
        EXPECT_EQ(village->storeId, placed.store->GetId());
        EXPECT_EQ(placed.store->owner, kOwnerNatives);
        EXPECT_EQ(placed.store->x, village->x);
        ASSERT_NE(placed.center, nullptr);
        EXPECT_EQ(placed.center->buildingType, 0);
        EXPECT_EQ(placed.center->level, 0);
        EXPECT_EQ(placed.center->x, village->x);
        // The village position is the footprint's north-west tile. Each tile from there must be
        // marked occupied, be land and be level.
        for (int j = 0; j < row->height; ++j) {
            for (int i = 0; i < row->width; ++i) {
                EXPECT_NE(GetGameData()->IsTileOccupied(tx + i, ty + j), 0);
                EXPECT_GE(TerrainClass(Terrain(tx + i, ty + j)), kTerrainLand);
                EXPECT_EQ(GetGameData()->GetTileSlope(tx + i, ty + j), 0);
            }
        }
    }
}

// Asks for no villages, since the attitude table is filled even then. The table is not cleared
// between the three settings, so each call must overwrite the values of the one before: 150, then
// 80 to 129, then 50.
TEST_F(NativeVillageTest, TribeAttitudeSettings) {
    UseSettings(0, 30, 40);
    GetGameSettings().native_villages = 0;
    for (const auto& [setting, low, high] :
         {std::tuple{0, 150, 150}, std::tuple{1, 80, 129}, std::tuple{2, 50, 50}}) {
        GetGameSettings().native_attitude = setting;
        GetGameData()->PlaceNativeVillages();
        for (int p = 0; p < kTribePlayers; ++p) {
            for (int t = 0; t < kTribes; ++t) {
                EXPECT_GE(GetTribeBaseAttitudes()[p][t], low);
                EXPECT_LE(GetTribeBaseAttitudes()[p][t], high);
            }
        }
    }
}

TEST_F(NativeVillageTest, NearestTribeTakesTheLowerIndexOnTies) {
    // Centres are stored in tiles but FindNearestTribe takes map units, hence the factor
    // kTileUnits. The point (20, 20) is 10 tiles from both centre 3 and centre 7, so index 3 wins;
    // the other tribes are parked far away at (200, 200).
    TribeCentre* centres = GetTribeCentres();
    for (int t = 0; t < kTribes; ++t)
        centres[t] = {200, 200};
    centres[3] = {10, 20};
    centres[7] = {30, 20};
    EXPECT_EQ(FindNearestTribe(20 * kTileUnits, 20 * kTileUnits), 3);
    EXPECT_EQ(FindNearestTribe(30 * kTileUnits, 20 * kTileUnits), 7);
    EXPECT_EQ(FindNearestTribe(10 * kTileUnits, 20 * kTileUnits), 3);
}

// On a map of nothing but sea no site can be found. The search has to give up, and it counts one
// anomaly for the whole call, not one for each of the five villages.
TEST_F(NativeVillageTest, NoSiteAnywhereStopsAfterItsAttempts) {
    GetGameData()->ClearMap();
    for (int y = 0; y < kMapSide; ++y) {
        for (int x = 0; x < kMapSide; ++x)
            GetGameData()->SetTileTerrain(kTerrainSea, x, y);
    }
    GetGameSettings().native_villages = 5;
    const uint32_t anomalies = AnomalyCount;
    GetGameData()->PlaceNativeVillages();
    EXPECT_TRUE(Villages().empty());
    EXPECT_EQ(AnomalyCount, anomalies + 1);
}

TEST_F(NativeVillageTest, SameSeedPlacesTheSameVillages) {
    UseSettings(0, 30, 40);
    GetGameSettings().native_villages = 6;
    GetGameSettings().native_attitude = 1;
    std::vector<std::vector<int>> runs;
    for (int run = 0; run < 2; ++run) {
        // Without this the villages of the first run would still be listed in the second and would
        // take up their sites.
        RemoveAllThings();
        Generate(4711);
        GetGameData()->PlaceNativeVillages();
        std::vector<int> facts;
        for (const Placed& placed : Villages()) {
            const NativeVillage* v = placed.village;
            facts.insert(facts.end(), {v->MapX(), v->MapY(), v->population, v->warriors[0],
                                       v->attitude[0], v->attitude[6]});
        }
        // Six values for each of six villages make 36. This keeps two equally empty runs from
        // passing as equal.
        EXPECT_EQ(facts.size(), 6u * 6u);
        runs.push_back(facts);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(NativeVillageTest, VillagesComeFromQueuedFoundingAndBuildingCommands) {
    UseSettings(0, 30, 40);
    GetGameSettings().native_villages = 5;
    Generate(4711);
    // Empties the queue so that the buffer read below holds only what the placing issued.
    ClearCommandQueue();
    GetGameData()->PlaceNativeVillages();
    const std::vector<Placed> villages = Villages();
    ASSERT_EQ(villages.size(), 5u);
    // Per village its founding, then its City Center, issued for the tribes.
    std::vector<int> kinds;
    // The byte count is tested before a command is read, so an empty buffer yields no kinds and
    // fails the comparison instead of being read as a command.
    for (uint8_t* c = GetCommandBuffer(); c != nullptr && GetCommandBytesUsed() > 0;
         c = NextCommand(c)) {
        kinds.push_back(GetCommandKind(c));
        EXPECT_EQ(GetCommandPlayer(c), kOwnerNatives);
    }
    std::vector<int> expected;
    for (size_t i = 0; i < villages.size(); ++i)
        expected.insert(expected.end(), {kCommandFoundColony, kCommandBuild});
    EXPECT_EQ(kinds, expected);
    // Running them again, as a replay of the turn does, makes nothing twice.
    const int things = GetThingCount();
    // The commands are still in the buffer after the placing, so these calls run them a second
    // time. The thing count must not move, and a center level of 0 shows that the repeated build
    // command did not raise the existing building.
    GetGameData()->RunCommands(1);
    GetGameData()->RunCommands(2);
    EXPECT_EQ(Villages().size(), 5u);
    EXPECT_EQ(GetThingCount(), things);
    for (const Placed& placed : Villages()) {
        ASSERT_NE(placed.center, nullptr);
        EXPECT_EQ(placed.center->level, 0);
    }
}

}  // namespace
}  // namespace vantor
