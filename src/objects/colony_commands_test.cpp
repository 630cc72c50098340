/*
 * Runs the colony commands from request to turn end against a small painted map. A request in mode
 * 1 checks and explains; in mode 2 it queues a command whose first half acts inside the call, and
 * RunCommands(2) then carries out the second half. The fixture resets strings, players, map and
 * queue, and its helpers build up in steps: Found makes a colony with a City Center, and Settled
 * adds a farm and clears the queue so that the colony seems to date from an earlier turn. Later
 * tests bypass the requests and append hand-built records, judging the outcome by AnomalyCount and
 * unchanged state.
 */
#include "objects/colony_commands.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/building.hpp"
#include "objects/building_placement.hpp"
#include "objects/colony.hpp"
#include "objects/command_handlers.hpp"
#include "objects/command_queue.hpp"
#include "objects/commodity_store.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/thing_test_support.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

// Every text names its key, its arguments in brackets.
constexpr const char* kTestStrings =
    "CB04%d %s\r\nCB05%s, %d %s\r\nCO00Gold\r\nCO01Metal\r\nCO02Goods\r\nCO03Woods\r\n"
    "CO04Crops\r\nCB18CB18(%s|%s)\r\nCB1aCB1a\r\nCB1bCB1b\r\nCB1cCB1c\r\nCB1dCB1d\r\n"
    "CB1eCB1e(%s)\r\nACB2ACB2(%s|%d|%d)\r\nCB29CB29\r\nAub1Aub1\r\nCB1fCB1f\r\nCB20CB20\r\n"
    "CB21CB21\r\nCB22CB22(%s)\r\nCB2zCB2z\r\n";

constexpr int kSite = 20;  // the colony's tile (kSite, kSite)

// Walks the records from first to last and keeps only their kinds, so one comparison checks
// number, order and type of what is queued.
std::vector<int> QueuedKinds() {
    std::vector<int> kinds;
    // An empty queue is answered before the walk, so a first record is read only when the queue
    // holds bytes.
    if (GetCommandBytesUsed() == 0) return kinds;
    for (uint8_t* c = GetCommandBuffer(); c != nullptr; c = NextCommand(c))
        kinds.push_back(GetCommandKind(c));
    return kinds;
}

// A painted land map, flat and explored by players 0 and 1, strings that
// name their keys, an empty queue and no current player.
class ColonyCommandsTest : public GameDataThingTest {
  protected:
    // The order matters: the base fixture comes first, the string files must be on disk before
    // StringsInit, and the map is painted only after ClearMap.
    void SetUp() override {
        GameDataThingTest::SetUp();
        // The temporary stream closes at the end of the statement, which writes the file out
        // before StringsInit runs. Binary mode keeps each \r\n as it stands.
        std::ofstream("ENGLISH.STR", std::ios::binary) << kTestStrings;
        // Opening for output creates or truncates the file, so it exists but is empty.
        std::ofstream("FACTENG.STR", std::ios::binary).flush();
        StringsInit();
        ResetPlayers();
        ClearCommandQueue();
        SetCurrentPlayer(kNoCurrentPlayer);
        game_ = GetGameData();
        game_->ClearMap();
        // Tiles 1 to 59 in both directions are painted, which covers the colony at 20 and the
        // other player's colonist at 40.
        for (int x = 1; x < 60; ++x) {
            for (int y = 1; y < 60; ++y) {
                game_->SetTerrainAndHeight(x, y, kTerrainLand, 10);
                // Here the value or player comes first and the tile after it, the reverse of the
                // terrain call above.
                game_->SetTileSlope(0, x, y);
                game_->SetTileExplored(0, x, y);
                game_->SetTileExplored(1, x, y);
            }
        }
    }
    // Undoes SetUp with the base fixture last. UpgradeRefusals also calls it in mid-test, so SetUp
    // has to be able to follow it directly.
    void TearDown() override {
        ClearCommandQueue();
        StringsShutdown();
        ResetPlayers();
        GameDataThingTest::TearDown();
    }

    // Takes tiles and stores map units. The 77 moves are an easily recognised value: founding sets
    // them to 0, and the abandonment test expects exactly 77 back.
    Unit* MakeColonist(uint8_t owner, int tile_x, int tile_y) {
        Unit* unit = Make<Unit>(kKindUnit, owner, tile_x * kTileUnits, tile_y * kTileUnits);
        unit->unitClass = kUnitClassColonist;
        unit->level = 1;
        unit->movesLeft = 77;
        return unit;
    }

