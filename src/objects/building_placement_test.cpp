#include "objects/building_placement.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/building.hpp"
#include "objects/colony.hpp"
#include "objects/command_queue.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/thing_test_support.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "platform/events.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

// Every text names its key, its arguments in brackets.
constexpr const char* kTestStrings =
    "CB0eCB0e\r\nApb4Apb4\r\nApb5Apb5\r\nApb3Apb3\r\nApb6Apb6\r\nCB09CB09\r\nCB0fCB0f\r\n"
    "CB0aCB0a\r\nCB0dCB0d\r\nCB10CB10\r\nApb1Apb1(%s)\r\nCB04%d %s\r\nCB05%s, %d %s\r\n"
    "CO00Gold\r\nCO01Metal\r\nCO02Goods\r\nCO03Woods\r\nCO04Crops\r\n"
    "CB12CB12(%s|%d|%d|%d)\r\nCb12Cb12(%s|%d|%d|%d)\r\nCB13CB13(%s|%d|%d)\r\n"
    "CB15CB15(%s|%d)\r\nCB18CB18(%s|%s)\r\nCB06CB06\r\nCB07CB07\r\nCB08CB08\r\n"
    "CB0bCB0b(%d|%d|%s)\r\n";

uint8_t g_keys = 0;
uint8_t TestKeys() {
    return g_keys;
}

int g_builds = 0;
uint8_t g_last_build[kCommandSizeBuild] = {};
int RecordBuild(int mode, uint8_t* command) {
    if (mode == 1) {
        ++g_builds;
        for (int i = 0; i < kCommandSizeBuild; ++i)
            g_last_build[i] = command[i];
    }
    return 0;
}

int32_t ReadS32(const uint8_t* p) {
    return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) |
                                (static_cast<uint32_t>(p[3]) << 24));
}
int ReadU16(const uint8_t* p) {
    return p[0] | (p[1] << 8);
}

// A painted map: land (class 4) in columns 1..29, sea from column 30 on,
// rows 1..60, all flat and explored by player 0. Player 0's colony stands on
// tile (27, 20) with a level-1 City Center (radius 4) and a rich store.
class PlacementTest : public GameDataThingTest {
  protected:
    void SetUp() override {
        GameDataThingTest::SetUp();
        std::ofstream("ENGLISH.STR", std::ios::binary) << kTestStrings;
        std::ofstream("FACTENG.STR", std::ios::binary).flush();
        StringsInit();
        ResetPlayers();
        ClearCommandQueue();
        game_ = GetGameData();
        game_->ClearMap();
        Paint(1, 1, 29, 60, kTerrainLand);
        Paint(30, 1, 60, 60, kTerrainSea);
        colony_ = MakeColony(0, 27, 20);
        SetStore(colony_, 1000);
        g_keys = 0;
        g_builds = 0;
        SetPlacementKeyStateForTest(TestKeys);
        SetCommandHandlerForTest(kCommandBuild, RecordBuild);
    }
    void TearDown() override {
        SetPlacementKeyStateForTest(nullptr);
        ResetCommandHandlersForTest();
        ClearCommandQueue();
        StringsShutdown();
        ResetPlayers();
        GameDataThingTest::TearDown();
    }

    void Paint(int x0, int y0, int x1, int y1, int terrain) {
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y) {
                game_->SetTerrainAndHeight(x, y, terrain, 10);
                game_->SetTileSlope(0, x, y);
                game_->SetTileExplored(0, x, y);
            }
        }
    }

    Colony* MakeColony(uint8_t owner, int tile_x, int tile_y) {
        Colony* colony = Make<Colony>(kKindColony, owner, tile_x * kTileUnits, tile_y * kTileUnits);
        CommodityStore* store = Make<CommodityStore>(kKindStore, owner, tile_x * kTileUnits,
                                                     tile_y * kTileUnits, colony->GetId());
        colony->storeId = store->GetId();
        Building* center = Make<Building>(kKindBuilding, owner, tile_x * kTileUnits,
                                          tile_y * kTileUnits, colony->GetId());
        center->buildingType = kCityCenter;
        center->level = 1;
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 2; ++j)
                SetTileOccupied(tile_x + i, tile_y + j);
        }
        return colony;
    }

    static void SetStore(Colony* colony, int32_t amount) {
        for (int32_t& a : colony->GetStore()->amounts)
            a = amount;
    }

    // Mode 1 for player 0's colony with a reason.
    int Check(int type, int x, int y, std::string* reason) {
        return game_->RequestBuilding(1, reason, 0, colony_->GetId(), type, PackTile(x, y), 1);
    }

    GameData* game_ = nullptr;
    Colony* colony_ = nullptr;
};

