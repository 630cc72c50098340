// Test fixtures over the thing pool: an empty pool and list for every
// test, things made and registered in one call, and everything deleted
// again afterwards; and the same with the game-data object made from the
// data set's type tables, for the GameData methods.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/type_table_test_support.hpp"

namespace vantor {

// Deletes every listed thing and leaves a hole in its entry.
inline void DeleteListedThings() {
    ThingListEntry* list = GetThingList();
    for (int i = 0; i < GetThingCount(); ++i) {
        if (list[i].id == kThingHole || list[i].thing == nullptr) continue;
        Thing* thing = list[i].thing;
        MakeThingListHole(i);
        DeleteThing(thing);
    }
}

class ThingPoolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AllocateThingTables();
        ResetThingTables();
        saved_player_ = CurrentPlayerIndex;
    }

    void TearDown() override {
        DeleteListedThings();
        for (Thing* thing : unregistered_)
            DeleteThing(thing);
        ResetThingTables();
        SetCurrentPlayer(saved_player_);
    }

    // A thing of class T in a pool slot, at integer map position (map_x,
    // map_y), registered under a new id of creator 0 unless register_it is
    // false (then it is deleted by the fixture).
    template <class T>
    T* Make(uint8_t kind, uint8_t owner = 0, int32_t map_x = 0, int32_t map_y = 0,
            int32_t container = kNoThing, bool register_it = true) {
        T* thing = NewThing<T>();
        EXPECT_NE(thing, nullptr);
        if (thing == nullptr) return nullptr;
        thing->owner = owner;
        thing->x = map_x * 65536;
        thing->y = map_y * 65536;
        thing->containerId = container;
        if (register_it) {
            EXPECT_GE(RegisterThing(thing, NewThingId(0), kind), 0);
        } else {
            thing->kind = kind;
            unregistered_.push_back(thing);
        }
        return thing;
    }

    int32_t saved_player_ = kNoCurrentPlayer;
    std::vector<Thing*> unregistered_;
};

// The game-data object, made in a temporary directory that holds the data
// set's six type files.
class GameDataThingTest : public ThingPoolTest {
  protected:
    void SetUp() override {
        directory_.emplace("vantor_game_data_things_");
        dir_ = directory_->path();
        CopyTypeTables(dir_);
        ASSERT_EQ(GetGameData(), nullptr);
        CreateGameData();
        ThingPoolTest::SetUp();
    }
    void TearDown() override {
        ThingPoolTest::TearDown();
        DestroyGameData();
        directory_.reset();
    }

    std::optional<TestDirectory> directory_;
    std::filesystem::path dir_;  // the directory's path, for the tests' own files
};

}  // namespace vantor
