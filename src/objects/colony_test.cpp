/*
 * Checks the economy of a colony on hand-built games: labor growth, production and its cut, sums
 * over buildings, stock, militia, building reach and info records. The fixture starts a game with
 * cleared type tables, and a test then adds the building rows it needs before it places a colony
 * with a store and a City Center. Things hang together by id, so a building, unit or store belongs
 * to the colony named in its containerId. Refused calls are checked through their return value and
 * through the global AnomalyCount, compared before and after because it is shared and keeps
 * running.
 */
#include "objects/colony.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/building.hpp"
#include "objects/commodity_store.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_table_test_support.hpp"
#include "objects/type_tables.hpp"
#include "rules/players.hpp"
#include "session/setup_record.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

using Amounts = std::array<int32_t, kStoreCommodities>;

// A unit whose labor the test sets (in its moves field).
class LaborUnit : public Unit {
  public:
    int32_t GetLaborWithCargo() override { return movesLeft; }
};
// A leader that carries as many units as its moves field says.
class CarryingLeader : public Leader {
  public:
    int CountCarriedUnits() override { return movesLeft; }
};

// A game with empty type files (every row filled by the test), a clear map
// and the reason texts, in a temporary directory. Building types used:
// 0 City Center (capacity 1000 at every level), 6 commerce, 7 fort, 2 farm,
// 10 church; rows are added by the tests.
class ColonyTest : public testing::Test {
  protected:
    // The order matters: the table and string files must exist before CreateGameData and
    // StringsInit, and the settings are copied before site_yield is changed so that TearDown can
    // put them back. ClearTypeTables runs after the game is created, so the tests start from blank
    // rows.
    void SetUp() override {
        dir_.emplace("vantor_colony_test_");
        WriteEmptyTypeTables(dir_->path());
        std::ofstream(dir_->path() / "ENGLISH.STR", std::ios::binary)
            << "CB24starving\r\nCB25fed\r\nCB26churches %d\r\nCB27crowded\r\nCB28full\r\n"
            << "Acllcolony\r\n";
        std::ofstream(dir_->path() / "FACTENG.STR", std::ios::binary).flush();
        ResetPlayers();
        saved_settings_ = GetGameSettings();
        GetGameSettings().site_yield = 2;
        game_ = CreateGameData();
        ClearTypeTables();
        StringsInit();
        // Takes table rows 0 to 4, with level n at index n, so the first row a test adds lands at
        // index 5. The capacity test relies on this to find level 1 at index 1.
        for (int level = 0; level <= 4; ++level) {
            SetRow(kCityCenter, level, 2, {}, {}, 1000, 0);
        }
    }

    // Players and settings are global, so they are restored here or they would leak into the next
    // test. The directory is released last, after the strings and the game that were set up from
    // its files.
    void TearDown() override {
        StringsShutdown();
        DestroyGameData();
        GetGameSettings() = saved_settings_;
        ResetPlayers();
        dir_.reset();
    }

    // Adds a row to the nations' building-type table.
    void SetRow(int type, int level, int width, Amounts production = {}, Amounts upkeep = {},
                int32_t capacity = 0, int32_t demand = 0) {
        // Stops a write past the end of the table. A failed ASSERT leaves only this helper, so the
        // calling test would still go on without its row.
        ASSERT_LT(next_row_, kBuildingTypeRows);
        // Rows are handed out in call order and stay writable, so a test can fetch one again and
        // change its figures while a colony is using it.
        BuildingType& row = GetBuildingTypes(TypeTable::Nations)[next_row_++];
        row.buildingType = type;
        row.level = level;
        row.width = static_cast<int16_t>(width);
        row.height = static_cast<int16_t>(width);
        for (int i = 0; i < kStoreCommodities; ++i) {
            row.production[i] = production[i];
            row.upkeep[i] = upkeep[i];
        }
        row.laborCapacity = capacity;
        row.laborDemand = demand;
    }

    // Turns a tile number into a 16.16 fixed-point position: tile 100 becomes 100 * kTileUnits in
    // the upper 16 bits. The product is formed in 64 bits and then narrowed, so the result still
    // has to fit in 32 bits.
    static int32_t Fixed(int tile) {
        return static_cast<int32_t>(static_cast<int64_t>(tile) * kTileUnits * 65536);
    }

    // Owners above 6 share creator number 6 when an id is drawn: owner 4 stays 4, owner 9 becomes
    // 6.
    static int Creator(uint8_t owner) { return owner > 6 ? 6 : owner; }

    // Creates a thing, places it and registers it under a new id. The id is usable only after
    // RegisterThing, so whatever goes inside this thing must be made later.
    template <class T>
    T* Make(uint8_t owner, int32_t container, uint8_t kind, int tile_x = 0, int tile_y = 0) {
        T* thing = NewThing<T>();
        thing->owner = owner;
        thing->containerId = container;
        thing->x = Fixed(tile_x);
        thing->y = Fixed(tile_y);
        RegisterThing(thing, NewThingId(Creator(owner)), kind);
        return thing;
    }

    // A colony with its store, a City Center of the given level and labor.
    template <class T = Colony>
    T* MakeColony(uint8_t owner, int tile_x, int tile_y, int center_level = 1, int32_t labor = 0) {
        // The colony comes first because its store and City Center take its id as their container.
        // Nothing here sets centerId; a later test expects it to hold the center's id once
        // GetCenterBuilding has run.
        T* colony = Make<T>(owner, kNoThing, kKindColony, tile_x, tile_y);
        CommodityStore* store = Make<CommodityStore>(owner, colony->GetId(), kKindStore);
        colony->storeId = store->GetId();
        colony->labor = labor;
        AddBuilding(colony, kCityCenter, center_level);
        return colony;
    }

