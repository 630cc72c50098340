/*
 * Drives the path finder end to end on a small, controlled world: a map of plain land and a
 * movement-cost table in which just a few codes are passable. Tests paint obstacles, queue a
 * request under a key and step the finder until that key is found or failed. They then read the
 * results where the finder leaves them: the cost grid in the shared workspace, the route table,
 * the command buffer and the anomaly counter. Grids are checked against a plain shortest-path
 * search written here, so the two must agree on cost, rounding and saturation. Workspace, costs,
 * map and command queue are shared state, which is why the fixture sets them up afresh before each
 * test.
 */
#include "objects/path_search.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <queue>
#include <random>
#include <vector>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_test_support.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "rules/diplomacy.hpp"

namespace vantor {
namespace {

// Terrain bytes of the fixtures.
constexpr int kLand = 4;
constexpr int kLandB = 4 + 16;  // another land sub-type of the same cost
// 28 has low bits 4 like plain land, but lies in the 24..31 band, so it gets movement code 10 and
// cost 5 where plain land has code 8 and cost 3.
constexpr int kHills = 4 + 24;
constexpr int kMountain = 6;
constexpr int kSea = 1;
// A flowing terrain has 3 in its low three bits; the bits above them give the direction, in steps
// of 8: 0 for +x, 8 for +y, 16 for -x, 24 for -y.
constexpr int kFlowEast = 3;
constexpr int kFlowSouth = 3 + 8;
constexpr int kFlowWest = 3 + 16;
constexpr int kFlowNorth = 3 + 24;

// Rows of the movement-cost table. The land class has no cost for sea, so sea serves as a wall for
// it.
constexpr int kLandClass = 0;
constexpr int kShipClass = 1;

// The movement code of a step (dx, dy) leaving a tile of terrain t, for
// the terrains of the fixtures; -1 without a column.
int ReferenceCode(int dx, int dy, int t) {
    // The low three bits choose the terrain class and the upper five its sub-type. Plain land, 4,
    // splits into c = 4 and s = 0.
    const int c = t & 7;
    const int s = t & 248;
    if (c == 1) return s == 48 ? 5 : 0;
    if (c == 2) return s == 48 ? 6 : 1;
    if (c == 3) {
        // Only the part of the step that lies along the flow counts, so a diagonal step is with or
        // against it too: (1, 1) on an east flow has along = 1 and gets code 3. A sub-type that
        // matches no direction leaves along at 0 and is treated as crossing.
        int along = 0;
        if (s == 0) along = dx;
        if (s == 8) along = dy;
        if (s == 16) along = -dx;
        if (s == 24) along = -dy;
        return along > 0 ? 3 : along < 0 ? 2 : 4;
    }
    // The bands are tested on the whole terrain byte, not on s. For 20 the base 8 becomes 9, for
    // 28 it becomes 10, and for a mountain, 6, it stays 13.
    int base = c == 4 ? 8 : c == 6 ? 13 : -1;
    if (base < 0) return -1;
    if (t >= 16 && t <= 23) base += 1;
    if (t >= 24 && t <= 31) base += 2;
    return base;
}

// Fixture with an independent model of the search. Helpers that queue and step go through the
// public request path; SearchBySlices works on the workspace directly, so a window can be chosen
// by hand.
class PathSearchTest : public GameDataThingTest {
  protected:
    void SetUp() override {
        GameDataThingTest::SetUp();
        SetCurrentPlayer(kNoCurrentPlayer);
        game_ = GetGameData();
        uint8_t* costs = GetMovementCosts();
        // 255 is impassable, so a code that is not given a cost below stops both classes. A test
        // that needs another terrain to be passable has to set its cost itself.
        std::fill_n(costs, kMovementClasses * kMovementCodes, uint8_t{255});
        Cost(kLandClass, 8) = 3;
        Cost(kLandClass, 9) = 3;
        Cost(kLandClass, 10) = 5;
        Cost(kLandClass, 13) = 8;
        Cost(kLandClass, 2) = 12;  // against the flow
        Cost(kLandClass, 3) = 2;   // with the flow
        Cost(kLandClass, 4) = 6;   // across
        Cost(kShipClass, 0) = 2;
        ResetMap();
        ClearCommandQueue();
        AllocatePathFinder();
        ClearRouteTable();
    }

    // Plain land everywhere, explored by every player.
    void ResetMap() {
        game_->ClearMap();
        // 0x7F sets bits 0 to 6, so players 0..6 know the whole map. Bit 7 stays clear, and a
        // search for player 7 would meet unexplored tiles everywhere.
        for (int y = 0; y < kMapSide; ++y) {
            for (int x = 0; x < kMapSide; ++x)
                game_->GetTile(x, y)->explored = 0x7F;
        }
    }

    // Gives a reference into the live table, so an assignment changes the costs the next search
    // sees. Nothing checks the range: class and code must both lie inside the table.
    uint8_t& Cost(int movement_class, int code) {
        return GetMovementCosts()[movement_class * kMovementCodes + code];
    }

    // Both corners are included, so (99, 99, 101, 101) paints nine tiles. Corners given in the
    // wrong order paint nothing.
    void Paint(int x0, int y0, int x1, int y1, int terrain) {
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y)
                game_->SetTileTerrain(terrain, x, y);
        }
    }

    // Steps until the key's request is found or failed; the number of calls.
    int RunToEnd(int32_t key, int limit = 100000) {
        // The status is read before each step, so a request that is already finished gives 0 and
        // one answered at once gives 1; several tests rely on these exact counts. The limit ends a
        // search that never finishes, but does not report it, so callers check the status
        // afterwards.
        int calls = 0;
        while (calls < limit) {
            const int status = PathFinder::GetRequestStatus(key);
            if (status == kPathFound || status == kPathFailed) break;
            PathFinder::Step();
            ++calls;
        }
        return calls;
    }

