// Path search and stored routes: the request ring, the time-sliced grid
// search, the trace of a finished grid into waypoints, the route table and
// game command 27, route costs and the path-cost operations of units.
//
// The grid search settles the cells of its window cheapest first from the
// goal (every step costs a small whole number, so the frontier is a ring of
// buckets, one per cost, and taking the cheapest cell is a step along the
// ring): each cell is expanded once, with its final cost. The finished grid
// is the same whatever order the cells are settled in: the cheapest cost of
// each cell, capped at kMaxGridCost.
#include "objects/path_search.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "base/int_sqrt.hpp"
#include "objects/command_queue.hpp"
#include "objects/game_data.hpp"
#include "objects/movement.hpp"
#include "objects/path_search_regions.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "rules/diplomacy.hpp"

namespace vantor {
namespace {

static_assert(kMaxWindowSide < kPathGridSide);

constexpr int kGridCells = kPathGridSide * kPathGridSide;
// One bucket per cost, round a ring longer than the dearest single step
// (a diagonal step of cost 199; an unexplored step costs 12 at most), so
// the frontier never holds two costs in one bucket.
constexpr int kCostBuckets = 512;
static_assert(kCostBuckets > (kImpassableMoveCost - 1) * 141 / 100);

// The frontier: cells by tentative cost. A cell whose cost improves is
// listed again under the new cost; its old entry is passed over when
// taken.
struct Frontier {
    std::vector<uint16_t> buckets[kCostBuckets];
    int32_t held = 0;  // entries in the buckets
    int32_t cost = 0;  // the cost whose bucket is taken next
};

// The running search besides the grid: the true costs (the grid caps
// them), the frontier and the step costs of its movement class.
struct SearchState {
    int32_t cost[kGridCells] = {};  // cell i * kPathGridSide + j; 0 not reached
    Frontier frontier;
    StepCosts steps{};
    int32_t stepsClass = -1;
    bool stepsFromTable = false;
    uint8_t stepsTable[kMovementCostBytes] = {};
};

// A grid the workspace holds but has not computed yet: the largest window's
// search of a request answered at once, done when something reads the
// grid, over the regions' copy of the map and costs, which is the map of
// the moment of the answer: the copy moves on only when a later request
// looks at the regions, and that request replaces the grid (with a search
// of its own or an answer of its own) whatever the regions say.
struct DeferredGrid {
    bool pending = false;
    int32_t player = 0;
    int32_t movementClass = 0;
    int32_t goalX = 0;
    int32_t goalY = 0;
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t side = 0;
};

// What a search needs of the world.
struct SearchInput {
    const MapTile* map = nullptr;
    const StepCosts* steps = nullptr;
    int player = 0;
    bool allowUnexplored = false;
    int originX = 0;
    int originY = 0;
    int side = 0;
};

PathWorkspace* g_finder = nullptr;
UnitRoute* g_routes = nullptr;
std::unique_ptr<SearchState> g_search;
std::unique_ptr<PathRegions> g_regions;
DeferredGrid g_deferred;

// A cost query runs the searches to the end; this many Step calls are far
// more than any search can take (a few retries of at most a few dozen
// calls each), so reaching it means something is wrong.
constexpr int kMaxStepsPerQuery = 200000;

// The activity of a unit that follows its stored route.
constexpr int kActivityFollowRoute = 4;

// The recent cells of a trace: the three cells passed last keep a raised
// value so that the walk does not turn back onto them.
constexpr int kTraceRecentCells = 3;

MapTile* MutableGetMapTiles() {
    return const_cast<MapTile*>(GetMapTiles());
}

int NextRing(int index) {
    return (index + 1) % kPathRequestSlots;
}

int PreviousRing(int index) {
    return (index + kPathRequestSlots - 1) % kPathRequestSlots;
}

bool InsideWindow(const PathWorkspace& w, int i, int j) {
    return i >= 0 && i <= w.side && j >= 0 && j <= w.side;
}

// The terrain byte of a tile; 0 (no movement code: impassable) off the map
// or without a map.
int TerrainAt(const MapTile* map, int x, int y) {
    if (map == nullptr || !IsOnMap(x, y)) return 0;
    return map[y * kMapSide + x].terrain;
}

// The cost of a tile entered with no direction.
int TileCost(const MapTile* map, int movement_class, int x, int y) {
    if (map == nullptr || !IsOnMap(x, y)) return kImpassableMoveCost;
    return GetMovementCost(movement_class, 0, 0, map[y * kMapSide + x].terrain);
}

Unit* FindUnit(int32_t id) {
    Thing* thing = FindThingById(id);
    if (thing == nullptr || thing->kind != kKindUnit) return nullptr;
    return dynamic_cast<Unit*>(thing);
}

// A unit stops where it is: its destination becomes its own position.
void StopAtOwnPosition(int32_t unit_id) {
    Thing* thing = FindThingById(unit_id);
    if (thing != nullptr) thing->SetDestination(thing->MapX(), thing->MapY());
}

// The request failed for good; a unit's own move order without a target
// then heads straight for the goal.
void FailRequest(PathRequest& request) {
    request.status = kPathFailed;
    if (request.purpose != kRoutePurposeUnit || request.target != -1) return;
    if (!IsOnMap(request.goalX, request.goalY)) return;
    Thing* thing = FindThingById(request.key);
    if (thing != nullptr) {
        thing->SetDestination(request.goalX * kTileUnits, request.goalY * kTileUnits);
    }
}

// The request is taken again at once with a window three times as large.
void RetryLarger(PathWorkspace& w, PathRequest& request) {
    request.status = kPathRetryLarger;
    w.goalX = -1;  // the grid must not serve the retry
    w.requestRead = PreviousRing(w.requestRead);
}

// The window's origin on one axis: centred between start and goal, kept on
// the map.
int32_t PlaceWindow(int64_t start, int64_t goal, int side) {
    int64_t origin = (start + goal) / 2 - side / 2;
    if (origin + side > kMapSide) origin = kMapSide - side;
    if (origin < 0) origin = 0;
    return static_cast<int32_t>(origin);
}

// The step costs of a movement class for the live cost table, made again
// when the class or the table changed.
const StepCosts& LiveStepCosts(int movement_class) {
    SearchState& s = *g_search;
    const uint8_t* table = GetMovementCosts();
    const bool from_table = table != nullptr;
    if (s.stepsClass != movement_class || s.stepsFromTable != from_table ||
        (from_table && std::memcmp(s.stepsTable, table, kMovementCostBytes) != 0)) {
        BuildStepCosts(table, movement_class, &s.steps);
        s.stepsClass = movement_class;
        s.stepsFromTable = from_table;
        if (from_table) std::memcpy(s.stepsTable, table, kMovementCostBytes);
    }
    return s.steps;
}

// Whether any of the 3 x 3 tiles around the goal (those with 0 < x, y <
// 256) can be entered at all; a flowing tile without a flow direction is
// counted, as its movement code counts it.
bool GoalIsOpen(const MapTile* map, const StepCosts& steps, int goal_x, int goal_y) {
    if (map == nullptr) return false;
    for (int x = goal_x - 1; x <= goal_x + 1; ++x) {
        for (int y = goal_y - 1; y <= goal_y + 1; ++y) {
            if (x <= 0 || y <= 0 || x >= kMapSide || y >= kMapSide) continue;
            const int terrain = map[y * kMapSide + x].terrain;
            if (steps.unusual[terrain]) CountAnomaly();
            if (steps.cost[kNoStep][terrain] < kImpassableMoveCost) return true;
        }
    }
    return false;
}

// Clears the window's cells and starts the frontier at the goal cell.
void StartGrid(PathWorkspace& w, int side, int goal_i, int goal_j) {
    SearchState& s = *g_search;
    for (int i = 0; i <= side; ++i) {
        std::fill_n(w.grid[i], side + 1, uint16_t{0});
        std::fill_n(s.cost + i * kPathGridSide, side + 1, int32_t{0});
    }
    Frontier& f = s.frontier;
    if (f.held > 0) {
        for (auto& bucket : f.buckets)
            bucket.clear();
        f.held = 0;
    }
    f.cost = 1;
    if (goal_i < 0 || goal_j < 0 || goal_i > side || goal_j > side) return;
    const int goal = goal_i * kPathGridSide + goal_j;
    s.cost[goal] = 1;
    w.grid[goal_i][goal_j] = 1;
    f.buckets[1].push_back(static_cast<uint16_t>(goal));
    f.held = 1;
}

// Offers each neighbour of a settled cell a path through it: a unit on the
// neighbour would step onto the cell, paying for leaving the neighbour's
// tile in that direction (unexplored tiles, where allowed, cost 4 and half
// as much again).
void ExpandCell(PathWorkspace& w, SearchState& s, const SearchInput& in, int cell, int32_t cost) {
    static constexpr int kSteps[8][2] = {{1, 0},  {1, 1},   {1, -1}, {-1, 0},
                                         {-1, 1}, {-1, -1}, {0, 1},  {0, -1}};
    const int fi = cell / kPathGridSide;
    const int fj = cell % kPathGridSide;
    uint16_t* grid = &w.grid[0][0];
    for (const auto& step : kSteps) {
        const int i = fi + step[0];
        const int j = fj + step[1];
        if (i < 0 || j < 0 || i > in.side || j > in.side) continue;
        const int x = in.originX + i;
        const int y = in.originY + j;
        // The window may reach past the map's edge: such cells are impassable.
        if (x >= kMapSide || y >= kMapSide) continue;
        const MapTile& tile = in.map[y * kMapSide + x];
        if (tile.slope & kTileUnfriendlyNative) continue;
        const bool explored =
            in.player >= 0 && in.player < 8 && ((tile.explored >> in.player) & 1) != 0;
        int price = 4;
        if (!explored) {
            if (!in.allowUnexplored) continue;
        } else {
            if (in.steps->unusual[tile.terrain]) CountAnomaly();
            price = in.steps->cost[StepDirection(-step[0], -step[1])][tile.terrain];
            if (price >= kImpassableMoveCost) continue;
        }
        if (step[0] != 0 && step[1] != 0) price = price * 141 / 100;
        int32_t total = cost + price;
        if (!explored) total += price * 15 / 10;
        const int next = i * kPathGridSide + j;
        if (s.cost[next] != 0 && s.cost[next] <= total) continue;
        s.cost[next] = total;
        grid[next] = static_cast<uint16_t>(std::min<int32_t>(total, kMaxGridCost));
        s.frontier.buckets[total & (kCostBuckets - 1)].push_back(static_cast<uint16_t>(next));
        ++s.frontier.held;
    }
}

// Settles up to budget cells (all of them for a negative budget); whether
// cells are left.
bool SettleCells(PathWorkspace& w, const SearchInput& in, int budget) {
    SearchState& s = *g_search;
    Frontier& f = s.frontier;
    w.largestFrontier = std::max(w.largestFrontier, f.held);
    while (f.held > 0 && budget != 0) {
        std::vector<uint16_t>& bucket = f.buckets[f.cost & (kCostBuckets - 1)];
        if (bucket.empty()) {
            ++f.cost;
            continue;
        }
        const int cell = bucket.back();
        bucket.pop_back();
        --f.held;
        if (s.cost[cell] != f.cost) continue;  // listed again since, for less
        ExpandCell(w, s, in, cell, f.cost);
        if (budget > 0) --budget;
        w.largestFrontier = std::max(w.largestFrontier, f.held);
    }
    return f.held > 0;
}

// Computes a deferred grid, over the map and costs of the moment it stands
// for.
void CompleteDeferredGrid() {
    const DeferredGrid d = g_deferred;
    if (!d.pending || g_finder == nullptr) return;
    g_deferred.pending = false;
    const MapTile* map = g_regions->CopiedMap();
    StepCosts steps;
    BuildStepCosts(g_regions->CopiedCosts(), d.movementClass, &steps);
    PathWorkspace& w = *g_finder;
    StartGrid(w, d.side, d.goalX - d.originX, d.goalY - d.originY);
    if (!GoalIsOpen(map, steps, d.goalX, d.goalY)) return;
    SearchInput in;
    in.map = map;
    in.steps = &steps;
    in.player = d.player;
    in.allowUnexplored = false;
    in.originX = d.originX;
    in.originY = d.originY;
    in.side = d.side;
    SettleCells(w, in, -1);
}

// Whether the previous grid serves a search towards the same goal for the
// same class, player and exploration rule from a start inside its window.
bool GridServes(const PathWorkspace& w, int force_new_window, int movement_class, int start_x,
                int start_y, int goal_x, int goal_y) {
    return force_new_window == 0 && goal_x == w.goalX && goal_y == w.goalY &&
           movement_class == w.movementClass && w.player == w.gridPlayer &&
           w.allowUnexplored == w.gridAllowUnexplored && start_x >= w.originX &&
           start_x <= w.originX + w.side && start_y >= w.originY && start_y <= w.originY + w.side;
}

// A request whose start and goal lie in different regions of the map fails
// at once. Every search it would have had, up to the largest window (where
// unexplored tiles are no longer allowed), would have found nothing: the
// workspace is left as the last of them would leave it, its grid computed
// only when read. Answers whether the request failed so.
bool FailsAtOnce(PathWorkspace& w, PathRequest& request, const MapTile* map) {
    const int32_t origin_x = PlaceWindow(request.startX, request.goalX, kMaxWindowSide);
    const int32_t origin_y = PlaceWindow(request.startY, request.goalY, kMaxWindowSide);
    const auto inside = [](int32_t tile, int32_t origin) {
        return tile >= origin && tile <= origin + kMaxWindowSide;
    };
    if (!inside(request.startX, origin_x) || !inside(request.startY, origin_y) ||
        !inside(request.goalX, origin_x) || !inside(request.goalY, origin_y)) {
        return false;  // the searches would end otherwise; they run
    }
    if (g_regions->MayReach(map, GetMovementCosts(), request.movementClass, w.player,
                            w.allowUnexplored != 0, request.startX, request.startY, request.goalX,
                            request.goalY)) {
        return false;
    }
    w.side = kMaxWindowSide;
    w.originX = origin_x;
    w.originY = origin_y;
    w.goalX = request.goalX;
    w.goalY = request.goalY;
    w.movementClass = request.movementClass;
    w.allowUnexplored = 0;
    w.gridPlayer = w.player;
    w.gridAllowUnexplored = 0;
    w.idle = 1;
    DeferredGrid& d = g_deferred;
    d.pending = true;
    d.player = w.player;
    d.movementClass = request.movementClass;
    d.goalX = request.goalX;
    d.goalY = request.goalY;
    d.originX = origin_x;
    d.originY = origin_y;
    d.side = kMaxWindowSide;
    FailRequest(request);
    return true;
}

struct RecentCell {
    int i = 0;
    int j = 0;
    bool raised = false;
};

// Raises a cell's value by one, unless it is already at the top; answers
// whether it did, so the matching lowering undoes exactly that.
bool RaiseCell(PathWorkspace& w, int i, int j) {
    if (w.grid[i][j] >= kMaxGridCost) return false;
    ++w.grid[i][j];
    return true;
}

void LowerCell(PathWorkspace& w, const RecentCell& cell) {
    if (cell.raised && w.grid[cell.i][cell.j] > 1) --w.grid[cell.i][cell.j];
}

// Walks downhill over the finished grid from the start to the goal,
// recording a waypoint wherever the direction or the terrain changes, and
// issues the route. The request's status becomes 3, or 4 when the walk
// does not reach the goal.
void TraceRoute(PathWorkspace& w, PathRequest& request, const MapTile* map) {
    static constexpr int kNeighbours[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1},
                                              {1, 0},  {1, 1},   {0, 1},  {-1, 1}};
    UnitRoute route;
    int ci = w.startX - w.originX;
    int cj = w.startY - w.originY;
    int gi = w.goalX - w.originX;
    int gj = w.goalY - w.originY;
    int last_dx = 0;
    int last_dy = 0;
    int last_terrain = 0;
    RecentCell recent[kTraceRecentCells + 1];
    int recent_count = 0;
    bool reached = false;
    for (int iteration = 0;; ++iteration) {
        if (ci == gi && cj == gj) {
            reached = true;
            break;
        }
        if (iteration >= kMaxTraceIterations) break;
        uint16_t best = w.grid[ci][cj];
        int ni = -1;
        int nj = -1;
        for (const auto& step : kNeighbours) {
            const int i = ci + step[0];
            const int j = cj + step[1];
            if (!InsideWindow(w, i, j)) continue;
            const uint16_t value = w.grid[i][j];
            if (value != 0 && value <= best) {
                best = value;
                ni = i;
                nj = j;
            }
        }
        if (ni < 0) {
            RaiseCell(w, ci, cj);
            continue;
        }
        const int dx = ci - ni;
        const int dy = cj - nj;
        const int terrain = TerrainAt(map, w.originX + ni, w.originY + nj);
        if (dx != last_dx || dy != last_dy || terrain != last_terrain) {
            if (route.count < kRouteWaypoints) {
                route.waypoints[route.count].x = static_cast<uint8_t>(w.originX + ci);
                route.waypoints[route.count].y = static_cast<uint8_t>(w.originY + cj);
                ++route.count;
            }
            last_dx = dx;
            last_dy = dy;
            last_terrain = terrain;
            if (route.count == kRouteWaypoints) {
                // The route is full: it ends at the next cell, which also
                // becomes the goal the grid serves from now on.
                CountAnomaly(2);
                gi = ni;
                gj = nj;
                w.goalX = w.originX + ni;
                w.goalY = w.originY + nj;
            }
        }
        RecentCell cell{ci, cj, RaiseCell(w, ci, cj)};
        recent[recent_count++] = cell;
        if (recent_count > kTraceRecentCells) {
            LowerCell(w, recent[0]);
            for (int k = 1; k < recent_count; ++k)
                recent[k - 1] = recent[k];
            --recent_count;
        }
        ci = ni;
        cj = nj;
    }
    for (int k = 0; k < recent_count; ++k)
        LowerCell(w, recent[k]);
    if (!reached) {
        CountAnomaly();
        request.status = kPathFailed;
        return;
    }
    const int goal_x = w.originX + gi;
    const int goal_y = w.originY + gj;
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
    if (w.purpose == kRoutePurposeUnit) {
        if (Unit* unit = FindUnit(w.key)) {
            unit->SetActivity(kActivityFollowRoute);
            unit->SetOrdersActive(1);
            unit->routeStep = 0;
            unit->SetDestination(unit->MapX(), unit->MapY());
        }
    }
    // The route command belongs to the player whose search it was.
    GameData* game = GetGameData();
    if (game != nullptr) game->SendRouteCommand(2, 0, request.player, &route);
    request.status = kPathFound;
}

// Takes the next queued request and sets up its search. Answers false when
// the request ended (or was put back) during the set-up, so that the call
// is over.
bool TakeNextRequest(PathWorkspace& w, MapTile* map) {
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
        // No window holds a tile off the map.
        CountAnomaly();
        FailRequest(request);
        return false;
    }
    const int64_t dx = int64_t{request.goalX} - request.startX;
    const int64_t dy = int64_t{request.goalY} - request.startY;
    int side = static_cast<int>(
        std::min<int64_t>(IntSqrt(dx * dx + dy * dy) + kWindowMargin, kMaxWindowSide));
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
        if (start.slope & kTileUnfriendlyNative) {
            CountAnomaly(2);
            start.slope &= static_cast<uint8_t>(~kTileUnfriendlyNative);
        }
    }
    if (!GridServes(w, w.forceNewWindow, request.movementClass, request.startX, request.startY,
                    request.goalX, request.goalY)) {
        // A new window replaces the grid, or an answer at once does.
        g_deferred.pending = false;
        if (FailsAtOnce(w, request, map)) return false;
    }
    if (PathFinder::SetUpSearch(w.forceNewWindow, side, request.movementClass, request.startX,
                                request.startY, request.goalX, request.goalY) == 0) {
        return true;  // the previous grid serves; the workspace stays idle
    }
    const int si = request.startX - w.originX;
    const int sj = request.startY - w.originY;
    const int gi = request.goalX - w.originX;
    const int gj = request.goalY - w.originY;
    if (!InsideWindow(w, si, sj) || !InsideWindow(w, gi, gj)) {
        // Start and goal too far apart for this window: a larger one, or
        // failure once the largest did not hold them.
        CountAnomaly();
        w.idle = 1;
        if (side < kMaxWindowSide) {
            RetryLarger(w, request);
        } else {
            w.goalX = -1;
            FailRequest(request);
        }
        return false;
    }
    w.idle = GoalIsOpen(map, LiveStepCosts(w.movementClass), request.goalX, request.goalY) ? 0 : 1;
    return true;
}

}  // namespace

