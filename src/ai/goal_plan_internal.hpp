// What the master plan (goal_plan.cpp) and the force goals (goal_force.cpp)
// share: the force goal classes, their constructors and a few small tests on
// nodes and goals. Internal to the computer players.
#pragma once

#include <cstdint>
#include <vector>

#include "ai/goal_kinds.hpp"

namespace vantor {

// The unit of an order goal (a mission, a move), or null.
AiNode* OrderGoalUnit(Goal* goal);
bool IsLeaderNode(AiNode* node, intptr_t unused);
bool IsFreeLeaderNode(AiNode* node, intptr_t unused);

// Goals whose field is a flags word.
class FlagGoal : public Goal {
  public:
    int32_t flags = 0;
};

// A leader gathering soldiers at a home colony: the leader is the unit it
// holds (order 13); the members it took are held too until the goal ends.
class BuildForceGoal : public MissionGoal {
  public:
    BuildForceGoal() = default;
    ~BuildForceGoal() override { ReleaseMembers(); }
    int Kind() const override { return kKindBuildForce; }
    void Save(AIStream& s) override;
    void Load(AIStream& s) override;
    bool AcceptUnit(RequestGoal* request, AiNode* u) override;
    void OnChildEvent(Goal* child, int event) override;
    // As a mission once it has its leader; until then only its requests.
    int Execute(int pass) override;

    void Start(AiNode* leader);
    void ReleaseMembers();
    int32_t Wanted() const { return counts[0] + counts[1] + counts[2] + counts[3]; }

    AiNode* home = nullptr;
    int32_t counts[4] = {};  // classes 3, 5, 4, 2
    std::vector<AiNode*> members;
};
// counts: classes 3, 5, 4, 2. Without a leader one is sought (at home, of
// at least min_value); with one the force starts at once.
BuildForceGoal* NewBuildForce(int32_t role, const int32_t counts[4], AiNode* home,
                              int32_t min_value, AiNode* leader);

// A force with a home colony and a target among the other players' things.
class ForceGoal : public Goal {
  public:
    void Save(AIStream& s) override;
    void Load(AIStream& s) override;
    // The children first; a goal left without children fails.
    int Execute(int pass) override;
    AiNode* home = nullptr;
    AiNode* target = nullptr;
};

class AttackGoal : public ForceGoal {
  public:
    AttackGoal() = default;
    // A force of strength built at home and sent against target; acquire 1
    // takes the target over, 0 destroys it.
    AttackGoal(int32_t role, int32_t strength, AiNode* target, AiNode* home, int32_t acquire,
               int32_t leader_level);
    // A leader at hand: it attacks whatever is near or goes home.
    AttackGoal(int32_t role, AiNode* leader);
    int Kind() const override { return kKindAttack; }
    void Save(AIStream& s) override;
    void Load(AIStream& s) override;
    void OnChildEvent(Goal* child, int event) override;
    int Execute(int pass) override;

    // A new target for the unit, or home; fails when there is neither.
    void Retarget(AiNode* u);
    int32_t acquire = 0;

  protected:
    // The gathered force of a role-1 child sets out against the target.
    bool Launch(Goal* force);
    // Pass 1: a target that is no longer hostile is dropped.
    int DropFriendlyTarget();
};

class MultiAttackGoal : public AttackGoal {
  public:
    MultiAttackGoal() = default;
    MultiAttackGoal(int32_t role, int32_t total, AiNode* target, AiNode* home, int32_t acquire);
    int Kind() const override { return kKindMultiAttack; }
    void Save(AIStream& s) override;
    void Load(AIStream& s) override;
    void OnChildEvent(Goal* child, int event) override;
    int Execute(int pass) override;
    int32_t totalStrength = 0;

  private:
    // Once every force is gathered, they all set out.
    void LaunchWhenGathered();
};

class DefendGoal : public ForceGoal {
  public:
    int Kind() const override { return kKindDefend; }
    void OnChildEvent(Goal* child, int event) override;
};

// One unit (a leader or a ship) brought next to a target, which it attacks.
class MoveAttackGoal : public MoveUnitGoal {
  public:
    MoveAttackGoal() = default;
    MoveAttackGoal(int32_t role, AiNode* u, AiNode* target, int32_t acquire);
    int Kind() const override { return kKindMoveAttack; }
    void Save(AIStream& s) override;
    void Load(AIStream& s) override;
    void OnChildEvent(Goal* child, int event) override;
    int Execute(int pass) override;

    int32_t attackTurn = 0;  // 0: no attack yet
    int32_t acquire = 0;

  private:
    // Pass 1: whether the goal ended (target gone or far, attack past).
    bool EndedOnFirstPass();
    int TryAttack();
};

// The factory for the force kinds (null for the others).
Goal* NewForceGoalOfKind(int kind);

}  // namespace vantor
