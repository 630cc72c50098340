// The goal kinds of the computer players: unit orders and missions, travel,
// exploration and colony founding, forces and attacks, the master plan and
// the standing requests.
#pragma once

#include <cstdint>

#include "ai/goal.hpp"

namespace vantor {

class AiUnitNode;

// Unit orders.
constexpr int32_t kOrderNone = 0;
constexpr int32_t kOrderDestroy = 1;
constexpr int32_t kOrderMoveToDefend = 2;
constexpr int32_t kOrderAcquire = 3;
constexpr int32_t kOrderJoin = 4;
constexpr int32_t kOrderRetreat = 6;
constexpr int32_t kOrderMoveTo = 7;
constexpr int32_t kOrderExploreDiscover = 9;
constexpr int32_t kOrderExploreSettle = 10;
constexpr int32_t kOrderExploreAround = 11;
constexpr int32_t kOrderCommitted = 13;
constexpr int32_t kOrderReturnHome = 14;
const char* OrderName(int32_t order);

// Gives the order to the unit; whether the order is not 0.
bool IssueUnitOrder(AiNode* unit, int32_t order, AiNode* target, int32_t position);

// The order a node's controlling goal gives (0 when free).
int32_t ControllingOrder(const AiNode* node);
// The controlling goal of a unit node, or null.
Goal* ControllingGoal(const AiNode* node);

// Goals that give one order to one unit.
class OrderGoal : public Goal {
  public:
    void Save(AIStream& s) override;
    void Load(AIStream& s) override;
    AiNode* unit = nullptr;
    int32_t order = 0;
    AiNode* target = nullptr;
    int32_t targetPos = 0;
};

class MissionGoal : public OrderGoal {
  public:
    MissionGoal() = default;
    MissionGoal(int32_t role, AiNode* unit, int32_t order, AiNode* target, int32_t position);
    ~MissionGoal() override;
    int Kind() const override { return kKindMission; }
    void Load(AIStream& s) override;
    int Execute(int pass) override;
    int CheckProgress();
    int Rescout();
    void Bind();
    void Release();
};
Goal* NewMissionGoal(int32_t role, AiNode* unit, int32_t order, AiNode* target);
Goal* NewMissionToPos(int32_t role, AiNode* unit, int32_t order, int32_t position);
// 0 when the count reached 5; else the controlling mission re-scouts.
int ReplanUnit(AiNode* unit);

class MoveUnitGoal : public OrderGoal {
  public:
    MoveUnitGoal() = default;
    MoveUnitGoal(int32_t role, AiNode* unit, AiNode* target, int32_t order, int32_t position);
    int Kind() const override { return kKindMoveUnit; }
    void OnChildEvent(Goal* child, int event) override;
    int Execute(int pass) override;

  protected:
    void Plan();
    void AppendLastLeg();
};

class CrossWaterGoal : public OrderGoal {
  public:
    int Kind() const override { return kKindCrossWater; }
    void Save(AIStream& s) override;
    void Load(AIStream& s) override;
    void OnChildEvent(Goal* child, int event) override;
    int32_t embark = 0;
    int32_t disembark = 0;
};
Goal* NewCrossWaterGoal(int32_t role, AiNode* unit, int32_t destination, int32_t min_value);

int32_t FindCoastalWater(int32_t tile);
int32_t FindCoastalLand(int32_t tile);
AiNode* FindFreeShip(int32_t tile, int32_t min_value);

// The founding of a colony by a unit on a tile; the new colony's node.
AiNode* FoundColonyAt(AiNode* founder, int32_t tile);
// One step of the diagonal sea sweep.
void SweepStep(int32_t* point, int32_t* direction);

// Constructors the framework and the driver use.
Goal* NewCustomGoal(int32_t priority);
Goal* NewGeneralGoal(int32_t priority);
// The stream reader's factory for the kinds of this file.
Goal* NewPlanGoalOfKind(int kind);

// Force helpers.
bool FindForceAt(AiNode* colony, int32_t strength, int32_t* count);
AiNode* FindBestLeader(AiNode* colony, bool free_only);
AiNode* ChooseAttackTarget(AiNode* from, int32_t range, int32_t village_range);
// BUILD_FORCE wants at most this many members.
constexpr int kMostForceMembers = 24;
// Cuts wanted counts (classes 3, 5, 4, 2) to 24 in total: from class 2,
// then 4, 5, 3.
void CapForceCounts(int32_t counts[4]);

}  // namespace vantor
