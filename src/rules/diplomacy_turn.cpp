/*
 * Runs the end-of-turn diplomacy over pairs of players, with the index one past the last player
 * standing for the mother country. UpdateDiplomacy scores each direction, lets the lower index of
 * a pair do the shared work of contact, proposals and drift, and then resolves that direction's
 * spy missions. UpdateMotherCountries comes last, because it judges treaties by the levels the
 * pairs have just reached. Both work on the shared relation and mother-country records and report
 * changes through the message and news queues.
 */
#include "rules/diplomacy_turn.hpp"

#include <algorithm>
#include <cstdlib>

#include "base/guard.hpp"
#include "base/random.hpp"
#include "battle/crown.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "rules/diplomacy.hpp"
#include "rules/espionage.hpp"
#include "rules/game_header.hpp"
#include "rules/messages.hpp"
#include "rules/newspaper.hpp"
#include "rules/players.hpp"
#include "rules/proposals.hpp"

namespace vantor {
namespace {

constexpr int32_t kRelationScores[kHighestLevel + 1] = {-15, -10, -5, -3, 0, 3, 5, 8, 10};
constexpr int32_t kFallPenalties[kHighestLevel] = {-20, -50, -90, -140, -200, -270, -350, -440};
constexpr int kSameNationWeight = 90;
constexpr int kOtherNationWeight = 50;
constexpr int kMostDemands = 10;
constexpr int kHighestOpinion = 90;
constexpr int kHighestRate = 25;
constexpr int kNativeNation = 5;
constexpr int32_t kMessageCrownReleases = 5022;
constexpr int kCommonwealthAbility = 13;
constexpr int kCrownWarAbility = 11;
constexpr int32_t kCommonwealthValue = 500;
constexpr uint16_t kMostSupport = 0xFFFF;
constexpr int kTileUnits = 128;

// Adds through unsigned values, because signed overflow is undefined in C++ and a score past the
// range has to wrap alike on every machine.
int32_t AddWrapped(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

void AddDiplomacyPoints(int player, int32_t points) {
    if (PlayerState* state = GetPlayerState(player))
        state->diplomacyPoints = AddWrapped(state->diplomacyPoints, points);
}

int NationOf(int player) {
    return GetPlayerNationType(player);
}

// The first building (thing-list order) of a or b on a tile the other of
// the two has explored; its owner's partner becomes the discoverer.
bool FindContact(int a, int b, int* discoverer, int32_t* colony_id) {
    GameData* game = GetGameData();
    if (game == nullptr) return false;
    const ThingListEntry* list = GetThingList();
    for (int i = 0; list != nullptr && i < GetThingCount(); ++i) {
        const Thing* thing = list[i].thing;
        if (list[i].id == kThingHole || thing == nullptr || thing->kind != kKindBuilding) continue;
        if (thing->owner != a && thing->owner != b) continue;
        const int other = thing->owner == a ? b : a;
        // Map positions count 128 units to a tile, so an x of 5184 lies on tile 40.
        if (game->IsTileExplored(other, thing->MapX() / kTileUnits, thing->MapY() / kTileUnits) >
            0) {
            *discoverer = other;
            *colony_id = thing->containerId;
            return true;
        }
    }
    return false;
}

void PostDrift(int to, int partner, int level, int rose) {
    MessageQueue::PostInt3(GetMessageQueue(to), kMessageDrift, partner, level, rose);
}

void ResolveSpyMissions(DiplomaticRelation& relation) {
    SpyMission* mission = relation.GetSpyMissions();
    while (mission != nullptr) {
        // The next link is read first, since a mission whose Resolve gives 0 is unlinked and
        // deleted here.
        SpyMission* next = mission->Next();
        if (mission->Resolve() == 0) {
            relation.RemoveSpyMission(mission);
            delete mission;
        }
        mission = next;
    }
}

// Steps 2.2 to 2.6 of the update for the pair i < j; false when they have
// still not met (nothing more happens for them this turn).
bool UpdatePair(int i, int j, int count) {
    DiplomaticRelation& q = GetRelation(i, j);
    // Only two players can discover each other. When j equals count it means the mother country,
    // and that number must not reach the tile lookup as if it were a player's.
    if (q.level == kLevelNotMet && j < count) {
        int discoverer = -1;
        int32_t colony = kNoThing;
        if (FindContact(i, j, &discoverer, &colony)) MakeContact(i, j, discoverer, colony);
    }
    if (q.level == kLevelNotMet) return false;
    q.BeginTurn();
    if (j < count) GetRelation(j, i).BeginTurn();
    // When this gives true the drift is skipped for the turn, so a level the proposals have just
    // set is not moved again at once.
    const bool took_effect = ResolvePairProposals(i, j);
    if (j >= count || IsIndependent(i) || IsIndependent(j) || took_effect) return true;
    DiplomaticRelation& r = GetRelation(j, i);
    if (!q.IsDriftEnabled() || !r.IsDriftEnabled()) return true;
    const int before = q.level;
    if (DriftRelationPair(i, j, true)) {
        const int rose = q.level > before ? 1 : 0;
        PostDrift(i, j, q.level, rose);
        PostDrift(j, i, q.level, rose);
    }
    return true;
}

// Demands of 0 go first, so that they neither count toward the limit nor cost opinion in
// JudgeColony. The oldest of the rest are then folded into the next, up to the 16-bit ceiling:
// eleven demands of 10 become ten, the first of them 20.
void TidyDemands(MotherCountryRelation& mother) {
    MotherDemand* demand = mother.demands;
    while (demand != nullptr) {
        MotherDemand* next = demand->Next();
        if (demand->amount == 0) {
            mother.demands = static_cast<MotherDemand*>(LinkRemove(mother.demands, demand));
            delete demand;
        }
        demand = next;
    }
    int64_t sum = 0;
    while (mother.CountDemands() > kMostDemands) {
        MotherDemand* oldest = mother.demands;
        sum += oldest->amount;
        mother.demands = oldest->Next();
        delete oldest;
    }
    if (sum > 0 && mother.demands != nullptr) {
        mother.demands->amount =
            static_cast<uint16_t>(std::min<int64_t>(mother.demands->amount + sum, 0xFFFF));
    }
}

// The result divides the turn number: up to turn 50 demands fall on turns 3, 6, 9 and so on, up to
// 100 on even turns, then on every turn.
int DemandCycle(int turn) {
    if (turn <= 50) return 3;
    if (turn <= 100) return 2;
    return 1;
}

// Step 2 of the mother countries' update for one player.
void JudgeColony(int p, int count, int turn) {
    MotherCountryRelation& mother = GetMotherRelation(p);
    int penalized = 0;
    // Open demands cost 4 points a turn however many there are. One raised further down costs
    // nothing until the next update.
    if (mother.demands != nullptr) {
        mother.opinion = static_cast<uint16_t>(std::max(0, mother.opinion - 4));
        penalized = 1;
    }
    for (int o = 0; o < count; ++o) {
        if (o != p) penalized += PenalizeTreaty(mother, p, o);
    }
    // Opinion recovers only in a turn without any complaint, and stops at 90: 85 becomes 90, not
    // 95.
    if (penalized == 0) {
        mother.opinion = static_cast<uint16_t>(std::min(kHighestOpinion, mother.opinion + 10));
    }
    AdjustMotherLevel(mother);
    if (turn % DemandCycle(turn) != 0) return;
    // Drawn even when the rate is already at its ceiling, so the generator advances the same way
    // in either case. An odd number raises the rate, but only for the next demand.
    const uint32_t x = RandomRange(GetGameRandom(), 100) + 1;
    RaiseMotherDemand(p, mother.demandRate);
    if (mother.demandRate < kHighestRate)
        mother.demandRate = static_cast<uint16_t>(mother.demandRate + (x & 1u));
}

bool NationHeld(int nation, int count) {
    for (int p = 0; p < count; ++p) {
        if (IsPlayerInGame(p) && NationOf(p) == nation) return true;
    }
    return false;
}

// Only the entries of before with i < j are filled. The three tests are independent, so one jump
// can make two items: from 1 to 8 the nations come closer and are allied as well.
void PostNationNews(int before[kDiplomacyNations][kDiplomacyNations], int count) {
    for (int i = 0; i < kDiplomacyNations; ++i) {
        for (int j = i + 1; j < kDiplomacyNations; ++j) {
            if (i == kNativeNation || j == kNativeNation) continue;
            if (!NationHeld(i, count) || !NationHeld(j, count)) continue;
            const int after = GetDefaultRelationLevel(i, j);
            const int was = before[i][j];
            if (was <= 1 && after > 1)
                MessageQueue::PostInt3(GetNewsQueue(), kNewsNationsCloser, i, j, after);
            if (was > 1 && after <= 1)
                MessageQueue::PostInt2(GetNewsQueue(), kNewsNationsApart, i, j);
            if (was < 8 && after > 7)
                MessageQueue::PostInt2(GetNewsQueue(), kNewsNationsAllied, i, j);
        }
    }
}

// A nation that passes an end of the scale is put on the end itself and turned round: 99.5 moving
// by 1.5 stops at 100 with velocity -1.5.
void DriftNations() {
    for (int k = 0; k < kDiplomacyNations; ++k) {
        NationPosition& nation = GetNationPositions()[k];
        nation.position += nation.velocity;
        if (nation.position < 0.0) {
            nation.position = 0.0;
            nation.velocity = -nation.velocity;
        }
        if (nation.position > 100.0) {
            nation.position = 100.0;
            nation.velocity = -nation.velocity;
        }
    }
}

}  // namespace

int32_t RelationScore(int level) {
    return kRelationScores[std::clamp(level, 0, kHighestLevel)];
}

int32_t LevelFallPenalty(int levels) {
    if (levels <= 0) return 0;
    return kFallPenalties[std::min(levels, kHighestLevel) - 1];
}

void UpdateDiplomacy() {
    const int count = DiplomacyPlayerCount();
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j <= count; ++j) {
            if (j == i) continue;
            // Scored before the updates below, so a colony's points come from the level its mother
            // country held before this turn's judgement.
            ScoreRelationEffect(i, j, GetRelation(i, j));
            // The shared work runs once, from the lower index, and covers both directions. For the
            // higher index only its own score and spy missions are left.
            if (j > i && !UpdatePair(i, j, count)) continue;
            ResolveSpyMissions(GetRelation(i, j));
        }
    }
    UpdateMotherCountries();
}

