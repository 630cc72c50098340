// The colony manager's estimates, tests and actions over a painted coast:
// tables of cases for the development index, the goods targets and their
// ranking, the crops shortfall, the site search and its skips, the costs,
// the trade rules and the leader points; then whole runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/guard.hpp"
#include "base/random.hpp"
#include "objects/building.hpp"
#include "objects/building_placement.hpp"
#include "objects/colony_commands.hpp"
#include "objects/command_queue.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "objects/unit_levels.hpp"
#include "rules/colony_manager.hpp"
#include "rules/colony_manager_model.hpp"
#include "rules/diplomacy.hpp"
#include "rules/first_colony.hpp"
#include "rules/players.hpp"
#include "rules/trade_agreements.hpp"
#include "rules/trade_test_support.hpp"

namespace vantor {
namespace {

// Runs the colony manager against small hand-built games and checks its numbers, its return values
// and the commands it leaves behind. The first fixture sets up one colony of player 0, and its
// Survey step fills a single shared ManagerState that tests then read or overwrite before calling
// an estimate or an action. Survey must come first, because the functions called after it read
// that state and not their arguments alone. The derived fixture runs a scenario, records the
// command bytes, rebuilds the same start and replays them, so that decisions and replayed commands
// must produce the same game.
constexpr int kColonyX = 50;
constexpr int kColonyY = 50;

class ColonyManagerTest : public TradeTest {
  public:
    using TradeTest::AddColony;

    // The base set-up runs first, then relations and player states are emptied and the map is
    // painted. ManagerState is one shared object, so it is overwritten with a fresh one here;
    // otherwise reservations, planned sites or a wait flag from the previous test would steer this
    // one.
    void SetUp() override {
        TradeTest::SetUp();
        ClearDiplomacy();
        ClearPlayerStates();
        PaintMap();
        GetManagerState() = ManagerState{};
    }
    void TearDown() override {
        // The manager's run is ended before the base fixture tears the game down, since a test may
        // stop after Survey with the tree from the preparation still held.
        EndColonyManagerRun();
        // The whole turns leave relations and records behind.
        ClearDiplomacy();
        ClearPlayerStates();
        ResetClassLevels();
        ResetRandom();
        TradeTest::TearDown();
    }

    // Creates the test's main colony and stores its id, which AddBuilding, TheColony and Buildings
    // all rely on, so it must be called before them. A second call would redirect those helpers to
    // the new colony.
    Colony* NewColony(Stock stock, int level = 1, int labor = 100) {
        Colony* colony = AddColony(0, kColonyX, kColonyY, stock, level);
        colony->labor = labor;
        // The centre covers the 2x2 tiles from (50, 50) to (51, 51). They are marked by hand so
        // that the site search finds them taken, as it does for buildings added later.
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                SetTileOccupied(kColonyX + i, kColonyY + j);
        colony_ = colony->GetId();
        return colony;
    }
    // Puts a building straight into the colony, with no cost, command or site check, so the caller
    // must choose free and suitable tiles. Level 0 stands for a building still under construction.
    // The colony must exist already, because its id becomes the container.
    Building* AddBuilding(int type, int level, int x, int y, uint8_t flags = 0) {
        auto* b = Make<Building>(kKindBuilding, 0, x * kTileUnits, y * kTileUnits, colony_);
        b->buildingType = static_cast<uint8_t>(type);
        b->level = static_cast<uint8_t>(level);
        b->buildingFlags = flags;
        // Types 0, 2, 7 and 11 take 2x2 tiles and the others one. The footprint test holds the
        // type tables to this same list, so a change to a building's size has to be made in both
        // places.
        const int size = type == 0 || type == 2 || type == 7 || type == 11 ? 2 : 1;
        for (int i = 0; i < size; ++i)
            for (int j = 0; j < size; ++j)
                SetTileOccupied(x + i, y + j);
        return b;
    }
    // Looks the colony up by id on each call instead of keeping a pointer, so it stays right after
    // Restart deletes the things and a script builds them again. It gives null if the id no longer
    // names a colony.
    Colony* TheColony() { return dynamic_cast<Colony*>(FindThingById(colony_)); }
    // Preparation and survey, as pass 1 makes them.
    ManagerState& Survey() {
        PrepareColonyManager(TheColony());
        SurveyColony();
        return GetManagerState();
    }
    // The types:levels of the colony's buildings in thing-list order.
    std::string Buildings() {
        std::string line;
        ForEachListedThing([&](Thing* t) {
            auto* b = dynamic_cast<Building*>(t);
            if (b == nullptr || b->containerId != colony_) return;
            line += std::to_string(b->buildingType) + ":" + std::to_string(b->level) +
                    ((b->buildingFlags & kBuildingDemolishOrdered) != 0 ? "d " : " ");
        });
        return line;
    }

