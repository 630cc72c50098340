// Exploration, colony founding, the master plan and the standing requests.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ai/ai_context.hpp"
#include "ai/ai_driver.hpp"
#include "ai/goal_kinds.hpp"
#include "ai/goal_plan_internal.hpp"
#include "ai/map_flood.hpp"
#include "ai/site_score.hpp"
#include "ai/situation.hpp"
#include "base/guard.hpp"
#include "base/random.hpp"
#include "objects/command_queue.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "objects/tile_map.hpp"
#include "rules/diplomacy.hpp"
#include "rules/first_colony.hpp"
#include "rules/name_generators.hpp"
#include "rules/players.hpp"

namespace vantor {

namespace {

// The sweep direction is also passed as the role of the move mission in FindLandGoal, so both
// values must stay different from 1, the role of its discovery mission.
constexpr int32_t kSweepDown = 2;  // (+4, +4)
constexpr int32_t kSweepUp = 3;    // (-4, -4)
// CustomGoal saves and loads its whole table of this length, so changing the number changes the
// layout of saved data.
constexpr int kSiteEntries = 20;

AiNode* MissionUnit(Goal* goal) {
    return OrderGoalUnit(goal);
}

// A missing map or a tile outside it counts as not water. FindLandGoal relies on this at the map
// edge, where it lets the discovery mission run on instead of sweeping outwards.
bool IsWaterTile(int x, int y) {
    MapTile* map = GetMapTiles();
    if (map == nullptr || !IsOnMap(x, y)) return false;
    return TerrainClass(map[y * kMapSide + x].terrain) == kTerrainSea;
}

// Gives the test the two-argument shape that FindNearestAiNode takes as a filter. The second
// argument is not used.
bool IsFreeLeader(AiNode* node, intptr_t) {
    return IsFreeLeaderNode(node, 0);
}

bool IsLeader(AiNode* node, intptr_t) {
    return IsLeaderNode(node, 0);
}

// Looks at direct children only and returns the first match in sibling order, or null. A unit
// nested deeper is not found.
AiNode* FirstChildOfClass(AiNode* node, int unit_class) {
    for (AiNode* c = node->FirstChild(); c != nullptr; c = c->NextSibling()) {
        if (IsUnitNodeOfClass(c, unit_class)) return c;
    }
    return nullptr;
}

}  // namespace

// --- the sweep ---

void SweepStep(int32_t* point, int32_t* direction) {
    // The sixteen-bit casts give the coordinates a sign, so a point beyond the low edge compares
    // as negative in the tests below.
    int x = static_cast<int16_t>(PackedTileX(*point));
    int y = static_cast<int16_t>(PackedTileY(*point));
    // A bounce does not end the loop: another step follows from the shifted point, until a step
    // lands with both coordinates in 5 to 250. In a corner that takes several rounds. From (7, 7)
    // going up, the step gives (3, 3), shifted to (-7, 13); the next gives (-3, 17), shifted to
    // (7, 7); the third gives (11, 11), which is kept. After 16 rounds the last point is packed as
    // it is.
    for (int guard = 0; guard < 16; ++guard) {
        const int step = *direction == kSweepDown ? 4 : -4;
        x += step;
        y += step;
        // Each bounce moves the point across the diagonal it was following, changing x - y by 20,
        // so the way back runs along a different line. For example (100, 7) going up steps to (96,
        // 3), is shifted to (86, 13), and then steps down to (90, 17).
        if (y < 5) {
            x -= 10;
            y += 10;
            *direction = kSweepDown;
        } else if (x < 5) {
            x += 10;
            y -= 10;
            *direction = kSweepDown;
        } else if (y > 250) {
            x += 10;
            y -= 10;
            *direction = kSweepUp;
        } else if (x > 250) {
            x -= 10;
            y += 10;
            *direction = kSweepUp;
        } else {
            break;
        }
    }
    *point = PackTile(x, y);
}

namespace {

// --- FIND_LAND ---

class FindLandGoal : public OrderGoal {
  public:
    FindLandGoal() = default;
    // Aims straight at large land when some is near the ship, and otherwise starts a diagonal
    // sweep over the map. Either way one move mission is created, with the direction as its role,
    // and OnChildEvent takes over from there.
    FindLandGoal(int32_t role_tag, AiNode* ship) {
        role = role_tag;
        unit = ship;
        order = kOrderMoveTo;
        state = kGoalActive;
        direction = kSweepUp;
        targetPos = static_cast<int32_t>(ship->TilePos());
        int32_t land = 0;
        if (FindLargeLandNear(targetPos, &land)) {
            targetPos = land;
        } else {
            // A ship in the half of the map with the smaller coordinates sweeps towards the larger
            // ones, which gives it the longer run. At (60, 80) the sum is 140, so it goes down and
            // its first target is (64, 84).
            if (PackedTileX(targetPos) + PackedTileY(targetPos) < 255) direction = kSweepDown;
            SweepStep(&targetPos, &direction);
        }
        AddChild(NewMissionToPos(direction, unit, kOrderMoveTo, targetPos));
    }
    int Kind() const override { return kKindFindLand; }
    void Save(AIStream& s) override {
        OrderGoal::Save(s);
        s.W32(direction);
    }
    void Load(AIStream& s) override {
        OrderGoal::Load(s);
        // Any stored value other than kSweepDown becomes kSweepUp, so the direction is one of the
        // two that SweepStep and OnChildEvent distinguish.
        direction = s.R32() == kSweepDown ? kSweepDown : kSweepUp;
    }
    void OnChildEvent(Goal* child, int event) override;