void UpdateMotherCountries() {
    const int count = DiplomacyPlayerCount();
    GameData* game = GetGameData();
    const int turn = game != nullptr ? game->GetTurn() : 0;
    for (int p = 0; p < count; ++p)
        TidyDemands(GetMotherRelation(p));
    // The nations 0..5 in order, then the players of any other nation.
    for (int k = 0; k <= kDiplomacyNations; ++k) {
        // Judging draws random numbers, so this order decides which player gets which draw.
        for (int p = 0; p < count; ++p) {
            const int nation = NationOf(p);
            const bool in_turn =
                k < kDiplomacyNations ? nation == k : nation < 0 || nation >= kDiplomacyNations;
            if (in_turn && IsPlayerInGame(p) && !IsIndependent(p)) JudgeColony(p, count, turn);
        }
    }
    int before[kDiplomacyNations][kDiplomacyNations] = {};
    for (int i = 0; i < kDiplomacyNations; ++i) {
        for (int j = i + 1; j < kDiplomacyNations; ++j)
            before[i][j] = GetDefaultRelationLevel(i, j);
    }
    DriftNations();
    PostNationNews(before, count);
}

// A dependent player scores only its relation to the mother country, an independent one only those
// to other players.
void ScoreRelationEffect(int a, int b, const DiplomaticRelation& relation) {
    const int count = DiplomacyPlayerCount();
    if (a == b || relation.level == kLevelNotMet) return;
    const bool independent = IsIndependent(a);
    if ((independent && b >= 0 && b < count) || (!independent && b == count))
        AddDiplomacyPoints(a, RelationScore(relation.level));
}

