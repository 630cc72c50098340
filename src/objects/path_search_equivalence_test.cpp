// The path search against the search as it was first built, kept here as
// the reference: breadth-first waves of relaxations from the goal over a
// ring frontier, every window size tried in turn before a request fails.
// Thousands of requests on generated maps, one after another and in
// batches, with the map changing between them, must give the same status,
// the same grid, the same window and the same routes in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/int_sqrt.hpp"
#include "base/random.hpp"
#include "objects/command_queue.hpp"
#include "objects/game_data.hpp"
#include "objects/map_generation.hpp"
#include "objects/movement.hpp"
#include "objects/path_search.hpp"
#include "objects/thing_test_support.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "rules/game_header.hpp"

namespace vantor {
namespace {

// --- the reference search ---

class ReferenceSearch {
  public:
    // A cell waits in the ring at most once at a time, so no more than 255 * 255 = 65025 slots are
    // in use and the ring does not fill.
    static constexpr int kFrontierSlots = 65536;

    // One byte per index is enough: a window index runs from 0 to kMaxWindowSide, 254.
    struct Cell {
        uint8_t i = 0;
        uint8_t j = 0;
    };

    struct Workspace {
        uint16_t grid[kPathGridSide][kPathGridSide] = {};
        int32_t side = 0;
        int32_t allowUnexplored = 0;
        int32_t forceNewWindow = 0;
        Cell frontier[kFrontierSlots] = {};
        // 0 is a slot already expanded, 1 a cell added during the current pass, 2 a cell ready to
        // expand. A slot's state is set whenever it is written, so values left by an earlier
        // search do no harm.
        uint8_t frontierState[kFrontierSlots] = {};
        // Nonzero while the cell waits in the ring unexpanded. RelaxCell then improves the cell in
        // place and does not add it a second time.
        uint8_t queued[kPathGridSide][kPathGridSide] = {};
        int32_t frontierWrite = 0;
        int32_t frontierRead = 0;
        PathRequest requests[kPathRequestSlots] = {};
        // The ring is empty when the entry after requestRead is requestWrite, and full when the
        // two are equal, so it holds 99 waiting requests out of 100 slots.
        int32_t requestWrite = 1;
        int32_t requestRead = 0;
        uint8_t idle = 1;
        int32_t startX = 0;
        int32_t startY = 0;
        int32_t goalX = -1;
        int32_t goalY = -1;
        int32_t movementClass = 0;
        int32_t player = 0;
        int32_t purpose = 0;
        int32_t key = kForgottenKey;
        int32_t target = -1;
        int32_t originX = 0;
        int32_t originY = 0;
        // The player and exploration rule the grid was last computed for. SetUpSearch reuses a
        // grid only when both match the current request.
        int32_t gridPlayer = -1;
        int32_t gridAllowUnexplored = 0;
    };

    ReferenceSearch() : w_(std::make_unique<Workspace>()) {
        for (PathRequest& request : w_->requests)
            request.key = kForgottenKey;
    }

    const Workspace& workspace() const { return *w_; }
    // The routes traced, in order.
    std::vector<UnitRoute>& routes() { return routes_; }

    void QueueRequest(int purpose, int allow_unexplored, int force_new_window, int player,
                      int32_t key, int movement_class, int start_x, int start_y, int goal_x,
                      int goal_y) {
        Workspace& w = *w_;
        ASSERT_NE(w.requestWrite, w.requestRead);
        // Walks the slots that are neither waiting nor last taken, and forgets older entries with
        // this key. GetRequestStatus returns the first match from slot 0, so a finished entry left
        // under the same key could hide the new one.
        for (int k = w.requestWrite; k != w.requestRead; k = NextRing(k)) {
            if (w.requests[k].key == key) w.requests[k].key = kForgottenKey;
        }
        PathRequest& request = w.requests[w.requestWrite];
        request.status = kPathQueued;
        request.purpose = purpose;
        request.key = key;
        request.target = -1;
        request.player = player;
        request.allowUnexplored = allow_unexplored;
        request.startX = start_x;
        request.startY = start_y;
        request.goalX = goal_x;
        request.goalY = goal_y;
        request.movementClass = movement_class;
        request.forceNewWindow = force_new_window;
        w.requestWrite = NextRing(w.requestWrite);
    }

    int GetRequestStatus(int32_t key) const {
        for (const PathRequest& request : w_->requests) {
            if (request.key == key) return request.status;
        }
        return 0;
    }

