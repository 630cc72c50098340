// Forces and attacks: a leader gathers soldiers at a colony (BUILD_FORCE),
// one or several forces are sent against a target drawn by weighted lot
// (ATTACK_GOAL, MULTI_ATTACK_GOAL), and one unit is brought next to its
// target and attacks through the two-mode attack request (MOVE_ATTACK).
#include <algorithm>
#include <string>

#include "ai/ai_context.hpp"
#include "ai/goal_plan_internal.hpp"
#include "ai/site_score.hpp"
#include "ai/situation.hpp"
#include "base/guard.hpp"
#include "base/random.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "rules/diplomacy.hpp"

namespace vantor {

namespace {

// Unit class for each index of a counts array: counts[0] is class 3, counts[1] class 5, counts[2]
// class 4 and counts[3] class 2. SplitForce, Start and CapForceCounts depend on this order.
constexpr int kForceClasses[4] = {3, 5, 4, 2};
// Squared tile distances past which a unit target is given up.
constexpr int32_t kShipChaseLimit = 40 * 40;
constexpr int32_t kUnitChaseLimit = 30 * 30;
// An attack is tried from fewer tiles than this.
constexpr int32_t kAttackReach = 3;
constexpr int32_t kRetargetRange = 70;
// More forces than a MULTI_ATTACK_GOAL could ever gather: a bound on its
// loop whatever the strengths.
constexpr int kMostForces = 64;

bool IsLive(const Goal* goal) {
    return goal->state != kGoalFailed && goal->state != kGoalDone && goal->state != kGoalConsumed;
}

bool IsVillage(const AiNode* node) {
    Thing* thing = node != nullptr ? node->GetThing() : nullptr;
    return thing != nullptr && thing->kind == kKindColony && thing->owner == kOwnerNatives;
}

// A force of c soldiers by class (3, 5, 4, 2): half of class 3, then a
// third of class 4 (natives take class 5 instead).
void SplitForce(int32_t c, int32_t counts[4]) {
    const bool native = IsNativeAIPlayer();
    // The last share takes what the rounded divisions leave, so the counts add up to c. For c = 7
    // a native player gets 3 of class 3 and 4 of class 5; others get 3 of class 3, 2 of class 5
    // and 2 of class 4.
    counts[0] = c / 2;
    counts[1] = native ? c - c / 2 : c / 3;
    counts[2] = native ? 0 : c - c / 2 - c / 3;
    counts[3] = 0;
}

}  // namespace

AiNode* OrderGoalUnit(Goal* goal) {
    auto* order_goal = dynamic_cast<OrderGoal*>(goal);
    return order_goal != nullptr ? order_goal->unit : nullptr;
}

bool IsLeaderNode(AiNode* node, intptr_t) {
    return IsUnitNodeOfClass(node, kUnitClassLeader);
}

bool IsFreeLeaderNode(AiNode* node, intptr_t) {
    return IsUnitNodeOfClass(node, kUnitClassLeader) && static_cast<AiUnitNode*>(node)->IsFree();
}

// --- BUILD_FORCE ---

BuildForceGoal* NewBuildForce(int32_t role, const int32_t wanted[4], AiNode* home,
                              int32_t min_value, AiNode* leader) {
    auto* goal = new BuildForceGoal();
    goal->role = role;
    goal->order = kOrderCommitted;
    goal->home = home;
    goal->state = kGoalActive;
    std::copy(wanted, wanted + 4, goal->counts);
    // Native forces have no class 4: its count is split between classes 3 and 5, the odd one going
    // to class 5. A count of 5 adds 2 and 3.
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
    // The leader is emptied first, so that its room is open to the members. unit must be set
    // before the soldiers arrive, as OnChildEvent loads them into it. Each soldier gets a request
    // of its own, since a FindUnitRequest ends with one unit.
    UnloadChildren(leader);
    unit = leader;
    Bind();
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < counts[k]; ++i)
            AddChild(new FindUnitRequest(2, kForceClasses[k],
                                         home != nullptr ? kScopeColony : kScopeWide, home));
    }
}

int BuildForceGoal::Execute(int pass) {
    if (unit == nullptr) return ExecuteChildren(pass);
    return MissionGoal::Execute(pass);
}

