// The colony manager's decision procedure: every call surveys the colony
// again and walks a fixed list of rules; the first rule whose action is
// issued ends the call with 1 (call again), and a call in which no rule
// acts ends the run (0).
#include "rules/colony_manager.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "base/guard.hpp"
#include "base/heartbeat.hpp"
#include "objects/building_placement.hpp"
#include "objects/colony.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "rules/colony_manager_model.hpp"
#include "rules/game_header.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

// Passed as the minimum site score by rules that set no limit of their own; BuildNewBuilding still
// applies its floor of -80 or -50.
constexpr int kNoScore = -1000;
constexpr int kTavern = 9;
constexpr int kWorkshop = 6;
constexpr int kFortAbility = 7;
constexpr int kShipAbility = 10;

// The wishes of a computer owner's goals: the per-class request counters
// and wanted levels the caller passed.
struct Requests {
    // Both pointers refer to the caller's arrays, indexed by unit class, so changes made in one
    // pass are still there in the next.
    int32_t* count;
    int32_t (*levels)[kManagerRequestLevels];
};

// Fort thresholds T0..T5 (D must exceed them).
struct FortThresholds {
    // t[0] to t[3] stand for the first to fourth fort, t[3] also for the first academy; t[4] and
    // t[5] are compared with forts and academies together.
    int t[6];
};
constexpr FortThresholds kNationForts = {{25, 210, 250, 340, 390, 410}};
// The ability lowers just the second and third thresholds, 210 to 130 and 250 to 210.
constexpr FortThresholds kNationFortsAbility = {{25, 130, 210, 340, 390, 410}};
constexpr FortThresholds kNativeForts = {{25, 76, 101, 120, 135, 150}};

bool HasAbility(int key) {
    return FindPlayerAbility(GetManagerState().player, key) >= 0;
}

// --- rules 3 to 12: the computer owner's wishes ---

void RuleLeaderAndClass1(Requests r, AiNode* best, AiNode* own) {
    // Adjusts counters without issuing anything; the recruiting itself happens later in
    // RuleUnitRequests.
    const ManagerState& s = GetManagerState();
    if (r.count[6] == 0 && s.leaderSkills < s.soldierTotal) {
        r.count[6] = 1;
        r.levels[6][0] = 0;
    }
    if (s.unitsByClass[1] < 8 && (s.N[kTavern] > 0 || best == nullptr || best == own)) {
        r.count[1] = 1;
        r.levels[1][0] = 0;
    }
    // Comes last so that it overrules the request above and the goals' wish: with D = 200 the cap
    // is 7, so an eighth unit of the class already cancels it, as does any D below 75.
    if (s.D / 100 + 5 < s.unitsByClass[1] || s.D < 75) r.count[1] = 0;
}

int RuleCentre() {
    const ManagerState& s = GetManagerState();
    if (s.L < 2 && BuildCityCentreLevel(0) != 0) return 1;
    // With L at 2 the highest level that may be raised is 1, so this lifts a level 1 fort to level
    // 2.
    if (s.native && s.L == 2 && s.N[kAcademy] > 0 && UpgradeBestBuilding(kFort, 0, 0) != 0)
        return 1;
    return 0;
}

void RuleClass2(Requests r) {
    // Other nations keep the goals' wish once D reaches 210; for the native nation the wish is cut
    // to what army and population bear.
    const ManagerState& s = GetManagerState();
    if (!s.native) {
        if (s.D < 210) r.count[2] = 0;
        return;
    }
    if (r.count[2] > 0 && s.military < s.militaryLimit) {
        // Worked in 64 bits. With military 300, c2 = 1 and 3 colonies the first term is 300 / 5 /
        // 20 = 3; P = 25000 gives 2 - 1 = 1, so one unit is wanted.
        const int64_t c2 = s.unitsByClass[2];
        const int64_t colonies = s.colonies;
        const int64_t wanted = std::min<int64_t>(
            (s.military / (c2 + colonies + 1)) / (5 * colonies + 5), s.P / 10000 - c2);
        r.count[2] = static_cast<int32_t>(std::clamp<int64_t>(wanted, INT32_MIN, INT32_MAX));
    }
    // The population term goes negative when there are more units than P / 10000, and such a count
    // is brought back to 0.
    if (s.D < 120 || r.count[2] < 0) r.count[2] = 0;
}