    // Reorders the arguments so that the common ones come first. force is 1 unless a test wants an
    // earlier grid to be used again. A target other than -1 names a thing whose tile replaces gx
    // and gy. The result is 1 when the request was queued and 0 when the ring was full.
    int Queue(int32_t key, int sx, int sy, int gx, int gy, int movement_class = kLandClass,
              int player = 0, int allow_unexplored = 0, int force = 1, int32_t target = -1) {
        return PathFinder::QueueRequest(kRoutePurposeUnit, allow_unexplored, force, player, key,
                                        target, movement_class, sx, sy, gx, gy);
    }

    // The grid an independent shortest-path search gives for the current
    // window of the workspace.
    std::vector<uint16_t> ReferenceGrid(int movement_class, int player, bool allow_unexplored) {
        // Runs Dijkstra's algorithm outwards from the goal, so one pass gives the cost from every
        // cell of the window. It reads the window from the workspace, so a search must have been
        // set up first, and it must be called before the map or the costs change.
        const PathWorkspace& w = *GetPathWorkspace();
        const int n = w.side + 1;
        const int64_t kInf = INT64_MAX;
        std::vector<int64_t> dist(static_cast<size_t>(n) * n, kInf);
        using Entry = std::pair<int64_t, int>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
        const int goal = (w.goalX - w.originX) * n + (w.goalY - w.originY);
        // The goal starts at 1, not 0, because 0 in the grid means that a cell was never reached.
        // Each finished cost is therefore one higher than the sum of its steps.
        dist[goal] = 1;
        open.push({1, goal});
        while (!open.empty()) {
            const auto [d, cell] = open.top();
            open.pop();
            // A cell is pushed again whenever its cost drops. Entries left from before the drop no
            // longer match dist and are skipped.
            if (d != dist[cell]) continue;
            const int fi = cell / n;
            const int fj = cell % n;
            for (int di = -1; di <= 1; ++di) {
                for (int dj = -1; dj <= 1; ++dj) {
                    if (di == 0 && dj == 0) continue;
                    const int i = fi + di;
                    const int j = fj + dj;
                    if (i < 0 || j < 0 || i >= n || j >= n) continue;
                    const int x = w.originX + i;
                    const int y = w.originY + j;
                    // A window may reach one tile past the map, and such cells have no tile to
                    // read. They stay at infinity and end as 0.
                    if (x > 255 || y > 255) continue;
                    const MapTile& tile = *game_->GetTile(x, y);
                    // Tests the tile being left, not the one entered. A goal on such land can
                    // still be reached, but no path leads through it.
                    if (tile.slope & kTileUnfriendlyNative) continue;
                    const bool explored = (tile.explored >> player) & 1;
                    int64_t step = 0;
                    int64_t extra = 0;
                    if (!explored) {
                        if (!allow_unexplored) continue;
                        step = 4;
                    } else {
                        // The search runs backwards: the unit leaves (i, j) for the cell just
                        // taken from the queue. The direction is therefore fi - i, and the terrain
                        // is that of (i, j). Swapping the two would turn every flow around.
                        const int code = ReferenceCode(fi - i, fj - j, tile.terrain);
                        if (code < 0 || movement_class < 0 || movement_class >= kMovementClasses)
                            continue;
                        step = Cost(movement_class, code);
                        if (step >= 200) continue;
                    }
                    // The division drops the fraction, and the order matters. A diagonal at cost 3
                    // gives 423 / 100 = 4. An unexplored tile costs 4 + 6 = 10 straight;
                    // diagonally the 4 first becomes 5, the extra is 5 * 15 / 10 = 7, and the
                    // total is 12.
                    if (di != 0 && dj != 0) step = step * 141 / 100;
                    if (!explored) extra = step * 15 / 10;
                    const int64_t total = d + step + extra;
                    const int index = i * n + j;
                    if (total < dist[index]) {
                        dist[index] = total;
                        open.push({total, index});
                    }
                }
            }
        }
        // Sums are kept in 64 bits and cut to 65535 only here, so saturation cannot disturb the
        // order of the search. Unreached cells become 0.
        std::vector<uint16_t> grid(dist.size());
        for (size_t k = 0; k < dist.size(); ++k)
            grid[k] =
                dist[k] == kInf ? 0 : static_cast<uint16_t>(std::min<int64_t>(dist[k], 65535));
        return grid;
    }

    // Flattens the grid in the same order as ReferenceGrid, first index outermost, so that the two
    // vectors can be compared directly.
    std::vector<uint16_t> WorkspaceGrid() {
        const PathWorkspace& w = *GetPathWorkspace();
        std::vector<uint16_t> grid;
        for (int i = 0; i <= w.side; ++i) {
            for (int j = 0; j <= w.side; ++j)
                grid.push_back(w.grid[i][j]);
        }
        return grid;
    }

    // Sets a window up and runs slices of the search until none is left.
    void SearchBySlices(int side, int movement_class, int sx, int sy, int gx, int gy, int player,
                        int allow_unexplored) {
        // SetUpSearch does not take the player or the exploration rule; they are read from the
        // workspace, so they have to be set there before the search runs.
        PathWorkspace& w = *GetPathWorkspace();
        w.player = player;
        w.allowUnexplored = allow_unexplored;
        ASSERT_EQ(PathFinder::SetUpSearch(1, side, movement_class, sx, sy, gx, gy), 1);
        int slices = 0;
        while (PathFinder::ExpandFrontier())
            ASSERT_LT(++slices, 100000);
    }