void BuildForceGoal::ReleaseMembers() {
    for (AiNode* m : members) {
        if (m != nullptr && m->IsA(&AiUnitNode::kClass)) {
            auto* u = static_cast<AiUnitNode*>(m);
            if (u->goal == this) u->goal = nullptr;
        }
    }
    members.clear();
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
    // Entries past the limit are still read, to keep the stream in step, though they are not kept.
    // The overflow test stops a false large count from looping on after the data ends.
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
        // A member must be a unit sitting directly under this force's leader and not bound to a
        // different goal. Anything else marks the goal broken, and the next clean-up fails it.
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

// A leader must have room for the whole force, or it is refused before FindUnitRequest makes a
// mission for it. Other units are accepted without a check.
bool BuildForceGoal::AcceptUnit(RequestGoal*, AiNode* u) {
    if (!IsUnitNodeOfClass(u, kUnitClassLeader)) return true;
    Thing* thing = u->GetThing();
    return thing != nullptr && thing->GetMaxCarried() >= Wanted();
}

// The roles tell the events apart: 1 is the found leader, 2 a found soldier, 4 the leader's way
// back after a failure. A force whose leader has come back still ends as failed, since it was not
// completed.
void BuildForceGoal::OnChildEvent(Goal* child, int event) {
    AiNode* u = OrderGoalUnit(child);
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
            static_cast<AiUnitNode*>(u)->goal = this;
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
    // A leader directly under the tree is out on the map, so it is sent to its home or the nearest
    // own colony before the goal fails; role 4 above then ends it. A leader inside a colony needs
    // no trip, and the goal fails at once.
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

// --- forces with a home and a target ---

void ForceGoal::Save(AIStream& s) {
    Goal::Save(s);
    s.WRef(home);
    s.WRef(target);
}

void ForceGoal::Load(AIStream& s) {
    Goal::Load(s);
    const NodeRef h = s.RRef(RefScope::kOwn);
    home = h.node;
    if (h.broken) state = kGoalBroken;
    // The target's broken flag is not read: the goal can go on while its force gathers, and Launch
    // fails it if target is null.
    target = s.RRef(RefScope::kForeign).node;
}

int ForceGoal::Execute(int pass) {
    const int answer = ExecuteChildren(pass);
    // With no children left nothing can send an event any more, so the goal fails instead of
    // staying active for good. An ended child still counts until the clean-up has removed it.
    if (Children().empty() && (state == kGoalActive || state == kGoalInProgress)) {
        SetState(kGoalFailed);
        return 1;
    }
    return answer;
}

// --- ATTACK_GOAL ---

AttackGoal::AttackGoal(int32_t role_tag, int32_t strength, AiNode* target_node, AiNode* home_node,
                       int32_t acquire_flag, int32_t leader_level) {
    role = role_tag;
    state = kGoalActive;
    home = home_node;
    target = target_node;
    acquire = acquire_flag;
    // Villages are taken over only by a federated native nation.
    if (IsVillage(target) && !IsFederatedNativeAIPlayer()) acquire = 0;
    if (strength <= 0) return;
    int32_t counts[4];
    SplitForce(strength, counts);
    AddChild(NewBuildForce(1, counts, home, leader_level, nullptr));
}

AttackGoal::AttackGoal(int32_t role_tag, AiNode* leader) {
    role = role_tag;
    state = kGoalActive;
    Retarget(leader);
}

void AttackGoal::Save(AIStream& s) {
    ForceGoal::Save(s);
    s.W32(acquire);
}

void AttackGoal::Load(AIStream& s) {
    ForceGoal::Load(s);
    acquire = s.R32() != 0 ? 1 : 0;
}

void AttackGoal::Retarget(AiNode* u) {
    if (u == nullptr || u->GetThing() == nullptr) {
        SetState(kGoalFailed);
        return;
    }
    AiNode* colony = FindNearestAiNode(u, &OwnAiTree(), &AiColonyNode::kClass, nullptr, 0);
    AiNode* next =
        colony != nullptr && !AIHasAbility(3) ? ChooseAttackTarget(u, kRetargetRange, 0) : nullptr;
    if (colony == nullptr && next == nullptr) {
        SetState(kGoalFailed);
        return;
    }
    // Live children are consumed, not failed, so their end sends no event back to OnChildEvent,
    // which could call Retarget again.
    for (Goal* c : Snapshot()) {
        if (c->state != kGoalFailed && c->state != kGoalDone) c->SetState(kGoalConsumed);
    }
    // The leader goes home only if the colony is strictly nearer. A colony at 4 tiles and a target
    // at 6 means home; both at 5 means attack.
    if (next == nullptr || AiNodeTileDistance(u, colony) < AiNodeTileDistance(u, next)) {
        AddChild(new MoveUnitGoal(3, u, colony, kOrderJoin, 0));
        return;
    }
    target = next;
    AddChild(new MoveAttackGoal(2, u, next, acquire));
}

bool AttackGoal::Launch(Goal* force) {
    AiNode* leader = OrderGoalUnit(force);
    if (leader == nullptr || leader->GetThing() == nullptr) {
        SetState(kGoalFailed);
        return false;
    }
    home = nullptr;
    if (target == nullptr) {
        SetState(kGoalFailed);
        return false;
    }
    LeaveContainer(leader, kInvalidPos);
    AddChild(new MoveAttackGoal(2, leader, target, acquire));
    force->SetState(kGoalConsumed);
    return true;
}

// A role 2 attack leads to Retarget whether it failed or was done, so one force goes from target
// to target until Retarget sends it home or fails the goal. The trip home, role 3, ends the goal
// as done.
void AttackGoal::OnChildEvent(Goal* child, int event) {
    if (event == kGoalFailed) {
        if (child->role == 2) {
            Retarget(OrderGoalUnit(child));
        } else {
            SetState(kGoalFailed);
        }
        return;
    }
    if (event != kGoalDone) return;
    switch (child->role) {
        case 1:
            Launch(child);
            break;
        case 2:
            Retarget(OrderGoalUnit(child));
            break;
        case 3:
            SetState(kGoalDone);
            break;
        default:
            break;
    }
}

// Relation levels above 3 rule a target out, the same limit as in ChooseAttackTarget; an
// independent player ignores them. The attack is consumed instead of failed, because a failure
// would make OnChildEvent call Retarget as well.
int AttackGoal::DropFriendlyTarget() {
    if (IsIndependent(AICurrentPlayer())) return 0;
    Goal* attack = FindChildByRole(2);
    auto* move = dynamic_cast<MoveAttackGoal*>(attack);
    if (move == nullptr || !IsLive(move) || move->target == nullptr) return 0;
    if (RelationLevelToward(move->target) <= 3) return 0;
    move->SetState(kGoalConsumed);
    Retarget(move->unit);
    return 1;
}

int AttackGoal::Execute(int pass) {
    int answer = ForceGoal::Execute(pass);
    if (pass == 1 && IsLive(this)) answer |= DropFriendlyTarget();
    return answer;
}

// --- MULTI_ATTACK_GOAL ---

MultiAttackGoal::MultiAttackGoal(int32_t role_tag, int32_t total, AiNode* target_node,
                                 AiNode* home_node, int32_t acquire_flag)
    : AttackGoal(role_tag, 0, target_node, home_node, acquire_flag, 0) {
    totalStrength = total;
    if (home == nullptr) return;
    const int32_t level = home->Value();
    const int32_t c = EstimateLeaderForce(level);
    if (c <= 0) {
        CountAnomaly();
        return;
    }
    bool looking = true;
    int32_t b = total;
    // Each force takes c off the total, and the last may overshoot: a total of 10 with c = 4
    // leaves 6, 2 and -2, which makes three forces.
    for (int n = 0; b > 0 && n < kMostForces; ++n) {
        // FindBestLeader returns the free leader with the most room, so once that one cannot carry
        // c no other can, and the search stops. Later forces request a leader of at least the
        // colony's level instead. This relies on a leader given to NewBuildForce no longer being
        // free.
        AiNode* leader = looking ? FindBestLeader(home, true) : nullptr;
        if (leader != nullptr) {
            Thing* thing = leader->GetThing();
            if (thing == nullptr || thing->GetMaxCarried() < c) {
                looking = false;
                leader = nullptr;
            }
        } else {
            looking = false;
        }
        int32_t counts[4];
        SplitForce(c, counts);
        AddChild(NewBuildForce(1, counts, home, leader != nullptr ? 0 : level, leader));
        b -= c;
    }
}

void MultiAttackGoal::Save(AIStream& s) {
    AttackGoal::Save(s);
    s.W32(totalStrength);
}

void MultiAttackGoal::Load(AIStream& s) {
    AttackGoal::Load(s);
    totalStrength = s.R32();
}

void MultiAttackGoal::LaunchWhenGathered() {
    std::vector<Goal*> forces;
    for (Goal* c : Children()) {
        // One force still gathering holds the others back; failed and consumed ones do not count.
        // The forces go into a list of their own because Launch adds children, which may move the
        // storage that Children() refers to.
        if (c->role != 1 || c->state == kGoalFailed || c->state == kGoalConsumed) continue;
        if (c->state != kGoalWaiting) return;
        forces.push_back(c);
    }
    for (Goal* force : forces) {
        if (!Launch(force)) return;
    }
}

void MultiAttackGoal::OnChildEvent(Goal* child, int event) {
    if (event == kGoalFailed) {
        // Unlike in AttackGoal, a failed force does not end the goal, as the other forces can
        // still go. ForceGoal::Execute fails it when no child is left.
        if (child->role != 2) return;
        AiNode* u = OrderGoalUnit(child);
        if (u == nullptr || u->GetThing() == nullptr) {
            CountAnomaly();
            return;
        }
        Retarget(u);
        return;
    }
    if (event != kGoalDone) return;
    if (child->role == 1) {
        // Clean-up deletes a done child but leaves a waiting one, so the gathered force lasts
        // until the others are ready.
        child->state = kGoalWaiting;
        LaunchWhenGathered();
        return;
    }
    AttackGoal::OnChildEvent(child, event);
}

int MultiAttackGoal::Execute(int pass) {
    int answer = AttackGoal::Execute(pass);
    // A force that failed leaves the others waiting: they set out without it.
    if (IsLive(this) && FindChildByRole(1) != nullptr) {
        const size_t before = Children().size();
        LaunchWhenGathered();
        if (Children().size() != before) answer = 1;
    }
    return answer;
}

// --- DEFEND_GOAL (read from a stream only) ---

void DefendGoal::OnChildEvent(Goal* child, int event) {
    if (event == kGoalDone && child->role == 1) {
        home = nullptr;
        AiNode* leader = OrderGoalUnit(child);
        if (target == nullptr || leader == nullptr) {
            SetState(kGoalFailed);
            return;
        }
        LeaveContainer(leader, kInvalidPos);
        AddChild(new MoveUnitGoal(2, leader, target, kOrderMoveTo, 0));
        return;
    }
    CountAnomaly();
    if (event == kGoalFailed) {
        // A leader that failed to reach the target is sent to the nearest own colony under role 3;
        // another failure, or the lack of a leader or colony, fails the goal. Arrival at the
        // colony also ends it as failed, since the target was not reached.
        AiNode* u = child->role == 2 ? OrderGoalUnit(child) : nullptr;
        AiNode* colony = u != nullptr && u->GetThing() != nullptr
                             ? FindNearestAiNode(u, &OwnAiTree(), &AiColonyNode::kClass, nullptr, 0)
                             : nullptr;
        if (colony == nullptr) {
            SetState(kGoalFailed);
            return;
        }
        AddChild(NewMissionGoal(3, u, kOrderReturnHome, colony));
        return;
    }
    if (event != kGoalDone) return;
    if (child->role == 2) {
        // The parent hears both, done and then failed.
        SetState(kGoalDone);
        SetState(kGoalFailed);
    } else if (child->role == 3) {
        SetState(kGoalFailed);
    }
}

// --- MOVE_ATTACK ---

MoveAttackGoal::MoveAttackGoal(int32_t role_tag, AiNode* u, AiNode* target_node,
                               int32_t acquire_flag)
    : MoveUnitGoal(role_tag, u, target_node, kOrderMoveTo, 0) {
    acquire = acquire_flag != 0 ? 1 : 0;
}

void MoveAttackGoal::Save(AIStream& s) {
    OrderGoal::Save(s);
    s.W16(attackTurn);
    s.W16(acquire);
}

void MoveAttackGoal::Load(AIStream& s) {
    OrderGoal::Load(s);
    attackTurn = s.R16();
    acquire = s.R16() != 0 ? 1 : 0;
}

void MoveAttackGoal::OnChildEvent(Goal* child, int event) {
    if (child->role == 1 && (event == kGoalFailed || event == kGoalDone)) {
        MoveUnitGoal::OnChildEvent(child, event);
        return;
    }
    if (event == kGoalFailed) {
        SetState(kGoalFailed);
        return;
    }
    if (event != kGoalDone) return;
    if (child->role != 2) {
        SetState(kGoalDone);
        return;
    }
    GameData* game = GetGameData();
    const int32_t turn = game != nullptr ? game->GetTurn() : 0;
    // attackTurn is 0 until an attack is made. The result is judged only on a later turn: a unit
    // that still exists then means done, a lost one failed.
    if (attackTurn == 0 || attackTurn == turn) return;
    SetState(unit != nullptr && unit->GetThing() != nullptr ? kGoalDone : kGoalFailed);
}

bool MoveAttackGoal::EndedOnFirstPass() {
    Thing* foe = target != nullptr ? target->GetThing() : nullptr;
    Thing* own = unit != nullptr ? unit->GetThing() : nullptr;
    // This test comes before the attackTurn test, so a target that has no thing left ends the goal
    // as failed even after an attack. AttackGoal retargets in both cases.
    if (foe == nullptr || foe->containerId != kNoThing) {
        SetState(kGoalFailed);
        return true;
    }
    // The distance limit applies to units, not to colonies, which stay where they are. With dx =
    // 20 and dy = 25 the sum is 1025: past 900, so most units are given up, but below 1600, so a
    // ship is still chased.
    if (foe->kind == kKindUnit && own != nullptr) {
        const int64_t dx = PackedTileX(static_cast<int32_t>(unit->TilePos())) -
                           PackedTileX(static_cast<int32_t>(target->TilePos()));
        const int64_t dy = PackedTileY(static_cast<int32_t>(unit->TilePos())) -
                           PackedTileY(static_cast<int32_t>(target->TilePos()));
        const bool ship = IsUnitNodeOfClass(target, kUnitClassShip);
        if (dx * dx + dy * dy > (ship ? kShipChaseLimit : kUnitChaseLimit)) {
            SetState(kGoalFailed);
            return true;
        }
    }
    GameData* game = GetGameData();
    const int32_t turn = game != nullptr ? game->GetTurn() : 0;
    if (attackTurn != 0 && attackTurn != turn) {
        SetState(own != nullptr ? kGoalDone : kGoalFailed);
        return true;
    }
    return false;
}

int MoveAttackGoal::TryAttack() {
    Goal* mission = FindChildByRole(2);
    if (mission == nullptr || attackTurn != 0) return 0;
    if (mission->state != kGoalActive && mission->state != kGoalInProgress) return 0;
    Unit* own = unit != nullptr ? AsUnit(unit->GetThing()) : nullptr;
    Thing* foe = target != nullptr ? target->GetThing() : nullptr;
    GameData* game = GetGameData();
    if (own == nullptr || foe == nullptr || game == nullptr) return 0;
    if (AiNodeTileDistance(unit, target) >= kAttackReach) return 0;
    const int plan = acquire != 0 ? 1 : 2;
    std::string reason;
    // Mode 1 asks whether the attack may be made, and any answer but 0 is a refusal; mode 2 below
    // carries it out with the same plan.
    if (game->RequestAttack(1, &reason, own->owner, plan, own->GetId(), foe->GetId()) != 0) {
        // Refused: the unit keeps moving toward the target's tile.
        if (own->movesLeft <= 0) mission->state = kGoalOutOfMoves;
        return 0;
    }
    // The mission is ended before mode 2, so the walks over the children skip it from here on.
    // Afterwards own and foe are not read again, because the fight may have removed either one.
    mission->SetState(kGoalConsumed);
    game->RequestAttack(2, &reason, own->owner, plan, own->GetId(), foe->GetId());
    attackTurn = game->GetTurn();
    return 1;
}

int MoveAttackGoal::Execute(int pass) {
    int answer = ExecuteChildren(pass);
    if (state != kGoalActive && state != kGoalInProgress) return answer;
    if (pass == 1) {
        if (EndedOnFirstPass()) return 1;
        // The move's own rule: nothing left to do fails it. The mission of a
        // made attack is gone; the goal waits for the next turn instead.
        bool live = false;
        for (Goal* c : Children())
            live = live || IsLive(c);
        if (!live && attackTurn == 0) {
            SetState(kGoalFailed);
            return 1;
        }
    }
    // The attack is tried after the children have run, so a unit that its mission has just brought
    // within reach can strike in the same pass.
    return answer | TryAttack();
}

// --- force helpers ---

void CapForceCounts(int32_t counts[4]) {
    for (int k = 0; k < 4; ++k)
        counts[k] = std::max(0, counts[k]);
    // Cut from class 2 (index 3), then 4 (2), 5 (1), 3 (0).
    static const int kCutOrder[4] = {3, 2, 1, 0};
    // If the total is 3 over the limit, counts of 6, 4, 2, 1 lose the one of class 2 and both of
    // class 4, leaving 6, 4, 0, 0. Class 3 is cut last.
    int32_t total = counts[0] + counts[1] + counts[2] + counts[3];
    for (int k : kCutOrder) {
        if (total <= kMostForceMembers) break;
        const int32_t cut = std::min(counts[k], total - kMostForceMembers);
        counts[k] -= cut;
        total -= cut;
    }
}

// True means a free leader here can carry the force, and count stays 0. Otherwise count is the
// lowest level, from 1 to the colony's value, whose estimated force is enough, or 0 if there is
// none.
bool FindForceAt(AiNode* colony, int32_t strength, int32_t* count) {
    *count = 0;
    for (AiNode* c = colony->FirstChild(); c != nullptr; c = c->NextSibling()) {
        if (!IsFreeLeaderNode(c, 0)) continue;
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
        if (!IsLeaderNode(c, 0) || (free_only && !IsFreeLeaderNode(c, 0))) continue;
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
        // The weight grows with own strength and falls with distance and the target's strength:
        // own 40, distance 4 and target strength 9 give 40 * 250 / (5 * 10) = 200. Adding 1 keeps
        // distance 0 and strength 0 from dividing by zero. A result that rounds down to 0 drops
        // the target.
        const int64_t w = static_cast<int64_t>(own) * 250 /
                          (static_cast<int64_t>(d + 1) * (SubtreeStrength(n) + 1));
        if (w <= 0) continue;
        candidates.push_back({n, static_cast<int32_t>(std::min<int64_t>(w, 32000))});
    }
    // Reachability from one place: one fill serves every candidate.
    ReachabilityFromTile reach(static_cast<int32_t>(from->TilePos()));
    // Draws by weight until a reachable target comes up. An unreachable one gets weight 0 and the
    // draw repeats, so each round strikes out one candidate and the loop ends; null means none is
    // left.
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
            // Weights 200 and 50 with p = 210 leave 10, then -40, so the second wins.
            p -= candidates[i].weight;
            if (p < 0) {
                winner = i;
                break;
            }
        }
        // If the walk ends without p going below 0, winner is still 0, and that candidate may
        // already be struck out. The first one with weight left is taken; a total above 0 ensures
        // there is one.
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

Goal* NewForceGoalOfKind(int kind) {
    switch (kind) {
        case kKindAttack:
            return new AttackGoal();
        case kKindMoveAttack:
            return new MoveAttackGoal();
        case kKindBuildForce:
            return new BuildForceGoal();
        case kKindDefend:
            return new DefendGoal();
        case kKindMultiAttack:
            return new MultiAttackGoal();
        default:
            return nullptr;
    }
}

}  // namespace vantor