void RuleGarrison(Requests r, int pass) {
    const ManagerState& s = GetManagerState();
    if (s.native) r.count[4] = 0;  // rule 8
    const int difficulty = GetGameSettings().difficulty;
    // At difficulty 2 the garrison counts as full from 13 soldiers on; without a fort nothing is
    // requested.
    if (s.soldierTotal >= 4 * difficulty + 5 || s.N[kFort] == 0 || s.D <= 40) return;
    int cls = 3;
    if (s.native) {
        // The class changes with the pass, so a run spreads its requests: passes 1, 2, 3 ask for
        // 5, 3, 5 here and for 4, 5, 3 in the other branch.
        cls = pass % 2 == 0 ? 3 : 5;
    } else {
        static constexpr int kByPass[3] = {3, 4, 5};
        cls = kByPass[pass % 3];
    }
    // A wish the goals already made keeps its size. Entry 0 is the level read for the last unit of
    // a count, and 0 there means no particular level.
    if (r.count[cls] == 0) r.count[cls] = 1;
    r.levels[cls][0] = 0;
}

void RuleSoldierBalance(Requests r) {
    const ManagerState& s = GetManagerState();
    const auto drop_against = [&](int cls, int other) {
        // Drops a class that has more than one and a half times the soldiers of the other: 10
        // against 6 is dropped (18 < 20), 10 against 7 is not (21 > 20), and 0 against 0 stays. It
        // runs after RuleGarrison and can cancel that request.
        if (3 * s.soldiers[other] < 2 * s.soldiers[cls]) r.count[cls] = 0;
    };
    if (s.native) {
        drop_against(5, 3);
        drop_against(3, 5);
        return;
    }
    drop_against(3, 5);
    drop_against(3, 4);
    drop_against(5, 3);
    drop_against(5, 4);
    drop_against(4, 3);
    drop_against(4, 5);
}

int RuleMilitaryLimit(Requests r) {
    const ManagerState& s = GetManagerState();
    if (s.military < s.militaryLimit) return 0;
    // At the limit the soldier wishes are cleared even when no soldier can be disbanded.
    r.count[3] = r.count[4] = r.count[5] = 0;
    if (s.minFortLevel > 1 && s.fortsAtStart > 0 && DisbandWeakestSoldier(s.minFortLevel) != 0)
        return 1;
    return 0;
}

void RuleShips(Requests r) {
    const ManagerState& s = GetManagerState();
    const int ships = s.unitsByClass[0];
    // This is the average level of the docks, not their number.
    const int docks = GetAverageBuildingLevel(kDock);
    const auto request = [&] {
        r.count[0] = 1;
        r.levels[0][0] = 0;
    };
    if (s.native) {
        if (s.D > 190 && r.count[0] == 0 && ships < 6 && docks == 2) request();
    } else {
        if (s.D > 330 && r.count[0] == 0 && ships < 5 && docks > 1) request();
        // The ability allows a ship from a lower D and a sixth one, where the rule above stops at
        // five.
        if (s.D > 260 && HasAbility(kShipAbility) && r.count[0] == 0 && ships < 6 && docks > 1)
            request();
    }
    // Applied last, so it also cancels ships the goals asked for when there are more than 6 or the
    // docks average below level 2.
    if (ships > 6 || docks < 2) r.count[0] = 0;
}

int ComputerRules(Requests r, AiNode* best, AiNode* own, int pass) {
    // Rules 4, 5, 7 to 10 and 12 trim or raise the counters, while 3, 6 and 11 may issue an
    // action. An early return skips the remaining trimming, which does no harm because Autocolony
    // then skips recruiting in that pass too.
    const ManagerState& s = GetManagerState();
    // 3: supply from the best colony.
    if (pass == 1 && s.D < 200 && best != nullptr && best != own &&
        RequestSupplyFromColony(best) != 0)
        return 1;
    RuleLeaderAndClass1(r, best, own);        // 4, 5
    if (RuleCentre() != 0) return 1;          // 6
    RuleClass2(r);                            // 7
    RuleGarrison(r, pass);                    // 8, 9
    RuleSoldierBalance(r);                    // 10
    if (RuleMilitaryLimit(r) != 0) return 1;  // 11
    RuleShips(r);                             // 12
    return 0;
}

// --- rules 13 to 15: every owner ---

}  // namespace