// --- records ---

void EncodeUnitRoute(const UnitRoute& route, uint8_t* out) {
    for (int k = 0; k < kRouteWaypoints; ++k) {
        out[kRouteWaypointsOffset + 2 * k] = route.waypoints[k].x;
        out[kRouteWaypointsOffset + 2 * k + 1] = route.waypoints[k].y;
    }
    out[kRouteCountOffset] = route.count;
    out[kRouteStateOffset] = route.state;
    StoreS32(out + kRouteUnitOffset, route.unit);
    StoreS32(out + kRouteTargetOffset, route.target);
    out[kRouteGoalXOffset] = route.goalX;
    out[kRouteGoalYOffset] = route.goalY;
}

bool DecodeUnitRoute(const uint8_t* in, UnitRoute* route) {
    if (in == nullptr || route == nullptr || in[kRouteCountOffset] > kRouteWaypoints) return false;
    for (int k = 0; k < kRouteWaypoints; ++k) {
        route->waypoints[k].x = in[kRouteWaypointsOffset + 2 * k];
        route->waypoints[k].y = in[kRouteWaypointsOffset + 2 * k + 1];
    }
    route->count = in[kRouteCountOffset];
    route->state = in[kRouteStateOffset];
    route->unit = LoadS32(in + kRouteUnitOffset);
    route->target = LoadS32(in + kRouteTargetOffset);
    route->goalX = in[kRouteGoalXOffset];
    route->goalY = in[kRouteGoalYOffset];
    return true;
}

