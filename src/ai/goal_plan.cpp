// Exploration, colony founding, forces, the master plan and the standing
// requests.
#include <algorithm>
#include <string>

#include "ai/ai_context.hpp"
#include "ai/ai_driver.hpp"
#include "ai/goal_kinds.hpp"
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

namespace vantor {

namespace {

constexpr int32_t kSweepDown = 2;  // (+4, +4)
constexpr int32_t kSweepUp = 3;    // (-4, -4)
constexpr int kSiteEntries = 20;

AiNode* MissionUnit(Goal* goal) {
    auto* order_goal = dynamic_cast<OrderGoal*>(goal);
    return order_goal != nullptr ? order_goal->unit : nullptr;
}

bool IsWaterTile(int x, int y) {
    MapTile* map = GetMapTiles();
    if (map == nullptr || !IsOnMap(x, y)) return false;
    return TerrainClass(map[y * kMapSide + x].terrain) == kTerrainSea;
}

bool IsFreeLeader(AiNode* node, intptr_t) {
    return IsUnitNodeOfClass(node, kUnitClassLeader) && static_cast<AiUnitNode*>(node)->IsFree();
}

bool IsLeader(AiNode* node, intptr_t) {
    return IsUnitNodeOfClass(node, kUnitClassLeader);
}

AiNode* FirstChildOfClass(AiNode* node, int unit_class) {
    for (AiNode* c = node->FirstChild(); c != nullptr; c = c->NextSibling()) {
        if (IsUnitNodeOfClass(c, unit_class)) return c;
    }
    return nullptr;
}

// Goals whose fields are a flags word or a colony node.
class FlagGoal : public Goal {
  public:
    int32_t flags = 0;
};

}  // namespace

// --- the sweep ---

void SweepStep(int32_t* point, int32_t* direction) {
    int x = static_cast<int16_t>(PackedTileX(*point));
    int y = static_cast<int16_t>(PackedTileY(*point));
    for (int guard = 0; guard < 16; ++guard) {
        const int step = *direction == kSweepDown ? 4 : -4;
        x += step;
        y += step;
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
        direction = s.R32() == kSweepDown ? kSweepDown : kSweepUp;
    }
    void OnChildEvent(Goal* child, int event) override;

    int32_t direction = kSweepUp;
};

void FindLandGoal::OnChildEvent(Goal* child, int event) {
    if (event != kGoalFailed && event != kGoalDone) return;
    if (unit == nullptr || unit->GetThing() == nullptr) {
        SetState(kGoalFailed);
        return;
    }
    const uint32_t at = unit->TilePos();
    if (child->role == 1) {
        const int step = direction == kSweepDown ? 1 : -1;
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
        if (at == static_cast<uint32_t>(targetPos) || event == kGoalFailed) {
            SweepStep(&targetPos, &direction);
            if (mission != nullptr) mission->targetPos = targetPos;
        }
        child->state = kGoalActive;
        return;
    }
    if (LandRegionSize(PackedTileX(land), PackedTileY(land), 400, false) >= 400) {
        targetPos = land;
        SetState(kGoalDone);
        return;
    }
    AddChild(NewMissionGoal(1, unit, kOrderExploreDiscover, nullptr));
}

// --- FIND_1ST_LAND ---

class FindFirstLandGoal : public Goal {
  public:
    FindFirstLandGoal() = default;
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

    void PlanWith(AiNode* u) {
        if (IsUnitNodeOfClass(u, kUnitClassLeader)) {
            AddChild(new MoveUnitGoal(3, u, nullptr, kOrderMoveTo, site));
            return;
        }
        AiNode* holder = u->Parent();
        if (IsUnitNodeOfClass(holder, kUnitClassLeader)) {
            LeaveContainer(holder, kInvalidPos);
            AddChild(new MoveUnitGoal(3, holder, nullptr, kOrderMoveTo, site));
            return;
        }
        LeaveContainer(u, kInvalidPos);
        AiNode* leader = FindNearestAiNode(u, &OwnAiTree(), nullptr, IsFreeLeader, 0);
        if (leader != nullptr) {
            AddChild(new MoveUnitGoal(2, u, leader, kOrderJoin, 0));
        } else {
            AddChild(new MoveUnitGoal(3, u, nullptr, kOrderMoveTo, site));
        }
    }