TEST_F(PlacementTest, FindBuildingAtCoversTheFootprint) {
    Building* center = colony_->GetCenterBuilding();
    EXPECT_EQ(FindBuildingAt(27, 20), center);
    EXPECT_EQ(FindBuildingAt(28, 21), center);
    EXPECT_EQ(FindBuildingAt(29, 20), nullptr);
    EXPECT_EQ(FindBuildingAt(26, 20), nullptr);
    EXPECT_EQ(game_->FindBuildingIdAt(28, 20), center->GetId());
    EXPECT_EQ(game_->FindBuildingIdAt(27, 22), kNoThing);
}

TEST_F(PlacementTest, PackedTilesAndTheNoTile) {
    EXPECT_EQ(PackTile(3, 5), 0x00050003u);
    EXPECT_EQ(PackedTileX(PackTile(300, 7)), 300);
    EXPECT_EQ(PackedTileY(PackTile(300, 7)), 7);
    EXPECT_TRUE(IsNoTile(kNoTile));
    EXPECT_TRUE(IsNoTile(PackTile(-1, 4)));
    EXPECT_FALSE(IsNoTile(PackTile(0, 0)));
}

// Each site refusal of a farm at (27, 22) (footprint 27..28 x 22..23),
// brought about by one change to the tile (28, 23) or the request.
TEST_F(PlacementTest, EverySiteRefusalOfABuildingIsReachable) {
    std::string reason;
    ASSERT_EQ(Check(kFarm, 27, 22, &reason), 0) << reason;

    struct Case {
        const char* expected;
        void (*change)(GameData*);
        int x;
        int y;
    };
    const Case cases[] = {
        {"CB0e", [](GameData*) {}, 27, 24},  // row 25 lies 5 tiles south of the centre
        {"Apb4", [](GameData* g) { g->SetTileSlope(3, 28, 23); }, 27, 22},
        {"Apb5", [](GameData* g) { g->GetTile(28, 23)->explored = 0; }, 27, 22},
        {"Apb3", [](GameData* g) { g->SetTerrainAndHeight(28, 23, kTerrainLake, 10); }, 27, 22},
        {"Apb6", [](GameData*) { SetTileOccupied(28, 23); }, 27, 22},
    };
    for (const Case& c : cases) {
        c.change(game_);
        reason.clear();
        EXPECT_EQ(Check(kFarm, c.x, c.y, &reason), 1) << c.expected;
        EXPECT_EQ(reason, c.expected);
        // Undo: repaint the tile as flat, explored, free land.
        Paint(28, 23, 28, 23, kTerrainLand);
        ClearTileOccupied(28, 23);
    }
}

TEST_F(PlacementTest, WestAndNorthOfTheCentreCountOneTileFurther) {
    // Radius 4 around (27, 20): x = 31 is in reach east, x = 23 not west.
    EXPECT_EQ(colony_->GetMaxBuildingDist(), 4);
    EXPECT_EQ(colony_->IsWithinBuildingDist(31, 20), 1);
    EXPECT_EQ(colony_->IsWithinBuildingDist(23, 20), 0);
    EXPECT_EQ(colony_->IsWithinBuildingDist(27, 24), 1);
    EXPECT_EQ(colony_->IsWithinBuildingDist(27, 16), 0);
}

TEST_F(PlacementTest, ANativeOwnerBuildsOnUnexploredTiles) {
    game_->GetTile(10, 40)->explored = 0;
    std::string reason;
    EXPECT_EQ(game_->RequestBuilding(1, &reason, kOwnerNatives, kNoThing, kCityCenter,
                                     PackTile(10, 40), 1),
              0);
    EXPECT_EQ(game_->RequestBuilding(1, &reason, 0, kNoThing, kCityCenter, PackTile(10, 40), 1), 1);
    EXPECT_EQ(reason, "Apb5");
}