    // Places a building directly, with no check of cost, terrain or free tiles, so several may
    // share the default tile (0, 0). Type and level are filled in after registration, which means
    // level sums must not rely on what they were at that moment.
    Building* AddBuilding(Colony* colony, int type, int level, int tile_x = 0, int tile_y = 0) {
        Building* building =
            Make<Building>(colony->owner, colony->GetId(), kKindBuilding, tile_x, tile_y);
        building->buildingType = static_cast<uint8_t>(type);
        building->level = static_cast<uint8_t>(level);
        return building;
    }

    // Overwrites the amounts of all five commodities; the colony must still have its store.
    static void SetStock(Colony* colony, Amounts amounts) {
        for (int i = 0; i < kStoreCommodities; ++i)
            colony->GetStore()->amounts[i] = amounts[i];
    }
    // Copies the amounts into an array so that a test can compare all five in one expectation.
    static Amounts StockOf(CommodityStore* store) {
        Amounts amounts{};
        for (int i = 0; i < kStoreCommodities; ++i)
            amounts[i] = store->amounts[i];
        return amounts;
    }

    // Runs the colony's production against its own store.
    static void Produce(Colony* colony, Amounts* input, Amounts* output) {
        // Both stores live on the stack and are never registered. Their kind has to be set by hand
        // because ComputeProduction refuses an output of another kind.
        CommodityStore in, out;
        in.kind = kKindStore;
        out.kind = kKindStore;
        // The first argument is the stock that inputs are checked against, the second receives
        // what the buildings use up and the third what they make.
        colony->ComputeProduction(colony->GetStore(), &in, &out);
        *input = StockOf(&in);
        *output = StockOf(&out);
    }

    GameData* game_ = nullptr;
    GameSettings saved_settings_;
    // Index of the next free building row. It starts at 0 for each test because the framework
    // builds a new fixture object every time.
    int next_row_ = 0;
    // Optional so that SetUp can create the directory and TearDown can end it at a chosen point.
    std::optional<TestDirectory> dir_;
};

// The call takes the Crops eaten out of its first argument and returns the change in labor. The
// cases fit a need of labor / 100 + 1, rounded down: 250 labor eat 3, so 5 Crops leave 2, while 5
// labor or none still need 1.
TEST_F(ColonyTest, LaborGrowthEatsFromTheCrops) {
    struct Case {
        int32_t labor;
        int32_t crops;
        int32_t growth;
        int32_t crops_left;
        const char* reason;
    };
    // With 1 Crop for a need of 3, the stock drops to 0 and 20 labor are lost. The loss stops at
    // the labor present: 5 labor without food lose 5, not 20.
    const Case cases[] = {
        {250, 5, 20, 2, "fed"}, {250, 1, -20, 0, "starving"},
        {250, 3, 20, 0, "fed"}, {5, 0, -5, 0, "starving"},  // never below no labor at all
        {0, 1, 0, 0, "fed"},
    };
    Colony* colony = MakeColony(0, 100, 100);
    for (const Case& c : cases) {
        colony->labor = c.labor;
        int32_t crops = c.crops;
        char reason[40] = "";
        EXPECT_EQ(colony->ComputeLaborGrowth(&crops, reason, sizeof reason), c.growth) << c.labor;
        EXPECT_EQ(crops, c.crops_left) << c.labor;
        EXPECT_STREQ(reason, c.reason) << c.labor;
    }
    // Without a reason buffer nothing is written.
    colony->labor = 250;
    int32_t crops = 5;
    EXPECT_EQ(colony->ComputeLaborGrowth(&crops, nullptr, 0), 20);
}

// A church adds 10 per level, so levels 1 and 2 give 30 on top of the food result: -20 + 30 while
// starving, 20 + 30 when fed. The starving text wins over the church text, and the church text
// replaces the fed one.
TEST_F(ColonyTest, ChurchesAddTheirLevelsEvenWhileStarving) {
    Colony* colony = MakeColony(0, 100, 100, 1, 250);
    AddBuilding(colony, kChurch, 1);
    AddBuilding(colony, kChurch, 2);
    char reason[40] = "";
    int32_t crops = 1;
    EXPECT_EQ(colony->ComputeLaborGrowth(&crops, reason, sizeof reason), -20 + 30);
    EXPECT_STREQ(reason, "starving");
    // Filled up again because the call before ate from this variable.
    crops = 5;
    EXPECT_EQ(colony->ComputeLaborGrowth(&crops, reason, sizeof reason), 20 + 30);
    EXPECT_STREQ(reason, "churches 30");
}