    int32_t site = 0;
    AiNode* colony = nullptr;
};

void FoundColonyGoal::OnChildEvent(Goal* child, int event) {
    if (event == kGoalFailed) {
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
        if (!IsUnitNodeOfClass(founder, kUnitClassColonist)) {
            founder = FirstChildOfClass(travelled, kUnitClassColonist);
            if (founder == nullptr) {
                SetState(kGoalFailed);
                return;
            }
            child->state = kGoalWaiting;
            LeaveContainer(founder, static_cast<int32_t>(travelled->TilePos()));
        }
        child->SetState(kGoalConsumed);
        colony = FoundColonyAt(founder, static_cast<int32_t>(founder->TilePos()));
        if (colony == nullptr) {
            SetState(kGoalFailed);
            return;
        }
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

int FoundFirstColonyGoal::Execute(int pass) {
    int answer = ExecuteChildren(pass);
    if (pass != 1 || flags != 2 || state == kGoalDone || state == kGoalFailed) return answer;
    int32_t best = 0;
    const int score = FindBestSite(AICurrentPlayer(), site, 0, true, &best);
    if (score <= 35) return answer;
    flags = 0;
    AddChild(new FoundColonyGoal(5, founder, best));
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
    GameData* game = GetGameData();
    if (game == nullptr || founder == nullptr || founder->GetThing() == nullptr) return nullptr;
    const int player = AICurrentPlayer();
    std::string name;
    PickColonyName(&name, player);
    const uint32_t at = static_cast<uint32_t>(tile);
    const int32_t unit_id = founder->Id();
    if (game->RequestFoundColony(1, nullptr, player, unit_id, name.c_str(), at) != 0) {
        CountAnomaly();
        return nullptr;
    }
    const int32_t colony_id =
        game->RequestFoundColony(2, nullptr, player, unit_id, name.c_str(), at);
    Thing* colony = LookupThing(colony_id);
    if (colony == nullptr || colony->kind != kKindColony) {
        CountAnomaly();
        return nullptr;
    }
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
            if (IntSqrt(dx * dx + dy * dy) > r) continue;
            if (game->IsTileExplored(player, x, y) != 0) continue;
            CommandBuilder explore(kCommandExplore, player);
            explore.U8(kCommandPayloadOffset, static_cast<uint8_t>(x));
            explore.U8(kCommandPayloadOffset + 1, static_cast<uint8_t>(y));
            if (explore.ok()) AppendCommand(explore.data());
        }
    }
    return node;
}

namespace {

// --- FOUND_2ND_COLONY and forces ---

class BuildForceGoal;
Goal* NewBuildForce(int32_t role, const int32_t counts[4], AiNode* home, int32_t min_value,
                    AiNode* leader);

class FoundSecondColonyGoal : public Goal {
  public:
    FoundSecondColonyGoal() = default;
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
    if (leader == nullptr || leader->GetThing() == nullptr || colony == nullptr) {
        SetState(kGoalFailed);
        return;
    }
    LeaveContainer(leader, kInvalidPos);
    const int32_t where = TargetPosition(static_cast<int32_t>(colony->TilePos()));
    if (where != kInvalidPos && PackedTileX(where) > 0) {
        AddChild(new FoundColonyGoal(4, leader, where));
    } else {
        AddChild(NewMissionGoal(5, leader, kOrderJoin, colony));
    }
}

class BuildForceGoal : public MissionGoal {
  public:
    BuildForceGoal() = default;
    int Kind() const override { return kKindBuildForce; }
    ~BuildForceGoal() override { ReleaseMembers(); }
    void Save(AIStream& s) override;
    void Load(AIStream& s) override;
    bool AcceptUnit(RequestGoal* request, AiNode* u) override;
    void OnChildEvent(Goal* child, int event) override;
    int Execute(int pass) override { return MissionGoal::Execute(pass); }

