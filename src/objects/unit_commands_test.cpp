/*
 * Runs the unit order requests and the command handlers against a real game data object and checks
 * their results, texts and effects. For build, recruit, skill and transfer requests mode 1 gives a
 * verdict and a text, while mode 2 carries the order out, in part at once and in part through a
 * queued command. RunCommands(2) then plays the queue as at turn end, and DispatchCommand runs a
 * single record. The queue, the strings, the player table and AnomalyCount are global, so the
 * fixture resets the first three around a test, and tests compare AnomalyCount with a value taken
 * just before.
 */
#include "objects/unit_commands.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/command_handlers.hpp"
#include "objects/command_queue.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/thing_test_support.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "objects/unit.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

// Every text names its key; formats show their arguments.
constexpr const char* kTestStrings =
    "LN10LN10\r\nLN11LN11\r\nAcu4Acu4\r\nATH1ATH1\r\nATH2ATH2\r\nATH3ATH3\r\nATH4ATH4\r\n"
    "ATH5ATH5\r\nATH6ATH6\r\nATH7ATH7\r\nATH8ATH8\r\nCB20CB20\r\nLN12%d %s\r\n"
    "LN13%s, %d %s\r\nLN14%s; labor %d\r\nLN15Cost: %s\r\nLN16labor %d\r\n"
    "LN17Short of %s. %s\r\nLN18LN18\r\nLN1bLN1b\r\nLN1cLN1c\r\nLN1dLN1d\r\nLN1eLN1e\r\n"
    "LN1fLN1f\r\nLN20LN20\r\nLN21LN21\r\nLN22LN22\r\nLN23LN23\r\nLN24LN24\r\nLN25LN25\r\n"
    "LN26LN26(%s)\r\nLN27LN27(%s)\r\nLN28LN28\r\nLN29LN29\r\n"
    "CO00Gold\r\nCO01Metal\r\nCO02Goods\r\nCO03Woods\r\nCO04Crops\r\n";

// The building type whose level raises the military unit limit.
constexpr int kFort = 7;
constexpr int32_t kColonyX = 20 * kTileUnits;  // the colony's corner, map units
constexpr int32_t kColonyY = 20 * kTileUnits;
// The same bits as Pack(-1, -1), so that point cannot be given as an explicit place; the request
// picks a place near the building instead.
constexpr uint32_t kDefaultPlace = 0xFFFFFFFFu;

// Puts y in the upper 16 bits and x in the lower 16. The mask keeps the sign bits of a negative x
// out of y. Pack(300, 400) is 400 * 65536 + 300 = 26214700.
uint32_t Pack(int32_t x, int32_t y) {
    return (static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFFu);
}

// Lists the kinds in queue order. The byte count is tested first because the loop looks only for a
// null pointer and would otherwise take the start of an empty buffer for a record.
std::vector<int> QueuedKinds() {
    std::vector<int> kinds;
    if (GetCommandBytesUsed() == 0) return kinds;
    for (uint8_t* c = GetCommandBuffer(); c != nullptr; c = NextCommand(c))
        kinds.push_back(GetCommandKind(c));
    return kinds;
}

// Returns a pointer into the queue itself, not a copy, so read it before the queue changes. Null
// means that no record of that kind is queued.
uint8_t* FirstQueued(int kind) {
    if (GetCommandBytesUsed() == 0) return nullptr;
    for (uint8_t* c = GetCommandBuffer(); c != nullptr; c = NextCommand(c))
        if (GetCommandKind(c) == kind) return c;
    return nullptr;
}

// Reads a field low byte first. The cast restores the sign: the bytes FF FF make 65535 as an int
// and come back as -1.
int16_t S16At(const uint8_t* c, size_t offset) {
    return static_cast<int16_t>(c[offset] | (c[offset + 1] << 8));
}

// A land map explored by player 0, strings naming their keys, an empty
// queue, no current player, and a colony of player 0 with a full store.
class UnitOrdersTest : public GameDataThingTest {
  protected:
    void SetUp() override {
        GameDataThingTest::SetUp();
        // A line is a four-character key followed directly by its text, so "LN10LN10" gives the
        // text LN10. The temporary stream closes at the end of the statement, which puts the text
        // on disk before StringsInit runs.
        std::ofstream("ENGLISH.STR", std::ios::binary) << kTestStrings;
        std::ofstream("FACTENG.STR", std::ios::binary).flush();
        StringsInit();
        ResetPlayers();
        ResetUnitCommandState();
        ClearCommandQueue();
        SetCurrentPlayer(kNoCurrentPlayer);
        game_ = GetGameData();
        game_->ClearMap();
        // Tiles 1 to 59 on both axes become flat land, with the colony's tile 20 well inside.
        // There is no water here, so a test that needs sea must set it.
        for (int x = 1; x < 60; ++x) {
            for (int y = 1; y < 60; ++y) {
                game_->SetTerrainAndHeight(x, y, kTerrainLand, 10);
                game_->SetTileSlope(0, x, y);
                game_->SetTileExplored(0, x, y);
            }
        }
        colony_ = MakeColony(0, kColonyX, kColonyY);
    }
    // Undoes the global state before the base class tears down its own, so that queued records,
    // strings or players do not reach the next test.
    void TearDown() override {
        ClearCommandQueue();
        StringsShutdown();
        ResetPlayers();
        ResetUnitCommandState();
        GameDataThingTest::TearDown();
    }

    // The store is a thing of its own and is linked both ways: the colony is its container, and
    // storeId points back to it. Stock and labor are so large by default that a cost is refused
    // only when a test lowers them.
    Colony* MakeColony(uint8_t owner, int32_t x, int32_t y, int32_t amount = 100000) {
        Colony* colony = Make<Colony>(kKindColony, owner, x, y);
        auto* store = Make<CommodityStore>(kKindStore, owner, x, y, colony->GetId());
        for (int32_t& a : store->amounts)
            a = amount;
        colony->storeId = store->GetId();
        colony->labor = 100000;
        return colony;
    }