    int32_t colony_ = -1;
};

TEST_F(ColonyManagerTest, DevelopmentIndex) {
    struct Case {
        int l;
        int64_t q, w, k, n;
        int d;
    };
    // The second and third rows differ in the level alone: the same sites give 66 at level 1 and
    // 133 at level 2. The cap of 399 matters to the goods targets, which split D into a row D /
    // 100 and a remainder: 399 gives rows 3 and 4, while 400 would ask for a row 5.
    const Case cases[] = {
        {1, 0, 0, 0, 10, 0},     // no resource building
        {1, 2, 8, 2, 4, 66},     // two level-1 farms, four free sites
        {2, 2, 8, 2, 4, 133},    // the same at level 2: 100 + 33
        {3, 0, 0, 0, 0, 2},      // no resource building: L - 1
        {4, 16, 16, 4, 0, 399},  // capped
        {1, 1, 1, 1, 0, 100},    // one level-1 mine, no room left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        EXPECT_EQ(ComputeDevelopment(c.l, c.q, c.w, c.k, c.n), c.d);
    }
}

TEST_F(ColonyManagerTest, FootprintsAreTheOnesTheManagerSeeksSitesFor) {
    for (TypeTable table : {TypeTable::Nations, TypeTable::Natives}) {
        for (const BuildingType& row : GetBuildingTypes(table)) {
            const int t = row.buildingType;
            const int size = t == 0 || t == 2 || t == 7 || t == 11 ? 2 : 1;
            EXPECT_EQ(row.width, size) << row.name;
            EXPECT_EQ(row.height, size) << row.name;
        }
    }
}

TEST_F(ColonyManagerTest, SurveyOfTwoFarmsGivesTheDevelopmentOfTheirLevels) {
    NewColony({100, 10, 10, 10, 10});
    AddBuilding(kFarm, 1, 52, 48);
    AddBuilding(kFarm, 1, 48, 52);
    ManagerState& s = Survey();
    EXPECT_EQ(s.L, 1);
    EXPECT_EQ(s.N[kFarm], 2);
    EXPECT_EQ(s.V[kFarm], 2);
    // The exact value depends on the free sites around the colony, so the test gives a range:
    // above 0 because farms exist, and at most 100 for a colony of level 1.
    EXPECT_GT(s.D, 0);
    EXPECT_LE(s.D, 100);
    // A farm under construction counts at level 1 and its output in the
    // balance; an upgrade counts one level more.
    const int64_t crops_before = s.B[kCrops];
    // Level 0 makes this the unfinished farm. SurveyColony alone is enough to count it, with no
    // new preparation: Z rises to 1, N from 2 to 3, and the crops balance by 3 although nothing is
    // produced yet.
    AddBuilding(kFarm, 0, 46, 46);
    SurveyColony();
    EXPECT_EQ(s.Z[kFarm], 1);
    EXPECT_EQ(s.N[kFarm], 3);
    EXPECT_EQ(s.B[kCrops], crops_before + 3);
}

TEST_F(ColonyManagerTest, ANegativeStockIsRaisedToZeroInTheStore) {
    NewColony({100, -7, 10, 10, 10});
    Survey();
    // The stock is read through the colony's id and not from ManagerState, so raising just the
    // manager's working copy in A would not pass.
    EXPECT_EQ(StockOf(colony_)[kMetal], 0);
}

// Each case forces D, the stocks A and the balances B, then compares ComputeGoodsTargets with a
// second calculation written out in the loop. The ranking is checked last, on the same state. An
// empty b list means that all balances are zero.
TEST_F(ColonyManagerTest, GoodsTargetsAndShortageRanks) {
    NewColony({0, 0, 0, 0, 0});
    ManagerState& s = Survey();
    struct Case {
        const char* name;
        bool first;
        bool native;
        int d;
        int64_t a[kManagerGoods];
        int64_t b[kManagerGoods];
        int rank0;
    };
    const Case cases[] = {
        // Equal stocks: Gold's value is a fifth, its target nine times it.
        {"even", false, false, 0, {100, 100, 100, 100, 100}, {}, kGold},
        {"first colony", true, false, 0, {0, 0, 0, 0, 0}, {}, kGold},
        {"native row", false, true, 150, {500, 50, 50, 50, 50}, {}, kWoods},
        // Stocks in the thousands: the products need 64 bits.
        {"large", false, false, 399, {9000000, 9000000, 9000000, 1, 9000000}, {}, kWoods},
        // Beyond the 32-bit range: the targets are held to it.
        {"clamped",
         false,
         false,
         350,
         {2000000000, 2000000000, 2000000000, 2000000000, 2000000000},
         {2000000000, 2000000000, 2000000000, 2000000000, 2000000000},
         kCrops},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is rebuilt for each case because the first-colony and native variants change
        // its entries. The native flag is also set in the state, since it makes the target for
        // Goods zero there as well as in the table rows.
        PrepareGoodsTargets(c.first, c.native);
        s.native = c.native;
        s.D = c.d;
        // With no labor to feed, the crops score carries no extra need, so the expected rank
        // follows from stocks and balances alone.
        s.laborNextTurn = 0;
        for (int g = 0; g < kManagerGoods; ++g) {
            s.A[g] = c.a[g];
            s.B[g] = c.b[g];
        }
        int64_t targets[kManagerGoods];
        int64_t values[kManagerGoods];
        ComputeGoodsTargets(targets, values);
        // A 64-bit model of the same rule.
        __int128 total = 0;
        __int128 v[kManagerGoods];
        // Starting from 0 means the values are shifted only when one of them is negative; the
        // lowest then becomes 0 and the total cannot be negative. For the even case nothing
        // shifts: four values of 5000 and Gold at 1000 give a total of 21000.
        __int128 least = 0;
        for (int g = 0; g < kManagerGoods; ++g) {
            v[g] = (__int128)50 * c.a[g] + (__int128)50 * c.b[g];
            if (g == kGold) v[g] /= 5;
            if (v[g] < least) least = v[g];
        }
        for (auto& x : v) {
            x -= least;
            total += x;
        }
        // D chooses two neighbouring table rows and the weight between them. For D 150 these are
        // rows 1 and 2 with f 50, an equal blend; for D 200 they would be rows 2 and 3 with f 0,
        // so row 2 alone counts.
        const int r = c.d / 100;
        const int f = c.d % 100;
        __int128 s1 = 0;
        __int128 s2 = 0;
        for (int g = 0; g < kManagerGoods; ++g) {
            s1 += s.targetTable[r][g];
            s2 += s.targetTable[r + 1][g];
        }
        for (int g = 0; g < kManagerGoods; ++g) {
            EXPECT_EQ(values[g], (int64_t)v[g]);
            // Each row's share is divided by its own sum before the two are added, and the
            // division by 100 comes last. The order matters, because integer division drops the
            // remainder at each step and the targets are compared exactly.
            __int128 t = (s.targetTable[r][g] * (100 - f) * total / s1 +
                          s.targetTable[r + 1][g] * f * total / s2) /
                         100;
            if (c.native && g == kGoods) t = 0;
            // The limit is applied after the whole blend, so a target beyond the 32-bit range ends
            // at its edge and does not wrap to a wrong sign.
            if (t > std::numeric_limits<int32_t>::max()) t = std::numeric_limits<int32_t>::max();
            if (t < std::numeric_limits<int32_t>::min()) t = std::numeric_limits<int32_t>::min();
            EXPECT_EQ(targets[g], (int64_t)t) << g;
            EXPECT_GE(targets[g], std::numeric_limits<int32_t>::min());
            EXPECT_LE(targets[g], std::numeric_limits<int32_t>::max());
        }
        if (c.native) {
            EXPECT_EQ(targets[kGoods], 0);
        }
        EXPECT_EQ(RankGoodsShortage(0, nullptr), c.rank0)
            << targets[0] << " " << targets[1] << " " << targets[2] << " " << targets[3] << " "
            << targets[4] << " / " << values[0] << " " << values[1] << " " << values[2] << " "
            << values[3] << " " << values[4];
        // Every commodity has one rank.
        std::vector<int> seen;
        // Asking for ranks 0 to 4 must give the five commodities once each, in whatever order. A
        // rank past the end gives -1, which callers can tell from Gold, whose index is 0.
        for (int rank = 0; rank < kManagerGoods; ++rank)
            seen.push_back(RankGoodsShortage(rank, nullptr));
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
        EXPECT_EQ(RankGoodsShortage(5, nullptr), -1);
    }
}

TEST_F(ColonyManagerTest, ModifiedTablesForFirstColoniesAndNatives) {
    // Row 0 keeps a negative weight for Goods in the native variant while rows 1 and 4 are zeroed,
    // so a change that clears the whole column would fail here.
    PrepareGoodsTargets(true, false);
    ManagerState& s = GetManagerState();
    EXPECT_EQ(s.targetTable[0][kGold], 15);
    EXPECT_EQ(s.targetTable[4][kGold], 95);
    PrepareGoodsTargets(false, true);
    EXPECT_EQ(s.targetTable[1][kMetal], 35);
    EXPECT_EQ(s.targetTable[2][kMetal], 75);
    EXPECT_EQ(s.targetTable[1][kGoods], 0);
    EXPECT_EQ(s.targetTable[4][kGoods], 0);
    EXPECT_EQ(s.targetTable[0][kGoods], -4);
}

TEST_F(ColonyManagerTest, TiesRankTheLowerCommodityFirst) {
    NewColony({0, 0, 0, 0, 0});
    ManagerState& s = Survey();
    s.D = 0;
    // Equal scores are made by clearing A, B and the labor, which leaves the commodity index as
    // the one difference. Gold, with index 0, must then come first and Crops, with index 4, last.
    for (int g = 0; g < kManagerGoods; ++g)
        s.A[g] = s.B[g] = 0;
    s.laborNextTurn = 0;
    // All values 0, T 0: every target 0, every score 0 (crops: 0 - 0).
    EXPECT_EQ(RankGoodsShortage(0, nullptr), kGold);
    EXPECT_EQ(RankGoodsShortage(4, nullptr), kCrops);
}

TEST_F(ColonyManagerTest, CropsShortfall) {
    NewColony({0, 0, 0, 0, 0});
    ManagerState& s = Survey();
    struct Case {
        int64_t labor, crops, balance, shortfall;
    };
    // The rows fit two steps. The need at one crop per 70 labor is compared with the stock, and a
    // positive gap is the answer. Otherwise the need at one per 45 is set against the stock plus
    // five turns of balance. With 900 labor and 13 crops the first gap is 12 - 13, so the second
    // counts: 20 - 23 = -3. A negative result is a surplus.
    const Case cases[] = {
        {700, 5, 0, 5},                       // 700 / 70 - 5
        {700, 10, 0, 5},                      // 700 / 45 - 10
        {900, 10, 2, 2},                      // 900 / 70 - 10
        {900, 13, 2, -3},                     // 900 / 45 - (13 + 5 x 2)
        {0, 0, 0, 0},     {450, 20, -5, 15},  // 10 - (20 - 25)
    };
    for (const Case& c : cases) {
        s.laborNextTurn = c.labor;
        s.A[kCrops] = c.crops;
        s.B[kCrops] = c.balance;
        EXPECT_EQ(GetCropsShortfall(), c.shortfall) << c.labor << " " << c.crops;
    }
}

TEST_F(ColonyManagerTest, SiteSearchRunsColumnByColumnWithinItsBounds) {
    NewColony({0, 0, 0, 0, 0});
    Survey();
    const int r = TheColony()->GetMaxBuildingDist();
    // A search starts from 0 and goes on from the site it returned last; 0 as a result means that
    // no site is left. The loop below depends on this, and on each result lying strictly after the
    // one before, or it would not end.
    uint32_t first = FindBuildingSite(0, 1, kCommerceWithCapacity, 0);
    ASSERT_NE(first, 0u);
    int last_x = PackedTileX(first);
    int last_y = PackedTileY(first);
    int count = 1;
    for (uint32_t site = FindBuildingSite(first, 1, kCommerceWithCapacity, 0); site != 0;
         site = FindBuildingSite(site, 1, kCommerceWithCapacity, 0)) {
        const int x = PackedTileX(site);
        const int y = PackedTileY(site);
        EXPECT_TRUE(x > last_x || (x == last_x && y > last_y)) << x << "," << y;
        EXPECT_GE(x, kColonyX - r);
        // The right-hand bound reaches two columns further than the left one. The distance check
        // on the next line still holds for those columns, so the wider range does not by itself
        // allow a site out of reach.
        EXPECT_LE(x, kColonyX + r + 2);
        EXPECT_EQ(IsWithinDistance(r, kColonyX, kColonyY, x, y), 1);
        EXPECT_EQ(GetGameData()->IsTileOccupied(x, y), 0);
        last_x = x;
        last_y = y;
        ++count;
    }
    EXPECT_GT(count, 10);
    // A dock seeks water: none on the land around the colony.
    EXPECT_EQ(FindBuildingSite(0, 1, kDock, 0), 0u);
    // Near the map's edge nothing is offered.
    GetManagerState().colonyId = colony_;
    // The field is written directly, scaled by 65536 on top of the tile units that Make takes.
    // This moves the colony to column 2 without clearing its old tiles, so columns from before the
    // map's edge would be in range if the search did not stop short of it.
    TheColony()->x = 2 * kTileUnits * 65536;
    EXPECT_EQ(FindBuildingSite(0, 1, kCommerceWithCapacity, 0) & 0xFFFF, 3u);
}

TEST_F(ColonyManagerTest, ReservedAndPlannedSitesAreSkipped) {
    NewColony({0, 0, 0, 0, 0});
    ManagerState& s = Survey();
    ReserveBuildingSites(0);
    int reserved = 0;
    // An entry of 0 is an empty slot and is passed over. Each filled slot must be near a reserved
    // site, itself included, which is what keeps the search from offering it for another building.
    for (uint32_t site : s.reserved) {
        if (site == 0) continue;
        ++reserved;
        EXPECT_TRUE(IsNearReservedSite(site));
    }
    EXPECT_EQ(reserved, 4);
    // No two reserved sites overlap the way the search skips.
    for (int i = 0; i < kReservedSites; ++i)
        for (int j = i + 1; j < kReservedSites; ++j)
            if (s.reserved[i] != 0 && s.reserved[j] != 0) {
                EXPECT_NE(s.reserved[i], s.reserved[j]);
            }
    // A planned 2x2 building covers its four tiles.
    const uint32_t tile = PackTile(45, 45);
    ASSERT_EQ(AddPlannedBuilding(tile, kFarm), 1);
    EXPECT_TRUE(IsPlannedSite(tile));
    EXPECT_TRUE(IsPlannedSite(PackTile(46, 46)));
    EXPECT_FALSE(IsPlannedSite(PackTile(47, 46)));
    uint32_t found = 0;
    EXPECT_EQ(FindPlannedBuilding(kFarm, &found), 1);
    EXPECT_EQ(found, tile);
    // The farm already holds one slot, so the loop starts at 1 and fills the remaining ones. The
    // next request is refused with 0 and must leave no trace: its tile still counts as unplanned.
    for (int i = 1; i < kPlannedBuildings; ++i)
        EXPECT_EQ(AddPlannedBuilding(PackTile(10 + i, 10), kSawmill), 1);
    EXPECT_EQ(AddPlannedBuilding(PackTile(30, 30), kSawmill), 0);
    EXPECT_FALSE(IsPlannedSite(PackTile(30, 30)));
}

// A reservation is recorded in R and taken from A at once, so later decisions in the pass see just
// what is left. While one is held a second changes nothing; a new survey clears R, after which
// another can be made.
TEST_F(ColonyManagerTest, OneReservationPerPass) {
    NewColony({1000, 1000, 1000, 1000, 1000});
    ManagerState& s = Survey();
    const int64_t gold = s.A[kGold];
    ReserveBuildingCost(kFarm, 1);
    const int64_t farm_gold = GetBuildingTypeCost(0, kFarm, 1, kGold);
    EXPECT_EQ(s.R[kGold], farm_gold);
    EXPECT_EQ(s.A[kGold], gold - farm_gold);
    ReserveBuildingCost(kFort, 1);  // ignored while the first is held
    EXPECT_EQ(s.R[kGold], farm_gold);
    SurveyColony();
    EXPECT_EQ(s.R[kGold], 0);
    ReserveUnitCost(3, 1);
    EXPECT_EQ(s.R[kGold], GetUnitTypeCost(0, 3, 1, kGold));
}

TEST_F(ColonyManagerTest, UpgradeRatingAndLevels) {
    NewColony({5000, 5000, 5000, 5000, 5000}, 1);
    Building* farm = AddBuilding(kFarm, 1, 52, 48);
    Survey();
    // A level-1 colony raises no farm.
    EXPECT_EQ(UpgradeBestBuilding(kFarm, 1, 0), 0);
    // The rating: the next level's production at the site per cost.
    int64_t gain = 0;
    const int64_t m = farm->GetTerrainModifier();
    for (int c = 0; c < kManagerGoods; ++c) {
        const int64_t v = (m + 100) * GetBuildingTypeProduction(0, kFarm, 2, c);
        // Gold counts for a fifth here, as it does in the values behind the goods targets. The
        // terrain modifier is a percentage added to 100, so a modifier of 0 leaves the production
        // at its full rate.
        gain += c == kGold ? v / 5 : v;
    }
    EXPECT_EQ(RateBuildingUpgrade(farm), gain * 100 / GetBuildingCostValue(kFarm, 2));
}

TEST_F(ColonyManagerTest, ALevelThreeColonyRaisesFarmsOfLevelOneOrTwoOnly) {
    NewColony({5000, 5000, 5000, 5000, 5000}, 3, 2000);
    Building* high = AddBuilding(kFarm, 3, 52, 48);
    ManagerState& s = Survey();
    ASSERT_EQ(s.L, 3);
    EXPECT_EQ(UpgradeBestBuilding(kFarm, 1, 0), 0);
    Building* low = AddBuilding(kFarm, 2, 48, 52);
    // The first run is ended before Survey prepares the manager a second time, so that the tree of
    // the first preparation is not still held when the new one is made.
    EndColonyManagerRun();
    Survey();
    EXPECT_EQ(UpgradeBestBuilding(kFarm, 1, 0), 1);
    EXPECT_NE(low->buildingFlags & kBuildingUpgradeOrdered, 0);
    EXPECT_EQ(high->buildingFlags & kBuildingUpgradeOrdered, 0);
}

TEST_F(ColonyManagerTest, LeaderPointSpending) {
    struct Case {
        int skill1, skill0, points, result;
    };
    // Weights 5 s0, 2 s1, 30 s2, 30 s3; costs 5, 2, 3, 2.
    const Case cases[] = {
        {0, 0, 0, 0},   {0, 3, 2, 1},  // s1 weighs 0 < 15: one step of 2
        {0, 3, 10, 2},                 // s1, s2, s3, s1 again; 1 point left
        {10, 3, 5, 10},                // s0 (15) before s1 (20): 5 points to s0, nothing left
        {0, 0, 1, 0},                  // not enough for the first pick
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EstimateLeaderSkill(c.skill1, c.skill0, c.points), c.result)
            << c.skill1 << " " << c.skill0 << " " << c.points;
    }
}

TEST_F(ColonyManagerTest, TradeValuesAndTheBarterOfTenMetalForFiveGoods) {
    struct Case {
        int goods;
        int64_t amount, value;
    };
    const Case cases[] = {{kGold, 7, 7}, {kGoods, 5, 150}, {kMetal, 10, 100}, {kCrops, 3, 30}};
    for (const Case& c : cases)
        EXPECT_EQ(ScaleTradeAmount(c.goods, c.amount), c.value);

    NewColony({100, 15, 0, 50, 50});
    AddColony(1, 20, 20, {100, 100, 100, 100, 100});
    // Player 1 gives 5 Goods, worth 150, and asks for 10 Metal, worth 100. The offer has to be in
    // the table before the survey and the calls below, which look for it there.
    TradeAgreement offer;
    offer.type = tradeTributeBarter;
    offer.player = 1;
    offer.colonyId = FindFirstColony(1);
    offer.partnerPlayer = 0;
    offer.goods = kGoods;
    offer.amount = 5;
    offer.forGoods = kMetal;
    offer.forAmount = 10;
    offer.turns = 2;
    ASSERT_EQ(AgreementTable::Propose(1, offer), 1);
    ManagerState& s = Survey();
    // The queue is emptied so that the byte count further down can rise only through the
    // acceptance, which acts by a command.
    ClearCommandQueue();
    // Metal wanted: no; Goods wanted with 15 Metal: yes.
    EXPECT_EQ(AcceptFavourableOffer(kMetal, 1), 0);
    // The stock is set in A and not in the store, since the decision goes by the manager's own
    // amounts. The price is 10 Metal, yet 14 is refused and 15 is enough, so the colony must keep
    // some Metal after paying.
    s.A[kMetal] = 14;
    EXPECT_EQ(AcceptFavourableOffer(kGoods, 1), 0);
    s.A[kMetal] = 15;
    EXPECT_EQ(AcceptFavourableOffer(kGoods, 1), 1);
    EXPECT_GT(GetCommandBytesUsed(), 0u);
    // Without a wish the barter must bring twice its price: 100 < 75 fails.
    ClearCommandQueue();
    // The wish of -1 stands for no commodity in particular. Half of the 150 gained is 75, which
    // does not cover the 100 to be paid, so the offer that was taken for a wish is now turned
    // down.
    EXPECT_EQ(AcceptFavourableOffer(-1, 0), 0);
}

TEST_F(ColonyManagerTest, ASupplyOfSixAsksNothing) {
    NewColony({0, 0, 0, 0, 0});
    Colony* other = AddColony(0, 20, 20, {6, 6, 6, 6, 6});
    Survey();
    AiNode node(other->GetId(), nullptr);
    const int before = AgreementTable::GetCount();
    // A colony keeps 5 units back and gives half of the rest. With 6 in stock that is (6 - 5) / 2
    // = 0 in whole numbers, and an agreement over nothing must not be proposed. With 40 it is 17,
    // held to 10.
    EXPECT_EQ(RequestSupplyFromColony(&node), 0);
    EXPECT_EQ(AgreementTable::GetCount(), before);
    CommodityStore* store = other->GetStore();
    for (int32_t& a : store->amounts)
        a = 40;
    EXPECT_EQ(RequestSupplyFromColony(&node), 1);
    TradeAgreement a = AgreementAt(AgreementTable::GetCount() - 1);
    EXPECT_EQ(a.type, tradeInternal);
    EXPECT_EQ(a.amount, 10);  // min((40 - 5) / 2, 10)
    EXPECT_EQ(a.colonyId, other->GetId());
    EXPECT_EQ(a.partnerColonyId, colony_);
}

TEST_F(ColonyManagerTest, OneWayQuantities) {
    NewColony({400, 40, 0, 0, 0}, 2);
    // The dock and the start position in column 150 give the colony its way to trade overseas;
    // both are in place before the survey, which reads them into the state.
    AddBuilding(kDock, 1, 100, 50);
    SetCurrentPlayer(0);
    SetPlayerStartPosition(0, 150 * kTileUnits, 50 * kTileUnits);
    ManagerState& s = Survey();
    const int64_t limit = TheColony()->GetTradeAmountLimit();
    struct Case {
        int wanted;
        int64_t amount;
        int offer;
        int64_t offer_amount;
        int type;
        int goods;
        int64_t quantity;
    };
    // A quantity of -1 marks the one case whose result depends on the Gold left after the survey;
    // the loop works it out. With 400 Gold it would be 300 / 30 = 10, unless the trade limit is
    // lower.
    const Case cases[] = {
        // Sell 8 Metal for Gold: 3 x 40 = 120 wanted, 120 / 5 = 24, offered 8.
        {kGold, 120, kMetal, 8, tradeMotherSell, kMetal, 8},
        // Rounded up to whole units: 11 Gold at 5 is 3 units.
        {kGold, 11, kMetal, 30, tradeMotherSell, kMetal, 3},
        // Buy Goods at 30: 3/4 of the Gold (A) / 30.
        {kGoods, 50, -1, 0, tradeMotherBuy, kGoods, -1},
        {kWoods, 2, -1, 0, tradeMotherBuy, kWoods, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quantity);
        // The count of one-way agreements is set back so that each case starts as the first of its
        // pass, and the survey at the end of the loop refreshes the amounts for the next case.
        s.oneWayAgreements = 0;
        const int before = AgreementTable::GetCount();
        ASSERT_EQ(ArrangeOneWayTrade(c.wanted, c.amount, c.offer, c.offer_amount), 1);
        ASSERT_EQ(AgreementTable::GetCount(), before + 1);
        const TradeAgreement a = AgreementAt(before);
        EXPECT_EQ(a.type, c.type);
        EXPECT_EQ(a.goods, c.goods);
        const int64_t q =
            c.quantity >= 0 ? c.quantity : std::min<int64_t>(limit, (3 * s.A[kGold] / 4) / 30);
        EXPECT_EQ(a.amount, std::min(q, limit));
        EXPECT_EQ(a.forGoods, kGold);
        EXPECT_EQ(s.oneWayAgreements, 1);
        SurveyColony();
    }
    // Nothing to sell, or nothing wanted.
    EXPECT_EQ(ArrangeOneWayTrade(kGold, 0, kMetal, 5), 0);
    EXPECT_EQ(ArrangeOneWayTrade(kGold, 10, kMetal, -1), 0);
}

}  // namespace
}  // namespace vantor

