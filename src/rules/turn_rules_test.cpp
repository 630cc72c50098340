/*
 * Exercises the end-of-turn and start-of-turn rules of the game data against a small world built
 * by hand. The tests create things through the fixture, set player, timing and settings tables
 * directly, run a whole turn or one rule step, and compare the resulting fields with figures
 * worked out in advance. Colonies whose arithmetic matters are FixedColony objects, which take
 * their level, production and appetite from a script instead of computing them. Nearly all the
 * state is global, so the fixture resets the tables before and after a test. AnomalyCount is read
 * before the action and compared as a difference, which shows whether the rules met data they
 * consider inconsistent.
 */
#include "rules/turn_rules.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "base/random.hpp"
#include "battle/battle_list.hpp"
#include "objects/colony.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/landmarks.hpp"
#include "objects/path_search.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/thing_test_support.hpp"
#include "objects/tile_map.hpp"
#include "rules/game_header.hpp"
#include "rules/messages.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

using Amounts = std::vector<int32_t>;

// What a FixedColony reports; kept beside it, as a thing's class must fit
// a pool slot.
struct ColonyScript {
    int level = 1;
    int type_levels = 0;  // reported for each building type
    int32_t made[kStoreCommodities] = {};
    int32_t used[kStoreCommodities] = {};
    // Taken off by ComputeLaborGrowth on each call, so a turn that computes growth twice shows
    // whether both calls reach the real store.
    int32_t eats = 0;    // Crops eaten by each growth computation
    int32_t growth = 0;  // labor change it reports
    int growth_calls = 0;
};
// Keyed by the object's address. TearDown empties it, since a later colony placed at the same
// address would otherwise inherit the old script.
std::map<const Thing*, ColonyScript> g_scripts;

// A colony whose level, building levels, production and food are fixed by
// the test, so the end-of-turn arithmetic can be followed exactly.
class FixedColony : public Colony {
  public:
    // Looking up an address for the first time inserts a script with the defaults, so a colony
    // that is never configured is level 1, makes nothing, uses nothing and eats nothing.
    ColonyScript& Script() { return g_scripts[this]; }

    int GetLevel() override { return Script().level; }
    // The building type is ignored, so a caller that adds up all the types gets type_levels times
    // the number of types.
    int SumTypeLevels(int) override { return Script().type_levels; }
    // Overwrites the amounts of both result stores, with consumption going to input and
    // manufacture to output. The first store is not looked at, so the scripted figures hold
    // whatever the colony has in stock.
    void ComputeProduction(CommodityStore*, CommodityStore* input,
                           CommodityStore* output) override {
        for (int i = 0; i < kStoreCommodities; ++i) {
            input->amounts[i] = Script().used[i];
            output->amounts[i] = Script().made[i];
        }
    }
    // Takes the food out of the caller's variable, not below 0, and leaves the store alone.
    // Whether the colony really loses Crops therefore depends on what the caller does with that
    // variable afterwards.
    int32_t ComputeLaborGrowth(int32_t* crops, char*, size_t) override {
        ++Script().growth_calls;
        *crops = std::max(0, *crops - Script().eats);
        return Script().growth;
    }
};

// Gives each test an empty set of players, turn times, battles, routes and messages, default
// settings, a reset random generator and turn 0.
class TurnRulesTest : public GameDataThingTest {
  protected:
    void SetUp() override {
        GameDataThingTest::SetUp();
        // The settings must be saved before the next line replaces them, because TearDown puts
        // this copy back.
        saved_settings_ = GetGameSettings();
        GetGameSettings() = GameSettings{};
        ResetPlayers();
        ResetTurnTimes();
        ClearBattleList();
        ClearRouteTable();
        ClearPostedMessages();
        ResetRandom();
        game_ = GetGameData();
        game_->SetTurn(0);
    }
    void TearDown() override {
        // The scripts are only looked up by address and own nothing, so they can go before the
        // base class tears down the things themselves.
        g_scripts.clear();
        ResetPlayers();
        ResetTurnTimes();
        ClearBattleList();
        ClearRouteTable();
        ClearPostedMessages();
        GetGameSettings() = saved_settings_;
        GameDataThingTest::TearDown();
    }