    void Start(AiNode* leader);
    void ReleaseMembers() {
        for (AiNode* m : members) {
            if (m != nullptr && m->IsA(&AiUnitNode::kClass)) {
                auto* u = static_cast<AiUnitNode*>(m);
                if (u->goal == this) u->goal = nullptr;
            }
        }
        members.clear();
    }
    int32_t Wanted() const { return counts[0] + counts[1] + counts[2] + counts[3]; }

    AiNode* home = nullptr;
    int32_t counts[4] = {};  // classes 3, 5, 4, 2
    std::vector<AiNode*> members;
};

constexpr int kForceClasses[4] = {3, 5, 4, 2};

Goal* NewBuildForce(int32_t role, const int32_t wanted[4], AiNode* home, int32_t min_value,
                    AiNode* leader) {
    auto* goal = new BuildForceGoal();
    goal->role = role;
    goal->order = kOrderCommitted;
    goal->home = home;
    goal->state = kGoalActive;
    std::copy(wanted, wanted + 4, goal->counts);
    if (IsNativeAIPlayer() && goal->counts[2] != 0) {
        goal->counts[0] += goal->counts[2] / 2;
        goal->counts[1] += goal->counts[2] - goal->counts[2] / 2;
        goal->counts[2] = 0;
    }
    CapForceCounts(goal->counts);
    if (leader != nullptr) {
        goal->Start(leader);
    } else {
        auto* find = new FindUnitRequest(1, kUnitClassLeader,
                                         home != nullptr ? kScopeColony : kScopeWide, home);
        find->minimumValue = min_value;
        goal->AddChild(find);
    }
    return goal;
}

void BuildForceGoal::Start(AiNode* leader) {
    UnloadChildren(leader);
    unit = leader;
    Bind();
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < counts[k]; ++i)
            AddChild(new FindUnitRequest(2, kForceClasses[k],
                                         home != nullptr ? kScopeColony : kScopeWide, home));
    }
}

void BuildForceGoal::Save(AIStream& s) {
    OrderGoal::Save(s);
    s.WRef(home);
    for (int32_t c : counts)
        s.W16(c);
    const int m = static_cast<int>(std::min<size_t>(members.size(), kMostForceMembers));
    s.W16(m);
    for (int i = 0; i < m; ++i)
        s.WRef(members[static_cast<size_t>(i)]);
}

void BuildForceGoal::Load(AIStream& s) {
    MissionGoal::Load(s);
    const NodeRef h = s.RRef(RefScope::kOwn);
    home = h.node;
    if (h.broken) state = kGoalBroken;
    for (int32_t& c : counts)
        c = std::max(0, s.R16());
    int32_t total = 0;
    for (int32_t c : counts)
        total += c;
    if (total > kMostForceMembers) {
        CountAnomaly();
        CapForceCounts(counts);
    }
    const int32_t m = s.R16();
    if (m < 0) state = kGoalBroken;
    for (int32_t i = 0; i < m && !s.Overflowed(); ++i) {
        const NodeRef ref = s.RRef(RefScope::kOwn);
        if (static_cast<int>(members.size()) >= kMostForceMembers) {
            state = kGoalBroken;
            continue;
        }
        AiNode* member = ref.node;
        auto* u = member != nullptr && member->IsA(&AiUnitNode::kClass)
                      ? static_cast<AiUnitNode*>(member)
                      : nullptr;
        if (ref.broken || u == nullptr || u->Parent() != unit ||
            (u->goal != nullptr && u->goal != this)) {
            state = kGoalBroken;
            continue;
        }
        u->goal = this;
        members.push_back(member);
    }
    if (m > kMostForceMembers) {
        CountAnomaly();
        state = kGoalBroken;
    }
}