// --- the workspace ---

void AllocatePathFinder() {
    if (g_finder == nullptr) {
        g_finder = new PathWorkspace();
    } else {
        *g_finder = PathWorkspace();
    }
    g_search = std::make_unique<SearchState>();
    if (g_regions == nullptr) g_regions = std::make_unique<PathRegions>();
    g_regions->Reset();
    g_deferred.pending = false;
    PathFinder::Reset();
}

void FreePathFinder() {
    delete g_finder;
    g_finder = nullptr;
    g_search.reset();
    g_regions.reset();
    g_deferred.pending = false;
}

PathWorkspace* GetPathWorkspace() {
    CompleteDeferredGrid();
    return g_finder;
}

void PathFinder::Reset() {
    PathWorkspace* w = g_finder;
    if (w == nullptr) {
        CountAnomaly();
        return;
    }
    w->idle = 1;
    w->requestWrite = 1;
    w->requestRead = 0;
    w->goalX = -1;
    w->goalY = -1;
    for (PathRequest& request : w->requests)
        request.key = kForgottenKey;
}

int PathFinder::QueueRequest(int purpose, int allow_unexplored, int force_new_window, int player,
                             int32_t key, int32_t target, int movement_class, int start_x,
                             int start_y, int goal_x, int goal_y) {
    PathWorkspace* w = g_finder;
    if (w == nullptr || w->requestWrite == w->requestRead) {
        CountAnomaly();
        return 0;
    }
    // Entries already taken that carry the same key are forgotten, so that
    // a status query finds the new request.
    bool forgot = false;
    for (int k = w->requestWrite; k != w->requestRead; k = NextRing(k)) {
        if (w->requests[k].key == key) {
            w->requests[k].key = kForgottenKey;
            forgot = true;
        }
    }
    if (forgot) CountAnomaly();
    if (target != -1) {
        if (Thing* thing = FindThingById(target)) {
            goal_x = thing->MapX() / kTileUnits;
            goal_y = thing->MapY() / kTileUnits;
        }
    }
    PathRequest& request = w->requests[w->requestWrite];
    request.status = kPathQueued;
    request.purpose = purpose;
    request.key = key;
    request.target = target;
    request.player = player;
    request.allowUnexplored = allow_unexplored;
    request.startX = start_x;
    request.startY = start_y;
    request.goalX = goal_x;
    request.goalY = goal_y;
    request.movementClass = movement_class;
    request.forceNewWindow = force_new_window;
    w->requestWrite = NextRing(w->requestWrite);
    return 1;
}