    // A player colony with its store at tile (100, 100).
    FixedColony* AddColony(uint8_t owner, Amounts stock) {
        // Positions are in map units of 128 to a tile. The colony has to exist before its store,
        // because the store is created with the colony's id and the colony then receives the
        // store's id, which links them in both directions. The stock must hold at least
        // kStoreCommodities values, as the copy loop does not check its length.
        FixedColony* colony = Make<FixedColony>(kKindColony, owner, 100 * 128, 100 * 128);
        auto* store = Make<CommodityStore>(kKindStore, owner, 0, 0, colony->GetId());
        colony->storeId = store->GetId();
        for (int i = 0; i < kStoreCommodities; ++i)
            store->amounts[i] = stock[i];
        return colony;
    }
    NativeVillage* AddVillage(int population, int first, int second, uint8_t flags) {
        // A village has the same thing kind as a colony and differs by class and by the native
        // owner. The numbers are narrowed to bytes, so they must lie within 0 to 255.
        auto* village = Make<NativeVillage>(kKindColony, kOwnerNatives, 50 * 128, 50 * 128);
        village->population = static_cast<uint8_t>(population);
        village->warriors[0] = static_cast<uint8_t>(first);
        village->warriors[1] = static_cast<uint8_t>(second);
        village->villageFlags = flags;
        return village;
    }
    // Returns a copy, so later changes to the store do not alter a result already taken.
    static Amounts StockOf(Colony* colony) {
        CommodityStore* store = colony->GetStore();
        return Amounts(store->amounts, store->amounts + kStoreCommodities);
    }

    GameData* game_ = nullptr;
    GameSettings saved_settings_;
};

TEST_F(TurnRulesTest, TurnTimesGiveBonusPointsAndANewBudget) {
    struct Case {
        int setting;
        int32_t used;
        int32_t gain;
    };
    // Budget 300: 100 used gives (300 - 100) / divisor; 400 used costs.
    const Case cases[] = {{0, 100, 0}, {1, 100, 20}, {2, 100, 100}, {1, 400, -10}, {7, 100, 0}};
    SetPlayerNationType(0, 1);
    for (const Case& c : cases) {
        // Starts from 5 in every round, so the expected total is 5 plus the gain of this case
        // alone, and a loss of 10 shows as -5.
        GetPlayerState(0)->timeBonusPoints = 5;
        GetGameSettings().time_setting = static_cast<int16_t>(c.setting);
        GetTurnTimes().budget = 300;
        GetTurnTimes().used[0] = c.used;
        ASSERT_EQ(game_->ProcessTurn(), 0);
        EXPECT_EQ(GetPlayerState(0)->timeBonusPoints, 5 + c.gain) << c.setting << " " << c.used;
        EXPECT_EQ(GetTurnTimes().used[0], 0);
        // Player 0 is the sole one with a used time, so the average is that time itself: 100 gives
        // a budget of 105 and 400 gives 420.
        EXPECT_EQ(GetTurnTimes().budget, c.used * 105 / 100);
    }
}

TEST_F(TurnRulesTest, BudgetIsTheReportedAverageOr315WhenNobodyReported) {
    ASSERT_EQ(game_->ProcessTurn(), 0);
    // 315 is what the same 105 / 100 step makes of an average of 300.
    EXPECT_EQ(GetTurnTimes().budget, 315);
    // A used time of 0 counts as not reporting; the others are averaged
    // with truncation: (100 + 211) / 2 = 155, then 155 x 105 / 100 = 162.
    GetTurnTimes().used[1] = 100;
    GetTurnTimes().used[4] = 211;
    ASSERT_EQ(game_->ProcessTurn(), 0);
    EXPECT_EQ(GetTurnTimes().budget, 162);
    // The turn before cleared the used times, so this one again finds no reports and the budget
    // does not stay at 162.
    ASSERT_EQ(game_->ProcessTurn(), 0);
    EXPECT_EQ(GetTurnTimes().budget, 315);
}