    // The route command last issued, decoded.
    bool LastRouteCommand(UnitRoute* route, int* player) {
        // Walks the whole buffer and keeps the last match, since commands are stored oldest first.
        // An empty buffer is answered before the walk. *player is written before the record is
        // decoded, so it may have changed even when the result is false.
        uint8_t* found = nullptr;
        if (GetCommandBytesUsed() == 0) return false;
        for (uint8_t* c = GetCommandBuffer(); c != nullptr; c = NextCommand(c)) {
            if (GetCommandKind(c) == kCommandRoute) found = c;
        }
        if (found == nullptr) return false;
        *player = GetCommandPlayer(found);
        return DecodeUnitRoute(found + kCommandPayloadOffset, route);
    }

    void RandomTerrain(std::mt19937& random, int x0, int y0, int x1, int y1) {
        // Plain land fills 4 of the 12 places, so a third of the tiles are plain and the other
        // kinds get one twelfth each. The draws are made in a fixed order, so a seed always gives
        // the same map.
        static constexpr int kChoices[] = {kLand,      kLand,     kLand,      kLandB,
                                           kHills,     kMountain, kSea,       kFlowEast,
                                           kFlowSouth, kFlowWest, kFlowNorth, kLand};
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y) {
                MapTile* tile = game_->GetTile(x, y);
                tile->terrain = static_cast<uint8_t>(kChoices[random() % std::size(kChoices)]);
                tile->explored = random() % 5 == 0 ? 0 : 0x7F;
                if (random() % 40 == 0) tile->slope |= kTileUnfriendlyNative;
            }
        }
    }

    GameData* game_ = nullptr;
};

TEST_F(PathSearchTest, RouteRecordRoundTripsAndRefusesLongRoutes) {
    UnitRoute route;
    route.count = 3;
    route.state = 1;
    route.unit = 0x01020304;
    route.target = -1;
    route.goalX = 7;
    route.goalY = 250;
    route.waypoints[2] = {9, 200};
    uint8_t bytes[kUnitRouteSize] = {};
    EncodeUnitRoute(route, bytes);
    // The numbers are stored low byte first: 0x01020304 begins with 0x04. Waypoints take two bytes
    // each from the start of the record, which puts waypoint 2 at bytes 4 and 5.
    EXPECT_EQ(bytes[kRouteUnitOffset], 0x04);
    EXPECT_EQ(bytes[kRouteTargetOffset + 3], 0xFF);
    EXPECT_EQ(bytes[4], 9);
    EXPECT_EQ(bytes[5], 200);
    UnitRoute back;
    ASSERT_TRUE(DecodeUnitRoute(bytes, &back));
    EXPECT_EQ(back.count, 3);
    EXPECT_EQ(back.unit, route.unit);
    EXPECT_EQ(back.target, -1);
    EXPECT_EQ(back.waypoints[2].y, 200);
    EXPECT_EQ(back.goalY, 250);
    EXPECT_EQ(kCommandSizeRoute, static_cast<int32_t>(kCommandHeaderSize + kUnitRouteSize));
    // 100 waypoints is the most a record can hold, so a count of 101 must be refused before any
    // waypoint is read by it.
    bytes[kRouteCountOffset] = 101;
    EXPECT_FALSE(DecodeUnitRoute(bytes, &back));
}

// The finished grid is the exact cost-to-goal of every window cell, with
// or without unexplored tiles, however the search is sliced.
TEST_F(PathSearchTest, GridEqualsIndependentShortestPaths) {
    int traced = 0;
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        RandomTerrain(random, 60, 60, 140, 140);
        const int player = 2;
        // Odd seeds allow unexplored tiles and even seeds do not, so both rules are covered.
        const int allow = static_cast<int>(seed % 2);
        const int gx = 80, gy = 90, sx = 120, sy = 110;
        Paint(gx - 1, gy - 1, gx + 1, gy + 1, kLand);
        Paint(sx, sy, sx, sy, kLand);
        // Side 54 has to be the window the request ring picks for this start and goal, or the
        // later comparison would set different areas side by side. It makes 55 cells a row, the 55
        // used in the index below.
        SearchBySlices(54, kLandClass, sx, sy, gx, gy, player, allow);
        const std::vector<uint16_t> by_slices = WorkspaceGrid();
        EXPECT_EQ(by_slices, ReferenceGrid(kLandClass, player, allow != 0));

        // The same search through the request ring, six slices per call,
        // then traced (which leaves the grid as it found it).
        ASSERT_EQ(Queue(500 + seed, sx, sy, gx, gy, kLandClass, player, allow), 1);
        RunToEnd(500 + seed);
        // A start with cost 0 cannot reach the goal in this window. The ring would then move on to
        // another window and overwrite the grid, so only reachable starts are compared. The count
        // of traced seeds keeps the test from passing without a single comparison.
        if (by_slices[(sx - GetPathWorkspace()->originX) * 55 + sy - GetPathWorkspace()->originY] !=
            0) {
            ++traced;
            EXPECT_EQ(PathFinder::GetRequestStatus(500 + seed), kPathFound);
            EXPECT_EQ(WorkspaceGrid(), by_slices);
        }
        ResetMap();
    }
    EXPECT_GT(traced, 0);
}

TEST_F(PathSearchTest, LargestWindowIsSearchedWhole) {
    std::mt19937 random(9);
    RandomTerrain(random, 0, 0, 255, 255);
    Paint(9, 9, 11, 11, kLand);
    SearchBySlices(254, kLandClass, 240, 240, 10, 10, 0, 1);
    EXPECT_GT(GetPathWorkspace()->largestFrontier, 100);
    EXPECT_EQ(WorkspaceGrid(), ReferenceGrid(kLandClass, 0, true));
}