TEST_F(PlacementTest, DockSitesNeedWaterAndAShore) {
    std::string reason;
    // Footprint 30..31 x 20..21 in the sea, land in column 29 beside it.
    EXPECT_EQ(Check(kDock, 30, 20, &reason), 0) << reason;
    // On land.
    EXPECT_EQ(Check(kDock, 28, 22, &reason), 1);
    EXPECT_EQ(reason, "CB09");
    // Open sea: column 29 flooded, land only at the block's corner (29, 19).
    Paint(29, 20, 29, 23, kTerrainSea);
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(Check(kDock, 30, 20, &reason), 1);
    EXPECT_EQ(reason, "CB0f");
    EXPECT_EQ(AnomalyCount, before + 1);
    EXPECT_EQ(CountShoreTiles(30, 20, 2, 2), 0);
    // A footprint on flowing water is its own shore.
    Paint(30, 20, 31, 21, kTerrainFlowing);
    EXPECT_EQ(Check(kDock, 30, 20, &reason), 0) << reason;
}

TEST_F(PlacementTest, ColonyAndTypeRefusals) {
    std::string reason;
    uint32_t before = AnomalyCount;
    EXPECT_EQ(game_->RequestBuilding(1, &reason, 0, 123456, kFarm, PackTile(27, 22), 1), 1);
    EXPECT_EQ(reason, "CB10");
    // Without a tile the site is skipped; the colony is still checked.
    EXPECT_EQ(game_->RequestBuilding(1, &reason, 0, 123456, kFarm, kNoTile, 1), 1);
    EXPECT_EQ(reason, "CB10");
    EXPECT_GT(AnomalyCount, before);
    // Another player's colony is not his to build in.
    EXPECT_EQ(game_->RequestBuilding(1, &reason, 1, colony_->GetId(), kFarm, PackTile(27, 22), 1),
              1);
    EXPECT_EQ(reason, "CB10");
    // A type without a row: refused, counted, no text.
    before = AnomalyCount;
    EXPECT_EQ(Check(12, 27, 22, &reason), 1);
    EXPECT_EQ(reason, "");
    EXPECT_EQ(AnomalyCount, before + 1);
    // A colony whose store is gone.
    colony_->storeId = 99999;
    before = AnomalyCount;
    EXPECT_EQ(Check(kFarm, 27, 22, &reason), 1);
    EXPECT_GT(AnomalyCount, before);
}

TEST_F(PlacementTest, AnyTypeNeedsOneAffordableType) {
    std::snprintf(colony_->name, sizeof(colony_->name), "Avalon");
    std::string reason;
    EXPECT_EQ(Check(kAnyBuildingType, 27, 22, &reason), 0);
    // The level-1 City Center of the data set costs nothing, so an empty
    // store affords it; with a price on it, nothing is affordable.
    SetStore(colony_, 0);
    EXPECT_EQ(Check(kAnyBuildingType, 27, 22, &reason), 0);
    GetBuildingTypes(TypeTable::Nations)[FindBuildingType(kCityCenter, 1)].cost[kGold] = 5;
    EXPECT_EQ(Check(kAnyBuildingType, 27, 22, &reason), 1);
    EXPECT_EQ(reason, "Apb1(Avalon)");
    // One affordable type is enough.
    colony_->GetStore()->amounts[kGold] = 5;
    EXPECT_EQ(game_->RequestBuilding(1, &reason, 0, colony_->GetId(), kAnyBuildingType, kNoTile, 1),
              0);
}

