// Path search and stored routes.
//
// A unit ordered to a far tile gets a route: a list of waypoints found by a
// grid search over a square window of the map around its start and goal.
// The search is time-sliced: requests wait in a ring of 100 and the one
// workspace settles a few slices of cells per PathFinder::Step call (the
// screens and the computer players call it once per frame), or runs to the
// end at once when a caller needs a cost now. The search spreads out from
// the goal, cheapest cells first, and settles every cell of the window once,
// so the finished grid holds, for every reached window cell, the cost of
// walking from it to the goal; the route is traced downhill from the start.
// A finished search becomes a stored route (UnitRoute) issued as game
// command 27, so that every machine holds the same routes. A request whose
// goal lies in another region of the map than its start (no moves join
// them, path_search_regions.hpp) fails at once, and the workspace is left
// as the searches that would have shown it would have left it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

// --- sizes ---

constexpr int kPathGridSide = 255;      // cells per axis of the cost grid
constexpr int kMaxWindowSide = 254;     // the window covers origin..origin + side
constexpr int kWindowMargin = 10;       // side = start-goal distance + this
constexpr int kPathRequestSlots = 100;  // the request ring
constexpr int kSlicesPerStep = 6;       // slices of the search per Step call
constexpr int kCellsPerSlice = 768;     // cells settled per slice
constexpr int kMaxTraceIterations = 499;
constexpr int kRouteWaypoints = 100;
constexpr int kRouteTableSize = 100;
constexpr size_t kUnitRouteSize = 212;  // byte-packed record (command 27, chunk PATH)

// Largest value of a cost-grid cell; sums saturate here.
constexpr uint16_t kMaxGridCost = 65535;

// Request states.
constexpr int32_t kPathQueued = 1;
constexpr int32_t kPathRetryLarger = 2;
constexpr int32_t kPathFound = 3;
constexpr int32_t kPathFailed = 4;

// Purpose 1: the route belongs to the unit whose id is the request's key.
constexpr int32_t kRoutePurposeUnit = 1;
// A ring entry whose key is this has been forgotten.
constexpr int32_t kForgottenKey = -1;

// Offsets inside the 212-byte route record.
constexpr size_t kRouteWaypointsOffset = 0;
constexpr size_t kRouteCountOffset = 200;
constexpr size_t kRouteStateOffset = 201;
constexpr size_t kRouteUnitOffset = 202;
constexpr size_t kRouteTargetOffset = 206;
constexpr size_t kRouteGoalXOffset = 210;
constexpr size_t kRouteGoalYOffset = 211;

// --- records ---

struct PathRequest {
    int32_t status = 0;  // kPath*
    int32_t purpose = 0;
    int32_t key = kForgottenKey;
    int32_t target = -1;  // thing to move into at the end, or -1
    int32_t player = 0;   // whose explored tiles count; the route command's player
    int32_t allowUnexplored = 0;
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t goalX = 0;
    int32_t goalY = 0;
    int32_t movementClass = 0;
    int32_t forceNewWindow = 0;
};

struct RouteWaypoint {
    uint8_t x = 0;
    uint8_t y = 0;
};

// One stored route. state 0 is a free entry; otherwise the purpose of the
// search that made it (1: followed by its unit). A cleared entry is all
// zeros.
struct UnitRoute {
    RouteWaypoint waypoints[kRouteWaypoints] = {};
    uint8_t count = 0;  // 0..100
    uint8_t state = 0;
    int32_t unit = 0;    // the key of the search
    int32_t target = 0;  // thing to enter at the end, or -1
    uint8_t goalX = 0;
    uint8_t goalY = 0;
};

// The byte-packed form (little-endian). Decoding refuses (false, nothing
// written) a record whose count exceeds 100.
void EncodeUnitRoute(const UnitRoute& route, uint8_t* out);
bool DecodeUnitRoute(const uint8_t* in, UnitRoute* route);

// --- the workspace ---

// The one search workspace; not saved. Cell (i, j) of the grid is tile
// (originX + i, originY + j); 0 = not reached, the goal cell holds 1 and
// every other reached cell its accumulated cost to the goal (at most
// kMaxGridCost). The frontier of the running search is kept apart.
struct PathWorkspace {
    uint16_t grid[kPathGridSide][kPathGridSide] = {};  // [i][j]
    int32_t side = 0;
    int32_t allowUnexplored = 0;
    int32_t forceNewWindow = 0;
    PathRequest requests[kPathRequestSlots] = {};
    int32_t requestWrite = 1;  // next entry to fill
    int32_t requestRead = 0;   // entry taken last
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
    // The player and exploration rule the grid was computed for.
    int32_t gridPlayer = -1;
    int32_t gridAllowUnexplored = 0;
    // Largest frontier held by any search since allocation (for measuring).
    int32_t largestFrontier = 0;
};

// Allocated by the game-data object (once; a second allocation resets it),
// freed by its destruction. The workspace is null before. Its grid is
// complete whenever it is handed out here.
void AllocatePathFinder();
void FreePathFinder();
PathWorkspace* GetPathWorkspace();

class PathFinder {
  public:
    // Idle, ring write index 1, read index 0, current goal (-1, -1), every
    // entry's key -1. Called by the new-game reset and at the start of each
    // player's turn.
    static void Reset();
    // 1 queued, 0 refused (ring full, or no workspace; counted).
    static int QueueRequest(int purpose, int allow_unexplored, int force_new_window, int player,
                            int32_t key, int32_t target, int movement_class, int start_x,
                            int start_y, int goal_x, int goal_y);
    // The status of the first entry (ring positions 0..99) with the key; 0
    // when none.
    static int GetRequestStatus(int32_t key);
    // One slice of work: 0 when there was nothing to do, else 1.
    static int Step();

    // The parts of a search (public for tests).
    // 1 when a new window was set up, 0 when the previous grid serves.
    static int SetUpSearch(int force_new_window, int side, int movement_class, int start_x,
                           int start_y, int goal_x, int goal_y);
    // Settles up to kCellsPerSlice cells of the frontier, for the workspace's
    // player and exploration rule; whether cells are left to settle.
    static bool ExpandFrontier();
};

// --- the route table ---

// 100 routes, allocated by the game-data object, saved in chunk PATH.
void AllocateRouteTables();
void FreeRouteTables();
// The table (kRouteTableSize entries), or null before allocation.
UnitRoute* GetRouteTable();
// Every entry free.
void ClearRouteTable();
// The first stored route of the unit with that state; state -1 matches any
// state other than 0. Null when none.
UnitRoute* FindUnitRoute(int32_t unit, int state);

// The cost of the unit's stored route for a movement class; -1 (counted)
// when it has none.
int32_t GetRouteCost(int movement_class, int32_t unit);

// The tolls foreign owners charge on an amount of goods carried along the
// unit's stored route: the route is sampled every third of the positions
// 1, 4, 7, ... tiles along its legs; every colony (kind 1) of an owner
// other than the player and the natives whose building area covers a
// sampled tile is noted, one per owner, in the order the owners are met.
// Owner by owner in that order, the owner takes its toll percentage of
// what the owners before it left. shares[o] receives owner o's share (0
// for the others), colonies[o] the colony met (-1 for the others); the
// result is the sum of the shares, 0 (counted) when the unit has no route.
constexpr int kTollOwners = 7;
int32_t ComputeRouteTolls(int32_t shares[kTollOwners], int32_t colonies[kTollOwners], int player,
                          int32_t unit, int32_t amount);

// The handler of game command 27 (set route): +4 a route record.
int ApplyRouteCommand(int mode, uint8_t* command);

}  // namespace vantor
