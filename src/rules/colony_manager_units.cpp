// The colony manager's unit actions: building units and leaders, spending
// leaders' skill points, disbanding a surplus soldier and investing in
// training.
#include <algorithm>
#include <cstdint>
#include <string>

#include "ai/ai_node.hpp"
#include "base/guard.hpp"
#include "objects/building.hpp"
#include "objects/building_placement.hpp"
#include "objects/colony.hpp"
#include "objects/colony_commands.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "objects/thing_pool.hpp"
#include "objects/type_tables.hpp"
#include "objects/unit_commands.hpp"
#include "objects/unit_levels.hpp"
#include "rules/colony_manager_model.hpp"
#include "rules/name_generators.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

// Holds all the bits of kBusy and two more, so a building that counts as busy is never taken for a
// free one.
constexpr int kNotFree = 0xF6;
constexpr int kBusy = 0xF0;
constexpr int kFederationAbility = 12;
constexpr uint32_t kDefaultPlace = 0xFFFFFFFFu;

GameData* Game() {
    return GetGameData();
}

int MaxUnitLevel() {
    return GetManagerState().native ? kMaxNativeBuildingLevel : kMaxBuildingLevel;
}

// The skill spending of a leader: s[0] the chosen value, s[1]..s[3] army
// size, speed and reputation; the points left.
int SpendPoints(int (&s)[4], int points) {
    static constexpr int kCost[4] = {5, 2, 3, 2};
    static constexpr int kWeight[4] = {5, 2, 30, 30};
    for (;;) {
        int pick = 0;
        int lowest = 10000;
        for (int i = 0; i < 4; ++i) {
            // The strict comparison gives a tie to the lower index.
            if (kWeight[i] * s[i] < lowest) {
                lowest = kWeight[i] * s[i];
                pick = i;
            }
        }
        // Spending stops when the chosen skill can't be paid for, even if a cheaper one could.
        // Each further round costs at least 2 points, so the loop ends.
        if (points < kCost[pick]) return points;
        points -= kCost[pick];
        ++s[pick];
    }
}

// Whether the owner is at its limit for the class.
bool AtUnitLimit(int unit_class) {
    const int player = GetManagerState().player;
    switch (unit_class) {
        case 0:
            return CountShips(player) >= GetShipLimit(player);
        case 1:
            return CountClass1Units(player) >= GetClass1UnitLimit(player);
        // Classes 3 to 5 are counted together against one military limit. Classes not named in
        // this switch are reported as below their limit.
        case 3:
        case 4:
        case 5:
            return CountPlayerMilitaryUnits(player) >= GetMilitaryUnitLimit(player);
        default:
            return false;
    }
}

// The last step of both recruiting paths. When the cost can't be met, it is reserved only if the
// caller allows expansion, and nothing is ordered.
int RecruitFromBuilding(int unit_class, ColonyBuildingNode* node, int level, int allow_expand) {
    ManagerState& s = GetManagerState();
    if (!CanAffordUnit(unit_class, level)) {
        if (allow_expand) ReserveUnitCost(unit_class, level);
        return 0;
    }
    PayUnitCost(unit_class, level);
    const int issued = IssueUnitBuild(unit_class, node, level);
    // Only an order that went out is counted, and the range test keeps a class outside the array
    // from writing past it.
    if (issued != 0 && unit_class >= 0 && unit_class < kManagerClasses) ++s.recruits[unit_class];
    return issued;
}

}  // namespace

int RecruitUnit(int unit_class, int level) {
    return RecruitUnitOfClass(unit_class, level, 1);
}

