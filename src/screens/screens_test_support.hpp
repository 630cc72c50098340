// The windows' fixture with a game behind it: the game-data object made
// from the data set's type tables, an empty thing pool, the players, and
// things made and registered in one call. Header-only, for the screens'
// unit tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "objects/building.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/thing_test_support.hpp"
#include "objects/type_table_test_support.hpp"
#include "objects/unit_levels.hpp"
#include "rules/players.hpp"
#include "ui/ui_test_support.hpp"

namespace vantor {

class ScreensGameTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        CopyTypeTables(std::filesystem::current_path());
        ASSERT_EQ(GetGameData(), nullptr);
        CreateGameData();
        AllocateThingTables();
        ResetThingTables();
        ResetPlayers();
        ResetClassLevels();
        ClearCommandQueue();
        SetCurrentPlayer(kNoCurrentPlayer);
    }
    void TearDown() override {
        UiTest::TearDown();
        ClearCommandQueue();
        DeleteListedThings();
        ResetThingTables();
        ResetClassLevels();
        ResetPlayers();
        DestroyGameData();
        SetCurrentPlayer(kNoCurrentPlayer);
    }

    template <class T>
    T* Make(uint8_t kind, uint8_t owner, int32_t container = kNoThing) {
        T* thing = NewThing<T>();
        EXPECT_NE(thing, nullptr);
        if (thing == nullptr) return nullptr;
        thing->owner = owner;
        thing->containerId = container;
        EXPECT_GE(RegisterThing(thing, NewThingId(0), kind), 0);
        return thing;
    }

    // A colony of the owner holding the gold, with an academy inside.
    TrainingBuilding* MakeAcademy(uint8_t owner, int32_t gold) {
        auto* colony = Make<Colony>(kKindColony, owner);
        auto* store = Make<CommodityStore>(kKindStore, owner, colony->GetId());
        store->amounts[kGold] = gold;
        colony->storeId = store->GetId();
        auto* academy = Make<TrainingBuilding>(kKindBuilding, owner, colony->GetId());
        academy->buildingType = kAcademy;
        academy->level = 1;
        for (int i = 0; i < kTrainingSlots; ++i)
            academy->investState[i] = kTrainingIdle;
        return academy;
    }
};

}  // namespace vantor