    // Takes a request if none is running, then expands up to six waves. It returns 0 only when
    // idle with an empty ring; a request that fails or is put back still counts as work, so
    // callers can loop until 0.
    int Step() {
        Workspace& w = *w_;
        MapTile* map = GetMapTiles();
        if (w.idle) {
            if (NextRing(w.requestRead) == w.requestWrite) return 0;
            // False means the request has already failed or been put back for a larger window, so
            // there is nothing to expand or trace in this call.
            if (!TakeNextRequest(map)) return 1;
        }
        PathRequest& request = w.requests[w.requestRead];
        int waves = 0;
        for (;;) {
            // Tested before the wave limit, so a search that ends on the sixth wave is still
            // traced in the same call. It also holds at once when TakeNextRequest reused the old
            // grid or found no open ground at the goal.
            if (w.idle) {
                const int si = w.startX - w.originX;
                const int sj = w.startY - w.originY;
                // A nonzero start cell means the waves from the goal got there. The bounds test
                // comes first because it guards the index.
                if (InsideWindow(si, sj) && w.grid[si][sj] != 0) {
                    TraceRoute(request, map);
                } else if (request.status == kPathRetryLarger && w.side >= kMaxWindowSide) {
                    request.status = kPathFailed;
                } else {
                    // A first attempt that already had the full window also comes here: it gets
                    // one more try, in which TakeNextRequest turns off walking over unexplored
                    // tiles.
                    RetryLarger(request);
                }
                return 1;
            }
            if (waves >= 6) return 1;
            if (!ExpandFrontier()) w.idle = 1;
            ++waves;
        }
    }

  private:
    static int NextRing(int index) { return (index + 1) % kPathRequestSlots; }
    static int PreviousRing(int index) {
        return (index + kPathRequestSlots - 1) % kPathRequestSlots;
    }
    static int NextFrontier(int index) { return (index + 1) % kFrontierSlots; }

    // Both ends are inclusive: a window of side 254 has 255 cells per axis, exactly kPathGridSide.
    bool InsideWindow(int i, int j) const {
        return i >= 0 && i <= w_->side && j >= 0 && j <= w_->side;
    }

    static int TerrainAt(const MapTile* map, int x, int y) {
        if (map == nullptr || !IsOnMap(x, y)) return 0;
        return map[y * kMapSide + x].terrain;
    }

    // Terrain cost alone, without a direction, exploration or native marks. Tiles off the map
    // count as impassable.
    static int TileCost(const MapTile* map, int movement_class, int x, int y) {
        if (map == nullptr || !IsOnMap(x, y)) return kImpassableMoveCost;
        return GetMovementCost(movement_class, 0, 0, map[y * kMapSide + x].terrain);
    }

    void RetryLarger(PathRequest& request) {
        request.status = kPathRetryLarger;
        // Request goals are checked to be on the map, so -1 matches none of them and the next
        // SetUpSearch has to build a new window.
        w_->goalX = -1;
        // Stepping back makes the next call take this same entry again, ahead of the requests
        // queued behind it.
        w_->requestRead = PreviousRing(w_->requestRead);
    }

    // Makes a cell one dearer and tells whether it did. A cell at kMaxGridCost stays put, since a
    // 16-bit wrap would turn it into 0, which means not reached.
    bool RaiseCell(int i, int j) {
        if (w_->grid[i][j] >= kMaxGridCost) return false;
        ++w_->grid[i][j];
        return true;
    }

    // A cell the trace has just left. The raised flag keeps LowerCell from taking 1 off a
    // saturated cell that was never raised.
    struct RecentCell {
        int i = 0;
        int j = 0;
        bool raised = false;
    };

    void LowerCell(const RecentCell& cell) {
        if (cell.raised && w_->grid[cell.i][cell.j] > 1) --w_->grid[cell.i][cell.j];
    }