    // A finished building at map point (x, y) of the colony.
    Building* MakeBuilding(Colony* colony, int type, int level, int32_t x = kColonyX,
                           int32_t y = kColonyY) {
        // The owner is taken from the colony, so the two agree unless a test changes one. Several
        // buildings may stand on the same corner; the tests rely on this when they leave out the
        // position.
        auto* b = Make<Building>(kKindBuilding, colony->owner, x, y, colony->GetId());
        b->buildingType = static_cast<uint8_t>(type);
        b->level = static_cast<uint8_t>(level);
        return b;
    }

    // T chooses the object type but does not set the class number, so a leader needs both
    // MakeUnit<Leader> and kUnitClassLeader. The destination equals the position, which leaves the
    // unit standing still.
    template <class T = Unit>
    T* MakeUnit(int unit_class, int32_t x, int32_t y, uint8_t owner = 0,
                int32_t container = kNoThing) {
        T* unit = Make<T>(kKindUnit, owner, x, y, container);
        unit->unitClass = static_cast<uint8_t>(unit_class);
        unit->level = 1;
        unit->destX = static_cast<int16_t>(x);
        unit->destY = static_cast<int16_t>(y);
        return unit;
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A missing row
    // fails the test, and 0 is returned to avoid reading through a null pointer.
    int RequiredBuilding(int unit_class, int level) {
        const UnitType* row = GetUnitTypeRow(unit_class, level);
        EXPECT_NE(row, nullptr);
        return row != nullptr ? row->requiredBuilding : 0;
    }

    CommodityStore* Store() { return colony_->GetStore(); }

    GameData* game_ = nullptr;
    Colony* colony_ = nullptr;
};

// --- unit limits ---

TEST_F(UnitOrdersTest, MilitaryLimitCountsFortLevelsAndAbility) {
    MakeBuilding(colony_, kFort, 1);
    MakeBuilding(colony_, kFort, 2);
    Building* fort = MakeBuilding(colony_, kFort, 4);
    // The base is 5, and forts of level 1, 2 and 4 add 4, 7 and 10, which makes 26.
    EXPECT_EQ(GetMilitaryUnitLimit(0), 5 + 4 + 7 + 10);
    // With this ability a fort adds its level once more: 1 + 2 + 4 = 7 on top of 26 gives 33.
    SetPlayerAbility(0, 3, 7, 1);
    EXPECT_EQ(GetMilitaryUnitLimit(0), 33);
    MakeUnit(3, 100, 100);
    MakeUnit(5, 100, 100);
    MakeUnit(2, 100, 100);     // not military
    MakeUnit(3, 100, 100, 1);  // another player's
    // The upper four bits hold the ordered class plus one, so that zero can mean no order. Class 3
    // is stored as 4, and the pending order counts as a unit: two military units and one order
    // make 3.
    fort->buildingFlags = static_cast<uint8_t>((3 + 1) << 4);
    EXPECT_EQ(CountPlayerMilitaryUnits(0), 3);
    // A fort with a level out of range adds nothing and is counted.
    fort->level = 9;
    const uint32_t before = AnomalyCount;
    // The level 1 and level 2 forts remain, with 4 + 1 and 7 + 2, on the base of 5: 19 in total.
    EXPECT_EQ(GetMilitaryUnitLimit(0), 5 + 4 + 1 + 7 + 2);
    EXPECT_GT(AnomalyCount, before);
}

TEST_F(UnitOrdersTest, PlayerWithoutColoniesMayHaveThreeShipsAndFiveScouts) {
    EXPECT_EQ(GetShipLimit(3), 3);
    EXPECT_EQ(GetClass1UnitLimit(3), 5);
    MakeBuilding(colony_, 1, 2);
    MakeBuilding(colony_, 9, 3);
    EXPECT_EQ(GetShipLimit(0), 5);
    EXPECT_EQ(GetClass1UnitLimit(0), 8);
    // One unit of class 0 and two of class 1 show that the two counts are kept apart by class.
    MakeUnit(0, 100, 100);
    MakeUnit(1, 100, 100);
    MakeUnit(1, 100, 100);
    EXPECT_EQ(CountShips(0), 1);
    EXPECT_EQ(CountClass1Units(0), 2);
}

// --- the build request ---

TEST_F(UnitOrdersTest, BuildCheckRefusesInOrder) {
    const int type = RequiredBuilding(3, 1);
    Building* b = MakeBuilding(colony_, type, 2);
    std::string reason;
    // The lambdas capture nothing, so they convert to the plain function pointer used here. Result
    // 1 is a refusal with a text to show; result 2 comes with an empty text.
    struct Case {
        const char* name;
        void (*arrange)(Building*, Colony*);
        int unit_level;
        int result;
        const char* text;
    };
    const Case cases[] = {
        {"unbuilt", [](Building* x, Colony*) { x->level = 0; }, 1, 1, "LN10"},
        {"busy", [](Building* x, Colony*) { x->buildingFlags = 0x01; }, 1, 1, "LN11"},
        {"level above the building's", [](Building*, Colony*) {}, 3, 1, "Acu4"},
        {"another owner's building", [](Building* x, Colony*) { x->owner = 2; }, 1, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Level, flags and owner are put back before a case changes one of them, so that a refusal
        // has a single cause.
        b->level = 2;
        b->buildingFlags = 0;
        b->owner = 0;
        c.arrange(b, colony_);
        // The arguments are mode, text, player, building, class, level, place and holder.
        EXPECT_EQ(game_->RequestBuildUnit(1, &reason, 0, b->GetId(), 3, c.unit_level, kDefaultPlace,
                                          kNoThing),
                  c.result);
        // The string carries over from the case before, so the empty text expected in the last
        // case also proves that the request clears it.
        EXPECT_EQ(reason, c.text);
    }
    EXPECT_EQ(game_->RequestBuildUnit(1, &reason, 0, kNoThing, 3, 1, kDefaultPlace, kNoThing), 2);
    // A class the building does not build.
    EXPECT_EQ(game_->RequestBuildUnit(1, &reason, 0, b->GetId(), 6, 1, kDefaultPlace, kNoThing),
              type == RequiredBuilding(6, 1) ? 0 : 2);
}

TEST_F(UnitOrdersTest, BuildCheckListsCostAndShortfall) {
    const int type = RequiredBuilding(3, 1);
    Building* b = MakeBuilding(colony_, type, 2);
    const UnitType* row = GetUnitTypeRow(3, 1);
    std::string list;
    // Rebuilds the expected list in commodity order and leaves out what costs nothing. LN12
    // formats the first entry and LN13 appends a further one after a comma, so costs of 50 gold
    // and 20 metal would read "50 Gold, 20 Metal".
    for (int c = 0; c < kCommodities; ++c) {
        if (row->cost[c] <= 0) continue;
        const char* names[] = {"Gold", "Metal", "Goods", "Woods", "Crops"};
        list += (list.empty() ? "" : ", ") + std::to_string(row->cost[c]) + " " + names[c];
    }
    const std::string info = "Cost: " + list + "; labor " + std::to_string(row->labor);
    std::string reason;
    EXPECT_EQ(game_->RequestBuildUnit(1, &reason, 0, b->GetId(), 3, 1, kDefaultPlace, kNoThing), 0);
    EXPECT_EQ(reason, info);
    // The text pointer may be null, and the verdict stays the same.
    EXPECT_EQ(game_->RequestBuildUnit(1, nullptr, 0, b->GetId(), 3, 1, kDefaultPlace, kNoThing), 0);

    // Leaves the store exactly 7 gold short. With labor at 0, the whole labor cost is missing as
    // well.
    Store()->amounts[kGold] = row->cost[kGold] - 7;
    colony_->labor = 0;
    EXPECT_EQ(game_->RequestBuildUnit(1, &reason, 0, b->GetId(), 3, 1, kDefaultPlace, kNoThing), 1);
    // LN14 joins the missing goods and labor, and LN17 puts the shortfall in front of the full
    // cost, so the player sees both.
    EXPECT_EQ(reason, "Short of 7 Gold; labor " + std::to_string(row->labor) + ". " + info);
    Store()->amounts[kGold] = 100000;
    EXPECT_EQ(game_->RequestBuildUnit(1, &reason, 0, b->GetId(), 3, 1, kDefaultPlace, kNoThing), 1);
    // With only labor missing, LN16 is used in place of LN14; otherwise the text would begin with
    // an empty list and a semicolon.
    EXPECT_EQ(reason, "Short of labor " + std::to_string(row->labor) + ". " + info);
}

TEST_F(UnitOrdersTest, BuildCheckAppliesLimits) {
    Building* b = MakeBuilding(colony_, RequiredBuilding(3, 1), 2);
    // Class 5 units use up the limit although a class 3 unit is asked for, since military classes
    // share one limit.
    for (int i = 0; i < GetMilitaryUnitLimit(0); ++i)
        MakeUnit(5, 100, 100);
    std::string reason;
    EXPECT_EQ(game_->RequestBuildUnit(1, &reason, 0, b->GetId(), 3, 1, kDefaultPlace, kNoThing), 1);
    EXPECT_EQ(reason, "ATH2");
    // The military limit is still used up here, yet the text reported for class 4 is the nation's
    // refusal, ATH1.
    SetPlayerNationType(0, kNativeNationType);
    Building* gun_shop = MakeBuilding(colony_, RequiredBuilding(4, 1), 2);
    EXPECT_EQ(
        game_->RequestBuildUnit(1, &reason, 0, gun_shop->GetId(), 4, 1, kDefaultPlace, kNoThing),
        1);
    EXPECT_EQ(reason, "ATH1");
    // A ship needs its building on the sea.
    Building* dock = MakeBuilding(colony_, RequiredBuilding(0, 1), 2);
    EXPECT_EQ(game_->RequestBuildUnit(1, &reason, 0, dock->GetId(), 0, 1, kDefaultPlace, kNoThing),
              1);
    EXPECT_EQ(reason, "ATH4");
    // Changes just the tile under the corner that the dock shares with the colony, and the same
    // request then passes.
    game_->SetTerrainAndHeight(kColonyX / kTileUnits, kColonyY / kTileUnits, kTerrainSea, 0);
    EXPECT_EQ(game_->RequestBuildUnit(1, &reason, 0, dock->GetId(), 0, 1, kDefaultPlace, kNoThing),
              0);
    // Fills the ship limit exactly, so that the next request is the first one over it.
    while (CountShips(0) < GetShipLimit(0))
        MakeUnit(0, 100, 100);
    EXPECT_EQ(game_->RequestBuildUnit(1, &reason, 0, dock->GetId(), 0, 1, kDefaultPlace, kNoThing),
              1);
    EXPECT_EQ(reason, "ATH5");
}

TEST_F(UnitOrdersTest, BuildIsPaidAtOnceAndTheUnitMadeAtTurnEnd) {
    Building* b = MakeBuilding(colony_, RequiredBuilding(3, 2), 3);
    const int32_t gold = Store()->amounts[kGold];
    const int32_t labor = colony_->labor;
    // The id is handed out when the order is given, before the unit exists, and the unit made at
    // turn end carries it.
    const int32_t id =
        game_->RequestBuildUnit(2, nullptr, 0, b->GetId(), 3, 2, kDefaultPlace, kNoThing);
    ASSERT_GE(id, 0);
    EXPECT_EQ(QueuedKinds(), std::vector<int>{kCommandBuildUnit});
    // Class 3 plus one.
    EXPECT_EQ(BuildingOrderNibble(b->buildingFlags), 4);
    EXPECT_EQ(b->orderLevel, 2);
    // Price and labor are taken when the order is given. A second order on the same building
    // therefore has to pay them back.
    EXPECT_EQ(Store()->amounts[kGold], gold - GetUnitTypeCost(0, 3, 2, kGold));
    EXPECT_EQ(colony_->labor, labor - GetUnitTypeLabor(0, 3, 2));
    // Until the queue is run, the id leads to no thing, so a caller must be ready for a null
    // result.
    EXPECT_EQ(FindThingById(id), nullptr);

    game_->RunCommands(2);
    auto* unit = dynamic_cast<Unit*>(FindThingById(id));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->owner, 0);
    EXPECT_EQ(unit->unitClass, 3);
    EXPECT_EQ(unit->level, 2);
    // The default place for this unit is one tile right and one tile down from the corner.
    EXPECT_EQ(unit->MapX(), kColonyX + kTileUnits);
    EXPECT_EQ(unit->MapY(), kColonyY + kTileUnits);
    EXPECT_EQ(unit->destX, kColonyX + kTileUnits);
    EXPECT_EQ(unit->containerId, colony_->GetId());  // military units start inside
    EXPECT_EQ(unit->movesLeft, GetUnitTypeMoves(0, 3, 2));
    // Carrying out the command clears the order, which frees the building for the next one.
    EXPECT_EQ(BuildingOrderNibble(b->buildingFlags), 0);
}

// Asking twice for the same class works as a switch. The second call returns -1 because there is
// no new id to give, so -1 does not by itself mean that something failed.
TEST_F(UnitOrdersTest, SecondOrderCancelsOrReplacesTheFirst) {
    Building* b = MakeBuilding(colony_, RequiredBuilding(3, 1), 2);
    const int32_t gold = Store()->amounts[kGold];
    const int32_t labor = colony_->labor;
    ASSERT_GE(game_->RequestBuildUnit(2, nullptr, 0, b->GetId(), 3, 1, kDefaultPlace, kNoThing), 0);
    // The same class again: the order is withdrawn and paid back.
    EXPECT_EQ(game_->RequestBuildUnit(2, nullptr, 0, b->GetId(), 3, 1, kDefaultPlace, kNoThing),
              -1);
    EXPECT_TRUE(QueuedKinds().empty());
    EXPECT_EQ(BuildingOrderNibble(b->buildingFlags), 0);
    EXPECT_EQ(Store()->amounts[kGold], gold);
    EXPECT_EQ(colony_->labor, labor);
}

TEST_F(UnitOrdersTest, ReplacedClassIsChargedTheDifference) {
    // Two classes the same building makes: find such a pair in the table.
    int first = -1, second = -1;
    // Both loops stop at the first pair, as second is then no longer negative. Class 0 is left out
    // because a ship's default place needs water around the building. Rows are tested for null
    // before RequiredBuilding is called, since that helper fails the test on a missing row.
    for (int a = 0; a <= 6 && second < 0; ++a)
        for (int c = a + 1; c <= 6 && second < 0; ++c)
            if (GetUnitTypeRow(a, 1) && GetUnitTypeRow(c, 1) &&
                RequiredBuilding(a, 1) == RequiredBuilding(c, 1) && a != 0 && c != 0) {
                first = a;
                second = c;
            }
    // Whether such a pair exists depends on the type table, so its absence skips the test instead
    // of failing it.
    if (second < 0) GTEST_SKIP() << "no building makes two classes";
    Building* b = MakeBuilding(colony_, RequiredBuilding(first, 1), 2);
    const int32_t gold = Store()->amounts[kGold];
    ASSERT_GE(game_->RequestBuildUnit(2, nullptr, 0, b->GetId(), first, 1, kDefaultPlace, kNoThing),
              0);
    // The replacement returns -1 although an order stays queued; the checks below read the new
    // class from the queued record.
    EXPECT_EQ(
        game_->RequestBuildUnit(2, nullptr, 0, b->GetId(), second, 1, kDefaultPlace, kNoThing), -1);
    uint8_t* queued = FirstQueued(kCommandBuildUnit);
    ASSERT_NE(queued, nullptr);
    EXPECT_EQ(S16At(queued, kBuildUnitClass), second);
    EXPECT_EQ(BuildingOrderNibble(b->buildingFlags), second + 1);
    // What remains charged is the price of the second class alone, whatever the first one cost.
    EXPECT_EQ(Store()->amounts[kGold], gold - GetUnitTypeCost(0, second, 1, kGold));
}

TEST_F(UnitOrdersTest, ShipAtDockTakesLastWaterTileOfTheRing) {
    const int dock_type = RequiredBuilding(0, 1);
    const BuildingType* row = GetBuildingTypeRow(dock_type, 1);
    ASSERT_NE(row, nullptr);
    Building* dock = MakeBuilding(colony_, dock_type, 1);
    // No water around: nothing is issued.
    EXPECT_EQ(game_->RequestBuildUnit(2, nullptr, 0, dock->GetId(), 0, 1, kDefaultPlace, kNoThing),
              -1);
    EXPECT_TRUE(QueuedKinds().empty());
    const int tx = kColonyX / kTileUnits;
    const int ty = kColonyY / kTileUnits;
    // The ring is the border of tiles just around the building. For a 2 by 2 dock at tile (20, 20)
    // it spans 19 to 22 on both axes, and the water lies at (19, 21) and (22, 19). The scan goes
    // column by column, so (22, 19) comes last and wins; going row by row, (19, 21) would. The
    // third tile, (23, 23), would win if the ring were one tile too wide.
    game_->SetTerrainAndHeight(tx - 1, ty + 1, kTerrainSea, 0);
    game_->SetTerrainAndHeight(tx + row->width, ty - 1, kTerrainSea, 0);
    game_->SetTerrainAndHeight(tx + row->width + 1, ty + row->height + 1, kTerrainSea,
                               0);  // outside
    // The dock itself stands on land, which mode 1 refuses with ATH4. Mode 2 goes by the water in
    // the ring.
    const int32_t id =
        game_->RequestBuildUnit(2, nullptr, 0, dock->GetId(), 0, 1, kDefaultPlace, kNoThing);
    ASSERT_GE(id, 0);
    uint8_t* queued = FirstQueued(kCommandBuildUnit);
    ASSERT_NE(queued, nullptr);
    // The ship is put 64 map units in from the chosen tile's corner on both axes.
    EXPECT_EQ(S16At(queued, kBuildUnitX), kColonyX + row->width * kTileUnits + 64);
    EXPECT_EQ(S16At(queued, kBuildUnitY), kColonyY - kTileUnits + 64);
    // Reads the four bytes low byte first. A ship starts on the map, unlike a military unit, which
    // starts inside the colony.
    EXPECT_EQ(static_cast<int32_t>(
                  queued[kBuildUnitContainer] | queued[kBuildUnitContainer + 1] << 8 |
                  queued[kBuildUnitContainer + 2] << 16 | queued[kBuildUnitContainer + 3] << 24),
              kNoThing);
}

TEST_F(UnitOrdersTest, DefaultPlaceNeedsABuilding) {
    // No building and an unknown building give different results, -1 and 2, but both are counted
    // as anomalies and neither queues anything.
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(game_->RequestBuildUnit(2, nullptr, 0, kNoThing, 3, 1, kDefaultPlace, kNoThing), -1);
    EXPECT_EQ(game_->RequestBuildUnit(2, nullptr, 0, 424242, 3, 1, kDefaultPlace, kNoThing), 2);
    EXPECT_EQ(AnomalyCount, before + 2);
    EXPECT_TRUE(QueuedKinds().empty());
    // Without a building, at a given place: built on the map.
    const int32_t id = game_->RequestBuildUnit(2, nullptr, 0, kNoThing, 3, 1, Pack(300, 400), 77);
    ASSERT_GE(id, 0);
    game_->RunCommands(2);
    Unit* unit = dynamic_cast<Unit*>(FindThingById(id));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->MapX(), 300);
    EXPECT_EQ(unit->containerId, kNoThing);  // holder 77 does not exist
}