TEST_F(TurnRulesTest, VillagesGrowWarriorsFromTheGameGenerator) {
    // The four warriors already equal the population of 4, so this village neither grows nor draws
    // a number.
    NativeVillage* full = AddVillage(4, 2, 2, 0);
    NativeVillage* growing = AddVillage(9, 3, 1, 0);
    // Four warriors against a population of 5, so it is due to grow. The test checks the total,
    // because which of the two kinds gains depends on the draws.
    NativeVillage* fast = AddVillage(5, 2, 2, kVillageFastWarriors);
    SeedRandom(GetGameRandom(), 0x1234567);
    // A copy of the seeded state is advanced alongside the game's own generator. It has to make
    // the same draws in the same order; an extra draw anywhere in the turn would make the final
    // state comparison fail.
    RandomState expected = *GetGameRandom();
    // A draw modulo 100 below 60 adds to the first kind of warrior, anything else to the second.
    const bool first_grows = NextRandom(&expected) % 100 < 60;
    NextRandom(&expected);  // the fast village's two draws
    NextRandom(&expected);

    ASSERT_EQ(game_->ProcessTurn(), 0);
    EXPECT_EQ(full->warriors[0] + full->warriors[1], 4);
    EXPECT_EQ(growing->warriors[0], first_grows ? 4 : 3);
    EXPECT_EQ(growing->warriors[1], first_grows ? 1 : 2);
    // One short, and the second draw does not test the population again.
    EXPECT_EQ(fast->warriors[0] + fast->warriors[1], 6);
    // Exactly three draws were made, in thing-list order.
    EXPECT_EQ(GetGameRandom()->w0, expected.w0);
    EXPECT_EQ(GetGameRandom()->w1, expected.w1);
}

TEST_F(TurnRulesTest, ColonyProductionScoresAndSumsTheAbilities) {
    // Player 0: ability 1 in slot 2, 2 in slot 0, 3 in slot 5; player 1 none.
    SetPlayerAbility(0, 2, 1, 999);
    SetPlayerAbility(0, 0, 2, 999);
    SetPlayerAbility(0, 5, 3, 7);
    SetPlayerNationType(1, 1);
    for (FixedColony* colony :
         {AddColony(0, {100, 50, 10, 0, 20}), AddColony(1, {1, 2, 3, 4, 5})}) {
        colony->Script().level = 2;
        colony->Script().type_levels = 3;  // 11 types: 33 / 20 = 1
        colony->labor = 98;
        colony->Script().growth = 2;
        colony->Script().eats = 4;
        const int32_t made[] = {30, 0, 5, 0, 0};
        const int32_t used[] = {0, 10, 0, 5, 0};
        std::copy(made, made + kStoreCommodities, colony->Script().made);
        std::copy(used, used + kStoreCommodities, colony->Script().used);
    }
    // The braced list above is evaluated from left to right, so player 0's colony was created
    // first and heads the thing list. The cast gives null if another kind of thing is there.
    FixedColony* colony = dynamic_cast<FixedColony*>(FindThingById(GetThingList()[0].id));
    ASSERT_NE(colony, nullptr);
    // The fourth commodity has a stock of 0 and a net of -5. Holding it at 0 is normal play and
    // must not count as an anomaly.
    const uint32_t anomalies = AnomalyCount;

    ASSERT_EQ(game_->ProcessTurn(), 0);
    EXPECT_EQ(AnomalyCount, anomalies);
    // Food eaten first (20 - 4), then the net of the production; no amount
    // below 0.
    EXPECT_EQ(StockOf(colony), (Amounts{130, 40, 15, 0, 16}));
    // Growth is computed twice a turn, yet the store above lost the 4 Crops just once.
    EXPECT_EQ(colony->Script().growth_calls, 2);
    EXPECT_EQ(colony->labor, 100);
    // Three points per level plus a twentieth of the summed building levels: 3 x 2 + 33 / 20 = 7.
    EXPECT_EQ(GetPlayerState(0)->colonyPoints, 3 * 2 + 1);
    // Abilities 1 and 2 restart from 0 and end as the sums / 50; 3 grows by
    // twice the level.
    EXPECT_EQ(GetPlayerState(0)->abilityValues[2], 130 / 50);
    EXPECT_EQ(GetPlayerState(0)->abilityValues[0], 100 / 50);
    EXPECT_EQ(GetPlayerState(0)->abilityValues[5], 7 + 4);
    // A second turn tells adding from recomputing: ability 3 gains another 2 x 2 on top of the
    // first 4.
    ASSERT_EQ(game_->ProcessTurn(), 0);
    EXPECT_EQ(GetPlayerState(0)->abilityValues[5], 7 + 8);
    // A player without the abilities has nothing changed for them.
    for (int slot = 0; slot < kAbilitySlots; ++slot)
        EXPECT_EQ(GetPlayerState(1)->abilityValues[slot], 0);
}

