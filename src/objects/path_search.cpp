// Path search and stored routes: the request ring, the time-sliced grid
// search, the trace of a finished grid into waypoints, the route table and
// game command 27, route costs and the path-cost operations of units.
#include "objects/path_search.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "base/int_sqrt.hpp"
#include "objects/command_queue.hpp"
#include "objects/game_data.hpp"
#include "objects/movement.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "rules/diplomacy.hpp"

namespace vantor {
namespace {

static_assert(kFrontierSlots >= kPathGridSide * kPathGridSide + 2,
              "the frontier ring must hold every window cell at once");
static_assert(kMaxWindowSide < kPathGridSide);

PathWorkspace* g_finder = nullptr;
UnitRoute* g_routes = nullptr;

// A cost query runs the searches to the end; this many Step calls are far
// more than any search can take (a few retries of at most a few thousand
// waves each), so reaching it means something is wrong.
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

int NextFrontier(int index) {
    return (index + 1) % kFrontierSlots;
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

void RelaxCellOn(const MapTile* map, int i, int j, int from_i, int from_j);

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
    w.idle = 0;
    bool open = false;
    for (int x = request.goalX - 1; x <= request.goalX + 1 && !open; ++x) {
        for (int y = request.goalY - 1; y <= request.goalY + 1 && !open; ++y) {
            if (x <= 0 || y <= 0 || x >= kMapSide || y >= kMapSide) continue;
            open = TileCost(map, w.movementClass, x, y) < kImpassableMoveCost;
        }
    }
    if (!open) w.idle = 1;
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
    PathFinder::Reset();
}

void FreePathFinder() {
    delete g_finder;
    g_finder = nullptr;
}

PathWorkspace* GetPathWorkspace() {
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
    int waves = 0;
    for (;;) {
        if (w->idle) {
            const int si = w->startX - w->originX;
            const int sj = w->startY - w->originY;
            if (InsideWindow(*w, si, sj) && w->grid[si][sj] != 0) {
                TraceRoute(*w, request, map);
            } else if (request.status == kPathRetryLarger && w->side >= kMaxWindowSide) {
                FailRequest(request);
            } else {
                RetryLarger(*w, request);
            }
            return 1;
        }
        if (waves >= kWavesPerStep) return 1;
        if (!ExpandFrontier()) w->idle = 1;
        ++waves;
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
    // The previous grid serves a search towards the same goal for the same
    // class, player and exploration rule from a start inside its window.
    if (force_new_window == 0 && goal_x == w->goalX && goal_y == w->goalY &&
        movement_class == w->movementClass && w->player == w->gridPlayer &&
        w->allowUnexplored == w->gridAllowUnexplored && start_x >= w->originX &&
        start_x <= w->originX + w->side && start_y >= w->originY &&
        start_y <= w->originY + w->side) {
        return 0;
    }
    // Only the new window's cells are ever read; the frontier ring is read
    // only between its indexes, which start empty.
    for (int i = 0; i <= side; ++i) {
        std::fill_n(w->grid[i], side + 1, uint16_t{0});
        std::fill_n(w->queued[i], side + 1, uint8_t{0});
    }
    w->goalX = goal_x;
    w->goalY = goal_y;
    w->movementClass = movement_class;
    w->side = side;
    w->gridPlayer = w->player;
    w->gridAllowUnexplored = w->allowUnexplored;
    auto place = [side](int64_t start, int64_t goal) {
        int64_t origin = (start + goal) / 2 - side / 2;
        if (origin + side > kMapSide) origin = kMapSide - side;
        if (origin < 0) origin = 0;
        return static_cast<int32_t>(origin);
    };
    w->originX = place(start_x, goal_x);
    w->originY = place(start_y, goal_y);
    w->frontierRead = 0;
    w->frontierWrite = 0;
    const int gi = goal_x - w->originX;
    const int gj = goal_y - w->originY;
    if (InsideWindow(*w, gi, gj)) {
        w->frontier[0] = {static_cast<uint8_t>(gi), static_cast<uint8_t>(gj)};
        w->frontierState[0] = kFrontierToExpand;
        w->frontierWrite = 1;
        w->queued[gi][gj] = 1;
        w->grid[gi][gj] = 1;
    }
    return 1;
}

bool PathFinder::ExpandFrontier() {
    PathWorkspace* w = g_finder;
    if (w == nullptr) return false;
    const MapTile* map = GetMapTiles();
    bool changed = false;
    for (int pos = w->frontierRead; pos != w->frontierWrite; pos = NextFrontier(pos)) {
        uint8_t& state = w->frontierState[pos];
        if (state == kFrontierAdded) {
            state = kFrontierToExpand;
            changed = true;
        } else if (state == kFrontierToExpand) {
            const int i = w->frontier[pos].i;
            const int j = w->frontier[pos].j;
            w->queued[i][j] = 0;
            static constexpr int kOrder[8][2] = {{1, 0},  {1, 1},   {1, -1}, {-1, 0},
                                                 {-1, 1}, {-1, -1}, {0, 1},  {0, -1}};
            for (const auto& step : kOrder) {
                const int ni = i + step[0];
                const int nj = j + step[1];
                if (InsideWindow(*w, ni, nj)) RelaxCellOn(map, ni, nj, i, j);
            }
            state = kFrontierDone;
            w->frontierRead = pos;
            changed = true;
        }
    }
    const int held = (w->frontierWrite - w->frontierRead + kFrontierSlots) % kFrontierSlots;
    w->largestFrontier = std::max(w->largestFrontier, held);
    return changed;
}

void PathFinder::RelaxCell(int i, int j, int from_i, int from_j) {
    RelaxCellOn(GetMapTiles(), i, j, from_i, from_j);
}

namespace {

void RelaxCellOn(const MapTile* map, int i, int j, int from_i, int from_j) {
    PathWorkspace* w = g_finder;
    if (w == nullptr || !InsideWindow(*w, i, j) || !InsideWindow(*w, from_i, from_j)) return;
    const int x = w->originX + i;
    const int y = w->originY + j;
    // The window may reach past the map's edge: such cells are impassable.
    if (map == nullptr || !IsOnMap(x, y)) return;
    const MapTile& tile = map[y * kMapSide + x];
    if (tile.slope & kTileUnfriendlyNative) return;
    const bool explored =
        w->player >= 0 && w->player < 8 && (tile.explored & (1u << w->player)) != 0;
    int step = 0;
    if (!explored) {
        if (!w->allowUnexplored) return;
        step = 4;
    } else {
        step = GetMovementCost(w->movementClass, from_i - i, from_j - j, tile.terrain);
        if (step >= kImpassableMoveCost) return;
    }
    if (from_i != i && from_j != j) step = step * 141 / 100;
    int32_t total = step + w->grid[from_i][from_j];
    if (!explored) total += step * 15 / 10;
    const uint16_t value = static_cast<uint16_t>(std::min<int32_t>(total, kMaxGridCost));
    uint16_t& cell = w->grid[i][j];
    if (cell != 0 && cell <= value) return;
    if (w->queued[i][j]) {
        cell = value;  // already waiting: it is expanded with the better value
        return;
    }
    const int next = NextFrontier(w->frontierWrite);
    if (next == w->frontierRead) {
        // Cannot happen: the ring holds every window cell once.
        CountAnomaly();
        return;
    }
    cell = value;
    w->frontier[w->frontierWrite] = {static_cast<uint8_t>(i), static_cast<uint8_t>(j)};
    w->frontierState[w->frontierWrite] = kFrontierAdded;
    w->queued[i][j] = 1;
    w->frontierWrite = next;
}

}  // namespace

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
