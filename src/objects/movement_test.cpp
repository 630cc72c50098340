/*
 * Checks the movement functions on single terrain bytes first, then on a map built for each test.
 * The map tests share a fixture that clears the map, the explore notes and the explored area, and
 * fills the cost table so that one movement class, the ship's, crosses water and the others cross
 * land. A test paints terrain, marks tiles explored and places units, then reads the outcome from
 * the return value, the unit's destination or the recorded notices. Scoring a tile depends on
 * notes that an earlier nearby pick took, so the order of those calls matters.
 */
#include "objects/movement.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "base/guard.hpp"
#include "base/random.hpp"
#include "objects/current_player.hpp"
#include "objects/explored_area.hpp"
#include "objects/game_data.hpp"
#include "objects/recording_notices.hpp"
#include "objects/thing.hpp"
#include "objects/thing_test_support.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "objects/unit.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

// Dividing the result by kTileUnits gives the tile back, which the tests use to turn a destination
// into tile numbers.
int32_t Centre(int tile) {
    return tile * kTileUnits + 64;
}

// --- movement codes ---

TEST(MovementCodeTest, EveryTerrainClassAndSubType) {
    struct Case {
        int dx, dy, terrain, code;
    };
    // A terrain byte is the class plus 8 times the sub-type: 4 + 40 is land of sub-type 5 and
    // gives code 11. Sub-types 0 and 1 of land share code 8, and sub-type 6 (+ 48) is the frozen
    // form of the three water classes.
    const Case cases[] = {
        {0, 0, 1, kMoveCodeSea},
        {0, 0, 1 + 48, kMoveCodeFrozenSea},
        {0, 0, 2, kMoveCodeLake},
        {0, 0, 2 + 48, kMoveCodeFrozenLake},
        {0, 0, 3 + 48, kMoveCodeFrozenFlow},
        // East flow (sub-type 0): only the x component counts.
        {5, 9, 3, kMoveCodeWithFlow},
        {-5, 9, 3, kMoveCodeAgainstFlow},
        {0, 9, 3, kMoveCodeAcrossFlow},
        // South (8), west (16), north (24).
        {9, 3, 3 + 8, kMoveCodeWithFlow},
        {0, -3, 3 + 8, kMoveCodeAgainstFlow},
        {-1, 0, 3 + 16, kMoveCodeWithFlow},
        {1, 0, 3 + 16, kMoveCodeAgainstFlow},
        {0, -1, 3 + 24, kMoveCodeWithFlow},
        {0, 1, 3 + 24, kMoveCodeAgainstFlow},
        {1, 0, 3 + 24, kMoveCodeAcrossFlow},
        {0, 0, 4, 8},
        {0, 0, 4 + 8, 8},
        {0, 0, 4 + 16, 9},
        {0, 0, 4 + 24, 10},
        {0, 0, 4 + 40, 11},
        {0, 0, 4 + 48, 12},
        {0, 0, 6, 13},
        {0, 0, 6 + 16, 14},
        {0, 0, 6 + 24, 15},
        {0, 0, 6 + 40, 16},
        {0, 0, 6 + 48, 17},
        {0, 0, 0, kNoMovementCode},
        {0, 0, 5, kNoMovementCode},
        {0, 0, 7 + 8, kNoMovementCode},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetMovementCode(c.dx, c.dy, c.terrain), c.code)
            << c.dx << "," << c.dy << " terrain " << c.terrain;
    }
}

TEST(MovementCodeTest, AnUnknownFlowDirectionCountsAndCrosses) {
    const uint32_t before = AnomalyCount;
    // 3 + 32 is flowing water of sub-type 4, which is none of the four flow directions 0 to 3. The
    // counter is compared with its earlier value, so anomalies counted before this call do not
    // matter.
    EXPECT_EQ(GetMovementCode(1, 0, 3 + 32), kMoveCodeAcrossFlow);
    EXPECT_EQ(AnomalyCount, before + 1);
}