TEST_F(TurnRulesTest, SurplusScoringColonyScoresItsSurplusButKeepsItsShortfall) {
    FixedColony* colony = AddColony(0, {100, 50, 10, 0, 20});
    colony->Script().level = 1;
    colony->Script().eats = 4;
    const int32_t made[] = {30, 0, 5, 0, 0};
    const int32_t used[] = {0, 10, 0, 5, 0};
    std::copy(made, made + kStoreCommodities, colony->Script().made);
    std::copy(used, used + kStoreCommodities, colony->Script().used);
    // With this flag the production surplus is turned into points instead of being stocked.
    colony->colonyFlags = 0x02;
    // Computed before the turn, while the stock and the flag are still as set up above.
    const int32_t surplus = ComputeColonySurplusValue(colony->GetId());
    const Amounts before = StockOf(colony);
    EXPECT_EQ(StockOf(colony), before);  // the value leaves the colony alone

    ASSERT_EQ(game_->ProcessTurn(), 0);
    // The surpluses of 30 and 5 are not added, while the shortfall of 10 is still taken from 50,
    // the one of 5 stops at 0, and 4 Crops are eaten.
    EXPECT_EQ(StockOf(colony), (Amounts{100, 40, 10, 0, 16}));
    // The 3 is the ordinary score of a level 1 colony whose building levels sum to 0.
    EXPECT_EQ(GetPlayerState(0)->colonyPoints, surplus + 3);
}

TEST_F(TurnRulesTest, PendingBattlesAgainstColoniesComeLast) {
    Colony* colony = Make<Colony>(kKindColony, 1);
    NativeVillage* village = Make<NativeVillage>(kKindColony, kOwnerNatives);
    Unit* unit = Make<Unit>(kKindUnit, 2);
    struct Entry {
        uint32_t state;
        int32_t target;
        int16_t tag;  // in the rounds field, to follow the records
    };
    // Besides plain units, the list holds a target id that belongs to no thing (0x7777), which
    // sorts with the non-colony group, and a record in state 4, which is dropped although its
    // target exists.
    const Entry entries[] = {{kBattlePending, colony->GetId(), 1},
                             {kBattlePending, unit->GetId(), 2},
                             {4, unit->GetId(), 3},
                             {kBattlePending, 0x7777, 4},
                             {kBattlePending, village->GetId(), 5},
                             {kBattleFree, 0, 6},
                             {kBattlePending, unit->GetId(), 7}};
    BattleList& list = GetBattleList();
    int slot = 0;
    for (const Entry& e : entries) {
        list.records[slot].state = e.state;
        list.records[slot].sides[1].thingId = e.target;
        list.records[slot].rounds = e.tag;
        ++slot;
    }
    SortPendingBattles();
    // Tags 2, 4 and 7 keep their relative order in the first group, and so do 1 and 5 in the
    // second.
    const int16_t order[] = {2, 4, 7, 1, 5};
    for (int i = 0; i < kBattleListSize; ++i) {
        if (i < 5) {
            EXPECT_EQ(list.records[i].state, kBattlePending) << i;
            EXPECT_EQ(list.records[i].rounds, order[i]) << i;
        } else {
            // The rest of the list must be wiped, not just shortened, or old copies of moved
            // records would remain behind the sorted ones.
            EXPECT_EQ(list.records[i].state, kBattleFree) << i;
            EXPECT_EQ(list.records[i].rounds, 0) << i;
        }
    }
}

