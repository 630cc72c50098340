/*
 * Tests the goals that gather and send out military forces: building a force, attacking with one
 * or several, chasing a target and defending, plus the master plan that starts attacks. The tests
 * lay out colonies and units as things with matching nodes in the situation trees, build goals on
 * those nodes and drive them by Execute passes or by setting a child's state. Attack requests end
 * in a logging hook that accepts or refuses them, so a test decides their outcome. Goals keep
 * pointers to the nodes, so they have to go before the trees are cleared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ai/ai_context.hpp"
#include "ai/ai_stream.hpp"
#include "ai/ai_test_support.hpp"
#include "ai/goal.hpp"
#include "ai/goal_kinds.hpp"
#include "ai/goal_plan_internal.hpp"
#include "ai/situation.hpp"
#include "base/guard.hpp"
#include "base/random.hpp"
#include "battle/attack_requests.hpp"
#include "objects/building_placement.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "objects/thing_test_support.hpp"
#include "objects/tile_map.hpp"
#include "rules/diplomacy.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

constexpr int kAI = 0;
constexpr int kFoe = 1;

using test::ReadTree;
using test::WriteTree;

// The attack requests seen, by mode; accepted when accept is set.
struct AttackLog {
    bool accept = false;
    std::vector<int> modes;
    std::vector<int> plans;
};
// LogAttack is a free function without access to the fixture, so its log is global. SetUp empties
// it, and a test that loops over cases has to empty it between them.
AttackLog g_attacks;

// Returns 0 for an accepted request and 1 for a refused one. Refusal is the default, so a test
// that wants the attack to go through sets accept first.
int LogAttack(int mode, std::string*, int, int plan, int32_t, int32_t) {
    g_attacks.modes.push_back(mode);
    g_attacks.plans.push_back(plan);
    return g_attacks.accept ? 0 : 1;
}

// Player 0 plays against player 1 on a map of explored flat land, split by
// a strip of sea at x = 140..145.
class ForceGoalsTest : public GameDataThingTest {
  protected:
    void SetUp() override {
        GameDataThingTest::SetUp();
        ResetPlayers();
        SetPlayerNationType(kAI, 1);
        SetPlayerNationType(kFoe, 1);
        GetAIState().player = kAI;
        GetRelation(kAI, kFoe).level = 2;
        GameData* game = GetGameData();
        for (int x = 0; x < kMapSide; ++x) {
            for (int y = 0; y < kMapSide; ++y) {
                MapTile* tile = game->GetTile(x, y);
                *tile = MapTile{};
                const bool sea = x >= 140 && x <= 145;
                // The | binds tighter than the ?:, so bit 3 is added on land tiles only and sea
                // tiles hold kTerrainSea alone. The strip covers every y, so no land path leads
                // round its ends.
                tile->terrain = static_cast<uint8_t>(sea ? kTerrainSea : kTerrainLand | 1 << 3);
                tile->explored = 0x7F;
            }
        }
        game->SetTurn(7);
        g_attacks = AttackLog{};
        SetAttackRequestHook(LogAttack);
    }
    void TearDown() override {
        SetAttackRequestHook(nullptr);
        DeleteTopGoals();
        ClearSituationTrees();
        ResetPlayers();
        GameDataThingTest::TearDown();
    }

    // Takes tile coordinates and makes both the colony and its node. The node knows the colony by
    // id and hangs in the own or the other tree according to the owner; the tests leave it to the
    // tree and do not delete it themselves.
    AiNode* ColonyAt(int x, int y, uint8_t owner) {
        Colony* colony = Make<Colony>(kKindColony, owner, x * kTileUnits, y * kTileUnits);
        AiNode* tree = owner == kAI ? static_cast<AiNode*>(&OwnAiTree()) : &OtherAiTree();
        return new AiColonyNode(colony->GetId(), tree);
    }
    // Without a parent the unit's node goes directly under its owner's tree; with one it stands
    // below that node. The level, the 100 moves and a leader's skill are starting values that
    // tests overwrite where they matter.
    AiNode* UnitAt(int x, int y, uint8_t owner, int unit_class, AiNode* parent = nullptr) {
        // A leader has to be a real Leader object, because the cast below would be invalid on a
        // plain Unit.
        Unit* unit = unit_class == kUnitClassLeader
                         ? Make<Leader>(kKindUnit, owner, x * kTileUnits, y * kTileUnits)
                         : Make<Unit>(kKindUnit, owner, x * kTileUnits, y * kTileUnits);
        unit->unitClass = static_cast<uint8_t>(unit_class);
        unit->level = 2;
        unit->movesLeft = 100;
        if (unit_class == kUnitClassLeader) static_cast<Leader*>(unit)->skills[2] = 20;
        if (parent == nullptr)
            parent = owner == kAI ? static_cast<AiNode*>(&OwnAiTree()) : &OtherAiTree();
        if (unit_class >= 3) return new AiMilitaryNode(unit->GetId(), parent);
        return new AiUnitNode(unit->GetId(), parent);
    }
    // Soldiers known only by their nodes: they count for strength.
    void AddSoldiers(AiNode* holder, int n) {
        for (int i = 0; i < n; ++i)
            new AiMilitaryNode(next_soldier_++, holder);
    }
    int32_t next_soldier_ = 90000;
};

// Gives an empty list for null or for another kind of goal, so a wrong child shows up as a failed
// comparison instead of a crash.
std::vector<int32_t> CountsOf(Goal* goal) {
    auto* force = dynamic_cast<BuildForceGoal*>(goal);
    if (force == nullptr) return {};
    return std::vector<int32_t>(force->counts, force->counts + 4);
}

TEST_F(ForceGoalsTest, ForcesSplitByClassAndNation) {
    struct Case {
        bool native;
        int32_t strength;  // 0: a BUILD_FORCE asked for 3, 3, 1, 1
        std::vector<int32_t> counts;
    };
    // Natives have nothing in the third count, so what would go there joins the second: 3, 3, 1, 1
    // becomes 3, 4, 0, 1. A strength of 7 is spread so that the counts add up to it, 3 + 2 + 2 or,
    // for natives, 3 + 4.
    const Case cases[] = {
        {false, 0, {3, 3, 1, 1}},
        {true, 0, {3, 4, 0, 1}},
        {false, 7, {3, 2, 2, 0}},
        {true, 7, {3, 4, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.native ? "native" : "european");
        SetPlayerNationType(kAI, c.native ? 5 : 1);
        Goal* goal = nullptr;
        if (c.strength == 0) {
            const int32_t asked[4] = {3, 3, 1, 1};
            goal = NewBuildForce(1, asked, nullptr, 0, nullptr);
            EXPECT_EQ(CountsOf(goal), c.counts);
        } else {
            goal = new AttackGoal(8, c.strength, nullptr, nullptr, 0, 0);
            ASSERT_EQ(goal->Children().size(), 1u);
            EXPECT_EQ(CountsOf(goal->Children()[0]), c.counts);
        }
        delete goal;
    }
}

TEST_F(ForceGoalsTest, AttackTargetIsAlwaysReachableByLand) {
    AiNode* home = ColonyAt(100, 100, kAI);
    ColonyAt(150, 100, kFoe);  // across the sea, and nearer
    // The choice may draw on the game's random numbers, so one seed could pass by luck; 20 seeds
    // are tried for both layouts.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SeedRandom(GetGameRandom(), seed);
        EXPECT_EQ(ChooseAttackTarget(home, 100, 0), nullptr);
    }
    AiNode* reachable = ColonyAt(60, 100, kFoe);
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SeedRandom(GetGameRandom(), seed);
        EXPECT_EQ(ChooseAttackTarget(home, 100, 0), reachable);
    }
    // A friend is not a target.
    GetRelation(kAI, kFoe).level = 4;
    EXPECT_EQ(ChooseAttackTarget(home, 100, 0), nullptr);
}

TEST_F(ForceGoalsTest, MoveAttackGivesUpOnFarUnitsButChasesShips) {
    struct Case {
        const char* what;
        int target_class;
        int distance;
        int state;
    };
    // The rows bracket two limits: a soldier is still followed at 30 tiles but not at 35, a ship
    // at 35 but not at 41. The largest x used is 50 + 41 = 91, short of the sea at 140, so the
    // strip plays no part.
    const Case cases[] = {
        {"a ship 35 tiles away", kUnitClassShip, 35, kGoalActive},
        {"a soldier 35 tiles away", 3, 35, kGoalFailed},
        {"a soldier 30 tiles away", 3, 30, kGoalActive},
        {"a ship 41 tiles away", kUnitClassShip, 41, kGoalFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AiNode* leader = UnitAt(50, 50, kAI, kUnitClassLeader);
        AiNode* foe = UnitAt(50 + c.distance, 50, kFoe, c.target_class);
        auto* attack = new MoveAttackGoal(2, leader, foe, 0);
        ASSERT_NE(attack->FindChildByRole(2), nullptr);
        attack->Execute(1);
        EXPECT_EQ(attack->state, c.state);
        EXPECT_TRUE(g_attacks.modes.empty());
        delete attack;
        ClearSituationTrees();
    }
}

TEST_F(ForceGoalsTest, MoveAttackAttacksOnceAndEndsTheNextTurn) {
    AiNode* leader = UnitAt(50, 50, kAI, kUnitClassLeader);
    AiNode* foe = ColonyAt(52, 50, kFoe);
    g_attacks.accept = true;
    auto* parent = NewGoalOfKind(kKindExplorer);
    auto* attack = new MoveAttackGoal(2, leader, foe, 1);
    parent->AddChild(attack);
    Goal* mission = attack->FindChildByRole(2);
    ASSERT_NE(mission, nullptr);
    EXPECT_EQ(attack->Execute(2), 1);
    // The accepted mode 1 request is followed by one of mode 2; when mode 1 is refused, no second
    // request comes, as RefusedAttackMovesOnOrWaitsForMoves shows.
    EXPECT_EQ(g_attacks.modes, (std::vector<int>{1, 2}));
    EXPECT_EQ(g_attacks.plans, (std::vector<int>{1, 1}));  // acquiring
    EXPECT_EQ(mission->state, kGoalConsumed);
    EXPECT_EQ(attack->attackTurn, 7);
    parent->CleanUp();
    EXPECT_TRUE(attack->Children().empty());
    // The rest of the turn, and its next pass 1: waiting, no second attack.
    attack->Execute(3);
    // The turn is still 7, equal to attackTurn, so pass 1 does not end the goal yet.
    attack->Execute(1);
    EXPECT_EQ(attack->state, kGoalActive);
    EXPECT_EQ(g_attacks.modes.size(), 2u);

    // Between turns it travels in the stream; the next turn's first pass
    // ends it.
    std::vector<uint8_t> bytes = WriteTree(attack);
    Goal* back = ReadTree(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(WriteTree(back), bytes);
    auto* again = dynamic_cast<MoveAttackGoal*>(back);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->attackTurn, 7);
    EXPECT_EQ(again->acquire, 1);
    EXPECT_EQ(again->target, foe);
    GetGameData()->SetTurn(8);
    again->Execute(2);
    EXPECT_EQ(again->state, kGoalActive);  // only pass 1 ends it
    again->Execute(1);
    EXPECT_EQ(again->state, kGoalDone);
    delete back;
    delete parent;
}

TEST_F(ForceGoalsTest, RefusedAttackMovesOnOrWaitsForMoves) {
    // With moves left the mission carries on after the refusal; with none it is parked as out of
    // moves.
    for (int moves : {100, 0}) {
        SCOPED_TRACE(moves);
        AiNode* leader = UnitAt(50, 50, kAI, kUnitClassLeader);
        AiNode* foe = ColonyAt(52, 50, kFoe);
        auto* attack = new MoveAttackGoal(2, leader, foe, 0);
        Goal* mission = attack->FindChildByRole(2);
        ASSERT_NE(mission, nullptr);
        AsUnit(leader->GetThing())->movesLeft = moves;
        attack->Execute(2);
        EXPECT_EQ(g_attacks.modes, (std::vector<int>{1}));
        EXPECT_EQ(g_attacks.plans, (std::vector<int>{2}));
        EXPECT_EQ(mission->state, moves > 0 ? kGoalInProgress : kGoalOutOfMoves);
        // A refused request leaves attackTurn alone, so the goal does not take the attack as made.
        EXPECT_EQ(attack->attackTurn, 0);
        g_attacks = AttackLog{};
        delete attack;
        ClearSituationTrees();
    }
}

// The plan's children of the force kinds after passes 1 to 4.
std::vector<int> ForceKindsMade(Goal* plan) {
    std::vector<int> kinds;
    for (Goal* c : plan->Children()) {
        const int k = c->Kind();
        if (k == kKindAttack || k == kKindMultiAttack || k == kKindMoveAttack) kinds.push_back(k);
    }
    return kinds;
}

class MasterPlanTest : public ForceGoalsTest {
  protected:
    // A colony strong enough to attack, with a free leader, whose force is
    // complete and stands at home.
    AiNode* ArmedColony(int x, int y) {
        AiNode* home = ColonyAt(x, y, kAI);
        AddSoldiers(home, 11);
        AiNode* garrison = UnitAt(x, y, kAI, kUnitClassLeader, home);
        UnitAt(x, y, kAI, kUnitClassLeader, home);  // free
        const int32_t counts[4] = {1, 0, 0, 0};
        // The first leader is tied to this force, which leaves the second free for an attack. The
        // state is set by hand, so the force counts as gathered without any pass having run.
        BuildForceGoal* force = NewBuildForce(13, counts, nullptr, 0, garrison);
        force->state = kGoalWaiting;
        plan_->AddChild(force);
        return home;
    }
    void Plan() {
        for (int pass = 1; pass <= 4; ++pass)
            plan_->Execute(pass);
    }
    void SetUp() override {
        ForceGoalsTest::SetUp();
        plan_ = NewCustomGoal(85);
        // TearDown deletes the plan through the list of top goals, so tests must not delete it.
        TopGoals().push_back(plan_);
    }
    Goal* plan_ = nullptr;
};

TEST_F(MasterPlanTest, ThreatNearAColonyIsAttacked) {
    AiNode* home = ArmedColony(100, 100);
    AiNode* foe = UnitAt(110, 100, kFoe, kUnitClassLeader);
    AddSoldiers(foe, 2);
    UnitAt(200, 200, kFoe, 3);  // far away
    Plan();
    Goal* threat = plan_->FindChildByRole(10);
    ASSERT_NE(threat, nullptr);
    auto* attack = dynamic_cast<AttackGoal*>(threat);
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->target, foe);
    EXPECT_EQ(attack->home, home);
    EXPECT_EQ(attack->acquire, 0);
    // The force is as strong as the threat: 2 soldiers.
    ASSERT_FALSE(attack->Children().empty());
    // 1 + 0 + 1 + 0 gives the strength of 2; the foe's leader is not counted in.
    EXPECT_EQ(CountsOf(attack->Children()[0]), (std::vector<int32_t>{1, 0, 1, 0}));
}

TEST_F(MasterPlanTest, AbilityKeyThreeAttacksNobody) {
    ArmedColony(100, 100);
    AiNode* foe = UnitAt(110, 100, kFoe, kUnitClassLeader);  // a threat
    AddSoldiers(foe, 2);
    ColonyAt(80, 100, kFoe);  // a target
    // A ship of level 0: no explorer's, but one that may attack.
    AsUnit(UnitAt(120, 130, kAI, kUnitClassShip)->GetThing())->level = 0;
    UnitAt(125, 130, kFoe, kUnitClassShip);  // and a foe's near it
    // The round without the ability comes first: it shows that the layout does offer attacks, so
    // an empty result in the second round is owed to the ability. The order matters, since the
    // ability is not taken away again.
    for (bool key3 : {false, true}) {
        SCOPED_TRACE(key3);
        if (key3) SetPlayerAbility(kAI, 0, 3, 0);
        const size_t before = plan_->Children().size();
        Plan();
        std::vector<int> made = ForceKindsMade(plan_);
        if (key3) {
            EXPECT_TRUE(made.empty());
            EXPECT_EQ(plan_->Children().size(), before);
        } else {
            EXPECT_FALSE(made.empty());
            EXPECT_NE(std::find(made.begin(), made.end(), kKindMoveAttack), made.end());
        }
        // Start again from the same plan without its new goals.
        for (Goal* c : plan_->Snapshot()) {
            const int k = c->Kind();
            if (k == kKindAttack || k == kKindMultiAttack || k == kKindMoveAttack) {
                // Taken out of the plan before deletion, so the plan keeps no dead pointer; the
                // loop walks a snapshot, so the removal does not disturb it.
                plan_->RemoveChild(c);
                delete c;
            }
        }
    }
}

TEST_F(ForceGoalsTest, ForceRecordsRoundTrip) {
    AiNode* home = ColonyAt(100, 100, kAI);
    AiNode* target = ColonyAt(80, 100, kFoe);
    auto* attack = new AttackGoal();
    attack->home = home;
    attack->target = target;
    attack->acquire = 1;
    auto* multi = new MultiAttackGoal();
    multi->home = home;
    multi->target = target;
    multi->totalStrength = 23;
    auto* defend = new DefendGoal();
    defend->home = home;
    defend->target = target;
    for (Goal* goal : std::vector<Goal*>{attack, multi, defend}) {
        SCOPED_TRACE(goal->Kind());
        goal->state = kGoalActive;
        std::vector<uint8_t> bytes = WriteTree(goal);
        Goal* back = ReadTree(bytes);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(WriteTree(back), bytes);
        auto* force = dynamic_cast<ForceGoal*>(back);
        ASSERT_NE(force, nullptr);
        EXPECT_EQ(force->home, home);
        EXPECT_EQ(force->target, target);
        delete back;
        delete goal;
    }
}

// A parent that records what its child told it.
class Listener : public Goal {
  public:
    int Kind() const override { return kKindExplorer; }
    void OnChildEvent(Goal*, int event) override { events.push_back(event); }
    std::vector<int> events;
};

TEST_F(ForceGoalsTest, DefendTellsDoneThenFailedAndCountsItsReactions) {
    AiNode* leader = UnitAt(50, 50, kAI, kUnitClassLeader);
    Listener parent;
    auto* defend = new DefendGoal();
    defend->state = kGoalActive;
    parent.AddChild(defend);
    Goal* move = NewMissionToPos(2, leader, kOrderMoveTo, PackTile(60, 60));
    defend->AddChild(move);
    const uint32_t before = AnomalyCount;
    // This single change makes the defend goal report twice, done and then failed, and adds one
    // anomaly. The counter outlives the test, so it is compared with its earlier value.
    move->SetState(kGoalDone);
    EXPECT_EQ(parent.events, (std::vector<int>{kGoalDone, kGoalFailed}));
    EXPECT_EQ(AnomalyCount, before + 1);
}

}  // namespace
}  // namespace vantor

namespace vantor {
namespace {

TEST_F(ForceGoalsTest, ForceWaitsForItsLeaderAndFailsWhenItIsGone) {
    AiNode* home = ColonyAt(100, 100, kAI);
    const int32_t counts[4] = {1, 0, 0, 0};
    BuildForceGoal* force = NewBuildForce(13, counts, home, 0, nullptr);
    // With no leader to be had, the force neither fails nor finishes: after three passes it is
    // still active and keeps its search child.
    for (int pass = 1; pass <= 3; ++pass)
        force->Execute(pass);
    EXPECT_EQ(force->state, kGoalActive);
    ASSERT_NE(force->FindChildByRole(1), nullptr);  // still seeking a leader
    delete force;
    // With a leader whose thing is gone, the force fails.
    auto* ghost = new AiMilitaryNode(777777, home);
    force = NewBuildForce(13, counts, home, 0, ghost);
    force->Execute(1);
    EXPECT_EQ(force->state, kGoalFailed);
    delete force;
}

}  // namespace
}  // namespace vantor

namespace vantor {
namespace {

TEST_F(ForceGoalsTest, MultiAttackTakesTheBestLeadersThenSetsOutTogether) {
    AiNode* home = ColonyAt(100, 100, kAI);
    AiNode* target = ColonyAt(80, 100, kFoe);
    const int32_t c = EstimateLeaderForce(home->Value());
    // These bounds keep the capacities valid: c - 1 stays above 0, and c + 5 is at most 204, which
    // fits the uint8_t skill.
    ASSERT_GT(c, 1);
    ASSERT_LT(c, 200);
    auto capacity = [](AiNode* leader, int n) {
        static_cast<Leader*>(leader->GetThing())->skills[2] = static_cast<uint8_t>(n);
    };
    AiNode* small = UnitAt(100, 100, kAI, kUnitClassLeader, home);
    capacity(small, c - 1);  // too small: ends the looking
    AiNode* first = UnitAt(100, 100, kAI, kUnitClassLeader, home);
    capacity(first, c + 5);
    AiNode* second = UnitAt(100, 100, kAI, kUnitClassLeader, home);
    capacity(second, c + 5);
    Listener parent;
    // A strength of 3 * c calls for three forces of one leader's size, one more than there are
    // fitting leaders.
    auto* multi = new MultiAttackGoal(8, 3 * c, target, home, 0);
    parent.AddChild(multi);
    std::vector<Goal*> forces = multi->Snapshot();
    ASSERT_EQ(forces.size(), 3u);
    // Of two equal leaders the later one in the colony is taken first.
    std::vector<AiNode*> leaders;
    for (Goal* f : forces)
        leaders.push_back(OrderGoalUnit(f));
    EXPECT_EQ(leaders, (std::vector<AiNode*>{first, second, nullptr}));
    // The third force has no leader although small is free, because c - 1 is below the c each
    // force needs.
    EXPECT_TRUE(static_cast<AiUnitNode*>(small)->IsFree());

    // Two forces gathered, the third still looking: nobody sets out.
    forces[0]->SetState(kGoalDone);
    forces[1]->SetState(kGoalDone);
    // The multi attack turns a gathered force's done into waiting while another force is still
    // unsettled.
    EXPECT_EQ(forces[0]->state, kGoalWaiting);
    EXPECT_EQ(multi->FindChildByRole(2), nullptr);
    // The third fails: the two gathered set out without it.
    forces[2]->SetState(kGoalFailed);
    EXPECT_EQ(multi->state, kGoalActive);
    // The failure of one force does not fail the whole; after this pass there is one move attack
    // for each gathered force.
    multi->Execute(2);
    int attacks = 0;
    for (Goal* child : multi->Children())
        attacks += child->Kind() == kKindMoveAttack ? 1 : 0;
    EXPECT_EQ(attacks, 2);
    EXPECT_EQ(forces[0]->state, kGoalConsumed);
    EXPECT_EQ(multi->home, nullptr);
    EXPECT_TRUE(parent.events.empty());
}

}  // namespace
}  // namespace vantor
