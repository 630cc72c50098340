/*
 * Checks route lengths, trade limits, village friendship and confrontation, and the count of trade
 * orders on a map built by hand for each test. The fixture clears the map to land and marks it
 * explored for player 0 only; tests then paint sea strips, place colonies, docks and villages, and
 * compare the answers with worked numbers. Some answers follow the owner's knowledge and others
 * the current player, so SetUp makes player 0 current and tests that need another view switch it
 * themselves.
 */
#include "objects/colony_routes.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "objects/building.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_test_support.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

// A cleared map (all land) that player 0 has explored everywhere.
class ColonyRoutesTest : public GameDataThingTest {
  protected:
    void SetUp() override {
        GameDataThingTest::SetUp();
        game_ = GetGameData();
        game_->ClearMap();
        // Exploration is kept per player, so colonies of other players start out knowing no tiles
        // and find no routes.
        for (int x = 0; x < kMapSide; ++x)
            for (int y = 0; y < kMapSide; ++y)
                game_->SetTileExplored(0, x, y);
        ResetPlayers();
        ClearCommandQueue();
        SetCurrentPlayer(0);
    }
    void TearDown() override {
        ResetPlayers();
        GameDataThingTest::TearDown();
    }

    // The level is set on the City Center, not on the colony, and the tests expect the colony's
    // own level, and the limits built on it, to follow.
    Colony* MakeColony(int owner, int tile_x, int tile_y, int level = 1) {
        auto* colony = Make<Colony>(kKindColony, static_cast<uint8_t>(owner), tile_x * kTileUnits,
                                    tile_y * kTileUnits);
        auto* center = Make<Building>(kKindBuilding, static_cast<uint8_t>(owner),
                                      tile_x * kTileUnits, tile_y * kTileUnits, colony->GetId());
        center->buildingType = kCityCenter;
        center->level = static_cast<uint8_t>(level);
        return colony;
    }
    // The dock belongs to the colony through the container id, not by being near it, so tests may
    // put it many tiles away.
    Building* MakeDock(Colony* colony, int tile_x, int tile_y, int level = 1) {
        auto* dock = Make<Building>(kKindBuilding, colony->owner, tile_x * kTileUnits,
                                    tile_y * kTileUnits, colony->GetId());
        dock->buildingType = kDock;
        dock->level = static_cast<uint8_t>(level);
        return dock;
    }
    NativeVillage* MakeVillage(int tile_x, int tile_y, int population = 6) {
        auto* village = Make<NativeVillage>(kKindColony, kOwnerNatives, tile_x * kTileUnits,
                                            tile_y * kTileUnits);
        village->population = static_cast<uint8_t>(population);
        return village;
    }
    // A sea strip across the whole map at columns x0..x1.
    void PaintSea(int x0, int x1) {
        // Both end columns are painted, and over the full height of the map, so PaintSea(100, 110)
        // leaves no land passage through its 11 columns.
        for (int x = x0; x <= x1; ++x)
            for (int y = 0; y < kMapSide; ++y)
                game_->SetTileTerrain(kTerrainSea, x, y);
    }

    GameData* game_ = nullptr;
};

TEST_F(ColonyRoutesTest, LandRouteOnOneIsland) {
    Colony* a = MakeColony(0, 50, 50);
    Colony* b = MakeColony(0, 53, 50);
    // 3 tiles x 64.
    EXPECT_EQ(a->GetLandRouteTo(b), 192);
    EXPECT_EQ(a->GetSeaRouteTo(b), -1);  // no docks
    EXPECT_EQ(a->GetRouteTo(b), 192);
}

TEST_F(ColonyRoutesTest, SeaRouteBetweenIslands) {
    PaintSea(100, 110);
    Colony* a = MakeColony(0, 95, 50);
    Colony* b = MakeColony(0, 115, 50);
    MakeDock(a, 100, 50);  // docks stand on water
    MakeDock(b, 110, 50);
    // The strip lies between the colonies, so the sea is the only way and GetRouteTo must pass
    // over the land's -1.
    EXPECT_EQ(a->GetLandRouteTo(b), -1);
    EXPECT_EQ(a->GetSeaRouteTo(b), 320);  // 10 tiles apart: 5 x 64
    EXPECT_EQ(a->GetRouteTo(b), 320);
}