TEST_F(ColonyTest, LaborCapacityShrinksAnExcessAndCapsGrowth) {
    // A reference into the live table: the capacity changed further down takes effect without
    // rebuilding the colony.
    BuildingType& center_row = GetBuildingTypes(TypeTable::Nations)[1];  // level 1
    center_row.laborCapacity = 110;
    Colony* colony = MakeColony(0, 100, 100, 1, 100);
    LaborUnit* unit = Make<LaborUnit>(0, colony->GetId(), kKindUnit);
    unit->movesLeft = 20;
    // A founding colonist inside brings no labor.
    LaborUnit* founder = Make<LaborUnit>(0, colony->GetId(), kKindUnit);
    // Large on purpose: if the founder counted, the units' labor would be 520 instead of 20.
    founder->movesLeft = 500;
    founder->unitClass = kUnitClassColonist;
    founder->unitFlags = kUnitFounding;
    EXPECT_EQ(colony->GetUnitsLabor(), 20);
    EXPECT_EQ(colony->GetTotalLabor(), 120);
    EXPECT_EQ(colony->GetLaborCapacity(), 110);
    // Total labor 120 is 10 over the capacity of 110, and the colony shrinks by 1. The result is
    // the same with no food and with plenty, so crowding takes precedence over both starving and
    // fed.
    for (int32_t food : {0, 100}) {
        int32_t crops = food;
        char reason[40] = "";
        EXPECT_EQ(colony->ComputeLaborGrowth(&crops, reason, sizeof reason), -1) << food;
        EXPECT_STREQ(reason, "crowded");
    }
    // Capacity 200 and total labor 190 hold a growth of 15 to 10.
    unit->movesLeft = 0;
    // The unit now brings nothing, so the colony's own 190 is the whole total and leaves room for
    // 10.
    colony->labor = 190;
    center_row.laborCapacity = 200;
    int32_t crops = 100;
    char reason[40] = "";
    EXPECT_EQ(colony->ComputeLaborGrowth(&crops, reason, sizeof reason), 10);
    EXPECT_STREQ(reason, "full");
}

// The labor cut one unit at a time, as the rule states it.
void CutOneByOne(int64_t (&output)[5], int64_t (&input)[5], int64_t labor, int64_t demand) {
    // Weights for Gold, Metal, Goods, Woods and Crops. Ten Gold count as one unit, just as in the
    // total below, and Crops attract the cut half as strongly although they count in full there.
    const int64_t weight[5] = {10, 100, 100, 100, 50};
    // Leaves the figures untouched and keeps the division by demand below from dividing by zero.
    if (demand <= 0) return;
    // Holding labor between 0 and demand keeps the cut between nothing and the whole total.
    if (labor > demand) labor = demand;
    if (labor < 0) labor = 0;
    // Taken once and not updated while units are removed, so the shares in all passes are measured
    // against the same figure.
    const int64_t total = output[0] / 10 + output[1] + output[2] + output[3] + output[4];
    // The kept part is rounded down, so the cut is rounded up: a total of 41 at half the labor
    // keeps 20 and loses 21.
    int64_t cut = total - total * labor / demand;
    while (total > 0 && cut > 0) {
        int pick = 0;
        // The strict comparison against 0 gives ties to the lower index, and when all shares round
        // down to 0 the pick stays on Gold.
        int64_t pick_share = 0;
        for (int i = 0; i < 5; ++i) {
            if (output[i] * weight[i] / total > pick_share) {
                pick = i;
                pick_share = output[i] * weight[i] / total;
            }
        }
        // Only Gold can get here, through that fallback, since a share above 0 needs at least one
        // unit. An empty or negative Gold figure is set to 0 and counted as an anomaly.
        if (output[pick] - 1 < 0) {
            CountAnomaly();
            output[pick] = 0;
        } else {
            --output[pick];
        }
        // A unit of Goods that is not made gives back one unit each of its Metal, Woods and Crops
        // inputs, as far as there are some left.
        if (pick == 2) {
            for (int i : {1, 3, 4}) {
                if (input[i] > 0) --input[i];
            }
        }
        // Counts down even when nothing could be taken, so the loop ends.
        --cut;
    }
}

// The total is 100 / 10 + 10 + 20 = 40, and half the labor cuts 20. Gold, Goods and Crops all
// start at a share of 25, so the cut moves between them and takes 15, 2 and 3. The two Goods lost
// return 2 Metal, 2 Woods and the single unit of Crops.
TEST_F(ColonyTest, LaborCutFallsOnTheLargestWeightedShare) {
    int64_t output[5] = {100, 0, 10, 0, 20};
    int64_t input[5] = {0, 3, 0, 2, 1};
    ApplyLaborCut(output, input, 50, 100);
    EXPECT_EQ((std::array<int64_t, 5>{output[0], output[1], output[2], output[3], output[4]}),
              (std::array<int64_t, 5>{85, 0, 8, 0, 17}));
    EXPECT_EQ((std::array<int64_t, 5>{input[0], input[1], input[2], input[3], input[4]}),
              (std::array<int64_t, 5>{0, 1, 0, 0, 0}));
}