TEST(MovementCostTest, NoCodeAndClassesOutsideTheTableAreImpassable) {
    ClearTypeTables();
    uint8_t* costs = GetMovementCosts();
    // With 3 in every entry, an impassable answer below can come from the range checks alone and
    // not from the table.
    for (int i = 0; i < kMovementClasses * kMovementCodes; ++i)
        costs[i] = 3;
    EXPECT_EQ(GetMovementCost(0, 0, 0, kTerrainLand), 3);
    EXPECT_EQ(GetMovementCost(3, 0, 0, kTerrainLand), 3);
    EXPECT_EQ(GetMovementCost(0, 0, 0, 5), kImpassableMoveCost);
    EXPECT_EQ(GetMovementCost(0, 0, 0, kTerrainUnset), kImpassableMoveCost);
    EXPECT_EQ(GetMovementCost(-1, 0, 0, kTerrainLand), kImpassableMoveCost);
    // kMovementClasses is the first class past the end of the table.
    EXPECT_EQ(GetMovementCost(kMovementClasses, 0, 0, kTerrainLand), kImpassableMoveCost);
    EXPECT_EQ(GetMovementCost(1000, 0, 0, kTerrainLand), kImpassableMoveCost);
    ClearTypeTables();
}

TEST(DirectionVectorsTest, ForwardAndBothSides) {
    struct Case {
        int code, side, fx, fy, sx, sy;
    };
    // y grows southward, so north is (0, -1). Facing north, side 0 is west (-1, 0) and side 1 is
    // east (1, 0).
    const Case cases[] = {
        {1, 0, 0, -1, -1, 0}, {2, 0, 1, 0, 0, -1}, {3, 0, 0, 1, 1, 0},  {4, 0, -1, 0, 0, 1},
        {1, 1, 0, -1, 1, 0},  {2, 1, 1, 0, 0, 1},  {3, 1, 0, 1, -1, 0}, {4, 1, -1, 0, 0, -1},
    };
    for (const Case& c : cases) {
        // Starting at 9, a value no vector holds, shows up an output that was left unwritten.
        int fx = 9, fy = 9, sx = 9, sy = 9;
        EXPECT_EQ(GetDirectionVectors(c.code, c.side, &fx, &fy, &sx, &sy), 0);
        EXPECT_EQ(fx, c.fx) << c.code << "/" << c.side;
        EXPECT_EQ(fy, c.fy) << c.code << "/" << c.side;
        EXPECT_EQ(sx, c.sx) << c.code << "/" << c.side;
        EXPECT_EQ(sy, c.sy) << c.code << "/" << c.side;
    }
    const uint32_t before = AnomalyCount;
    int fx = 9, fy = 9, sx = 9, sy = 9;
    EXPECT_EQ(GetDirectionVectors(5, 0, &fx, &fy, &sx, &sy), -1);
    EXPECT_EQ(AnomalyCount, before + 1);
    // The OR is 0 only when all four outputs are 0.
    EXPECT_EQ(fx | fy | sx | sy, 0);
}

// --- costs, lines and exploration targets over a map ---

class MovementTest : public GameDataThingTest {
  protected:
    RecordingNotices notices_;
    void SetUp() override {
        GameDataThingTest::SetUp();
        ResetMovementState();
        ResetExploredArea();
        ResetPlayers();
        ResetRandom();
        // The cleared map must be passable to land units: several tests place a unit and expect
        // cost 3 without painting any terrain.
        GetGameData()->ClearMap();
        SetCurrentPlayer(0);
        const int ship_class = GetUnitTypeRow(kUnitClassShip, 1)->movementClass;
        uint8_t* costs = GetMovementCosts();
        for (int c = 0; c < kMovementClasses; ++c) {
            for (int code = 0; code < kMovementCodes; ++code) {
                const bool water = code < kMoveCodeLand;
                // The cost is 3 when both sides agree: the ship's class on a water code (true,
                // true) or another class on a land or mountain code (false, false). A mismatch
                // gives 255, which is over the limit of 200 and so impassable.
                costs[c * kMovementCodes + code] = water == (c == ship_class) ? 3 : 255;
            }
        }
    }

    // The unit starts at rest, its destination being its own position. Level 1 matches the row
    // SetUp read for the ship, so a ship made here has the movement class that crosses water.
    Unit* MakeUnit(int unit_class, int tile_x, int tile_y, uint8_t owner = 0) {
        Unit* unit = Make<Unit>(kKindUnit, owner, Centre(tile_x), Centre(tile_y));
        unit->unitClass = static_cast<uint8_t>(unit_class);
        unit->level = 1;
        unit->destX = static_cast<int16_t>(Centre(tile_x));
        unit->destY = static_cast<int16_t>(Centre(tile_y));
        return unit;
    }

    // Both corners are included: 47 to 53 covers 7 x 7 tiles, the rings 0 to 3 around tile 50.
    void ExploreSquare(int player, int x0, int y0, int x1, int y1) {
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y)
                GetGameData()->SetTileExplored(player, x, y);
        }
    }
};