int PathFinder::GetRequestStatus(int32_t key) {
    const PathWorkspace* w = g_finder;
    if (w == nullptr || key == kForgottenKey) return 0;
    for (const PathRequest& request : w->requests) {
        if (request.key == key) return request.status;
    }
    return 0;
}

int PathFinder::Step() {
    PathWorkspace* w = g_finder;
    if (w == nullptr) {
        CountAnomaly();
        return 0;
    }
    MapTile* map = MutableGetMapTiles();
    if (w->idle) {
        if (NextRing(w->requestRead) == w->requestWrite) return 0;
        if (!TakeNextRequest(*w, map)) return 1;
    }
    PathRequest& request = w->requests[w->requestRead];
    int slices = 0;
    for (;;) {
        if (w->idle) {
            const int si = w->startX - w->originX;
            const int sj = w->startY - w->originY;
            if (InsideWindow(*w, si, sj) && w->grid[si][sj] != 0) {
                TraceRoute(*w, request, map);
            } else if (request.status == kPathRetryLarger && w->side >= kMaxWindowSide) {
                FailRequest(request);
                // The regions said the goal might be reached: the map may
                // have closed moves since they were made. (No grid waits to
                // be computed: this request's own search replaced it.)
                CompleteDeferredGrid();
                g_regions->Sync(map, GetMovementCosts());
            } else {
                RetryLarger(*w, request);
            }
            return 1;
        }
        if (slices >= kSlicesPerStep) return 1;
        if (!ExpandFrontier()) w->idle = 1;
        ++slices;
    }
}