bool BuildForceGoal::AcceptUnit(RequestGoal*, AiNode* u) {
    if (!IsUnitNodeOfClass(u, kUnitClassLeader)) return true;
    Thing* thing = u->GetThing();
    return thing != nullptr && thing->GetMaxCarried() >= Wanted();
}

void BuildForceGoal::OnChildEvent(Goal* child, int event) {
    AiNode* u = MissionUnit(child);
    if (event == kGoalDone) {
        if (child->role == 1) {
            if (u == nullptr) {
                SetState(kGoalFailed);
                return;
            }
            Start(u);
        } else if (child->role == 2) {
            if (u == nullptr || unit == nullptr || !TakeAboard(unit, u)) {
                SetState(kGoalFailed);
                return;
            }
            if (static_cast<int>(members.size()) < kMostForceMembers) members.push_back(u);
            // The finding mission ends at the clean-up; the member stays bound.
            if (auto* un = static_cast<AiUnitNode*>(u)) un->goal = this;
            child->state = kGoalConsumed;
            if (static_cast<int32_t>(members.size()) >= Wanted()) {
                home = nullptr;
                SetState(kGoalDone);
            }
        } else if (child->role == 4) {
            SetState(kGoalFailed);
        }
        return;
    }
    if (event != kGoalFailed) return;
    if (child->role == 3 || unit == nullptr || unit->GetThing() == nullptr) {
        SetState(kGoalFailed);
        return;
    }
    if (unit->Parent() == &OwnAiTree()) {
        AiNode* back = home != nullptr ? home
                                       : FindNearestAiNode(unit, &OwnAiTree(),
                                                           &AiColonyNode::kClass, nullptr, 0);
        if (back == nullptr) {
            SetState(kGoalFailed);
            return;
        }
        AddChild(NewMissionGoal(4, unit, kOrderJoin, back));
        return;
    }
    SetState(kGoalFailed);
}

// --- forces that fight: kept across turns; until the battles are built an
// attack is a plain move, so these goals end once their force is home ---

class ForceGoal : public Goal {
  public:
    void Save(AIStream& s) override {
        Goal::Save(s);
        s.WRef(home);
        s.WRef(target);
    }
    void Load(AIStream& s) override {
        Goal::Load(s);
        const NodeRef h = s.RRef(RefScope::kOwn);
        home = h.node;
        if (h.broken) state = kGoalBroken;
        target = s.RRef(RefScope::kForeign).node;
    }
    int Execute(int pass) override {
        const int answer = ExecuteChildren(pass);
        if (Children().empty() && (state == kGoalActive || state == kGoalInProgress)) {
            SetState(kGoalFailed);
            return 1;
        }
        return answer;
    }
    AiNode* home = nullptr;
    AiNode* target = nullptr;
};

class AttackGoal : public ForceGoal {
  public:
    int Kind() const override { return kKindAttack; }
    void Save(AIStream& s) override {
        ForceGoal::Save(s);
        s.W32(acquire);
    }
    void Load(AIStream& s) override {
        ForceGoal::Load(s);
        acquire = s.R32();
    }
    int32_t acquire = 0;
};

class MultiAttackGoal : public AttackGoal {
  public:
    int Kind() const override { return kKindMultiAttack; }
    void Save(AIStream& s) override {
        AttackGoal::Save(s);
        s.W32(totalStrength);
    }
    void Load(AIStream& s) override {
        AttackGoal::Load(s);
        totalStrength = s.R32();
    }
    int32_t totalStrength = 0;
};

class DefendGoal : public ForceGoal {
  public:
    int Kind() const override { return kKindDefend; }
};