    // Founds a colony through the requests (commands 1 and 2 run their
    // mode 1 at once): the colonist's colony with its City Center, the store
    // filled to amount first.
    Colony* Found(uint8_t owner, int tile_x, int tile_y, int32_t amount = 5000) {
        // Every call replaces unit_id_ and center_id_, so they belong to the colony founded last.
        Unit* unit = MakeColonist(owner, tile_x, tile_y);
        unit_id_ = unit->GetId();
        std::string reason;
        const int32_t id = game_->RequestFoundColony(2, &reason, owner, unit_id_, "Newport",
                                                     PackTile(tile_x, tile_y));
        // The lookup works straight after the request because the command's first half has already
        // made the colony under the returned id.
        auto* colony = dynamic_cast<Colony*>(LookupThing(id));
        // The fatal ASSERT macros need a function returning void, so the helper records the
        // failure and returns null for the caller to test.
        EXPECT_NE(colony, nullptr) << reason;
        if (colony == nullptr) return nullptr;
        for (int32_t& a : colony->GetStore()->amounts)
            a = amount;
        // The building is paid from the store during this call, so the store may hold less than
        // amount afterwards. Tests therefore compare with a fresh reading, not with 5000.
        center_id_ =
            game_->RequestBuilding(2, &reason, owner, id, kCityCenter, PackTile(tile_x, tile_y), 1);
        EXPECT_GE(center_id_, 0) << reason;
        return colony;
    }

    // A refusal is reported with its text but does not stop the helper, so callers check the
    // pointer for null before using it.
    Building* Place(Colony* colony, int type, int tile_x, int tile_y) {
        std::string reason;
        const int32_t id = game_->RequestBuilding(2, &reason, colony->owner, colony->GetId(), type,
                                                  PackTile(tile_x, tile_y), 1);
        EXPECT_GE(id, 0) << reason;
        return dynamic_cast<Building*>(LookupThing(id));
    }

    // A colony of an earlier turn: its City Center at center_level, a farm
    // at farm_level, nothing queued.
    Colony* Settled(int center_level, int farm_level, uint8_t owner = 0) {
        Colony* colony = Found(owner, kSite, kSite);
        if (colony == nullptr) return nullptr;
        farm_ = Place(colony, kFarm, kSite + 3, kSite);
        if (farm_ == nullptr) return nullptr;
        // A placed building stays at level 0, so the levels are written directly instead of being
        // reached through further turns.
        static_cast<Building*>(LookupThing(center_id_))->level = static_cast<uint8_t>(center_level);
        farm_->level = static_cast<uint8_t>(farm_level);
        // Drops the found and build records. Without this, tests would see them in QueuedKinds,
        // and RunCommands would carry out the founding and remove the colonist.
        ClearCommandQueue();
        return colony;
    }

    // Returns a copy in commodity order, so a reading taken before a command stays as it was while
    // the store changes. Goods, for example, sits at index 2.
    static std::vector<int32_t> Amounts(Colony* colony) {
        const int32_t* a = colony->GetStore()->amounts;
        return {a[0], a[1], a[2], a[3], a[4]};
    }

    GameData* game_ = nullptr;
    // The colonist of the last Found; still kNoThing in a test that founds nothing that way.
    int32_t unit_id_ = kNoThing;
    int32_t center_id_ = kNoThing;
    // Set by Settled. It is a plain pointer, so a test that destroys the farm copies its id first
    // and looks that up afterwards.
    Building* farm_ = nullptr;
};

// Checks both halves of the found command: colony and store exist when the request returns, while
// the colonist leaves the game only at turn end.
TEST_F(ColonyCommandsTest, FoundingMakesTheColonyAndItsStoreInModeOne) {
    Unit* unit = MakeColonist(0, kSite, kSite);
    std::string reason;
    const int32_t id =
        game_->RequestFoundColony(2, &reason, 0, unit->GetId(), "Newport", PackTile(kSite, kSite));
    auto* colony = dynamic_cast<Colony*>(LookupThing(id));
    ASSERT_NE(colony, nullptr) << reason;
    EXPECT_EQ(colony->kind, kKindColony);
    EXPECT_EQ(colony->owner, 0);
    EXPECT_STREQ(colony->name, "Newport");
    EXPECT_EQ(colony->MapX(), kSite * kTileUnits);
    EXPECT_EQ(colony->labor, unit->GetLaborValue());
    // Until turn end the colonist survives inside the colony, marked as founding, so that
    // abandoning in the same turn can give him back.
    EXPECT_EQ(unit->containerId, id);
    EXPECT_NE(unit->unitFlags & kUnitFounding, 0);
    CommodityStore* store = colony->GetStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->containerId, id);
    // A colonist without a store of his own leaves the colony what a level 1 colonist costs,
    // except Goods, which start at 0.
    for (int c = 0; c < kStoreCommodities; ++c) {
        const int32_t expected = c == kGoods ? 0 : GetUnitTypeCost(0, kUnitClassColonist, 1, c);
        EXPECT_EQ(store->amounts[c], expected) << c;
    }
    EXPECT_EQ(QueuedKinds(), std::vector<int>{kCommandFoundColony});

    // The end-of-turn run takes the colonist out of the game.
    const int32_t unit_id = unit->GetId();
    // The second half destroys the unit, so its id was copied beforehand and the pointer is not
    // used again.
    game_->RunCommands(2);
    EXPECT_EQ(LookupThing(unit_id), nullptr);
    EXPECT_NE(LookupThing(id), nullptr);
}