// Falls weigh more than rises: an independent player who loses four levels pays 140 points and
// gets 40 for winning them back.
void ScoreLevelChange(int player, int old_level, int new_level) {
    if (!IsIndependent(player)) return;
    if (new_level < old_level) {
        AddDiplomacyPoints(player, LevelFallPenalty(old_level - new_level));
    } else if (new_level > old_level) {
        AddDiplomacyPoints(player, 10 * (new_level - old_level));
    }
}

// Moves both directions to the same level, one step toward the target: from 7 to a target of 5
// takes two calls. Players who have not met go straight to the target. Once it is reached, a
// remaining treaty is cleared and false tells UpdatePair to post nothing. The step is worked out
// from ab alone, so both directions are expected to hold equal levels.
bool DriftRelationPair(int a, int b, bool set_weight) {
    DiplomaticRelation& ab = GetRelation(a, b);
    DiplomaticRelation& ba = GetRelation(b, a);
    const bool same_nation = NationOf(a) == NationOf(b);
    const int target =
        same_nation ? kHighestLevel : GetDefaultRelationLevel(NationOf(a), NationOf(b));
    const int weight = same_nation ? kSameNationWeight : kOtherNationWeight;
    if (ab.level == target) {
        if (ab.HasTreatyLevel()) ab.SetLevel(target, 0);
        if (ba.HasTreatyLevel()) ba.SetLevel(target, 0);
        return false;
    }
    int next = target;
    if (ab.level != kLevelNotMet) next = ab.level < target ? ab.level + 1 : ab.level - 1;
    if (set_weight) {
        ab.SetDriftWeight(static_cast<uint16_t>(weight));
        ba.SetDriftWeight(static_cast<uint16_t>(weight));
    }
    ab.SetLevel(next, ab.treaty);
    ba.SetLevel(next, ba.treaty);
    return true;
}

