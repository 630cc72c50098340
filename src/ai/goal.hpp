// The goal framework: a computer player's intentions as trees of goals. A
// goal owns its children and learns what they achieved through their state
// changes; each planning pass walks the trees of the top goals.
#pragma once

#include <cstdint>
#include <vector>

#include "ai/ai_stream.hpp"

namespace vantor {

class AiNode;
class AiUnitNode;
class RequestGoal;

constexpr int kGoalNew = 0;
constexpr int kGoalActive = 1;
constexpr int kGoalInProgress = 2;
constexpr int kGoalFailed = 3;
constexpr int kGoalDone = 4;
constexpr int kGoalConsumed = 5;
constexpr int kGoalBroken = 6;
constexpr int kGoalWaiting = 7;
constexpr int kGoalOutOfMoves = 8;

constexpr int32_t kInvalidPos = -1;  // -1 in both halves

enum GoalKind : int {
    kKindXXX = 0,
    kKindRequest = 1,
    kKindUnitRequest = 2,
    kKindAssignUnits = 3,
    kKindFindUnit = 4,
    kKindMission = 5,
    kKindMoveUnit = 6,
    kKindFindLand = 7,
    kKindFind1stLand = 8,
    kKindFoundColony = 9,
    kKindFound1stColony = 10,
    kKindFound2ndColony = 11,
    kKindBuilder = 12,
    kKindExplorer = 13,
    kKindGeneral = 14,
    kKindCustom = 15,
    kKindAttack = 16,
    kKindMoveAttack = 17,
    kKindColonyManager = 18,
    kKindBuildForce = 19,
    kKindDefend = 20,
    kKindExploreNewLands = 21,
    kKindColonize = 22,
    kKindMultiAttack = 23,
    kKindCrossWater = 24,
    kKindFindUnits = 25,
};

class Goal {
  public:
    Goal() = default;
    Goal(const Goal&) = delete;
    Goal& operator=(const Goal&) = delete;
    virtual ~Goal();

    virtual int Kind() const { return kKindXXX; }
    virtual void Save(AIStream& s);
    virtual void Load(AIStream& s);
    virtual int32_t Priority() const;
    virtual void OnChildEvent(Goal* child, int event);
    virtual int StartPass() { return 0; }
    virtual int PostRequests();
    virtual int Execute(int pass);
    virtual bool AcceptUnit(RequestGoal* request, AiNode* unit);
    virtual int32_t TargetPosition(int32_t position);

    void AddChild(Goal* child);
    void RemoveChild(Goal* child);
    Goal* FindChildByRole(int32_t role) const;
    void SetState(int state);
    int CleanUp();
    Goal* Parent() const { return parent_; }
    const std::vector<Goal*>& Children() const { return children_; }
    // The children present now, for a walk that may add children.
    std::vector<Goal*> Snapshot() const { return children_; }

    int32_t role = 0;
    int32_t state = kGoalNew;
    int32_t priority = -1;

  protected:
    int ExecuteChildren(int pass);

  private:
    Goal* parent_ = nullptr;
    std::vector<Goal*> children_;
};

// The goal kind's name ("XXX" for the bases and unknown numbers).
const char* GoalKindName(int kind);
// A bare goal of the kind for the stream reader; null for kinds without a
// class (0, 1, 18, 22, 25 and anything else).
Goal* NewGoalOfKind(int kind);
using GoalTest = bool (*)(Goal* goal, intptr_t argument);
Goal* FindGoalOfKind(int kind, GoalTest test, intptr_t argument);

// The top goals.
std::vector<Goal*>& TopGoals();
bool CreateTopGoals();
void DeleteTopGoals();
int StartTopGoalPass();
int PostTopGoalRequests();
int ExecuteTopGoals(int pass);
int CleanUpTopGoals();

// --- requests ---

constexpr int kScopeMap = 0;
constexpr int kScopeWide = 1;
constexpr int kScopeColony = 3;

class RequestGoal : public Goal {
  public:
    RequestGoal() = default;
    RequestGoal(int32_t role, int unit_class, int scope, AiNode* target);
    ~RequestGoal() override;
    int Kind() const override { return kKindRequest; }
    void Save(AIStream& s) override;
    void Load(AIStream& s) override;
    virtual int IsUrgent() const { return 0; }
    virtual int UnitsWanted() const { return 0; }
    virtual int RequestCategory() const { return 3; }

    int32_t requestType = 3;
    int32_t unitClass = 0;
    int32_t minimumValue = 0;
    int32_t scope = kScopeWide;
    AiNode* target = nullptr;
};

class UnitRequest : public RequestGoal {
  public:
    UnitRequest() = default;
    UnitRequest(int32_t role, int unit_class, int scope, AiNode* target)
        : RequestGoal(role, unit_class, scope, target) {}
    int Kind() const override { return kKindUnitRequest; }
    int PostRequests() override;
    virtual bool OfferUnit(AiNode*) { return true; }
};

class AssignUnitsRequest : public UnitRequest {
  public:
    AssignUnitsRequest() = default;
    AssignUnitsRequest(int32_t role, int unit_class, int32_t order);
    int Kind() const override { return kKindAssignUnits; }
    void Save(AIStream& s) override;
    void Load(AIStream& s) override;
    int PostRequests() override;
    int Execute(int pass) override;
    void OnChildEvent(Goal* child, int event) override;
    bool OfferUnit(AiNode* unit) override;

    int32_t order = 0;
    AiNode* missionTarget = nullptr;
};

class FindUnitRequest : public AssignUnitsRequest {
  public:
    FindUnitRequest() = default;
    FindUnitRequest(int32_t role, int unit_class, int scope, AiNode* target);
    int Kind() const override { return kKindFindUnit; }
    int IsUrgent() const override { return 1; }
    int UnitsWanted() const override { return 1; }
    bool OfferUnit(AiNode* unit) override;

    Goal* mission = nullptr;  // not saved
};

// The request queue and its four counter tables by unit class.
struct RequestQueue {
    std::vector<RequestGoal*> requests;
    int32_t free[7] = {};
    int32_t demand[7] = {};
    int32_t unmet[7] = {};
    int32_t unmetDemand[7] = {};
};
RequestQueue& GetRequestQueue();
void ClearRequestQueue();
void QueueRequest(RequestGoal* request);
// Takes a request out of the queue (a request deleted while queued).
void ForgetRequest(RequestGoal* request);
bool DispatchRequests(RequestQueue& queue);
bool OfferFreeUnits(RequestQueue& queue, RequestGoal* request, int n);

}  // namespace vantor