    // Walks from the start to ever cheaper neighbours, storing a waypoint at each change of course
    // or terrain. Cells just left are raised by 1 for a few moves so that the walk does not step
    // straight back on level ground, then lowered again.
    void TraceRoute(PathRequest& request, const MapTile* map) {
        static constexpr int kNeighbours[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1},
                                                  {1, 0},  {1, 1},   {0, 1},  {-1, 1}};
        Workspace& w = *w_;
        UnitRoute route;
        int ci = w.startX - w.originX;
        int cj = w.startY - w.originY;
        int gi = w.goalX - w.originX;
        int gj = w.goalY - w.originY;
        // No real move is (0, 0), so the first move always counts as a change of course and the
        // start becomes the first waypoint.
        int last_dx = 0;
        int last_dy = 0;
        int last_terrain = 0;
        RecentCell recent[4];
        int recent_count = 0;
        bool reached = false;
        for (int iteration = 0;; ++iteration) {
            if (ci == gi && cj == gj) {
                reached = true;
                break;
            }
            // Bounds the walk, since a start with no reached neighbour would otherwise raise its
            // own cell again and again. The goal test comes first, so arriving exactly on the last
            // permitted iteration still counts.
            if (iteration >= kMaxTraceIterations) break;
            uint16_t best = w.grid[ci][cj];
            int ni = -1;
            int nj = -1;
            for (const auto& step : kNeighbours) {
                const int i = ci + step[0];
                const int j = cj + step[1];
                if (!InsideWindow(i, j)) continue;
                const uint16_t value = w.grid[i][j];
                // Equal values are accepted, so the walk can cross level ground, and the last of
                // several equal neighbours in kNeighbours order wins. Changing that order or the
                // comparison changes the routes.
                if (value != 0 && value <= best) {
                    best = value;
                    ni = i;
                    nj = j;
                }
            }
            if (ni < 0) {
                // No neighbour is as cheap as this cell, so it is raised until one is. These
                // raises are not entered in recent and therefore stay in the grid that later
                // requests may reuse.
                RaiseCell(ci, cj);
                continue;
            }
            const int dx = ci - ni;
            const int dy = cj - nj;
            const int terrain = TerrainAt(map, w.originX + ni, w.originY + nj);
            // A change of terrain on the next tile starts a new leg even when the direction holds,
            // so each leg enters tiles of one terrain.
            if (dx != last_dx || dy != last_dy || terrain != last_terrain) {
                if (route.count < kRouteWaypoints) {
                    route.waypoints[route.count].x = static_cast<uint8_t>(w.originX + ci);
                    route.waypoints[route.count].y = static_cast<uint8_t>(w.originY + cj);
                    ++route.count;
                }
                last_dx = dx;
                last_dy = dy;
                last_terrain = terrain;
                // With the hundredth waypoint the route is full. The next tile becomes the goal,
                // which ends the walk on the following iteration. The workspace goal moves too, so
                // a later request for the full distance does not match this grid.
                if (route.count == kRouteWaypoints) {
                    gi = ni;
                    gj = nj;
                    w.goalX = w.originX + ni;
                    w.goalY = w.originY + nj;
                }
            }
            RecentCell cell{ci, cj, RaiseCell(ci, cj)};
            recent[recent_count++] = cell;
            // Only the last three cells left stay raised; the fourth oldest gets its cost back.
            // The array has four places because the new cell is added before the oldest is
            // dropped.
            if (recent_count > 3) {
                LowerCell(recent[0]);
                for (int k = 1; k < recent_count; ++k)
                    recent[k - 1] = recent[k];
                --recent_count;
            }
            ci = ni;
            cj = nj;
        }
        // Runs on failure as well, so the temporary raises never outlast the trace.
        for (int k = 0; k < recent_count; ++k)
            LowerCell(recent[k]);
        if (!reached) {
            request.status = kPathFailed;
            return;
        }
        const int goal_x = w.originX + gi;
        const int goal_y = w.originY + gj;
        // The goal cell is seeded without a look at its terrain, so a route may lead to an
        // impassable tile. Such a goal gets no waypoint of its own but is still recorded in goalX
        // and goalY.
        if (route.count < kRouteWaypoints &&
            TileCost(map, w.movementClass, goal_x, goal_y) < kImpassableMoveCost) {
            route.waypoints[route.count].x = static_cast<uint8_t>(goal_x);
            route.waypoints[route.count].y = static_cast<uint8_t>(goal_y);
            ++route.count;
        }
        route.state = static_cast<uint8_t>(w.purpose);
        route.unit = w.key;
        route.target = w.target;
        route.goalX = static_cast<uint8_t>(goal_x);
        route.goalY = static_cast<uint8_t>(goal_y);
        // The game's command buffer takes no command of a negative player.
        if (request.player >= 0) routes_.push_back(route);
        request.status = kPathFound;
    }