int ApplyFortRules(AiNode* best) {
    const ManagerState& s = GetManagerState();
    const FortThresholds& t =
        s.native ? kNativeForts : (HasAbility(kFortAbility) ? kNationFortsAbility : kNationForts);
    // Sites counted in Z are added to standing forts, so the same fort is not asked for twice.
    const int f = s.N[kFort] + s.Z[kFort];
    const int g = f + s.N[kAcademy] + s.Z[kAcademy];
    if ((best != nullptr || s.D > t.t[0]) && f == 0) return ExpandBuildingType(kFort, 0, kNoScore);
    // Returns even when nothing was issued, so the later fort rules and the academy wait until
    // this fort is counted. With the plain thresholds, D = 260 and f = 2 this line is passed over
    // and the next one asks for the third.
    if (s.D > t.t[1] && f < 2) return BuildWithClearing(kFort);
    if (s.D > t.t[2] && f < 3) return BuildWithClearing(kFort);
    if ((!s.firstColony || s.native) && s.D > t.t[3] && f < 4) return BuildWithClearing(kFort);
    // Unlike the rules above, a failure here falls through, which lets the academy rule below
    // still be tried.
    if (s.D > t.t[4] && g < 5 && BuildWithClearing(kFort) != 0) return 1;
    if (s.D > t.t[5] && g < 6 && BuildWithClearing(kFort) != 0) return 1;
    if (s.D > t.t[3] && s.N[kAcademy] + s.Z[kAcademy] == 0) return BuildWithClearing(kAcademy);
    return 0;
}