// If either side is independent, both start at the fixed level instead of the one their nations
// suggest. The two messages differ only in the partner they name.
void MakeContact(int a, int b, int discoverer, int32_t colony_id) {
    if (IsIndependent(a) || IsIndependent(b)) {
        GetRelation(a, b).SetLevel(kIndependentLevel, 0);
        GetRelation(b, a).SetLevel(kIndependentLevel, 0);
    } else {
        DriftRelationPair(a, b, true);
    }
    const int level = GetRelation(a, b).level;
    Thing* colony = FindThingById(colony_id);
    const char* name = colony != nullptr ? colony->GetName() : nullptr;
    const char* texts[1] = {name != nullptr ? name : ""};
    const int32_t to_a[3] = {b, level, discoverer};
    const int32_t to_b[3] = {a, level, discoverer};
    MessageQueue::PostArgs(GetMessageQueue(a), kMessageContact, to_a, 3, texts, 1);
    MessageQueue::PostArgs(GetMessageQueue(b), kMessageContact, to_b, 3, texts, 1);
}

// A treaty level two steps off the default costs 10 points, or 4 under a Commonwealth. The result
// is 1 even if the opinion was already 0, which keeps JudgeColony from granting its recovery.
int PenalizeTreaty(MotherCountryRelation& mother, int p, int o) {
    if (IsIndependent(p) || IsIndependent(o) || !HaveMet(p, o)) return 0;
    const int target = GetDefaultRelationLevel(NationOf(p), NationOf(o));
    const DiplomaticRelation& relation = GetRelation(p, o);
    const int step = mother.colonialStatus == kStatusCommonwealth ? 2 : 5;
    int result = 0;
    int opinion = mother.opinion;
    if (relation.level != target && relation.HasTreatyLevel()) {
        opinion -= step * std::abs(target - relation.level);
        result = 1;
    }
    mother.opinion = static_cast<uint16_t>(std::clamp(opinion, 0, kHighestOpinion));
    return result;
}

// A level L holds while the opinion lies between 10 L and 10 L + 29, so level 8 needs at least 80.
// A rise is cut to one step, but a fall applies in full: level 8 with opinion 0 gives 160 / 30,
// which is 5.
void AdjustMotherLevel(MotherCountryRelation& mother) {
    int target = std::clamp((mother.level * 20 + mother.opinion) / 30, 0, kHighestLevel);
    if (mother.level < target) target = mother.level + 1;
    if (target == mother.level) return;
    mother.SetLevel(target, 0);
    const int owner = GetMotherRelationOwner(mother);
    MessageQueue::PostInt2(GetMessageQueue(owner), kMessageMotherLevel, DiplomacyPlayerCount(),
                           target);
}

// Puts the opinion in the middle of the band where AdjustMotherLevel leaves the level alone: level
// 4 gives 55, and (80 + 55) / 30 is 4 again.
void SetOpinionFromLevel(MotherCountryRelation& mother) {
    mother.opinion = static_cast<uint16_t>(std::clamp(mother.level * 10 + 15, 0, kHighestOpinion));
}

// The old level must be saved before it is overwritten. Open demands are dropped, since an
// independent player is no longer judged.
void SetIndependent(MotherCountryRelation& mother) {
    mother.colonialStatus = kStatusIndependent;
    mother.previousLevel = mother.level;
    mother.level = kIndependentLevel;
    mother.hostileSinceTurn = 0;
    mother.opinion = 50;
    mother.FreeDemands();
}