TEST_F(ColonyRoutesTest, RoutesNeedExploredTiles) {
    Colony* a = MakeColony(1, 50, 50);  // player 1 has explored nothing
    Colony* b = MakeColony(1, 53, 50);
    // The same layout as the one-island test, but the owner knows none of the tiles, so only
    // exploration can explain the -1.
    EXPECT_EQ(a->GetLandRouteTo(b), -1);
    EXPECT_EQ(a->GetRouteTo(b), -1);
}

TEST_F(ColonyRoutesTest, ShorterSeaRouteAndTiesGoToTheSea) {
    // Land 8 tiles (512); the docks are 16 apart by water (512): a tie.
    PaintSea(0, 5);
    Colony* a = MakeColony(0, 20, 50);
    Colony* b = MakeColony(0, 28, 50);
    Building* dock_a = MakeDock(a, 5, 42);
    MakeDock(b, 5, 58);
    EXPECT_EQ(a->GetLandRouteTo(b), 512);
    EXPECT_EQ(a->GetSeaRouteTo(b), 512);
    EXPECT_EQ(a->GetRouteTo(b), 512);
    // Positions keep the map units in the upper 16 bits, hence the factor 65536. The docks are
    // then 58 - 46 = 12 tiles apart, and 12 / 2 x 64 = 384 beats the land's 512.
    dock_a->y = 46 * kTileUnits * 65536;  // now 12 apart by water: 384
    EXPECT_EQ(a->GetRouteTo(b), 384);
}

TEST_F(ColonyRoutesTest, SeaRouteToTheStart) {
    PaintSea(0, 10);
    Colony* a = MakeColony(0, 20, 50);
    // The extra 64 puts the start in the middle of its tile; the division by 128 drops it again,
    // leaving tile (5, 50).
    SetPlayerStartPosition(0, 5 * kTileUnits + 64, 50 * kTileUnits + 64);
    EXPECT_EQ(a->GetSeaRouteToStart(), -1);  // no dock
    MakeDock(a, 10, 50);
    EXPECT_EQ(a->GetSeaRouteToStart(), 5 * 64);
    // Water the player has not explored does not connect.
    game_->GetTile(7, 50)->explored = 0;
    game_->GetTile(7, 49)->explored = 0;
    game_->GetTile(7, 51)->explored = 0;
    // The path now has to bend, but the length stays 320 because it is measured in a straight line
    // from dock to start.
    EXPECT_EQ(a->GetSeaRouteToStart(), 5 * 64);  // round the gap
    // Hiding the full column closes the way round as well.
    for (int y = 0; y < kMapSide; ++y)
        game_->GetTile(7, y)->explored = 0;
    EXPECT_EQ(a->GetSeaRouteToStart(), -1);
}

// The distance is in map units along x, with the expected results of both delivery methods beside
// it.
struct DeliveryCase {
    int32_t distance;
    int32_t turns;
    int32_t legs_squared;
};

class DeliveryTest : public ColonyRoutesTest, public testing::WithParamInterface<DeliveryCase> {};

TEST_P(DeliveryTest, TurnsAndLegs) {
    auto* a = Make<Colony>(kKindColony, 0, 1000, 1000);
    // Only x differs, so the root is exact and the borders can be hit to the unit.
    auto* b = Make<Colony>(kKindColony, 0, 1000 + GetParam().distance, 1000);
    EXPECT_EQ(a->GetDeliveryTurnsTo(b), GetParam().turns);
    EXPECT_EQ(a->GetLegsSquaredTo(b), GetParam().legs_squared);
}

// 1919 and 1920 straddle the first turn border. 5760 is 3 full turns plus 1, and 4.5 legs cut to
// 4, squared to 16.
INSTANTIATE_TEST_SUITE_P(Distances, DeliveryTest,
                         testing::Values(DeliveryCase{0, 1, 0}, DeliveryCase{1919, 1, 1},
                                         DeliveryCase{1920, 2, 1}, DeliveryCase{2560, 2, 4},
                                         DeliveryCase{5760, 4, 16}));