// --- leaders ---

TEST_F(UnitOrdersTest, RecruitedLeaderKeepsNameAndSkills) {
    Building* b = MakeBuilding(colony_, RequiredBuilding(6, 1), 2);
    std::string reason;
    EXPECT_EQ(game_->RequestRecruitLeader(1, &reason, 0, b->GetId(), 1, kDefaultPlace, kNoThing, 7,
                                          2, 3, 4, 5, 6, "Anna"),
              0);
    // This bit lies in the lower half of the flags, apart from the order in the upper four bits.
    // It blocks recruiting although no order is pending.
    b->buildingFlags = 0x02;
    EXPECT_EQ(game_->RequestRecruitLeader(1, &reason, 0, b->GetId(), 1, kDefaultPlace, kNoThing, 7,
                                          2, 3, 4, 5, 6, "Anna"),
              1);
    EXPECT_EQ(reason, "CB20");
    b->buildingFlags = 0;
    const int32_t gold = Store()->amounts[kGold];
    const int32_t id =
        game_->RequestRecruitLeader(2, nullptr, 0, b->GetId(), 1, kDefaultPlace, kNoThing, 7, 2, 3,
                                    4, 5, 6, "A name far longer than thirty characters");
    ASSERT_GE(id, 0);
    // The leader class 6 plus one.
    EXPECT_EQ(BuildingOrderNibble(b->buildingFlags), 7);
    EXPECT_EQ(Store()->amounts[kGold], gold - GetUnitTypeCost(0, 6, 1, kGold));
    game_->RunCommands(2);
    auto* leader = dynamic_cast<Leader*>(FindThingById(id));
    ASSERT_NE(leader, nullptr);
    // Keeps 29 characters, "A name far longer than thirty", and the comparison also shows that the
    // cut name is terminated.
    EXPECT_STREQ(leader->name,
                 std::string("A name far longer than thirty characters").substr(0, 29).c_str());
    EXPECT_EQ(leader->unitClass, kUnitClassLeader);
    // The numbers do not land in the order sent: the sixth goes to slot 0, the first to slot 1,
    // the second to slot 2 and the fifth to slot 5.
    EXPECT_EQ(leader->skills[0], 6);
    EXPECT_EQ(leader->skills[1], 4);  // sent as 7
    EXPECT_EQ(leader->skills[2], 2);
    EXPECT_EQ(leader->skills[5], 5);
    EXPECT_EQ(leader->MapX(), kColonyX + kTileUnits);
    EXPECT_EQ(BuildingOrderNibble(b->buildingFlags), 0);
}