// The division is in whole numbers: a demand of 52 becomes 10, and one below 5 becomes 0, which
// the next TidyDemands removes.
void SetCommonwealth(MotherCountryRelation& mother) {
    mother.colonialStatus = kStatusCommonwealth;
    mother.hostileSinceTurn = 0;
    mother.opinion = 70;
    mother.motherFlag = 1;
    for (MotherDemand* demand = mother.demands; demand != nullptr; demand = demand->Next())
        demand->amount = static_cast<uint16_t>(demand->amount / 5);
}

// The demand follows the labor of all the player's colonies: rate 5 and labor 1000 give 5000 /
// 400, or 12. The floor of 5 comes before the difficulty factor of 60 to 140 percent and the
// Commonwealth's fifth, so the final amount can be lower.
void RaiseMotherDemand(int player, int rate) {
    int64_t total = 0;
    ForEachListedThing([&](Thing* thing) {
        if (thing->kind == kKindColony && thing->owner == player) total += thing->GetTotalLabor();
    });
    if (total == 0) return;
    int64_t amount = std::clamp<int64_t>(std::max<int64_t>(rate * total / 400, 5), 0, 0xFFFF);
    if (!IsComputerPlayer(player)) {
        const int64_t s = std::clamp<int>(GetGameSettings().difficulty, 0, 4);
        amount = std::min<int64_t>(amount * (20 * s + 60) / 100, 0xFFFF);
    }
    if (GetColonialStatus(player) == kStatusCommonwealth) amount /= 5;
    MessageQueue::PostInt2(GetMessageQueue(player), kMessageDemand, static_cast<int32_t>(amount),
                           0);
    GetMotherRelation(player).AppendDemand(0, static_cast<int>(amount));
}

// Players already met go to the fixed level in both directions without a treaty, while unmet ones
// stay unmet. For a human the drift is switched off in one direction only, which is enough because
// UpdatePair needs it on in both.
void DeclareIndependence(int player) {
    if (!IsPlayerInGame(player)) {
        CountAnomaly();
        return;
    }
    SetIndependent(GetMotherRelation(player));
    const int count = DiplomacyPlayerCount();
    const bool human = !IsComputerPlayer(player);
    for (int o = 0; o < count; ++o) {
        if (o == player) continue;
        if (HaveMet(player, o)) {
            GetRelation(player, o).SetLevel(kIndependentLevel, 0);
            GetRelation(o, player).SetLevel(kIndependentLevel, 0);
        }
        if (human) GetRelation(player, o).SetDriftEnabled(0);
    }
}

void GrantCommonwealth(int player) {
    if (!IsPlayerInGame(player)) {
        CountAnomaly();
        return;
    }
    SetCommonwealth(GetMotherRelation(player));
    ReleaseCrownHeldColonies(player, kMessageCrownReleases);
    PlayerState* state = GetPlayerState(player);
    if (state == nullptr) return;
    // Slots with other keys are passed over, and the first that is free or holds kCrownWarAbility
    // ends the search. If it is the latter, nothing is added.
    for (int slot = 0; slot < kAbilitySlots; ++slot) {
        const int key = state->abilityKeys[slot];
        if (key != 0 && key != kCrownWarAbility) continue;
        if (key == 0) {
            state->abilityKeys[slot] = kCommonwealthAbility;
            state->abilityGranted[slot] = 1;
            state->abilityValues[slot] = kCommonwealthValue;
        }
        return;
    }
}

void AddIndependenceSupport(int player, int32_t amount) {
    if (!IsPlayerInGame(player)) {
        CountAnomaly();
        return;
    }
    MotherCountryRelation& mother = GetMotherRelation(player);
    mother.independenceSupport = static_cast<uint16_t>(
        std::clamp<int64_t>(int64_t{mother.independenceSupport} + amount, 0, kMostSupport));
    const bool commonwealth = mother.colonialStatus == kStatusCommonwealth;
    // Both limits are strict: at 60 a Commonwealth stays as it is, at 61 it declares independence.
    if (mother.independenceSupport > 100 || (commonwealth && mother.independenceSupport > 60)) {
        DeclareIndependence(player);
        MessageQueue::Post(GetMessageQueue(player), kMessageIndependence);
        MessageQueue::PostInt(GetNewsQueue(), kNewsIndependence, player);
    }
}

}  // namespace vantor