class MoveAttackGoal : public MoveUnitGoal {
  public:
    int Kind() const override { return kKindMoveAttack; }
    void Save(AIStream& s) override {
        OrderGoal::Save(s);
        s.W16(attackTurn);
        s.W16(acquire);
    }
    void Load(AIStream& s) override {
        OrderGoal::Load(s);
        attackTurn = s.R16();
        acquire = s.R16();
    }
    int32_t attackTurn = 0;
    int32_t acquire = 0;
};

// --- EXPLORE_NEW_LANDS ---

class ExploreNewLandsGoal : public OrderGoal {
  public:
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
            if (Goal* holder = ControllingGoal(target)) holder->state = kGoalConsumed;
            if (target != nullptr && target->IsA(&AiUnitNode::kClass))
                static_cast<AiUnitNode*>(target)->goal = nullptr;
            phase = 1;
            AddChild(NewMissionGoal(5, target, kOrderExploreDiscover, nullptr));
            break;
        case 5:
            child->state = kGoalActive;
            break;
        default:
            break;
    }
}

int ExploreNewLandsGoal::Execute(int pass) {
    int answer = ExecuteChildren(pass);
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
    if (boat != nullptr && boat->movesLeft <= 0) state = kGoalOutOfMoves;
    return answer;
}

}  // namespace

// --- force helpers ---

void CapForceCounts(int32_t counts[4]) {
    for (int k = 0; k < 4; ++k)
        counts[k] = std::max(0, counts[k]);
    // Cut from class 2 (index 3), then 4 (2), 5 (1), 3 (0).
    static const int kCutOrder[4] = {3, 2, 1, 0};
    int32_t total = counts[0] + counts[1] + counts[2] + counts[3];
    for (int k : kCutOrder) {
        if (total <= kMostForceMembers) break;
        const int32_t cut = std::min(counts[k], total - kMostForceMembers);
        counts[k] -= cut;
        total -= cut;
    }
}

bool FindForceAt(AiNode* colony, int32_t strength, int32_t* count) {
    *count = 0;
    for (AiNode* c = colony->FirstChild(); c != nullptr; c = c->NextSibling()) {
        if (!IsFreeLeader(c, 0)) continue;
        Thing* thing = c->GetThing();
        if (thing != nullptr && thing->GetMaxCarried() >= strength) return true;
    }
    for (int i = 1; i <= colony->Value(); ++i) {
        if (EstimateLeaderForce(i) >= strength) {
            *count = i;
            break;
        }
    }
    return false;
}

AiNode* FindBestLeader(AiNode* colony, bool free_only) {
    AiNode* best = nullptr;
    int32_t most = -1;
    for (AiNode* c = colony->FirstChild(); c != nullptr; c = c->NextSibling()) {
        if (!IsLeader(c, 0) || (free_only && !IsFreeLeader(c, 0))) continue;
        Thing* thing = c->GetThing();
        if (thing == nullptr) continue;
        if (thing->GetMaxCarried() >= most) {
            most = thing->GetMaxCarried();
            best = c;
        }
    }
    return best;
}

