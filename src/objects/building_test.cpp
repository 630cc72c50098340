/*
 * Checks how a building's production, labor, focus bonus, names and display data come out of the
 * type tables, the map and the colony around it. The fixture sets up a game with cleared type rows
 * and a small string table. Each test then fills in the rows, tiles and things it needs and
 * compares the operations with figures worked out by hand. Buildings are registered things tied to
 * a colony by its id, so a test makes the colony first and the buildings after it. Settings,
 * players, type tables and the anomaly counter are global: the fixture puts the settings back, and
 * the tests compare the counter with a value read just before.
 */
#include "objects/building.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/colony.hpp"
#include "objects/commodity_store.hpp"
#include "objects/display_flags.hpp"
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

// Weights of the production-modifier rows the weighers read: distinct per
// column so that a count in the wrong column shows.
constexpr int kColumnWeight[kModifierColumns] = {1, 2, 4, 8, 16, 32, 64, -1};

// A game with empty type files (every row filled by the test), a clear map
// and a small string table, in a temporary directory.
class BuildingTest : public testing::Test {
  protected:
    // The files are written before the game data and the string table are set up. The settings are
    // saved before two of them are changed, so that TearDown can put back exactly what it found.
    void SetUp() override {
        dir_.emplace("vantor_building_test_");
        WriteEmptyTypeTables(dir_->path());
        // Each line is a four-character key with its text directly behind it: "Ablcfarm" is the
        // text "farm" under the key "Ablc". Binary mode keeps the line ends as written on every
        // platform.
        std::ofstream(dir_->path() / "ENGLISH.STR", std::ios::binary) << "Ablbdock\r\nAblcfarm\r\n"
                                                                      << "NNNMtribe\r\n";
        std::ofstream(dir_->path() / "FACTENG.STR", std::ios::binary).flush();
        ResetPlayers();
        saved_settings_ = GetGameSettings();
        // At this setting a site modifier passes through unscaled, so the tests can compare plain
        // sums of weights.
        GetGameSettings().site_yield = 2;
        GetGameSettings().difficulty = 2;
        game_ = CreateGameData();
        ClearTypeTables();
        StringsInit();
        for (int row : {2, 4, 5}) {
            for (int c = 0; c < kModifierColumns; ++c)
                SetWeight(row, c, kColumnWeight[c]);
        }
    }

    // Undoes SetUp roughly in reverse. The directory goes last, after everything that was set up
    // from its files.
    void TearDown() override {
        StringsShutdown();
        DestroyGameData();
        GetGameSettings() = saved_settings_;
        ResetPlayers();
        dir_.reset();
    }

    // The table holds bytes but the weights are signed, so -1 is stored as 255 and has to be read
    // back as signed. Weights must lie in -128..127.
    static void SetWeight(int row, int column, int weight) {
        GetProductionModifiers()[row * kModifierStride + column] =
            static_cast<uint8_t>(static_cast<int8_t>(weight));
    }

    // Row `index` of a building-type table.
    static BuildingType& SetRow(int index, int type, int level, int width, Amounts production = {},
                                Amounts upkeep = {}, int32_t capacity = 0, int32_t demand = 0,
                                TypeTable table = TypeTable::Nations) {
        // The row is reset first, so fields without a parameter, such as the cost, never keep
        // values from an earlier call. The returned reference lets a test set those fields
        // afterwards.
        BuildingType& row = GetBuildingTypes(table)[index];
        row = BuildingType{};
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
        return row;
    }