// Recruiting follows the same switch rule as building: the second call returns -1, empties the
// queue, pays the gold back and clears the order.
TEST_F(UnitOrdersTest, SecondRecruitCancelsTheFirst) {
    Building* b = MakeBuilding(colony_, RequiredBuilding(6, 1), 2);
    const int32_t gold = Store()->amounts[kGold];
    ASSERT_GE(game_->RequestRecruitLeader(2, nullptr, 0, b->GetId(), 1, kDefaultPlace, kNoThing, 3,
                                          0, 0, 0, 0, 0, "X"),
              0);
    EXPECT_EQ(game_->RequestRecruitLeader(2, nullptr, 0, b->GetId(), 1, kDefaultPlace, kNoThing, 3,
                                          0, 0, 0, 0, 0, "X"),
              -1);
    EXPECT_TRUE(QueuedKinds().empty());
    EXPECT_EQ(Store()->amounts[kGold], gold);
    EXPECT_EQ(BuildingOrderNibble(b->buildingFlags), 0);
}

TEST_F(UnitOrdersTest, LeaderSkillsSetThroughTheQueue) {
    auto* leader = MakeUnit<Leader>(kUnitClassLeader, 100, 100, 2);
    Unit* soldier = MakeUnit(3, 100, 100, 2);
    std::string reason;
    EXPECT_EQ(game_->RequestSetLeaderSkills(1, &reason, leader->GetId(), 1, 2, 3, 4, 5), 0);
    EXPECT_EQ(game_->RequestSetLeaderSkills(1, &reason, soldier->GetId(), 1, 2, 3, 4, 5), 1);
    EXPECT_EQ(reason, "ATH6");
    // Mode 2 both queues the record and sets the skills at once; the checks below pass without
    // RunCommands.
    EXPECT_EQ(game_->RequestSetLeaderSkills(2, &reason, leader->GetId(), 9, 8, 7, 6, 5), 0);
    ASSERT_NE(FirstQueued(kCommandLeaderSkills), nullptr);
    // The request takes no player, so the command's player comes from the leader's owner.
    EXPECT_EQ(GetCommandPlayer(FirstQueued(kCommandLeaderSkills)), 2);
    EXPECT_EQ(leader->skills[0], 9);
    // 8 was sent for this slot and 5 is stored, while the 9 in slot 0 is kept as sent.
    EXPECT_EQ(leader->skills[1], 5);
    EXPECT_EQ(leader->skills[4], 5);
    const uint32_t before = AnomalyCount;
    // Mode 1 only explains the refusal for a soldier, whereas mode 2 counts it as an anomaly too.
    // Both return 1.
    EXPECT_EQ(game_->RequestSetLeaderSkills(2, &reason, soldier->GetId(), 9, 8, 7, 6, 5), 1);
    EXPECT_EQ(AnomalyCount, before + 1);
}