TEST_F(MovementTest, UnitTileCosts) {
    Unit* unit = MakeUnit(3, 50, 50);
    EXPECT_EQ(GetUnitTileCost(unit, 50, 50), 3);
    EXPECT_EQ(GetUnitTileCost(unit, 3, 50), kOffUsableMapCost);
    EXPECT_EQ(GetUnitTileCost(unit, 50, 253), kOffUsableMapCost);
    // Both limits, 4 and 252, still belong to the usable map.
    EXPECT_EQ(GetUnitTileCost(unit, 4, 252), 3);
    GetGameData()->GetTile(51, 50)->slope |= kTileUnfriendlyNative;
    EXPECT_EQ(GetUnitTileCost(unit, 51, 50), 3);
    // The mark alone does not change the cost; it blocks the tile once the unit is exploring
    // (activity 6).
    unit->SetActivity(6);
    EXPECT_EQ(GetUnitTileCost(unit, 51, 50), kImpassableMoveCost);
}

TEST_F(MovementTest, StraightLinesAcrossBlockedTiles) {
    Unit* unit = MakeUnit(3, 50, 50);
    EXPECT_TRUE(IsStraightPathPassable(unit));  // already there
    unit->SetDestination(Centre(56), Centre(53));
    EXPECT_TRUE(IsStraightPathPassable(unit));
    // At x 53 the line to (56, 53) has moved 1.5 tiles in y, right on the border of tiles 51 and
    // 52. Blocking both makes the result independent of rounding.
    GetGameData()->SetTileTerrain(kTerrainSea, 53, 51);
    GetGameData()->SetTileTerrain(kTerrainSea, 53, 52);
    EXPECT_FALSE(IsStraightPathPassable(unit));
}

TEST_F(MovementTest, AFellowExplorersGoalIsAvoided) {
    Unit* unit = MakeUnit(3, 50, 50);
    Unit* fellow = MakeUnit(3, 52, 50);
    fellow->SetActivity(6);
    fellow->destX = static_cast<int16_t>(Centre(55));
    fellow->destY = static_cast<int16_t>(Centre(50));
    PickExploreTargetNearby(unit);  // takes the notes
    // Tile 56 is one tile from the fellow's goal at 55.
    EXPECT_EQ(ScoreExploreTile(unit, 56, 50), -20);
    const int near = ScoreExploreTile(unit, 58, 50);  // 3 tiles from the goal: -5
    // Dropping the notes removes the fellow's goal from the score, so the difference of 5 is the
    // penalty by itself.
    ResetMovementState();
    EXPECT_EQ(ScoreExploreTile(unit, 58, 50), near + 5);
}

TEST_F(MovementTest, ExploredTilesWithoutObstaclesScoreNothing) {
    Unit* unit = MakeUnit(3, 50, 50);
    ExploreSquare(0, 40, 40, 60, 60);
    EXPECT_EQ(ScoreExploreTile(unit, 55, 50), 0);
    GetGameData()->SetTileTerrain(kTerrainSea, 55, 50);
    EXPECT_EQ(ScoreExploreTile(unit, 55, 50), 0);  // impassable itself
}

TEST_F(MovementTest, NearbyChoosesAnUnexploredRing) {
    Unit* unit = MakeUnit(3, 50, 50);
    ExploreSquare(0, 47, 47, 53, 53);
    ASSERT_EQ(PickExploreTargetNearby(unit), 1);
    const int tx = unit->destX / kTileUnits;
    const int ty = unit->destY / kTileUnits;
    EXPECT_EQ(unit->destX, Centre(tx));
    // The explored rings score nothing: the first unexplored one wins.
    EXPECT_EQ(std::max(std::abs(tx - 50), std::abs(ty - 50)), 4);
}

TEST_F(MovementTest, RingsFindTheNearestUnexploredPassableTile) {
    Unit* unit = MakeUnit(3, 50, 50);
    ExploreSquare(0, 46, 46, 54, 54);
    // Rings up to 4 are explored, so ring 5 is the nearest choice. Its tiles are equally near; the
    // expected corner (45, 45) also fixes the order in which the ring is searched.
    ASSERT_EQ(PickExploreTargetInRings(unit), 1);
    EXPECT_EQ(unit->destX, Centre(45));
    EXPECT_EQ(unit->destY, Centre(45));
    ExploreSquare(0, 20, 20, 80, 80);
    // Tiles from 19 down are still unexplored, but they lie 31 rings away, beyond the reach
    // expected of this search. A failed pick leaves the unit's destination at its own position.
    EXPECT_EQ(PickExploreTargetInRings(unit), 0);
    EXPECT_EQ(unit->destX, unit->MapX());
}