// Compares ApplyLaborCut with the plain loop above on 2000 generated inputs, including the
// anomalies counted. The seed is fixed, so a failing round number can be reproduced.
TEST_F(ColonyTest, LaborCutTakesTheSameUnitsAsOneAtATime) {
    uint32_t seed = 12345;
    auto next = [&seed](int64_t range) {
        seed = seed * 1103515245u + 12345u;
        // Drops the low 8 bits, which repeat with short periods in this kind of generator. The
        // result runs from 0 to range - 1.
        return static_cast<int64_t>((seed >> 8) % static_cast<uint32_t>(range));
    };
    for (int round = 0; round < 2000; ++round) {
        int64_t output[5], input[5];
        const int64_t scale = round % 3 == 0 ? 20 : round % 3 == 1 ? 400 : 5000;
        for (int i = 0; i < 5; ++i) {
            // Every seventh round shifts the outputs down by a quarter of the scale, so negative
            // amounts turn up: scale 20 gives -5 to 14.
            output[i] = next(scale) - (round % 7 == 0 ? scale / 4 : 0);
            input[i] = next(8);
        }
        // Demand can be 0, and labor runs from -30 to 229, so the early return and both clamps are
        // exercised.
        const int64_t demand = next(200);
        const int64_t labor = next(260) - 30;
        int64_t expected_output[5], expected_input[5];
        // Both routines change their arrays in place, so the reference needs its own copy of the
        // same start.
        std::memcpy(expected_output, output, sizeof output);
        std::memcpy(expected_input, input, sizeof input);
        const uint32_t start = AnomalyCount;
        CutOneByOne(expected_output, expected_input, labor, demand);
        const uint32_t expected_anomalies = AnomalyCount - start;
        const uint32_t before = AnomalyCount;
        ApplyLaborCut(output, input, labor, demand);
        ASSERT_EQ(AnomalyCount - before, expected_anomalies) << round;
        for (int i = 0; i < 5; ++i) {
            ASSERT_EQ(output[i], expected_output[i]) << round << " " << i;
            ASSERT_EQ(input[i], expected_input[i]) << round << " " << i;
        }
    }
}

TEST_F(ColonyTest, LaborCutOfHugeFiguresEndsAtOnce) {
    // The weighted total is 8,200,000,000 and the labor keeps only 4 of it, so removing one unit
    // per pass would take over eight billion passes. Only loose bounds on the sum are checked, as
    // the reference loop is too slow here.
    int64_t output[5] = {2000000000, 2000000000, 2000000000, 2000000000, 2000000000};
    int64_t input[5] = {5, 5, 5, 5, 5};
    ApplyLaborCut(output, input, 1, 2000000000);
    int64_t total = 0;
    for (int64_t amount : output)
        total += amount;
    EXPECT_GT(total, 0);
    EXPECT_LT(total, 10000000000);
    // Gold alone, and every unit would take it below 0.
    int64_t gold[5] = {-50, 0, 0, 0, 0};
    int64_t none[5] = {};
    ApplyLaborCut(gold, none, 0, 10);  // total -5: nothing to cut
    EXPECT_EQ(gold[0], -50);
}

TEST_F(ColonyTest, ProductionIsCutWhenLaborFallsShort) {
    // The same figures as in the direct cut test, now arriving through a building row with a labor
    // demand of 100 against 50 labor.
    SetRow(6, 1, 1, {100, 0, 10, 0, 20}, {0, 3, 0, 2, 1}, 0, 100);
    Colony* colony = MakeColony(0, 100, 100, 1, 50);
    AddBuilding(colony, 6, 1);
    // Covers the inputs of 3 Metal, 2 Woods and 1 Crops; otherwise the building would not run and
    // there would be nothing to cut.
    SetStock(colony, {0, 10, 0, 10, 10});
    Amounts input, output;
    Produce(colony, &input, &output);
    EXPECT_EQ(output, (Amounts{85, 0, 8, 0, 17}));
    EXPECT_EQ(input, (Amounts{0, 1, 0, 0, 0}));
    // With the labor the buildings demand nothing is cut.
    colony->labor = 500;
    Produce(colony, &input, &output);
    EXPECT_EQ(output, (Amounts{100, 0, 10, 0, 20}));
    EXPECT_EQ(input, (Amounts{0, 3, 0, 2, 1}));
    // Production is only worked out into the two stores passed in; the colony's own stock stays as
    // it was.
    EXPECT_EQ(StockOf(colony->GetStore()), (Amounts{0, 10, 0, 10, 10}));
}

// Inputs are claimed building by building. The first takes 3 of the 5 Metal, the second needs 3
// but finds 2 left and is skipped whole, and the third needs no input and still runs.
TEST_F(ColonyTest, BuildingsRunOnlyWhenTheStockCoversTheirInputs) {
    SetRow(6, 1, 1, {0, 0, 1, 0, 0}, {0, 3, 0, 0, 0}, 0, 10);
    SetRow(6, 2, 1, {0, 0, 10, 0, 0}, {0, 3, 0, 0, 0}, 0, 10);
    SetRow(8, 1, 1, {0, 0, 0, 7, 0}, {0, 0, 0, 0, 0}, 0, 10);
    // Far more labor than the buildings demand, so no labor cut blurs the result.
    Colony* colony = MakeColony(0, 100, 100, 1, 1000);
    AddBuilding(colony, 6, 1);
    AddBuilding(colony, 6, 2);  // its Metal on top of the first's exceeds 5
    AddBuilding(colony, 8, 1);
    SetStock(colony, {0, 5, 0, 0, 0});
    Amounts input, output;
    Produce(colony, &input, &output);
    EXPECT_EQ(output, (Amounts{0, 0, 1, 7, 0}));
    EXPECT_EQ(input, (Amounts{0, 3, 0, 0, 0}));
}