int PathFinder::SetUpSearch(int force_new_window, int side, int movement_class, int start_x,
                            int start_y, int goal_x, int goal_y) {
    PathWorkspace* w = g_finder;
    if (w == nullptr) {
        CountAnomaly();
        return 0;
    }
    side = std::clamp(side, 0, kMaxWindowSide);
    if (GridServes(*w, force_new_window, movement_class, start_x, start_y, goal_x, goal_y)) {
        CompleteDeferredGrid();
        return 0;
    }
    // Only the new window's cells are ever read.
    g_deferred.pending = false;
    w->goalX = goal_x;
    w->goalY = goal_y;
    w->movementClass = movement_class;
    w->side = side;
    w->gridPlayer = w->player;
    w->gridAllowUnexplored = w->allowUnexplored;
    w->originX = PlaceWindow(start_x, goal_x, side);
    w->originY = PlaceWindow(start_y, goal_y, side);
    StartGrid(*w, side, goal_x - w->originX, goal_y - w->originY);
    return 1;
}

bool PathFinder::ExpandFrontier() {
    PathWorkspace* w = g_finder;
    if (w == nullptr) return false;
    SearchInput in;
    in.map = GetMapTiles();
    if (in.map == nullptr) return false;
    in.steps = &LiveStepCosts(w->movementClass);
    in.player = w->player;
    in.allowUnexplored = w->allowUnexplored != 0;
    in.originX = w->originX;
    in.originY = w->originY;
    in.side = w->side;
    return SettleCells(*w, in, kCellsPerSlice);
}