// --- renames and removal ---

TEST_F(UnitOrdersTest, RenameReplacesAQueuedRename) {
    Unit* unit = MakeUnit(3, 100, 100);
    // A rename shows on the unit at once and is queued as well. The second rename leaves one
    // record in the queue, so repeated renames do not fill it.
    EXPECT_EQ(game_->SendRenameUnitCommand(0, unit->GetId(), "First"), 0);
    EXPECT_EQ(game_->SendRenameUnitCommand(0, unit->GetId(), "Second"), 0);
    EXPECT_EQ(QueuedKinds(), std::vector<int>{kCommandRenameUnit});
    EXPECT_STREQ(unit->name, "Second");
    // The leader rename names a plain unit too, counted.
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(game_->SendRenameLeaderCommand(0, unit->GetId(), "Third"), 0);
    EXPECT_STREQ(unit->name, "Third");
    EXPECT_EQ(AnomalyCount, before + 1);
}

TEST_F(UnitOrdersTest, RemoveThingAtTurnEnd) {
    Unit* unit = MakeUnit(3, 100, 100);
    const int32_t id = unit->GetId();
    Unit* ship = MakeUnit(0, 100, 100);
    MakeUnit(3, 100, 100, 0, ship->GetId());
    // The result 0 means that the removal was queued, not that it will happen: the ship below gets
    // 0 too and survives. The thing can still be found until the queue is run.
    EXPECT_EQ(game_->SendRemoveThingCommand(0, id), 0);
    EXPECT_EQ(game_->SendRemoveThingCommand(0, ship->GetId()), 0);
    EXPECT_NE(FindThingById(id), nullptr);
    game_->RunCommands(2);
    EXPECT_EQ(FindThingById(id), nullptr);
    EXPECT_NE(FindThingById(ship->GetId()), nullptr);  // it still holds a unit
}