TEST_F(PathSearchTest, CostSumsSaturate) {
    // 199 is the highest cost that is still passable. Along one edge the sum is 1 + 254 * 199 =
    // 50547, which fits. A diagonal step costs 199 * 141 / 100 = 280, so the far corner would need
    // 1 + 254 * 280 = 71121 and must stop at 65535 instead of wrapping to a small number.
    Cost(kLandClass, 8) = 199;
    SearchBySlices(254, kLandClass, 254, 254, 0, 0, 0, 0);
    const PathWorkspace& w = *GetPathWorkspace();
    EXPECT_EQ(w.grid[254][254], 65535);
    EXPECT_EQ(w.grid[254][0], 1 + 254 * 199);
    for (int i = 0; i <= 254; ++i) {
        for (int j = 0; j <= 254; ++j) {
            // A cell in ring r needs at least r steps of at least 199 each. A sum that had wrapped
            // would fall below this bound.
            const int ring = std::max(i, j);
            ASSERT_GE(w.grid[i][j], std::min(1 + ring * 199, 65535)) << i << " " << j;
        }
    }
    EXPECT_EQ(WorkspaceGrid(), ReferenceGrid(kLandClass, 0, false));
}

TEST_F(PathSearchTest, TilesPastTheMapEdgeAreNeverReached) {
    // Start and goal near the east edge: the window reaches tile 256.
    SearchBySlices(15, kLandClass, 250, 10, 255, 10, 0, 0);
    const PathWorkspace& w = *GetPathWorkspace();
    // The window starts at 241, so its last index, 15, stands for x = 256, one past the map. The
    // column before it is x = 255 and must still be reached.
    ASSERT_EQ(w.originX + w.side, 256);
    for (int j = 0; j <= w.side; ++j)
        EXPECT_EQ(w.grid[w.side][j], 0) << j;
    EXPECT_NE(w.grid[w.side - 1][5], 0);
}

TEST_F(PathSearchTest, StraightRouteHasStartAndGoal) {
    ASSERT_EQ(Queue(77, 20, 30, 40, 30), 1);
    RunToEnd(77);
    ASSERT_EQ(PathFinder::GetRequestStatus(77), kPathFound);
    UnitRoute* route = FindUnitRoute(77, 1);
    ASSERT_NE(route, nullptr);
    // One direction over one terrain gives no waypoint between the ends.
    ASSERT_EQ(route->count, 2);
    EXPECT_EQ(route->waypoints[0].x, 20);
    EXPECT_EQ(route->waypoints[1].x, 40);
    EXPECT_EQ(route->waypoints[1].y, 30);
    EXPECT_EQ(route->goalX, 40);
    EXPECT_EQ(route->target, -1);
    // 20 legs of 128 map units at cost 3, plus 7 %.
    EXPECT_EQ(GetRouteCost(kLandClass, 77), 20 * 128 * 3 * 107 / 100);
}

// Waypoints: the first is the start, one at every change of direction or
// terrain, the last the goal, never more than 100.
TEST_F(PathSearchTest, TraceMarksEveryChangeOfDirectionOrTerrain) {
    int traced = 0;
    for (unsigned seed : {11u, 12u, 13u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        RandomTerrain(random, 30, 30, 100, 100);
        const int sx = 35, sy = 40, gx = 90, gy = 95;
        Paint(sx, sy, sx, sy, kLand);
        Paint(gx - 1, gy - 1, gx + 1, gy + 1, kLand);
        const int32_t key = 900 + seed;
        ASSERT_EQ(Queue(key, sx, sy, gx, gy, kLandClass, 0, 1), 1);
        RunToEnd(key);
        if (PathFinder::GetRequestStatus(key) != kPathFound) continue;
        ++traced;
        const UnitRoute* route = FindUnitRoute(key, 1);
        ASSERT_NE(route, nullptr);
        ASSERT_GE(route->count, 2);
        ASSERT_LE(route->count, kRouteWaypoints);
        EXPECT_EQ(route->waypoints[0].x, sx);
        EXPECT_EQ(route->waypoints[0].y, sy);
        EXPECT_EQ(route->waypoints[route->count - 1].x, gx);
        EXPECT_EQ(route->waypoints[route->count - 1].y, gy);
        // No leg has the step (0, 0) or the terrain -1, so the first leg always counts as
        // different.
        int last_ux = 0, last_uy = 0, last_t = -1;
        for (int k = 0; k + 1 < route->count; ++k) {
            const int dx = route->waypoints[k + 1].x - route->waypoints[k].x;
            const int dy = route->waypoints[k + 1].y - route->waypoints[k].y;
            const int steps = std::max(std::abs(dx), std::abs(dy));
            ASSERT_GT(steps, 0);
            // Each leg is a straight run of single steps...
            ASSERT_TRUE(dx == 0 || std::abs(dx) == steps);
            ASSERT_TRUE(dy == 0 || std::abs(dy) == steps);
            const int ux = dx / steps, uy = dy / steps;
            // ...over one terrain...
            const int t =
                game_->GetTileTerrain(route->waypoints[k].x + ux, route->waypoints[k].y + uy);
            // Starts at 1 because the waypoint's own tile was entered by the leg before and may
            // have that leg's terrain.
            for (int s = 1; s <= steps; ++s) {
                EXPECT_EQ(game_->GetTileTerrain(route->waypoints[k].x + ux * s,
                                                route->waypoints[k].y + uy * s),
                          t);
            }
            // ...and differs from the leg before in direction or terrain.
            EXPECT_TRUE(ux != last_ux || uy != last_uy || t != last_t) << k;
            last_ux = ux;
            last_uy = uy;
            last_t = t;
        }
        ResetMap();
    }
    EXPECT_GT(traced, 0);
}

TEST_F(PathSearchTest, TraceStopsAtOneHundredWaypoints) {
    // Stripes of two land kinds of one cost: every step changes terrain.
    for (int x = 0; x < 256; x += 2)
        Paint(x, 0, x, 255, kLandB);
    const uint32_t anomalies = AnomalyCount;
    ASSERT_EQ(Queue(5, 20, 50, 170, 50), 1);
    RunToEnd(5);
    ASSERT_EQ(PathFinder::GetRequestStatus(5), kPathFound);
    EXPECT_GE(AnomalyCount - anomalies, 2u);
    const UnitRoute* route = FindUnitRoute(5, 1);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->count, 100);
    // With a waypoint on every tile, waypoint k lies at x = 20 + k, so the hundredth is at 119.
    // The goal in the record becomes the next tile, 120, instead of the 170 that was asked for.
    EXPECT_EQ(route->waypoints[99].x, 119);
    EXPECT_EQ(route->goalX, 120);
    EXPECT_EQ(route->goalY, 50);
    UnitRoute sent;
    int player = -1;
    ASSERT_TRUE(LastRouteCommand(&sent, &player));
    EXPECT_EQ(sent.count, 100);
}