    // Copies the next entry into the workspace and prepares its grid. True means Step may go on to
    // expand or trace; false means the entry has failed or was put back.
    bool TakeNextRequest(MapTile* map) {
        Workspace& w = *w_;
        w.requestRead = NextRing(w.requestRead);
        PathRequest& request = w.requests[w.requestRead];
        w.purpose = request.purpose;
        w.player = request.player;
        w.key = request.key;
        w.target = request.target;
        w.allowUnexplored = request.allowUnexplored;
        w.forceNewWindow = request.forceNewWindow;
        w.startX = request.startX;
        w.startY = request.startY;
        if (!IsOnMap(request.startX, request.startY) || !IsOnMap(request.goalX, request.goalY)) {
            request.status = kPathFailed;
            return false;
        }
        const int64_t dx = int64_t{request.goalX} - request.startX;
        const int64_t dy = int64_t{request.goalY} - request.startY;
        // The straight-line distance plus the margin. From (10,10) to (40,50) the distance is 50,
        // so the side is 60.
        int side = static_cast<int>(
            std::min<int64_t>(IntSqrt(dx * dx + dy * dy) + kWindowMargin, kMaxWindowSide));
        // Each retry triples the last window: a side of 60 becomes 180, and then 540 is cut to
        // 254. That full-size attempt also drops allowUnexplored, so it crosses explored tiles
        // only.
        if (request.status == kPathRetryLarger) {
            const int larger = std::max(w.side * 3, side);
            if (larger > kMaxWindowSide) {
                side = kMaxWindowSide;
                w.allowUnexplored = 0;
            } else {
                side = larger;
            }
        }
        if (map != nullptr) {
            MapTile& start = map[request.startY * kMapSide + request.startX];
            // RelaxCell refuses marked tiles, so a marked start could never be reached. This
            // writes to the shared map and is not undone afterwards.
            start.slope &= static_cast<uint8_t>(~kTileUnfriendlyNative);
        }
        if (SetUpSearch(w.forceNewWindow, side, request.movementClass, request.startX,
                        request.startY, request.goalX, request.goalY) == 0) {
            // The old grid serves. The workspace is still idle, so Step goes straight to the start
            // cell and traces.
            return true;
        }
        const int si = request.startX - w.originX;
        const int sj = request.startY - w.originY;
        const int gi = request.goalX - w.originX;
        const int gj = request.goalY - w.originY;
        // Happens when the full window is still too small: with start x 0 and goal x 255 the side
        // is 254 and the origin 127 - 127 = 0, so the window ends at 254 and the goal is outside.
        if (!InsideWindow(si, sj) || !InsideWindow(gi, gj)) {
            w.idle = 1;
            if (side < kMaxWindowSide) {
                RetryLarger(request);
            } else {
                // The new grid does not contain its goal, so it must not match a later request.
                w.goalX = -1;
                request.status = kPathFailed;
            }
            return false;
        }
        w.idle = 0;
        bool open = false;
        // Looks for passable terrain on the goal or its eight neighbours, leaving out row 0 and
        // column 0. Without any, the waves are skipped and the grid holds just the goal cell, so a
        // start elsewhere counts as not reached.
        for (int x = request.goalX - 1; x <= request.goalX + 1 && !open; ++x) {
            for (int y = request.goalY - 1; y <= request.goalY + 1 && !open; ++y) {
                if (x <= 0 || y <= 0 || x >= kMapSide || y >= kMapSide) continue;
                open = TileCost(map, w.movementClass, x, y) < kImpassableMoveCost;
            }
        }
        if (!open) w.idle = 1;
        return true;
    }

    // Decides whether the last grid can serve again; if not, clears and places a window and seeds
    // the frontier with the goal. The workspace's player and allowUnexplored must already be those
    // of the request.
    int SetUpSearch(int force_new_window, int side, int movement_class, int start_x, int start_y,
                    int goal_x, int goal_y) {
        Workspace& w = *w_;
        side = std::clamp(side, 0, kMaxWindowSide);
        // The costs lead to the goal, so another start inside the window can share them. Changes
        // of the map since the grid was computed are not part of this test.
        if (force_new_window == 0 && goal_x == w.goalX && goal_y == w.goalY &&
            movement_class == w.movementClass && w.player == w.gridPlayer &&
            w.allowUnexplored == w.gridAllowUnexplored && start_x >= w.originX &&
            start_x <= w.originX + w.side && start_y >= w.originY &&
            start_y <= w.originY + w.side) {
            return 0;
        }
        // Clears only the new window. Cells beyond it keep old values, so every access has to pass
        // InsideWindow first.
        for (int i = 0; i <= side; ++i) {
            std::fill_n(w.grid[i], side + 1, uint16_t{0});
            std::fill_n(w.queued[i], side + 1, uint8_t{0});
        }
        w.goalX = goal_x;
        w.goalY = goal_y;
        w.movementClass = movement_class;
        w.side = side;
        w.gridPlayer = w.player;
        w.gridAllowUnexplored = w.allowUnexplored;
        auto place = [side](int64_t start, int64_t goal) {
            // Centres the window between start and goal: 100 and 130 with side 60 give 115 - 30 =
            // 85, covering 85..145.
            int64_t origin = (start + goal) / 2 - side / 2;
            // The window may end at kMapSide itself, one past the last tile, which is why
            // RelaxCell tests each tile against the map.
            if (origin + side > kMapSide) origin = kMapSide - side;
            if (origin < 0) origin = 0;
            return static_cast<int32_t>(origin);
        };
        w.originX = place(start_x, goal_x);
        w.originY = place(start_y, goal_y);
        w.frontierRead = 0;
        w.frontierWrite = 0;
        const int gi = goal_x - w.originX;
        const int gj = goal_y - w.originY;
        if (InsideWindow(gi, gj)) {
            w.frontier[0] = {static_cast<uint8_t>(gi), static_cast<uint8_t>(gj)};
            // State 2 lets the very first pass expand the goal.
            w.frontierState[0] = 2;
            w.frontierWrite = 1;
            w.queued[gi][gj] = 1;
            // The goal costs 1 because 0 means not reached; every other cost therefore includes
            // this 1.
            w.grid[gi][gj] = 1;
        }
        return 1;
    }