    // Both ends are inclusive, and the slope is written along with the terrain, so painting over
    // an area also wipes slopes set there before.
    void Paint(int x0, int y0, int x1, int y1, int terrain, int slope = 0) {
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y) {
                game_->SetTileTerrain(terrain, x, y);
                game_->SetTileSlope(slope, x, y);
            }
        }
    }

    // Positions are 16.16 fixed point in map units, hence the factor 65536. The product is formed
    // in 64 bits and narrowed at the end.
    static int32_t Fixed(int tile) {
        return static_cast<int32_t>(static_cast<int64_t>(tile) * kTileUnits * 65536);
    }

    // A colony with its store and a City Center of the given level.
    Colony* MakeColony(uint8_t owner, int tile_x, int tile_y, int center_level = 1) {
        // The store is registered first because the colony needs its id, then the colony because
        // the store needs the colony's id as its container. The City Center comes last, since
        // AddBuilding takes the id of a registered colony.
        CommodityStore* store = NewThing<CommodityStore>();
        Colony* colony = NewThing<Colony>();
        // Owners above 6 share creator 6 when an id is made; the owner field itself keeps the real
        // value.
        const int creator = owner > 6 ? 6 : owner;
        store->owner = owner;
        colony->owner = owner;
        colony->x = Fixed(tile_x);
        colony->y = Fixed(tile_y);
        colony->storeId = RegisterThing(store, NewThingId(creator), kKindStore);
        const int32_t colony_id = RegisterThing(colony, NewThingId(creator), kKindColony);
        store->containerId = colony_id;
        AddBuilding(colony, kCityCenter, center_level, tile_x, tile_y);
        return colony;
    }

    // The colony must be registered already: the container id copied here is the only link by
    // which the colony's sums find the building. The colony keeps no list of its own that would
    // need an update.
    Building* AddBuilding(Colony* colony, int type, int level, int tile_x, int tile_y) {
        Building* building = NewThing<Building>();
        building->buildingType = static_cast<uint8_t>(type);
        building->level = static_cast<uint8_t>(level);
        building->owner = colony->owner;
        building->containerId = colony->GetId();
        building->x = Fixed(tile_x);
        building->y = Fixed(tile_y);
        const int creator = colony->owner > 6 ? 6 : colony->owner;
        RegisterThing(building, NewThingId(creator), kKindBuilding);
        return building;
    }

    GameData* game_ = nullptr;
    GameSettings saved_settings_;
    std::optional<TestDirectory> dir_;
};

// Setting 0 doubles losses and halves gains, so -30 becomes -60 and 30 becomes 15. Setting 1 makes
// losses a third larger and keeps three quarters of gains: 30 x 75 / 100 = 22, the fraction
// dropped. The settings 2, 5 and -1 change nothing.
TEST_F(BuildingTest, SiteYieldScalesLossesAndGains) {
    struct Case {
        int setting;
        int value;
        int scaled;
    };
    const Case cases[] = {{0, -30, -60}, {0, 30, 15}, {1, -30, -40}, {1, 30, 22},
                          {2, -7, -7},   {2, 7, 7},   {5, -13, -13}, {-1, 13, 13}};
    for (const Case& c : cases) {
        GetGameSettings().site_yield = static_cast<int16_t>(c.setting);
        EXPECT_EQ(ScaleSiteModifier(c.value), c.scaled) << c.setting << " " << c.value;
    }
}

// One terrain over the whole window: the farm (window 4 x 4 around a 2 x 2
// footprint) and the sawmill (5 x 5 around one tile) count every tile in
// one column, or nowhere.
TEST_F(BuildingTest, FarmAndSawmillCountEachTerrainInItsColumn) {
    struct Case {
        int terrain;
        int farm_column;
        int sawmill_column;
    };
    // A terrain value is a class in the low three bits plus a sub-type in steps of 8: 22 is 16 +
    // 6, a mountain of sub-type 16, and 50 is 48 + 2, a lake of sub-type 48. A column of -1 means
    // the tile is not counted.
    const Case cases[] = {
        {1, 0, 0},    // sea
        {2, 1, -1},   // lake: a river to the farm, sub-type 0 to the sawmill
        {50, 1, 6},   // frozen lake: the sawmill counts sub-type 48
        {3, 1, 1},    // flowing water
        {11, 1, 1},   // flowing water east
        {6, 5, 5},    // mountains
        {22, 5, 5},   // mountains of sub-type 16 count as mountains only
        {4, -1, -1},  // land of sub-type 0
        {12, 4, 4},  {20, 3, 3}, {28, 2, 2}, {44, 7, 7}, {52, 6, 6},
    };
    // The windows hold 16 and 25 tiles, so terrain 52 in column 6 weighs 16 x 64 = 1024 for the
    // farm and 25 x 64 = 1600 for the sawmill. Terrain 44 in column 7, the negative weight, gives
    // -16 and -25.
    for (const Case& c : cases) {
        Paint(0, 0, 40, 40, c.terrain);
        const int farm = c.farm_column < 0 ? 0 : 16 * kColumnWeight[c.farm_column];
        const int sawmill = c.sawmill_column < 0 ? 0 : 25 * kColumnWeight[c.sawmill_column];
        EXPECT_EQ(WeighSiteForType2(20, 20, 2), farm) << c.terrain;
        EXPECT_EQ(WeighSiteForType5(20, 20, 1), sawmill) << c.terrain;
    }
}