// The request finds a store contained in the colonist and puts its id in the command, so the same
// object moves to the colony with its contents.
TEST_F(ColonyCommandsTest, AColonistsOwnStoreBecomesTheColonysStore) {
    Unit* unit = MakeColonist(0, kSite, kSite);
    CommodityStore* carried = Make<CommodityStore>(kKindStore, 0, 0, 0, unit->GetId());
    carried->amounts[kGoods] = 12;
    std::string reason;
    const int32_t id =
        game_->RequestFoundColony(2, &reason, 0, unit->GetId(), "Carry", PackTile(kSite, kSite));
    auto* colony = dynamic_cast<Colony*>(LookupThing(id));
    ASSERT_NE(colony, nullptr) << reason;
    EXPECT_EQ(colony->GetStore(), carried);
    EXPECT_EQ(carried->containerId, id);
    // The 12 Goods are all there is: the colonist's cost is not added when a carried store is
    // taken over.
    EXPECT_EQ(Amounts(colony), (std::vector<int32_t>{0, 0, 12, 0, 0}));
}

// A native founding names no unit. The village's figures vary from run to run, so the test checks
// limits and the relations between them.
TEST_F(ColonyCommandsTest, AVillageIsDrawnWithinItsBounds) {
    std::string reason;
    const int32_t id =
        game_->RequestFoundColony(2, &reason, kOwnerNatives, kNoThing, "", PackTile(kSite, kSite));
    auto* village = dynamic_cast<NativeVillage*>(LookupThing(id));
    ASSERT_NE(village, nullptr) << reason;
    EXPECT_EQ(village->owner, kOwnerNatives);
    EXPECT_GE(village->population, 4);
    EXPECT_LE(village->population, 4 + 12);
    EXPECT_EQ(village->warriors[0] + village->warriors[1], village->population);
    // Labor follows population at ten each: a village of 4 has 40, one of 16 has 160.
    EXPECT_EQ(village->labor, 10 * village->population);
    for (uint8_t a : village->attitude)
        EXPECT_LE(a, 200);
    ASSERT_NE(village->GetStore(), nullptr);
    EXPECT_EQ(Amounts(village), (std::vector<int32_t>{0, 0, 0, 0, 0}));
}

TEST_F(ColonyCommandsTest, BuildingIsPaidPlacedAndCountedInModeOne) {
    Colony* colony = Found(0, kSite, kSite);
    ASSERT_NE(colony, nullptr);
    auto* center = dynamic_cast<Building*>(LookupThing(center_id_));
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(center->containerId, colony->GetId());
    // Read after the City Center was paid, so the difference below is the farm's cost alone.
    const std::vector<int32_t> before = Amounts(colony);
    const int32_t capacity = colony->laborCapacityTotal;
    const int32_t demand = colony->laborDemandTotal;

    Building* farm = Place(colony, kFarm, kSite + 3, kSite);
    ASSERT_NE(farm, nullptr);
    EXPECT_EQ(farm->kind, kKindBuilding);
    EXPECT_EQ(farm->buildingType, kFarm);
    // Level 0 means under construction, although cost, footprint and labor are already those of
    // level 1.
    EXPECT_EQ(farm->level, 0);
    EXPECT_EQ(farm->owner, 0);
    for (int c = 0; c < kStoreCommodities; ++c)
        EXPECT_EQ(Amounts(colony)[c], before[c] - GetBuildingTypeCost(0, kFarm, 1, c)) << c;
    const BuildingType* row = GetBuildingTypeRow(kFarm, 1);
    ASSERT_NE(row, nullptr);
    // The footprint runs from the requested tile by width and height of the level 1 row, and every
    // tile in it must be taken.
    for (int i = 0; i < row->width; ++i) {
        for (int j = 0; j < row->height; ++j)
            EXPECT_NE(game_->IsTileOccupied(kSite + 3 + i, kSite + j), 0);
    }
    // The colony's totals grow by the level 1 figures as soon as the farm is placed, not when it
    // is finished.
    EXPECT_EQ(colony->laborCapacityTotal, capacity + GetBuildingTypeLaborCapacity(0, kFarm, 1));
    EXPECT_EQ(colony->laborDemandTotal, demand + GetBuildingTypeLaborDemand(0, kFarm, 1));

    // Mode 2 of a build does nothing.
    const int32_t farm_id = farm->GetId();
    // A second reading, after payment, shows whether the turn-end run charges the farm again.
    const std::vector<int32_t> paid = Amounts(colony);
    game_->RunCommands(2);
    EXPECT_EQ(LookupThing(farm_id), farm);
    EXPECT_EQ(farm->level, 0);
    EXPECT_EQ(Amounts(colony), paid);

    // The academy is a training building.
    Building* academy = Place(colony, kAcademy, kSite, kSite + 3);
    // The class of the new object depends on the building type, so the cast fails if the academy
    // is made as a plain Building.
    EXPECT_NE(dynamic_cast<TrainingBuilding*>(academy), nullptr);
}

