// The computer-player turn driver: loads the player's goal trees, runs
// planning passes until a pass changes nothing, hands the colonies to the
// colony manager, writes the goal trees into command 33 and ends. One step
// per call; the unit orders walk between the steps.
#include "ai/ai_turn.hpp"

#include <string>

#include "ai/ai_context.hpp"
#include "ai/ai_driver.hpp"
#include "ai/ai_stream.hpp"
#include "ai/computer_players.hpp"
#include "ai/goal.hpp"
#include "ai/goal_kinds.hpp"
#include "ai/situation.hpp"
#include "base/format.hpp"
#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/building_placement.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/landmarks.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "rules/colony_manager.hpp"
#include "rules/colony_manager_model.hpp"
#include "rules/name_generators.hpp"
#include "rules/players.hpp"

namespace vantor {

namespace {

// The progress of one player's turn. The phase goes from idle to planning, colonies, finishing and
// back to idle; LoadAI and ResetAI put all fields back to these defaults.
struct Driver {
    int phase = kAIPhaseIdle;
    int passes = 0;
    // The settling watch.
    int32_t calls = 0;
    // A node of the own tree, kept only to be compared with the next moving unit. It is not read
    // through, and EndAI drops it together with the tree.
    AiNode* watched = nullptr;
    uint32_t watchedTile = 0;
    int32_t stuck = 0;
};

// One driver and one state serve all the slots, so a single computer player can be planning at a
// time; LoadAI chooses which.
Driver g_driver;
AIState g_state;
AIStepHook g_step_hook = nullptr;

bool IsSlot(int player) {
    return player >= 0 && player < kPlayerSlots;
}

// Whether planning must wait for this unit. Most orders count only while the unit moves. An
// explorer standing still with moves left also counts, so that it can be given a new way, but only
// for 16 calls (replanCount 0 to 15); moving sets the count back to 0.
bool UnitStillMoving(AiUnitNode* node) {
    const int32_t order = ControllingOrder(node);
    if (order == 0) return false;
    Thing* thing = node->GetThing();
    Unit* unit = AsUnit(thing);
    if (unit == nullptr) return false;
    const bool moving = unit->IsMoving() != 0;
    if (order < kOrderExploreDiscover || order > kOrderExploreAround) return moving;
    if (moving) {
        node->replanCount = 0;
        return true;
    }
    if (unit->movesLeft <= 0) return false;
    if (node->replanCount > 15) return false;
    // ReplanBlockedUnit adds to the same count, so waiting here also uses up the tries it allows.
    ++node->replanCount;
    return true;
}

}  // namespace

AIState& GetAIState() {
    return g_state;
}

int AICurrentPlayer() {
    return g_state.player;
}

bool IsNativeAIPlayer() {
    return GetPlayerNationType(g_state.player) == 5;
}

bool AIHasAbility(int key) {
    // An answer of 0 is a hit; only a negative one means the player lacks the ability.
    return FindPlayerAbility(g_state.player, key) >= 0;
}

bool IsFederatedNativeAIPlayer() {
    return IsFederatedNativeNation(g_state.player);
}

int BuildingDistanceFor(int player, int level) {
    return MaxBuildingDistForLevel(player, level);
}

// Turns a level into skill points for EstimateLeaderSkill. With leader level 3 and level 2 a
// native player gets 6 + 32 = 38 points, another player 6 + 16 = 22. Without a player state the
// leader level counts as 0.
int32_t EstimateLeaderForce(int level) {
    const bool native = IsNativeAIPlayer();
    const PlayerState* state = GetPlayerState(g_state.player);
    const int leader_level = state != nullptr ? state->classLevels[6] : 0;
    const int points = 2 * leader_level + level * (native ? 16 : 8);
    return native ? EstimateLeaderSkill(8, 4, points) : EstimateLeaderSkill(5, 3, points);
}

// --- the driver ---

void LoadAI(int player) {
    if (!IsSlot(player) || !IsComputerPlayer(player)) return;
    // Goals left from an unfinished turn go first, then their nodes.
    DeleteTopGoals();
    ClearSituationTrees();
    g_state.player = player;
    g_state.reserved1 = 0;
    g_driver = Driver{};
    // The trees must stand before the goals are read: the stream names nodes by reference, and a
    // reference whose node is not found reads as broken.
    BuildSituationTrees(player, 0);
    if (const AIStateBuffer* buffer = GetAIStateBuffer(player)) LoadGoalTrees(*buffer);
}

// Works on the player LoadAI chose, not on its argument, so LoadAI has to come first. The watched
// tile needs no reset: it is compared only once a watched node is set.
void StartAITurn(int) {
    g_driver.passes = 0;
    g_driver.calls = 0;
    g_driver.watched = nullptr;
    g_driver.stuck = 0;
    CreateTopGoals();
    g_driver.phase = kAIPhasePlanning;
}

void SetAIStepHook(AIStepHook hook) {
    g_step_hook = hook;
}

namespace {

void StepPhase(int player) {
    switch (g_driver.phase) {
        case kAIPhaseIdle:
            return;
        case kAIPhasePlanning: {
            if (!AreUnitsSettled()) return;
            if (g_driver.passes == 0) RefreshRings();
            // Counted before the limit is tested. At the limit no pass runs and the turn moves on,
            // even if the last pass still changed something.
            const int n = g_driver.passes++;
            if (n < kMostPlanningPasses && RunPlanningPass(n + 1) != 0) return;
            g_driver.phase = kAIPhaseColonies;
            return;
        }
        case kAIPhaseColonies:
            RunColonyPhase();
            g_driver.phase = kAIPhaseFinishing;
            return;
        default:
            // The command has to be written before EndAI, which deletes the goals it stores.
            SendAIStateCommand(g_state.player);
            EndAI(player);
            g_driver.phase = kAIPhaseIdle;
            return;
    }
}

}  // namespace

int StepAI(int player) {
    // Only the player whose driver runs steps it (a driver left running by
    // an unfinished turn never acts for another player).
    if (g_driver.phase == kAIPhaseIdle || player != g_state.player) return 0;
    // The early return lies above this call, so the hook's 1 and 0 come in pairs.
    if (g_step_hook != nullptr) g_step_hook(1);
    StepPhase(player);
    if (g_step_hook != nullptr) g_step_hook(0);
    return 0;
}

void EndAI(int player) {
    if (!IsSlot(player) || !IsComputerPlayer(player)) return;
    // Goals go before nodes, since deleting a goal also releases the unit node it holds.
    DeleteTopGoals();
    ClearSituationTrees();
    g_driver.watched = nullptr;
}

int GetAIPhase(int player) {
    // The driver knows only the loaded player; for any other player the answer is idle.
    return player == g_state.player ? g_driver.phase : kAIPhaseIdle;
}

int AIPassCount() {
    // Can reach kMostPlanningPasses + 1, because the step that meets the limit is counted too.
    return g_driver.passes;
}

void ResetAI() {
    ClearAIStateBuffers();
    DeleteTopGoals();
    ClearSituationTrees();
    g_state.player = 0;
    g_state.reserved1 = 0;
    g_driver = Driver{};
}

// True when no own unit with a goal is still moving, or when the watch gives up on one that stays
// on its tile. The answer is asked for before each planning pass, so one stuck unit would
// otherwise hold up the turn for good.
bool AreUnitsSettled() {
    AiUnitNode* moving = nullptr;
    for (AiNode* n = OwnAiTree().FirstChild(); n != nullptr; n = n->NextSibling()) {
        if (!n->IsA(&AiUnitNode::kClass)) continue;
        auto* unit = static_cast<AiUnitNode*>(n);
        if (unit->goal != nullptr && UnitStillMoving(unit)) {
            moving = unit;
            break;
        }
    }
    if (moving == nullptr) return true;
    // Only every tenth call that finds a moving unit looks at its tile. For a unit that never
    // leaves it, call 1 starts the watch, calls 11 to 61 raise stuck to 6, and call 61 lets
    // planning go on.
    if (g_driver.calls++ % 10 != 0) return false;
    const uint32_t tile = moving->TilePos();
    if (moving == g_driver.watched) {
        if (tile == g_driver.watchedTile) {
            ++g_driver.stuck;
        } else {
            g_driver.watchedTile = tile;
        }
    } else {
        g_driver.watched = moving;
        g_driver.watchedTile = tile;
        g_driver.stuck = 0;
    }
    if (g_driver.stuck <= 5) return false;
    CountAnomaly();
    if (g_driver.passes > 10) {
        // After more than ten passes the unit also loses its moves, so that an explorer standing
        // still no longer counts as moving.
        if (Unit* unit = AsUnit(moving->GetThing())) unit->movesLeft = 0;
    }
    return true;
}

// One round of planning: goals post requests, the requests are given units, and the goals carry
// out their orders. A nonzero answer means something changed and asks StepPhase for another pass.
int RunPlanningPass(int pass) {
    int answer = 0;
    if (pass == 1) answer |= CleanUpTopGoals();
    // Units have walked since the last pass and may have entered or left a container. Pass 1 can
    // skip this, as LoadAI has just built the trees.
    if (pass > 1) MoveNodesToContainers();
    answer |= StartTopGoalPass();
    ClearRequestQueue();
    PostTopGoalRequests();
    answer |= DispatchRequests(GetRequestQueue()) ? 1 : 0;
    answer |= ExecuteTopGoals(pass);
    if (answer != 0) {
        MoveNodesToContainers();
        BuildSituationTrees(g_state.player, 1);
    }
    // The clean-up runs whatever the answer is, and goals it removes also call for another pass.
    return answer | CleanUpTopGoals();
}

namespace {

// Repeats the manager on one colony until it reports no more work. Running into the pass limit
// counts as an anomaly, but the turn goes on.
void RunManagerFor(Colony* colony, AiNode* best, AiNode* node, int32_t* counts,
                   int32_t (*values)[kManagerRequestLevels]) {
    for (int pass = 1; pass <= kManagerPassLimit; ++pass) {
        if (Autocolony(nullptr, colony, best, node, counts, values, pass) == 0) return;
    }
    CountAnomaly();
}

void CollectColonyRequests(AiNode* node, bool all_classes, int32_t* counts,
                           int32_t (*values)[kManagerRequestLevels]) {
    for (RequestGoal* r : GetRequestQueue().requests) {
        if (r->IsUrgent() == 0 || r->scope != kScopeColony || r->target != node ||
            r->RequestCategory() != 3)
            continue;
        const int c = r->unitClass;
        if (c < 0 || c >= kManagerRequestClasses) continue;
        if (!all_classes && c != 1) continue;
        // Only the first kManagerRequestLevels values of a class are kept, while the count goes on
        // rising: it tells the number of requests, not of stored values.
        if (counts[c] < kManagerRequestLevels) values[c][counts[c]] = r->minimumValue;
        ++counts[c];
    }
}

}  // namespace

void RunColonyPhase() {
    std::vector<AiNode*> colonies;
    AiNode* best = nullptr;
    // With a start of 1 and a strict comparison a level 1 colony is never the best, and best stays
    // null if there is no larger one. Among equals the first wins: levels 1, 3, 3 choose the
    // second colony.
    int best_level = 1;
    for (AiNode* n = OwnAiTree().FirstChild(); n != nullptr; n = n->NextSibling()) {
        Thing* thing = n->GetThing();
        if (!IsColonyNode(n) || thing == nullptr || thing->kind != kKindColony) continue;
        colonies.push_back(n);
        if (thing->GetLevel() > best_level) {
            best_level = thing->GetLevel();
            best = n;
        }
    }
    // Colonies up to level 1 go first and see only requests of class 1; larger ones follow and see
    // all classes. The level is read anew in each sweep, so a colony that grows past 1 in the
    // first is run again in the second.
    for (int sweep = 1; sweep <= 2; ++sweep) {
        for (AiNode* node : colonies) {
            // Looked up again: the manager of an earlier colony may have
            // changed the things.
            Colony* colony = AsColony(node->GetThing());
            if (colony == nullptr) {
                CountAnomaly();
                continue;
            }
            const bool small = colony->GetLevel() <= 1;
            if ((sweep == 1) != small) continue;
            int32_t counts[kManagerRequestClasses] = {};
            int32_t values[kManagerRequestClasses][kManagerRequestLevels] = {};
            CollectColonyRequests(node, sweep == 2, counts, values);
            RunManagerFor(colony, best, node, counts, values);
        }
    }
}

int ReplanBlockedUnit(int32_t unit_id) {
    AiNode* node = FindAiNodeById(&OwnAiTree(), unit_id);
    if (node == nullptr || !node->IsA(&AiUnitNode::kClass)) return 0;
    auto* unit = static_cast<AiUnitNode*>(node);
    // The unit is known but has used up its tries: the answer is still 1, without another
    // scouting. Answer 0 is for ids that are not an own unit node.
    if (unit->replanCount >= 5) return 1;
    ++unit->replanCount;
    if (auto* mission = dynamic_cast<MissionGoal*>(unit->goal)) mission->Rescout();
    return 1;
}

int BattleAIWantsRetreat(int) {
    return 0;
}

// --- naming a landmark ---

void AINameLandmark(int index) {
    const Landmark* landmark = GetLandmark(index);
    GameData* game = GetGameData();
    if (landmark == nullptr || game == nullptr) return;
    // The player the discovery was made for (its turn is being played).
    const int player = GetCurrentPlayer();
    std::string name;
    uint32_t key = 0;
    // The text keys do not follow the type numbers, so each type has to set its name and its key
    // together.
    switch (landmark->type) {
        case 1:
            PickMountainRangeName(&name, player);
            key = StringKey("AI03");
            break;
        case 2:
            PickPeakName(&name, player);
            key = StringKey("AI02");
            break;
        case 3:
            PickRegionName(&name, player);
            key = StringKey("AI04");
            break;
        case 4:
            PickRiverName(&name, player);
            key = StringKey("AI01");
            break;
        default:
            CountAnomaly();
            return;
    }
    if (name.empty()) {
        CountAnomaly();
        return;
    }
    char text[100];
    FormatText(text, sizeof text, GetString(key), name.c_str());
    // A text that comes out empty sends no command and, unlike an empty name, counts no anomaly.
    if (text[0] == '\0') return;
    game->SendNameLandmarkCommand(player, 0, index, text);
}

}  // namespace vantor