// Six sea tiles at weight 3 make 18. Setting 1 keeps 18 x 75 / 100 = 13 and setting 0 keeps 9,
// which shows that the scaling is applied to the finished sum: scaling each 3 first would lose a
// fraction per tile.
TEST_F(BuildingTest, FarmOnSeaAndBareLandWeighsTheSeaTilesScaled) {
    SetWeight(2, 0, 3);
    Paint(0, 0, 40, 40, 4);
    Paint(19, 19, 24, 19, 1);  // 4 of these lie in the window 19..22
    Paint(19, 20, 19, 21, 1);  // 2 more
    EXPECT_EQ(WeighSiteForType2(20, 20, 2), 6 * 3);
    GetGameSettings().site_yield = 1;
    EXPECT_EQ(WeighSiteForType2(20, 20, 2), 18 * 75 / 100);
    GetGameSettings().site_yield = 0;
    EXPECT_EQ(WeighSiteForType2(20, 20, 2), 9);
}

TEST_F(BuildingTest, TilesOnTheMapsFirstRowAndColumnAreNotCounted) {
    Paint(0, 0, 10, 10, 1);
    // The window -1..2 around (0, 0) keeps only x and y of 1 and 2.
    EXPECT_EQ(WeighSiteForType2(0, 0, 2), 4 * kColumnWeight[0]);
    // Far outside the map nothing counts and nothing is read.
    EXPECT_EQ(WeighSiteForType2(-1000000, 2000000000, 2), 0);
}

// Rivers count only up to the number of mountains in the window. Three rivers without a mountain
// weigh 0; beside two mountains, two of them count: 2 x 2 + 2 x 32 = 68. A gold mine starts 100
// lower, which gives -32, while the metal mine keeps the 68.
TEST_F(BuildingTest, MinesNeedMountainsAndHoldRiversToTheirCount) {
    SetRow(0, kGoldMine, 0, 1);
    SetRow(1, kMetalMine, 0, 1);
    Paint(0, 0, 40, 40, 4);
    Paint(17, 17, 17, 19, 3);  // three river tiles
    EXPECT_EQ(WeighSiteForTypes3And4(20, 20, 1), 0);
    EXPECT_EQ(GetSiteProductionModifier(20, 20, kGoldMine, kNoPlayerId), -100);
    EXPECT_EQ(GetSiteProductionModifier(20, 20, kGoldMine, 3), -100);
    // Natives get 10 back on a gold mine, and only when the call names the player: without one the
    // answer stays at -100.
    SetPlayerNationType(3, kNativeNationType);
    EXPECT_EQ(GetSiteProductionModifier(20, 20, kGoldMine, 3), -90);
    EXPECT_EQ(GetSiteProductionModifier(20, 20, kGoldMine, kNoPlayerId), -100);

    Paint(23, 22, 23, 23, 6);  // two mountains
    const int weighed = 2 * kColumnWeight[1] + 2 * kColumnWeight[5];
    EXPECT_EQ(WeighSiteForTypes3And4(20, 20, 1), weighed);
    EXPECT_EQ(GetSiteProductionModifier(20, 20, kMetalMine, 0), weighed);
    EXPECT_EQ(GetSiteProductionModifier(20, 20, kGoldMine, 0), weighed - 100);
}

// The mine's window here is 17..23 both ways. The mountain adds 32 and its sub-type 8, the water 2
// and its sub-type 16, and the two sloped land tiles 1 each whatever their slope value: 32 + 8 + 2
// + 16 + 2 = 60.
TEST_F(BuildingTest, MinesCountSubTypesOfEveryClassAndSlopesOffTheMountains) {
    Paint(0, 0, 40, 40, 4);
    game_->SetTileTerrain(22, 18, 18);  // mountain of sub-type 16
    game_->SetTileSlope(5, 18, 18);     // a sloped mountain adds no slope
    game_->SetTileTerrain(11, 19, 18);  // flowing water of sub-type 8
    game_->SetTileSlope(3, 21, 21);     // sloped land
    game_->SetTileSlope(1, 23, 23);     // sloped land at the window's corner
    game_->SetTileSlope(1, 24, 24);     // outside the window
    const int expected =
        kColumnWeight[5] + kColumnWeight[3] + kColumnWeight[1] + kColumnWeight[4] + 2;
    EXPECT_EQ(WeighSiteForTypes3And4(20, 20, 1), expected);
}

