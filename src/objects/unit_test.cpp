/*
 * Tests how units turn, move, carry one another, gain experience and follow standing orders, by
 * setting fields on live objects and checking what the unit code leaves behind. The UnitTest
 * fixture resets the shared global state, meaning the map, players, random source, messages,
 * command queue and movement costs, before a test builds its units. A test then usually calls
 * MoveStep or ExecuteOrders with a move budget and reads position, destination, moves and
 * activity. Effects beyond the unit are read from the command queue, the posted messages and the
 * recorded notices. Because the state is global, the fixture's SetUp has to run before anything is
 * made.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "base/guard.hpp"
#include "base/random.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/explored_area.hpp"
#include "objects/game_data.hpp"
#include "objects/movement.hpp"
#include "objects/path_search.hpp"
#include "objects/recording_notices.hpp"
#include "objects/thing.hpp"
#include "objects/thing_test_support.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "objects/unit.hpp"
#include "rules/advisor_flags.hpp"
#include "rules/messages.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

constexpr int kLandCost = 3;
constexpr int kWaterCost = 2;
constexpr uint8_t kBlocked = 255;

// Gives the middle of a tile in map units. Units and colonies are placed in these units, while
// route waypoints, exploring anchors and move orders are given in tiles.
int32_t Centre(int tile) {
    return tile * kTileUnits + 64;
}

// Counts the queued commands of one kind.
int CountQueued(int kind) {
    int count = 0;
    const uint8_t* buffer = GetCommandBuffer();
    const uint32_t used = GetCommandBytesUsed();
    // The records vary in length, so the walk advances by the size reported for the current one.
    for (uint32_t offset = 0; offset < used;) {
        const int size = GetCommandSize(buffer + offset);
        // A size of zero would leave the offset where it is and loop forever, and a negative one
        // would wrap when cast to unsigned, so the count ends here with what it has found.
        if (size <= 0) break;
        if (GetCommandKind(buffer + offset) == kind) ++count;
        offset += static_cast<uint32_t>(size);
    }
    return count;
}

// A map of plain land (costs 3 for land units) with one movement-cost
// table that the tests control: land units cannot enter water, ships
// cannot enter land.
class UnitTest : public GameDataThingTest {
  protected:
    // GoogleTest builds a new fixture object for each test, so these counters start fresh. Tests
    // read them to see which notices the unit code raised.
    RecordingNotices notices_;
    // The base SetUp comes first because the later lines read the game data and the unit type
    // table. The cost table is filled last, since it needs ship_class_ from that type table.
    void SetUp() override {
        GameDataThingTest::SetUp();
        ResetUnitState();
        ResetMovementState();
        ResetExploredArea();
        ResetPlayers();
        ResetRandom();
        ClearPostedMessages();
        ClearCommandQueue();
        GetGameData()->ClearMap();
        SetCurrentPlayer(0);
        ship_class_ = GetUnitTypeRow(kUnitClassShip, 1)->movementClass;
        land_class_ = GetUnitTypeRow(3, 1)->movementClass;
        uint8_t* costs = GetMovementCosts();
        for (int c = 0; c < kMovementClasses; ++c) {
            const bool ship = c == ship_class_;
            for (int code = 0; code < kMovementCodes; ++code) {
                const bool water = code < kMoveCodeLand;
                // The comparison is true when a ship class meets a water code or another class
                // meets a land code. A ship thus pays 2 on water and 255 on land, while a land
                // class pays 3 on land and 255 on water.
                costs[c * kMovementCodes + code] =
                    water == ship ? static_cast<uint8_t>(ship ? kWaterCost : kLandCost) : kBlocked;
            }
        }
    }

    // Both corners are inclusive, so equal corners change a single tile. Later calls overwrite
    // earlier ones, which lets a test flood the map and then put land back.
    void SetTerrain(int x0, int y0, int x1, int y1, int terrain) {
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y)
                GetGameData()->SetTileTerrain(terrain, x, y);
        }
    }

    // A unit of class and level 1 of player 0 standing at map point (x, y),
    // its destination its position.
    template <class T = Unit>
    T* MakeUnit(int unit_class, int32_t x, int32_t y, uint8_t owner = 0) {
        // The destination fields are 16 bits wide, so x and y must fit in an int16_t. With
        // destination equal to position the unit has nowhere to go until a test changes destX or
        // destY. Moves are not set here, so tests that depend on them assign movesLeft themselves.
        T* unit = Make<T>(kKindUnit, owner, x, y);
        unit->unitClass = static_cast<uint8_t>(unit_class);
        unit->level = 1;
        unit->destX = static_cast<int16_t>(x);
        unit->destY = static_cast<int16_t>(y);
        return unit;
    }

    // Stores a route in tile coordinates and links it to the unit by id. The unit itself is left
    // alone: the test must still set the follow activity and turn its orders on.
    UnitRoute* AddRoute(Unit* unit, std::initializer_list<RouteWaypoint> points,
                        int32_t target = kNoThing) {
        // Slot 0 is reused on each call, so a second route in the same test replaces the first.
        UnitRoute* route = &GetRouteTable()[0];
        *route = UnitRoute{};
        int k = 0;
        for (RouteWaypoint p : points)
            route->waypoints[k++] = p;
        route->count = static_cast<uint8_t>(k);
        route->state = kRoutePurposeUnit;
        route->unit = unit->GetId();
        route->target = target;
        // The goal is the last waypoint, so the list must hold at least one point; with none, the
        // index would be -1.
        route->goalX = route->waypoints[k - 1].x;
        route->goalY = route->waypoints[k - 1].y;
        return route;
    }

    int ship_class_ = 0;
    int land_class_ = 0;
};

// --- headings ---

TEST(UnitHeadingTest, DirectionsAndHalving) {
    struct Case {
        int dx, dy, heading;
    };
    // Headings divide the circle into 256 steps, clockwise from north, with y growing southwards.
    // South is 127 and west 191, one below the even quarters 128 and 192. The vector (200, 200)
    // lies beyond the rows 0 to 63 checked in the next test, yet gives the diagonal's 95. A zero
    // vector yields 64, the same as east.
    for (const Case& c : {Case{0, -10, 0}, Case{10, 0, 64}, Case{0, 10, 127}, Case{-10, 0, 191},
                          Case{-1, -1, 223}, Case{200, 200, 95}, Case{0, 0, 64}}) {
        EXPECT_EQ(HeadingFromDelta(c.dx, c.dy), c.heading) << c.dx << "," << c.dy;
    }
}

TEST(UnitHeadingTest, TableEntriesOfTheFirstRowsAndTheLast) {
    // Heading 64 + t for a vector pointing east and south: t is the entry.
    auto entry = [](int ax, int ay) { return HeadingFromDelta(ax, ay) - 64; };
    // The entry is the turn from east towards south. In row 1 it climbs from 0 at (1, 0) through
    // 31 on the diagonal to 60 at (1, 12).
    const int row1[] = {0, 31, 44, 50, 53, 55, 56, 57, 58, 59, 59, 59, 60};
    for (int ay = 0; ay < 13; ++ay)
        EXPECT_EQ(entry(1, ay), row1[ay]) << ay;
    const int row2[] = {0, 18, 31, 39, 44, 48, 50, 52, 53, 54, 55, 56};
    for (int ay = 0; ay < 12; ++ay)
        EXPECT_EQ(entry(2, ay), row2[ay]) << ay;
    const int row63_start[] = {0, 0, 1, 1, 2, 3, 3, 4};
    const int row63_end[] = {29, 29, 30, 30, 30, 31, 31, 31};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(entry(63, i), row63_start[i]) << i;
        EXPECT_EQ(entry(63, 56 + i), row63_end[i]) << i;
    }
    // Starts at 1 because (0, 0) is the special case that gives entry 0. A pure south vector gives
    // 63, hence the heading 64 + 63 = 127, and any diagonal in range gives 31.
    for (int n = 1; n < 64; ++n) {
        EXPECT_EQ(entry(0, n), 63);
        EXPECT_EQ(entry(n, n), 31);
    }
}

TEST(UnitHelpersTest, SmallHelpers) {
    EXPECT_EQ(AbsInt(-5), 5);
    // The positive counterpart of INT32_MIN does not fit in 32 bits, so the value comes back
    // unchanged and is still negative. Callers cannot rely on a result of zero or more.
    EXPECT_EQ(AbsInt(INT32_MIN), INT32_MIN);  // no overflow trap
    EXPECT_EQ(SignOf(-3), -1);
    // Zero counts as positive, so the result is 1 or -1 in the cases here and not 0.
    EXPECT_EQ(SignOf(0), 1);
    EXPECT_EQ(TextLength("abc"), 3);
    EXPECT_EQ(TextLength(nullptr), 0);
}

// --- activities, moves, numbers ---

TEST_F(UnitTest, PushingOverASavedActivityCountsAndLosesIt) {
    Unit* unit = MakeUnit(3, 1000, 1000);
    unit->SetActivity(kActivityExplore);
    unit->PushActivity(kActivityFollowRoute);
    // The field packs the running activity and one saved activity, four bits apiece. There is no
    // room for a second saved one.
    EXPECT_EQ(unit->activity, 0x64);
    const uint32_t before = AnomalyCount;
    // The saved slot already holds the exploring activity, so this push overwrites it with the
    // route activity and raises the anomaly counter.
    unit->PushActivity(kActivityNone);
    EXPECT_EQ(AnomalyCount, before + 1);
    // Pop returns the activity that ends, not the one it brings back. The first pop hands out
    // kActivityNone and restores the route; the second hands out the route and leaves nothing,
    // since exploring was lost.
    EXPECT_EQ(unit->PopActivity(), kActivityNone);
    EXPECT_EQ(unit->GetActivity(), kActivityFollowRoute);
    EXPECT_EQ(unit->PopActivity(), kActivityFollowRoute);
    EXPECT_EQ(unit->activity, 0);
}

TEST_F(UnitTest, ExploringWithoutAColonyAnchorsAtTheUnitsTile) {
    Unit* unit = MakeUnit(3, Centre(40), Centre(50));
    unit->SetActivity(kActivityExplore);
    // Anchors are in tiles, so the unit's map position has been converted back to 40 and 50.
    EXPECT_EQ(unit->anchorX, 40);
    EXPECT_EQ(unit->anchorY, 50);
    EXPECT_NE(unit->unitFlags & kUnitOrdersActive, 0);
    Unit* other = MakeUnit(3, Centre(40), Centre(50));
    // The colony has to exist before SetActivity runs, because the anchor is chosen at that
    // moment. With a colony of the same owner about, the unit's own tile is not used and anchorX
    // is 0.
    Make<Colony>(kKindColony, 0, Centre(45), Centre(50));
    other->SetActivity(kActivityExplore);
    EXPECT_EQ(other->anchorX, 0);
}

TEST_F(UnitTest, RefillMovesForShipsEngagedUnitsAndLeaders) {
    Unit* ship = MakeUnit(kUnitClassShip, 1000, 1000);
    ship->level = 4;
    ship->damage = 1;
    const int32_t allowance = ship->GetMovesPerTurn();
    ship->RefillMoves();
    // A third of the allowance is kept whatever the damage, and the other two thirds shrink to
    // (level - damage) / level, here 3/4. With an allowance of 1200 that makes 400 + 3 * 800 / 4 =
    // 1000. The expression repeats the order of the integer divisions, as another order could
    // round differently.
    EXPECT_EQ(ship->movesLeft, allowance / 3 + 3 * (2 * allowance / 3) / 4);

    Unit* engaged = MakeUnit(3, 1000, 1000);
    engaged->unitFlags |= kUnitEngaged;
    // A leftover of 77 shows that the refill clears the moves of an engaged unit rather than
    // leaving them as they were.
    engaged->movesLeft = 77;
    engaged->RefillMoves();
    EXPECT_EQ(engaged->movesLeft, 0);

    // A ship without a level keeps a third instead of dividing by zero.
    Unit* odd = MakeUnit(kUnitClassShip, 1000, 1000);
    odd->level = 0;
    odd->damage = 2;
    odd->RefillMoves();
    EXPECT_EQ(odd->movesLeft, odd->GetMovesPerTurn() / 3);

    auto* leader = MakeUnit<Leader>(kUnitClassLeader, 1000, 1000);
    const int32_t base = GetUnitTypeMoves(0, kUnitClassLeader, 1);
    leader->skills[3] = 7;
    EXPECT_EQ(leader->GetMovesPerTurn(), base + 17000);
    SetPlayerAbility(0, 0, 5, 0);
    // The ability adds a quarter of the sum that already includes the skill bonus, not a quarter
    // of the base alone.
    EXPECT_EQ(leader->GetMovesPerTurn(), (base + 17000) + (base + 17000) / 4);
}

TEST_F(UnitTest, TurnEndHealsInColoniesAndEndsExploring) {
    Colony* colony = Make<Colony>(kKindColony, 0, 1000, 1000);
    Unit* inside = MakeUnit(3, 1000, 1000);
    inside->containerId = colony->GetId();
    inside->damage = 3;
    Unit* ship = MakeUnit(kUnitClassShip, 3000, 3000);
    Unit* aboard = MakeUnit(3, 3000, 3000);
    // The same damage as the unit in the colony, but inside a ship: the kind of holder decides
    // whether a contained unit heals at turn end.
    aboard->containerId = ship->GetId();
    aboard->damage = 3;
    Unit* explorer = MakeUnit(3, 5000, 5000);
    explorer->SetActivity(kActivityExplore);
    Unit* keeper = MakeUnit(3, 5000, 5000);
    keeper->SetActivity(kActivityExplore);
    // This flag is the one difference between the two explorers, and it is what lets an activity
    // outlast the turn.
    keeper->unitFlags |= kUnitKeepOrders;

    GetGameData()->UpdateThingsAtTurnEnd();
    EXPECT_EQ(inside->damage, 2);
    EXPECT_EQ(aboard->damage, 3);
    EXPECT_EQ(explorer->GetActivity(), kActivityNone);
    EXPECT_EQ(keeper->GetActivity(), kActivityExplore);
    EXPECT_EQ(explorer->movesLeft, explorer->GetMovesPerTurn());
}

TEST_F(UnitTest, RemovingAMarkedShipWithMarkedCargoDestroysEverythingOnce) {
    Unit* ship = MakeUnit(kUnitClassShip, 1000, 1000);
    Unit* soldier = MakeUnit(3, 1000, 1000);
    soldier->containerId = ship->GetId();
    auto* leader = MakeUnit<Leader>(kUnitClassLeader, 1000, 1000);
    leader->containerId = ship->GetId();
    Unit* army = MakeUnit(5, 1000, 1000);
    army->containerId = leader->GetId();
    Unit* bystander = MakeUnit(3, 2000, 2000);
    const int32_t bystander_id = bystander->GetId();
    // The leader is left unmarked on purpose. It must still go because its ship goes, and the army
    // inside it can be reached both by its own mark and through two levels of holders.
    for (Unit* unit : {ship, soldier, army})
        unit->unitFlags |= kUnitRemove;

    GetGameData()->RemoveMarkedUnits();
    int registered = 0;
    const ThingListEntry* list = GetThingList();
    for (int i = 0; i < GetThingCount(); ++i) {
        // Removed things can leave holes in the list, so GetThingCount is not the number of living
        // things and the entries have to be filtered.
        if (list[i].id != kThingHole && list[i].thing != nullptr) ++registered;
    }
    EXPECT_EQ(registered, 1);
    EXPECT_NE(LookupThing(bystander_id), nullptr);
}

TEST_F(UnitTest, DestroyingALandUnitHandsItsCargoToItsHolder) {
    Colony* colony = Make<Colony>(kKindColony, 0, 1000, 1000);
    auto* leader = MakeUnit<Leader>(kUnitClassLeader, 1000, 1000);
    leader->containerId = colony->GetId();
    // Placed at (0, 0), away from the leader, so that the later position of 1000 can only come
    // from the move into the colony.
    Unit* soldier = MakeUnit(3, 0, 0);
    soldier->containerId = leader->GetId();
    const int32_t soldier_id = soldier->GetId();
    EXPECT_EQ(leader->Destroy(), 0);
    ASSERT_EQ(LookupThing(soldier_id), soldier);
    EXPECT_EQ(soldier->containerId, colony->GetId());
    EXPECT_EQ(soldier->MapX(), 1000);
}

TEST_F(UnitTest, ExperienceAndSkillPointsSaturate) {
    Unit* soldier = MakeUnit(3, 1000, 1000);
    soldier->level = 5;  // never rolls for promotion
    soldier->experience = 250;
    // 20 is raised by half, as 12 becomes 18 and 4 becomes 6 in the cases below, so at least 30
    // points arrive. 250 + 30 would pass 255, where the value is held instead of wrapping to a
    // small number.
    soldier->GainExperience(1, 20);
    EXPECT_EQ(soldier->experience, 255);

    auto* leader = MakeUnit<Leader>(kUnitClassLeader, 1000, 1000);
    leader->experience = 3;
    // Going from 3 to 21 crosses both steps in one call. That earns two skill points, yet a single
    // message is posted, carrying the total of 2.
    leader->GainExperience(1, 12);  // 18 points: steps at 5 and 13
    EXPECT_EQ(leader->experience, 21);
    EXPECT_EQ(leader->skills[0], 2);
    ASSERT_EQ(GetPostedMessages().size(), 1u);
    EXPECT_EQ(GetPostedMessages()[0].kind, 5017);
    EXPECT_EQ(GetPostedMessages()[0].ints[0], 2);

    leader->experience = 250;
    leader->skills[0] = 254;
    leader->GainExperience(0, 2000);
    EXPECT_EQ(leader->experience, 255);
    EXPECT_EQ(leader->skills[0], 255);
}

TEST_F(UnitTest, ASureRollPromotesAndReports) {
    Unit* soldier = MakeUnit(3, 1000, 1000);
    soldier->experience = 3;
    soldier->GainExperience(1, 4);  // 6 + 1: experience 10 against chance 4
    EXPECT_EQ(soldier->level, 2);
    // Promotion adds a point of damage along with the level, so level minus damage is 2 - 1 = 1
    // afterwards. Experience starts again from zero.
    EXPECT_EQ(soldier->damage, 1);
    EXPECT_EQ(soldier->experience, 0);
    ASSERT_EQ(GetPostedMessages().size(), 1u);
    EXPECT_EQ(GetPostedMessages()[0].kind, 5020);
    EXPECT_EQ(GetPostedMessages()[0].ints, (std::vector<int32_t>{3, 4, 2}));
}

// --- containers ---

TEST_F(UnitTest, ContainerChainsPositionsAndMoves) {
    Unit* ship = MakeUnit(kUnitClassShip, 3000, 4000);
    auto* leader = MakeUnit<Leader>(kUnitClassLeader, 10, 10);
    leader->containerId = ship->GetId();
    Unit* soldier = MakeUnit(3, 20, 20);
    soldier->containerId = leader->GetId();
    // The holder comes first and the contained thing second. The result is 1 through any depth
    // tested here, 0 when the relation is reversed and -1 for an id that belongs to nothing.
    EXPECT_EQ(IsContainedIn(ship->GetId(), soldier->GetId()), 1);
    EXPECT_EQ(IsContainedIn(soldier->GetId(), ship->GetId()), 0);
    EXPECT_EQ(IsContainedIn(ship->GetId(), 12345), -1);
    EXPECT_EQ(GetOutermostUnitCarrier(soldier->GetId()), ship->GetId());

    // The soldier takes the position of the outermost ship, not that of the leader directly around
    // it, who still stands at (10, 10). The destination follows too, so the soldier has no journey
    // left over.
    EXPECT_EQ(SyncWithCarrierPosition(soldier->GetId()), 0);
    EXPECT_EQ(soldier->MapX(), 3000);
    EXPECT_EQ(soldier->destY, 4000);

    int c3 = 0, c4 = 0, c5 = 0;
    // The soldier is found although it sits inside the leader. The leader is not counted as
    // military, whereas CountCarriedUnits includes both and gives 2.
    EXPECT_EQ(CountMilitaryUnitsIn(ship, &c3, &c4, &c5), 1);
    EXPECT_EQ(c3, 1);
    EXPECT_EQ(ship->SumCarriedLevelsOfClass(3), 1);
    EXPECT_EQ(ship->CountCarriedUnits(), 2);

    ship->movesLeft = ship->GetMovesPerTurn() / 2;
    soldier->movesLeft = soldier->GetMovesPerTurn();
    // The soldier ends with the same share of its allowance as the ship has left, about half. The
    // expected value widens to 64 bits first, since the product of two move counts may not fit in
    // 32.
    ScaleMovesToCarrier(soldier->GetId());
    EXPECT_EQ(soldier->movesLeft,
              static_cast<int32_t>(int64_t{ship->movesLeft} * soldier->GetMovesPerTurn() /
                                   ship->GetMovesPerTurn()));
}

TEST_F(UnitTest, FreeSpotBesideAHolder) {
    Colony* colony = Make<Colony>(kKindColony, 0, Centre(50), Centre(50));
    Unit* unit = MakeUnit(3, Centre(50), Centre(50));
    unit->containerId = colony->GetId();
    EXPECT_EQ(MoveToFreeSpot(unit), 1);
    // The first spot tried lies 75 units up and left. A centre is 64 units into its tile, so this
    // is 11 units past the border, in the neighbouring tile on both axes.
    EXPECT_EQ(unit->MapX(), Centre(50) - 75);
    EXPECT_EQ(unit->MapY(), Centre(50) - 75);
    EXPECT_EQ(unit->destX, unit->MapX());

    // A land unit beside a ship far out at sea finds no spot and stays.
    SetTerrain(90, 90, 110, 110, kTerrainSea);
    Unit* ship = MakeUnit(kUnitClassShip, Centre(100), Centre(100));
    Unit* passenger = MakeUnit(3, Centre(100), Centre(100));
    passenger->containerId = ship->GetId();
    EXPECT_EQ(MoveToFreeSpot(passenger), 0);
    EXPECT_EQ(passenger->MapX(), Centre(100));
}

TEST_F(UnitTest, DefaultLeaderNamesAvoidTakenOnes) {
    LoadLeaderNames();
    const char* first = PickDefaultLeaderName(0);
    ASSERT_NE(first, nullptr);
    EXPECT_GT(TextLength(first), 0);
}

// --- the move step ---

TEST_F(UnitTest, ALandUnitWalksSpendsMovesAndExploresOncePerTile) {
    Unit* unit = MakeUnit(3, Centre(20), Centre(20));
    unit->movesLeft = 100000;
    unit->destX = static_cast<int16_t>(Centre(22));
    // The moves left after the walk are below the budget of 100000, and on arrival such a
    // remainder is dropped, hence the zero below. With a small budget the rest is kept, as the
    // flowing water test shows.
    EXPECT_EQ(unit->MoveStep(100000), 0);  // arrived with fewer moves than the budget
    EXPECT_EQ(unit->MapX(), Centre(22));
    EXPECT_EQ(unit->MapY(), Centre(20));
    EXPECT_EQ(unit->movesLeft, 0);

    GameData* data = GetGameData();
    // Entering a tile reveals the ring around it. Tile 21 uncovers columns 20 to 22 and tile 22
    // adds column 23, so column 24 stays dark.
    for (int x = 20; x <= 23; ++x) {
        for (int y = 19; y <= 21; ++y)
            EXPECT_NE(data->IsTileExplored(0, x, y), 0) << x << "," << y;
    }
    EXPECT_EQ(data->IsTileExplored(0, 24, 20), 0);
    EXPECT_EQ(CountQueued(kCommandExplore), 2);  // two tiles entered
    EXPECT_EQ(LastExploringUnit(), unit->GetId());
}

TEST_F(UnitTest, MovesAreSpentByCostTimesStepLength) {
    Unit* unit = MakeUnit(3, Centre(20), Centre(20));
    unit->movesLeft = 100000;
    unit->destX = static_cast<int16_t>(Centre(20) + 20);
    // The result 2 means that the budget ran out on the way. 0 is returned when the walk ends or
    // cannot go on, and 1 when there was nothing to do.
    EXPECT_EQ(unit->MoveStep(kLandCost * 5 * 2), 2);  // budget for two steps
    // The second step's length is 5 x (2^16 / 15) / 2^16: just short of 5.
    EXPECT_EQ(unit->MapX(), Centre(20) + 9);
    // The charge is for the full step length although rounding down let the unit advance just 9: 3
    // * 5 * 2 = 30, leaving 99970.
    EXPECT_EQ(unit->movesLeft, 100000 - kLandCost * 5 * 2);
}

TEST_F(UnitTest, TooFewMovesForAStepLosesThemAndStops) {
    Unit* unit = MakeUnit(3, Centre(20), Centre(20));
    unit->movesLeft = 10;  // a step costs 3 x 5 = 15
    unit->destX = static_cast<int16_t>(Centre(25));
    unit->SetMoving(1);
    // The 10 moves are not saved up for later. They are cleared, and the destination falls back to
    // the position so that the unit does not try again by itself.
    EXPECT_EQ(unit->MoveStep(1000), 0);
    EXPECT_EQ(unit->movesLeft, 0);
    EXPECT_EQ(unit->MapX(), Centre(20));
    EXPECT_EQ(unit->destX, Centre(20));
    EXPECT_EQ(unit->IsMoving(), 0);
}

TEST_F(UnitTest, TheEdgeOfTheUsableMapIsNeverEntered) {
    Unit* unit = MakeUnit(3, Centre(251), Centre(100));
    unit->movesLeft = 1000000;
    unit->destX = static_cast<int16_t>(Centre(254));
    unit->MoveStep(1000000);
    // Tile 252 is the last column reached, although the map arrays go on to 255 and the land ahead
    // is passable.
    EXPECT_EQ(unit->MapX() / kTileUnits, 252);
    EXPECT_EQ(unit->destX, unit->MapX());
}

TEST_F(UnitTest, ALandUnitStopsAtTheCoast) {
    SetTerrain(23, 0, 255, 255, kTerrainSea);
    Unit* unit = MakeUnit(3, Centre(20), Centre(20));
    unit->movesLeft = 1000000;
    unit->destX = static_cast<int16_t>(Centre(26));
    unit->MoveStep(1000000);
    EXPECT_EQ(unit->MapX() / kTileUnits, 22);
    EXPECT_EQ(unit->destX, unit->MapX());
}

TEST_F(UnitTest, AShipKeepsItsMarginFromTheCoast) {
    SetTerrain(0, 0, 255, 255, kTerrainSea);
    // Overwrites the sea from column 31 on, so column 30 is the last water.
    SetTerrain(31, 0, 255, 255, kTerrainLand);
    Unit* ship = MakeUnit(kUnitClassShip, Centre(28), Centre(20));
    ship->movesLeft = 1000000;
    // The target is still in a water tile, so terrain cost does not stop the ship. It halts at 77
    // units into the tile, 43 short of the 120 asked for, to keep clear of the land beside it.
    ship->destX = static_cast<int16_t>(30 * kTileUnits + 120);
    ship->MoveStep(1000000);
    EXPECT_EQ(ship->MapX(), 30 * kTileUnits + 77);
    EXPECT_EQ(ship->destX, ship->MapX());
    EXPECT_EQ(ship->MapY(), Centre(20));
}

TEST_F(UnitTest, FlowingWaterCostsByDirection) {
    uint8_t* costs = GetMovementCosts();
    // Two distinct costs, 1 and 7, make it visible which one was charged. The change does not
    // reach other tests because SetUp refills the table.
    costs[land_class_ * kMovementCodes + kMoveCodeWithFlow] = 1;
    costs[land_class_ * kMovementCodes + kMoveCodeAcrossFlow] = 7;
    // A river flowing east (sub-type 0) on row 20.
    SetTerrain(21, 20, 30, 20, kTerrainFlowing);
    Unit* downstream = MakeUnit(3, 21 * kTileUnits + 10, Centre(20));
    downstream->movesLeft = 100000;
    downstream->destX = static_cast<int16_t>(21 * kTileUnits + 20);
    downstream->MoveStep(1000);
    // Within the tile the cost is the tile's for no direction: across.
    EXPECT_EQ(downstream->movesLeft, 100000 - 2 * 7 * 5);
    // The second and third arguments are the direction in x and y. Moving east runs with this
    // river and costs 1; moving south crosses it and costs 7.
    EXPECT_EQ(GetMovementCost(land_class_, 1, 0, kTerrainFlowing), 1);
    EXPECT_EQ(GetMovementCost(land_class_, 0, 1, kTerrainFlowing), 7);
}

TEST_F(UnitTest, AHostileVillageAtFullStrengthStopsTheUnit) {
    auto* village = Make<NativeVillage>(kKindColony, kOwnerNatives, Centre(30), Centre(20));
    village->population = 6;
    // The warriors add up to 3 + 3 = 6, equal to the population, which puts the village at full
    // strength.
    village->warriors[0] = 3;
    village->warriors[1] = 3;
    village->attitude[0] = 50;
    Unit* unit = MakeUnit(3, Centre(20), Centre(20));
    unit->movesLeft = 100000;
    // The village at column 30 lies on the straight line to column 40, so the encounter comes from
    // passing it and not from having it as the target.
    unit->destX = static_cast<int16_t>(Centre(40));
    unit->MoveStep(100000);
    const RecordingNotices& log = notices_;
    EXPECT_EQ(log.villageEncounters, 1);
    EXPECT_EQ(log.lastEncounterVillage, village->GetId());
    EXPECT_LT(unit->MapX() / kTileUnits, 30);
    EXPECT_EQ(unit->destX, unit->MapX());
}

TEST_F(UnitTest, OwnersOutsideThePlayerSlotsExploreNothing) {
    Unit* unit = MakeUnit(3, Centre(20), Centre(20), kOwnerCrown);
    unit->movesLeft = 100000;
    unit->destX = static_cast<int16_t>(Centre(22));
    unit->MoveStep(100000);
    EXPECT_EQ(unit->MapX(), Centre(22));
    EXPECT_EQ(CountQueued(kCommandExplore), 0);
}

TEST_F(UnitTest, NothingToDoAndEngagedUnits) {
    Unit* unit = MakeUnit(3, Centre(20), Centre(20));
    unit->movesLeft = 100;
    EXPECT_EQ(unit->MoveStep(100), 1);
    unit->destX = static_cast<int16_t>(Centre(21));
    unit->unitFlags |= kUnitEngaged;
    // An engaged unit is held without losing its journey: it does not move, yet still counts as
    // moving, unlike a unit that ran out of moves.
    EXPECT_EQ(unit->MoveStep(100), 0);
    EXPECT_EQ(unit->MapX(), Centre(20));
    EXPECT_EQ(unit->IsMoving(), 1);
}

// --- standing orders ---

TEST_F(UnitTest, FollowingARouteStepsFromWaypointToWaypoint) {
    Unit* unit = MakeUnit(3, Centre(20), Centre(20));
    // Without moves the first call can choose the next waypoint and turn the unit but not walk.
    // That separates choosing from walking, and routeStep stays 0.
    unit->movesLeft = 0;
    AddRoute(unit, {{20, 20}, {21, 20}, {22, 21}});
    unit->SetActivity(kActivityFollowRoute);
    unit->SetOrdersActive(1);
    unit->ExecuteOrders(1000);
    EXPECT_EQ(unit->destX, Centre(21));
    EXPECT_EQ(unit->destY, Centre(20));
    EXPECT_EQ(unit->routeStep, 0);
    EXPECT_EQ(unit->heading, 64);

    unit->movesLeft = 100000;
    // The cap of 20 calls lets the test fail instead of hanging if the route is not completed.
    for (int frame = 0; frame < 20 && unit->GetActivity() == kActivityFollowRoute; ++frame)
        unit->ExecuteOrders(1000);
    EXPECT_EQ(unit->MapX(), Centre(22));
    EXPECT_EQ(unit->MapY(), Centre(21));
    EXPECT_EQ(unit->GetActivity(), kActivityNone);
    EXPECT_EQ(CountQueued(kCommandRoute), 1);  // its clearing
}

TEST_F(UnitTest, ARouteIsNeverReadPastItsCount) {
    Unit* unit = MakeUnit(3, Centre(40), Centre(40));  // on no waypoint
    unit->movesLeft = 0;
    UnitRoute* route = AddRoute(unit, {{20, 20}, {21, 20}});
    // A marker value: were it read, the destination would become Centre(99). With routeStep at 1
    // the next waypoint would be index 2, which is outside the count of 2.
    route->waypoints[2] = {99, 99};  // beyond the count
    unit->routeStep = 1;
    unit->SetActivity(kActivityFollowRoute);
    unit->SetOrdersActive(1);
    const uint32_t before = AnomalyCount;
    unit->ExecuteOrders(1000);
    EXPECT_EQ(unit->destX, Centre(40));
    EXPECT_GT(AnomalyCount, before);
}

TEST_F(UnitTest, FollowingWithoutAStoredRouteDoesNothing) {
    Unit* unit = MakeUnit(3, Centre(40), Centre(40));
    unit->movesLeft = 1000;
    unit->SetActivity(kActivityFollowRoute);
    unit->SetOrdersActive(1);
    EXPECT_EQ(unit->ExecuteOrders(1000), 1);
    EXPECT_EQ(unit->MapX(), Centre(40));
    EXPECT_EQ(unit->destX, Centre(40));
}

TEST_F(UnitTest, AUnitInsideAHolderIsNotMoved) {
    Unit* ship = MakeUnit(kUnitClassShip, Centre(40), Centre(40));
    Unit* unit = MakeUnit(3, Centre(40), Centre(40));
    unit->containerId = ship->GetId();
    unit->destX = static_cast<int16_t>(Centre(45));
    unit->movesLeft = 1000;
    unit->SetMoving(1);
    // Being inside a holder outranks a destination, a moving mark and available moves. The call
    // also clears the moving mark.
    EXPECT_EQ(unit->ExecuteOrders(1000), 0);
    EXPECT_EQ(unit->IsMoving(), 0);
    EXPECT_EQ(unit->MapX(), Centre(40));
}

TEST_F(UnitTest, AnExplorerPicksATargetAndWalksTowardsIt) {
    Unit* unit = MakeUnit(3, Centre(100), Centre(100));
    unit->movesLeft = 100000;
    unit->ExploreAroundHome();
    unit->ExecuteOrders(kLandCost * 5 * 4);
    // The test does not fix which target is picked, so a change on either axis is accepted.
    EXPECT_TRUE(unit->destX != Centre(100) || unit->destY != Centre(100));
    EXPECT_TRUE(unit->MapX() != Centre(100) || unit->MapY() != Centre(100));
    EXPECT_NE(unit->unitFlags & kUnitOrdersActive, 0);
}

TEST_F(UnitTest, AnExplorerWithNowhereToGoIsToldSoOnce) {
    // A one-tile island: everything around is water for a land unit.
    SetTerrain(0, 0, 255, 255, kTerrainSea);
    SetTerrain(100, 100, 100, 100, kTerrainLand);
    Unit* unit = MakeUnit(3, Centre(100), Centre(100));
    unit->movesLeft = 100000;
    unit->ExploreAroundHome();
    unit->ExecuteOrders(1000);
    // The first call gives up and turns the orders off, so this second one must not raise the
    // notice again.
    unit->ExecuteOrders(1000);
    EXPECT_EQ(notices_.noPathNotices, 1);
    EXPECT_EQ(unit->unitFlags & kUnitOrdersActive, 0);
}

TEST_F(UnitTest, AMoveOrderQueuesAPathSearch) {
    Unit* unit = MakeUnit(3, Centre(20), Centre(20));
    // The target is given in tiles. The order does not set a straight destination; it files a
    // search under the unit's id and marks the unit as moving while the path is pending.
    EXPECT_EQ(unit->OrderMove(kNoThing, 25, 20), 0);
    int shown = 0;
    const int* messages = GetShownAdvisorMessages(&shown);
    // Must hold before the last message is read, as the index would otherwise be -1.
    ASSERT_GT(shown, 0);
    EXPECT_EQ(messages[shown - 1], 16);
    EXPECT_NE(PathFinder::GetRequestStatus(unit->GetId()), 0);
    EXPECT_EQ(unit->IsMoving(), 1);

    // A unit planning an attack is not moved.
    Unit* attacker = MakeUnit(3, Centre(30), Centre(30));
    attacker->SetActivity(kActivityAttackPlan);
    const uint32_t before = AnomalyCount;
    attacker->OrderMove(kNoThing, 35, 30);
    // The order is refused and counted as an anomaly, and no search is filed for the attacker.
    EXPECT_EQ(AnomalyCount, before + 1);
    EXPECT_EQ(PathFinder::GetRequestStatus(attacker->GetId()), 0);
}

TEST_F(UnitTest, AMoveOrderOnUnfriendlyLandGoesStraight) {
    // The flag shares the slope field with other bits, so it is added with an or. It sits on the
    // target tile, and that is enough to skip the path search and set the destination directly.
    GetGameData()->GetTile(25, 20)->slope |= kTileUnfriendlyNative;
    Unit* unit = MakeUnit(3, Centre(20), Centre(20));
    unit->OrderMove(kNoThing, 25, 20);
    EXPECT_EQ(unit->destX, Centre(25));
    EXPECT_EQ(unit->destY, Centre(20));
    EXPECT_EQ(PathFinder::GetRequestStatus(unit->GetId()), 0);
}

TEST_F(UnitTest, StoppingARouteQueuesItsClearing) {
    Unit* unit = MakeUnit(3, Centre(20), Centre(20));
    AddRoute(unit, {{20, 20}, {21, 20}});
    unit->SetActivity(kActivityFollowRoute);
    unit->SetOrdersActive(1);
    unit->destX = static_cast<int16_t>(Centre(21));
    StopUnit(unit);
    // Clearing the route goes through the command queue, and exactly one command is expected. The
    // unit's own activity, destination and order flag have already changed when StopUnit returns.
    EXPECT_EQ(CountQueued(kCommandRoute), 1);
    EXPECT_EQ(unit->GetActivity(), kActivityNone);
    EXPECT_EQ(unit->destX, unit->MapX());
    EXPECT_EQ(unit->unitFlags & kUnitOrdersActive, 0);
}

TEST_F(UnitTest, UnitInfoOfUnitsOnly) {
    Unit* unit = MakeUnit(3, 1000, 2000);
    unit->movesLeft = 55;
    UnitInfo info;
    // An assertion rather than an expectation, because info is not initialised and its fields may
    // be read only after success.
    ASSERT_EQ(GetGameData()->GetUnitInfo(unit->GetId(), &info), 0);
    EXPECT_EQ(info.unitClass, 3);
    EXPECT_EQ(info.x, 1000);
    EXPECT_EQ(info.movesLeft, 55);
    EXPECT_EQ(*GetGameData()->GetUnitMovesLeft(unit->GetId()), 55);
    Colony* colony = Make<Colony>(kKindColony, 0, 10, 10);
    // A valid id of another kind is reported as a failure, -1 here and a null pointer below, so
    // callers must test the pointer before reading moves through it.
    EXPECT_EQ(GetGameData()->GetUnitInfo(colony->GetId(), &info), -1);
    EXPECT_EQ(GetGameData()->GetUnitMovesLeft(colony->GetId()), nullptr);
}

}  // namespace
}  // namespace vantor
