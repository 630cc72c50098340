/*
 * Checks the path of gold from a colony's store through an academy's slots into its owner's points
 * and levels, and the command that sets those slots. The fixture resets players, levels and the
 * command queue around each test because that state is global. MakeAcademy builds the colony,
 * store and building links that the end-of-turn step follows. Record writes command bytes
 * directly, so the handler can be given states the sender would refuse. Refusals are mostly seen
 * through AnomalyCount, since the handler returns 0 either way.
 */
#include "objects/unit_levels.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "objects/building.hpp"
#include "objects/command_handlers.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/thing_test_support.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

class UnitLevelsTest : public GameDataThingTest {
  protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last, so the resets here run while it is
        // in place.
        GameDataThingTest::SetUp();
        ResetPlayers();
        ResetClassLevels();
        ClearCommandQueue();
        SetCurrentPlayer(kNoCurrentPlayer);
    }
    void TearDown() override {
        ClearCommandQueue();
        ResetClassLevels();
        ResetPlayers();
        GameDataThingTest::TearDown();
    }

    // A colony of the owner with a store of the given gold and a training
    // building inside it.
    TrainingBuilding* MakeAcademy(uint8_t owner, int32_t gold,
                                  CommodityStore** store_out = nullptr) {
        // The colony comes first because the store and the building both take its id as their
        // container. The storeId link is set separately, and it is the one ColonyStoreOf follows;
        // without it the academy could not pay.
        auto* colony = Make<Colony>(kKindColony, owner);
        auto* store = Make<CommodityStore>(kKindStore, owner, 0, 0, colony->GetId());
        store->amounts[kGold] = gold;
        colony->storeId = store->GetId();
        auto* academy = Make<TrainingBuilding>(kKindBuilding, owner, 0, 0, colony->GetId());
        academy->buildingType = kAcademy;
        academy->level = 1;
        if (store_out != nullptr) *store_out = store;
        return academy;
    }

    // Uses the same field layout as SendTrainingStateCommand but none of its checks on owner,
    // building or state.
    static std::vector<uint8_t> Record(int player, int32_t id, const TrainingState& state) {
        CommandBuilder builder(kCommandTrainingState, player);
        builder.S32(kTrainingIdOffset, id);
        for (int i = 0; i < kTrainingSlots; ++i) {
            builder.U8(kTrainingStatesOffset + i, state.states[i]);
            builder.S32(kTrainingAmountsOffset + 4 * i, state.amounts[i]);
        }
        EXPECT_TRUE(builder.ok());
        // Copies the bytes out, as the builder ends with this function.
        return {builder.data(), builder.data() + builder.size()};
    }
};

TEST_F(UnitLevelsTest, ThresholdsFollowTheTableAndAbilityThreeHalvesTheSecondTrack) {
    struct Row {
        int n;
        int32_t a, b, leader;
    };
    // The rows sit on both sides of the table's ends: 0 and 9 are read from it, -1 and 10 fall
    // outside.
    for (const Row& row : {Row{0, 0, 0, 0}, Row{1, 1000, 500, 2000}, Row{5, 30000, 15000, 32000},
                           Row{9, 480000, 240000, 512000}, Row{10, 999999, 999999, 999999},
                           Row{-1, 999999, 999999, 999999}}) {
        EXPECT_EQ(GetClassLevelThresholdA(0, row.n), row.a) << row.n;
        EXPECT_EQ(GetClassLevelThresholdB(0, row.n), row.b) << row.n;
        EXPECT_EQ(GetLeaderLevelThreshold(0, row.n), row.leader) << row.n;
    }
    // Only player 1 gets the ability; the rows above used player 0, who shows the full
    // second-track figures.
    SetPlayerAbility(1, 4, kHalvedSecondTrackAbility, 0);
    EXPECT_EQ(GetClassLevelThresholdB(1, 1), 250);
    EXPECT_EQ(GetNextClassLevelCostB(1, 4), 250);
    // Level 12 is beyond the table, so 999999 is halved and rounded down. The two checks after it
    // show that the first track and the leaders keep their full cost.
    EXPECT_EQ(GetClassLevelThresholdB(1, 12), 499999);
    EXPECT_EQ(GetClassLevelThresholdA(1, 1), 1000);
    EXPECT_EQ(GetLeaderLevelThreshold(1, 1), 2000);
}