// Unlike the weighers, the counters ignore the weight table and use whole-number divisions of tile
// counts, so a few tiles often add nothing. Each block repaints the map first, to clear the tiles
// of the one before.
TEST_F(BuildingTest, SiteCountersOverTheirWindows) {
    Paint(0, 0, 40, 40, 4);
    Paint(19, 19, 22, 19, 2);   // four lake tiles in the farm's window
    Paint(19, 22, 22, 22, 52);  // four of sub-type 48
    // (1 for r > 1) + (4 - 2) / 4 - 4 / 8.
    EXPECT_EQ(CountSiteForType2(20, 20, 2), 1);
    Paint(0, 0, 40, 40, 4);
    Paint(18, 18, 22, 18, 3);   // five river tiles: 1
    Paint(18, 19, 22, 19, 44);  // five of sub-type 40: -1
    EXPECT_EQ(CountSiteForType5(20, 20, 1), 0);
    Paint(0, 0, 40, 40, 6);    // 49 mountains: 9
    Paint(17, 17, 23, 17, 3);  // seven rivers: 1
    // The rivers replace seven of the 49 mountains: 42 / 5 = 8 and 7 / 4 = 1 make 9. The gold
    // mine's own count is 4 lower, so 5.
    EXPECT_EQ(CountSiteForTypes3And4(20, 20, 1), 42 / 5 + 7 / 4);
    SetRow(0, kGoldMine, 0, 1);
    EXPECT_EQ(GetSiteCountModifier(20, 20, kGoldMine), 42 / 5 + 7 / 4 - 4);
    EXPECT_EQ(GetSiteCountModifier(20, 20, kAcademy), 0);
}

// The expected results follow (100 + modifier) x factor / 100 - 100, with factors of 80, 100, 120,
// 140 and 160 for difficulties 0 to 4. At difficulty 2 a modifier of -50 gives 50 x 120 / 100 -
// 100 = -40; at 3, a modifier of 10 gives 154 - 100 = 54.
TEST_F(BuildingTest, DifficultyBonusOfComputerPlayers) {
    struct Case {
        int difficulty;
        int modifier;
        int result;
    };
    const Case cases[] = {{0, 0, -20}, {1, 0, 0}, {2, -50, -40}, {3, 10, 54}, {4, 0, 60}};
    for (const Case& c : cases) {
        EXPECT_EQ(ApplyDifficultyBonus(c.modifier, c.difficulty), c.result) << c.difficulty;
    }
    // A difficulty outside the table leaves the modifier as it was and counts one anomaly.
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(ApplyDifficultyBonus(17, 5), 17);
    EXPECT_EQ(AnomalyCount, before + 1);
}

// A farm level is worth 4, a mine or sawmill level 1, and both kinds of mine are added together.
// Only buildings of the leading resource get a bonus, taken from the lead over the second: 20 for
// the farms against 4 + 4 + 4 = 12 for the mines leaves 8.
TEST_F(BuildingTest, FocusBonusGoesToTheLeadingResource) {
    for (int type : {kFarm, kGoldMine, kMetalMine, kSawmill}) {
        for (int level = 0; level <= 4; ++level)
            SetRow(type * 5 + level, type, level, 1);
    }
    Colony* colony = MakeColony(0, 100, 100);
    // Farms at level sum 5 (value 20) against mines at 12.
    Building* farm = AddBuilding(colony, kFarm, 2, 104, 100);
    Building* farm2 = AddBuilding(colony, kFarm, 3, 105, 100);
    Building* gold = AddBuilding(colony, kGoldMine, 4, 100, 104);
    Building* metal = AddBuilding(colony, kMetalMine, 4, 101, 104);
    AddBuilding(colony, kMetalMine, 4, 102, 104);
    Building* sawmill = AddBuilding(colony, kSawmill, 1, 103, 104);
    EXPECT_EQ(GetResourceFocusBonus(farm), 8);
    EXPECT_EQ(GetResourceFocusBonus(farm2), 8);
    EXPECT_EQ(GetResourceFocusBonus(gold), 0);
    EXPECT_EQ(GetResourceFocusBonus(sawmill), 0);
    // Raising the farms to a sum of 8 (value 32): the lead is 20.
    farm->level = 4;
    farm2->level = 4;
    EXPECT_EQ(GetResourceFocusBonus(farm), 20);
    // Mines leading: the metal mine shares the gold mine's lead.
    farm->level = 0;
    farm2->level = 0;
    // With the farms at 0 the mines' 12 leads the sawmill's 1, hence 11.
    EXPECT_EQ(GetResourceFocusBonus(metal), 11);
    EXPECT_EQ(GetResourceFocusBonus(gold), 11);
    EXPECT_EQ(GetResourceFocusBonus(farm), 0);
}