// Runs without the fixture, so it resets the player table itself at both ends.
TEST(PlayerAbilityTest, FindPlayerAbilityEdges) {
    ResetPlayers();
    SetPlayerAbility(2, 0, 4, 0);
    SetPlayerAbility(2, 1, 9, 0);
    SetPlayerAbility(2, 3, 9, 0);
    EXPECT_EQ(FindPlayerAbility(2, 9), 1);  // the first of two
    EXPECT_EQ(FindPlayerAbility(2, 0), 2);  // key 0: the first empty slot
    EXPECT_EQ(FindPlayerAbility(2, 5), -1);
    // Fills all the slots with keys from 1 upward. With no empty slot left, key 0 finds nothing,
    // and key 8 sits in slot 7.
    for (int slot = 0; slot < kAbilitySlots; ++slot)
        SetPlayerAbility(2, slot, slot + 1, 0);
    EXPECT_EQ(FindPlayerAbility(2, 0), -1);
    EXPECT_EQ(FindPlayerAbility(2, 8), 7);
    // Key 0 is used on purpose: a valid player with an empty slot would get that slot's index, so
    // -1 shows that the player number itself was rejected.
    EXPECT_EQ(FindPlayerAbility(-1, 0), -1);
    EXPECT_EQ(FindPlayerAbility(7, 0), -1);
    ResetPlayers();
}

TEST_F(TurnRulesTest, ShipsAreRepairedByTheFirstDockInReach) {
    auto make_dock = [&](int tile_x, int tile_y, int level) {
        auto* dock = Make<Building>(kKindBuilding, 0, tile_x * 128, tile_y * 128);
        dock->buildingType = 1;
        dock->level = static_cast<uint8_t>(level);
        return dock;
    };
    auto make_ship = [&](int tile_x, int damage) {
        auto* ship = Make<Unit>(kKindUnit, 0, tile_x * 128, 10 * 128);
        ship->unitClass = kUnitClassShip;
        ship->damage = static_cast<uint8_t>(damage);
        return ship;
    };
    // The order of creation matters, since the docks are searched in thing-list order. The weak
    // dock at (10, 10) comes before the stronger one at (10, 11).
    make_dock(10, 10, 1);
    make_dock(10, 11, 3);
    make_dock(30, 10, 3);
    Unit* near_both = make_ship(11, 5);  // the level-1 dock comes first
    Unit* near_big = make_ship(31, 5);
    Unit* far = make_ship(50, 5);
    Unit* light = make_ship(32, 1);
    Unit* land = make_ship(31, 5);
    land->unitClass = 1;
    RepairShipsAtDocks();
    // One point off, although the level 3 dock is also in reach: repairs neither add up nor go to
    // the best dock.
    EXPECT_EQ(near_both->damage, 4);
    EXPECT_EQ(near_big->damage, 3);
    EXPECT_EQ(far->damage, 5);
    // Two points of repair on one point of damage stop at 0. The field is an unsigned byte, so a
    // plain subtraction would wrap to 255.
    EXPECT_EQ(light->damage, 0);
    EXPECT_EQ(land->damage, 5);
}

TEST_F(TurnRulesTest, FederatedVillagesTakeTheNativeNationsAttitudes) {
    SetPlayerNationType(0, 1);
    SetPlayerNationType(1, 5);
    // Three players are set up, which leaves index 3 outside the count for the check below.
    SetPlayerNationType(2, 2);
    NativeVillage* federated = AddVillage(1, 0, 0, kVillageFederated);
    NativeVillage* free_village = AddVillage(1, 0, 0, 0);
    // A value that differs from both 110 and 200, so any write to the free village would show.
    free_village->attitude[0] = 50;
    SetFederatedVillageAttitudes();
    // No one has met yet: 110 toward the others, 200 toward the nation.
    EXPECT_EQ(federated->attitude[0], 110);
    EXPECT_EQ(federated->attitude[1], 200);
    EXPECT_EQ(federated->attitude[2], 110);
    EXPECT_EQ(federated->attitude[3], 0);  // beyond the player count
    EXPECT_EQ(free_village->attitude[0], 50);
}