    // One pass is one wave: cells that were ready are expanded, and the cells they add are met
    // later in the same pass and made ready for the next. False means the pass found only expanded
    // slots, so the costs are final.
    bool ExpandFrontier() {
        Workspace& w = *w_;
        const MapTile* map = GetMapTiles();
        bool changed = false;
        // frontierWrite moves on while the loop runs, because RelaxCell appends. The end must be
        // read afresh each time or new cells would not be made ready.
        for (int pos = w.frontierRead; pos != w.frontierWrite; pos = NextFrontier(pos)) {
            uint8_t& state = w.frontierState[pos];
            if (state == 1) {
                state = 2;
                changed = true;
            } else if (state == 2) {
                const int i = w.frontier[pos].i;
                const int j = w.frontier[pos].j;
                // Cleared before the neighbours are tried, so that a cheaper way found later can
                // put this cell in the ring again.
                w.queued[i][j] = 0;
                static constexpr int kOrder[8][2] = {{1, 0},  {1, 1},   {1, -1}, {-1, 0},
                                                     {-1, 1}, {-1, -1}, {0, 1},  {0, -1}};
                for (const auto& step : kOrder) {
                    const int ni = i + step[0];
                    const int nj = j + step[1];
                    if (InsideWindow(ni, nj)) RelaxCell(map, ni, nj, i, j);
                }
                state = 0;
                // Stays on the last expanded slot, whose state is now 0, so the next pass begins
                // by skipping it.
                w.frontierRead = pos;
                changed = true;
            }
        }
        return changed;
    }

    // Offers cell (i, j) a way to the goal through the neighbour (from_i, from_j). The cost
    // depends on the terrain of (i, j), the tile being left on the walk to the goal, so the goal's
    // own terrain is never charged.
    void RelaxCell(const MapTile* map, int i, int j, int from_i, int from_j) {
        Workspace& w = *w_;
        const int x = w.originX + i;
        const int y = w.originY + j;
        if (map == nullptr || !IsOnMap(x, y)) return;
        const MapTile& tile = map[y * kMapSide + x];
        if (tile.slope & kTileUnfriendlyNative) return;
        // The range test keeps the shift valid. Players outside 0..7 have explored nothing and
        // need allowUnexplored to get anywhere.
        const bool explored =
            w.player >= 0 && w.player < 8 && (tile.explored & (1u << w.player)) != 0;
        int step = 0;
        if (!explored) {
            if (!w.allowUnexplored) return;
            // A flat cost: the real terrain of an unexplored tile is not consulted, so even
            // impassable ground can be planned across.
            step = 4;
        } else {
            step = GetMovementCost(w.movementClass, from_i - i, from_j - j, tile.terrain);
            if (step >= kImpassableMoveCost) return;
        }
        // A diagonal costs 1.41 times as much in whole numbers, rounded down: 3 becomes 4, and the
        // 4 of an unexplored tile becomes 5.
        if (from_i != i && from_j != j) step = step * 141 / 100;
        int32_t total = step + w.grid[from_i][from_j];
        // Unexplored tiles pay one and a half times their step on top: straight 4 + 6 = 10,
        // diagonal 5 + 7 = 12.
        if (!explored) total += step * 15 / 10;
        // Saturates before narrowing, since a wrapped sum could look cheap or not reached.
        const uint16_t value = static_cast<uint16_t>(std::min<int32_t>(total, kMaxGridCost));
        uint16_t& cell = w.grid[i][j];
        // Only a strict improvement goes further, which is what brings the waves to an end.
        if (cell != 0 && cell <= value) return;
        if (w.queued[i][j]) {
            // The waiting entry reads the grid when it is expanded, so it passes on the lower cost
            // without being queued again.
            cell = value;
            return;
        }
        const int next = NextFrontier(w.frontierWrite);
        if (next == w.frontierRead) return;
        cell = value;
        w.frontier[w.frontierWrite] = {static_cast<uint8_t>(i), static_cast<uint8_t>(j)};
        w.frontierState[w.frontierWrite] = 1;
        w.queued[i][j] = 1;
        w.frontierWrite = next;
    }