namespace vantor {
namespace {}  // namespace
}  // namespace vantor

namespace vantor {
namespace {

// Whole runs of the manager from a state built afresh each time: the run
// appends its commands (their handlers run in mode 1), the state is built
// again, the recorded bytes are appended and run in mode 1 (the state must
// be the run's), then in mode 2.
class ColonyManagerRunTest : public ColonyManagerTest {
  public:
    // The start function is called twice and must build the same game both times, with the same
    // ids, so it may not depend on anything that Restart leaves alone. The run function makes
    // decisions once; check sees the replayed game.
    struct Script {
        std::function<void(ColonyManagerRunTest&)> start;
        std::function<void(ColonyManagerRunTest&)> run;
        std::function<void(ColonyManagerRunTest&)> check;  // after mode 2
    };

    // Everything back to an empty game on the painted map.
    void Restart() {
        EndColonyManagerRun();
        GetManagerState() = ManagerState{};
        DeleteListedThings();
        ResetThingTables();
        ClearCommandQueue();
        ResetTradeTables();
        AgreementTable::Clear();
        ResetRandom();
        MapTile* tiles = GetMapTiles();
        // Clears the occupied bit and keeps the rest of the byte, so the painted terrain survives.
        // A slope set by a test survives too, and that test has to level the tiles itself.
        for (int i = 0; i < kMapTiles; ++i)
            tiles[i].slope &= static_cast<uint8_t>(~kTileOccupied);
        SetCurrentPlayer(0);
        SetPlayerStartPosition(0, 150 * kTileUnits, 50 * kTileUnits);
    }