// With the centre at 2, a farm at 1 may rise to 2. The cost is due when the order is given, the
// new level at turn end.
TEST_F(ColonyCommandsTest, UpgradeIsPaidAtOnceAndCompletesAtTurnEnd) {
    Colony* colony = Settled(2, 1);
    ASSERT_NE(colony, nullptr);
    const std::vector<int32_t> before = Amounts(colony);
    std::string reason;
    EXPECT_EQ(game_->RequestUpgradeBuilding(1, &reason, 0, farm_->GetId()), 0);
    // rfind with position 0 succeeds only at the start of the text, so this is a prefix test; the
    // costs inside the brackets are left unchecked.
    EXPECT_EQ(reason.rfind("ACB2(CB1e(", 0), 0u) << reason;

    EXPECT_EQ(game_->RequestUpgradeBuilding(2, nullptr, 0, farm_->GetId()), 0);
    EXPECT_EQ(QueuedKinds(), std::vector<int>{kCommandUpgrade});
    EXPECT_NE(farm_->buildingFlags & kBuildingUpgradeOrdered, 0);
    // The price is that of the level being built, 2, not of the level the farm still has.
    for (int c = 0; c < kStoreCommodities; ++c)
        EXPECT_EQ(Amounts(colony)[c], before[c] - GetBuildingTypeCost(0, kFarm, 2, c)) << c;
    EXPECT_EQ(farm_->level, 1);

    game_->RunCommands(2);
    EXPECT_EQ(farm_->level, 2);
    // The two flags change places at completion: the order mark goes and the upgraded mark comes.
    EXPECT_EQ(farm_->buildingFlags & kBuildingUpgradeOrdered, 0);
    EXPECT_NE(farm_->buildingFlags & kBuildingUpgraded, 0);
}

// A second mode 2 request for the same building withdraws the first: the record leaves the queue,
// the cost returns to the store and the flag is cleared.
TEST_F(ColonyCommandsTest, UpgradeWithdrawnInTheSameTurnLeavesNoTrace) {
    Colony* colony = Settled(2, 1);
    ASSERT_NE(colony, nullptr);
    const std::vector<int32_t> before = Amounts(colony);
    ASSERT_EQ(game_->RequestUpgradeBuilding(2, nullptr, 0, farm_->GetId()), 0);
    ASSERT_EQ(game_->RequestUpgradeBuilding(2, nullptr, 0, farm_->GetId()), 0);
    EXPECT_EQ(Amounts(colony), before);
    EXPECT_EQ(farm_->buildingFlags, 0);
    EXPECT_EQ(farm_->level, 1);
    EXPECT_TRUE(QueuedKinds().empty());
}