TEST_F(ColonyTest, ABuildingUpgradedThisTurnProducesAtItsPreviousLevel) {
    SetRow(kFarm, 1, 1, {0, 0, 0, 0, 10}, {}, 0, 10);
    SetRow(kFarm, 2, 1, {0, 0, 0, 0, 25}, {}, 0, 10);
    Colony* colony = MakeColony(0, 100, 100, 1, 1000);
    Building* farm = AddBuilding(colony, kFarm, 2);
    AddBuilding(colony, kSawmill, 4);  // sawmills lead or tie: no focus bonus
    AddBuilding(colony, kSawmill, 4);
    // With this flag a level 2 farm yields the 10 Crops of level 1; once it is cleared the same
    // farm yields 25. The level stored in the building is not touched by the calculation.
    farm->buildingFlags = kBuildingUpgraded;
    Amounts input, output;
    Produce(colony, &input, &output);
    EXPECT_EQ(output[kCrops], 10);
    EXPECT_EQ(farm->level, 2);
    farm->buildingFlags = 0;
    Produce(colony, &input, &output);
    EXPECT_EQ(output[kCrops], 25);
}

// With a total labor demand of 0 the output is empty, even though the row makes 10 Goods and labor
// is present.
TEST_F(ColonyTest, ProductionNeedsDemandAndStores) {
    SetRow(6, 1, 1, {0, 0, 10, 0, 0}, {}, 0, 0);
    Colony* colony = MakeColony(0, 100, 100, 1, 100);
    AddBuilding(colony, 6, 1);
    Amounts input, output;
    Produce(colony, &input, &output);  // no demand: nothing is produced
    EXPECT_EQ(output, (Amounts{}));

    CommodityStore in, out;
    in.kind = kKindStore;
    out.kind = kKindUnit;  // not a store
    out.amounts[2] = 7;
    const uint32_t before = AnomalyCount;
    colony->ComputeProduction(colony->GetStore(), &in, &out);
    colony->ComputeProduction(colony->GetStore(), nullptr, &out);
    // Each refused call counts one anomaly and leaves the output store alone, so the 7 is still
    // there.
    EXPECT_EQ(AnomalyCount, before + 2);
    EXPECT_EQ(out.amounts[2], 7);
}

TEST_F(ColonyTest, NetYieldSurplusAndForecastAgree) {
    SetRow(6, 1, 1, {1000, 0, 33, 0, 0}, {}, 0, 10);
    Colony* colony = MakeColony(0, 100, 100, 1, 400);
    AddBuilding(colony, 6, 1);
    SetStock(colony, {1, 2, 3, 4, 50});
    CommodityStore net;
    net.kind = kKindStore;
    ASSERT_EQ(ComputeColonyNetYield(colony->GetId(), &net), 0);
    // 400 labor eat 5 Crops.
    EXPECT_EQ(StockOf(&net), (Amounts{1000, 0, 33, 0, -5}));
    EXPECT_EQ(StockOf(colony->GetStore()), (Amounts{1, 2, 3, 4, 50}));
    // The Gold part is 1000 * 100 / 500 = 200 and the Goods part 33 * 100 / 33 = 100, together 3
    // after the division by 100. The missing 5 Crops do not lower the value.
    EXPECT_EQ(ComputeColonySurplusValue(colony->GetId()), (1000 * 100 / 500 + 33 * 100 / 33) / 100);
    // The forecast is the change over the turn, not the resulting stock: Crops give -5 although 50
    // are stored.
    for (int i = 0; i < kStoreCommodities; ++i)
        EXPECT_EQ(colony->ForecastTurn(i), net.amounts[i]);
    EXPECT_EQ(StockOf(colony->GetStore()), (Amounts{1, 2, 3, 4, 50}));
    EXPECT_EQ(colony->GetProduction(kGold), 1000);
    EXPECT_EQ(colony->GetGoodsProduction(), 33);
    EXPECT_EQ(colony->GetProductionHundredths(kGoods), 3300);

    const uint32_t before = AnomalyCount;
    // The id belongs to a store, not a colony. The call fails and also clears the result, so
    // figures from an earlier call do not survive.
    EXPECT_EQ(ComputeColonyNetYield(colony->GetStore()->GetId(), &net), -1);
    EXPECT_EQ(StockOf(&net), (Amounts{}));
    EXPECT_EQ(ComputeColonySurplusValue(-1), 0);
    // Commodities are numbered 0 to 4, so 5 is the first number out of range.
    EXPECT_EQ(colony->ForecastTurn(5), 0);
    EXPECT_EQ(AnomalyCount, before + 3);
}

TEST_F(ColonyTest, LevelSumsFollowEveryChange) {
    SetRow(kFort, 1, 1);
    Colony* colony = MakeColony(0, 100, 100, 2);
    EXPECT_EQ(colony->SumTypeLevels(kFort), 0);
    Building* fort = AddBuilding(colony, kFort, 1);
    EXPECT_EQ(colony->SumTypeLevels(kFort), 1);
    EXPECT_EQ(colony->SumFortLevels(), 1);
    // Written straight into the field with no call to the colony, and the next sum must already
    // show it.
    fort->level = 3;
    EXPECT_EQ(colony->SumTypeLevels(kFort), 3);
    AddBuilding(colony, kChurch, 2);
    AddBuilding(colony, kChurch, 1);
    EXPECT_EQ(colony->SumType10Levels(), 3);
    EXPECT_EQ(colony->SumTypeLevels(kCityCenter), 2);
    // Only level 1 of the fort has a table row here, so the level goes back to 1 before the fort
    // is destroyed.
    fort->level = 1;
    fort->Destroy();
    EXPECT_EQ(colony->SumTypeLevels(kFort), 0);
    const uint32_t before = AnomalyCount;
    // Types 12 and -1 are refused with a sum of 0 and one anomaly each.
    EXPECT_EQ(colony->SumTypeLevels(12), 0);
    EXPECT_EQ(colony->SumTypeLevels(-1), 0);
    EXPECT_EQ(AnomalyCount, before + 2);
}