    // Describes the game as text: each listed thing with its id, kind, container and position,
    // then building and store details, then the agreements. Two states are equal here only if the
    // ids and the list order match as well.
    static std::string Snapshot() {
        std::string out;
        ForEachListedThing([&](Thing* t) {
            out += std::to_string(t->GetId()) + " " + std::to_string(t->kind) + " " +
                   std::to_string(t->containerId) + " " + std::to_string(t->x) + " " +
                   std::to_string(t->y);
            if (auto* b = dynamic_cast<Building*>(t))
                out += " b" + std::to_string(b->buildingType) + ":" + std::to_string(b->level) +
                       "/" + std::to_string(b->buildingFlags);
            if (auto* store = dynamic_cast<CommodityStore*>(t))
                for (int32_t a : store->amounts)
                    out += " " + std::to_string(a);
            out += "\n";
        });
        for (int i = 0; i < AgreementTable::GetCount(); ++i)
            out += DescribeAgreement(AgreementAt(i)) + "\n";
        return out;
    }

    void RunAndReplay(const Script& script) {
        Restart();
        script.start(*this);
        script.run(*this);
        // An ASSERT inside a script's function leaves just that function, so a fatal failure has
        // to be looked for here before the half-finished run is recorded.
        if (HasFatalFailure()) return;
        const std::string first = Snapshot();
        const uint8_t* start = GetCommandBuffer();
        // The bytes are copied out because Restart clears the command queue they lie in.
        const std::vector<uint8_t> bytes(start, start + GetCommandBytesUsed());
        Restart();
        script.start(*this);
        // The replay makes no decision of its own: the recorded commands run in mode 1 on a fresh
        // start and must give the first snapshot. Mode 2 then runs over the same commands, and
        // check confirms that it did not, for example, build the farm a second time.
        ASSERT_EQ(AppendRawCommands(bytes.data(), bytes.size()), 0);
        GetGameData()->RunCommands(1);
        EXPECT_EQ(Snapshot(), first);
        GetGameData()->RunCommands(2);
        script.check(*this);
    }

