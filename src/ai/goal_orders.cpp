// Unit orders, missions and travel by land and by ship.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "ai/ai_context.hpp"
#include "ai/ai_driver.hpp"
#include "ai/goal_kinds.hpp"
#include "ai/map_flood.hpp"
#include "ai/situation.hpp"
#include "base/guard.hpp"
#include "objects/game_data.hpp"
#include "objects/path_search.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "objects/tile_map.hpp"

namespace vantor {

namespace {

// A unit with moves left whose travel mission is still running after this many passes is failed by
// CheckProgress: pass 20 still goes on, pass 21 gives up.
constexpr int kMostMovePasses = 20;
// A ship sent to a land tile has come as near as it can once it lies on the
// coast within this many tiles of it (the reach of the search for large land).
constexpr int kShoreReach = 3;

// Null for a null node as well as for a node whose thing is not a unit, so callers need one test
// for both.
Unit* UnitOf(const AiNode* node) {
    return node != nullptr ? AsUnit(node->GetThing()) : nullptr;
}

// The class test comes before the static_cast, so a node of another class gives null instead of a
// wrongly typed pointer.
AiUnitNode* AsUnitNode(AiNode* node) {
    return node != nullptr && node->IsA(&AiUnitNode::kClass) ? static_cast<AiUnitNode*>(node)
                                                             : nullptr;
}

// Orders that end inside the target, not merely on its tile. IssueUnitOrder passes the target's id
// along for these, and CheckProgress calls them done once the unit is in the container.
bool IsMoveInto(int32_t order) {
    return order == kOrderMoveToDefend || order == kOrderJoin || order == kOrderReturnHome ||
           order == kOrderRetreat;
}

// Relies on the three exploring codes being consecutive, 9 to 11; an exploring order numbered
// outside that range would be missed here.
bool IsExploring(int32_t order) {
    return order >= kOrderExploreDiscover && order <= kOrderExploreAround;
}

const MapTile* TileAt(int x, int y) {
    MapTile* map = GetMapTiles();
    if (map == nullptr || !IsOnMap(x, y)) return nullptr;
    return &map[y * kMapSide + x];
}

// Each player owns one bit of the mask: player 3 tests 0x08. The range test comes first, so a
// player outside 0 to 7 has explored nothing and no bad shift takes place.
bool Explored(const MapTile* tile, int player) {
    return player >= 0 && player < 8 && (tile->explored & (1u << player)) != 0;
}

bool IsLandTile(const MapTile* tile) {
    return (tile->terrain & 0x04) != 0;
}

}  // namespace

// The table is indexed by the order code, so its entries must keep the numbering of the constants,
// including places for codes without one. The bound is the last code, 14; a higher new code needs
// both a new entry and a new bound.
const char* OrderName(int32_t order) {
    static const char* const kNames[] = {"None",
                                         "Destroy",
                                         "Move to Defend",
                                         "Aquire",
                                         "Join",
                                         "Contain",
                                         "Retreat",
                                         "Move to",
                                         "??",
                                         "Explore to discover",
                                         "Explore to settle",
                                         "Explore around",
                                         "??",
                                         "Committed",
                                         "Return home"};
    if (order < 0 || order > kOrderReturnHome) return "??";
    return kNames[order];
}

Goal* ControllingGoal(const AiNode* node) {
    if (node == nullptr || !node->IsA(&AiUnitNode::kClass)) return nullptr;
    return static_cast<const AiUnitNode*>(node)->goal;
}

// Goes through OrderGoal, so a unit held by a goal of another type reads as 0, the same as a free
// one.
int32_t ControllingOrder(const AiNode* node) {
    auto* mission = dynamic_cast<OrderGoal*>(ControllingGoal(node));
    return mission != nullptr ? mission->order : 0;
}

// The answer depends on the order code alone: it is true for a nonzero order even when the node
// has no unit and nothing was sent. An order without a branch here, such as kOrderCommitted, just
// clears the activity.
bool IssueUnitOrder(AiNode* node, int32_t order, AiNode* target, int32_t position) {
    Unit* unit = UnitOf(node);
    if (unit == nullptr) return order != 0;
    if (AiUnitNode* u = AsUnitNode(node)) u->replanCount = 0;
    unit->SetActivity(0);
    // A target's present tile wins over the given position. The plain move and explore-around
    // branches below use the position itself, which MissionGoal has already filled from the
    // target's tile.
    const int32_t tile = target != nullptr ? static_cast<int32_t>(target->TilePos()) : position;
    const int tx = PackedTileX(tile);
    const int ty = PackedTileY(tile);
    if (IsMoveInto(order)) {
        const int32_t target_id = target != nullptr ? target->Id() : -1;
        unit->OrderMoveWithOptions(target_id, tx, ty, 1, 0);
    } else if (order == kOrderMoveTo) {
        unit->OrderMoveWithOptions(-1, PackedTileX(position), PackedTileY(position), 1, 0);
    } else if (order == kOrderExploreDiscover || order == kOrderExploreSettle) {
        unit->SetActivity(kActivityExplore);
    } else if (order == kOrderExploreAround) {
        unit->ExploreAround(PackedTileX(position), PackedTileY(position));
    } else if (order == kOrderDestroy || order == kOrderAcquire) {
        GameData* game = GetGameData();
        const int plan = order == kOrderAcquire ? 1 : 2;
        std::string reason;
        const int32_t target_id = target != nullptr ? target->Id() : -1;
        // The request is put with 1 first, and a 0 answer lets the same request go out with 2.
        // With any other answer, or no game data, the unit moves towards the tile instead.
        if (game != nullptr &&
            game->RequestAttack(1, &reason, unit->owner, plan, unit->GetId(), target_id) == 0) {
            game->RequestAttack(2, &reason, unit->owner, plan, unit->GetId(), target_id);
        } else {
            unit->OrderMoveWithOptions(-1, tx, ty, 1, 0);
        }
    }
    return order != 0;
}

// --- order goals ---

void OrderGoal::Save(AIStream& s) {
    Goal::Save(s);
    s.WRef(unit);
    s.W32(order);
    s.WRef(target);
    s.WPos(targetPos);
}

// Reads in the order Save writes. The base comes first because a broken reference must overwrite
// the state it loaded.
void OrderGoal::Load(AIStream& s) {
    Goal::Load(s);
    const NodeRef u = s.RRef(RefScope::kOwn);
    unit = u.node;
    if (u.broken) state = kGoalBroken;
    order = s.R32();
    const NodeRef t = s.RRef(RefScope::kAny);
    target = t.node;
    if (t.broken) state = kGoalBroken;
    targetPos = s.RPos();
    // Later code casts the unit to AiUnitNode without testing, as CrossWaterGoal::OnChildEvent
    // does, so a node of another class is dropped here.
    if (unit != nullptr && !unit->IsA(&AiUnitNode::kClass)) {
        CountAnomaly();
        unit = nullptr;
        state = kGoalBroken;
    }
}

// The target's tile is copied once, at construction, and does not follow a target that moves. Bind
// makes this mission the unit's controlling goal at once, replacing whatever goal was there
// without telling it; callers that care end the old holder first.
MissionGoal::MissionGoal(int32_t role_tag, AiNode* unit_node, int32_t order_code,
                         AiNode* target_node, int32_t position) {
    role = role_tag;
    unit = unit_node;
    order = order_code;
    target = target_node;
    targetPos = target_node != nullptr ? static_cast<int32_t>(target_node->TilePos()) : position;
    Bind();
    state = kGoalActive;
}

MissionGoal::~MissionGoal() {
    Release();
}

void MissionGoal::Bind() {
    if (AiUnitNode* u = AsUnitNode(unit)) u->goal = this;
}

// Clears the link only while it still points here. When a later mission has taken over the unit,
// deleting the older one must leave the newer link in place.
void MissionGoal::Release() {
    AiUnitNode* u = AsUnitNode(unit);
    if (u != nullptr && u->goal == this) u->goal = nullptr;
}

// Does not use Bind, which would overwrite: if two loaded goals claim the same unit, the first
// keeps it and the second loses its unit and becomes broken.
void MissionGoal::Load(AIStream& s) {
    OrderGoal::Load(s);
    AiUnitNode* u = AsUnitNode(unit);
    if (u == nullptr) return;
    if (u->goal != nullptr && u->goal != this) {
        unit = nullptr;
        state = kGoalBroken;
        return;
    }
    u->goal = this;
}

Goal* NewMissionGoal(int32_t role, AiNode* unit, int32_t order, AiNode* target) {
    return new MissionGoal(role, unit, order, target, 0);
}

Goal* NewMissionToPos(int32_t role, AiNode* unit, int32_t order, int32_t position) {
    return new MissionGoal(role, unit, order, nullptr, position);
}

// Active missions give their order once and go in progress; later calls only check progress. A
// mission in another state, such as waiting, does nothing itself and passes on its children's
// answer.
int MissionGoal::Execute(int pass) {
    const int children = ExecuteChildren(pass);
    if (unit == nullptr || UnitOf(unit) == nullptr) {
        if (state == kGoalActive || state == kGoalInProgress) {
            SetState(kGoalFailed);
            return 1;
        }
        return children;
    }
    if (state == kGoalActive) {
        SetState(kGoalInProgress);
        // A move into something needs a target. Without one nothing is sent, and the next
        // CheckProgress fails the mission because it finds no target thing.
        if (order != 0 && !(IsMoveInto(order) && target == nullptr))
            IssueUnitOrder(unit, order, target, targetPos);
        return 1;
    }
    if (state == kGoalInProgress) return CheckProgress();
    return children;
}

namespace {

// A ship can never stand on a land destination: its route ends on the water
// short of it, and without this test it would be ordered there again each
// turn. Answers whether the ship lies on the coast near that land.
bool ShipAtShoreOf(const Unit* unit, uint32_t at, int32_t destination) {
    if (unit->unitClass != kUnitClassShip) return false;
    const MapTile* goal = TileAt(PackedTileX(destination), PackedTileY(destination));
    if (goal == nullptr || !IsLandTile(goal)) return false;
    // The packed position holds x in the low 16 bits and y in the high 16. The larger of the two
    // differences counts: a ship at (50, 40) is near land at (53, 41), since max(3, 1) is 3, but
    // not near (54, 41).
    const int dx = std::abs(static_cast<int>(at & 0xFFFF) - PackedTileX(destination));
    const int dy = std::abs(static_cast<int>(at >> 16) - PackedTileY(destination));
    if (std::max(dx, dy) > kShoreReach) return false;
    return FindCoastalLand(static_cast<int32_t>(at)) != kInvalidPos;
}

bool PathFailed(const Unit* unit) {
    return PathFinder::GetRequestStatus(const_cast<Unit*>(unit)->GetId()) == kPathFailed;
}

// Climbs through all the parents, so a unit inside something that is itself inside the container
// counts too. The node does not count as inside itself.
bool IsInside(const AiNode* node, const AiNode* container) {
    for (const AiNode* up = node->Parent(); up != nullptr; up = up->Parent()) {
        if (up == container) return true;
    }
    return false;
}

}  // namespace

// For travel orders the answer is 1 when the mission ends or the unit can still move, and 0 when
// it has run out of moves. Orders without a branch here, such as destroy and acquire, answer 0 and
// stay in progress until the moves are gone.
int MissionGoal::CheckProgress() {
    Unit* thing = UnitOf(unit);
    if (thing == nullptr) {
        SetState(kGoalFailed);
        return 1;
    }
    int answer = 0;
    const bool moves = thing->movesLeft > 0;
    if (IsMoveInto(order)) {
        Thing* goal_thing = target != nullptr ? target->GetThing() : nullptr;
        if (goal_thing == nullptr) {
            SetState(kGoalFailed);
            return 1;
        }
        // Containment is accepted from either the thing or the node tree. The nodes are updated
        // before the mission turns done because CrossWaterGoal looks for the carrier through the
        // unit's parent node.
        if (thing->containerId == goal_thing->GetId() || IsInside(unit, target)) {
            MoveNodesToContainers();
            SetState(kGoalDone);
            return 1;
        }
        // On the target's tile but not inside it: the unit has arrived without getting in, so the
        // mission ends as failed.
        if (unit->TilePos() == target->TilePos()) {
            SetState(kGoalFailed);
            return 1;
        }
        if (moves) {
            if (PathFailed(thing) || AIPassCount() > kMostMovePasses) SetState(kGoalFailed);
            answer = 1;
        }
    } else if (order == kOrderMoveTo) {
        int32_t destination = targetPos;
        // An x of 0 stands for no position here, and the target's present tile is used instead.
        if (PackedTileX(destination) == 0 && target != nullptr)
            destination = static_cast<int32_t>(target->TilePos());
        if (unit->TilePos() == static_cast<uint32_t>(destination)) {
            SetState(kGoalDone);
            return 1;
        }
        // Ends as failed, not done, because the tile asked for was not reached. The ship leg of a
        // crossing goes to a water tile, so this test does not cut it short.
        if (ShipAtShoreOf(thing, unit->TilePos(), destination)) {
            SetState(kGoalFailed);
            return 1;
        }
        if (moves) {
            if (PathFailed(thing) || AIPassCount() > kMostMovePasses) SetState(kGoalFailed);
            answer = 1;
        }
    } else if (IsExploring(order)) {
        // Exploring has no destination to reach; using up the moves is what completes it.
        if (!moves) {
            SetState(kGoalDone);
            return 1;
        }
    }
    // An explorer with moves left is sent out again through ReplanUnit. Rescout then either
    // repeats the order or fails the mission.
    if (state == kGoalInProgress && IsExploring(order)) {
        ReplanUnit(unit);
        return 1;
    }
    // Out of moves is not an end state: MoveUnitGoal still counts such a child as live.
    if (state == kGoalInProgress && thing->movesLeft <= 0) SetState(kGoalOutOfMoves);
    return answer;
}

int MissionGoal::Rescout() {
    Unit* thing = UnitOf(unit);
    if (thing == nullptr) {
        SetState(kGoalFailed);
        return 0;
    }
    const uint32_t tile = unit->TilePos();
    const bool ship = thing->unitClass == kUnitClassShip;
    if (FindUnexploredReachable(static_cast<int>(tile & 0xFFFF), static_cast<int>(tile >> 16),
                                ship) != 0) {
        thing->SetActivity(0);
        IssueUnitOrder(unit, order, nullptr, targetPos);
        return 1;
    }
    thing->SetActivity(0);
    // With nothing unexplored in reach, the remaining moves are taken away, so the unit does no
    // more this turn after its mission fails.
    thing->movesLeft = 0;
    SetState(kGoalFailed);
    return 0;
}

// The count goes up before the controlling goal is looked at, so a unit without a mission uses up
// a try as well and gets 0.
int ReplanUnit(AiNode* node) {
    AiUnitNode* u = AsUnitNode(node);
    if (u == nullptr || u->replanCount >= 5) return 0;
    ++u->replanCount;
    auto* mission = dynamic_cast<MissionGoal*>(u->goal);
    return mission != nullptr ? mission->Rescout() : 0;
}

// --- finds ---

int32_t FindCoastalWater(int32_t tile) {
    const int cx = PackedTileX(tile);
    const int cy = PackedTileY(tile);
    const int player = AICurrentPlayer();
    for (int r = 1; r < 70; ++r) {
        const int x0 = std::max(3, cx - r), x1 = std::min(252, cx + r);
        const int y0 = std::max(3, cy - r), y1 = std::min(252, cy + r);
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y) {
                const int dx = x - cx, dy = y - cy;
                // Keeps the box to a circle: at radius 1 the tile itself and its four side
                // neighbours pass, while a diagonal one (1 + 1 > 1) waits for radius 2.
                if (dx * dx + dy * dy > r * r) continue;
                const MapTile* t = TileAt(x, y);
                if (t == nullptr || !Explored(t, player) || TerrainClass(t->terrain) != kTerrainSea)
                    continue;
                static const int kDx[4] = {1, -1, 0, 0};
                static const int kDy[4] = {0, 0, 1, -1};
                for (int k = 0; k < 4; ++k) {
                    const MapTile* n = TileAt(x + kDx[k], y + kDy[k]);
                    if (n != nullptr && IsLandTile(n)) return PackTile(x, y);
                }
            }
        }
    }
    return kInvalidPos;
}