TEST_F(ColonyTest, AMissingCenterOrStoreIsCountedNotFatal) {
    Colony* colony = MakeColony(0, 100, 100, 3);
    Building* center = colony->GetCenterBuilding();
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(center->buildingType, kCityCenter);
    EXPECT_EQ(colony->centerId, center->GetId());
    EXPECT_EQ(colony->GetLevel(), 3);
    EXPECT_EQ(colony->GetCenterLevel(), 3);
    EXPECT_EQ(colony->GetLevelTimes20(), 60);
    center->Destroy();
    uint32_t before = AnomalyCount;
    EXPECT_EQ(colony->GetCenterBuilding(), nullptr);
    EXPECT_EQ(colony->GetLevel(), 0);
    // Sets only a lower bound: the two calls together count at least three anomalies.
    EXPECT_GT(AnomalyCount, before + 2);
    // A new centre is found again.
    Building* rebuilt = AddBuilding(colony, kCityCenter, 1);
    // The lookup must not stay stuck on the destroyed center; it has to find the new building
    // among the colony's contents.
    EXPECT_EQ(colony->GetCenterBuilding(), rebuilt);

    CommodityStore* store = colony->GetStore();
    ASSERT_NE(store, nullptr);
    store->amounts[kCrops] = 9;
    EXPECT_EQ(colony->GetCropsStock(), 9);
    EXPECT_EQ(colony->GetStock(kCrops), 9);
    // From here on the store pointer must not be used; the calls below go through the colony and
    // return null or 0.
    store->Destroy();
    before = AnomalyCount;
    EXPECT_EQ(colony->GetStore(), nullptr);
    EXPECT_EQ(colony->GetCropsStock(), 0);
    EXPECT_EQ(colony->GetStock(kGold), 0);
    EXPECT_EQ(AddColonyStock(colony, kGold, 5), 0);
    // Four calls give five anomalies, so one of them reports the missing store twice.
    EXPECT_EQ(AnomalyCount, before + 5);
}

TEST_F(ColonyTest, StockSlotsReadTheirCommodity) {
    Colony* colony = MakeColony(0, 100, 100);
    SetStock(colony, {1, 2, 3, 4, 5});
    EXPECT_EQ(colony->GetGoldStock(), 1);
    EXPECT_EQ(colony->GetMetalStock(), 2);
    EXPECT_EQ(colony->GetGoodsStock(), 3);
    EXPECT_EQ(colony->GetWoodsStock(), 4);
    EXPECT_EQ(colony->GetCropsStock(), 5);
    // The return value is the amount asked for, and stock may go below zero: 3 - 10 leaves -7.
    EXPECT_EQ(AddColonyStock(colony, kGoods, -10), -10);
    EXPECT_EQ(colony->GetStock(kGoods), -7);
    // 1 + INT32_MAX would overflow, so the stock stops at INT32_MAX while the full amount is still
    // returned.
    EXPECT_EQ(AddColonyStock(colony, kGold, INT32_MAX), INT32_MAX);
    EXPECT_EQ(colony->GetStock(kGold), INT32_MAX);
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(AddColonyStock(colony, 5, 1), 0);
    // A store is a valid thing but not a colony, so it is refused like the bad commodity number
    // above.
    EXPECT_EQ(AddColonyStock(colony->GetStore(), kGold, 1), 0);
    EXPECT_EQ(AnomalyCount, before + 2);
}

TEST_F(ColonyTest, ConsumptionAndLaborSumOverTheBuildings) {
    SetRow(6, 1, 1, {}, {1, 2, 3, 4, 5}, 30, 40);
    SetRow(7, 1, 1, {}, {10, 20, 30, 40, 50}, 300, 400);
    SetRow(7, 2, 1, {}, {}, 0, 450);
    Colony* colony = MakeColony(0, 100, 100, 1, 77);
    AddBuilding(colony, 6, 1);
    // An ordered upgrade does not count yet: the fort still enters the sums with its level 1
    // figures, and level 2 matters only for the increases.
    AddBuilding(colony, kFort, 1)->buildingFlags = kBuildingUpgradeOrdered;
    // Consumption is the plain sum of the rows, 1 + 10 for Gold. It is not reduced although the 77
    // labor are far below the demand of 440.
    EXPECT_EQ(colony->GetGoldConsumption(), 11);
    EXPECT_EQ(colony->GetMetalConsumption(), 22);
    EXPECT_EQ(colony->GetGoodsConsumption(), 33);
    EXPECT_EQ(colony->GetWoodsConsumption(), 44);
    EXPECT_EQ(colony->GetCropsConsumption(), 55);
    for (int i = 0; i < kStoreCommodities; ++i) {
        EXPECT_EQ(colony->GetConsumption(i), 11 * (i + 1)) << i;
    }
    EXPECT_EQ(colony->GetConsumption(5), 0);
    EXPECT_EQ(colony->GetLaborCapacity(), 1000 + 30 + 300);
    EXPECT_EQ(colony->GetLaborDemand(), 440);
    // Level 2 demands 450 against 400 now, an increase of 50. Capacity would fall from 300 to 0,
    // and GetCapacityIncrease reports that as 0, not -300.
    EXPECT_EQ(colony->GetDemandIncrease(), 50);
    EXPECT_EQ(colony->GetLabor(), 77);
    EXPECT_EQ(colony->GetCapacityIncrease(), 0);
}