TEST_F(ColonyCommandsTest, UpgradeRefusals) {
    // One refusal: the starting levels, an optional change to the farm or colony, and the building
    // to ask about.
    struct Case {
        const char* name;
        int center_level;
        int farm_level;
        std::function<void(Building* farm, Colony* colony)> prepare;
        bool on_center;
        const char* text;  // prefix of the refusal
    };
    // Centre 2 with farm 1 is accepted in the tests above, so a row starting there is refused for
    // what its prepare changes. The native nation row puts the centre at 3, so that the centre's
    // level is not what stops a farm at 2.
    const std::vector<Case> cases = {
        {"under construction", 2, 0, nullptr, false, "CB1a"},
        {"at the centre's level", 2, 2, nullptr, false, "CB1b"},
        {"centre at the top", 4, 1, nullptr, true, "Aub1"},
        {"demolition ordered", 2, 1,
         [](Building* farm, Colony*) { farm->buildingFlags |= kBuildingDemolishOrdered; }, false,
         "CB1c"},
        {"unit on order", 2, 1, [](Building* farm, Colony*) { farm->buildingFlags |= 0x30; }, false,
         "CB1d"},
        {"native nation at level 2", 3, 2,
         [](Building*, Colony*) { SetPlayerNationType(0, kNativeNationType); }, false, "CB29"},
        {"cannot pay", 2, 1,
         [](Building*, Colony* colony) {
             for (int32_t& a : colony->GetStore()->amounts)
                 a = 0;
         },
         false, "CB18("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a new game, so a flag, an emptied store or a changed nation cannot carry
        // over. game_, farm_ and center_id_ are replaced as well.
        TearDown();
        SetUp();
        Colony* colony = Settled(c.center_level, c.farm_level);
        ASSERT_NE(colony, nullptr);
        // Rows with nullptr hold an empty function, and calling one would throw.
        if (c.prepare) c.prepare(farm_, colony);
        const int32_t id = c.on_center ? center_id_ : farm_->GetId();
        std::string reason;
        EXPECT_EQ(game_->RequestUpgradeBuilding(1, &reason, 0, id), 1);
        EXPECT_EQ(reason.rfind(c.text, 0), 0u) << reason;
        // Mode 2 refuses on its own, without relying on an earlier mode 1 call. It answers -1
        // instead of 1 and queues nothing.
        EXPECT_EQ(game_->RequestUpgradeBuilding(2, nullptr, 0, id), -1);
        EXPECT_TRUE(QueuedKinds().empty());
    }
}

// The rule that holds a farm to the centre's level does not hold the centre itself, which may go
// from 3 to 4.
TEST_F(ColonyCommandsTest, TheCityCenterRisesToTheTopAndTheAcademyNot) {
    Colony* colony = Settled(3, 1);
    ASSERT_NE(colony, nullptr);
    std::string reason;
    EXPECT_EQ(game_->RequestUpgradeBuilding(1, &reason, 0, center_id_), 0) << reason;
    Building* academy = Place(colony, kAcademy, kSite, kSite + 3);
    ASSERT_NE(academy, nullptr);
    // At level 0 the under-construction refusal would apply, so the academy is first given its
    // finished level.
    academy->level = 1;
    EXPECT_EQ(game_->RequestUpgradeBuilding(1, &reason, 0, academy->GetId()), 1);
    // This sentence is in no entry of kTestStrings, so it does not come from the string table.
    EXPECT_EQ(reason, "This building only has one level.");
}

TEST_F(ColonyCommandsTest, DemolitionRefundsThreeQuartersAtTurnEnd) {
    // Level 2 of the farm costs 10 Gold (and nothing else) for this test.
    auto rows = GetBuildingTypes(TypeTable::Nations);
    BuildingType* row = nullptr;
    for (BuildingType& r : rows) {
        if (r.buildingType == kFarm && r.level == 2) row = &r;
    }
    ASSERT_NE(row, nullptr);
    // The row is shared table data changed in place. The copy is written back at the end, or later
    // tests would meet the altered cost.
    const BuildingType saved = *row;
    for (int32_t& cost : row->cost)
        cost = 0;
    row->cost[kGold] = 10;

    // Settled pays the level 1 price and writes level 2 directly, so the altered row first counts
    // when demolition is asked for.
    Colony* colony = Settled(2, 2);
    ASSERT_NE(colony, nullptr);
    const std::vector<int32_t> before = Amounts(colony);
    const int32_t farm_id = farm_->GetId();
    std::string reason;
    EXPECT_EQ(game_->RequestDemolishBuilding(1, &reason, 0, farm_id), 0);
    // Three quarters of 10 is 7.5, cut to 7. Commodities with a refund of 0 are not named.
    EXPECT_EQ(reason, "CB22(7 Gold)");
    EXPECT_EQ(game_->RequestDemolishBuilding(2, nullptr, 0, farm_id), 0);
    EXPECT_NE(farm_->buildingFlags & kBuildingDemolishOrdered, 0);
    EXPECT_EQ(QueuedKinds(), std::vector<int>{kCommandDemolish});

    game_->RunCommands(2);
    EXPECT_EQ(LookupThing(farm_id), nullptr);
    // The 7 Gold arrive with the turn-end run, which also removes the farm and frees its tiles.
    // Metal cost 0 and stays as it was.
    EXPECT_EQ(Amounts(colony)[kGold], before[kGold] + 7);
    EXPECT_EQ(Amounts(colony)[kMetal], before[kMetal]);
    EXPECT_EQ(game_->IsTileOccupied(kSite + 3, kSite), 0);
    *row = saved;
}

// Covers withdrawal by a second request, then the refusals in turn, each set up by writing the
// farm's fields directly.
TEST_F(ColonyCommandsTest, DemolitionWithdrawnAndRefusals) {
    Colony* colony = Settled(2, 1);
    ASSERT_NE(colony, nullptr);
    const int32_t farm_id = farm_->GetId();
    ASSERT_EQ(game_->RequestDemolishBuilding(2, nullptr, 0, farm_id), 0);
    ASSERT_EQ(game_->RequestDemolishBuilding(2, nullptr, 0, farm_id), 0);
    EXPECT_EQ(farm_->buildingFlags, 0);
    EXPECT_TRUE(QueuedKinds().empty());

    std::string reason;
    EXPECT_EQ(game_->RequestDemolishBuilding(1, &reason, 0, center_id_), 1);
    EXPECT_EQ(reason, "CB2z");
    // Plain assignment replaces the flags of the step before, so each refusal has a single cause.
    farm_->buildingFlags = kBuildingUpgradeOrdered;
    EXPECT_EQ(game_->RequestDemolishBuilding(1, &reason, 0, farm_id), 1);
    EXPECT_EQ(reason, "CB20");
    farm_->buildingFlags = 0x20;
    EXPECT_EQ(game_->RequestDemolishBuilding(1, &reason, 0, farm_id), 1);
    EXPECT_EQ(reason, "CB21");
    farm_->buildingFlags = 0;
    farm_->level = 0;
    EXPECT_EQ(game_->RequestDemolishBuilding(1, &reason, 0, farm_id), 1);
    EXPECT_EQ(reason, "CB1f");
    EXPECT_EQ(game_->RequestDemolishBuilding(1, &reason, 1, farm_id), 1);
    EXPECT_EQ(game_->RequestDemolishBuilding(2, nullptr, 0, center_id_), -1);
    EXPECT_TRUE(QueuedKinds().empty());
}

// Nothing here has outlived the turn it was made in, so abandoning takes back all of it at once:
// colony, buildings, payments and queued commands.
TEST_F(ColonyCommandsTest, AbandoningAColonyOfThisTurnUndoesEverything) {
    Unit* unit = MakeColonist(0, kSite, kSite);
    // A store with 3000 of everything pays for both buildings, so finding 3000 again at the end
    // proves that each payment was returned.
    CommodityStore* carried = Make<CommodityStore>(kKindStore, 0, 0, 0, unit->GetId());
    for (int32_t& a : carried->amounts)
        a = 3000;
    std::string reason;
    const int32_t id =
        game_->RequestFoundColony(2, &reason, 0, unit->GetId(), "Brief", PackTile(kSite, kSite));
    auto* colony = dynamic_cast<Colony*>(LookupThing(id));
    ASSERT_NE(colony, nullptr);
    const int32_t center =
        game_->RequestBuilding(2, &reason, 0, id, kCityCenter, PackTile(kSite, kSite), 1);
    ASSERT_GE(center, 0) << reason;
    const int32_t farm =
        game_->RequestBuilding(2, &reason, 0, id, kFarm, PackTile(kSite + 3, kSite), 1);
    ASSERT_GE(farm, 0) << reason;
    // A second unit, merely staying in the colony, must be set free and not dissolved along with
    // it.
    Unit* guest = MakeColonist(0, kSite, kSite);
    guest->containerId = id;
    EXPECT_EQ(unit->movesLeft, 0);

    EXPECT_EQ(game_->RequestAbandonColony(2, &reason, 0, id), 2);
    // The found command, both build commands and the abandon command itself are gone, so turn end
    // has nothing left to carry out.
    EXPECT_TRUE(QueuedKinds().empty());
    EXPECT_EQ(LookupThing(id), nullptr);
    EXPECT_EQ(LookupThing(center), nullptr);
    EXPECT_EQ(LookupThing(farm), nullptr);
    EXPECT_EQ(carried->containerId, unit->GetId());
    for (int32_t a : carried->amounts)
        EXPECT_EQ(a, 3000);
    // The moves come back from the found command, which recorded 77 before the request set them to
    // 0.
    EXPECT_EQ(unit->movesLeft, 77);
    EXPECT_EQ(unit->unitFlags, 0);
    EXPECT_EQ(unit->containerId, kNoThing);
    EXPECT_EQ(guest->containerId, kNoThing);
    EXPECT_EQ(game_->IsTileOccupied(kSite, kSite), 0);
}

// Buildings with a level show that the colony is older than this turn. The request then only sets
// the mark and leaves the command queued.
TEST_F(ColonyCommandsTest, AbandoningAColonyWithALevelOnlyLeavesTheMark) {
    Colony* colony = Settled(1, 1);
    ASSERT_NE(colony, nullptr);
    std::string reason;
    EXPECT_EQ(game_->RequestAbandonColony(2, &reason, 0, colony->GetId()), 2);
    EXPECT_NE(LookupThing(colony->GetId()), nullptr);
    EXPECT_NE(colony->turnFlags & kTurnAbandonPending, 0);
    EXPECT_EQ(QueuedKinds(), std::vector<int>{kCommandAbandonColony});
    EXPECT_NE(LookupThing(farm_->GetId()), nullptr);
}

// Levels of 0 make the colony look new, but Settled has cleared the commands that would have to be
// withdrawn. AbandonColony then gives up with -1 and keeps the colony.
TEST_F(ColonyCommandsTest, AbandonStopsAtAMissingCommand) {
    Colony* colony = Settled(0, 0);
    ASSERT_NE(colony, nullptr);
    // The counter keeps running across calls, so tests compare it with an earlier reading and not
    // with a fixed number.
    const uint32_t anomalies = AnomalyCount;
    EXPECT_EQ(AbandonColony(colony->GetId()), -1);
    EXPECT_GT(AnomalyCount, anomalies);
    EXPECT_NE(LookupThing(colony->GetId()), nullptr);
}

TEST_F(ColonyCommandsTest, StoresAreCreatedAtTurnEndAndTheirStateSet) {
    StoreInfo info;
    info.owner = 1;
    info.amounts[kGold] = 500;
    info.amounts[kCrops] = 40;
    const int32_t id = game_->SendCreateStoreCommand(2, info);
    ASSERT_GE(id, 0);
    // The id is handed out when the command is sent, but the store behind it appears only with the
    // turn-end run.
    EXPECT_EQ(LookupThing(id), nullptr);
    game_->RunCommands(2);
    auto* store = dynamic_cast<CommodityStore*>(LookupThing(id));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->owner, 1);
    EXPECT_EQ(store->amounts[kGold], 500);
    EXPECT_EQ(store->amounts[kCrops], 40);

    ClearCommandQueue();
    store->amounts[kMetal] = 70000;  // held to 16 bits in the record
    ASSERT_EQ(SendStoreStateCommand(id), 0);
    // 70000 is held at the 16-bit maximum and not wrapped to 4464, and the sender's own store
    // takes the value that was sent.
    EXPECT_EQ(store->amounts[kMetal], 65535);
    // This test never calls Found, so unit_id_ is still kNoThing and names no store.
    EXPECT_EQ(SendStoreStateCommand(unit_id_), -1);
}