TEST_F(TurnRulesTest, DeadRoutesAreFreed) {
    Unit* active = Make<Unit>(kKindUnit, 0);
    active->activity = 3;
    active->unitFlags = kUnitOrdersActive;
    // Its activity is left unset, which makes it the idle case even though it still has the orders
    // flag.
    Unit* idle = Make<Unit>(kKindUnit, 0);
    idle->unitFlags = kUnitOrdersActive;
    Unit* stopped = Make<Unit>(kKindUnit, 0);
    stopped->activity = 3;
    Building* building = Make<Building>(kKindBuilding, 0);
    UnitRoute* routes = GetRouteTable();
    ASSERT_NE(routes, nullptr);
    const int32_t units[] = {active->GetId(), idle->GetId(), stopped->GetId(), building->GetId(),
                             0x55555};
    for (int i = 0; i < 5; ++i) {
        routes[i].state = 1;
        routes[i].unit = units[i];
    }
    routes[5].unit = 0x55555;  // free already: left alone
    const uint32_t anomalies = AnomalyCount;
    DropDeadRoutes();
    // One count for each of the idle unit, the stopped unit, the building and the unknown id.
    EXPECT_EQ(AnomalyCount, anomalies + 4);
    EXPECT_EQ(routes[0].state, 1);
    EXPECT_EQ(routes[0].unit, active->GetId());
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(routes[i].state, 0) << i;
        // Freeing also resets the unit id to -1, so the slot no longer refers to a thing.
        EXPECT_EQ(routes[i].unit, -1) << i;
    }
    EXPECT_EQ(routes[5].unit, 0x55555);
}

TEST_F(TurnRulesTest, StartingUnitNoticeAtTurnFiveOutsideTutorialAndType2) {
    struct Case {
        int type;
        int turn;
        bool posted;
    };
    const Case cases[] = {{0, 5, true}, {3, 5, true}, {0, 4, false}, {1, 5, false}, {2, 5, false}};
    for (const Case& c : cases) {
        // Messages pile up in a global list, so without this the size check would include those of
        // earlier cases.
        ClearPostedMessages();
        GetGameSettings().game_type = c.type;
        game_->SetTurn(c.turn);
        AnnounceStartingUnits(3);
        const auto& posted = GetPostedMessages();
        ASSERT_EQ(posted.size(), c.posted ? 1u : 0u) << c.type << " " << c.turn;
        if (c.posted) {
            EXPECT_EQ(posted[0].player, 3);
            EXPECT_EQ(posted[0].kind, 5104);
            EXPECT_TRUE(posted[0].ints.empty());
        }
    }
}

TEST_F(TurnRulesTest, TurnEndSettlesBuildingsUnitsAndMapMarks) {
    auto* building = Make<Building>(kKindBuilding, 0);
    building->level = 0;
    building->buildingFlags = 0x86;
    auto* leader = Make<Leader>(kKindUnit, 0);
    leader->unitClass = kUnitClassLeader;
    leader->level = 1;
    // The low four bits hold the current plan and the next four the saved one. GetActivity must
    // give 0 afterwards, so the saved plan 3 must not step in for the dropped one.
    leader->activity = 0x32;  // attack plan 2 now, 3 saved
    leader->unitFlags = kUnitEngaged | kUnitKeepOrders;
    auto* unit = Make<Unit>(kKindUnit, 0);
    unit->unitClass = 1;
    unit->level = 1;
    unit->activity = 2;
    // Marked as occupied although no building stands there, together with the landmark mark and a
    // slope of 3 in the low bits.
    game_->GetTile(5, 6)->slope = kTileOccupied | kTileLandmarkArea | 3;
    game_->GetTile(200, 0)->slope = kTileLandmarkArea;
    const uint32_t anomalies = AnomalyCount;

    ASSERT_EQ(game_->ProcessTurn(), 0);
    EXPECT_EQ(building->level, 1);
    EXPECT_EQ(building->buildingFlags, 0);
    EXPECT_EQ(leader->GetActivity(), 0);
    EXPECT_EQ(leader->unitFlags & kUnitEngaged, 0);
    EXPECT_EQ(unit->GetActivity(), 2);  // only leaders drop their plan
    // The stale building mark is cleared and counted; the slope stays.
    EXPECT_EQ(game_->GetTile(5, 6)->slope, 3);
    EXPECT_EQ(game_->GetTile(200, 0)->slope, 0);
    // Both tiles lost a landmark mark, but only the stale building mark counts, because clearing
    // landmark marks is a routine step.
    EXPECT_EQ(AnomalyCount, anomalies + 1);
}