// --- the route table ---

void AllocateRouteTables() {
    if (g_routes == nullptr) g_routes = new UnitRoute[kRouteTableSize];
    ClearRouteTable();
}

void FreeRouteTables() {
    delete[] g_routes;
    g_routes = nullptr;
}

UnitRoute* GetRouteTable() {
    return g_routes;
}

void ClearRouteTable() {
    if (g_routes == nullptr) return;
    for (int k = 0; k < kRouteTableSize; ++k)
        g_routes[k] = UnitRoute{};
}

UnitRoute* FindUnitRoute(int32_t unit, int state) {
    if (g_routes == nullptr) return nullptr;
    for (int k = 0; k < kRouteTableSize; ++k) {
        UnitRoute& route = g_routes[k];
        if (route.unit != unit) continue;
        if (state < 0 ? route.state != 0 : route.state == state) return &route;
    }
    return nullptr;
}

int32_t GetRouteCost(int movement_class, int32_t unit) {
    const UnitRoute* route = FindUnitRoute(unit, -1);
    if (route == nullptr) {
        CountAnomaly();
        return -1;
    }
    const MapTile* map = GetMapTiles();
    int64_t sum = 0;
    for (int k = 1; k < route->count; ++k) {
        const int dx = route->waypoints[k].x - route->waypoints[k - 1].x;
        const int dy = route->waypoints[k].y - route->waypoints[k - 1].y;
        const int terrain = TerrainAt(map, route->waypoints[k].x, route->waypoints[k].y);
        const int64_t cost = GetMovementCost(movement_class, dx, dy, terrain);
        sum += IntSqrt(int64_t{dx} * dx + int64_t{dy} * dy) * kTileUnits * cost;
    }
    const int64_t result = sum * 107 / 100;
    return static_cast<int32_t>(std::min<int64_t>(result, std::numeric_limits<int32_t>::max()));
}