TEST_F(ColonyTest, ChurchBonusCountsNewAndUpgradingChurches) {
    Colony* colony = MakeColony(0, 100, 100);
    Building* new_church = AddBuilding(colony, kChurch, 0);
    Building* upgrading = AddBuilding(colony, kChurch, 2);
    Building* standing = AddBuilding(colony, kChurch, 1);
    new_church->buildingFlags = 0x84;
    upgrading->buildingFlags = kBuildingUpgradeOrdered | 0x10;
    standing->buildingFlags = 0x80;
    // The level 0 church and the one with an upgrade ordered bring 10 each, the standing one
    // nothing. Despite its name the call also changes the churches: it clears the other flag bits
    // set here and keeps only the upgrade order.
    EXPECT_EQ(colony->GetType10Bonus(), 20);
    EXPECT_EQ(new_church->buildingFlags, 0);
    EXPECT_EQ(upgrading->buildingFlags, kBuildingUpgradeOrdered);
    EXPECT_EQ(standing->buildingFlags, 0);
}

TEST_F(ColonyTest, MilitiaByLevelAndForts) {
    Colony* colony = MakeColony(1, 100, 100, 2);
    // Leftover values that show which slots are rewritten. Without a fort, slots 0 to 2 become 0,
    // 5 and 0, while slot 3 keeps its 9.
    colony->militia[3] = 9;
    colony->militia[0] = colony->militia[2] = 4;
    colony->ResetMilitia();
    EXPECT_EQ((std::array<int, 4>{colony->militia[0], colony->militia[1], colony->militia[2],
                                  colony->militia[3]}),
              (std::array<int, 4>{0, 5, 0, 9}));
    Building* fort = AddBuilding(colony, kFort, 2);
    colony->ResetMilitia();
    // With a fort, slot 3 takes the fort's level, 2 and then 3, and slot 1 does not change.
    EXPECT_EQ(colony->militia[3], 2);
    fort->level = 3;
    colony->ResetMilitia();
    EXPECT_EQ(colony->militia[3], 3);
    EXPECT_EQ(colony->militia[1], 5);
    // For the native nation type, slot 3 is emptied in spite of the standing fort, and slot 1
    // rises from 5 to 7.
    SetPlayerNationType(1, kNativeNationType);
    colony->ResetMilitia();
    EXPECT_EQ(colony->militia[3], 0);
    EXPECT_EQ(colony->militia[1], 7);
}

TEST_F(ColonyTest, UnitCounts) {
    Colony* colony = MakeColony(2, 100, 100);
    Building* barracks = AddBuilding(colony, 9, 1);
    Unit* soldier = Make<Unit>(2, colony->GetId(), kKindUnit);
    soldier->unitClass = 3;
    soldier->level = 1;
    CarryingLeader* leader = Make<CarryingLeader>(2, colony->GetId(), kKindUnit);
    leader->unitClass = kUnitClassLeader;
    // Makes the leader report two carried units without creating them, which is why it counts as
    // three below.
    leader->movesLeft = 2;
    Unit* ship = Make<Unit>(2, colony->GetId(), kKindUnit);
    ship->unitClass = kUnitClassShip;
    Unit* aboard = Make<Unit>(2, ship->GetId(), kKindUnit);
    aboard->unitClass = 3;
    aboard->level = 1;
    Unit* in_building = Make<Unit>(2, barracks->GetId(), kKindUnit);
    in_building->unitClass = 3;
    in_building->level = 1;
    Unit* foreign = Make<Unit>(3, colony->GetId(), kKindUnit);
    foreign->unitClass = 3;
    foreign->level = 1;
    Unit* outside = Make<Unit>(2, kNoThing, kKindUnit);
    outside->unitClass = 3;
    outside->level = 1;
    Unit* other_level = Make<Unit>(2, colony->GetId(), kKindUnit);
    other_level->unitClass = 3;
    other_level->level = 2;
    // Directly inside: soldier, leader (1 + 2), ship, foreign, other_level.
    EXPECT_EQ(colony->CountUnits(), 7);
    // Five units share class 3 and level 1: directly inside, aboard the ship, in the barracks, of
    // another owner and outside. Three of them count.
    EXPECT_EQ(colony->CountUnitsOfClassLevel(3, 1), 3);
    EXPECT_EQ(colony->CountUnitsOfClassLevel(3, 2), 1);
    EXPECT_EQ(colony->CountUnitsOfClassLevel(0, 0), 1);
}