TEST_F(PlacementTest, CostsAreCheckedOnlyWithABuffer) {
    SetStore(colony_, 0);
    colony_->GetStore()->amounts[kWoods] = 5;
    std::string reason;
    EXPECT_EQ(Check(kFarm, 27, 22, &reason), 1);
    const int modifier = GetSiteProductionModifier(27, 22, kFarm, 0);
    ASSERT_EQ(reason.rfind("CB18(30 Gold, 15 Woods.|", 0), 0u) << reason;
    EXPECT_NE(reason.find("30 Gold, 20 Woods"), std::string::npos) << reason;
    EXPECT_NE(reason.find(std::to_string(modifier)), std::string::npos) << reason;
    EXPECT_EQ(Check(kFarm, 27, 22, nullptr), 0);
    // Mode 2 checks with a buffer and refuses.
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(game_->RequestBuilding(2, nullptr, 0, colony_->GetId(), kFarm, PackTile(27, 22), 1),
              -1);
    EXPECT_EQ(AnomalyCount, before + 2);
    EXPECT_EQ(g_builds, 0);
}

TEST_F(PlacementTest, CheckBuildingCostsListsTheShortfalls) {
    SetStore(colony_, 0);
    colony_->GetStore()->amounts[kGold] = 10;
    std::string missing = "old";
    EXPECT_EQ(CheckBuildingCosts(&missing, kDock, 1, colony_->GetId()), 0);
    EXPECT_EQ(missing, "30 Gold, 40 Woods.");
    SetStore(colony_, 40);
    EXPECT_EQ(CheckBuildingCosts(&missing, kDock, 1, colony_->GetId()), 1);
    EXPECT_EQ(missing, "");
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(CheckBuildingCosts(&missing, kDock, 1, 4242), 0);
    EXPECT_EQ(AnomalyCount, before + 1);
}

// The information text: which of the four forms the modifier, the detail
// flag and the labor demand choose.
TEST_F(PlacementTest, InformationTextFollowsTheSiteModifier) {
    std::string reason;
    // A non-resource building always gets the short form.
    EXPECT_EQ(Check(kDock, 30, 20, &reason), 0);
    EXPECT_EQ(reason.rfind("CB13(40 Gold, 40 Woods|20|", 0), 0u) << reason;
    // A farm with a modifier of 0 or more and detail.
    const int farm = GetSiteProductionModifier(27, 22, kFarm, 0);
    ASSERT_GE(farm, 0);
    EXPECT_EQ(Check(kFarm, 27, 22, &reason), 0);
    EXPECT_EQ(reason.rfind("CB12(30 Gold, 20 Woods|20|", 0), 0u) << reason;
    EXPECT_EQ(game_->RequestBuilding(1, &reason, 0, colony_->GetId(), kFarm, PackTile(27, 22), 0),
              0);
    EXPECT_EQ(reason.rfind("CB13(", 0), 0u) << reason;
    // A poor farm site (every terrain weighs -1): the long form with the
    // modifier with detail, the short form without.
    for (int c = 0; c < kModifierColumns; ++c)
        GetProductionModifiers()[kFarm * kModifierStride + c] = static_cast<uint8_t>(-1);
    Paint(26, 21, 29, 24, kTerrainSea);
    Paint(27, 22, 28, 23, kTerrainLand);
    const int poor = GetSiteProductionModifier(27, 22, kFarm, 0);
    ASSERT_LT(poor, 0);
    ASSERT_GT(poor, -100);
    EXPECT_EQ(Check(kFarm, 27, 22, &reason), 0);
    EXPECT_EQ(reason.rfind("Cb12(30 Gold, 20 Woods|20|", 0), 0u) << reason;
    EXPECT_NE(reason.find("|" + std::to_string(poor) + ")"), std::string::npos) << reason;
    EXPECT_EQ(game_->RequestBuilding(1, &reason, 0, colony_->GetId(), kFarm, PackTile(27, 22), 0),
              0);
    EXPECT_EQ(reason.rfind("CB13(", 0), 0u) << reason;
    // A gold mine on land without mountains is a useless site (-100 or
    // less): the cost list and the modifier only.
    const int gold = GetSiteProductionModifier(27, 22, kGoldMine, 0);
    ASSERT_LE(gold, -100);
    EXPECT_EQ(Check(kGoldMine, 27, 22, &reason), 0);
    EXPECT_EQ(reason, "CB15(40 Gold, 30 Woods|" + std::to_string(gold) + ")");
}