namespace {

int RuleUnitRequests(Requests r) {
    const ManagerState& s = GetManagerState();
    // Highest priority first: class 2 is served before 6, and class 4 last.
    static constexpr int kBuildOrder[kManagerRequestClasses] = {2, 6, 1, 0, 3, 5, 4};
    // P = 25000 gives 2 attempts, or 8 for the native nation; a small colony still gets one.
    const int64_t attempts = std::max<int64_t>(1, s.P / (s.native ? 3000 : 10000));
    for (int64_t attempt = 0; attempt < attempts; ++attempt) {
        int cls = -1;
        for (int c : kBuildOrder) {
            if (r.count[c] > 0) {
                cls = c;
                break;
            }
        }
        if (cls < 0) continue;
        // Counted down before recruiting, so a refused wish is used up and the next attempt moves
        // on. The new value picks the level: a count of 3 reads entry 2 first, and a count above
        // kManagerRequestLevels falls back to level 0.
        const int32_t counter = --r.count[cls];
        int level = counter >= 0 && counter < kManagerRequestLevels ? r.levels[cls][counter] : 0;
        if (level < 1 || level > 4) level = 0;
        // Class 1 is exempt from the D threshold; the other classes lose their wish here without
        // recruiting when D is too low.
        if ((cls == 1 || s.D > (s.native ? 50 : 150)) && RecruitUnit(cls, level) != 0) return 1;
    }
    return 0;
}

// 15.14: the shortages, most pressing first.
int RuleShortages() {
    const ManagerState& s = GetManagerState();
    for (int rank = 0; rank < 3; ++rank) {
        int64_t amount = 0;
        const int g = RankGoodsShortage(rank, &amount);
        if (g < 0) break;
        if (s.native && g == kGoods) continue;
        int64_t half = 0;
        // t may be negative when there is nothing to give, which the last trade of the loop checks
        // for; half is the amount offered with it.
        const int t = PickTradeGoods(false, &half);
        if (g == kGoods && s.N[kWorkshop] == 0 && ArrangeOneWayTrade(kGoods, 4, t, half) != 0)
            return 1;
        if (g != kGold && (!s.surplus[g] || g == kGoods) &&
            ExpandBuildingType(BuildingTypeOfGoods(g), 0, kNoScore) != 0)
            return 1;
        // An upgrade is tried first. For a new mine the limit of -40 is stricter than
        // BuildNewBuilding's floor of -80, whereas with -92 the floor decides.
        if (g == kGold && ExpandBuildingType(kGoldMine, 0, s.native ? -92 : -40) != 0) return 1;
        // Urgent means the shortage is at least as large as the stock: 30 against 20 is, 15
        // against 20 is not. The max avoids dividing by an empty stock.
        const bool urgent = amount / std::max<int64_t>(1, s.A[g]) > 0 || g == kGold;
        // Trades are proposed for the two most pressing shortages; the third is left to building
        // and to offers already made.
        if (rank < 2 && ArrangeGoodsTrade(g, amount, t, half) != 0) return 1;
        if (urgent && AcceptFavourableOffer(g, amount) != 0) return 1;
        if (rank < 2 && (g == kGoods || g == kGold || g == kCrops) && urgent && t >= 0 &&
            ArrangeOneWayTrade(g, amount, t, half) != 0)
            return 1;
    }
    return 0;
}

// 15.16: sweeps over the commodities without a surplus.
void RuleExpansionSweeps() {
    const ManagerState& s = GetManagerState();
    // A sweep issues at most one expansion and the next starts again from the first commodity; the
    // first sweep without one ends the rule, and the bound stops a series that would not end.
    for (int sweep = 0; sweep < kManagerGoods * kManagerPassLimit; ++sweep) {
        bool issued = false;
        for (int c = 0; c < kManagerGoods && !issued; ++c) {
            if (s.surplus[c] || c == kCrops || (!s.native && c == kGold)) continue;
            // The result goes no further than this loop, so expansions made here do not by
            // themselves ask for another pass.
            issued = ExpandBuildingType(BuildingTypeOfGoods(c), 0, kNoScore) != 0;
        }
        if (!issued) return;
    }
}

int EveryOwnerRules(Requests* r, AiNode* best, int pass) {
    ManagerState& s = GetManagerState();
    Colony* colony = ManagedColony();
    if (colony == nullptr) return 0;
    const int64_t labor_demand = colony->GetLaborDemand();
    const int64_t population = colony->labor;
    // 13, 14.
    if (pass == 1 && (s.N[kDock] > 0 || s.L > 1) && s.A[kMetal] > 5 &&
        ArrangeOneWayTrade(kGold, 3 * s.A[kMetal], kMetal, s.A[kMetal] / 5) != 0)
        return 1;
    // BuildWithClearing answers 0 when it has merely cleared a site, so the rules below still run
    // in that pass.
    if ((s.N[kFarm] == 0 || GetCropsShortfall() > 0) && BuildWithClearing(kFarm) != 0) return 1;
    // 15.1 to 15.3.
    if (s.N[kCommerceWithCapacity] == 0 &&
        ExpandBuildingType(kCommerceWithCapacity, 0, kNoScore) != 0)
        return 1;
    if (s.N[kSawmill] < 3 && s.D < 100 && ExpandBuildingType(kSawmill, 0, kNoScore) != 0) return 1;
    // Asks for headroom that grows with the centre: L = 3 and 1000 labor next turn need a capacity
    // of 200 + 1000 = 1200. Labor demand must also exceed four fifths of the population.
    if (s.laborCapacity < ((s.L + 1) * s.laborNextTurn) / 20 + s.laborNextTurn &&
        labor_demand > population * 4 / 5 &&
        TryExpandBuildingType(kCommerceWithCapacity, kNoScore) != 0)
        return 1;
    // 15.4, 15.5.
    if (ApplyFortRules(best) != 0) return 1;
    // TryExpandBuildingType reserves the cost when it cannot build, so the rules further down have
    // to manage with what is left.
    if (!s.native && s.L > 1 && s.N[kWorkshop] + s.Z[kWorkshop] < 2 &&
        TryExpandBuildingType(kWorkshop, kNoScore) != 0)
        return 1;
    if (!s.native && s.L > 2 && s.N[kWorkshop] + s.Z[kWorkshop] < 4 &&
        TryExpandBuildingType(kWorkshop, kNoScore) != 0)
        return 1;
    // 15.6.
    if (r != nullptr && RuleUnitRequests(*r) != 0) return 1;
    // 15.7 to 15.12.
    if (s.L < (s.native ? 2 : 4) && s.L * 88 < s.D && BuildCityCentreLevel(1) != 0) return 1;
    if (s.N[kDock] > 0 && GetAverageBuildingLevel(kDock) <= 1 && s.D >= 146 &&
        UpgradeBestBuilding(kDock, 1, 1) != 0)
        return 1;
    if (labor_demand * 10 > population * 9 && !s.type10Demolishing && !s.type10Building &&
        ExpandBuildingType(kChurch, 0, kNoScore) != 0)
        return 1;
    // Counts standing workshops without Z and reserves nothing, so it can act where the two rules
    // above did not apply.
    if (!s.native && s.D > 100 && s.N[kWorkshop] < 2 &&
        ExpandBuildingType(kWorkshop, 0, kNoScore) != 0)
        return 1;
    if (s.A[kMetal] == 0 && s.N[kMetalMine] == 0 && s.P > 700 &&
        ExpandBuildingType(kMetalMine, 0, kNoScore) != 0)
        return 1;
    if (s.N[kFort] > 0) {
        const int average = GetAverageBuildingLevel(kFort);
        // A higher average needs a larger D: at 2 it must exceed 254, at 3 it must exceed 331.
        if (average < (s.native ? 2 : 4) && 77 * average < s.D - 100 &&
            UpgradeBestBuilding(kFort, 1, 1) != 0)
            return 1;
    }
    // 15.13 to 15.15.
    if (AcceptFavourableOffer(-1, 0) != 0) return 1;
    if (RuleShortages() != 0) return 1;
    if (s.surplus[kWoods] && s.surplus[kMetal] && s.Z[kFort] == 0 && BuildWithClearing(kFort) != 0)
        return 1;
    // 15.16 to 18.
    RuleExpansionSweeps();
    // Offers nine tenths of the gold, so a tenth stays in the store.
    if (!s.trained && s.N[kAcademy] > 0 && InvestInTraining(s.A[kGold] * 9 / 10) != 0) return 1;
    // With 3 colonies the military must exceed 60. The command's result is ignored and the call
    // still answers 0, so the run ends after it.
    if (s.native && !IsFederatedNativeNation(s.player) && s.colonies > 2 &&
        s.military > 20 * s.colonies)
        GetGameData()->SendFederationCommand(2, nullptr, s.player, 1);
    return 0;
}

}  // namespace