// Mode 1 leaves flags and queue alone. In mode 2 the flags change during the call, without waiting
// for RunCommands.
TEST_F(ColonyCommandsTest, ColonyFlagCommandsAreSentOnlyInModeTwo) {
    Colony* colony = Settled(1, 1);
    ASSERT_NE(colony, nullptr);
    EXPECT_EQ(game_->SendColonyFlag2Command(1, 0, colony->GetId(), 1), 0);
    EXPECT_EQ(game_->SendAutoManageCommand(1, 0, colony->GetId(), 1), 0);
    EXPECT_TRUE(QueuedKinds().empty());
    EXPECT_EQ(colony->colonyFlags, 0);

    EXPECT_EQ(game_->SendColonyFlag2Command(2, 0, colony->GetId(), 1), 0);
    EXPECT_EQ(game_->SendAutoManageCommand(2, 0, colony->GetId(), 1), 0);
    EXPECT_EQ(colony->colonyFlags,
              kColonySurplusScoring | kColonyManagementChosen | kColonyAutoManaged);
    EXPECT_EQ(game_->SendColonyFlag2Command(2, 0, colony->GetId(), 0), 0);
    EXPECT_EQ(game_->SendAutoManageCommand(2, 0, colony->GetId(), 0), 0);
    // Switching both off clears the scoring and auto-manage flags, but the mark that management
    // was chosen remains.
    EXPECT_EQ(colony->colonyFlags, kColonyManagementChosen);
}