TEST_F(PlacementTest, ModeTwoAppendsTheBuildCommand) {
    size_t size = 0;
    const int32_t before_id = game_->GetThingIdCounters(&size)[0];
    std::string reason;
    const int32_t id =
        game_->RequestBuilding(2, &reason, 0, colony_->GetId(), kFarm, PackTile(27, 22), 1);
    ASSERT_GE(id, 0);
    EXPECT_EQ(id, before_id);
    ASSERT_EQ(g_builds, 1);
    EXPECT_EQ(g_last_build[0], kCommandBuild);
    EXPECT_EQ(ReadS32(g_last_build + 4), colony_->GetId());
    EXPECT_EQ(ReadU16(g_last_build + 8), kFarm);
    EXPECT_EQ(ReadS32(g_last_build + 10), id);
    EXPECT_EQ(ReadU16(g_last_build + 14), 27 * kTileUnits);
    EXPECT_EQ(ReadU16(g_last_build + 16), 22 * kTileUnits);
    // "Any type" and the no-tile value are never placed.
    EXPECT_EQ(game_->RequestBuilding(2, nullptr, 0, colony_->GetId(), kAnyBuildingType,
                                     PackTile(27, 22), 1),
              -1);
    EXPECT_EQ(game_->RequestBuilding(2, nullptr, 0, colony_->GetId(), kFarm, kNoTile, 1), -1);
    EXPECT_EQ(g_builds, 1);
}

TEST_F(PlacementTest, LocationCheckMeasuresTheFootprintCorners) {
    // Radius 4 around (27, 20): a farm at (27, 23) reaches row 24 (4 south),
    // one at (27, 24) row 25; one at (23, 20) starts 4 west of the centre's
    // near column.
    std::string reason = "kept";
    EXPECT_EQ(game_->CheckBuildingLocation(&reason, colony_, kFarm, PackTile(27, 23)), 0);
    EXPECT_EQ(game_->CheckBuildingLocation(&reason, colony_, kFarm, PackTile(27, 24)), 1);
    EXPECT_EQ(game_->CheckBuildingLocation(&reason, colony_, kFarm, PackTile(24, 20)), 0);
    EXPECT_EQ(game_->CheckBuildingLocation(&reason, colony_, kFarm, PackTile(23, 20)), 1);
    EXPECT_EQ(reason, "kept");
}

TEST_F(PlacementTest, LocationCheckRefusals) {
    std::string reason;
    EXPECT_EQ(game_->CheckBuildingLocation(&reason, colony_, kFarm, PackTile(27, 22)), 0);
    EXPECT_EQ(game_->CheckBuildingLocation(&reason, colony_, kDock, PackTile(30, 20)), 0);
    // Water under a farm, land under a dock.
    EXPECT_EQ(game_->CheckBuildingLocation(&reason, colony_, kFarm, PackTile(29, 22)), 1);
    EXPECT_EQ(reason, "Apb3");
    EXPECT_EQ(game_->CheckBuildingLocation(&reason, colony_, kDock, PackTile(28, 22)), 1);
    EXPECT_EQ(reason, "CB0d");
    Paint(29, 20, 29, 23, kTerrainSea);
    EXPECT_EQ(game_->CheckBuildingLocation(&reason, colony_, kDock, PackTile(30, 20)), 1);
    EXPECT_EQ(reason, "CB0a");
    // Footprints of 3 or more tiles also have their tiles checked.
    BuildingType* farm_row = &GetBuildingTypes(TypeTable::Nations)[FindBuildingType(kFarm, 1)];
    farm_row->width = 3;
    EXPECT_EQ(game_->CheckBuildingLocation(&reason, colony_, kFarm, PackTile(25, 22)), 0) << reason;
    game_->SetTileSlope(2, 26, 23);
    EXPECT_EQ(game_->CheckBuildingLocation(&reason, colony_, kFarm, PackTile(25, 22)), 1);
    EXPECT_EQ(reason, "Apb4");
    game_->SetTileSlope(0, 26, 23);
    game_->GetTile(26, 23)->explored = 0;
    EXPECT_EQ(game_->CheckBuildingLocation(&reason, colony_, kFarm, PackTile(25, 22)), 1);
    EXPECT_EQ(reason, "Apb5");
    game_->SetTileExplored(0, 26, 23);
    SetTileOccupied(26, 23);
    EXPECT_EQ(game_->CheckBuildingLocation(&reason, colony_, kFarm, PackTile(25, 22)), 1);
    EXPECT_EQ(reason, "Apb6");
    // A type without a row.
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(game_->CheckBuildingLocation(&reason, colony_, 12, PackTile(25, 22)), 1);
    EXPECT_EQ(AnomalyCount, before + 1);
}