// The first 20 points of lead count in full, the next 20 by half, then by a quarter, then by an
// eighth. Twenty levels are a lead of 80: 20 + 10 + 5 + 2 = 37, the last step dropping its
// fraction. The first farm stays at level 0 and adds nothing itself.
TEST_F(BuildingTest, FocusBonusStepsHalveEveryTwenty) {
    for (int level = 0; level <= 4; ++level)
        SetRow(level, kFarm, level, 1);
    Colony* colony = MakeColony(0, 100, 100);
    Building* farm = AddBuilding(colony, kFarm, 0, 104, 100);
    struct Case {
        int levels;  // farm levels beside the first farm
        int bonus;
    };
    // Each further farm at level n adds 4 n to the farms' value.
    const Case cases[] = {{0, 0}, {1, 4}, {5, 20}, {10, 30}, {15, 35}, {20, 37}};
    std::vector<Building*> extra;
    for (const Case& c : cases) {
        // Farms from the previous case would still count toward the lead, so they go before new
        // ones are added.
        for (Building* b : extra)
            b->Destroy();
        extra.clear();
        // Splits the levels into farms of at most 4, the highest level with a row: 10 becomes 4, 4
        // and 2.
        for (int left = c.levels; left > 0; left -= 4) {
            extra.push_back(AddBuilding(colony, kFarm, left > 4 ? 4 : left, 110, 110));
        }
        EXPECT_EQ(GetResourceFocusBonus(farm), c.bonus) << c.levels;
    }
}

// Amounts are listed in the order Gold, Metal, Goods, Woods, Crops. The upkeep row uses five
// different numbers, so a slot that reads a neighbor's commodity shows at once.
TEST_F(BuildingTest, ProductionShowsWhatTheTurnProduces) {
    SetRow(0, 6, 1, 1, {0, 0, 10, 0, 0}, {1, 2, 3, 4, 5});
    SetRow(1, kFarm, 1, 2, {0, 0, 0, 0, 10});
    SetRow(2, kFarm, 0, 2);
    Colony* colony = MakeColony(0, 100, 100, 0);
    Building* commerce = AddBuilding(colony, 6, 1, 104, 100);
    EXPECT_EQ(commerce->GetProduction(kGoods), 10);
    EXPECT_EQ(commerce->GetProductionHundredths(kGoods), 1000);
    EXPECT_EQ(commerce->GetGoodsProduction(), 10);
    EXPECT_EQ(commerce->GetGoldProduction(), 0);
    // The per-commodity consumption slots read their own commodity.
    EXPECT_EQ(commerce->GetGoldConsumption(), 1);
    EXPECT_EQ(commerce->GetMetalConsumption(), 2);
    EXPECT_EQ(commerce->GetGoodsConsumption(), 3);
    EXPECT_EQ(commerce->GetWoodsConsumption(), 4);
    EXPECT_EQ(commerce->GetCropsConsumption(), 5);
    EXPECT_EQ(commerce->GetConsumption(kCrops), 5);

    // A farm on a site worth -25 (one sea tile weighs -25 at yield 2).
    Paint(0, 0, 200, 200, 4);
    game_->SetTileTerrain(1, 110, 110);
    SetWeight(2, 0, -25);
    Building* farm = AddBuilding(colony, kFarm, 1, 110, 110);
    AddBuilding(colony, kSawmill, 4, 120, 120);  // farms no longer lead
    EXPECT_EQ(farm->GetCropsSiteModifier(), -25);
    EXPECT_EQ(farm->GetSiteModifier(kCrops), -25);
    // The two figures round differently. -25 percent of 10 is -2.5, cut to -2, so the whole figure
    // is 8, while the hundredths keep the exact 7.5 as 750.
    EXPECT_EQ(farm->GetProduction(kCrops), 10 - 2);
    EXPECT_EQ(farm->GetCropsProduction(), 8);
    EXPECT_EQ(farm->GetProductionHundredths(kCrops), 750);
    EXPECT_EQ(farm->GetTerrainModifier(), -25);

    const uint32_t before = AnomalyCount;
    for (int bad : {-1, 5}) {
        EXPECT_EQ(farm->GetProduction(bad), 0);
        EXPECT_EQ(farm->GetConsumption(bad), 0);
        EXPECT_EQ(farm->GetProductionHundredths(bad), 0);
        EXPECT_EQ(farm->GetSiteModifier(bad), 0);
        EXPECT_EQ(farm->GetSiteRating(bad), 0);
    }
    // Five operations were asked with two bad commodities each, and every one of those calls
    // counts once.
    EXPECT_EQ(AnomalyCount, before + 10);
}