    int32_t direction = kSweepUp;
};

// The role tells the two kinds of mission apart: 1 is a discovery mission along a coast, while 2
// and 3 are sweep moves. A failed mission is handled much like a finished one, because the search
// goes on from wherever the ship is. Only the loss of the ship fails the goal.
void FindLandGoal::OnChildEvent(Goal* child, int event) {
    if (event != kGoalFailed && event != kGoalDone) return;
    if (unit == nullptr || unit->GetThing() == nullptr) {
        SetState(kGoalFailed);
        return;
    }
    const uint32_t at = unit->TilePos();
    if (child->role == 1) {
        const int step = direction == kSweepDown ? 1 : -1;
        // Looks one tile ahead in the sweep direction. While that tile is not water the discovery
        // mission is set active again, so the ship keeps following the coast. Once the way is
        // open, the sweep resumes with a new move mission.
        if (!IsWaterTile(static_cast<int>(at & 0xFFFF) + step, static_cast<int>(at >> 16) + step)) {
            child->state = kGoalActive;
            return;
        }
        SweepStep(&targetPos, &direction);
        AddChild(NewMissionToPos(direction, unit, kOrderMoveTo, targetPos));
        return;
    }
    int32_t land = 0;
    if (!FindLargeLandNear(static_cast<int32_t>(at), &land)) {
        auto* mission = dynamic_cast<OrderGoal*>(child);
        // The same move mission is used again for the whole sweep. Its target advances only when
        // the ship has reached it or could not get there; if the mission ended elsewhere without
        // failing, it is simply resumed towards the old target.
        if (at == static_cast<uint32_t>(targetPos) || event == kGoalFailed) {
            SweepStep(&targetPos, &direction);
            if (mission != nullptr) mission->targetPos = targetPos;
        }
        child->state = kGoalActive;
        return;
    }
    // Only land in a region of at least 400 ends the search. The figure is both passed in and
    // compared, so the two must change together. The tile is left in targetPos, where
    // FindFirstLandGoal reads it to unload the ship.
    if (LandRegionSize(PackedTileX(land), PackedTileY(land), 400, false) >= 400) {
        targetPos = land;
        SetState(kGoalDone);
        return;
    }
    // The land is too small to settle, so the ship explores around it under role 1 until the test
    // above finds open water ahead.
    AddChild(NewMissionGoal(1, unit, kOrderExploreDiscover, nullptr));
}

// --- FIND_1ST_LAND ---

class FindFirstLandGoal : public Goal {
  public:
    FindFirstLandGoal() = default;
    // Runs as a chain: role 1 finds a ship, role 2 sends it out with a FindLandGoal, and when that
    // ends the passengers are put ashore and the goal is done.
    explicit FindFirstLandGoal(int32_t role_tag) {
        role = role_tag;
        priority = 95;
        state = kGoalActive;
        AddChild(new FindUnitRequest(1, kUnitClassShip, kScopeWide, nullptr));
    }
    int Kind() const override { return kKindFind1stLand; }
    void OnChildEvent(Goal* child, int event) override {
        if (event != kGoalFailed && event != kGoalDone) return;
        AiNode* ship = MissionUnit(child);
        if (child->role == 1) {
            if (ship == nullptr || event == kGoalFailed) {
                SetState(kGoalFailed);
                return;
            }
            AddChild(new FindLandGoal(2, ship));
        } else if (child->role == 2) {
            if (ship == nullptr || ship->GetThing() == nullptr) {
                SetState(kGoalFailed);
                return;
            }
            // The ship's tile is recorded before the goal is set to done, because CustomGoal reads
            // shipTile when it handles that event and makes it the landing place of the whole
            // plan.
            shipTile = static_cast<int32_t>(ship->TilePos());
            auto* find = dynamic_cast<FindLandGoal*>(child);
            UnloadAllChildren(ship, find != nullptr ? find->targetPos : kInvalidPos);
            SetState(kGoalDone);
        }
    }
    int32_t shipTile = 0;
};

// --- FOUND_COLONY ---

class FoundColonyGoal : public Goal {
  public:
    FoundColonyGoal() = default;
    // The steps are told apart by role: 1 finds a colonist, 2 lets it join a leader, 3 travels to
    // the site, and 5 brings the escorting leader into the new colony. A caller that already has a
    // founder skips step 1.
    FoundColonyGoal(int32_t role_tag, AiNode* founder, int32_t where) : site(where) {
        role = role_tag;
        state = kGoalActive;
        if (founder == nullptr) {
            AddChild(new FindUnitRequest(1, kUnitClassColonist, kScopeWide, nullptr));
        } else {
            PlanWith(founder);
        }
    }
    int Kind() const override { return kKindFoundColony; }
    void Save(AIStream& s) override {
        Goal::Save(s);
        s.WPos(site);
    }
    void Load(AIStream& s) override {
        Goal::Load(s);
        site = s.RPos();
    }
    void OnChildEvent(Goal* child, int event) override;

    // Chooses how the founder travels. A leader goes as it is, and a colonist held by a leader
    // goes along with that leader. Any other colonist first joins the nearest free leader, or
    // walks to the site alone when there is none.
    void PlanWith(AiNode* u) {
        if (IsUnitNodeOfClass(u, kUnitClassLeader)) {
            AddChild(new MoveUnitGoal(3, u, nullptr, kOrderMoveTo, site));
            return;
        }
        AiNode* holder = u->Parent();
        if (IsUnitNodeOfClass(holder, kUnitClassLeader)) {
            // It is the leader that leaves its container, not the colonist, so the group stays
            // together for the journey.
            LeaveContainer(holder, kInvalidPos);
            AddChild(new MoveUnitGoal(3, holder, nullptr, kOrderMoveTo, site));
            return;
        }
        // The colonist comes out of its container before the search, so it can either walk to a
        // leader or set off for the site.
        LeaveContainer(u, kInvalidPos);
        AiNode* leader = FindNearestAiNode(u, &OwnAiTree(), nullptr, IsFreeLeader, 0);
        if (leader != nullptr) {
            AddChild(new MoveUnitGoal(2, u, leader, kOrderJoin, 0));
        } else {
            AddChild(new MoveUnitGoal(3, u, nullptr, kOrderMoveTo, site));
        }
    }

    int32_t site = 0;
    // Set and used within the single step that founds the colony, so it is not written by Save.
    AiNode* colony = nullptr;
};

void FoundColonyGoal::OnChildEvent(Goal* child, int event) {
    if (event == kGoalFailed) {
        // Role 5 starts after the colony has been founded. If the leader cannot join it, the
        // purpose of the goal has still been met, so that failure counts as success.
        SetState(child->role == 5 ? kGoalDone : kGoalFailed);
        return;
    }
    if (event != kGoalDone) return;
    AiNode* u = MissionUnit(child);
    if (child->role == 1) {
        if (u == nullptr) {
            SetState(kGoalFailed);
            return;
        }
        PlanWith(u);
    } else if (child->role == 2) {
        // From here on the leader travels, not the colonist that made the move. The leader is the
        // target of the finished join mission, and it may have died meanwhile, hence the test of
        // its thing.
        auto* move = dynamic_cast<OrderGoal*>(child);
        AiNode* leader = move != nullptr ? move->target : nullptr;
        if (leader == nullptr || leader->GetThing() == nullptr) {
            SetState(kGoalFailed);
            return;
        }
        LeaveContainer(leader, kInvalidPos);
        AddChild(new MoveUnitGoal(3, leader, nullptr, kOrderMoveTo, site));
    } else if (child->role == 3) {
        AiNode* travelled = u;
        if (travelled == nullptr || travelled->GetThing() == nullptr) {
            SetState(kGoalFailed);
            return;
        }
        AiNode* founder = travelled;
        // The traveller is either the colonist itself or a leader that should carry one. A leader
        // that arrives without a colonist cannot found anything, so the goal fails.
        if (!IsUnitNodeOfClass(founder, kUnitClassColonist)) {
            founder = FirstChildOfClass(travelled, kUnitClassColonist);
            if (founder == nullptr) {
                SetState(kGoalFailed);
                return;
            }
            child->state = kGoalWaiting;
            // The colonist is set down on the leader's own tile. The founding below reads its
            // position from the colonist, so this has to come first.
            LeaveContainer(founder, static_cast<int32_t>(travelled->TilePos()));
        }
        child->SetState(kGoalConsumed);
        // The colony goes where the founder now stands, since the site was only the destination of
        // the move.
        colony = FoundColonyAt(founder, static_cast<int32_t>(founder->TilePos()));
        if (colony == nullptr) {
            SetState(kGoalFailed);
            return;
        }
        // A leader that escorted the colonist is still on the map and moves into the new colony as
        // role 5, which then ends the goal.
        if (travelled != founder) {
            AddChild(NewMissionGoal(5, travelled, kOrderJoin, colony));
        } else {
            // A lone colonist has founded: the goal is done.
            SetState(kGoalDone);
        }
    } else if (child->role == 5) {
        SetState(kGoalDone);
    }
}

// --- FOUND_1ST_COLONY ---

class FoundFirstColonyGoal : public FlagGoal {
  public:
    FoundFirstColonyGoal() = default;
    // With fetch set, the landing place is already known and the goal starts by finding a colonist
    // as role 3. Without it, a search for land runs first as role 1, and its success starts role
    // 3. Both ways lead to flags being 2, which tells Execute to look for a site.
    FoundFirstColonyGoal(int32_t role_tag, int32_t where, bool fetch) : site(where) {
        role = role_tag;
        state = kGoalActive;
        if (fetch) {
            AddChild(new FindUnitRequest(3, kUnitClassColonist, kScopeWide, nullptr));
            NoteTurn();
        } else {
            AddChild(new FindFirstLandGoal(1));
        }
    }
    int Kind() const override { return kKindFound1stColony; }
    // The fields are read back by Load in exactly this order, after the part written by the base
    // class. A field added to one must be added to the other at the same place.
    void Save(AIStream& s) override {
        Goal::Save(s);
        s.W32(flags);
        s.W16(turn);
        s.WPos(site);
        s.WRef(founder);
    }
    void Load(AIStream& s) override {
        Goal::Load(s);
        flags = s.R32();
        turn = s.R16();
        site = s.RPos();
        const NodeRef ref = s.RRef(RefScope::kOwn);
        founder = ref.node;
        // The founder is stored as a reference into the player's own tree. If it can no longer be
        // resolved, the goal is marked broken instead of running on without its founder.
        if (ref.broken) state = kGoalBroken;
    }
    void NoteTurn() {
        GameData* game = GetGameData();
        turn = game != nullptr ? game->GetTurn() : 0;
    }
    void OnChildEvent(Goal* child, int event) override;
    int Execute(int pass) override;