TEST_F(PlacementTest, LocationCheckWithoutAColonyIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // FatalError writes to standard output; the death test reads
            // standard error.
            std::fflush(stdout);
            stdout = stderr;
            game_->CheckBuildingLocation(nullptr, nullptr, kFarm, PackTile(27, 22));
        },
        ::testing::ExitedWithCode(16), "ERROR 16:NULL Colony in CBL");
}

TEST_F(PlacementTest, ExplainBuildingSite) {
    std::string text;
    struct Case {
        int type;
        int x;
        int y;
        const char* expected;
    };
    Paint(33, 20, 34, 21, kTerrainLake);
    game_->GetTile(25, 25)->explored = 0;
    const Case cases[] = {
        {kFarm, 27, 40, "CB07"},  // beyond even level 4 (radius 7)
        {kFarm, 24, 24, "CB08"},  // (25, 25) unexplored
        {kFarm, 27, 20, "Apb6"},  // on the City Center
        {kFarm, 29, 22, "Apb3"},  // half in the sea
        {kDock, 28, 22, "CB09"},  // a dock on land
        {kDock, 33, 20, "CB09"},  // a dock on a lake
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExplainBuildingSite(&text, colony_, c.type, PackTile(c.x, c.y)), 1);
        EXPECT_EQ(text, c.expected) << c.x << "," << c.y;
    }
    // A farm at (27, 24) needs a level-2 centre (radius 5).
    const int modifier = GetSiteProductionModifier(27, 24, kFarm, NoPlayerId());
    EXPECT_EQ(ExplainBuildingSite(&text, colony_, kFarm, PackTile(27, 24)), 1);
    EXPECT_EQ(text, "CB0b(2|" + std::to_string(modifier) + "|CB06)");
    Paint(29, 20, 29, 23, kTerrainSea);
    EXPECT_EQ(ExplainBuildingSite(&text, colony_, kDock, PackTile(30, 20)), 1);
    EXPECT_EQ(text, "CB0a");
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(ExplainBuildingSite(&text, nullptr, kFarm, PackTile(27, 24)), 0);
    EXPECT_EQ(AnomalyCount, before + 1);
}

TEST_F(PlacementTest, HeldKeysReplaceTheReason) {
    std::string reason;
    g_keys = platform::kShiftCtrl;
    EXPECT_EQ(Check(kFarm, 27, 24, &reason), 1);
    const int modifier = GetSiteProductionModifier(27, 24, kFarm, 0);
    EXPECT_EQ(reason, "27,24 chk=0 mod = " + std::to_string(modifier));
    EXPECT_EQ(Check(kFarm, 27, 22, &reason), 0);
    EXPECT_EQ(reason.rfind("27,22 chk=1 mod = ", 0), 0u) << reason;
    g_keys = platform::kShiftLeft;
    EXPECT_EQ(Check(kFarm, 27, 24, &reason), 1);
    EXPECT_EQ(reason.rfind("CB0b(2|", 0), 0u) << reason;
    // Without a colony there is nothing to measure.
    g_keys = platform::kShiftCtrl;
    EXPECT_EQ(game_->RequestBuilding(1, &reason, 0, kNoThing, kCityCenter, PackTile(10, 10), 1), 0);
    EXPECT_EQ(reason.rfind("10,10 chk=-1 mod = ", 0), 0u) << reason;
}

TEST_F(PlacementTest, ReasonsGrowPastAnyFixedSize) {
    const std::string long_text(5000, 'x');
    const std::string out = FormatReason("[%s]", long_text.c_str());
    EXPECT_EQ(out, "[" + long_text + "]");
    EXPECT_EQ(FormatReason("%d,%d", 3, -4), "3,-4");
}

}  // namespace
}  // namespace vantor