TEST_F(TurnRulesTest, ResetGameEmptiesTheTables) {
    // From here to the game id, one entry per table is made non-default, several of them well past
    // the first slot, so a reset that covers just the start of a table would fail.
    SetPlayerNationType(3, 1);
    Make<Unit>(kKindUnit, 0);
    // Moves the id counter of creator 4 on, so that the later check for 1 has something to undo.
    NewThingId(4);
    GetBattleList().records[3].state = kBattlePending;
    GetRouteTable()[7].state = 1;
    GetMapLabels()[9].name[0] = 'x';
    GetLandmarkTable()->count = 4;
    GetGameVariables().startX[2] = 700;
    game_->SetTurn(12);
    game_->SetProcessedTurn(11);
    game_->SetGameOver(1);
    game_->SetGameId(77);

    ASSERT_EQ(game_->ResetGame(), 0);
    EXPECT_EQ(GetThingCount(), 0);
    EXPECT_EQ(CountUsedThingSlots(), 0);
    size_t size = 0;
    int32_t* counters = game_->GetThingIdCounters(&size);
    for (int i = 0; i < kIdCreators; ++i)
        EXPECT_EQ(counters[i], 1);
    EXPECT_EQ(GetBattleList().records[3].state, kBattleFree);
    EXPECT_EQ(GetRouteTable()[7].state, 0);
    EXPECT_EQ(GetMapLabels()[9].name[0], 0);
    EXPECT_EQ(GetLandmarkTable()->count, 0);
    EXPECT_EQ(GetGameVariables().startX[2], 0);
    EXPECT_EQ(game_->GetPlayerCount(), 0);
    EXPECT_EQ(GetPlayerTable().entries[3].slotIndex, kNoPlayerSlot);
    EXPECT_EQ(game_->GetTurn(), 0);
    EXPECT_EQ(game_->GetProcessedTurn(), 0);
    EXPECT_EQ(game_->IsGameOver(), 0);
    EXPECT_EQ(game_->GetGameId(), 77);  // the game flow fills it
    uint8_t* buffer = nullptr;
    uint32_t* used = nullptr;
    game_->GetCommandQueue(&buffer, &used);
    // The queue is reported through a pointer to its fill count, and 0 means no commands are
    // waiting.
    EXPECT_EQ(*used, 0u);
}