TEST_F(UnitLevelsTest, AccessorsMapClassesToTracksAndGiveZeroOutside) {
    // Every track gets its own level and points, so a class mapped to the wrong track shows up as
    // a wrong number.
    for (int track = 0; track < kClassTracks; ++track) {
        SetTrackLevel(2, track, track + 1);
        SetTrackPoints(2, track, 100 * (track + 1));
    }
    for (int c = 3; c <= 5; ++c) {
        // Class c is on track c - 3, which holds level c - 2, and its second track is c, which
        // holds level c + 1. Class 4 therefore reads 2 and 5.
        EXPECT_EQ(GetClassLevelA(2, c), c - 2);
        EXPECT_EQ(GetClassLevelB(2, c), c + 1);
        EXPECT_EQ(GetClassPointsA(2, c), 100 * (c - 2));
        EXPECT_EQ(GetClassPointsB(2, c), 100 * (c + 1));
    }
    EXPECT_EQ(GetLeaderClassLevel(2, kUnitClassLeader), 7);
    EXPECT_EQ(GetLeaderClassPoints(2, kUnitClassLeader), 700);
    EXPECT_EQ(GetNextClassLevelCostA(2, 3), 3000);  // level 1 -> 2
    // The leaders stand at level 7, so this is the table's entry for level 8.
    EXPECT_EQ(GetNextLeaderLevelCost(2, kUnitClassLeader), 256000);
    // Class 6 belongs in this list: leaders are read only through their own accessors, and the A
    // and B forms give 0 for them.
    for (int c : {0, 1, 2, 6, 7, -1}) {
        EXPECT_EQ(GetClassLevelA(2, c), 0) << c;
        EXPECT_EQ(GetClassLevelB(2, c), 0) << c;
        EXPECT_EQ(GetClassPointsA(2, c), 0) << c;
        EXPECT_EQ(GetClassPointsB(2, c), 0) << c;
    }
    EXPECT_EQ(GetLeaderClassLevel(2, 5), 0);
    EXPECT_EQ(GetLeaderClassPoints(2, 5), 0);
    EXPECT_EQ(GetClassLevelA(7, 3), 0);
    EXPECT_EQ(GetClassLevelA(-1, 3), 0);
}