TEST_F(PathSearchTest, RouteCommandsTouchOnlyTheIssuersUnits) {
    Unit* unit = Make<Unit>(kKindUnit, 1, 20 * 128 + 64, 20 * 128 + 64);
    UnitRoute route;
    route.state = 1;
    route.unit = unit->GetId();
    route.count = 2;
    route.waypoints[1] = {21, 20};
    uint8_t command[kCommandSizeRoute] = {kCommandRoute, 0};
    EncodeUnitRoute(route, command + kCommandPayloadOffset);
    const uint32_t anomalies = AnomalyCount;
    ApplyRouteCommand(1, command);  // player 0 for player 1's unit
    EXPECT_EQ(AnomalyCount - anomalies, 1u);
    EXPECT_EQ(FindUnitRoute(unit->GetId(), -1), nullptr);
    // Byte 1 of the command is the issuing player. The record is unchanged, so its acceptance now
    // shows that only the owner check refused it before.
    command[1] = 1;
    ApplyRouteCommand(1, command);
    EXPECT_NE(FindUnitRoute(unit->GetId(), 1), nullptr);
}

TEST_F(PathSearchTest, RouteCommandCarriesTheRequestsPlayer) {
    SetCurrentPlayer(3);
    ASSERT_EQ(Queue(40, 10, 10, 15, 12, kLandClass, 3), 1);
    RunToEnd(40);
    EXPECT_EQ(PathFinder::GetRequestStatus(40), kPathFound);
    UnitRoute sent;
    int player = -1;
    ASSERT_TRUE(LastRouteCommand(&sent, &player));
    EXPECT_EQ(player, 3);
    EXPECT_EQ(sent.unit, 40);
    EXPECT_NE(FindUnitRoute(40, 1), nullptr);
}

TEST_F(PathSearchTest, FollowingUnitGetsItsRoute) {
    Unit* unit = Make<Unit>(kKindUnit, 0, 20 * 128 + 64, 20 * 128 + 64);
    // Stale values, set so that the checks below can tell that the new route overwrote them.
    unit->destX = 1;
    unit->routeStep = 9;
    ASSERT_EQ(Queue(unit->GetId(), 20, 20, 30, 25), 1);
    RunToEnd(unit->GetId());
    ASSERT_EQ(PathFinder::GetRequestStatus(unit->GetId()), kPathFound);
    EXPECT_NE(FindUnitRoute(unit->GetId(), 1), nullptr);
    EXPECT_EQ(unit->GetActivity(), 4);
    EXPECT_NE(unit->unitFlags & kUnitOrdersActive, 0);
    EXPECT_EQ(unit->routeStep, 0);
    EXPECT_EQ(unit->destX, unit->MapX());
}

TEST_F(PathSearchTest, StartEqualsGoal) {
    ASSERT_EQ(Queue(8, 50, 50, 50, 50), 1);
    RunToEnd(8);
    ASSERT_EQ(PathFinder::GetRequestStatus(8), kPathFound);
    const UnitRoute* route = FindUnitRoute(8, 1);
    ASSERT_NE(route, nullptr);
    // There is no step to trace, so a single waypoint is both start and goal.
    ASSERT_EQ(route->count, 1);
    EXPECT_EQ(route->waypoints[0].x, 50);
}

// A goal walled in by water lies in a region of its own: the request
// fails at once, its unit heads straight for the goal, and the workspace
// holds what the largest window's search would have left (searched with
// unexplored tiles no longer allowed).
TEST_F(PathSearchTest, WalledGoalFailsAtOnce) {
    // The ring around the goal matters, not just the goal tile. A step is charged to the tile
    // being left, so a lone sea tile could still be entered from the land next to it; here every
    // neighbour of the goal is sea and cannot be left.
    Paint(99, 99, 101, 101, kSea);
    Unit* unit = Make<Unit>(kKindUnit, 0, 90 * 128, 100 * 128);
    ASSERT_EQ(Queue(unit->GetId(), 90, 100, 100, 100, kLandClass, 0, 1), 1);
    EXPECT_EQ(PathFinder::Step(), 1);
    EXPECT_EQ(PathFinder::GetRequestStatus(unit->GetId()), kPathFailed);
    EXPECT_EQ(unit->destX, 100 * 128);
    EXPECT_EQ(unit->destY, 100 * 128);
    EXPECT_EQ(FindUnitRoute(unit->GetId(), -1), nullptr);
    const PathWorkspace& w = *GetPathWorkspace();
    EXPECT_EQ(w.side, 254);
    EXPECT_EQ(w.originX, 0);
    EXPECT_EQ(w.goalX, 100);
    EXPECT_EQ(w.allowUnexplored, 0);
    EXPECT_EQ(WorkspaceGrid(), ReferenceGrid(kLandClass, 0, false));
    EXPECT_EQ(PathFinder::Step(), 0);
}