TEST_F(BuildingTest, GoldMineWithoutMountainsProducesNothing) {
    SetRow(0, kGoldMine, 1, 1, {10, 0, 0, 0, 0});
    Paint(0, 0, 200, 200, 4);
    Colony* colony = MakeColony(0, 100, 100);
    Building* mine = AddBuilding(colony, kGoldMine, 1, 104, 100);
    EXPECT_EQ(mine->GetGoldSiteModifier(), -100 + 1);  // its own level leads by 1
    // At level 0 the mine leads by nothing, so the site's -100 stands alone. The level 0 row still
    // lists 10 Gold, so the zero production comes from the modifier and not from a missing row.
    mine->level = 0;
    SetRow(1, kGoldMine, 0, 1, {10, 0, 0, 0, 0});
    EXPECT_EQ(mine->GetGoldSiteModifier(), -100);
    EXPECT_EQ(mine->GetProductionHundredths(kGold), 0);
    EXPECT_EQ(mine->GetProduction(kGold), 0);
    SetPlayerNationType(0, kNativeNationType);
    EXPECT_EQ(mine->GetGoldSiteModifier(), -90);
    EXPECT_EQ(mine->GetMetalSiteModifier(), 0);
}

// The farm's 16 tiles at weight 16 give 256, plus its lead of 3, so 259; the sawmill's 25 tiles
// give 400 and no bonus. A slot for another type's commodity answers 0 even though the same land
// would weigh something there.
TEST_F(BuildingTest, SiteModifierSlotsAnswerOnlyForTheirOwnType) {
    Paint(0, 0, 200, 200, 12);  // land of sub-type 8 everywhere
    SetRow(0, kFarm, 1, 2);
    SetRow(1, kSawmill, 1, 1);
    Colony* colony = MakeColony(0, 100, 100);
    Building* farm = AddBuilding(colony, kFarm, 1, 104, 100);
    Building* sawmill = AddBuilding(colony, kSawmill, 1, 110, 100);
    // Farms (value 4) lead sawmills (1) by 3.
    EXPECT_EQ(farm->GetSiteModifier(kCrops), 16 * kColumnWeight[4] + 3);
    EXPECT_EQ(farm->GetSiteModifier(kWoods), 0);
    EXPECT_EQ(farm->GetSiteModifier(kGoods), 0);
    EXPECT_EQ(sawmill->GetSiteModifier(kWoods), 25 * kColumnWeight[4]);
    EXPECT_EQ(sawmill->GetSiteModifier(kCrops), 0);
    EXPECT_EQ(sawmill->GetWoodsSiteRating(), -(25 / 10));
    EXPECT_EQ(sawmill->GetSiteRating(kWoods), -2);
    EXPECT_EQ(farm->GetSiteRating(kCrops), 0);
    EXPECT_EQ(farm->GetSiteRating(kWoods), 0);
}