    std::unique_ptr<Workspace> w_;
    std::vector<UnitRoute> routes_;
};

// --- the comparison ---

struct Request {
    int32_t key = 0;
    int movementClass = 0;
    int player = 0;
    int allowUnexplored = 0;
    int force = 1;
    int sx = 0, sy = 0, gx = 0, gy = 0;
};

// Runs the reference and PathFinder on the same map and requests. Both workspaces live on from
// batch to batch, so reuse of old grids is compared too.
class PathSearchEquivalenceTest : public GameDataThingTest {
  protected:
    void SetUp() override {
        GameDataThingTest::SetUp();
        SetCurrentPlayer(kNoCurrentPlayer);
        saved_settings_ = GetGameSettings();
        GameSettings& settings = GetGameSettings();
        settings.game_type = 0;
        settings.sea_seeds = 30;
        settings.land_seeds = 40;
        ClearCommandQueue();
        AllocatePathFinder();
        ClearRouteTable();
    }
    void TearDown() override {
        GetGameSettings() = saved_settings_;
        ResetMapGeneration();
        GameDataThingTest::TearDown();
    }

    // A generated map; players 0..6 have explored overlapping parts of it,
    // player 7 all of it.
    void GenerateMap(uint32_t seed) {
        GameData* game = GetGameData();
        SeedRandom(GetGameRandom(), seed);
        game->ClearMap();
        game->StartMapGeneration();
        // Generation runs in steps until one returns nonzero; the cap keeps a map that never
        // finishes from hanging the test.
        for (int steps = 0; steps < 100000 && game->StepMapGeneration() == 0; ++steps) {
        }
        std::mt19937 random(seed);
        for (int y = 0; y < kMapSide; ++y) {
            for (int x = 0; x < kMapSide; ++x) {
                MapTile* tile = game->GetTile(x, y);
                tile->explored = 0x80;
                for (int p = 0; p < 7; ++p) {
                    // Centres are spread by remainders. Player 2 gets (54, 162) with half-widths
                    // 80 and 70, and so knows x 0..133 and y 93..231.
                    const int cx = 40 + (p * 97) % 180;
                    const int cy = 40 + (p * 61) % 180;
                    if (std::abs(x - cx) < 60 + p * 10 && std::abs(y - cy) < 70) {
                        tile->explored |= static_cast<uint8_t>(1u << p);
                    }
                }
                if (random() % 300 == 0) tile->slope |= kTileUnfriendlyNative;
            }
        }
    }

    // Some tiles explored, some marked as unfriendly native land, now and
    // then a stretch of water drying up or flooding.
    void ChangeMap(std::mt19937& random) {
        GameData* game = GetGameData();
        const int kind = static_cast<int>(random() % 20);
        // The corner is at most 239, so the 12 by 12 patch ends at 250 or before and stays on the
        // map.
        const int x0 = static_cast<int>(random() % 240);
        const int y0 = static_cast<int>(random() % 240);
        for (int y = y0; y < y0 + 12; ++y) {
            for (int x = x0; x < x0 + 12; ++x) {
                MapTile* tile = game->GetTile(x, y);
                if (kind < 16) {
                    tile->explored |= static_cast<uint8_t>(1u << (random() % 7));
                } else if (kind < 18) {
                    if (random() % 20 == 0) tile->slope |= kTileUnfriendlyNative;
                } else if (kind == 18) {
                    tile->terrain = kTerrainLand;
                } else if (random() % 3 == 0) {
                    tile->terrain = kTerrainSea;
                }
            }
        }
    }

    // A tile a unit of the class could stand on, mostly.
    void PickTile(std::mt19937& random, int movement_class, int* x, int* y) {
        // One draw in ten is taken whatever its terrain, so impassable starts and goals occur as
        // well. If all 200 tries miss, the last tile drawn stands.
        for (int tries = 0; tries < 200; ++tries) {
            *x = static_cast<int>(random() % kMapSide);
            *y = static_cast<int>(random() % kMapSide);
            const int terrain = GetGameData()->GetTileTerrain(*x, *y);
            if (random() % 10 == 0 ||
                GetMovementCost(movement_class, 0, 0, terrain) < kImpassableMoveCost) {
                return;
            }
        }
    }