TEST_F(ColonyRoutesTest, TradeSlotsAndAmountLimit) {
    Colony* colony = MakeColony(0, 50, 50, 3);
    MakeDock(colony, 52, 50, 1);
    MakeDock(colony, 53, 50, 3);
    // Level 3 plus 2 from the level 3 dock; the level 1 dock adds nothing.
    EXPECT_EQ(colony->GetTradeSlots(), 5);
    // Two steps from the colony's level and two from the docks: 10 + 10 x 4.
    EXPECT_EQ(colony->GetTradeAmountLimit(), 50);
    EXPECT_EQ(colony->CountLevel0Docks(), 0);
    MakeDock(colony, 54, 50, 0);
    EXPECT_EQ(colony->CountLevel0Docks(), 1);
    // The level 0 dock must neither add a slot nor take one away.
    EXPECT_EQ(colony->GetTradeSlots(), 5);
    Colony* small = MakeColony(0, 80, 50, 1);
    EXPECT_EQ(small->GetTradeSlots(), 1);
    EXPECT_EQ(small->GetTradeAmountLimit(), 10);
}

TEST_F(ColonyRoutesTest, FriendlyVillages) {
    Colony* colony = MakeColony(0, 50, 50);  // radius 4: friends within 24 tiles
    NativeVillage* near = MakeVillage(55, 50);
    NativeVillage* far = MakeVillage(80, 50);
    // One point below friendship, while the other village is friendly enough but 30 tiles away, so
    // each fails for a different reason.
    near->attitude[0] = 119;
    far->attitude[0] = 200;
    EXPECT_EQ(colony->CountFriendlyVillages(), 0);
    near->attitude[0] = 120;
    EXPECT_EQ(colony->CountFriendlyVillages(), 1);
    // Now 20 tiles away, inside the limit of 24.
    far->x = 70 * kTileUnits * 65536;
    EXPECT_EQ(colony->CountFriendlyVillages(), 2);
    // Unexplored village tiles do not count.
    game_->GetTile(70, 50)->explored = 0;
    EXPECT_EQ(colony->CountFriendlyVillages(), 1);
}

TEST_F(ColonyRoutesTest, FederatedVillagesCountTwiceForANativeNation) {
    SetPlayerNationType(2, kNativeNationType);
    Colony* colony = MakeColony(2, 50, 50);
    NativeVillage* federated = MakeVillage(200, 200);  // far, unexplored, hostile
    federated->villageFlags = kVillageFederated;
    MakeVillage(52, 50);  // not federated, unexplored for player 2
    // The 2 comes from the federated village alone, in spite of its distance; the near one fails
    // because player 2 has not explored its tile.
    EXPECT_EQ(colony->CountFriendlyVillages(), 2);
    // The mother country's forces are nobody's friends.
    Colony* crown = MakeColony(kOwnerCrown, 60, 60);
    // The crown's owner number lies outside the attitude table, so no village is looked up for it.
    EXPECT_EQ(crown->CountFriendlyVillages(), 0);
}

TEST_F(ColonyRoutesTest, VillagesConfrontLandUnitsAtFullStrength) {
    NativeVillage* village = MakeVillage(50, 50, 6);  // radius 4
    // 4 + 2 equals the population of 6, the full strength a confrontation needs.
    village->warriors[0] = 4;
    village->warriors[1] = 2;
    // 99 is the highest attitude that still allows a confrontation; 100 further down is peaceful.
    village->attitude[0] = 99;
    auto* soldier = Make<Unit>(kKindUnit, 0, 51 * kTileUnits, 50 * kTileUnits);
    soldier->unitClass = 3;
    auto* ship = Make<Unit>(kKindUnit, 0, 51 * kTileUnits, 50 * kTileUnits);
    ship->unitClass = kUnitClassShip;
    EXPECT_EQ(village->ConfrontsIntruder(soldier, 0, 0), 1);
    EXPECT_EQ(village->ConfrontsIntruder(ship, 0, 0), 0);
    // The tile passed in replaces the soldier's own, which is still inside the radius.
    EXPECT_EQ(village->ConfrontsIntruder(soldier, 70, 70), 0);  // a tile outside its radius
    EXPECT_EQ(village->ConfrontsIntruder(soldier, 52, 51), 1);
    village->attitude[0] = 100;
    EXPECT_EQ(village->ConfrontsIntruder(soldier, 0, 0), 0);
    // The attitude is put back to hostile so that the missing warrior is the only thing left to
    // stop the confrontation.
    village->attitude[0] = 0;
    village->warriors[1] = 1;
    EXPECT_EQ(village->ConfrontsIntruder(soldier, 0, 0), 0);
    village->warriors[1] = 2;
    soldier->owner = kOwnerCrown;
    EXPECT_EQ(village->ConfrontsIntruder(soldier, 0, 0), 0);
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(village->ConfrontsIntruder(nullptr, 0, 0), 0);
    EXPECT_EQ(AnomalyCount, before + 1);
    // A colony that is no village answers the same call with 0.
    EXPECT_EQ(MakeColony(0, 10, 10)->ConfrontsIntruder(soldier, 0, 0), 0);
}