// Level n has capacity 10 x (n + 1) and demand 100 + n in the nations' table. The natives' table
// holds quite different numbers, so each result tells which table was read.
TEST_F(BuildingTest, LaborSlotsReadTheTable) {
    for (int level = 0; level <= 4; ++level) {
        SetRow(level, 8, level, 1, {}, {}, 10 * (level + 1), 100 + level);
        SetRow(level, 8, level, 1, {}, {}, 1000 * (level + 1), 7, TypeTable::Natives);
        SetRow(5 + level, kCityCenter, level, 2);
        SetRow(5 + level, kCityCenter, level, 2, {}, {}, 0, 0, TypeTable::Natives);
    }
    Colony* colony = MakeColony(0, 100, 100, 0);
    Building* building = AddBuilding(colony, 8, 2, 104, 100);
    // While the colony's level is 0 the capacity is that of level 1.
    EXPECT_EQ(building->GetLaborCapacity(), 20);
    EXPECT_EQ(building->GetCapacityIncrease(), 0);
    // With the center above level 0 the building's own level 2 counts again: 10 x 3 = 30.
    colony->GetCenterBuilding()->level = 1;
    EXPECT_EQ(building->GetLaborCapacity(), 30);
    EXPECT_EQ(building->GetOwnLaborDemand(), 102);
    // Increases only while it is being built or upgraded.
    EXPECT_EQ(building->GetCapacityIncrease(), 0);
    EXPECT_EQ(building->GetOwnDemandIncrease(), 0);
    // The increase is the difference to the next level's row: capacity 40 - 30 = 10 and demand 103
    // - 102 = 1.
    building->buildingFlags = kBuildingUpgradeOrdered;
    EXPECT_EQ(building->GetCapacityIncrease(), 10);
    EXPECT_EQ(building->GetOwnDemandIncrease(), 1);
    // No row exists above level 4, so there is nothing to increase to, although the upgrade is
    // still ordered.
    building->level = 4;
    EXPECT_EQ(building->GetOwnDemandIncrease(), 0);
    // Level 0 counts as being built even with no flag set: demand 101 - 100 = 1.
    building->level = 0;
    building->buildingFlags = 0;
    EXPECT_EQ(building->GetOwnDemandIncrease(), 1);
    // A native nation's capacity comes from its own table; the demand from
    // the nations' table.
    SetPlayerNationType(0, kNativeNationType);
    building->level = 2;
    EXPECT_EQ(building->GetLaborCapacity(), 3000);
    EXPECT_EQ(building->GetOwnLaborDemand(), 102);
    // Only type 8 raises capacity.
    building->buildingType = 6;
    building->level = 0;
    EXPECT_EQ(building->GetCapacityIncrease(), 0);
}

// The call both changes the stored flags and returns what is left. 0x85 does not contain the
// upgrade bit, so nothing remains of it.
TEST_F(BuildingTest, ClearFlagsButUpgradeKeepsTheUpgradeBit) {
    SetRow(0, kCityCenter, 1, 2);
    Colony* colony = MakeColony(0, 100, 100);
    Building* building = AddBuilding(colony, kChurch, 1, 104, 100);
    building->buildingFlags = 0xF6;
    EXPECT_EQ(building->ClearFlagsButUpgrade(), kBuildingUpgradeOrdered);
    EXPECT_EQ(building->buildingFlags, kBuildingUpgradeOrdered);
    building->buildingFlags = 0x85;
    EXPECT_EQ(building->ClearFlagsButUpgrade(), 0);
}

TEST_F(BuildingTest, NamesComeFromTheStringTable) {
    SetRow(0, kCityCenter, 1, 2);
    Colony* colony = MakeColony(0, 100, 100);
    Building* building = AddBuilding(colony, kFarm, 1, 104, 100);
    EXPECT_STREQ(building->GetTypeName(), "farm");
    EXPECT_STREQ(building->GetName(), "farm");
    building->buildingType = kDock;
    EXPECT_STREQ(building->GetName(), "dock");
    // The natives' owner value takes precedence over the type: the name turns into the tribe's
    // while the type stays a dock.
    building->owner = kOwnerNatives;
    EXPECT_STREQ(building->GetName(), "tribe");
    EXPECT_EQ(building->GetType(), kDock);
    EXPECT_EQ(building->GetLevel(), 1);
}