    int32_t turn = 0;
    int32_t site = 0;
    AiNode* founder = nullptr;
    AiNode* colony = nullptr;
};

void FoundFirstColonyGoal::OnChildEvent(Goal* child, int event) {
    if (event == kGoalFailed) {
        if (child->role == 4) {
            // Role 4 is only the colonist joining an escort. If that fails, founder still names
            // the colonist from role 3, so founding goes ahead with the colonist alone.
            flags = 2;
        } else {
            SetState(kGoalFailed);
        }
        return;
    }
    if (event != kGoalDone) return;
    switch (child->role) {
        case 1:
            AddChild(new AssignUnitsRequest(2, 1, kOrderExploreSettle));
            AddChild(new FindUnitRequest(3, kUnitClassColonist, kScopeWide, nullptr));
            NoteTurn();
            break;
        case 3: {
            founder = MissionUnit(child);
            if (founder == nullptr) {
                SetState(kGoalFailed);
                return;
            }
            AiNode* leader = FindNearestAiNode(founder, &OwnAiTree(), nullptr, IsFreeLeader, 0);
            // A join mission is needed only when a free leader exists and does not already hold
            // the colonist. Otherwise the goal is ready at once, with the holding leader as
            // founder if there is one.
            if (leader != nullptr && founder->Parent() != leader) {
                AddChild(new MoveUnitGoal(4, founder, leader, kOrderJoin, 0));
            } else {
                if (leader != nullptr) founder = leader;
                flags = 2;
            }
            break;
        }
        case 4: {
            auto* move = dynamic_cast<OrderGoal*>(child);
            // The leader replaces the colonist as founder. FoundColonyGoal then takes the branch
            // for leaders in PlanWith and finds the colonist again among the leader's children on
            // arrival.
            if (move != nullptr && move->target != nullptr) founder = move->target;
            flags = 2;
            break;
        }
        case 5:
            SetState(kGoalDone);
            break;
        default:
            break;
    }
}

// Founding is started here and not in OnChildEvent, so a search that finds no good site is
// repeated on later turns. It runs only in pass 1 and while flags is 2.
int FoundFirstColonyGoal::Execute(int pass) {
    int answer = ExecuteChildren(pass);
    if (pass != 1 || flags != 2 || state == kGoalDone || state == kGoalFailed) return answer;
    int32_t best = 0;
    const int score = FindBestSite(AICurrentPlayer(), site, 0, true, &best);
    // A score of 35 still waits and 36 founds. Returning here leaves flags at 2, so the next first
    // pass tries again.
    if (score <= 35) return answer;
    // Cleared before the founding goal is added, so that later passes do not start a second one.
    flags = 0;
    AddChild(new FoundColonyGoal(5, founder, best));
    // Free leaders without a colonist march to the same site. A leader that escorts the founder
    // holds the colonist, so it is passed over here and moves under the founding goal alone.
    for (AiNode* n = OwnAiTree().FirstChild(); n != nullptr; n = n->NextSibling()) {
        if (IsLeader(n, 0) && static_cast<AiUnitNode*>(n)->IsFree() &&
            !n->HoldsUnitClass(kUnitClassColonist))
            AddChild(new MoveUnitGoal(-1, n, nullptr, kOrderMoveTo, best));
    }
    return 1;
}

}  // namespace

// --- founding a colony ---

AiNode* FoundColonyAt(AiNode* founder, int32_t tile) {
    // Creates the colony in the game and its node in the player's own tree, then reveals the land
    // around it. Null means that nothing usable was founded, and callers fail their goal on it.
    GameData* game = GetGameData();
    if (game == nullptr || founder == nullptr || founder->GetThing() == nullptr) return nullptr;
    const int player = AICurrentPlayer();
    std::string name;
    PickColonyName(&name, player);
    const uint32_t at = static_cast<uint32_t>(tile);
    const int32_t unit_id = founder->Id();
    // The request is made twice with the same arguments. The call with 1 only asks whether
    // founding is allowed, and any answer but zero is a refusal; the call with 2 carries it out
    // and returns the id of the colony.
    if (game->RequestFoundColony(1, nullptr, player, unit_id, name.c_str(), at) != 0) {
        CountAnomaly();
        return nullptr;
    }
    const int32_t colony_id =
        game->RequestFoundColony(2, nullptr, player, unit_id, name.c_str(), at);
    Thing* colony = LookupThing(colony_id);
    // The returned id is checked before a node is built on it, so a founding that went wrong
    // leaves no node behind that stands for no colony.
    if (colony == nullptr || colony->kind != kKindColony) {
        CountAnomaly();
        return nullptr;
    }
    // The building is requested on the colony's own tile before the node is filled in, because the
    // centre building is looked up just below to set centreId.
    game->RequestBuilding(2, nullptr, player, colony_id, 0, at, 1);
    auto* node = new AiColonyNode(colony_id, &OwnAiTree());
    if (auto* c = AsColony(colony)) {
        if (Building* centre = c->GetCenterBuilding()) node->centreId = centre->GetId();
        node->storeId = c->storeId;
    }
    // Reveal the surroundings as far as a grown colony would reach.
    const int r = BuildingDistanceFor(0, 4);
    const int cx = PackedTileX(tile), cy = PackedTileY(tile);
    for (int y = cy - r; y <= cy + r; ++y) {
        for (int x = cx - r; x <= cx + r; ++x) {
            if (!IsOnMap(x, y)) continue;
            const int dx = x - cx, dy = y - cy;
            // Cuts the square down to a disc. With r at 5, the offset (3, 4) has distance 5 and is
            // revealed, while (5, 5) lies about 7 away and is left out.
            if (IntSqrt(dx * dx + dy * dy) > r) continue;
            // Tiles the player already knows get no command, which keeps the queue short when a
            // colony is founded in explored land.
            if (game->IsTileExplored(player, x, y) != 0) continue;
            CommandBuilder explore(kCommandExplore, player);
            // Each coordinate travels as one byte, which holds 0 to 255. The IsOnMap test above
            // keeps negative values from being wrapped round into valid ones.
            explore.U8(kCommandPayloadOffset, static_cast<uint8_t>(x));
            explore.U8(kCommandPayloadOffset + 1, static_cast<uint8_t>(y));
            if (explore.ok()) AppendCommand(explore.data());
        }
    }
    return node;
}

namespace {

// --- FOUND_2ND_COLONY ---

class FoundSecondColonyGoal : public Goal {
  public:
    FoundSecondColonyGoal() = default;
    // First builds a force at the home colony as role 3. Natives ask for one more in the second
    // slot and none in the third, so the total is seven for both: 3+3+0+1 or 3+2+1+1.
    FoundSecondColonyGoal(int32_t role_tag, AiNode* home) : colony(home) {
        role = role_tag;
        state = kGoalActive;
        const bool native = IsNativeAIPlayer();
        const int32_t counts[4] = {3, native ? 3 : 2, native ? 0 : 1, 1};
        AddChild(NewBuildForce(3, counts, home, 0, nullptr));
    }
    int Kind() const override { return kKindFound2ndColony; }
    void Save(AIStream& s) override {
        Goal::Save(s);
        s.WRef(colony);
    }
    void Load(AIStream& s) override {
        Goal::Load(s);
        const NodeRef ref = s.RRef(RefScope::kOwn);
        colony = ref.node;
        // With the home colony gone, the goal is left active and not broken. The null colony is
        // caught later, when the finished force is handled, and fails the goal there.
        if (ref.broken || colony == nullptr) state = kGoalActive;  // OnColonyMissing
    }
    void OnChildEvent(Goal* child, int event) override;
    AiNode* colony = nullptr;
};

void FoundSecondColonyGoal::OnChildEvent(Goal* child, int event) {
    if (child->role == 5) SetState(kGoalFailed);
    if (event == kGoalFailed) {
        SetState(kGoalFailed);
        return;
    }
    if (event != kGoalDone) return;
    if (child->role != 3) {
        SetState(kGoalDone);
        return;
    }
    AiNode* leader = MissionUnit(child);
    // The home colony is needed for both ways on: the search for a site starts from its tile, and
    // it is where the leader returns when there is no site.
    if (leader == nullptr || leader->GetThing() == nullptr || colony == nullptr) {
        SetState(kGoalFailed);
        return;
    }
    LeaveContainer(leader, kInvalidPos);
    const int32_t where = TargetPosition(static_cast<int32_t>(colony->TilePos()));
    // A site is accepted only if it is not kInvalidPos and its x is above zero, so an empty
    // position of 0 is refused as well. Without a site the leader goes home as role 5.
    if (where != kInvalidPos && PackedTileX(where) > 0) {
        AddChild(new FoundColonyGoal(4, leader, where));
    } else {
        AddChild(NewMissionGoal(5, leader, kOrderJoin, colony));
    }
}

// --- EXPLORE_NEW_LANDS ---

class ExploreNewLandsGoal : public OrderGoal {
  public:
    // Puts a unit on a ship and sends the ship exploring. The roles run in the order 2, 1, 3, 4,
    // 5: the ship goes to the coast, a unit is found in the colony, it walks to the shore, boards,
    // and the ship sets out. The goal reports done each time the ship comes to another coast.
    int Kind() const override { return kKindExploreNewLands; }
    void Save(AIStream& s) override {
        OrderGoal::Save(s);
        s.W16(phase);
    }
    void Load(AIStream& s) override {
        OrderGoal::Load(s);
        phase = s.R16();
    }
    void OnChildEvent(Goal* child, int event) override;
    int Execute(int pass) override;
    // 0 while the unit is still getting aboard, 1 while exploring with a coast near or not yet
    // left, 2 once the ship has been out of reach of coastal land.
    int32_t phase = 0;
};

void ExploreNewLandsGoal::OnChildEvent(Goal* child, int event) {
    if (event == kGoalFailed) {
        SetState(kGoalFailed);
        return;
    }
    if (event != kGoalDone) return;
    AiNode* u = MissionUnit(child);
    switch (child->role) {
        case 2: {
            child->state = kGoalWaiting;
            // target names the colony until the ship has arrived, and the ship from then on. The
            // colony has to be saved first, because the unit is still to be fetched from it.
            AiNode* colony = target;
            target = u;
            AddChild(new FindUnitRequest(1, 1, kScopeColony, colony));
            break;
        }
        case 1: {
            child->state = kGoalWaiting;
            unit = u;
            if (unit == nullptr) {
                SetState(kGoalFailed);
                return;
            }
            // Both ends of the hold are released, the request's state and the unit's own goal
            // pointer, so that the move mission created below can take the unit over.
            child->state = kGoalConsumed;
            static_cast<AiUnitNode*>(unit)->goal = nullptr;
            LeaveContainer(unit, kInvalidPos);
            const int32_t land = FindCoastalLand(targetPos);
            if (land == kInvalidPos) {
                SetState(kGoalFailed);
                return;
            }
            AddChild(NewMissionToPos(3, unit, kOrderMoveTo, land));
            break;
        }
        case 3:
            AddChild(NewMissionGoal(4, unit, kOrderJoin, target));
            break;
        case 4:
            // The ship is still held by the mission that brought it here. That mission is closed
            // and the ship's pointer cleared before the exploring mission gets the ship.
            if (Goal* holder = ControllingGoal(target)) holder->state = kGoalConsumed;
            if (target != nullptr && target->IsA(&AiUnitNode::kClass))
                static_cast<AiUnitNode*>(target)->goal = nullptr;
            phase = 1;
            AddChild(NewMissionGoal(5, target, kOrderExploreDiscover, nullptr));
            break;
        case 5:
            // Exploring has no end of its own. The mission is started again each time, and Execute
            // decides when new land has been reached.
            child->state = kGoalActive;
            break;
        default:
            break;
    }
}

int ExploreNewLandsGoal::Execute(int pass) {
    int answer = ExecuteChildren(pass);
    // An exploring mission among the children shows that boarding is over, so the phase is brought
    // into line with it.
    if (phase == 0 && FindChildByRole(5) != nullptr) phase = 1;
    if (phase == 0 || state == kGoalOutOfMoves) return answer;
    if (unit == nullptr || target == nullptr || target->GetThing() == nullptr ||
        unit->GetThing() == nullptr) {
        SetState(kGoalFailed);
        return 1;
    }
    if (state == kGoalActive) {
        SetState(kGoalInProgress);
        answer = 1;
    }
    // The coast the ship starts from must not count as a discovery. Land has to drop out of reach
    // first, which sets phase 2, and the next coast then ends the goal with its tile in targetPos.
    // The phase goes back to 1 there, so when CustomGoal resumes the exploration, the ship must
    // leave that coast too before it can report another.
    const int32_t land = FindCoastalLand(static_cast<int32_t>(target->TilePos()));
    if (land == kInvalidPos) {
        phase = 2;
    } else if (phase == 2) {
        phase = 1;
        targetPos = land;
        SetState(kGoalDone);
        return 1;
    }
    Unit* boat = AsUnit(target->GetThing());
    // With no moves left, the goal is parked in this state, and the test near the top returns
    // early while it lasts.
    if (boat != nullptr && boat->movesLeft <= 0) state = kGoalOutOfMoves;
    return answer;
}

}  // namespace

// --- the master plan and the standing goals ---

namespace {

class GeneralGoal : public Goal {
  public:
    int Kind() const override { return kKindGeneral; }
    // The standing requests are not allowed to end: whether one succeeds or fails, it is made
    // active again and serves the next unit.
    void OnChildEvent(Goal* child, int event) override {
        if ((event == kGoalDone || event == kGoalFailed) && child->role >= 1 && child->role <= 4 &&
            dynamic_cast<RequestGoal*>(child) != nullptr)
            child->state = kGoalActive;
    }
    // Accepts only units that hang directly under the player's tree. Units inside a colony, a ship
    // or a leader are refused.
    bool AcceptUnit(RequestGoal*, AiNode* unit) override { return unit->Parent() == &OwnAiTree(); }
};

class ExplorerGoal : public Goal {
  public:
    int Kind() const override { return kKindExplorer; }
    void OnChildEvent(Goal* child, int event) override {
        if (event == kGoalFailed) {
            SetState(kGoalFailed);
        } else if (event == kGoalDone && child->role == 1) {
            AddChild(new AssignUnitsRequest(2, 1, kOrderExploreDiscover));
        }
    }
};

class BuilderGoal : public FlagGoal {
  public:
    int Kind() const override { return kKindBuilder; }
    void Save(AIStream& s) override {
        Goal::Save(s);
        s.W32(flags);
    }
    void Load(AIStream& s) override {
        Goal::Load(s);
        flags = s.R32();
    }
    void OnChildEvent(Goal* child, int event) override {
        if (event == kGoalFailed) {
            SetState(kGoalFailed);
        } else if (event == kGoalDone && child->role == 0) {
            flags = 2;
        } else if (event == kGoalDone && child->role == 1) {
            SetState(kGoalDone);
        }
    }
    // After role 0 is done, flags stays at 2 until a colony shows up in the tree of the other
    // players. Clearing flags then makes the answer 1 a single event.
    int Execute(int pass) override {
        const int answer = ExecuteChildren(pass);
        if (flags != 2) return answer;
        for (AiNode* n = OtherAiTree().FirstChild(); n != nullptr; n = n->NextSibling()) {
            if (IsColonyNode(n)) {
                flags = 0;
                return 1;
            }
        }
        return answer;
    }
};

// Status 0 marks a free slot and 1 an entry just added. 2 is land too small for a colony, 3 is
// large land that TargetPosition may choose, and 4 is land the player has already settled or
// landed on.
struct SiteEntry {
    int32_t pos = -1;
    int32_t status = 0;
};

// What the force steps of the plan share in one pass.
struct ForcePlan {
    int32_t need = 0;          // the colony level forces are planned for
    int32_t force = 0;         // soldiers a leader of that level leads
    int32_t best = 0;          // the best colony level, up to need
    int32_t villageRange = 0;  // villages farther than this are not attacked
};

class CustomGoal : public Goal {
  public:
    int Kind() const override { return kKindCustom; }
    void Save(AIStream& s) override {
        Goal::Save(s);
        s.WPos(targetPos);
        for (const SiteEntry& e : sites) {
            s.WPos(e.pos);
            s.W16(e.status);
        }
    }
    void Load(AIStream& s) override {
        Goal::Load(s);
        targetPos = s.RPos();
        for (SiteEntry& e : sites) {
            e.pos = s.RPos();
            e.status = s.R16();
        }
    }
    void OnChildEvent(Goal* child, int event) override;
    int Execute(int pass) override;
    bool AcceptUnit(RequestGoal* request, AiNode* unit) override {
        // The ship request of role 2 serves the first landing, so an empty ship is of no use to
        // it: the ship must have a colonist aboard.
        if (request->role == 2) return unit->HoldsUnitClass(kUnitClassColonist);
        return true;
    }
    int32_t TargetPosition(int32_t position) override;

