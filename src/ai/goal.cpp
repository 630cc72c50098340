/*
 * Runs the trees of goals and matches their unit requests with the player's free units. The
 * top-goal functions walk the trees to start a pass, post requests, execute and clean up; posting
 * puts unit requests in one shared queue, ordered by urgency and priority. DispatchRequests shares
 * the free units of a class among the requests and offers them through OfferUnit, which can answer
 * by adding a mission goal. Results travel upward: SetState tells the parent of a failure or
 * success, and the goal stays in the tree until CleanUp deletes it. The queue holds plain
 * pointers, so a request takes itself out when destroyed.
 */
#include "ai/goal.hpp"

#include <algorithm>

#include "ai/ai_context.hpp"
#include "ai/goal_kinds.hpp"
#include "ai/situation.hpp"
#include "base/guard.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"

namespace vantor {

// --- Goal ---

Goal::~Goal() {
    // The parent link is cut before the delete, so a child's destructor cannot reach this goal,
    // whose derived part is already gone. The children do not remove themselves from the list,
    // which keeps the loop valid.
    for (Goal* child : children_) {
        child->parent_ = nullptr;
        delete child;
    }
    children_.clear();
}

void Goal::Save(AIStream& s) {
    s.W8(static_cast<uint8_t>(Kind()));
    s.W32(role);
    s.W32(state);
    s.W32(priority);
}

void Goal::Load(AIStream& s) {
    // The kind byte was read by the tree reader.
    role = s.R32();
    state = s.R32();
    // A saved 2 (in progress) or 8 (out of moves) resumes as 1 (active). A number outside 0 to 8
    // becomes broken, which the next CleanUp by the parent turns into a failure.
    if (state == kGoalInProgress || state == kGoalOutOfMoves) state = kGoalActive;
    if (state < kGoalNew || state > kGoalOutOfMoves) state = kGoalBroken;
    priority = s.R32();
}

// A priority of -1 means inherit: the value comes from the nearest ancestor that has its own. A
// root with -1, or any other negative number, gives 0. With a parent at 85, a child at -1 answers
// 85 and a child at -5 answers 0.
int32_t Goal::Priority() const {
    if (priority != -1 || parent_ == nullptr) return priority < 0 ? 0 : priority;
    return parent_->Priority();
}

void Goal::OnChildEvent(Goal*, int event) {
    if (event == kGoalFailed) SetState(kGoalFailed);
}

int Goal::PostRequests() {
    int answer = 0;
    // The walk uses a copy because a child may add or remove goals of this parent on the way,
    // which would invalidate iterators into children_. The copy does not keep a removed child
    // alive, so children are to be deleted in CleanUp and not during such a walk.
    for (Goal* child : Snapshot()) {
        if (child->state != kGoalConsumed) answer |= child->PostRequests();
    }
    return answer;
}

int Goal::ExecuteChildren(int pass) {
    int answer = 0;
    for (Goal* child : Snapshot()) {
        if (child->state != kGoalConsumed) answer |= child->Execute(pass);
    }
    return answer;
}

int Goal::Execute(int pass) {
    return ExecuteChildren(pass);
}

bool Goal::AcceptUnit(RequestGoal*, AiNode*) {
    return true;
}

int32_t Goal::TargetPosition(int32_t position) {
    return parent_ != nullptr ? parent_->TargetPosition(position) : kInvalidPos;
}

void Goal::AddChild(Goal* child) {
    if (child == nullptr) return;
    if (child->parent_ != nullptr) child->parent_->RemoveChild(child);
    child->parent_ = this;
    children_.push_back(child);
}

void Goal::RemoveChild(Goal* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    children_.erase(it);
    child->parent_ = nullptr;
}

Goal* Goal::FindChildByRole(int32_t wanted) const {
    for (Goal* child : children_) {
        if (child->role == wanted && child->state != kGoalConsumed) return child;
    }
    return nullptr;
}

// An unchanged state sends nothing, so a goal reports a failure or success once per change, and
// the parent reacts inside this call. The other states, consumed among them, are silent.
void Goal::SetState(int new_state) {
    if (state == new_state) return;
    state = new_state;
    if ((new_state == kGoalFailed || new_state == kGoalDone) && parent_ != nullptr)
        parent_->OnChildEvent(this, new_state);
}

// Deletes ended children and descends into the rest. The result shows that broken goals were found
// and does not count them: two broken children without broken goals below them give 1.
int Goal::CleanUp() {
    int answer = 0;
    for (Goal* child : Snapshot()) {
        // A child may have been taken away by an earlier child's event.
        if (child->parent_ != this) continue;
        // Failing a broken child first lets the parent react through OnChildEvent, perhaps with a
        // replacement, before the child is deleted below. A child added meanwhile is not in the
        // snapshot and waits for the next clean-up.
        if (child->state == kGoalBroken) {
            child->SetState(kGoalFailed);
            answer = std::max(answer, 1);
        }
        if (child->parent_ != this) continue;
        if (child->state == kGoalFailed || child->state == kGoalDone ||
            child->state == kGoalConsumed) {
            RemoveChild(child);
            delete child;
        } else {
            answer += child->CleanUp();
        }
    }
    return answer;
}

// --- kinds and the factory ---

const char* GoalKindName(int kind) {
    static const char* const kNames[] = {"XXX",
                                         "REQUEST",
                                         "UNIT_REQUEST",
                                         "ASSIGN_UNITS",
                                         "FIND_UNIT",
                                         "MISSION",
                                         "MOVE_UNIT",
                                         "FIND_LAND",
                                         "FIND_1ST_LAND",
                                         "FOUND_COLONY",
                                         "FOUND_1ST_COLONY",
                                         "FOUND_2ND_COLONY",
                                         "BUILDER",
                                         "EXPLORER",
                                         "GENERAL",
                                         "CUSTOM",
                                         "ATTACK_GOAL",
                                         "MOVE_ATTACK",
                                         "COLONY_MANAGER",
                                         "BUILD_FORCE",
                                         "DEFEND_GOAL",
                                         "EXPLORE_NEW_LANDS",
                                         "COLONIZE_GOAL",
                                         "MULTI_ATTACK_GOAL",
                                         "CROSS_WATER_GOAL",
                                         "FIND_UNITS"};
    if (kind < 0 || kind >= static_cast<int>(sizeof kNames / sizeof kNames[0])) return "XXX";
    return kNames[kind];
}

Goal* NewGoalOfKind(int kind) {
    switch (kind) {
        case kKindUnitRequest:
            return new UnitRequest();
        case kKindAssignUnits:
            return new AssignUnitsRequest();
        case kKindFindUnit:
            return new FindUnitRequest();
        default:
            return NewPlanGoalOfKind(kind);
    }
}

namespace {

// Tests a goal before its children, depth first. State is not looked at, so a consumed goal
// awaiting clean-up can be found too unless test rejects it.
Goal* FindInTree(Goal* goal, int kind, GoalTest test, intptr_t argument) {
    if (goal->Kind() == kind && (test == nullptr || test(goal, argument))) return goal;
    for (Goal* child : goal->Children()) {
        if (Goal* found = FindInTree(child, kind, test, argument)) return found;
    }
    return nullptr;
}

}  // namespace

Goal* FindGoalOfKind(int kind, GoalTest test, intptr_t argument) {
    for (Goal* top : TopGoals()) {
        if (Goal* found = FindInTree(top, kind, test, argument)) return found;
    }
    return nullptr;
}

// --- top goals ---

std::vector<Goal*>& TopGoals() {
    static std::vector<Goal*> goals;
    return goals;
}

bool CreateTopGoals() {
    std::vector<Goal*>& goals = TopGoals();
    GameData* game = GetGameData();
    // New trees are made only on turn 1. On a later turn an empty list stays empty and the answer
    // is false.
    if (goals.empty() && game != nullptr && game->GetTurn() == 1) {
        goals.push_back(NewCustomGoal(85));
        goals.push_back(NewGeneralGoal(15));
    }
    return !goals.empty();
}

void DeleteTopGoals() {
    std::vector<Goal*> goals;
    goals.swap(TopGoals());
    for (Goal* goal : goals)
        delete goal;
    ClearRequestQueue();
}

int StartTopGoalPass() {
    int answer = 0;
    for (Goal* goal : std::vector<Goal*>(TopGoals())) {
        if (goal->state != kGoalConsumed) answer |= goal->StartPass();
    }
    return answer;
}

int PostTopGoalRequests() {
    int answer = 0;
    for (Goal* goal : std::vector<Goal*>(TopGoals())) {
        if (goal->state != kGoalConsumed) answer |= goal->PostRequests();
    }
    return answer;
}

int ExecuteTopGoals(int pass) {
    int answer = 0;
    for (Goal* goal : std::vector<Goal*>(TopGoals())) {
        if (goal->state != kGoalConsumed) answer |= goal->Execute(pass);
    }
    return answer;
}

int CleanUpTopGoals() {
    int answer = 0;
    std::vector<Goal*>& goals = TopGoals();
    std::vector<Goal*> keep;
    std::vector<Goal*> gone;
    for (Goal* goal : goals) {
        if (goal->state == kGoalFailed || goal->state == kGoalDone ||
            goal->state == kGoalConsumed) {
            gone.push_back(goal);
        } else {
            keep.push_back(goal);
        }
    }
    goals = keep;
    for (Goal* goal : gone)
        delete goal;
    for (Goal* goal : std::vector<Goal*>(goals))
        answer += goal->CleanUp();
    return answer;
}

// --- requests ---

RequestGoal::RequestGoal(int32_t role_tag, int unit_class, int scope_code, AiNode* target_node)
    : unitClass(unit_class), scope(scope_code), target(target_node) {
    role = role_tag;
    state = kGoalActive;
}

RequestGoal::~RequestGoal() {
    ForgetRequest(this);
}

void RequestGoal::Save(AIStream& s) {
    Goal::Save(s);
    s.W32(requestType);
    s.W32(unitClass);
    s.W32(minimumValue);
    s.W16(scope);
    s.WRef(target);
}

void RequestGoal::Load(AIStream& s) {
    Goal::Load(s);
    requestType = s.R32();
    unitClass = s.R32();
    // unitClass indexes tables of seven entries, so it must be 0 to 6. Anything else is set to 0
    // to stay in range, and the request is marked broken.
    if (unitClass < 0 || unitClass > 6) {
        CountAnomaly();
        unitClass = 0;
        state = kGoalBroken;
    }
    minimumValue = s.R32();
    scope = s.R16();
    const NodeRef ref = s.RRef(RefScope::kOwn);
    target = ref.node;
    if (ref.broken) scope = kScopeWide;
}

int UnitRequest::PostRequests() {
    const int answer = Goal::PostRequests();
    QueueRequest(this);
    return answer;
}

AssignUnitsRequest::AssignUnitsRequest(int32_t role_tag, int unit_class, int32_t order_code)
    : UnitRequest(role_tag, unit_class, kScopeWide, nullptr), order(order_code) {}

void AssignUnitsRequest::Save(AIStream& s) {
    RequestGoal::Save(s);
    s.W32(order);
    s.W32(0);
    s.WRef(missionTarget);
}

void AssignUnitsRequest::Load(AIStream& s) {
    RequestGoal::Load(s);
    order = s.R32();
    // This word is written as 0 and dropped here, but it must be read to keep the fields after it
    // in step with Save.
    s.R32();
    const NodeRef ref = s.RRef(RefScope::kAny);
    missionTarget = ref.node;
    if (ref.broken) state = kGoalBroken;
}

int AssignUnitsRequest::PostRequests() {
    if (state != kGoalActive) return 0;
    return UnitRequest::PostRequests();
}

int AssignUnitsRequest::Execute(int pass) {
    const int answer = Goal::Execute(pass);
    // An offer sets the state to in progress before it adds a mission, so an offer that ended
    // without one leaves no children and is closed here.
    if (state == kGoalInProgress && Children().empty()) SetState(kGoalDone);
    return answer;
}

void AssignUnitsRequest::OnChildEvent(Goal* child, int event) {
    // A failed mission counts as ended, not as a failure of the request: with three missions, one
    // failed and two done, the request ends as done.
    if (event != kGoalFailed && event != kGoalDone) return;
    // The child leaves at the clean-up: no other live child means done.
    for (Goal* c : Children()) {
        if (c != child && c->state != kGoalConsumed && c->state != kGoalFailed &&
            c->state != kGoalDone)
            return;
    }
    SetState(kGoalDone);
}

namespace {

bool IsOwnLeader(AiNode* node, intptr_t) {
    return IsUnitNodeOfClass(node, kUnitClassLeader);
}

}  // namespace

// Answers whether the offer was dealt with: a null unit fails the request yet returns true, while
// a false answer lets OfferFreeUnits try the next candidate. The parent's AcceptUnit is asked
// before anything is changed.
bool AssignUnitsRequest::OfferUnit(AiNode* unit) {
    if (unit == nullptr) {
        SetState(kGoalFailed);
        return true;
    }
    if (Parent() != nullptr && !Parent()->AcceptUnit(this, unit)) return false;
    SetState(kGoalInProgress);
    Unit* thing = AsUnit(unit->GetThing());
    if (thing == nullptr) return false;
    if (order != kOrderCommitted && thing->movesLeft <= 0) return false;
    AiNode* mission_target = target;
    // With no target on the request, moving to defend goes to the nearest own colony, and joining
    // or returning home goes to the nearest own leader, which must not be the unit itself. Other
    // orders get a mission without a target.
    if (mission_target == nullptr) {
        if (order == kOrderMoveToDefend) {
            mission_target =
                FindNearestAiNode(unit, &OwnAiTree(), &AiColonyNode::kClass, nullptr, 0);
            if (mission_target == nullptr) return false;
        } else if (order == kOrderJoin || order == kOrderReturnHome) {
            mission_target = FindNearestAiNode(unit, &OwnAiTree(), nullptr, IsOwnLeader, 0);
            if (mission_target == nullptr || mission_target == unit) return false;
        }
    }
    AddChild(NewMissionGoal(1, unit, order, mission_target));
    return true;
}

FindUnitRequest::FindUnitRequest(int32_t role_tag, int unit_class, int scope_code,
                                 AiNode* target_node)
    : AssignUnitsRequest(role_tag, unit_class, kOrderCommitted) {
    scope = scope_code;
    target = target_node;
}

bool FindUnitRequest::OfferUnit(AiNode* unit) {
    if (unit == nullptr) {
        SetState(kGoalFailed);
        return true;
    }
    if (minimumValue > 0 && unit->Value() < minimumValue) return false;
    if (Parent() != nullptr && !Parent()->AcceptUnit(this, unit)) return false;
    // The mission takes over the request's role, so the parent sees the found unit under the role
    // it asked for, for example role 1 for the leader of a BuildForceGoal. The mission field does
    // not own the goal; the parent does after AddChild.
    Goal* found = NewMissionGoal(role, unit, kOrderCommitted, nullptr);
    mission = found;
    if (unit->UnitClass() == kUnitClassLeader && IsColonyNode(unit->Parent())) UnloadChildren(unit);
    Goal* parent = Parent();
    if (parent != nullptr) parent->AddChild(found);
    // The mission must already be a child of the parent when its done state is set, as SetState
    // reports only to parent_. The request is consumed before that, so it sends no event of its
    // own and is deleted at the next clean-up.
    SetState(kGoalConsumed);
    role = -1;
    if (parent == nullptr) {
        delete found;
        mission = nullptr;
        return true;
    }
    found->SetState(kGoalDone);
    return true;
}

// --- the queue ---

RequestQueue& GetRequestQueue() {
    static RequestQueue queue;
    return queue;
}

void ClearRequestQueue() {
    GetRequestQueue().requests.clear();
}

void QueueRequest(RequestGoal* request) {
    std::vector<RequestGoal*>& list = GetRequestQueue().requests;
    if (std::find(list.begin(), list.end(), request) != list.end()) return;
    const int urgent = request->IsUrgent();
    const int32_t prio = request->Priority();
    // Keeps urgent requests ahead of the others and, within each group, higher priorities first. A
    // new request goes before its equals: adding 30 to 50, 30, 10 puts it right after the 50.
    auto it = list.begin();
    for (; it != list.end(); ++it) {
        const int q_urgent = (*it)->IsUrgent();
        if (q_urgent < urgent || (q_urgent == urgent && (*it)->Priority() <= prio)) break;
    }
    list.insert(it, request);
}

void ForgetRequest(RequestGoal* request) {
    std::vector<RequestGoal*>& list = GetRequestQueue().requests;
    list.erase(std::remove(list.begin(), list.end(), request), list.end());
}

namespace {

bool IsClassIndex(int c) {
    return c >= 0 && c < 7;
}

bool EntersNode(AiNode* node) {
    if (IsColonyNode(node)) return true;
    return IsUnitNodeOfClass(node, kUnitClassLeader) && node->FirstChild() != nullptr;
}

void CountFree(AiNode* node, int32_t* free) {
    for (AiNode* c = node->FirstChild(); c != nullptr; c = c->NextSibling()) {
        if (c->IsA(&AiUnitNode::kClass)) {
            auto* unit = static_cast<AiUnitNode*>(c);
            const int cls = unit->UnitClass();
            if (unit->IsFree() && IsClassIndex(cls)) ++free[cls];
        }
        if (EntersNode(c)) CountFree(c, free);
    }
}

void CollectCandidates(AiNode* node, AiNode* only_colony, int unit_class,
                       std::vector<AiNode*>* out) {
    for (AiNode* c = node->FirstChild(); c != nullptr; c = c->NextSibling()) {
        if (c->IsA(&AiUnitNode::kClass) && c->UnitClass() == unit_class &&
            static_cast<AiUnitNode*>(c)->IsFree())
            out->push_back(c);
        if (IsColonyNode(c) && only_colony != nullptr && c != only_colony) continue;
        if (EntersNode(c)) CollectCandidates(c, only_colony, unit_class, out);
    }
}

}  // namespace

bool OfferFreeUnits(RequestQueue& queue, RequestGoal* request, int n) {
    auto* offer = dynamic_cast<UnitRequest*>(request);
    if (offer == nullptr || !IsClassIndex(request->unitClass)) return false;
    const int cls = request->unitClass;
    std::vector<AiNode*> candidates;
    // Map scope looks only at direct children of the tree, so units in colonies or aboard leaders
    // are left out.
    if (request->scope == kScopeMap) {
        for (AiNode* c = OwnAiTree().FirstChild(); c != nullptr; c = c->NextSibling()) {
            if (c->IsA(&AiUnitNode::kClass) && c->UnitClass() == cls &&
                static_cast<AiUnitNode*>(c)->IsFree())
                candidates.push_back(c);
        }
    } else {
        AiNode* root = request->scope == kScopeColony && request->target != nullptr
                           ? request->target
                           : static_cast<AiNode*>(&OwnAiTree());
        CollectCandidates(root, request->target, cls, &candidates);
    }
    bool taken = false;
    for (AiNode* node : candidates) {
        // A candidate taken by an earlier offer in this walk is skipped.
        auto* unit = static_cast<AiUnitNode*>(node);
        if (!unit->IsFree() || unit->GetThing() == nullptr) continue;
        // A true answer alone is not enough, since OfferUnit can return true without binding the
        // unit. It counts as taken only once it is no longer free.
        if (offer->OfferUnit(unit) && !unit->IsFree()) {
            --queue.free[cls];
            --n;
            taken = true;
        }
        if (n == 0) break;
        // A FindUnitRequest is consumed by its first unit, and offering it another would create a
        // second mission.
        if (request->state == kGoalConsumed || request->state == kGoalFailed) break;
    }
    return taken;
}

bool DispatchRequests(RequestQueue& queue) {
    for (int c = 0; c < 7; ++c)
        queue.free[c] = queue.demand[c] = queue.unmet[c] = queue.unmetDemand[c] = 0;
    for (RequestGoal* r : queue.requests) {
        if (r->IsUrgent() == 0 && IsClassIndex(r->unitClass))
            queue.demand[r->unitClass] += r->Priority();
    }
    CountFree(&OwnAiTree(), queue.free);
    int32_t free_copy[7];
    int32_t demand_copy[7];
    std::copy(queue.free, queue.free + 7, free_copy);
    std::copy(queue.demand, queue.demand + 7, demand_copy);
    bool happened = false;
    // Requests taken out (or deleted) meanwhile are skipped.
    const std::vector<RequestGoal*> order = queue.requests;
    for (RequestGoal* r : order) {
        auto live = std::find(queue.requests.begin(), queue.requests.end(), r);
        if (live == queue.requests.end() || !IsClassIndex(r->unitClass)) continue;
        const int c = r->unitClass;
        const int32_t prio = r->Priority();
        if (r->IsUrgent() != 0) {
            if (queue.free[c] > 0) {
                if (OfferFreeUnits(queue, r, r->UnitsWanted())) {
                    ForgetRequest(r);
                    happened = true;
                }
            } else {
                ++queue.unmet[c];
                queue.unmetDemand[c] += prio;
            }
        } else if (queue.demand[c] != 0 && queue.free[c] != 0) {
            // The share is proportional and is computed from what is left. With 10 free units and
            // priorities 85 and 15, the first gets 85 * 10 / 100 = 8; when it has taken them, 2
            // units and a demand of 15 remain, and the second gets 15 * 2 / 15 = 2.
            const int32_t share = prio * queue.free[c] / queue.demand[c];
            const int n = std::min(queue.free[c], share);
            if (OfferFreeUnits(queue, r, n)) {
                ForgetRequest(r);
                happened = true;
                queue.demand[c] -= prio;
            }
        }
    }
    if (!happened) {
        std::copy(free_copy, free_copy + 7, queue.free);
        std::copy(demand_copy, demand_copy + 7, queue.demand);
    }
    return happened;
}

}  // namespace vantor