// Finds a building for the unit and recruits there, or prepares for a later try by ordering a
// building and reserving the cost. A level below 1 means the best level that can be afforded. With
// allow_expand 0 it neither builds nor reserves.
int RecruitUnitOfClass(int unit_class, int level, int allow_expand) {
    const ManagerState& s = GetManagerState();
    const int b = BuildingTypeForUnitClass(unit_class);
    if (b < 0) return 0;
    // 1, 2: no building to build it in.
    if ((unit_class == 0 && s.waterDocks == 0) || s.N[b] + s.Z[b] == 0)
        return allow_expand ? TryExpandBuildingType(b, -1000) : 0;
    // 3.
    if (level < 1) return RecruitBestUnitOfClass(unit_class, allow_expand);
    // 4: the first fitting building of the type.
    ColonyBuildingNode* found = nullptr;
    bool busy = false;
    for (ColonyBuildingNode* n = FindColonyBuilding(b, nullptr); n != nullptr;
         n = FindColonyBuilding(b, n)) {
        Building* building = n->GetBuilding();
        if (building == nullptr) continue;
        // A building at level 0 or with a busy flag is remembered, because it is a reason to wait
        // below instead of ordering another of the same type.
        if (building->level == 0 || (building->buildingFlags & kBusy) != 0) busy = true;
        if (building->level > 0 && building->level >= level &&
            (building->buildingFlags & kNotFree) == 0) {
            found = n;
            break;
        }
    }
    if (found != nullptr || !allow_expand)
        return found != nullptr ? RecruitFromBuilding(unit_class, found, level, allow_expand) : 0;
    // A busy or already planned building may serve later, so no second one is started.
    if (busy || FindPlannedBuilding(b, nullptr) != 0) return 0;
    const int issued = TryExpandBuildingType(b, -1000);
    // The cost is set aside even when the expansion was not issued. The return value speaks only
    // of the expansion, not of a unit.
    if (!CanAffordUnit(unit_class, level)) ReserveUnitCost(unit_class, level);
    return issued;
}

// Settles the affordable level and the best free building separately, then recruits at the lower
// of the two: level 4 affordable and a level 2 building give a level 2 unit.
int RecruitBestUnitOfClass(int unit_class, int allow_expand) {
    const int b = BuildingTypeForUnitClass(unit_class);
    int level = 0;
    // Runs down from the highest level and stops at the first that can be paid, so level ends as
    // the highest affordable one, or 0 if there is none.
    for (int l = MaxUnitLevel(); l >= 1 && level == 0; --l)
        if (CanAffordUnit(unit_class, l)) level = l;
    if (level == 0) {
        if (allow_expand) ReserveUnitCost(unit_class, 1);
        return 0;
    }
    ColonyBuildingNode* best = nullptr;
    int best_level = 0;
    bool standing = false;
    for (ColonyBuildingNode* n = FindColonyBuilding(b, nullptr); n != nullptr;
         n = FindColonyBuilding(b, n)) {
        Building* building = n->GetBuilding();
        if (building == nullptr) continue;
        // Any building not ordered demolished counts as standing, including one that is busy or at
        // level 0. If none of them is free, the method waits instead of expanding.
        if ((building->buildingFlags & kBuildingDemolishOrdered) == 0) standing = true;
        if (building->level > best_level && (building->buildingFlags & kNotFree) == 0) {
            best = n;
            best_level = building->level;
        }
    }
    if (best != nullptr || !allow_expand)
        return best != nullptr ? RecruitFromBuilding(unit_class, best, std::min(level, best_level),
                                                     allow_expand)
                               : 0;
    if (standing || FindPlannedBuilding(b, nullptr) != 0) return 0;
    const int issued = TryExpandBuildingType(b, -1000);
    if (!CanAffordUnit(unit_class, level)) ReserveUnitCost(unit_class, level);
    return issued;
}