    Request MakeRequest(std::mt19937& random, const Request* previous) {
        Request r;
        r.key = next_key_++;
        r.movementClass =
            random() % 8 == 0 ? static_cast<int>(random() % 5) : static_cast<int>(random() % 2);
        const unsigned who = random() % 12;
        // Of twelve draws, seven pick players 0..6, three pick player 7, and one each picks 8 and
        // -1, which have no explored bit.
        r.player = who < 7 ? static_cast<int>(who) : who < 10 ? 7 : (who == 10 ? 8 : -1);
        r.allowUnexplored = random() % 3 == 0 ? 1 : 0;
        r.force = random() % 2 == 0 ? 1 : 0;
        if (previous != nullptr && random() % 4 == 0) {
            // Another start towards the previous goal: the grid may serve.
            r.movementClass = previous->movementClass;
            r.player = previous->player;
            r.allowUnexplored = previous->allowUnexplored;
            // A forced window would rule out the reuse this branch is meant to exercise.
            r.force = 0;
            r.gx = previous->gx;
            r.gy = previous->gy;
            const int reach = 3 + static_cast<int>(random() % 40);
            r.sx = std::clamp(previous->sx + static_cast<int>(random() % (2 * reach)) - reach, 0,
                              kMapSide - 1);
            r.sy = std::clamp(previous->sy + static_cast<int>(random() % (2 * reach)) - reach, 0,
                              kMapSide - 1);
            return r;
        }
        PickTile(random, r.movementClass, &r.sx, &r.sy);
        const unsigned range = random() % 20;
        // Of twenty draws, eleven stay within 16 tiles, seven within 70 and two may go anywhere,
        // so small windows are the most frequent.
        const int reach = range < 11 ? 16 : range < 18 ? 70 : 256;
        for (int tries = 0; tries < 50; ++tries) {
            PickTile(random, r.movementClass, &r.gx, &r.gy);
            if (std::max(std::abs(r.gx - r.sx), std::abs(r.gy - r.sy)) <= reach) break;
            // A tile near the start, not tested for terrain. The next try overwrites it, so it
            // stands only when all 50 picks were too far away.
            r.gx = std::clamp(r.sx + static_cast<int>(random() % (2 * reach)) - reach, 0, 255);
            r.gy = std::clamp(r.sy + static_cast<int>(random() % (2 * reach)) - reach, 0, 255);
        }
        return r;
    }

    void Queue(ReferenceSearch& reference, const Request& r) {
        reference.QueueRequest(kRoutePurposeUnit, r.allowUnexplored, r.force, r.player, r.key,
                               r.movementClass, r.sx, r.sy, r.gx, r.gy);
        ASSERT_EQ(PathFinder::QueueRequest(kRoutePurposeUnit, r.allowUnexplored, r.force, r.player,
                                           r.key, -1, r.movementClass, r.sx, r.sy, r.gx, r.gy),
                  1);
    }

    // The route commands issued since the queue was last emptied, in order.
    static std::vector<UnitRoute> IssuedRoutes() {
        std::vector<UnitRoute> routes;
        // The loop below takes the start of the buffer for a command, so an empty queue has to be
        // ruled out first.
        if (GetCommandBytesUsed() == 0) return routes;
        for (uint8_t* c = GetCommandBuffer(); c != nullptr; c = NextCommand(c)) {
            if (GetCommandKind(c) != kCommandRoute) continue;
            UnitRoute route;
            EXPECT_TRUE(DecodeUnitRoute(c + kCommandPayloadOffset, &route));
            routes.push_back(route);
        }
        return routes;
    }

    static std::string Describe(const Request& r) {
        return "key " + std::to_string(r.key) + " class " + std::to_string(r.movementClass) +
               " player " + std::to_string(r.player) + " unexplored " +
               std::to_string(r.allowUnexplored) + " force " + std::to_string(r.force) + " (" +
               std::to_string(r.sx) + "," + std::to_string(r.sy) + ")->(" + std::to_string(r.gx) +
               "," + std::to_string(r.gy) + ")";
    }

    // Runs both searches until every request of the batch has ended, then
    // compares them: statuses and routes always, the workspace when asked
    // (reading it completes a grid left for later, which otherwise stays
    // pending into the next batches, over changes of the map).
    void RunAndCompare(ReferenceSearch& reference, const std::vector<Request>& batch,
                       bool workspace) {
        const std::string what = Describe(batch.back());
        // Taking a request changes the map (its start loses the unfriendly
        // mark): each search starts from the same map.
        const MapTile* tiles = GetMapTiles();
        const std::vector<MapTile> before(tiles, tiles + kMapTiles);
        // The reference runs the whole batch to its end before PathFinder takes its first step.
        for (int calls = 0; reference.Step() != 0; ++calls)
            ASSERT_LT(calls, 1000000) << what;
        const std::vector<MapTile> after_reference(tiles, tiles + kMapTiles);
        std::copy(before.begin(), before.end(), GetMapTiles());
        for (int calls = 0; PathFinder::Step() != 0; ++calls)
            ASSERT_LT(calls, 1000000) << what;
        for (const Request& r : batch) {
            ASSERT_EQ(PathFinder::GetRequestStatus(r.key), reference.GetRequestStatus(r.key))
                << Describe(r);
        }
        if (workspace) CompareWorkspaces(reference, what);
        // A fatal assertion leaves only the function it stands in, so callers have to ask for it.
        if (HasFatalFailure()) return;
        CompareRoutes(reference, what);
        // Both searches clear the native mark on the starts they take; this checks that they
        // cleared the same ones.
        for (int tile = 0; tile < kMapTiles; ++tile) {
            if (tiles[tile].slope == after_reference[static_cast<size_t>(tile)].slope) continue;
            FAIL() << what << ": the searches left tile " << tile << " marked otherwise";
        }
        // Routes and commands are emptied so that the next batch compares its own. The workspaces
        // are kept.
        reference.routes().clear();
        ClearCommandQueue();
        ClearRouteTable();
    }