    // A coastal colony of player 0: its centre at (96, 50), the sea from
    // column 100.
    void CoastalColony(Stock stock, int level = 1) {
        Colony* colony = AddColony(0, 96, 50, stock, level);
        colony->labor = 150;
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                SetTileOccupied(96 + i, 50 + j);
        colony_ = colony->GetId();
    }
    int Count(int type) {
        int n = 0;
        ForEachListedThing([&](Thing* t) {
            auto* b = dynamic_cast<Building*>(t);
            if (b != nullptr && b->containerId == colony_ && b->buildingType == type) ++n;
        });
        return n;
    }
};

TEST_F(ColonyManagerRunTest, WithMetalAndADockItTradesFirstAndBuildsTheFarmNext) {
    RunAndReplay(
        {[](ColonyManagerRunTest& t) {
             t.CoastalColony({200, 20, 10, 100, 50});
             t.AddBuilding(kDock, 1, 100, 50);
         },
         [](ColonyManagerRunTest& t) {
             Colony* colony = t.TheColony();
             // The last argument is the pass number. Pass 1 makes the survey and ends after the
             // sale; its result of 1 asks for another pass, and the farm follows in pass 2. The
             // later passes must settle to 0 without a second farm or another agreement.
             EXPECT_EQ(Autocolony(nullptr, colony, nullptr, nullptr, nullptr, nullptr, 1), 1);
             ASSERT_EQ(AgreementTable::GetCount(), 1);
             const TradeAgreement sale = AgreementAt(0);
             EXPECT_EQ(sale.type, tradeMotherSell);
             EXPECT_EQ(sale.goods, kMetal);
             EXPECT_EQ(sale.amount, 4);  // A[Metal] / 5
             EXPECT_EQ(t.Count(kFarm), 0);
             EXPECT_EQ(Autocolony(nullptr, colony, nullptr, nullptr, nullptr, nullptr, 2), 1);
             EXPECT_EQ(t.Count(kFarm), 1);
             int pass = 3;
             while (Autocolony(nullptr, colony, nullptr, nullptr, nullptr, nullptr, pass) != 0)
                 ASSERT_LT(++pass, kManagerPassLimit);
             EXPECT_EQ(GetManagerState().tree, nullptr);
         },
         [](ColonyManagerRunTest& t) {
             EXPECT_EQ(t.Count(kFarm), 1);
             EXPECT_EQ(AgreementTable::GetCount(), 1);
         }});
}

TEST_F(ColonyManagerRunTest, SecondFortByTheThresholdsOfD) {
    struct Case {
        int d;
        bool ability;
        int forts;
    };
    // Without the ability a D of 200 is too low and 215 is enough; with it 200 is enough but 130
    // is not. The fort placed in start is the first, so ApplyFortRules returns 1 where a second is
    // due and 0 otherwise.
    const Case cases[] = {{215, false, 2}, {200, false, 1}, {200, true, 2}, {130, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.d) + (c.ability ? " with ability 7" : ""));
        RunAndReplay({[c](ColonyManagerRunTest& t) {
                          // Restart does not clear player states, so an ability given in one case
                          // would otherwise carry over to the next start.
                          ClearPlayerStates();
                          if (c.ability) SetPlayerAbility(0, 0, 7, 1);
                          // Level 1: a new fort, not a raised one.
                          t.NewColony({2000, 500, 500, 2000, 500}, 1, 400);
                          t.AddBuilding(kFort, 1, 52, 52);
                      },
                      [c](ColonyManagerRunTest& t) {
                          t.Survey();
                          // D is overwritten after the survey, which would compute its own value
                          // from the buildings and replace one set earlier.
                          GetManagerState().D = c.d;
                          EXPECT_EQ(ApplyFortRules(nullptr), c.forts - 1);
                          EXPECT_EQ(t.Count(kFort), c.forts);
                      },
                      [c](ColonyManagerRunTest& t) { EXPECT_EQ(t.Count(kFort), c.forts); }});
    }
    ClearPlayerStates();
}

TEST_F(ColonyManagerRunTest, AShipRequestWithoutADockBecomesADock) {
    RunAndReplay({[](ColonyManagerRunTest& t) {
                      t.CoastalColony({500, 100, 100, 500, 100}, 2);
                  },
                  [](ColonyManagerRunTest& t) {
                      t.Survey();
                      // The request succeeds with 1 although no ship is made: on the coast, with
                      // no dock in the colony, the manager places a dock first.
                      EXPECT_EQ(RecruitUnit(0, 0), 1);
                      EXPECT_EQ(t.Count(kDock), 1);
                  },
                  [](ColonyManagerRunTest& t) { EXPECT_EQ(t.Count(kDock), 1); }});
}

TEST_F(ColonyManagerRunTest, AHumanColonyRunsNoComputerRuleAndEndsWithItsTreeDestroyed) {
    // Both names must lead to the same outcome, so the form of the name does not turn on the
    // computer rules. The richer colony makes the test tell: a supply request would appear as an
    // internal agreement.
    for (const char* name : {"Ada", "Sys.Ada"}) {
        SCOPED_TRACE(name);
        RunAndReplay({[name](ColonyManagerRunTest& t) {
                          SetPlayerName(0, name);
                          t.NewColony({300, 5, 20, 150, 60}, 1, 120);
                          // A richer colony of the same owner to ask for
                          // supplies, were the computer rules to run.
                          t.AddColony(0, 20, 20, {900, 900, 900, 900, 900});
                      },
                      [](ColonyManagerRunTest& t) {
                          const int passes =
                              RunColonyManager(t.TheColony(), nullptr, nullptr, nullptr, nullptr);
                          EXPECT_LT(passes, kManagerPassLimit);
                          EXPECT_EQ(GetManagerState().tree, nullptr);
                          for (int i = 0; i < AgreementTable::GetCount(); ++i)
                              EXPECT_NE(AgreementAt(i).type, tradeInternal);
                          EXPECT_EQ(t.Count(kFarm), 1);
                      },
                      [](ColonyManagerRunTest& t) { EXPECT_EQ(t.Count(kFarm), 1); }});
    }
    SetPlayerName(0, "Ada");
}

TEST_F(ColonyManagerRunTest, AComputerOwnerWithItsGoalsWishes) {
    // The owner is made a computer player through the player table, and the assertion confirms
    // that this is what the rules look at. The entry is put back at the end of the test.
    GetPlayerTable().entries[0].controllerType = kControllerComputer;
    ASSERT_EQ(IsComputerPlayer(0), 1);
    NewColony({300, 5, 20, 150, 60}, 1, 120);
    // A soldier in the colony and no leader: the leader wish is raised.
    auto* soldier = Make<Unit>(kKindUnit, 0, kColonyX * kTileUnits, kColonyY * kTileUnits, colony_);
    soldier->unitClass = 3;
    soldier->level = 1;
    // Both arrays are read and changed by the run: wishes are raised in them and taken out again
    // when acted on or dropped. They start at zero, so what remains afterwards comes from this
    // run.
    int32_t requests[kManagerRequestClasses] = {};
    int32_t levels[kManagerRequestClasses][kManagerRequestLevels] = {};
    const int passes = RunColonyManager(TheColony(), nullptr, nullptr, requests, levels);
    EXPECT_LT(passes, kManagerPassLimit);
    EXPECT_EQ(GetManagerState().tree, nullptr);
    // The leader's wish was consumed by a unit-request attempt; the class-1
    // wish is dropped below D 75; the farm came first all the same.
    EXPECT_EQ(requests[1], 0);
    EXPECT_LE(requests[6], 1);
    EXPECT_EQ(Count(kFarm), 1);
    GetPlayerTable().entries[0].controllerType = 0;
}

TEST_F(ColonyManagerRunTest, WaitingForTheCentreEndsTheRunBelowTheCap) {
    RunAndReplay({[](ColonyManagerRunTest& t) {
                      t.NewColony({3000, 500, 500, 3000, 500}, 2, 400);
                      // Every tile around is sloped: no site for anything.
                      for (int x = 40; x < 62; ++x)
                          for (int y = 40; y < 62; ++y)
                              if (x < 50 || x > 51 || y < 50 || y > 51)
                                  GetGameData()->SetTileSlope(3, x, y);
                      Building* centre = t.TheColony()->GetCenterBuilding();
                      centre->buildingFlags |= kBuildingUpgradeOrdered;
                  },
                  [](ColonyManagerRunTest& t) {
                      // The workshop finds no site and the one to clear
                      // must wait for the centre: the first pass ends it.
                      EXPECT_EQ(RunColonyManager(t.TheColony(), nullptr, nullptr, nullptr, nullptr),
                                1);
                      EXPECT_TRUE(GetManagerState().waitForTurnEnd);
                      EXPECT_EQ(GetManagerState().tree, nullptr);
                  },
                  [](ColonyManagerRunTest&) {}});
    // The tiles are levelled again because Restart clears the occupied bit alone and would leave
    // the slopes behind.
    for (int x = 40; x < 62; ++x)
        for (int y = 40; y < 62; ++y)
            GetGameData()->SetTileSlope(0, x, y);
}

TEST_F(ColonyManagerRunTest, AManagerThatAlwaysAsksForMoreStopsAtTheCap) {
    NewColony({100, 10, 10, 10, 10});
    // Preparing the manager first gives the run a tree, so the last check shows that the cap also
    // leads to the normal clean-up. The passed function stands in for the real pass and always
    // asks for another.
    PrepareColonyManager(TheColony());
    ASSERT_NE(GetManagerState().tree, nullptr);
    const uint32_t anomalies = AnomalyCount;
    int calls = 0;
    EXPECT_EQ(RunManagerPasses([&](int pass) {
                  // Passes are numbered from 1 without gaps. Reaching the cap returns the cap
                  // itself and counts one anomaly, which sets it apart from a run that ended on
                  // its own.
                  EXPECT_EQ(pass, ++calls);
                  return 1;
              }),
              kManagerPassLimit);
    EXPECT_EQ(calls, kManagerPassLimit);
    EXPECT_EQ(AnomalyCount, anomalies + 1);
    EXPECT_EQ(GetManagerState().tree, nullptr);
}

TEST_F(ColonyManagerRunTest, ManagedHumanColonyBuildsOverFortyTurns) {
    Colony* colony = NewColony({300, 30, 20, 150, 60}, 1, 120);
    // The flag hands a human player's colony to the manager, so nothing in the loop calls it
    // directly: it runs from BeginPlayerTurn, and its tree must be gone again before the turn is
    // processed.
    colony->colonyFlags |= kColonyAutoManaged;
    std::vector<std::string> turns;
    for (int turn = 0; turn < 40; ++turn) {
        ClearCommandQueue();
        GetGameData()->BeginPlayerTurn(0);
        EXPECT_EQ(GetManagerState().tree, nullptr);
        GetGameData()->ProcessTurn();
        ClearCommandQueue();
        GetGameData()->SetTurn(GetGameData()->GetTurn() + 1);
        turns.push_back(Buildings());
    }
    // The farm first, then the market and sawmills in the same turn.
    EXPECT_EQ(turns[0].rfind("0:1 2:1 8:1 5:1 5:1 5:1", 0), 0u) << turns[0];
    // An entry takes at least four characters, and a higher one-digit level makes it no longer.
    // Growth by more than eight characters therefore shows new buildings after the first turn, not
    // just upgrades.
    EXPECT_GT(turns.back().size(), turns[0].size() + 8) << turns.back();
}

}  // namespace
}  // namespace vantor