int32_t ComputeRouteTolls(int32_t shares[kTollOwners], int32_t colonies[kTollOwners], int player,
                          int32_t unit, int32_t amount) {
    for (int o = 0; o < kTollOwners; ++o) {
        shares[o] = 0;
        colonies[o] = kNoThing;
    }
    const UnitRoute* route = FindUnitRoute(unit, -1);
    if (route == nullptr) {
        CountAnomaly();
        return 0;
    }
    int order[kTollOwners] = {};
    int owners = 0;
    const ThingListEntry* list = GetThingList();
    const int things = list == nullptr ? 0 : GetThingCount();
    int counted = 0;
    for (int k = 0; k + 1 < route->count; ++k) {
        const int64_t x0 = route->waypoints[k].x;
        const int64_t y0 = route->waypoints[k].y;
        const int64_t dx = route->waypoints[k + 1].x - x0;
        const int64_t dy = route->waypoints[k + 1].y - y0;
        const int64_t length = IntSqrt(dx * dx + dy * dy);
        for (int64_t t = 1; t <= length; t += 3) {
            if (++counted % 3 != 0) continue;
            const int tx =
                static_cast<int>((x0 * kTileUnits + dx * kTileUnits * t / length) / kTileUnits);
            const int ty =
                static_cast<int>((y0 * kTileUnits + dy * kTileUnits * t / length) / kTileUnits);
            for (int n = 0; n < things; ++n) {
                Thing* thing = list[n].thing;
                if (list[n].id == kThingHole || thing == nullptr || thing->kind != kKindColony) {
                    continue;
                }
                const int owner = thing->owner;
                // Only the player slots keep a share.
                if (owner == player || owner < 0 || owner >= kTollOwners) continue;
                if (colonies[owner] != kNoThing) continue;
                if (!thing->IsWithinBuildingDist(tx, ty)) continue;
                colonies[owner] = list[n].id;
                order[owners++] = owner;
                CountAnomaly();
            }
        }
    }
    int64_t left = amount;
    int64_t total = 0;
    for (int k = 0; k < owners; ++k) {
        const int owner = order[k];
        const int64_t percent = std::clamp<int32_t>(GetTollPercent(owner, player), 0, 100);
        const int64_t share = left * percent / 100;
        shares[owner] = static_cast<int32_t>(share);
        left -= share;
        total += share;
    }
    return static_cast<int32_t>(total);
}