TEST_F(UnitLevelsTest, PaymentsRaiseLevelsAsTheTableSays) {
    struct Case {
        const char* what;
        int track;
        int start_level;
        int32_t start_points;
        uint8_t state;
        int32_t amount;
        int want_level;
        int32_t want_points;
        uint8_t want_state;
    };
    // The first case makes 900 + 200 = 1100 points, pays 1000 and keeps 100. The leaders' 6500
    // covers 2000 + 4000 and leaves 500. The second-track case spends its 2000 exactly on 500 +
    // 1500, which shows that meeting a cost is enough. In the case beyond level 10, 999998 +
    // 1000002 = 2000000 pays for two steps of 999999 and leaves 2.
    const Case cases[] = {
        {"every turn reaches level 1", 0, 0, 900, kTrainingPayEveryTurn, 200, 1, 100,
         kTrainingPayEveryTurn},
        {"one payment climbs two levels", 1, 0, 0, kTrainingPayOnce, 10000, 2, 6000, kTrainingIdle},
        {"second track", 3, 0, 0, kTrainingPayOnce, 2000, 2, 0, kTrainingIdle},
        {"leaders", 6, 0, 0, kTrainingPayOnce, 6500, 2, 500, kTrainingIdle},
        {"level 9 to 10 at 999,999", 2, 9, 999998, kTrainingPayOnce, 1, 10, 0, kTrainingIdle},
        {"beyond level 10 each 999,999", 2, 9, 999998, kTrainingPayOnce, 1000002, 11, 2,
         kTrainingIdle},
        {"idle pays nothing", 0, 0, 0, kTrainingIdle, 500, 0, 0, kTrainingIdle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share player 0, so levels and points left by the previous case must go first.
        ResetClassLevels();
        CommodityStore* store = nullptr;
        // The gold exceeds the largest payment of 1000002, so no case can go idle for lack of it.
        TrainingBuilding* academy = MakeAcademy(0, 3000000, &store);
        SetTrackLevel(0, c.track, c.start_level);
        SetTrackPoints(0, c.track, c.start_points);
        academy->investState[c.track] = c.state;
        academy->investAmount[c.track] = c.amount;
        ProcessTrainingBuildings();
        EXPECT_EQ(GetTrackLevel(0, c.track), c.want_level);
        EXPECT_EQ(GetTrackPoints(0, c.track), c.want_points);
        EXPECT_EQ(academy->investState[c.track], c.want_state);
        EXPECT_EQ(store->amounts[kGold], 3000000 - (c.state == kTrainingIdle ? 0 : c.amount));
        academy->investState[c.track] = kTrainingIdle;  // keep the next case's buildings apart
    }
}

TEST_F(UnitLevelsTest, ShortGoldIdlesTheTrackButLaterTracksStillPay) {
    CommodityStore* store = nullptr;
    TrainingBuilding* academy = MakeAcademy(0, 200, &store);
    // Track 0 asks for 300 of the 200 gold and goes idle without taking any. Track 1 then takes
    // its 150 and leaves 50, which is too little for its next turn.
    academy->investState[0] = kTrainingPayEveryTurn;
    academy->investAmount[0] = 300;
    academy->investState[1] = kTrainingPayEveryTurn;
    academy->investAmount[1] = 150;
    ProcessTrainingBuildings();
    EXPECT_EQ(academy->investState[0], kTrainingIdle);
    EXPECT_EQ(GetTrackPoints(0, 0), 0);
    EXPECT_EQ(academy->investState[1], kTrainingPayEveryTurn);
    EXPECT_EQ(GetTrackPoints(0, 1), 150);
    EXPECT_EQ(store->amounts[kGold], 50);
    ProcessTrainingBuildings();  // 50 left: the every-turn track goes idle too
    EXPECT_EQ(academy->investState[1], kTrainingIdle);
    EXPECT_EQ(store->amounts[kGold], 50);
}

TEST_F(UnitLevelsTest, EachBuildingPaysFromItsOwnColony) {
    CommodityStore* first = nullptr;
    CommodityStore* second = nullptr;
    // Both academies belong to player 3, so 600 and 400 meet in one point counter and just reach
    // the 1000 for level 1. The separate stores show which colony paid what.
    TrainingBuilding* a = MakeAcademy(3, 1000, &first);
    TrainingBuilding* b = MakeAcademy(3, 400, &second);
    a->investState[0] = kTrainingPayOnce;
    a->investAmount[0] = 600;
    b->investState[0] = kTrainingPayOnce;
    b->investAmount[0] = 400;
    ProcessTrainingBuildings();
    EXPECT_EQ(first->amounts[kGold], 400);
    EXPECT_EQ(second->amounts[kGold], 0);
    EXPECT_EQ(GetClassLevelA(3, 3), 1);
    EXPECT_EQ(GetClassPointsA(3, 3), 0);
}

TEST_F(UnitLevelsTest, LevelsAndPointsSaturate) {
    CommodityStore* store = nullptr;
    TrainingBuilding* academy = MakeAcademy(0, INT32_MAX, &store);
    // One level below the cap leaves room for a single step, however many points there are.
    SetTrackLevel(0, 0, 254);
    // Adding 100 would pass INT32_MAX, so the points stop there. The step to level 255 then takes
    // 999999, which gives the figure expected below.
    SetTrackPoints(0, 0, INT32_MAX - 10);
    academy->investState[0] = kTrainingPayOnce;
    academy->investAmount[0] = 100;
    ProcessTrainingBuildings();
    EXPECT_EQ(GetTrackLevel(0, 0), kMaxClassLevel);
    EXPECT_EQ(GetTrackPoints(0, 0), INT32_MAX - 999999);
    academy->investState[0] = kTrainingPayOnce;
    academy->investAmount[0] = INT32_MAX;
    // The first payment took 100 from the store. Without a refill the second one, of INT32_MAX,
    // would find too little gold and idle the track instead of testing the cap.
    store->amounts[kGold] = INT32_MAX;
    ProcessTrainingBuildings();
    EXPECT_EQ(GetTrackLevel(0, 0), kMaxClassLevel);
    // At the highest level nothing is spent any more, so the points simply fill up to their limit.
    EXPECT_EQ(GetTrackPoints(0, 0), INT32_MAX);
    SetTrackLevel(0, 1, 1000);
    EXPECT_EQ(GetTrackLevel(0, 1), kMaxClassLevel);
}

TEST_F(UnitLevelsTest, BadBuildingsAreCountedAndSkipped) {
    // This academy has no colony around it, so no store can be found and the whole building is
    // skipped with one count.
    TrainingBuilding* orphan = Make<TrainingBuilding>(kKindBuilding, 0);
    orphan->buildingType = kAcademy;
    orphan->investState[0] = kTrainingPayEveryTurn;
    orphan->investAmount[0] = 10;
    CommodityStore* store = nullptr;
    TrainingBuilding* academy = MakeAcademy(0, 100, &store);
    academy->investState[2] = 7;  // no such state
    academy->investState[3] = kTrainingPayEveryTurn;
    academy->investAmount[3] = -50;
    const uint32_t anomalies = AnomalyCount;
    ProcessTrainingBuildings();
    // One count is for the orphan, and one each for the unknown state and the negative amount. The
    // bad slots are counted separately because the loop goes on after each.
    EXPECT_EQ(AnomalyCount, anomalies + 3);
    EXPECT_EQ(GetTrackPoints(0, 0), 0);
    EXPECT_EQ(academy->investState[2], kTrainingIdle);
    EXPECT_EQ(academy->investState[3], kTrainingIdle);
    EXPECT_EQ(store->amounts[kGold], 100);
}

TEST_F(UnitLevelsTest, CommandCopiesAValidStateInBothModes) {
    // The colony has no gold, which does not matter here: the command only sets the slots, and
    // payment waits for the end-of-turn step.
    TrainingBuilding* academy = MakeAcademy(1, 0);
    TrainingState state;
    state.states[0] = kTrainingPayOnce;
    state.amounts[0] = 250;
    state.states[6] = kTrainingPayEveryTurn;
    state.amounts[6] = 40;
    std::vector<uint8_t> record = Record(1, academy->GetId(), state);
    for (int mode : {1, 2}) {
        // Clearing a slot before each run makes the second mode prove that it copies too, rather
        // than passing on what the first one left.
        academy->investState[0] = kTrainingIdle;
        EXPECT_EQ(ApplyTrainingStateCommand(mode, record.data()), 0);
        TrainingState got;
        ASSERT_TRUE(GetTrainingState(academy->GetId(), &got));
        for (int i = 0; i < kTrainingSlots; ++i) {
            EXPECT_EQ(got.states[i], state.states[i]);
            EXPECT_EQ(got.amounts[i], state.amounts[i]);
        }
    }
}

TEST_F(UnitLevelsTest, CommandRefusesWhatDoesNotFit) {
    TrainingBuilding* academy = MakeAcademy(1, 0);
    auto* plain = Make<Building>(kKindBuilding, 1, 0, 0, academy->containerId);
    plain->buildingType = kFarm;
    // The right C++ class with the wrong buildingType, the counterpart of the plain building
    // above, which fails on both.
    auto* wrong_type = Make<TrainingBuilding>(kKindBuilding, 1, 0, 0, academy->containerId);
    wrong_type->buildingType = kChurch;
    TrainingState good;
    good.states[0] = kTrainingPayOnce;
    good.amounts[0] = 10;
    TrainingState bad_state = good;
    // The faulty slots 4 and 5 come after the valid slot 0, so a handler that copied while
    // checking would leave 10 in slot 0 and fail the checks in the loop.
    bad_state.states[4] = 3;
    TrainingState negative = good;
    negative.amounts[5] = -1;
    struct Case {
        const char* what;
        int player;
        int32_t id;
        TrainingState state;
    };
    const Case cases[] = {
        {"another player's building", 2, academy->GetId(), good},
        {"a state above 2", 1, academy->GetId(), bad_state},
        {"a negative amount", 1, academy->GetId(), negative},
        {"not a training building", 1, plain->GetId(), good},
        {"another building type", 1, wrong_type->GetId(), good},
        {"the colony", 1, academy->containerId, good},
        {"no such thing", 1, 999999, good},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> record = Record(c.player, c.id, c.state);
        const uint32_t anomalies = AnomalyCount;
        EXPECT_EQ(ApplyTrainingStateCommand(1, record.data()), 0);
        // The return value is 0 for success as well, so the single added count is what shows the
        // refusal.
        EXPECT_EQ(AnomalyCount, anomalies + 1);
        EXPECT_EQ(academy->investState[0], kTrainingIdle);
        EXPECT_EQ(academy->investAmount[0], 0);
    }
}

TEST_F(UnitLevelsTest, SenderKeepsOnlyTheLatestStateQueued) {
    // Two buildings are needed to show that a new state replaces only the pending record of the
    // same building.
    TrainingBuilding* academy = MakeAcademy(0, 0);
    TrainingBuilding* other = MakeAcademy(0, 0);
    GameData* game = GetGameData();
    TrainingState state;
    state.states[1] = kTrainingPayEveryTurn;
    state.amounts[1] = 100;
    EXPECT_EQ(game->SendTrainingStateCommand(0, other->GetId(), state), 0);
    EXPECT_EQ(game->SendTrainingStateCommand(0, academy->GetId(), state), 0);
    state.amounts[1] = 300;
    EXPECT_EQ(game->SendTrainingStateCommand(0, academy->GetId(), state), 0);
    // Three successful sends leave two records, because the second state for the academy took the
    // place of its first.
    EXPECT_EQ(GetCommandBytesUsed(), 2u * kCommandSizeTrainingState);
    uint8_t* first = GetCommandBuffer();
    // The other building's record was queued first and never replaced, so it leads, with the
    // academy's new record after it.
    uint8_t* second = NextCommand(first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(LoadS32(first + kTrainingIdOffset), other->GetId());
    EXPECT_EQ(LoadS32(second + kTrainingIdOffset), academy->GetId());
    // The extra 4 bytes skip the amount of slot 0 and reach that of slot 1.
    EXPECT_EQ(LoadS32(second + kTrainingAmountsOffset + 4), 300);
    EXPECT_EQ(academy->investAmount[1], 300);  // the mode-1 run copied it at once

    // Refused: nothing queued.
    EXPECT_EQ(game->SendTrainingStateCommand(1, academy->GetId(), state), 1);
    // The owner is right this time, and the state above idle is the only reason left to refuse.
    state.states[0] = 5;
    EXPECT_EQ(game->SendTrainingStateCommand(0, academy->GetId(), state), 1);
    // The size is unchanged, so a refused send neither adds a record nor removes the one already
    // pending for that building.
    EXPECT_EQ(GetCommandBytesUsed(), 2u * kCommandSizeTrainingState);
}

}  // namespace
}  // namespace vantor