// Looks at the tile and its eight neighbours for explored land, in order of x and then y: for
// (100, 50) it starts at (99, 49). Diagonal neighbours count, unlike in FindCoastalWater.
int32_t FindCoastalLand(int32_t tile) {
    const int cx = PackedTileX(tile);
    const int cy = PackedTileY(tile);
    const int player = AICurrentPlayer();
    for (int x = std::max(3, cx - 1); x <= std::min(253, cx + 1); ++x) {
        for (int y = std::max(3, cy - 1); y <= std::min(253, cy + 1); ++y) {
            const MapTile* t = TileAt(x, y);
            if (t != nullptr && Explored(t, player) && IsLandTile(t)) return PackTile(x, y);
        }
    }
    return kInvalidPos;
}

// The nearest ship directly under the player's tree that carries nothing and is free or merely
// exploring; callers take it from its exploring mission. A min_value of 0 or less turns the value
// test off, and of two equally near ships the first in the tree wins.
AiNode* FindFreeShip(int32_t tile, int32_t min_value) {
    AiNode* best = nullptr;
    int32_t best_distance = 10000;
    for (AiNode* n = OwnAiTree().FirstChild(); n != nullptr; n = n->NextSibling()) {
        if (!IsUnitNodeOfClass(n, kUnitClassShip) || n->FirstChild() != nullptr) continue;
        const int32_t order = ControllingOrder(n);
        if (order != 0 && !IsExploring(order)) continue;
        if (min_value > 0 && n->Value() < min_value) continue;
        const int32_t d = TileDistance(static_cast<uint32_t>(tile), n->TilePos());
        if (d < best_distance) {
            best = n;
            best_distance = d;
        }
    }
    return best;
}