// Ties one pass together: prepare if needed, survey, the computer owner's rules, then every
// owner's. The building tree lives from the first pass until a pass answers 0, so a caller that
// stops earlier must call EndColonyManagerRun.
int Autocolony(std::string* text, Colony* colony, AiNode* best_colony_node, AiNode* colony_node,
               int32_t* requests, int32_t (*request_levels)[kManagerRequestLevels], int pass) {
    (void)text;  // the manager writes no reason
    // 1, 2.
    Heartbeat("Autocolony");
    if (colony == nullptr || AsColony(colony) == nullptr || colony->GetStore() == nullptr) {
        CountAnomaly();
        EndColonyManagerRun();
        return 0;
    }
    ManagerState& s = GetManagerState();
    // A later pass also prepares afresh when the state belongs to another colony or its tree is
    // gone.
    if (pass <= 1 || s.colonyId != colony->GetId() || s.tree == nullptr)
        PrepareColonyManager(colony);
    SurveyColony();
    if (pass <= 1) {
        // Taken after the survey, which fills N, and kept for the whole run so that forts ordered
        // during it do not count in RuleMilitaryLimit.
        s.fortsAtStart = s.N[kFort];
        MarkSurplusGoods();
    }
    // Rules 3 to 12 and the unit requests only for a computer owner whose
    // caller passed its goals' wishes.
    const bool wishes = s.computer && requests != nullptr && request_levels != nullptr;
    Requests r{requests, request_levels};
    int issued = 0;
    if (wishes) issued = ComputerRules(r, best_colony_node, colony_node, pass);
    if (issued == 0) issued = EveryOwnerRules(wishes ? &r : nullptr, best_colony_node, pass);
    // 19, and a run that must wait for the turn's end.
    if (issued == 0 || s.waitForTurnEnd) {
        // waitForTurnEnd overrides an issued action: ClearSiteForBuilding answers 1, yet more
        // passes this turn could not get any further.
        EndColonyManagerRun();
        return 0;
    }
    return 1;
}

int RunManagerPasses(const std::function<int(int pass)>& call) {
    int pass = 1;
    while (call(pass) != 0) {
        // The pass just made is the one tested, so a call that keeps answering 1 runs 100 times
        // and 100 is returned; one that answers 0 at once gives 1.
        if (pass >= kManagerPassLimit) {
            // A run that keeps asking for more is stopped as rule 19 would.
            CountAnomaly();
            EndColonyManagerRun();
            break;
        }
        ++pass;
    }
    return pass;
}

int RunColonyManager(Colony* colony, AiNode* best_colony_node, AiNode* colony_node,
                     int32_t* requests, int32_t (*request_levels)[kManagerRequestLevels]) {
    // The same arrays go into each pass, so wishes used up or cancelled in one stay so in the
    // next.
    return RunManagerPasses([&](int pass) {
        return Autocolony(nullptr, colony, best_colony_node, colony_node, requests, request_levels,
                          pass);
    });
}

}  // namespace vantor