// --- records from other machines ---

TEST_F(UnitOrdersTest, HandlersSkipRecordsTheyCannotTrust) {
    // The unit belongs to player 1 and the building to player 0, so a record sent for the wrong
    // player names a thing that exists but is not its own.
    Unit* unit = MakeUnit(3, 100, 100, 1);
    Building* b = MakeBuilding(colony_, RequiredBuilding(3, 1), 2);
    const int32_t gold = Store()->amounts[kGold];
    // Each record is run directly in mode 1.
    auto check = [&](const char* name, CommandBuilder& c, int result) {
        SCOPED_TRACE(name);
        const uint32_t before = AnomalyCount;
        EXPECT_EQ(DispatchCommand(1, c.data()), result);
        // Asks for an increase, not an exact number, so a record may be counted more than once.
        EXPECT_GT(AnomalyCount, before);
    };
    CommandBuilder build(kCommandBuildUnit, 1);
    build.S16(kBuildUnitClass, 3).S16(kBuildUnitLevel, 1).S32(kBuildUnitBuilding, b->GetId());
    check("build in another's building", build, 2);
    // The refusal comes before payment and before the order is noted, so the other player's
    // building and store stay as they were.
    EXPECT_EQ(Store()->amounts[kGold], gold);
    EXPECT_EQ(b->buildingFlags, 0);
    CommandBuilder no_type(kCommandBuildUnit, 0);
    no_type.S16(kBuildUnitClass, 9).S16(kBuildUnitLevel, 1).S32(kBuildUnitBuilding, -1);
    check("no such type", no_type, -1);
    CommandBuilder move(kCommandMove, 0);
    move.S32(kMoveUnitId, unit->GetId()).S16(kMoveX, 500).S16(kMoveY, 500);
    check("move another's unit", move, -1);
    EXPECT_EQ(unit->destX, 100);
    CommandBuilder sync(kCommandUnitSync, 0);
    sync.S32(kSyncUnitId, unit->GetId()).S16(kSyncX, 900).S16(kSyncY, 900).S32(kSyncContainer, -1);
    check("sync another's unit", sync, -1);
    // The owner is right here, but the record would make the unit its own holder.
    CommandBuilder loop(kCommandUnitSync, 1);
    loop.S32(kSyncUnitId, unit->GetId()).S32(kSyncContainer, unit->GetId());
    check("sync into itself", loop, -1);
    // The value 0x100 needs a ninth bit.
    CommandBuilder flags(kCommandUnitSync, 1);
    flags.S32(kSyncUnitId, unit->GetId()).S32(kSyncContainer, -1).S32(kSyncUnitFlags, 0x100);
    check("sync flags out of range", flags, -1);
    // None of the three sync records has changed the position, so the checks come before it is
    // written.
    EXPECT_EQ(unit->MapX(), 100);
    CommandBuilder counter(kCommandIdCounter, 0);
    counter.S32(kIdCounterValue, -5);
    check("id counter below 1", counter, -1);
    // Skills and rename return 0 even when the record is skipped, so the anomaly count is what
    // shows the refusal.
    CommandBuilder skills(kCommandLeaderSkills, 1);
    skills.S32(kSkillsLeaderId, unit->GetId());
    check("skills of a soldier", skills, 0);
    CommandBuilder rename(kCommandRenameUnit, 0);
    rename.S32(kRenameThingId, unit->GetId()).Bytes(kRenameName, "Nope", 4);
    // A copy of the text; a pointer to the unit's own array would compare equal whatever the
    // handler did.
    const std::string name = unit->name;
    check("rename another's unit", rename, 0);
    EXPECT_EQ(unit->name, name);
    CommandBuilder remove(kCommandRemoveThing, 0);
    remove.S32(kRemoveThingId, unit->GetId());
    const uint32_t before = AnomalyCount;
    // Removal takes effect in mode 2, so this record is run directly instead of through check,
    // which uses mode 1.
    EXPECT_EQ(DispatchCommand(2, remove.data()), -1);
    EXPECT_GT(AnomalyCount, before);
    EXPECT_NE(FindThingById(unit->GetId()), nullptr);
}