// A goal behind a wall whose only gap lies outside the first windows: the
// request is searched again with windows n, 3n, 9n ... up to 254, where the
// way round is found.
TEST_F(PathSearchTest, DetourOutsideTheWindowTakesLargerWindows) {
    // Leaves one gap, at y = 220. Start and goal are still joined through it, so the request is
    // not refused at once and has to be searched.
    Paint(95, 0, 95, 219, kSea);
    Paint(95, 221, 95, 255, kSea);
    ASSERT_EQ(Queue(12, 90, 100, 100, 100), 1);
    std::vector<int> sides;
    for (int calls = 0; calls < 100000; ++calls) {
        if (PathFinder::GetRequestStatus(12) >= kPathFound) break;
        PathFinder::Step();
        if (sides.empty() || sides.back() != GetPathWorkspace()->side)
            sides.push_back(GetPathWorkspace()->side);
    }
    EXPECT_EQ(PathFinder::GetRequestStatus(12), kPathFound);
    // The start and goal are 10 tiles apart and the first window has side 20. Tripling gives 60
    // and 180; the next would be 540 and is cut to the largest, 254.
    EXPECT_EQ(sides, (std::vector<int>{20, 60, 180, 254}));
    const UnitRoute* route = FindUnitRoute(12, 1);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->waypoints[route->count - 1].x, 100);
}

// A goal whose surroundings were walled in after the regions were made:
// the regions still join it, so the searches run and fail as before; the
// failure has the regions looked at again, and the next request for it
// fails at once.
TEST_F(PathSearchTest, RegionsCatchUpWithAClosedMap) {
    // This first request has the regions made while the map is still open.
    ASSERT_EQ(Queue(30, 40, 40, 60, 40), 1);
    RunToEnd(30);
    ASSERT_EQ(PathFinder::GetRequestStatus(30), kPathFound);
    Paint(59, 39, 61, 41, kSea);
    ASSERT_EQ(Queue(31, 40, 40, 60, 40), 1);
    // More than two calls show that real searches ran. The same failure in one call, for the next
    // request, shows that the regions had been brought up to date.
    EXPECT_GT(RunToEnd(31), 2);
    EXPECT_EQ(PathFinder::GetRequestStatus(31), kPathFailed);
    ASSERT_EQ(Queue(32, 41, 40, 60, 40), 1);
    EXPECT_EQ(RunToEnd(32), 1);
    EXPECT_EQ(PathFinder::GetRequestStatus(32), kPathFailed);
    // Opening a way joins the regions again at once.
    Paint(59, 40, 59, 40, kLand);
    Paint(60, 40, 60, 40, kLand);
    ASSERT_EQ(Queue(33, 41, 40, 60, 40), 1);
    RunToEnd(33);
    EXPECT_EQ(PathFinder::GetRequestStatus(33), kPathFound);
}

TEST_F(PathSearchTest, RequestsNoWindowCanHoldFail) {
    // Two cases are 255 tiles apart, one more than the largest window's side of 254; the other two
    // have a start or a goal off the map. All must fail rather than stay in the ring.
    const struct {
        int sx, sy, gx, gy;
    } cases[] = {{0, 0, 255, 255}, {300, 5, 10, 10}, {10, 10, 10, -3}, {0, 128, 255, 128}};
    int32_t key = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(key);
        ASSERT_EQ(Queue(key, c.sx, c.sy, c.gx, c.gy), 1);
        EXPECT_LT(RunToEnd(key), 1000);
        EXPECT_EQ(PathFinder::GetRequestStatus(key), kPathFailed);
        ++key;
    }
    EXPECT_EQ(PathFinder::Step(), 0);
}

TEST_F(PathSearchTest, ClassesAndTerrainsWithoutACostAreImpassable) {
    // Terrain class 0 has no movement code; class 7 is outside the table.
    Paint(40, 0, 40, 255, 0);
    ASSERT_EQ(Queue(1, 30, 30, 50, 30), 1);
    RunToEnd(1);
    EXPECT_EQ(PathFinder::GetRequestStatus(1), kPathFailed);
    // The way is plain land, so only the movement class can make it fail. Class -1, tried next,
    // would index before the first row if it were looked up.
    ASSERT_EQ(Queue(2, 30, 30, 35, 30, 7), 1);
    RunToEnd(2);
    EXPECT_EQ(PathFinder::GetRequestStatus(2), kPathFailed);
    ASSERT_EQ(Queue(3, 30, 30, 35, 30, -1), 1);
    RunToEnd(3);
    EXPECT_EQ(PathFinder::GetRequestStatus(3), kPathFailed);
}

TEST_F(PathSearchTest, UnexploredTilesOnlyWhenAllowed) {
    for (int x = 0; x < 256; ++x) {
        // The unexplored strip runs the whole height of the map, so there is no way round it and
        // the exploration rule alone decides the result.
        for (int y = 0; y < 256; ++y)
            game_->GetTile(x, y)->explored = x >= 60 && x <= 62 ? 0 : 0x7F;
    }
    ASSERT_EQ(Queue(1, 50, 50, 70, 50, kLandClass, 0, 1), 1);
    RunToEnd(1);
    EXPECT_EQ(PathFinder::GetRequestStatus(1), kPathFound);
    ASSERT_EQ(Queue(2, 50, 50, 70, 50, kLandClass, 0, 0), 1);
    RunToEnd(2);
    EXPECT_EQ(PathFinder::GetRequestStatus(2), kPathFailed);
}