    // Takes the first free slot and returns its index, or -1 when the table is full. Callers test
    // the index before they raise the status above 1.
    int AddSite(int32_t pos) {
        for (int i = 0; i < kSiteEntries; ++i) {
            if (sites[i].status == 0) {
                sites[i].pos = pos;
                sites[i].status = 1;
                return i;
            }
        }
        return -1;
    }
    // Returns a known site that can be reached by land from the tile. A result of -1 therefore
    // means that the tile lies on a land mass not yet in the table.
    int FindSiteReachable(int32_t tile) const {
        for (int i = 0; i < kSiteEntries; ++i) {
            if (sites[i].status != 0 && !IsUnreachableByLand(tile, sites[i].pos)) return i;
        }
        return -1;
    }
    // The steps of the plan; each answers 1 when it created a goal.
    int PlanColonies();
    int PlanLeaders();
    int PlanForces();
    int PlanHomeForces(int32_t need);
    int PlanThreats();
    int PlanAttacks(const ForcePlan& plan);
    int PlanShipAttacks();
    static bool Acquires(AiNode* colony, AiNode* target);
    bool ForceBusyFor(AiNode* colony) const;
    bool ForceReadyFor(AiNode* colony) const;

    int32_t targetPos = 0;
    SiteEntry sites[kSiteEntries];
    bool foundedOnFifth = false;
};

// Roles 0 to 4 are the opening, from the first land to the first colony, with 0 and 2 running side
// by side. Role 7 reports lands found overseas, and 13 is a force kept at a colony.
void CustomGoal::OnChildEvent(Goal* child, int event) {
    AiNode* u = MissionUnit(child);
    switch (child->role) {
        case 0:
            if (event != kGoalDone) break;
            if (auto* find = dynamic_cast<FindFirstLandGoal*>(child)) targetPos = find->shipTile;
            if (int i = AddSite(targetPos); i >= 0) sites[i].status = 4;
            AddChild(new AssignUnitsRequest(1, 1, kOrderExploreSettle));
            for (Goal* c : Children()) {
                // A ship request that was finished before the landing place was known is waiting
                // under role 2. Setting it to done sends its event again, and this time targetPos
                // is set, so the ship gets its move.
                if (c->role == 2 && c->state == kGoalWaiting) c->SetState(kGoalDone);
            }
            break;
        case 1:
            if (event == kGoalDone) child->state = kGoalActive;
            break;
        case 2:
            if (event == kGoalFailed) {
                child->state = kGoalActive;
            } else if (event == kGoalDone) {
                // targetPos starts at 0, so an x of 0 means that no land has been found yet. The
                // request then waits until role 0 is done and wakes it.
                if (PackedTileX(targetPos) != 0 && u != nullptr) {
                    AddChild(new MoveUnitGoal(3, u, nullptr, kOrderMoveTo, targetPos));
                } else {
                    child->state = kGoalWaiting;
                }
            }
            break;
        case 3:
            if (event == kGoalFailed) {
                // The ship did not get through, so another one with a colonist aboard is sought
                // and the step starts over.
                AddChild(new FindUnitRequest(2, kUnitClassShip, kScopeWide, nullptr));
            } else if (event == kGoalDone) {
                if (u != nullptr) UnloadAllChildren(u, FindCoastalLand(targetPos));
                // The colonists are already ashore at this point, so the founding goal is told to
                // fetch one and not to search for land.
                AddChild(new FoundFirstColonyGoal(4, targetPos, true));
            }
            break;
        case 4:
            if (event == kGoalFailed) {
                int32_t best = 0;
                FindBestSite(AICurrentPlayer(), targetPos, 0, true, &best);
                // The new attempt has no founder, which makes FoundColonyGoal find a colonist
                // itself. It keeps role 4, so a further failure leads back here.
                AddChild(new FoundColonyGoal(4, nullptr, best));
            }
            break;
        case 7:
            if (event == kGoalDone) {
                auto* explore = dynamic_cast<ExploreNewLandsGoal*>(child);
                const int32_t land = explore != nullptr ? explore->targetPos : kInvalidPos;
                // Before the first discovery is judged, the table is filled with the player's own
                // colonies as settled places. Otherwise the home land mass would itself pass for
                // new land.
                if (sites[0].status == 0) {
                    for (AiNode* n = OwnAiTree().FirstChild(); n != nullptr; n = n->NextSibling()) {
                        if (!IsColonyNode(n)) continue;
                        if (int i = AddSite(static_cast<int32_t>(n->TilePos())); i >= 0)
                            sites[i].status = 4;
                    }
                }
                if (land != kInvalidPos && FindSiteReachable(land) < 0) {
                    const int i = AddSite(land);
                    const bool large =
                        LandRegionSize(PackedTileX(land), PackedTileY(land), 300, false) >= 300;
                    // A region of 300 or more becomes a place for a colony, a smaller one is
                    // merely remembered, so that it is not examined as new again.
                    if (i >= 0) sites[i].status = large ? 3 : 2;
                    if (large && explore != nullptr && explore->unit != nullptr) {
                        // On large new land the explorer goes ashore, and the break skips the line
                        // that would resume the exploration. In the other cases the ship sails on
                        // with its unit.
                        LeaveContainer(explore->unit, land);
                        break;
                    }
                }
                child->state = kGoalActive;
            }
            break;
        case 13:
            // A finished force waits at its colony and is not closed. IsLiveChild counts waiting
            // goals as live, so no second force is built and the attack steps can find this one.
            if (event == kGoalDone) child->state = kGoalWaiting;
            break;
        default:
            break;
    }
}

int32_t CustomGoal::TargetPosition(int32_t position) {
    const int player = AICurrentPlayer();
    int32_t first = 0;
    int best = FindBestSite(player, position, 33, false, &first);
    const int first_score = best;
    int32_t site = first;
    // With this ability the site near home loses its head start, so a site overseas wins by being
    // above zero. With 50 at home and 40 overseas, the player normally stays and with the ability
    // goes overseas.
    if (AIHasAbility(10)) best = 0;
    for (const SiteEntry& e : sites) {
        if (e.status != 3) continue;
        int32_t at = 0;
        const int score = FindBestSite(player, e.pos, 0, false, &at);
        if (score > best) {
            best = score;
            site = at;
        }
    }
    // If nothing reached 34, the choice falls back to the site near home. With the ability, 50 at
    // home and only 30 overseas, best is 30 here, so the home site with 50 is taken after all.
    if (best <= 33) {
        best = first_score;
        site = first;
    }
    return best >= 34 ? site : kInvalidPos;
}

bool IsExploringOrder(int32_t order) {
    // Tests a range, so it depends on the exploring orders having consecutive values between these
    // two.
    return order >= kOrderExploreDiscover && order <= kOrderExploreAround;
}

bool IsVillageNode(const AiNode* node) {
    Thing* thing = node->GetThing();
    return thing != nullptr && thing->kind == kKindColony && thing->owner == kOwnerNatives;
}

bool IsHostile(const AiNode* node) {
    const int level = RelationLevelToward(node);
    // A negative level is not hostile, so the lower bound matters as much as the upper one.
    return level >= 0 && level <= 3;
}

// A hostile soldier or leader that a colony of strength argument is at
// least four fifths as strong as.
bool IsThreatTo(AiNode* node, intptr_t colony_strength) {
    // Multiplying both sides avoids the rounding of a division. A colony of strength 20 accepts a
    // node of up to 25, since 100 >= 100, but not one of 26, which gives 104.
    return IsHostile(node) && colony_strength * 5 >= int64_t{SubtreeStrength(node)} * 4;
}

bool IsHostileShip(AiNode* node, intptr_t) {
    return IsUnitNodeOfClass(node, kUnitClassShip) && IsHostile(node);
}

// The node is passed as an integer because goal filters take a single intptr_t. The pointers are
// compared for identity and not followed.
bool TargetIs(Goal* goal, intptr_t node) {
    auto* force = dynamic_cast<ForceGoal*>(goal);
    return force != nullptr && reinterpret_cast<intptr_t>(force->target) == node;
}

bool UnitIs(Goal* goal, intptr_t node) {
    auto* move = dynamic_cast<OrderGoal*>(goal);
    return move != nullptr && reinterpret_cast<intptr_t>(move->unit) == node;
}

bool IsAttacked(AiNode* target) {
    return FindGoalOfKind(kKindAttack, TargetIs, reinterpret_cast<intptr_t>(target)) != nullptr;
}

// Waiting counts as live. That is what keeps a finished home force of role 13 in the reckoning.
bool IsLiveChild(const Goal* goal) {
    return goal->state != kGoalConsumed && goal->state != kGoalFailed && goal->state != kGoalDone;
}

// A colony is busy while its home force still has home set to it, or while an attack of role 8 or
// 10 runs from it.
bool CustomGoal::ForceBusyFor(AiNode* colony) const {
    for (Goal* c : Children()) {
        if (!IsLiveChild(c)) continue;
        if (auto* force = dynamic_cast<BuildForceGoal*>(c)) {
            if (c->role == 13 && force->home == colony) return true;
        }
        if (auto* attack = dynamic_cast<ForceGoal*>(c)) {
            if ((c->role == 8 || c->role == 10) && attack->home == colony) return true;
        }
    }
    return false;
}

bool CustomGoal::ForceReadyFor(AiNode* colony) const {
    for (Goal* c : Children()) {
        auto* force = dynamic_cast<BuildForceGoal*>(c);
        if (force == nullptr || c->role != 13 || !IsLiveChild(c)) continue;
        if (force->home == colony) return true;
        // A force whose home has been cleared is recognised by its unit sitting in the colony.
        // PlanAttacks wants a colony that is ready and not busy, and since a set home makes it
        // busy, this is the case that gets through there.
        if (force->home == nullptr && force->unit != nullptr && force->unit->Parent() == colony)
            return true;
    }
    return false;
}

// i counts the player's own colonies, and j adds those of other players but not of natives. A
// further colony is planned only below 5 own and 24 in all, from a grown home, and while no child
// of role 6 exists.
int CustomGoal::PlanColonies() {
    int created = 0;
    int i = 0;
    int j = 0;
    for (AiNode* n = OwnAiTree().FirstChild(); n != nullptr; n = n->NextSibling()) {
        if (IsColonyNode(n)) ++i;
    }
    j = i;
    for (AiNode* n = OtherAiTree().FirstChild(); n != nullptr; n = n->NextSibling()) {
        Thing* thing = n->GetThing();
        if (IsColonyNode(n) && thing != nullptr && thing->owner != kOwnerNatives) ++j;
    }
    const int32_t first = FindFirstColony(AICurrentPlayer());
    const int32_t least = IsNativeAIPlayer() ? 2 : 4;
    for (AiNode* n = OwnAiTree().FirstChild(); n != nullptr; n = n->NextSibling()) {
        if (!IsColonyNode(n)) continue;
        if (FindChildByRole(6) == nullptr && j < 24 && i < 5 && n->netScore > 40 &&
            n->Value() >= least) {
            AddChild(new FoundSecondColonyGoal(6, n));
            created = 1;
        }
        // Exploration overseas starts from the player's first colony alone, with at most two such
        // goals that are not yet consumed.
        if (n->Id() == first) {
            int explorers = 0;
            for (Goal* c : Children()) {
                if (c->role == 7 && c->state != kGoalConsumed) ++explorers;
            }
            if (explorers < 2) {
                const int32_t e = FindCoastalWater(static_cast<int32_t>(n->TilePos()));
                AiNode* ship = e == kInvalidPos ? nullptr : FindFreeShip(e, 1);
                if (ship != nullptr) {
                    auto* goal = new ExploreNewLandsGoal();
                    goal->role = 7;
                    goal->state = kGoalActive;
                    // The class sets up nothing itself, so the fields are filled here. target
                    // starts as the colony, and unit stays null until role 1 has found one.
                    goal->unit = nullptr;
                    goal->target = n;
                    goal->targetPos = e;
                    goal->AddChild(NewMissionToPos(2, ship, kOrderMoveTo, e));
                    AddChild(goal);
                    created = 1;
                }
            }
        }
    }
    return created;
}

// Leaders on the map that no goal holds, and leaders aboard exploring
// ships, attack what is near or go home.
int CustomGoal::PlanLeaders() {
    // The leaders are collected first and the goals created after the walk, so that nothing done
    // while setting up a goal can disturb the iteration over the tree.
    std::vector<AiNode*> leaders;
    for (AiNode* n = OwnAiTree().FirstChild(); n != nullptr; n = n->NextSibling()) {
        if (IsUnitNodeOfClass(n, kUnitClassShip) && IsExploringOrder(ControllingOrder(n))) {
            // A leader another goal holds stays with that goal.
            AiNode* first = n->FirstChild();
            if (IsFreeLeader(first, 0)) leaders.push_back(first);
        } else if (IsLeader(n, 0) && ControllingOrder(n) == 0) {
            leaders.push_back(n);
        }
    }
    for (AiNode* leader : leaders)
        AddChild(new AttackGoal(8, leader));
    return leaders.empty() ? 0 : 1;
}

// Every colony that has grown or holds soldiers keeps a force at home.
int CustomGoal::PlanHomeForces(int32_t need) {
    int created = 0;
    for (AiNode* n = OwnAiTree().FirstChild(); n != nullptr; n = n->NextSibling()) {
        if (!IsColonyNode(n)) continue;
        // Either condition is enough to earn a force. With need at 4, a colony of level 3 always
        // gets one, while a colony of level 2 needs a strength of at least 15.
        if (n->Value() < need - 1 && SubtreeStrength(n) < 15) continue;
        if (ForceReadyFor(n)) continue;
        const int32_t counts[4] = {3, 3, 2, 0};
        AddChild(NewBuildForce(13, counts, n, n->Value(), nullptr));
        created = 1;
    }
    return created;
}

// A hostile unit near a colony that is clearly stronger is attacked.
int CustomGoal::PlanThreats() {
    int created = 0;
    for (AiNode* d = OwnAiTree().FirstChild(); d != nullptr; d = d->NextSibling()) {
        if (!IsColonyNode(d) || ForceBusyFor(d)) continue;
        const int32_t own = SubtreeStrength(d);
        // The filter passes over enemies that are too strong, so this is the nearest one the
        // colony could face. If it fails the tests below, no other is tried for this colony in
        // this pass.
        AiNode* e = FindNearestAiNode(d, &OtherAiTree(), &AiMilitaryNode::kClass, IsThreatTo, own);
        if (e == nullptr) continue;
        const int32_t s = SubtreeStrength(e);
        // The margin is stricter than the filter's: a colony of strength 30 attacks an enemy of 19
        // but not one of 20. The enemy must also be less than 20 tiles away and not yet the target
        // of an attack.
        if (AiNodeTileDistance(d, e) >= 20 || own - s <= 10 || IsAttacked(e)) continue;
        for (Goal* c : Snapshot()) {
            auto* force = dynamic_cast<ForceGoal*>(c);
            if (c->role == 8 && force != nullptr && force->home == d && IsLiveChild(c)) {
                c->SetState(kGoalFailed);
                break;
            }
        }
        int32_t level = 0;
        // level must start at 0, because it is read when FindForceAt returns false: a level above
        // 0 is then still enough to start the attack, and it is handed on to the goal.
        if (FindForceAt(d, s, &level) || level > 0) {
            AddChild(new AttackGoal(10, s, e, d, 0, level));
            created = 1;
        }
    }
    return created;
}

// Whether an attack from the colony on the target takes it over.
bool CustomGoal::Acquires(AiNode* colony, AiNode* target) {
    // Natives take over villages only when federated, and nothing else. Others take over only what
    // belongs to a player slot, at a distance of 10 to 59 tiles.
    if (IsNativeAIPlayer()) return IsFederatedNativeAIPlayer() && IsVillageNode(target);
    Thing* thing = target->GetThing();
    if (thing == nullptr || thing->owner >= kPlayerSlots) return false;
    if (GetPlayerNationType(thing->owner) == 5) return false;
    const int32_t d = AiNodeTileDistance(colony, target);
    return d >= 10 && d <= 59;
}

// A colony with a force at home attacks a target drawn by lot: with one
// force when one is enough, else with several.
int CustomGoal::PlanAttacks(const ForcePlan& plan) {
    const bool native = IsNativeAIPlayer();
    const bool federated = native && IsFederatedNativeAIPlayer();
    const int32_t need2 = native ? 2 : 3;
    int created = 0;
    for (AiNode* d = OwnAiTree().FirstChild(); d != nullptr; d = d->NextSibling()) {
        if (!IsColonyNode(d)) continue;
        // Once the best colony stands at the needed level, the range is in effect unlimited.
        // Before that it grows with the colony: level 3 reaches 60 tiles, or 85 with ability 7.
        int32_t range =
            plan.best == plan.need ? 10000 : d->Value() * 10 + (AIHasAbility(7) ? 25 : 0) + 30;
        int32_t village_range = plan.villageRange;
        if (federated) range = village_range = 10000;
        if (ForceBusyFor(d) || !(d->Value() >= need2 || SubtreeStrength(d) > 15)) continue;
        if (!ForceReadyFor(d)) continue;
        AiNode* t = ChooseAttackTarget(d, range, village_range);
        if (t == nullptr) continue;
        const int32_t f = plan.force;
        // Aims at a fifth more than the target's strength plus a small random part. Multiplying
        // first keeps the precision: 14 gives 84 / 5, so 16.
        int32_t s =
            SubtreeStrength(t) * 6 / 5 + static_cast<int32_t>(RandomRange(GetGameRandom(), 3));
        const int32_t acquire = Acquires(d, t) ? 1 : 0;
        if (f < s) {
            if (d->Value() == plan.need) {
                // One leader's force is too weak here, and the lot decides how much to send. With
                // f at 20 and s at 30, a draw of 35 is cut to 30 and one of 24 stays, and both
                // lead to an attack with several forces. A draw of 12 is raised to 20, which falls
                // through to a single force.
                const auto drawn = static_cast<int32_t>(
                    RandomRange(GetGameRandom(), static_cast<uint32_t>(s + f)));
                s = std::max(f, std::min(s, drawn));
                if (f < s) {
                    AddChild(new MultiAttackGoal(8, s, t, d, acquire));
                    created = 1;
                    continue;
                }
            } else {
                // A colony that is not at the needed level does not gather several forces and
                // settles for what one leader can lead.
                s = f;
            }
        }
        int32_t level = 0;
        if (FindForceAt(d, s, &level) || level > 0) {
            AddChild(new AttackGoal(8, s, t, d, acquire, level));
            created = 1;
        }
    }
    return created;
}

// A ship with nothing else to do attacks a hostile ship near it.
int CustomGoal::PlanShipAttacks() {
    std::vector<std::pair<AiNode*, AiNode*>> attacks;
    for (AiNode* n = OwnAiTree().FirstChild(); n != nullptr; n = n->NextSibling()) {
        if (!IsUnitNodeOfClass(n, kUnitClassShip) || n->Value() == 1) continue;
        const int32_t order = ControllingOrder(n);
        // Only a ship without orders or one that is exploring may be diverted to an attack.
        if (order != 0 && !IsExploringOrder(order)) continue;
        // Exploring for another goal than the standing requests: left to it.
        Goal* holder = ControllingGoal(n);
        if (holder != nullptr && dynamic_cast<AssignUnitsRequest*>(holder->Parent()) == nullptr)
            continue;
        // A ship that already has an attack of this kind is left out, so repeated passes do not
        // pile up goals on it.
        if (FindGoalOfKind(kKindMoveAttack, UnitIs, reinterpret_cast<intptr_t>(n)) != nullptr)
            continue;
        AiNode* e = FindNearestAiNode(n, &OtherAiTree(), nullptr, IsHostileShip, 0);
        if (e == nullptr || IsAttacked(e) || AiNodeTileDistance(n, e) >= 22) continue;
        attacks.emplace_back(n, e);
    }
    // Runs after the walk over the tree has ended, since both failing a goal and adding one can
    // change what the walk was looking at.
    for (const auto& [ship, foe] : attacks) {
        // The exploring mission lets the ship go, so one goal steers it.
        if (Goal* holder = ControllingGoal(ship)) holder->SetState(kGoalFailed);
        AddChild(new MoveAttackGoal(11, ship, foe, 0));
    }
    return attacks.empty() ? 0 : 1;
}

int CustomGoal::PlanForces() {
    ForcePlan plan;
    plan.need = IsNativeAIPlayer() ? 2 : 4;
    plan.force = EstimateLeaderForce(plan.need);
    // Stops as soon as a colony reaches the needed level, since nothing above it makes a
    // difference to the plan.
    for (AiNode* n = OwnAiTree().FirstChild(); n != nullptr && plan.best < plan.need;
         n = n->NextSibling()) {
        if (IsColonyNode(n)) plan.best = std::max(plan.best, n->Value());
    }
    // With ability 8 the range is 0, which keeps villages out of the choice. PlanAttacks overrides
    // it for federated natives.
    plan.villageRange = AIHasAbility(8) ? 0 : 30;
    // Comes before the test of key 3, so a player that attacks nobody still keeps forces at home.
    int created = PlanHomeForces(plan.need);
    // Key 3: this player attacks nobody.
    if (AIHasAbility(3)) return created;
    // Threats come before chosen targets: an attack of role 10 makes its colony busy in
    // ForceBusyFor, so PlanAttacks does not use the same force again.
    created |= PlanThreats();
    created |= PlanAttacks(plan);
    created |= PlanShipAttacks();
    return created;
}

int CustomGoal::Execute(int pass) {
    int answer = ExecuteChildren(pass);
    GameData* game = GetGameData();
    // On processed turn 5, a leader that already holds a colonist founds at the best site without
    // waiting for the landing steps. The flag limits this to one leader, since pass 1 may run
    // again in that turn.
    if (pass == 1 && game != nullptr && game->GetProcessedTurn() == 5 && !foundedOnFifth) {
        for (AiNode* n = OwnAiTree().FirstChild(); n != nullptr; n = n->NextSibling()) {
            if (!IsLeader(n, 0) || !n->HoldsUnitClass(kUnitClassColonist)) continue;
            foundedOnFifth = true;
            // The search for a ship with a colonist is dropped, as the founding no longer depends
            // on it.
            if (Goal* ship = FindChildByRole(2)) ship->state = kGoalConsumed;
            int32_t best = 0;
            FindBestSite(AICurrentPlayer(), targetPos, 0, true, &best);
            AddChild(new FoundColonyGoal(4, n, best));
            return 1;
        }
    }
    // Colonies and leaders are planned once per turn in pass 1, but forces in passes 1 to 4, so
    // that they can respond to what earlier passes have changed.
    if (pass == 1) {
        answer |= PlanColonies();
        answer |= PlanLeaders();
    }
    if (pass >= 1 && pass <= 4) answer |= PlanForces();
    return answer;
}

}  // namespace

Goal* NewCustomGoal(int32_t priority) {
    auto* goal = new CustomGoal();
    goal->priority = priority;
    goal->state = kGoalActive;
    // The search for a loaded ship and the search for land start together. Whichever ends first,
    // OnChildEvent holds the ship back until the landing place is known.
    goal->AddChild(new FindUnitRequest(2, kUnitClassShip, kScopeWide, nullptr));
    goal->AddChild(new FindFirstLandGoal(0));
    return goal;
}

Goal* NewGeneralGoal(int32_t priority) {
    auto* goal = new GeneralGoal();
    goal->priority = priority;
    goal->state = kGoalActive;
    goal->AddChild(new AssignUnitsRequest(1, 0, kOrderExploreDiscover));
    goal->AddChild(new AssignUnitsRequest(2, 1, kOrderExploreDiscover));
    // These requests share role 4 and differ in the unit class. GeneralGoal renews roles 1 to 4,
    // so a request with a higher role would run just once.
    for (int cls : {3, 5, 4, 2})
        goal->AddChild(new AssignUnitsRequest(4, cls, kOrderJoin));
    return goal;
}

// Goals defined here are made with their default constructors, which create no children and leave
// the fields to be filled by Load. A new kind needs its own case, or it ends up in
// NewForceGoalOfKind.
Goal* NewPlanGoalOfKind(int kind) {
    switch (kind) {
        case kKindMission:
            return new MissionGoal();
        case kKindMoveUnit:
            return new MoveUnitGoal();
        case kKindFindLand:
            return new FindLandGoal();
        case kKindFind1stLand:
            return new FindFirstLandGoal();
        case kKindFoundColony:
            return new FoundColonyGoal();
        case kKindFound1stColony:
            return new FoundFirstColonyGoal();
        case kKindFound2ndColony:
            return new FoundSecondColonyGoal();
        case kKindBuilder:
            return new BuilderGoal();
        case kKindExplorer:
            return new ExplorerGoal();
        case kKindGeneral:
            return new GeneralGoal();
        case kKindCustom:
            return new CustomGoal();
        case kKindExploreNewLands:
            return new ExploreNewLandsGoal();
        case kKindCrossWater:
            return new CrossWaterGoal();
        default:
            return NewForceGoalOfKind(kind);
    }
}

}  // namespace vantor