TEST_F(UnitOrdersTest, SyncSetsExactPositionAndState) {
    Unit* unit = MakeUnit(3, 100, 100, 1);
    // Positions have 16 fraction bits, so this adds half a map unit. The record carries whole
    // units, and the exact comparison below proves that the old fraction is cleared.
    unit->x += 0x8000;
    Unit* ship = MakeUnit(0, 100, 100, 1);
    CommandBuilder sync(kCommandUnitSync, 1);
    sync.S32(kSyncUnitId, unit->GetId())
        .S16(kSyncX, 640)
        .S16(kSyncY, 704)
        .S16(kSyncDestX, 1000)
        .S16(kSyncDestY, 1000)
        .S32(kSyncContainer, ship->GetId())
        .S32(kSyncMovesLeft, 321)
        .U8(kSyncRouteStep, 4)
        .S32(kSyncUnitFlags, kUnitOrdersActive)
        .S32(kSyncActivity, 6);
    EXPECT_EQ(DispatchCommand(1, sync.data()), 0);
    EXPECT_EQ(unit->x, 640 * 65536);
    EXPECT_EQ(unit->y, 704 * 65536);
    // The record asks for the destination (1000, 1000), but the unit, now inside the ship, ends
    // with its own position as destination.
    EXPECT_EQ(unit->destX, 640);
    EXPECT_EQ(unit->destY, 704);
    EXPECT_EQ(unit->containerId, ship->GetId());
    EXPECT_EQ(unit->movesLeft, 321);
    EXPECT_EQ(unit->routeStep, 4);
    EXPECT_EQ(unit->unitFlags, kUnitOrdersActive);
    EXPECT_EQ(unit->activity, 6);
}

TEST_F(UnitOrdersTest, MoveOrderSetsTheUnitGoingWithoutQueueing) {
    Unit* unit = MakeUnit(3, 1000, 1000);
    EXPECT_EQ(game_->ApplyMoveOrder(0, unit->GetId(), Pack(1200, 1000)), 0);
    EXPECT_TRUE(QueuedKinds().empty());
    EXPECT_EQ(unit->destX, 1200);
    EXPECT_EQ(unit->destY, 1000);
    // The heading comes from the way still to go: 1200 - 1000 = 200 on x and 0 on y.
    EXPECT_EQ(unit->heading, HeadingFromDelta(200, 0));
    EXPECT_NE(unit->IsMoving(), 0);
}

TEST_F(UnitOrdersTest, TurnSyncCommandsFrameTheQueue) {
    // Four units of player 2 and one of player 1: the four sync records expected below show that
    // the other player's unit is left out.
    for (int i = 0; i < 4; ++i)
        MakeUnit(3, 100 + i, 100, 2);
    MakeUnit(3, 100, 100, 1);
    SetLocalMapView(3, 1500, 1600);
    SetLocalTurnTimeUsed(95);
    // No thing has this id, but the command is queued all the same. It stands for an ordinary
    // order, to show what is placed before it and what after.
    game_->SendRemoveThingCommand(2, 12345);
    game_->QueueTurnSyncCommands(2);
    // Turn time, map view and id counter go ahead of the orders already queued, and the unit syncs
    // follow them. The syncs thus come after the effects of the orders.
    const std::vector<int> expected = {kCommandTurnTime,    kCommandMapView,  kCommandIdCounter,
                                       kCommandRemoveThing, kCommandUnitSync, kCommandUnitSync,
                                       kCommandUnitSync,    kCommandUnitSync};
    EXPECT_EQ(QueuedKinds(), expected);
    // Queued again, nothing doubles.
    game_->QueueTurnSyncCommands(2);
    EXPECT_EQ(QueuedKinds(), expected);
    // Mode 1 of the map-view command has recorded the view.
    EXPECT_EQ(GetPlayerMapView(2).zoom, 3);
    EXPECT_EQ(GetPlayerMapView(2).x, 1500);
    EXPECT_EQ(GetPlayerMapView(2).y, 1600);
    // The id counter continues on every machine from the same serial.
    size_t size = 0;
    int32_t* counters = game_->GetThingIdCounters(&size);
    // The array is the live one, so setting an entry to 1 really turns the counter back. The
    // record holds the value from the time it was queued, and running it restores the serial.
    const int32_t serial = counters[2];
    counters[2] = 1;
    DispatchCommand(1, FirstQueued(kCommandIdCounter));
    EXPECT_EQ(counters[2], serial);
}

// --- transfers ---

class TransferTest : public UnitOrdersTest {
  protected:
    // Asks in mode 1 and returns the text, leaving the verdict in result_ until the next call. The
    // text starts as "stale" so that a request which does not touch it cannot pass for one that
    // clears it.
    std::string Check(int32_t container, int32_t thing) {
        std::string text = "stale";
        result_ = game_->RequestTransfer(1, &text, 0, container, thing);
        return text;
    }
    int result_ = -9;
};

TEST_F(TransferTest, UnitBoardsAShipAndLeavesIt) {
    Unit* ship = MakeUnit(0, 1000, 1000);
    Unit* soldier = MakeUnit(3, 1100, 1000);
    // LN28 is the text of a transfer that may go ahead.
    EXPECT_EQ(Check(ship->GetId(), soldier->GetId()), "LN28");
    EXPECT_EQ(result_, 0);
    EXPECT_EQ(game_->RequestTransfer(2, nullptr, 0, ship->GetId(), soldier->GetId()), 0);
    EXPECT_EQ(soldier->containerId, ship->GetId());
    // Mode 2 moves the unit directly and queues no command for it.
    EXPECT_TRUE(QueuedKinds().empty());
    EXPECT_EQ(Check(ship->GetId(), soldier->GetId()), "LN1c");

    // No container means out onto the map. The unit is put down close to the ship at x 1000 and
    // stays there, with its destination at its position.
    EXPECT_EQ(game_->RequestTransfer(2, nullptr, 0, kNoThing, soldier->GetId()), 0);
    EXPECT_EQ(soldier->containerId, kNoThing);
    EXPECT_EQ(soldier->destX, soldier->MapX());
    EXPECT_LE(AbsInt(soldier->MapX() - 1000), 150);
}

