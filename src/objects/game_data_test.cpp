/*
 * Checks the life of the single game data object: creation, a second construction that keeps
 * existing state, destruction, and the fatal exit when a type file is missing. The fixture fills a
 * fresh directory with the type files, each test calls CreateGameData itself, and teardown
 * destroys the object again. Map, thing list, id counters and type tables are reached through
 * global functions, so state left by one test would show up in the next.
 */
#include "objects/game_data.hpp"

#include <gtest/gtest.h>

#include <string>

#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>

#include "base/guard.hpp"
#include "base/startup.hpp"
#include "objects/command_queue.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_table_test_support.hpp"
#include "objects/type_tables.hpp"

namespace vantor {
namespace {

// Runs in a temporary directory that holds the data set's six type files.
class GameDataTest : public testing::Test {
  protected:
    void SetUp() override {
        dir_.emplace("vantor_game_data_");
        CopyTypeTables(dir_->path());
    }
    // The game data goes before the directory. Destroying is allowed even when a test has already
    // done so or never created the object.
    void TearDown() override {
        DestroyGameData();
        dir_.reset();
    }

    std::optional<TestDirectory> dir_;
};

// A store that notes its destruction.
int g_probe_destroyed = 0;
// The count lives in a global because the store itself is gone by the time the test reads it.
struct ProbeStore : CommodityStore {
    ~ProbeStore() override { ++g_probe_destroyed; }
};

TEST_F(GameDataTest, ConstructionAllocatesAndLoadsEveryTable) {
    EXPECT_EQ(GetGameData(), nullptr);
    GameData* game = CreateGameData();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(GetGameData(), game);
    EXPECT_EQ(CreateGameData(), game);

    uint8_t* map = nullptr;
    size_t size = 0;
    EXPECT_EQ(game->GetMapBuffer(&map, &size), 0);
    ASSERT_NE(map, nullptr);
    // 256 x 256 tiles at 4 bytes each give 262144.
    EXPECT_EQ(size, 262144u);
    EXPECT_EQ(game->GetTileTerrain(255, 255), 0);

    uint8_t* commands = nullptr;
    uint32_t* used = nullptr;
    game->GetCommandQueue(&commands, &used);
    ASSERT_NE(used, nullptr);
    EXPECT_EQ(*used, 0u);

    EXPECT_NE(GetThingList(), nullptr);
    EXPECT_EQ(GetThingCount(), 0);
    // The argument fills the bits from 24 up and the counter starts at 1, so the first id for 3 is
    // 50331648 + 1.
    EXPECT_EQ(NewThingId(3), 3 * (1 << 24) + 1);

    EXPECT_EQ(FindUnitType(0, 1), 0);
    EXPECT_GE(FindBuildingType(11, 4), 0);
    EXPECT_STRNE(GetUnitTypes(TypeTable::Natives)[0].name, "");
    EXPECT_NE(GetMovementCosts()[0], 0);
}

TEST_F(GameDataTest, SecondConstructionChangesNothing) {
    GameData* game = CreateGameData();
    uint8_t* map = nullptr;
    size_t size = 0;
    game->GetMapBuffer(&map, &size);
    game->SetTileTerrain(4, 10, 20);
    // An arbitrary value that reloading the type file would overwrite.
    GetUnitTypes(TypeTable::Nations)[0].moves = 12345;
    NewThingId(0);

    // A second object in storage of its own, never destroyed (its
    // destruction would free the tables like the first one's).
    alignas(GameData) unsigned char storage[sizeof(GameData)];
    new (storage) GameData();

    uint8_t* map_again = nullptr;
    game->GetMapBuffer(&map_again, &size);
    EXPECT_EQ(map_again, map);
    EXPECT_EQ(game->GetTileTerrain(10, 20), 4);
    EXPECT_EQ(GetUnitTypes(TypeTable::Nations)[0].moves, 12345);
    // The call above took number 1; a reset counter would hand out 1 again instead of 2.
    EXPECT_EQ(NewThingId(0), 2);
}

TEST_F(GameDataTest, DestructionDeletesThingsAndFreesTheTables) {
    GameData* game = CreateGameData();
    g_probe_destroyed = 0;
    for (int i = 0; i < 3; ++i) {
        ProbeStore* store = NewThing<ProbeStore>();
        ASSERT_NE(store, nullptr);
        RegisterThing(store, NewThingId(1), kKindStore);
    }
    // A hole in the list is skipped.
    UnregisterThing(1 * (1 << 24) + 2);
    EXPECT_EQ(GetThingCount(), 2);
    game->SetTileTerrain(6, 1, 1);

    DestroyGameData();
    EXPECT_EQ(GetGameData(), nullptr);
    // Three stores were registered and one was taken out of the list, so destruction reaches two.
    EXPECT_EQ(g_probe_destroyed, 2);
    EXPECT_EQ(FindUnitType(0, 1) >= 0 ? 1 : 0, 0);  // tables cleared
    DestroyGameData();                              // nothing left to do

    // A new object builds everything afresh.
    game = CreateGameData();
    EXPECT_EQ(game->GetTileTerrain(1, 1), 0);
    EXPECT_EQ(GetThingCount(), 0);
    EXPECT_EQ(FindUnitType(0, 1), 0);
}

using GameDataDeathTest = GameDataTest;

TEST_F(GameDataDeathTest, MissingTypeFileIsFatal) {
    // In this style the child process runs the test again from its start, so SetUp and the removal
    // below happen there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::filesystem::remove(dir_->path() / "adt_m.dat");
    EXPECT_EXIT(
        {
            // FatalError writes to standard output; the death test reads
            // standard error.
            std::fflush(stdout);
            stdout = stderr;
            CreateGameData();
        },
        testing::ExitedWithCode(FatalExitStatus(300)), "ERROR 300:.*adt_m.dat");
}

}  // namespace
}  // namespace vantor