// --- MOVE_UNIT ---

MoveUnitGoal::MoveUnitGoal(int32_t role_tag, AiNode* unit_node, AiNode* target_node,
                           int32_t order_code, int32_t position) {
    role = role_tag;
    unit = unit_node;
    order = order_code;
    target = target_node;
    targetPos = target_node != nullptr ? static_cast<int32_t>(target_node->TilePos()) : position;
    // The state is set before Plan, which may change it to broken. This goal does not bind the
    // unit itself; the missions it adds do.
    state = kGoalActive;
    Plan();
}

void MoveUnitGoal::AppendLastLeg() {
    AddChild(target != nullptr ? NewMissionGoal(2, unit, order, target)
                               : NewMissionToPos(2, unit, order, targetPos));
}

// Chooses between a crossing followed by a last leg (roles 1 and 2) and the last leg alone. Ships
// go straight to the last leg.
void MoveUnitGoal::Plan() {
    if (unit == nullptr || unit->GetThing() == nullptr) {
        state = kGoalBroken;
        return;
    }
    bool unreachable = false;
    if (!IsUnitNodeOfClass(unit, kUnitClassShip)) {
        const bool aboard = IsUnitNodeOfClass(unit->Parent(), kUnitClassShip);
        const int32_t from = static_cast<int32_t>(unit->TilePos());
        // Not asked for a unit aboard a ship, so such a unit is not marked unreachable when no
        // crossing can be set up.
        if (!aboard) unreachable = IsUnreachableByLand(from, targetPos);
        // Distance alone is also a reason to look for a ship: 26 tiles tries a crossing, 25 does
        // not. If none can be arranged, a unit that can get there by land walks.
        if (aboard || unreachable ||
            TileDistance(static_cast<uint32_t>(from), static_cast<uint32_t>(targetPos)) > 25) {
            if (Goal* cross = NewCrossWaterGoal(1, unit, targetPos, 0)) {
                AddChild(cross);
                return;
            }
        }
    }
    if (unreachable) {
        state = kGoalBroken;
        return;
    }
    // A crossing does its own unloading, so the unit is taken out of its container here only when
    // it sets off directly.
    LeaveContainer(unit, kInvalidPos);
    AppendLastLeg();
}