TEST_F(MovementTest, AlongTheEdgeInTheOpenHeadsForAnUnexploredObstacle) {
    Unit* unit = MakeUnit(3, 50, 50);
    ExploreSquare(0, 44, 44, 56, 56);
    GetGameData()->SetTileTerrain(kTerrainSea, 56, 50);
    // The byte holds one bit per player, so this hides the tile from every player. The unit should
    // head for the passable tile diagonally beside it, (55, 49).
    GetGameData()->GetTile(56, 50)->explored = 0;
    ASSERT_EQ(PickExploreTargetAlongEdge(unit), 1);
    EXPECT_EQ(unit->destX, Centre(55));
    EXPECT_EQ(unit->destY, Centre(49));
    EXPECT_EQ(unit->heading, HeadingFromDelta(Centre(55) - Centre(50), Centre(49) - Centre(50)));
}

TEST_F(MovementTest, AlongTheEdgeBesideAnObstacleEndsPassable) {
    // A wall of water east of the unit; the unexplored land lies north.
    for (int y = 30; y <= 70; ++y)
        GetGameData()->SetTileTerrain(kTerrainSea, 51, y);
    ExploreSquare(0, 40, 45, 60, 60);
    Unit* unit = MakeUnit(3, 50, 50);
    unit->heading = 0;  // facing north
    // The answer is ignored on purpose: whether the unit picks a tile or stays put, the line to
    // its destination must be passable.
    PickExploreTargetAlongEdge(unit);
    EXPECT_TRUE(IsStraightPathPassable(unit));
}

TEST_F(MovementTest, TheExplorerChoosesAndTellsWhenNothingIsLeft) {
    Unit* unit = MakeUnit(3, 50, 50);
    EXPECT_EQ(unit->PickExploreTarget(), 1);
    EXPECT_TRUE(IsStraightPathPassable(unit));
    // An island of one tile: nothing to reach.
    GameData* data = GetGameData();
    for (int x = 0; x < kMapSide; ++x) {
        for (int y = 0; y < kMapSide; ++y) {
            if (x != 100 || y != 100) data->SetTileTerrain(kTerrainSea, x, y);
        }
    }
    Unit* stuck = MakeUnit(3, 100, 100);
    stuck->SetActivity(6);
    EXPECT_EQ(stuck->PickExploreTarget(), 0);
    // A failed choice has two effects to check: the unit's orders are off, and the notice names
    // this unit.
    EXPECT_EQ(stuck->unitFlags & kUnitOrdersActive, 0);
    EXPECT_EQ(notices_.lastNoPathUnit, stuck->GetId());
}

TEST_F(MovementTest, RandomTargetsNeedAnUnexploredStretch) {
    int x = -1;
    int y = -1;
    EXPECT_EQ(PickRandomExploreTarget(0, &x, &y), 1);
    EXPECT_GE(x, 5);
    EXPECT_LE(x, 249);
    EXPECT_GE(y, 5);
    EXPECT_LE(y, 249);
    ExploreSquare(1, 0, 0, 255, 255);
    // The outputs still hold the tile of the first call, so the zeros below prove that a failure
    // overwrites them.
    EXPECT_EQ(PickRandomExploreTarget(1, &x, &y), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(PickRandomExploreTarget(9, &x, &y), 0);  // not a player slot
}

TEST_F(MovementTest, DistantTargetsAreForShipsOnly) {
    for (int x = 0; x < kMapSide; ++x) {
        for (int y = 0; y < kMapSide; ++y)
            GetGameData()->SetTileTerrain(kTerrainSea, x, y);
    }
    Unit* soldier = MakeUnit(3, 50, 50);
    EXPECT_EQ(soldier->PickDistantExploreTarget(), 0);
    Unit* ship = MakeUnit(kUnitClassShip, 50, 50);
    ship->SetActivity(7);
    EXPECT_EQ(ship->PickDistantExploreTarget(), 1);
    // The high four bits keep the saved activity 7 while the low four belong to the move, so the
    // mask leaves the latter out.
    EXPECT_EQ(ship->activity & 0xF0, 0x70);  // explore-far saved under the move
}

}  // namespace
}  // namespace vantor