TEST_F(TransferTest, GoodsGoIntoACarrier) {
    Unit* wagon = MakeUnit(0, 1000, 1000);
    auto* goods = Make<CommodityStore>(kKindStore, 0, 1000, 1000);
    goods->amounts[kGoods] = 1;
    wagon->containerId = kNoThing;
    // The ship's capacity decides; the test type table's ship row has one.
    const int32_t capacity = wagon->GetCapacity();
    // Over the limit by 1000 whatever the type table gives as capacity. The carrier's name fills
    // the %s in LN26.
    goods->amounts[kGoods] = capacity + 1000;
    EXPECT_EQ(Check(wagon->GetId(), goods->GetId()), "LN26(" + std::string(wagon->GetName()) + ")");
    EXPECT_EQ(result_, 1);
    // An empty load fits even if the capacity is zero.
    goods->amounts[kGoods] = 0;
    EXPECT_EQ(Check(wagon->GetId(), goods->GetId()), "LN28");
    EXPECT_EQ(game_->RequestTransfer(2, nullptr, 0, wagon->GetId(), goods->GetId()), 0);
    EXPECT_EQ(goods->containerId, wagon->GetId());
    // A colony's own store stays.
    EXPECT_EQ(Check(wagon->GetId(), colony_->storeId), "LN1f");
}

TEST_F(TransferTest, TooFarOrdersAMoveInMode2) {
    // Two tiles and 10 units from the colony's corner is too far, while one tile and 10 units,
    // tried at the end, is near enough.
    Unit* soldier = MakeUnit(3, kColonyX + 2 * kTileUnits + 10, kColonyY + 10);
    EXPECT_EQ(Check(colony_->GetId(), soldier->GetId()), "LN29");
    EXPECT_EQ(result_, 1);
    // Mode 2 returns 1 here, not the -1 it gives for a transfer that cannot be done, so callers
    // can tell distance from a final refusal.
    EXPECT_EQ(game_->RequestTransfer(2, nullptr, 0, colony_->GetId(), soldier->GetId()), 1);
    EXPECT_EQ(soldier->containerId, kNoThing);
    // Writes the fixed-point position directly, which places the unit without a move order.
    soldier->x = (kColonyX + kTileUnits + 10) * 65536;
    EXPECT_EQ(Check(colony_->GetId(), soldier->GetId()), "LN28");
}

TEST_F(TransferTest, Mode2RefusesWhatCannotBeDone) {
    Unit* ship = MakeUnit(0, 1000, 1000);
    Unit* leader = MakeUnit<Leader>(kUnitClassLeader, 1000, 1000, 0, ship->GetId());
    struct Case {
        const char* name;
        int32_t container;
        int32_t thing;
        const char* text;
    };
    // The same refusal gives 1 in mode 1 and -1 in mode 2. A missing thing or container has no
    // text, only the result.
    const Case cases[] = {
        {"missing thing", ship->GetId(), 987654, ""},
        {"into itself", leader->GetId(), leader->GetId(), "LN1b"},
        {"missing container", 987654, leader->GetId(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Check(c.container, c.thing), c.text);
        EXPECT_EQ(result_, 1);
        EXPECT_EQ(game_->RequestTransfer(2, nullptr, 0, c.container, c.thing), -1);
        EXPECT_EQ(leader->containerId, ship->GetId());
    }
    // A holder into what it holds: a loop of holders.
    Unit* soldier = MakeUnit(3, 1000, 1000, 0, leader->GetId());
    // The ship holds the leader and the leader holds the soldier. Putting the leader into the
    // soldier would make each the holder of the other and cut both off from the ship.
    EXPECT_EQ(game_->RequestTransfer(2, nullptr, 0, soldier->GetId(), leader->GetId()), -1);
    EXPECT_EQ(leader->containerId, ship->GetId());
    // The holder is the first argument: the soldier is inside the leader, and 0 answers whether
    // the leader is inside the soldier.
    EXPECT_EQ(IsContainedIn(soldier->GetId(), leader->GetId()), 0);
    // Another player's unit is not moved.
    Unit* foreign = MakeUnit(3, 1000, 1000, 1);
    EXPECT_EQ(game_->RequestTransfer(2, nullptr, 0, ship->GetId(), foreign->GetId()), -1);
    EXPECT_EQ(foreign->containerId, kNoThing);
}

TEST_F(TransferTest, RefusalsInOrder) {
    Unit* ship = MakeUnit(0, 1000, 1000);
    Unit* colonist = MakeUnit(kUnitClassColonist, 1000, 1000);
    EXPECT_EQ(Check(ship->GetId(), kNoThing), "LN18");
    // The flags are set one at a time, and cleared further down, because either of them would hide
    // the later refusals.
    colonist->unitFlags = kUnitFounding;
    EXPECT_EQ(Check(ship->GetId(), colonist->GetId()), "ATH7");
    colonist->unitFlags = kUnitEngaged;
    EXPECT_EQ(Check(ship->GetId(), colonist->GetId()), "LN1d");
    colonist->unitFlags = 0;
    Unit* other_ship = MakeUnit(0, 1000, 1000);
    EXPECT_EQ(Check(ship->GetId(), other_ship->GetId()), "LN1e");
    // Stands on the colonist's own point, so that distance cannot be the reason for the refusal.
    Building* b = MakeBuilding(colony_, 3, 1, 1000, 1000);
    EXPECT_EQ(Check(b->GetId(), colonist->GetId()), "LN23");
    colony_->colonyFlags = 0x10;
    // Brings the colony to the colonist, so that the text comes from the colony's flag and not
    // from the distance, which would give LN29.
    colony_->x = 1000 * 65536;
    colony_->y = 1000 * 65536;
    EXPECT_EQ(Check(colony_->GetId(), colonist->GetId()), "ATH8");
    EXPECT_EQ(result_, 1);
}

}  // namespace
}  // namespace vantor