int GameData::SendRouteCommand(int mode, int, int player, const UnitRoute* route) {
    if (route == nullptr) {
        CountAnomaly();
        return -1;
    }
    if (mode == 1) {
        CountAnomaly();
        return 0;
    }
    uint8_t* pending =
        FindQueuedCommand(kCommandRoute, kCommandPayloadOffset + kRouteUnitOffset, route->unit);
    const bool deleted = pending != nullptr && DeleteCommand(pending) == 0;
    if (route->count == 0 && deleted) {
        // The route never left this machine: clear it here and issue nothing.
        if (g_routes != nullptr) {
            for (int k = 0; k < kRouteTableSize; ++k) {
                if (g_routes[k].unit == route->unit) {
                    g_routes[k] = UnitRoute{};
                    break;
                }
            }
        }
        if (route->state == kRoutePurposeUnit) StopAtOwnPosition(route->unit);
        return 0;
    }
    CommandBuilder command(kCommandRoute, player);
    uint8_t record[kUnitRouteSize] = {};
    EncodeUnitRoute(*route, record);
    command.Bytes(kCommandPayloadOffset, record, kUnitRouteSize);
    if (!command.ok()) return -1;
    AppendCommand(command.data());
    return 0;
}

int GameData::SendClearRouteCommand(int player, int32_t unit) {
    UnitRoute route;
    route.unit = unit;
    route.target = -1;
    SendRouteCommand(2, 0, player, &route);
    return -1;
}

int ApplyRouteCommand(int mode, uint8_t* command) {
    if (mode != 1 || command == nullptr) return 0;
    UnitRoute route;
    if (!DecodeUnitRoute(command + kCommandPayloadOffset, &route)) {
        // More waypoints than a route holds: every machine skips it.
        CountAnomaly();
        return 0;
    }
    if (g_routes == nullptr) {
        CountAnomaly();
        return 0;
    }
    // A route is keyed by its unit: a player sets or clears only the routes
    // of its own things (a key that names no thing is a unit gone or a
    // search of its own, and harms nobody).
    const Thing* keyed = LookupThing(route.unit);
    if (keyed != nullptr && keyed->owner != GetCommandPlayer(command)) {
        CountAnomaly();
        return 0;
    }
    for (int k = 0; k < kRouteTableSize; ++k) {
        UnitRoute& old = g_routes[k];
        if (old.state != route.state || old.unit != route.unit) continue;
        const bool followed = old.state == kRoutePurposeUnit;
        old = UnitRoute{};
        if (followed) StopAtOwnPosition(route.unit);
        break;
    }
    if (route.count == 0) return 0;
    for (int k = 0; k < kRouteTableSize; ++k) {
        if (g_routes[k].state == 0) {
            g_routes[k] = route;
            return 0;
        }
    }
    CountAnomaly();
    return 0;
}

// --- path costs of units ---

int32_t Unit::GetPathCostTo(Thing* other) {
    if (other == nullptr) {
        CountAnomaly();
        return -1;
    }
    const UnitType* type = GetUnitTypeRow(unitClass, level);
    if (type == nullptr) {
        CountAnomaly();
        return -1;
    }
    const int movement_class = type->movementClass;
    const int32_t key = NewThingId(owner);
    if (PathFinder::QueueRequest(kRoutePurposeUnit, 0, 0, owner, key, -1, movement_class,
                                 MapX() / kTileUnits, MapY() / kTileUnits,
                                 other->MapX() / kTileUnits, other->MapY() / kTileUnits) == 0) {
        return -1;
    }
    int status = PathFinder::GetRequestStatus(key);
    for (int calls = 0; status != kPathFound && status != kPathFailed; ++calls) {
        if (calls >= kMaxStepsPerQuery) {
            CountAnomaly();
            break;
        }
        if (PathFinder::Step() == 0) break;
        status = PathFinder::GetRequestStatus(key);
    }
    if (status != kPathFound) return -1;
    return GetRouteCost(movement_class, key);
}

int32_t Unit::GetPathLengthTo(Thing* other) {
    return GetPathCostTo(other);
}

}  // namespace vantor