void MoveUnitGoal::OnChildEvent(Goal* child, int event) {
    // A failed crossing is followed by the last leg too, so the unit still tries from wherever it
    // ended up.
    if (child->role == 1 && (event == kGoalFailed || event == kGoalDone)) {
        AppendLastLeg();
        return;
    }
    if (child->role == 2 && event == kGoalDone) SetState(kGoalDone);
}

int MoveUnitGoal::Execute(int pass) {
    int answer = ExecuteChildren(pass);
    if (pass == 1 && (state == kGoalActive || state == kGoalInProgress)) {
        bool live = false;
        // A failed last leg is not handled in OnChildEvent; it shows up here as a goal with no
        // live child left. The children run first, so a last leg added during this pass already
        // counts.
        for (Goal* c : Children()) {
            if (c->state != kGoalConsumed && c->state != kGoalFailed && c->state != kGoalDone)
                live = true;
        }
        if (!live) {
            SetState(kGoalFailed);
            answer = 1;
        }
    }
    return answer;
}

// --- CROSS_WATER ---

void CrossWaterGoal::Save(AIStream& s) {
    OrderGoal::Save(s);
    s.WPos(embark);
    s.WPos(disembark);
}

void CrossWaterGoal::Load(AIStream& s) {
    OrderGoal::Load(s);
    embark = s.RPos();
    disembark = s.RPos();
}