TEST_F(PathSearchTest, GridServesTheNextStartOnlyForTheSameSearch) {
    ASSERT_EQ(Queue(1, 50, 50, 60, 55, kLandClass, 0, 0, 0), 1);
    RunToEnd(1);
    ASSERT_EQ(PathFinder::GetRequestStatus(1), kPathFound);
    // Another start inside the window: one call traces at once.
    ASSERT_EQ(Queue(2, 52, 51, 60, 55, kLandClass, 0, 0, 0), 1);
    EXPECT_EQ(RunToEnd(2), 1);
    EXPECT_EQ(PathFinder::GetRequestStatus(2), kPathFound);
    // Another player knows other tiles: a new search.
    game_->GetTile(56, 53)->explored = 0x01;
    ASSERT_EQ(Queue(3, 52, 51, 60, 55, kLandClass, 1, 0, 0), 1);
    PathFinder::Step();
    // Only player 0 knows this tile now. A grid left from player 0's search would hold a cost
    // here; 0 shows that the search was made again for player 1.
    EXPECT_EQ(GetPathWorkspace()
                  ->grid[56 - GetPathWorkspace()->originX][53 - GetPathWorkspace()->originY],
              0);
    RunToEnd(3);
    EXPECT_EQ(PathFinder::GetRequestStatus(3), kPathFound);
}

TEST_F(PathSearchTest, RingRefusesWhenFullAndForgetsTakenKeys) {
    // The ring takes 99 waiting requests; the next is refused with 0 and counted as an anomaly.
    for (int k = 0; k < 99; ++k)
        ASSERT_EQ(Queue(1000 + k, 10, 10, 12, 12), 1);
    const uint32_t anomalies = AnomalyCount;
    EXPECT_EQ(Queue(5000, 10, 10, 12, 12), 0);
    EXPECT_EQ(AnomalyCount - anomalies, 1u);
    RunToEnd(1000);
    RunToEnd(1001);
    EXPECT_EQ(PathFinder::GetRequestStatus(1001), kPathFound);
    // A new request with a taken entry's key hides the old entry.
    ASSERT_EQ(Queue(1001, 10, 10, 30, 30), 1);
    EXPECT_EQ(PathFinder::GetRequestStatus(1001), kPathQueued);
    PathFinder::Reset();
    EXPECT_EQ(PathFinder::GetRequestStatus(1002), 0);
    EXPECT_EQ(PathFinder::Step(), 0);
}

TEST_F(PathSearchTest, TargetThingGivesTheGoal) {
    // The offsets 5 and 100 inside the tiles show that the position is rounded down: 47 * 128 +
    // 100 is still tile 47.
    Unit* other = Make<Unit>(kKindUnit, 1, 44 * 128 + 5, 47 * 128 + 100);
    ASSERT_EQ(Queue(3, 40, 40, 0, 0, kLandClass, 0, 0, 1, other->GetId()), 1);
    EXPECT_EQ(GetPathWorkspace()->requests[1].goalX, 44);
    EXPECT_EQ(GetPathWorkspace()->requests[1].goalY, 47);
    RunToEnd(3);
    const UnitRoute* route = FindUnitRoute(3, 1);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->target, other->GetId());
}

TEST_F(PathSearchTest, RouteCostIsComputedWideEnough) {
    Cost(kLandClass, 8) = 199;
    UnitRoute route;
    route.state = 1;
    route.unit = 42;
    route.count = 100;
    // Each leg crosses the whole map from corner to corner. Before the division by 100 the product
    // is about 97 billion, far beyond 32 bits, though the result, 971369625, would fit.
    for (int k = 0; k < 100; ++k)
        route.waypoints[k] = k % 2 ? RouteWaypoint{255, 255} : RouteWaypoint{0, 0};
    game_->SendRouteCommand(2, 0, 0, &route);
    // 99 legs of IntSqrt(2 x 255^2) = 360 tiles.
    EXPECT_EQ(GetRouteCost(kLandClass, 42), int64_t{99} * 360 * 128 * 199 * 107 / 100);
    const uint32_t anomalies = AnomalyCount;
    EXPECT_EQ(GetRouteCost(kLandClass, 43), -1);
    EXPECT_EQ(AnomalyCount - anomalies, 1u);
}