// Commands from another machine that name foreign, missing or wrong-kind
// things, or values out of range, are skipped and counted.
TEST_F(ColonyCommandsTest, ForeignAndMalformedCommandsAreSkipped) {
    Colony* colony = Settled(2, 1);
    ASSERT_NE(colony, nullptr);
    const int32_t colony_id = colony->GetId();
    const int32_t farm_id = farm_->GetId();
    const int32_t store_id = colony->storeId;
    Unit* other = MakeColonist(1, 40, 40);

    auto upgrade = [&](int player, int32_t id, int level) {
        CommandBuilder b(kCommandUpgrade, player);
        b.S32(4, id).U8(8, static_cast<uint8_t>(level));
        return b;
    };
    // With value left at -1 the byte at offset 8 is not written, which suits the kinds that carry
    // just an id.
    auto by_id = [&](int kind, int player, int32_t id, int value = -1) {
        CommandBuilder b(kind, player);
        b.S32(4, id);
        if (value >= 0) b.U8(8, static_cast<uint8_t>(value));
        return b;
    };
    // Name, colony id and position are the same kind of valid data in each use, so only the store
    // or the unit can cause the refusal.
    auto found = [&](int player, int32_t store, int32_t unit) {
        CommandBuilder b(kCommandFoundColony, player);
        b.Bytes(4, "Stolen", 6).S32(34, NewThingId(1)).S32(38, store).S32(42, unit).S32(46, 0);
        b.U16(50, 40 * kTileUnits).U16(52, 40 * kTileUnits);
        return b;
    };
    auto build = [&](int player, int32_t colony_ref, int type) {
        CommandBuilder b(kCommandBuild, player);
        b.S32(4, colony_ref).S16(8, static_cast<int16_t>(type)).S32(10, NewThingId(player));
        b.U16(14, (kSite + 3) * kTileUnits).U16(16, (kSite + 3) * kTileUnits);
        return b;
    };
    // The amount 9999 is more than the colony's store holds, so an applied record would show in
    // the comparison of amounts.
    auto state = [&](int player) {
        CommandBuilder b(kCommandStoreState, player);
        b.S32(4, store_id).S32(8, kNoThing).U8(16, 1).U16(17, 9999);
        return b;
    };
    struct Case {
        const char* name;
        CommandBuilder command;
    };
    std::vector<Case> cases;
    cases.push_back({"upgrade by another player", upgrade(1, farm_id, 2)});
    cases.push_back({"upgrade two levels", upgrade(0, farm_id, 3)});
    cases.push_back({"upgrade of a colony", upgrade(0, colony_id, 2)});
    cases.push_back({"demolish by another player", by_id(kCommandDemolish, 1, farm_id)});
    cases.push_back({"demolish the City Center", by_id(kCommandDemolish, 0, center_id_)});
    cases.push_back({"demolish a missing thing", by_id(kCommandDemolish, 0, 999999)});
    cases.push_back({"abandon by another player", by_id(kCommandAbandonColony, 1, colony_id)});
    cases.push_back({"flag by another player", by_id(kCommandColonyFlag2, 1, colony_id, 1)});
    cases.push_back({"management by another player", by_id(kCommandAutoManage, 1, colony_id, 1)});
    cases.push_back({"flag on a building", by_id(kCommandColonyFlag2, 0, farm_id, 1)});
    cases.push_back({"store state by another player", state(1)});
    cases.push_back({"found with a building as store", found(1, farm_id, other->GetId())});
    cases.push_back({"found with another's store", found(1, store_id, other->GetId())});
    cases.push_back({"found with another's unit", found(1, NewThingId(1), unit_id_)});
    cases.push_back({"build in another's colony", build(1, colony_id, kFarm)});
    cases.push_back({"build an unknown type", build(0, colony_id, 99)});
    cases.push_back({"build in a building", build(0, farm_id, kFarm)});

    // Taken once, after the builders have drawn their new ids, and compared after every case. An
    // id that is drawn but not used must not add a thing.
    const std::vector<int32_t> amounts = Amounts(colony);
    const int things = GetThingCount();
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Proves that the record itself was built properly, so a skip comes from the handler's
        // checks.
        ASSERT_TRUE(c.command.ok());
        const uint32_t anomalies = AnomalyCount;
        // The append succeeds even for a command that is skipped; the refusal shows only in the
        // anomaly count and the unchanged state.
        ASSERT_EQ(AppendCommand(c.command.data()), 0);
        game_->RunCommands(2);
        EXPECT_GT(AnomalyCount, anomalies);
        EXPECT_EQ(Amounts(colony), amounts);
        EXPECT_EQ(GetThingCount(), things);
        EXPECT_NE(LookupThing(colony_id), nullptr);
        EXPECT_EQ(farm_->level, 1);
        EXPECT_EQ(farm_->buildingFlags, 0);
        EXPECT_EQ(colony->colonyFlags, 0);
        EXPECT_EQ(colony->GetStore()->owner, 0);
        EXPECT_EQ(other->containerId, kNoThing);
        EXPECT_EQ(other->unitFlags, 0);
        // Keeps this record from being run again with the next case.
        ClearCommandQueue();
    }

    // Commands too short for their kind never reach a handler's fields.
    uint8_t short_record[kCommandSizeUpgrade] = {kCommandUpgrade, 0};
    StoreU32(short_record + 4, static_cast<uint32_t>(farm_id));
    short_record[0] = kCommandDemolish;  // a kind of another size
    const uint32_t anomalies = AnomalyCount;
    // Called directly with a buffer that has the upgrade's size but another kind. The handler
    // returns 0 for a skipped record, so the counter is what tells.
    EXPECT_EQ(ApplyUpgradeCommand(1, short_record), 0);
    EXPECT_GT(AnomalyCount, anomalies);
    EXPECT_EQ(farm_->buildingFlags, 0);
}

// The record is well formed and comes from the owner, but skips the request and its cost check, so
// the handler has to find the empty store itself.
TEST_F(ColonyCommandsTest, UnaffordableUpgradeCommandIsSkipped) {
    Colony* colony = Settled(2, 1);
    ASSERT_NE(colony, nullptr);
    for (int32_t& a : colony->GetStore()->amounts)
        a = 0;
    CommandBuilder b(kCommandUpgrade, 0);
    b.S32(4, farm_->GetId()).U8(8, 2);
    const uint32_t anomalies = AnomalyCount;
    ASSERT_EQ(AppendCommand(b.data()), 0);
    game_->RunCommands(2);
    EXPECT_GT(AnomalyCount, anomalies);
    EXPECT_EQ(farm_->level, 1);
    EXPECT_EQ(Amounts(colony), (std::vector<int32_t>{0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace vantor