// The children's roles drive the crossing: 2 walks the unit to the shore, 3 brings the ship, 4
// boards, 5 sails over, 6 tries the sailing again and 7 returns to the embarking point. Null means
// no crossing is possible, and then no existing mission has been disturbed.
Goal* NewCrossWaterGoal(int32_t role, AiNode* unit, int32_t destination, int32_t min_value) {
    const int32_t d = FindCoastalWater(destination);
    if (d == kInvalidPos) return nullptr;
    auto* goal = new CrossWaterGoal();
    goal->role = role;
    goal->unit = unit;
    goal->targetPos = destination;
    goal->disembark = d;
    goal->state = kGoalActive;
    AiNode* carrier = unit->Parent();
    // A unit already aboard skips walking and boarding and starts at role 5 with the ship it is
    // on.
    if (IsUnitNodeOfClass(carrier, kUnitClassShip)) {
        if (Goal* holder = ControllingGoal(carrier)) holder->SetState(kGoalFailed);
        goal->AddChild(NewMissionToPos(5, carrier, kOrderMoveTo, d));
        return goal;
    }
    const int32_t e = FindCoastalWater(static_cast<int32_t>(unit->TilePos()));
    AiNode* ship = e == kInvalidPos ? nullptr : FindFreeShip(e, min_value);
    if (ship == nullptr) {
        delete goal;
        return nullptr;
    }
    goal->embark = e;
    // The ship's old mission is failed before the new one is built, because the new one overwrites
    // the ship's link and the old holder could no longer be found through it.
    if (Goal* holder = ControllingGoal(ship)) holder->SetState(kGoalFailed);
    if (unit->Parent() == &OwnAiTree()) {
        goal->AddChild(NewMissionToPos(2, unit, kOrderMoveTo, FindCoastalLand(e)));
    } else {
        // A unit inside something stays there until the ship arrives. The waiting mission sends no
        // order but keeps the unit bound, so it does not look free meanwhile. Its role of -1 makes
        // the search for a role 2 walker come up empty, which starts the walk later.
        Goal* hold = NewMissionGoal(-1, unit, kOrderCommitted, nullptr);
        goal->AddChild(hold);
        hold->state = kGoalWaiting;
    }
    goal->AddChild(NewMissionToPos(3, ship, kOrderMoveTo, e));
    return goal;
}