TEST_F(PathSearchTest, RouteCommandReplacesAndRefuses) {
    UnitRoute route;
    route.state = 1;
    route.unit = 7;
    route.count = 2;
    route.waypoints[1] = {3, 4};
    ASSERT_EQ(game_->SendRouteCommand(2, 0, 0, &route), 0);
    route.waypoints[1] = {5, 6};
    ASSERT_EQ(game_->SendRouteCommand(2, 0, 0, &route), 0);
    // The pending command was replaced: one command, one route.
    int commands = 0;
    for (uint8_t* c = GetCommandBuffer(); c != nullptr; c = NextCommand(c))
        commands += GetCommandKind(c) == kCommandRoute;
    EXPECT_EQ(commands, 1);
    ASSERT_NE(FindUnitRoute(7, 1), nullptr);
    EXPECT_EQ(FindUnitRoute(7, 1)->waypoints[1].x, 5);
    int stored = 0;
    for (int k = 0; k < kRouteTableSize; ++k)
        stored += GetRouteTable()[k].unit == 7;
    EXPECT_EQ(stored, 1);

    // Clearing while the command is still pending: nothing is issued.
    EXPECT_EQ(game_->SendClearRouteCommand(0, 7), -1);
    EXPECT_EQ(GetCommandBytesUsed(), 0u);
    EXPECT_EQ(FindUnitRoute(7, -1), nullptr);

    // Mode 1 only counts.
    uint32_t anomalies = AnomalyCount;
    EXPECT_EQ(game_->SendRouteCommand(1, 0, 0, &route), 0);
    EXPECT_EQ(AnomalyCount - anomalies, 1u);
    EXPECT_EQ(GetCommandBytesUsed(), 0u);

    // A record claiming more than 100 waypoints is skipped.
    uint8_t command[kCommandSizeRoute] = {kCommandRoute, 0};
    EncodeUnitRoute(route, command + kCommandPayloadOffset);
    command[kCommandPayloadOffset + kRouteCountOffset] = 200;
    anomalies = AnomalyCount;
    ApplyRouteCommand(1, command);
    EXPECT_EQ(AnomalyCount - anomalies, 1u);
    EXPECT_EQ(FindUnitRoute(7, -1), nullptr);
    // Mode 2 does nothing.
    command[kCommandPayloadOffset + kRouteCountOffset] = 2;
    // The count is valid again, so only the mode can keep this route out of the table.
    ApplyRouteCommand(2, command);
    EXPECT_EQ(FindUnitRoute(7, -1), nullptr);

    // A full table drops the route.
    for (int k = 0; k < kRouteTableSize; ++k) {
        route.unit = 100 + k;
        // Changes the unit in the encoded bytes and leaves the rest of the record alone. Each id
        // is new, so each command takes a slot of its own instead of replacing a route.
        StoreS32(command + kCommandPayloadOffset + kRouteUnitOffset, route.unit);
        ApplyRouteCommand(1, command);
    }
    anomalies = AnomalyCount;
    // 999 must not be among the ids just stored, or the command would replace a route instead of
    // finding the table full. This holds while kRouteTableSize is below 900.
    StoreS32(command + kCommandPayloadOffset + kRouteUnitOffset, 999);
    ApplyRouteCommand(1, command);
    EXPECT_EQ(AnomalyCount - anomalies, 1u);
    EXPECT_EQ(FindUnitRoute(999, -1), nullptr);
}

TEST_F(PathSearchTest, PathCostOfAUnit) {
    const int row = FindUnitType(2, 1);
    ASSERT_GE(row, 0);
    // The unit below gets the same class and level as this row, so its cost is worked out with the
    // land class.
    GetUnitTypes(TypeTable::Nations)[row].movementClass = kLandClass;
    Unit* unit = Make<Unit>(kKindUnit, 0, 20 * 128 + 64, 20 * 128 + 64);
    unit->unitClass = 2;
    unit->level = 1;
    Unit* other = Make<Unit>(kKindUnit, 1, 30 * 128 + 64, 20 * 128 + 64);
    // 10 tiles of 128 units at cost 3 make 3840; with 7 % added that is 4108.8, cut to 4108.
    EXPECT_EQ(unit->GetPathCostTo(other), 10 * 128 * 3 * 107 / 100);
    EXPECT_EQ(unit->GetPathLengthTo(other), 10 * 128 * 3 * 107 / 100);
    // Walled in: no path (once the grid of the last search is dropped).
    Paint(29, 19, 31, 21, kSea);
    PathFinder::Reset();
    EXPECT_EQ(unit->GetPathCostTo(other), -1);
    EXPECT_EQ(unit->GetPathCostTo(nullptr), -1);
}

}  // namespace
}  // namespace vantor

namespace vantor {
namespace {

TEST_F(PathSearchTest, TollsOfForeignColoniesAlongARoute) {
    ResetTollPercents();
    SetTollPercent(1, 0, 10);
    SetTollPercent(2, 0, 50);
    UnitRoute route;
    route.state = 1;
    route.unit = 77;
    route.count = 3;
    route.waypoints[0] = {10, 10};
    route.waypoints[1] = {40, 10};
    route.waypoints[2] = {40, 40};
    game_->SendRouteCommand(2, 0, 0, &route);
    // Owner 2 is met first (at x 20), then owner 1 twice; own colonies,
    // native villages and colonies off the route are not noted.
    auto* first = Make<Colony>(kKindColony, 2, 20 * 128, 10 * 128);
    auto* second = Make<Colony>(kKindColony, 1, 40 * 128, 25 * 128);
    Make<Colony>(kKindColony, 1, 40 * 128, 35 * 128);
    Make<Colony>(kKindColony, 0, 30 * 128, 10 * 128);
    Make<Colony>(kKindColony, kOwnerNatives, 25 * 128, 10 * 128);
    Make<Colony>(kKindColony, 3, 100 * 128, 100 * 128);
    int32_t shares[kTollOwners];
    int32_t colonies[kTollOwners];
    // Owner 2 takes 50 % of 1000, and owner 1 takes 10 % of the remaining 500. Owner 1's second
    // colony adds nothing, or the sum would be higher; the colony noted for an owner is the first
    // one met.
    EXPECT_EQ(ComputeRouteTolls(shares, colonies, 0, 77, 1000), 500 + 50);
    EXPECT_EQ(shares[2], 500);
    EXPECT_EQ(shares[1], 50);  // 10 % of what owner 2 left
    EXPECT_EQ(shares[0], 0);
    EXPECT_EQ(shares[3], 0);
    EXPECT_EQ(colonies[2], first->GetId());
    EXPECT_EQ(colonies[1], second->GetId());
    EXPECT_EQ(colonies[3], kNoThing);
    const uint32_t anomalies = AnomalyCount;
    EXPECT_EQ(ComputeRouteTolls(shares, colonies, 0, 78, 1000), 0);
    EXPECT_EQ(AnomalyCount - anomalies, 1u);
    // The fixture's own SetUp does not touch the toll percents, so they are cleared here to keep
    // them from reaching later tests.
    ResetTollPercents();
}

}  // namespace
}  // namespace vantor