// Sends the order for a unit or leader and returns 1 only if it was taken. Both kinds are
// requested in two steps, mode 1 and then mode 2, and the second is sent only after the first
// returned 0.
int IssueUnitBuild(int unit_class, ColonyBuildingNode* node, int level) {
    const ManagerState& s = GetManagerState();
    Building* building = node != nullptr ? node->GetBuilding() : nullptr;
    if (building == nullptr) return 0;
    // Units of class 0 are ordered without a colony as their container; the others go into the
    // managed colony.
    const int32_t container = unit_class == 0 ? -1 : s.colonyId;
    if (unit_class == kUnitClassLeader) {
        const PlayerState* state = GetPlayerState(s.player);
        const int leader_level = state != nullptr ? state->classLevels[kLeaderTrack] : 0;
        // Skill points grow with the leader track and the unit level: track level 3 and unit level
        // 2 give 6 + 16 = 22, or 6 + 32 = 38 for a native player.
        const int points = 2 * leader_level + level * (s.native ? 16 : 8);
        std::string name;
        PickLeaderName(&name, s.player);
        const bool native_ai = s.computer && s.native;
        const int skill1 = native_ai ? 4 : 3;
        const int skill2 = native_ai ? 8 : 5;
        for (int mode = 1; mode <= 2; ++mode) {
            const int result = Game()->RequestRecruitLeader(
                mode, nullptr, s.player, building->GetId(), level, kDefaultPlace, container, skill1,
                skill2, 0, 0, 0, points, name.c_str());
            // Mode 1 reports an obstacle with a nonzero value, while mode 2 reports failure with
            // -1, so the two results need different tests.
            if (mode == 1 && result != 0) return 0;
            if (mode == 2) return result != -1 ? 1 : 0;
        }
        return 0;
    }
    std::string reason;
    if (Game()->RequestBuildUnit(1, &reason, s.player, building->GetId(), unit_class, level,
                                 kDefaultPlace, container) == 0) {
        const int id = Game()->RequestBuildUnit(2, &reason, s.player, building->GetId(), unit_class,
                                                level, kDefaultPlace, container);
        return id != -1 ? 1 : 0;
    }
    const int b = BuildingTypeForUnitClass(unit_class);
    // When the request was refused and the owner is at its limit, the building type is enlarged,
    // provided Z and U are both 0 for it. An upgrade is tried first and an expansion only if that
    // yields nothing. The result stays 0, since no unit was ordered.
    if (AtUnitLimit(unit_class) && s.Z[b] == 0 && s.U[b] == 0) {
        if (UpgradeBestBuilding(b, 0, 0) == 0) ExpandBuildingType(b, 0, -1000);
    }
    return 0;
}

// Looks through the free military units of the player's colonies and marks the one of lowest value
// for removal. The unit is only flagged here, not deleted.
int DisbandWeakestSoldier(int limit) {
    ManagerState& s = GetManagerState();
    Unit* weakest = nullptr;
    // Starting from the limit makes it exclusive: with a limit of 50, a unit worth 50 stays. Among
    // equal values the first one found is kept.
    int32_t lowest = limit;
    for (AiNode* colony = OwnAiTree().FirstChild(); colony != nullptr;
         colony = colony->NextSibling()) {
        if (AsColony(colony->GetThing()) == nullptr) continue;
        for (AiNode* n = colony->FirstChild(); n != nullptr; n = n->NextSibling()) {
            // The class test must come before the cast, since a colony's child nodes need not be
            // units.
            if (!n->IsA(&AiUnitNode::kClass)) continue;
            auto* unit_node = static_cast<AiUnitNode*>(n);
            Unit* unit = AsUnit(n->GetThing());
            // Skipping units already marked lets a repeated call choose the next weakest instead
            // of the same one.
            if (unit == nullptr || unit->owner != s.player || unit->unitClass < 3 ||
                unit->unitClass > 5 || !unit_node->IsFree() || (unit->unitFlags & kUnitRemove) != 0)
                continue;
            const int32_t value = n->Value();
            if (value < lowest) {
                lowest = value;
                weakest = unit;
            }
        }
    }
    if (weakest == nullptr) {
        s.fortsAtStart = 0;
        return 0;
    }
    weakest->unitFlags |= kUnitRemove;
    --s.fortsAtStart;
    return 1;
}

// Spends the leader's free points, held in skills[0], and sends the new values in one command. The
// first skill enters the reckoning with 3 added and is sent in that form.
int AutoSpendLeaderPoints(Leader* leader) {
    if (leader == nullptr) return 0;
    int s[4] = {leader->skills[1] + 3, leader->skills[2], leader->skills[3], leader->skills[4]};
    const int points = leader->skills[0];
    const int left = SpendPoints(s, points);
    // If no skill could be raised the values are unchanged, so no command is sent.
    if (left == points) return 0;
    Game()->RequestSetLeaderSkills(2, nullptr, leader->GetId(), left, s[0], s[1], s[2], s[3]);
    return 1;
}