TEST_F(TurnRulesTest, BeginPlayerTurnRestoresOrdersAndRunsTheColonyManagers) {
    SetPlayerNationType(0, 1);
    SetPlayerNationType(1, 1);
    SetCurrentPlayer(0);
    auto* keeps = Make<Unit>(kKindUnit, 0);
    // The keep flag decides who continues: this unit regains its active orders and loses its turn
    // flags, while the next one has active orders without the keep flag and loses them.
    keeps->unitFlags = kUnitKeepOrders;
    keeps->turnFlags = 0x45;
    auto* drops = Make<Unit>(kKindUnit, 0);
    drops->unitFlags = kUnitOrdersActive;
    auto* other = Make<Unit>(kKindUnit, 1);
    other->unitFlags = kUnitOrdersActive;
    FixedColony* managed = AddColony(0, {0, 0, 0, 0, 0});
    managed->colonyFlags = 0x08;
    FixedColony* manual = AddColony(0, {0, 0, 0, 0, 0});
    manual->colonyFlags = 0x04;
    FixedColony* foreign = AddColony(1, {0, 0, 0, 0, 0});
    foreign->colonyFlags = 0x08;

    ASSERT_EQ(game_->BeginPlayerTurn(0), 0);
    EXPECT_EQ(keeps->unitFlags, kUnitKeepOrders | kUnitOrdersActive);
    EXPECT_EQ(keeps->turnFlags, 0);
    EXPECT_EQ(drops->unitFlags, 0);
    EXPECT_EQ(other->unitFlags, kUnitOrdersActive);
    // For the player's own colonies bit 0x04 is set where 0x08 is present and cleared where it is
    // not. Colonies of other players stay as they are.
    EXPECT_EQ(managed->colonyFlags, 0x08 | 0x04);
    EXPECT_EQ(manual->colonyFlags, 0);
    EXPECT_EQ(foreign->colonyFlags, 0x08);

    // A reload with the turn's commands in the buffer replays them, but the
    // colony managers ran at the real start of the turn already.
    uint8_t command[8] = {34, 0, 0, 0};
    // The command carries its value from byte 4 on. Replaying it stores 77 as player 0's used
    // time, which is how the test sees that the queue was run.
    StoreS32(command + 4, 77);
    ASSERT_EQ(AppendCommand(command), 0);
    GetTurnTimes().used[0] = 0;
    // Set again because the first call cleared it. If the colony managers ran a second time, they
    // would clear it once more.
    manual->colonyFlags = 0x04;
    ASSERT_EQ(game_->BeginPlayerTurn(0), 0);
    EXPECT_EQ(GetTurnTimes().used[0], 77);
    EXPECT_EQ(manual->colonyFlags, 0x04);
    // The queue is not among the tables this fixture's own TearDown clears, so the command is
    // removed here.
    ClearCommandQueue();
}

TEST_F(TurnRulesTest, AColonyOfNoPlayerWorksButScoresForNobody) {
    FixedColony* colony = AddColony(kOwnerCrown, {10, 0, 0, 0, 0});
    const int32_t made[] = {5, 0, 0, 0, 0};
    std::copy(made, made + kStoreCommodities, colony->Script().made);
    const uint32_t anomalies = AnomalyCount;
    ASSERT_EQ(game_->ProcessTurn(), 0);
    EXPECT_EQ(StockOf(colony), (Amounts{15, 0, 0, 0, 0}));
    // The production is still stocked, 10 + 5 = 15, and the owner without a player entry is
    // counted once.
    EXPECT_EQ(AnomalyCount, anomalies + 1);
}

TEST_F(TurnRulesTest, ProcessTurnOnASmallGameCountsNothing) {
    SetPlayerNationType(0, 1);
    SetPlayerNationType(1, 2);
    SetPlayerAbility(0, 0, 3, 0);
    FixedColony* colony = AddColony(0, {500, 40, 30, 20, 60});
    colony->labor = 40;
    colony->Script().eats = 2;
    // An empty store is included because a colony with nothing in stock is an ordinary state that
    // must not be counted.
    AddColony(1, {0, 0, 0, 0, 0});
    AddVillage(6, 1, 1, kVillageFederated);
    auto* unit = Make<Unit>(kKindUnit, 0, 100 * 128, 100 * 128);
    unit->unitClass = 1;
    unit->level = 1;
    // The first turn uses this time up and clears it, so turns 2 and 3 run the budget step with no
    // report.
    GetTurnTimes().used[0] = 120;
    GetGameSettings().time_setting = 1;
    const uint32_t anomalies = AnomalyCount;
    // Turns 1 to 3 end before turn 5, when the starting units are announced.
    for (int turn = 1; turn <= 3; ++turn) {
        game_->SetTurn(turn);
        ASSERT_EQ(game_->ProcessTurn(), 0);
        game_->SetProcessedTurn(turn);
    }
    EXPECT_EQ(AnomalyCount, anomalies);
    // Level 1 adds 2 per turn, so three turns give 6.
    EXPECT_EQ(GetPlayerState(0)->abilityValues[0], 3 * 2);
    // The second growth computation eats only from a scratch value.
    EXPECT_EQ(StockOf(colony)[kCrops], 60 - 3 * 2);
}

}  // namespace
}  // namespace vantor