TEST_F(ColonyTest, BuildingRadiusOfColoniesAndVillages) {
    struct Case {
        int nation_type;
        int level;
        int radius;
    };
    const Case cases[] = {{0, 0, 4}, {0, 1, 4}, {0, 2, 5},  {0, 4, 7},
                          {5, 0, 5}, {5, 1, 5}, {5, 3, 11}, {5, 4, 14}};
    for (const Case& c : cases) {
        SetPlayerNationType(0, c.nation_type);
        EXPECT_EQ(MaxBuildingDistForLevel(0, c.level), c.radius) << c.nation_type << c.level;
    }
    SetPlayerNationType(0, 0);
    EXPECT_EQ(MaxBuildingDistForLevel(10, 2), 5);

    Colony* colony = MakeColony(0, 100, 100, 1);
    EXPECT_EQ(colony->GetMaxBuildingDist(), 4);
    // The reach is one tile shorter towards lower coordinates: at radius 4, column 104 is inside
    // but 96 is not, and 97 is the last one on that side. Rows behave the same way.
    EXPECT_EQ(colony->IsWithinBuildingDist(104, 100), 1);
    EXPECT_EQ(colony->IsWithinBuildingDist(96, 100), 0);
    EXPECT_EQ(colony->IsWithinBuildingDist(97, 100), 1);
    EXPECT_EQ(colony->IsWithinBuildingDist(100, 104), 1);
    EXPECT_EQ(colony->IsWithinBuildingDist(100, 96), 0);
    EXPECT_EQ(colony->IsWithinBuildingDist(103, 103), 1);  // sqrt(18) = 4
    EXPECT_EQ(colony->IsWithinBuildingDist(104, 103), 0);  // 5
    // The gap of 4,000,000,000 does not fit in 32 bits and must still be judged as too far.
    EXPECT_EQ(IsWithinDistance(7, -2000000000, 0, 2000000000, 0), 0);

    NativeVillage* village = MakeColony<NativeVillage>(kOwnerNatives, 50, 50);
    village->population = 9;
    EXPECT_EQ(village->GetMaxBuildingDist(), 5);
    EXPECT_EQ(village->IsWithinBuildingDist(55, 50), 1);
    EXPECT_EQ(village->IsWithinBuildingDist(44, 50), 0);
}

TEST_F(ColonyTest, InfoNamesAndRemoval) {
    Colony* colony = MakeColony(4, 100, 101, 1, 35);
    std::strcpy(colony->name, "Port Royal");
    colony->laborDemandTotal = 12;
    colony->laborCapacityTotal = 34;
    Make<LaborUnit>(4, colony->GetId(), kKindUnit)->movesLeft = 6;
    ColonyInfo info;
    ASSERT_EQ(game_->GetColonyInfo(colony->GetId(), &info), 0);
    EXPECT_EQ(info.owner, 4);
    // Fixed-point positions come back as plain tile numbers, undoing the conversion in Fixed.
    EXPECT_EQ(info.tileX, 100);
    EXPECT_EQ(info.tileY, 101);
    EXPECT_STREQ(info.name, "Port Royal");
    EXPECT_EQ(info.storeId, colony->storeId);
    EXPECT_EQ(info.labor, 35);
    EXPECT_EQ(info.laborDemandTotal, 12);
    EXPECT_EQ(info.unitsLabor, 6);
    EXPECT_EQ(info.laborCapacityTotal, 34);
    EXPECT_EQ(game_->GetColonyInfo(colony->storeId, &info), -1);
    EXPECT_STREQ(colony->GetTypeName(), "colony");
    // Fills the whole field and leaves no terminating zero, so GetName has to cut the text one
    // character short of the field's size.
    std::memset(colony->name, 'x', sizeof colony->name);
    EXPECT_EQ(std::strlen(colony->GetName()), sizeof colony->name - 1);

    // Kept in a variable because the colony pointer must not be read after Destroy.
    const int32_t id = colony->GetId();
    EXPECT_EQ(colony->Destroy(), 0);
    EXPECT_EQ(LookupThing(id), nullptr);
}

TEST_F(ColonyTest, TableSumsOfTheBuildings) {
    SetRow(6, 1, 1, {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1});
    SetRow(kFort, 1, 1, {10, 0, 0, 0, 0}, {0, 0, 0, 0, 10});
    Colony* colony = MakeColony(0, 100, 100, 1, 120);
    colony->laborExtra = 25;
    AddBuilding(colony, 6, 1);
    AddBuilding(colony, kFort, 1);
    StoreInfo info;
    // These sums come straight from the table rows, Gold 1 + 10 = 11. Unlike ComputeProduction
    // they ignore labor demand, which is 0 in both rows.
    ASSERT_EQ(game_->SumColonyProduction(colony->GetId(), &info), 0);
    EXPECT_EQ((std::array<int, 5>{info.amounts[0], info.amounts[1], info.amounts[2],
                                  info.amounts[3], info.amounts[4]}),
              (std::array<int, 5>{11, 2, 3, 4, 5}));
    ASSERT_EQ(game_->SumColonyUpkeep(colony->GetId(), &info), 0);
    // The buildings need 1 + 10 Crops, the 120 labor add a tenth, 12, and the 25 extra labor add 2
    // after rounding down, 25 in all.
    EXPECT_EQ(info.amounts[4], 1 + 10 + 12 + 2);
    SetStock(colony, {100, 100, 100, 100, 100});
    EXPECT_EQ(game_->AddColonyProduction(colony->GetId()), 0);
    EXPECT_EQ(game_->DeductColonyUpkeep(colony->GetId()), 0);
    // Here the store itself is changed by production less upkeep: Gold 100 + 11 - 5 = 106, Metal
    // 100 + 2 - 4 = 98, and Crops end at 80.
    EXPECT_EQ(StockOf(colony->GetStore()), (Amounts{106, 98, 100, 102, 100 + 5 - 25}));
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(game_->SumColonyProduction(-1, &info), -1);
    EXPECT_EQ(game_->SumColonyUpkeep(colony->storeId, &info), -1);
    EXPECT_EQ(game_->AddColonyProduction(-1), -1);
    EXPECT_EQ(game_->DeductColonyUpkeep(-1), -1);
    EXPECT_EQ(AnomalyCount, before + 4);
}

}  // namespace
}  // namespace vantor