AiNode* ChooseAttackTarget(AiNode* from, int32_t range, int32_t village_range) {
    struct Candidate {
        AiNode* node;
        int32_t weight;
    };
    std::vector<Candidate> candidates;
    const int32_t own = SubtreeStrength(from);
    const bool independent = IsIndependent(AICurrentPlayer());
    for (AiNode* n = OtherAiTree().FirstChild(); n != nullptr && candidates.size() < 50;
         n = n->NextSibling()) {
        Thing* thing = n->GetThing();
        if (thing == nullptr || thing->kind != kKindColony) continue;
        const int32_t d = AiNodeTileDistance(from, n);
        if (d > range || (thing->owner == kOwnerNatives && d > village_range)) continue;
        if (!independent && RelationLevelToward(n) > 3) continue;
        const int64_t w = static_cast<int64_t>(own) * 250 /
                          (static_cast<int64_t>(d + 1) * (SubtreeStrength(n) + 1));
        if (w <= 0) continue;
        candidates.push_back({n, static_cast<int32_t>(std::min<int64_t>(w, 32000))});
    }
    // Reachability from one place: one fill serves every candidate.
    ReachabilityFromTile reach(static_cast<int32_t>(from->TilePos()));
    for (;;) {
        int64_t total = 0;
        for (const Candidate& c : candidates)
            total += c.weight;
        if (total == 0) return nullptr;
        total = std::min<int64_t>(total, 64000);
        int64_t p = RandomRange(GetGameRandom(), static_cast<uint32_t>(total));
        size_t winner = 0;
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (candidates[i].weight == 0) continue;
            p -= candidates[i].weight;
            if (p < 0) {
                winner = i;
                break;
            }
        }
        if (candidates[winner].weight == 0) {
            for (size_t i = 0; i < candidates.size(); ++i) {
                if (candidates[i].weight != 0) {
                    winner = i;
                    break;
                }
            }
        }
        AiNode* node = candidates[winner].node;
        if (reach.Reaches(static_cast<int32_t>(node->TilePos()))) return node;
        candidates[winner].weight = 0;
    }
}

// --- the master plan and the standing goals ---

namespace {

class GeneralGoal : public Goal {
  public:
    int Kind() const override { return kKindGeneral; }
    void OnChildEvent(Goal* child, int event) override {
        if ((event == kGoalDone || event == kGoalFailed) && child->role >= 1 && child->role <= 4 &&
            dynamic_cast<RequestGoal*>(child) != nullptr)
            child->state = kGoalActive;
    }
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

struct SiteEntry {
    int32_t pos = -1;
    int32_t status = 0;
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
        if (request->role == 2) return unit->HoldsUnitClass(kUnitClassColonist);
        return true;
    }
    int32_t TargetPosition(int32_t position) override;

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
    int FindSiteReachable(int32_t tile) const {
        for (int i = 0; i < kSiteEntries; ++i) {
            if (sites[i].status != 0 && !IsUnreachableByLand(tile, sites[i].pos)) return i;
        }
        return -1;
    }
    void PlanColonies();
    void PlanForces();
    bool ForceBusyFor(AiNode* colony) const;

    int32_t targetPos = 0;
    SiteEntry sites[kSiteEntries];
    bool foundedOnFifth = false;
};

void CustomGoal::OnChildEvent(Goal* child, int event) {
    AiNode* u = MissionUnit(child);
    switch (child->role) {
        case 0:
            if (event != kGoalDone) break;
            if (auto* find = dynamic_cast<FindFirstLandGoal*>(child)) targetPos = find->shipTile;
            if (int i = AddSite(targetPos); i >= 0) sites[i].status = 4;
            AddChild(new AssignUnitsRequest(1, 1, kOrderExploreSettle));
            for (Goal* c : Children()) {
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
                if (PackedTileX(targetPos) != 0 && u != nullptr) {
                    AddChild(new MoveUnitGoal(3, u, nullptr, kOrderMoveTo, targetPos));
                } else {
                    child->state = kGoalWaiting;
                }
            }
            break;
        case 3:
            if (event == kGoalFailed) {
                AddChild(new FindUnitRequest(2, kUnitClassShip, kScopeWide, nullptr));
            } else if (event == kGoalDone) {
                if (u != nullptr) UnloadAllChildren(u, FindCoastalLand(targetPos));
                AddChild(new FoundFirstColonyGoal(4, targetPos, true));
            }
            break;
        case 4:
            if (event == kGoalFailed) {
                int32_t best = 0;
                FindBestSite(AICurrentPlayer(), targetPos, 0, true, &best);
                AddChild(new FoundColonyGoal(4, nullptr, best));
            }
            break;
        case 7:
            if (event == kGoalDone) {
                auto* explore = dynamic_cast<ExploreNewLandsGoal*>(child);
                const int32_t land = explore != nullptr ? explore->targetPos : kInvalidPos;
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
                    if (i >= 0) sites[i].status = large ? 3 : 2;
                    if (large && explore != nullptr && explore->unit != nullptr) {
                        LeaveContainer(explore->unit, land);
                        break;
                    }
                }
                child->state = kGoalActive;
            }
            break;
        case 13:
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
    if (best <= 33) {
        best = first_score;
        site = first;
    }
    return best >= 34 ? site : kInvalidPos;
}

bool CustomGoal::ForceBusyFor(AiNode* colony) const {
    for (Goal* c : Children()) {
        if (c->state == kGoalConsumed) continue;
        if (auto* force = dynamic_cast<BuildForceGoal*>(c)) {
            if (c->role == 13 && (force->home == colony ||
                                  (force->unit != nullptr && force->unit->Parent() == colony)))
                return true;
        }
        if (auto* attack = dynamic_cast<ForceGoal*>(c)) {
            if ((c->role == 8 || c->role == 10) && attack->home == colony) return true;
        }
    }
    return false;
}

void CustomGoal::PlanColonies() {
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
            n->Value() >= least)
            AddChild(new FoundSecondColonyGoal(6, n));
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
                    goal->unit = nullptr;
                    goal->target = n;
                    goal->targetPos = e;
                    goal->AddChild(NewMissionToPos(2, ship, kOrderMoveTo, e));
                    AddChild(goal);
                }
            }
        }
    }
}