TEST_F(BuildingTest, DestroyFreesItsFootprintAndItsSlot) {
    SetRow(0, kCityCenter, 1, 2);
    SetRow(1, kFarm, 2, 2);
    Colony* colony = MakeColony(0, 100, 100);
    Building* farm = AddBuilding(colony, kFarm, 2, 104, 100);
    // Marks a ring of one tile around the 2 x 2 footprint as well, to prove that only tiles
    // 104..105 by 100..101 are freed.
    for (int x = 103; x <= 106; ++x) {
        for (int y = 99; y <= 102; ++y)
            SetTileOccupied(x, y);
    }
    // The id has to be kept beforehand, because the building must not be touched after Destroy.
    const int32_t id = farm->GetId();
    const int things = GetThingCount();
    EXPECT_EQ(farm->Destroy(), 0);
    EXPECT_EQ(LookupThing(id), nullptr);
    EXPECT_EQ(GetThingCount(), things - 1);
    for (int x = 103; x <= 106; ++x) {
        for (int y = 99; y <= 102; ++y) {
            const bool footprint = x >= 104 && x <= 105 && y >= 100 && y <= 101;
            EXPECT_EQ(game_->IsTileOccupied(x, y) != 0, !footprint) << x << "," << y;
        }
    }
}

// The farm's tile differs from the colony's in x and y, so a position taken from the wrong thing
// would show. The row is compared by address: the caller gets the table's own row, not a copy.
TEST_F(BuildingTest, BuildingInfoForTheMapDisplay) {
    const BuildingType& row = SetRow(0, kFarm, 3, 2);
    SetRow(1, kCityCenter, 1, 2);
    Colony* colony = MakeColony(2, 100, 100);
    Building* farm = AddBuilding(colony, kFarm, 3, 104, 101);
    BuildingInfo info;
    ASSERT_EQ(game_->GetBuildingInfo(farm->GetId(), &info), 0);
    EXPECT_EQ(info.owner, 2);
    EXPECT_EQ(info.colonyId, colony->GetId());
    EXPECT_EQ(info.row, &row);
    EXPECT_EQ(info.type, kFarm);
    EXPECT_EQ(info.tileX, 104);
    EXPECT_EQ(info.tileY, 101);
    const uint32_t before = AnomalyCount;
    // Both an id that belongs to another kind of thing and a building whose level has no row are
    // refused with -1, each counted once.
    EXPECT_EQ(game_->GetBuildingInfo(colony->GetId(), &info), -1);
    farm->level = 4;  // no row
    EXPECT_EQ(game_->GetBuildingInfo(farm->GetId(), &info), -1);
    EXPECT_EQ(AnomalyCount, before + 2);
}

// The row sits at index 7, so a search that returned a fixed or first index would fail. The info
// structure holds 16-bit amounts: 70000 is held to INT16_MAX, while -9 passes unchanged. A lookup
// without a row leaves the caller's structure as it was.
TEST_F(BuildingTest, TypeTableHelpers) {
    SetRow(7, kFort, 2, 3, {1, 2, 3, 4, 70000}, {5, 6, 7, 8, -9}).cost[1] = 44;
    EXPECT_EQ(FindBuildingTypeIndex(kFort, 2), 7);
    EXPECT_EQ(FindBuildingTypeIndex(kFort, 3), kNoBuildingTypeIndex);
    StoreInfo info;
    GetBuildingTypeCosts(kFort, 2, &info);
    EXPECT_EQ(info.amounts[1], 44);
    GetBuildingTypeProductions(kFort, 2, &info);
    EXPECT_EQ(info.amounts[3], 4);
    EXPECT_EQ(info.amounts[4], INT16_MAX);
    GetBuildingTypeUpkeeps(kFort, 2, &info);
    EXPECT_EQ(info.amounts[4], -9);
    GetBuildingTypeUpkeeps(kFort, 3, &info);  // no row: unchanged
    EXPECT_EQ(info.amounts[0], 5);
    EXPECT_EQ(NoPlayerId(), -1);
    BuildingDisplayFlag = 0;
    InvalidateBuildingDisplays();
    EXPECT_EQ(BuildingDisplayFlag, 1);
    BuildingDisplayFlag = 0;
    EXPECT_EQ(NoBuildingOperation(), 0);
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(DestroyThingOperation(nullptr), -1);
    EXPECT_EQ(AnomalyCount, before + 1);
}

}  // namespace
}  // namespace vantor