// Foretells s[1] by running the same spending as AutoSpendLeaderPoints on a local array. Note the
// order of the parameters: skill1 comes first. With skill1 0, skill0 3 and 10 points the result is
// 2.
int EstimateLeaderSkill(int skill1, int skill0, int points) {
    int s[4] = {skill0, skill1, 0, 0};
    SpendPoints(s, points);
    return s[1];
}

// Returns -1 when there is no further level to pay for: class 4 for a native nation, a track at
// level 9 or above, or a class outside 3 to 6 as used here.
int32_t GetNextLevelCost(int first_track, int player, int unit_class) {
    if (unit_class == 4 && GetPlayerNationType(player) == kNativeNationType) return -1;
    if (unit_class == kUnitClassLeader) {
        return GetTrackLevel(player, kLeaderTrack) < 9 ? GetNextLeaderLevelCost(player, unit_class)
                                                       : -1;
    }
    if (unit_class < 3 || unit_class > 5) return -1;
    // Classes 3 to 5 take tracks 0 to 2 in the first set and 3 to 5 in the second, so class 4 is
    // track 1 or track 4. InvestInTraining uses the same formula and must stay in step.
    const int track = (first_track ? 0 : 3) + unit_class - 3;
    if (GetTrackLevel(player, track) >= 9) return -1;
    return first_track ? GetNextClassLevelCostA(player, unit_class)
                       : GetNextClassLevelCostB(player, unit_class);
}

// Puts the budget into the one training step with the least left to pay. Without an academy in the
// colony nothing is sent.
int InvestInTraining(int64_t budget) {
    ManagerState& s = GetManagerState();
    ColonyBuildingNode* node = FindColonyBuilding(kAcademy, nullptr);
    Building* academy = node != nullptr ? node->GetBuilding() : nullptr;
    if (academy == nullptr) return 0;
    struct Step {
        int first;
        int unitClass;
    };
    // The order settles ties: a later step replaces the chosen one only when it is strictly
    // cheaper.
    static constexpr Step kOrder[] = {{1, 4}, {0, 5}, {1, 5}, {0, 3}, {1, 3}, {0, 4}, {1, 6}};
    int chosen = -1;
    int64_t cheapest = 0;
    for (const Step& step : kOrder) {
        const int32_t cost = GetNextLevelCost(step.first, s.player, step.unitClass);
        if (cost < 0) continue;
        int64_t invested = 0;
        if (step.unitClass == kUnitClassLeader) {
            invested = GetLeaderClassPoints(s.player, step.unitClass);
        } else {
            invested = step.first ? GetClassPointsA(s.player, step.unitClass)
                                  : GetClassPointsB(s.player, step.unitClass);
        }
        // What was paid in before counts: a cost of 200 with 150 invested leaves 50 and beats an
        // untouched step of 80. Steps with nothing left to pay are passed over.
        const int64_t remaining = cost - invested;
        if (remaining <= 0) continue;
        if (chosen < 0 || remaining < cheapest) {
            cheapest = remaining;
            chosen = step.unitClass == kUnitClassLeader ? kLeaderTrack
                                                        : (step.first ? 0 : 3) + step.unitClass - 3;
        }
    }
    // A budget below the remaining cost is paid in as a part: 120 remaining and a budget of 50
    // send 50. With no step chosen, cheapest is still 0 and the test below ends the call.
    const int64_t amount = std::min(cheapest, budget);
    if (chosen < 0 || amount <= 0) return 0;
    TrainingState state;
    // Only the chosen track is filled in; the other entries of the state keep their defaults.
    state.states[chosen] = 0;
    state.amounts[chosen] = static_cast<int32_t>(std::min<int64_t>(amount, INT32_MAX));
    Game()->SendTrainingStateCommand(s.player, academy->GetId(), state);
    s.trained = true;
    return 1;
}

// The ability lookup gives a negative value when the player lacks it, so an index of 0 already
// counts as having it.
bool IsFederatedNativeNation(int player) {
    return GetPlayerNationType(player) == kNativeNationType &&
           FindPlayerAbility(player, kFederationAbility) >= 0;
}

}  // namespace vantor