void CustomGoal::PlanForces() {
    const int32_t need = IsNativeAIPlayer() ? 2 : 4;
    for (AiNode* n = OwnAiTree().FirstChild(); n != nullptr; n = n->NextSibling()) {
        if (!IsColonyNode(n)) continue;
        if (n->Value() < need - 1 && SubtreeStrength(n) < 15) continue;
        if (ForceBusyFor(n)) continue;
        const int32_t counts[4] = {3, 3, 2, 0};
        AddChild(NewBuildForce(13, counts, n, n->Value(), nullptr));
    }
}

int CustomGoal::Execute(int pass) {
    int answer = ExecuteChildren(pass);
    GameData* game = GetGameData();
    if (pass == 1 && game != nullptr && game->GetProcessedTurn() == 5 && !foundedOnFifth) {
        for (AiNode* n = OwnAiTree().FirstChild(); n != nullptr; n = n->NextSibling()) {
            if (!IsLeader(n, 0) || !n->HoldsUnitClass(kUnitClassColonist)) continue;
            foundedOnFifth = true;
            if (Goal* ship = FindChildByRole(2)) ship->state = kGoalConsumed;
            int32_t best = 0;
            FindBestSite(AICurrentPlayer(), targetPos, 0, true, &best);
            AddChild(new FoundColonyGoal(4, n, best));
            return 1;
        }
    }
    if (pass == 1) PlanColonies();
    if (pass >= 1 && pass <= 4) PlanForces();
    return answer;
}

}  // namespace

Goal* NewCustomGoal(int32_t priority) {
    auto* goal = new CustomGoal();
    goal->priority = priority;
    goal->state = kGoalActive;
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
    for (int cls : {3, 5, 4, 2})
        goal->AddChild(new AssignUnitsRequest(4, cls, kOrderJoin));
    return goal;
}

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
        case kKindAttack:
            return new AttackGoal();
        case kKindMoveAttack:
            return new MoveAttackGoal();
        case kKindBuildForce:
            return new BuildForceGoal();
        case kKindDefend:
            return new DefendGoal();
        case kKindExploreNewLands:
            return new ExploreNewLandsGoal();
        case kKindMultiAttack:
            return new MultiAttackGoal();
        case kKindCrossWater:
            return new CrossWaterGoal();
        default:
            return nullptr;
    }
}

}  // namespace vantor