namespace {

AiNode* MissionUnit(Goal* goal) {
    auto* order_goal = dynamic_cast<OrderGoal*>(goal);
    return order_goal != nullptr ? order_goal->unit : nullptr;
}

}  // namespace

void CrossWaterGoal::OnChildEvent(Goal* child, int event) {
    const int32_t r = child->role;
    if (event == kGoalDone) {
        if (r == 2 || r == 3) {
            // Whoever arrives first waits, still bound to its mission, until the other is there
            // too.
            child->state = kGoalWaiting;
            Goal* walker = FindChildByRole(2);
            // The ship has arrived and the unit is still held in its container. The hold is used
            // up, the unit comes out and starts walking; its own arrival later brings control back
            // here with both sides present.
            if (walker == nullptr && unit != nullptr) {
                if (Goal* holder = ControllingGoal(unit)) holder->state = kGoalConsumed;
                auto* u = static_cast<AiUnitNode*>(unit);
                u->goal = nullptr;
                LeaveContainer(unit, kInvalidPos);
                AddChild(NewMissionToPos(2, unit, kOrderMoveTo, FindCoastalLand(embark)));
                return;
            }
            Goal* ship = FindChildByRole(3);
            // Boarding starts when both missions are waiting. The ship's mission stays, because
            // the role 4 step reads the ship from it.
            if (walker != nullptr && ship != nullptr && walker->state == kGoalWaiting &&
                ship->state == kGoalWaiting) {
                walker->SetState(kGoalConsumed);
                AddChild(NewMissionGoal(4, unit, kOrderJoin, MissionUnit(ship)));
            }
        } else if (r == 4) {
            Goal* ship = FindChildByRole(3);
            // If the ship's mission is gone, the ship is found as the parent of the unit that has
            // just boarded it.
            AiNode* ship_node = ship != nullptr ? MissionUnit(ship) : unit->Parent();
            if (ship != nullptr) ship->SetState(kGoalConsumed);
            if (ship_node != nullptr)
                AddChild(NewMissionToPos(5, ship_node, kOrderMoveTo, disembark));
        } else if (r == 5 || r == 6) {
            // Unloads onto explored land next to the landing water. Done then lets MoveUnitGoal
            // add the last leg from there.
            if (unit != nullptr) LeaveContainer(unit, FindCoastalLand(disembark));
            SetState(kGoalDone);
        } else if (r == 7) {
            // Back at the embarking side, the unit is put ashore and the crossing counts as
            // failed, after which MoveUnitGoal still tries the last leg.
            if (unit != nullptr) LeaveContainer(unit, FindCoastalLand(embark));
            SetState(kGoalFailed);
        }
        return;
    }
    if (event != kGoalFailed) return;
    AiNode* carrier = unit != nullptr ? unit->Parent() : nullptr;
    // Sailing on makes sense only while the unit exists and is aboard a ship; otherwise a failed
    // leg ends the crossing.
    const bool known = unit != nullptr && unit->GetThing() != nullptr &&
                       IsUnitNodeOfClass(carrier, kUnitClassShip);
    // A failed sailing gets one more try to the same water as role 6, and if that fails too, a
    // trip back as role 7. Failure in any other role, 7 included, fails the whole crossing.
    if (r == 5 && known) {
        AddChild(NewMissionToPos(6, carrier, kOrderMoveTo, disembark));
    } else if (r == 6 && known) {
        AddChild(NewMissionToPos(7, carrier, kOrderMoveTo, embark));
    } else {
        SetState(kGoalFailed);
    }
}

}  // namespace vantor