TEST_F(ColonyRoutesTest, NearestColonyOfTheCurrentPlayer) {
    NativeVillage* village = MakeVillage(50, 50);
    EXPECT_EQ(village->FindNearestColony(), nullptr);
    // The closest colony of them all, but it belongs to player 1 and must be passed over while
    // player 0 is current.
    MakeColony(1, 51, 50);
    Colony* farther = MakeColony(0, 62, 50);
    // 10 columns and 2 rows away, about 10.2 tiles, against 12 for the colony made before it, so
    // distance has to outweigh list order.
    Colony* nearer = MakeColony(0, 40, 52);
    MakeColony(0, 40, 48);  // as near: the first wins
    EXPECT_EQ(village->FindNearestColony(), nearer);
    SetCurrentPlayer(1);
    EXPECT_NE(village->FindNearestColony(), farther);
    EXPECT_EQ(village->FindNearestColony()->owner, 1);
}

TEST_F(ColonyRoutesTest, QueuedTradeOrdersTakeSlots) {
    Colony* colony = MakeColony(0, 50, 50);
    Colony* other = MakeColony(0, 60, 50);
    // Writes only the fields the count reads: the partner at byte 4, the issuing colony at 20 and
    // the kind at 80.
    auto order = [](int player, int32_t colony_id, int32_t kind, int32_t partner) {
        CommandBuilder builder(kCommandTradeOrder, player);
        builder.S32(4, partner).S32(20, colony_id).S32(80, kind);
        return builder;
    };
    CommandBuilder sale = order(0, colony->GetId(), 5, 0);
    CommandBuilder response = order(0, colony->GetId(), 3, 4);
    CommandBuilder distribution = order(0, other->GetId(), 7, colony->GetId());
    CommandBuilder foreign = order(1, colony->GetId(), 5, 0);
    for (CommandBuilder* command : {&sale, &response, &distribution, &foreign})
        ASSERT_EQ(AppendRawCommands(command->data(), command->size()), 0);
    // The sale, the response, which counts because it is queued, and the distribution sent to this
    // colony. The fourth order belongs to player 1.
    EXPECT_EQ(colony->CountTradeOrdersInUse(), 3);
    // The distribution also takes a slot at the colony that issues it.
    EXPECT_EQ(other->CountTradeOrdersInUse(), 1);
    SetCurrentPlayer(1);
    // The same queue seen by player 1 holds only that player's own order.
    EXPECT_EQ(colony->CountTradeOrdersInUse(), 1);
}

TEST_F(ColonyRoutesTest, MissingThingsAnswerSafely) {
    Colony* colony = MakeColony(0, 50, 50);
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(colony->GetDeliveryTurnsTo(nullptr), 0);
    EXPECT_EQ(colony->GetLegsSquaredTo(nullptr), 0);
    EXPECT_EQ(colony->GetLandRouteTo(nullptr), -1);
    EXPECT_EQ(colony->GetSeaRouteTo(nullptr), -1);
    // With both routes at -1 the combined route is -1 too.
    EXPECT_EQ(colony->GetRouteTo(nullptr), -1);
    // Asks only for a rise, since GetRouteTo passes the null to both route methods and so counts
    // more than once.
    EXPECT_GT(AnomalyCount, before);
}

}  // namespace
}  // namespace vantor