    static void CompareWorkspaces(const ReferenceSearch& reference, const std::string& what) {
        const PathWorkspace& w = *GetPathWorkspace();
        const ReferenceSearch::Workspace& ref = reference.workspace();
        ASSERT_EQ(w.side, ref.side) << what;
        ASSERT_EQ(w.originX, ref.originX) << what;
        ASSERT_EQ(w.originY, ref.originY) << what;
        ASSERT_EQ(w.goalX, ref.goalX) << what;
        ASSERT_EQ(w.goalY, ref.goalY) << what;
        ASSERT_EQ(w.gridPlayer, ref.gridPlayer) << what;
        ASSERT_EQ(w.gridAllowUnexplored, ref.gridAllowUnexplored) << what;
        // Only the current window is compared, since cells beyond it may hold the remains of
        // larger ones. The cell loop runs just for a row that differs, to name the cell.
        for (int i = 0; i <= w.side; ++i) {
            if (std::equal(w.grid[i], w.grid[i] + w.side + 1, ref.grid[i])) continue;
            for (int j = 0; j <= w.side; ++j)
                ASSERT_EQ(w.grid[i][j], ref.grid[i][j]) << what << " cell " << i << "," << j;
        }
    }

    static void CompareRoutes(ReferenceSearch& reference, const std::string& what) {
        const std::vector<UnitRoute> issued = IssuedRoutes();
        // Equal counts first, as the loop indexes both lists by the same position.
        ASSERT_EQ(issued.size(), reference.routes().size()) << what;
        for (size_t k = 0; k < issued.size(); ++k) {
            const UnitRoute& a = issued[k];
            const UnitRoute& b = reference.routes()[k];
            ASSERT_EQ(a.unit, b.unit) << what;
            ASSERT_EQ(a.count, b.count) << what;
            ASSERT_EQ(a.goalX, b.goalX) << what;
            ASSERT_EQ(a.goalY, b.goalY) << what;
            for (int n = 0; n < a.count; ++n) {
                ASSERT_EQ(a.waypoints[n].x, b.waypoints[n].x) << what << " waypoint " << n;
                ASSERT_EQ(a.waypoints[n].y, b.waypoints[n].y) << what << " waypoint " << n;
            }
        }
    }

    GameSettings saved_settings_;
    int32_t next_key_ = 0x00700001;
};

TEST_F(PathSearchEquivalenceTest, ThousandsOfRequestsGiveWhatTheFirstSearchGave) {
    int found = 0;
    int failed = 0;
    for (const uint32_t seed : {1996u, 77u}) {
        SCOPED_TRACE(seed);
        GenerateMap(seed);
        ReferenceSearch reference;
        AllocatePathFinder();
        std::mt19937 random(seed);
        Request previous;
        bool have_previous = false;
        for (int round = 0; round < 800; ++round) {
            if (random() % 8 == 0) ChangeMap(random);
            if (random() % 150 == 0) {
                // Both sides forget their goal together, and have_previous is dropped so that the
                // next request does not aim at an old one.
                PathFinder::Reset();
                reference = ReferenceSearch();
                have_previous = false;
            }
            std::vector<Request> batch;
            // Nine rounds in ten queue a single request, the others two to four, so that requests
            // also wait behind one another.
            const int size = random() % 10 == 0 ? 2 + static_cast<int>(random() % 3) : 1;
            for (int k = 0; k < size; ++k) {
                batch.push_back(MakeRequest(random, have_previous ? &previous : nullptr));
                previous = batch.back();
                have_previous = true;
            }
            for (const Request& r : batch)
                Queue(reference, r);
            // About half the batches skip the workspace, because reading it would complete a grid
            // that PathFinder had put off.
            RunAndCompare(reference, batch, random() % 2 == 0);
            if (HasFatalFailure()) return;
            for (const Request& r : batch) {
                const int status = reference.GetRequestStatus(r.key);
                found += status == kPathFound;
                failed += status == kPathFailed;
            }
        }
    }
    // Both outcomes were well tried.
    EXPECT_GT(found, 500);
    // Without enough of both outcomes, the two searches could agree simply because nearly every
    // request ended the same way.
    EXPECT_GT(failed, 500);
}

}  // namespace
}  // namespace vantor
