/*
 * Carries spy missions from an order in a window to their end in the game. The window functions
 * price an order by the missions active and queued before it and write it as a 12-byte block
 * inside a queued command. The command handler reads that block twice, taking the Gold in mode 1
 * and adding a SpyMission to the owner's relation in mode 2. Resolve then moves the mission
 * through its states by random rolls. Active missions live in the relation's list and waiting ones
 * in the command queue, so limits and prices need both.
 */
#include "rules/espionage.hpp"

#include <algorithm>
#include <vector>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "base/random.hpp"
#include "base/string_table.hpp"
#include "objects/command_handlers.hpp"
#include "objects/command_queue.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "rules/diplomacy.hpp"
#include "rules/first_colony.hpp"
#include "rules/game_text.hpp"
#include "rules/messages.hpp"
#include "rules/players.hpp"
#include "rules/proposals.hpp"

namespace vantor {
namespace {

constexpr int kMostCostDoublings = 40;
constexpr int64_t kMostCost = 0x7FFFFFFF;
constexpr int kSabotageBuildings = 5;  // any building
constexpr int kLastBuildingCode = 15;  // building type code - 5
constexpr int kAnyUnitCode = 16;
constexpr int kFirstUnitClassCode = 17;  // unit class code - 17
constexpr int kLastCode = 23;

// The generator's 0..99 becomes 1..100, so a test such as d > 75 holds for 25 of the 100 results.
int Roll() {
    return static_cast<int>(RandomRange(GetGameRandom(), 100)) + 1;
}

// The first building of the colony other than its centre (of the type the
// code names, for codes 6..15), or the first unit in it of the class the
// code names (any unit for 16); null when there is none.
Thing* FindSabotageTarget(int32_t colony, int code) {
    const ThingListEntry* list = GetThingList();
    for (int i = 0; list != nullptr && i < GetThingCount(); ++i) {
        Thing* thing = list[i].thing;
        if (list[i].id == kThingHole || thing == nullptr || thing->containerId != colony) continue;
        if (code >= kSabotageBuildings && code <= kLastBuildingCode) {
            // Type 0 is the colony's centre and is skipped even for code 5, so a colony with
            // nothing else built yields null.
            if (thing->kind != kKindBuilding || thing->GetType() == 0) continue;
            // Code 7 asks for building type 7 - 5 = 2; code 5 skips this test and takes the first
            // building left.
            if (code > kSabotageBuildings && thing->GetType() != code - kSabotageBuildings)
                continue;
            return thing;
        }
        if (thing->kind != kKindUnit) continue;
        if (code == kAnyUnitCode || thing->GetType() == code - kFirstUnitClassCode) return thing;
    }
    return nullptr;
}

// State 1's outcome: success and what it does, else the next state.
int RunMission(SpyMission& mission, int d) {
    const bool success = d > 75 || (mission.kind == kSpyReport && d > 40);
    // A sabotage fails on 51..75, is caught on 26..50 and lost on 1..25. A report that gets here
    // rolled 40 or less, so it can only be caught (26..40) or lost.
    if (!success) return d > 50 ? kSpyFailed : d > 25 ? kSpyCaught : kSpyLost;
    if (mission.kind == kSpyReport) {
        MessageQueue::PostInt3(GetMessageQueue(mission.owner), kMessageSpyReport,
                               mission.targetPlayer, mission.colonyId, mission.targetCode);
        return kSpySucceeded;
    }
    // A target that is gone: the mission succeeds without a word.
    if (Thing* target = FindSabotageTarget(mission.colonyId, mission.targetCode)) {
        target->Destroy();
        MessageQueue::PostInt3(GetMessageQueue(mission.owner), kMessageSabotage,
                               mission.targetPlayer, mission.colonyId, mission.targetCode);
    }
    return kSpySucceeded;
}

// Resolve asks this before it rolls, so a mission that has ended uses up no random number and
// posts nothing.
bool IsFinal(int state) {
    return state == kSpyEnded || state == kSpyCaught || state == kSpyLost;
}

}  // namespace

int64_t SpyMission::GetCost() const {
    return wideCost != 0 ? wideCost : costByte;
}

void SpyMission::SetCost(int64_t cost) {
    // A cost of 1600 is held as 1600 in the 32 bits and 255 in the byte; 50 is held as 50 in both.
    // Clamping first keeps the narrowing casts from wrapping.
    const int64_t held = std::clamp<int64_t>(cost, 0, kMostCost);
    wideCost = static_cast<uint32_t>(held);
    costByte = static_cast<uint8_t>(std::min<int64_t>(held, 255));
}

void SpyMission::DecodeBlock(const uint8_t block[kSpyBlockSize]) {
    targetPlayer = block[kSpyTargetPlayer];
    colonyId = LoadS32(block + kSpyColony);
    wideCost = LoadU32(block + kSpyWideCost);
    costByte = block[kSpyCostByte];
    kind = block[kSpyKind];
    targetCode = block[kSpyTargetCode];
}

// The six fields cover all 12 bytes (1 + 4 + 4 + 1 + 1 + 1), so callers may pass an uninitialised
// block.
void SpyMission::EncodeBlock(uint8_t block[kSpyBlockSize]) const {
    block[kSpyTargetPlayer] = targetPlayer;
    StoreS32(block + kSpyColony, colonyId);
    StoreU32(block + kSpyWideCost, wideCost);
    block[kSpyCostByte] = costByte;
    block[kSpyKind] = kind;
    block[kSpyTargetCode] = targetCode;
}

void SpyMission::InitFromCommand(const uint8_t* command) {
    DecodeBlock(command + kCommandPayloadOffset);
    owner = GetCommandPlayer(command);
    state = kSpyNew;
}

int SpyMission::Write(ByteWriter& out) const {
    uint8_t block[kSpyBlockSize];
    EncodeBlock(block);
    out.Bytes(block, kSpyBlockSize);
    out.U8(static_cast<uint8_t>(owner));
    out.U8(state);
    return static_cast<int>(kSpyRecordSize);
}

bool SpyMission::Read(ByteReader& in, int) {
    // Checked before the first byte is taken, so a short record leaves both the mission and the
    // reader as they were.
    if (in.remaining() < kSpyRecordSize) return false;
    uint8_t block[kSpyBlockSize];
    in.Bytes(block, kSpyBlockSize);
    DecodeBlock(block);
    owner = in.U8();
    state = in.U8();
    return in.ok();
}

// One roll picks the next state, and only a caught mission draws a second number. Adding or moving
// a draw changes later results from the same seed.
int SpyMission::Resolve() {
    if (IsFinal(state)) return 0;
    const int d = Roll();
    int next = state;
    switch (state) {
        case kSpyNew:
            // Setting out works on 11..100; 6..10 is caught and 1..5 is lost.
            next = d > 10 ? kSpyUnderWay : d > 5 ? kSpyCaught : kSpyLost;
            break;
        case kSpyUnderWay:
            next = RunMission(*this, d);
            break;
        case kSpySucceeded:
        case kSpyFailed:
            // After success or failure alike, 26..100 ends quietly, 16..25 is caught and 1..15 is
            // lost, so a sabotage can still be caught after its target is destroyed.
            next = d > 25 ? kSpyEnded : d > 15 ? kSpyCaught : kSpyLost;
            break;
        default:
            // A state no rule makes (from a damaged file): the mission ends.
            CountAnomaly();
            state = kSpyEnded;
            return 0;
    }
    state = static_cast<uint8_t>(next);
    if (next == kSpyCaught) {
        MessageQueue* target = GetMessageQueue(targetPlayer);
        // An even number gives the target only a rumour; an odd one names the owner, the kind and
        // the colony. The owner is told either way.
        if ((NextRandom(GetGameRandom()) & 1u) == 0) {
            MessageQueue::Post(target, kMessageSpyRumour);
        } else {
            MessageQueue::PostInt3(target, kMessageSpyCaughtTarget, owner, kind, colonyId);
        }
        MessageQueue::PostInt3(GetMessageQueue(owner), kMessageSpyCaughtOwner, colonyId, kind,
                               targetCode);
    } else if (next == kSpyLost) {
        MessageQueue::Post(GetMessageQueue(targetPlayer), kMessageSpyLostTarget);
        MessageQueue::PostInt3(GetMessageQueue(owner), kMessageSpyLostOwner, colonyId, kind,
                               targetCode);
    }
    return 1;
}

// The pointers are gathered first because a node's link cannot be read once the node is deleted.
// An empty list deletes nothing.
void FreeSpyMissionList(SpyMission* head) {
    std::vector<SpyMission*> chain;
    for (SpyMission* m = head; m != nullptr; m = m->Next())
        chain.push_back(m);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        delete *it;
}

std::string GetSpyKindText(int kind) {
    return FamilyText(StringKey("SPy0"), kind == kSpyReport ? 0 : 1);
}

std::string GetSpyStateText(int state) {
    if (state < 0 || state > kSpyLost) return KeyText(StringKey("SPYx"));
    return FamilyText(StringKey("SPY0"), state);
}

// The order of the tests matters: 20 has a key of its own and must be picked out before the class
// range 17..23 that contains it.
std::string GetSpyMissionTypeText(int code) {
    if (code == 0) return KeyText(StringKey("SPYa"));
    if (code >= 1 && code <= 4) return FamilyText(StringKey("SpY0"), code - 1);
    if (code == kSabotageBuildings) return KeyText(StringKey("SPYb"));
    if (code > kSabotageBuildings && code <= kLastBuildingCode)
        return FamilyText(StringKey("BU0a"), code - kSabotageBuildings);
    if (code == kAnyUnitCode) return KeyText(StringKey("SPYc"));
    if (code == 20) return KeyText(StringKey("SPYd"));
    // Codes 17..19 and 21..23 name the unit class they hit.
    if (code >= kFirstUnitClassCode && code <= kLastCode)
        return FamilyText(StringKey("Aula"), code - kFirstUnitClassCode);
    return KeyText(StringKey("SPYx"));
}

// --- command 22 ---

int ApplySpyMissionCommand(int mode, uint8_t* command) {
    const int owner = GetCommandPlayer(command);
    const int target = command[kCommandPayloadOffset + kSpyTargetPlayer];
    // Checked in both modes before the relation is looked up, as the target is a raw byte of
    // 0..255. A refused command costs nothing and still returns 0.
    if (!IsPlayerInGame(owner) || !IsPlayerInGame(target) || owner == target) {
        CountAnomaly();
        return 0;
    }
    SpyMission mission;
    mission.InitFromCommand(command);
    if (mode == 1) {
        // The command's mode and the first argument here are separate numbers: in this call 2
        // takes the goods, while CanAffordSpyMission passes 1 to ask only.
        TakePlayerGoods(2, nullptr, owner, kGold, mission.GetCost(), NoStockOut());
    } else if (mode == 2) {
        auto* made = new SpyMission(mission);
        made->next = nullptr;
        GetRelation(owner, target).AddSpyMission(made);
    }
    return 0;
}

// --- the windows' model ---

int CountActiveSpyMissions(int owner, int target) {
    if (!IsPlayerInGame(owner) || !IsPlayerInGame(target) || owner == target) return 0;
    // Counts the whole list whatever the states, so a mission that has succeeded but not ended
    // still raises the price and fills a place.
    return LinkCount(GetRelation(owner, target).GetSpyMissions());
}

int CountQueuedSpyMissions(int owner, int target) {
    int count = 0;
    for (const uint8_t* c : QueuedCommands(kCommandSpyMission, owner)) {
        if (c[kCommandPayloadOffset + kSpyTargetPlayer] == target) ++count;
    }
    return count;
}

uint8_t* FindQueuedSpyMission(int owner, int target, int ordinal) {
    if (ordinal < 1) return nullptr;
    for (uint8_t* c : QueuedCommands(kCommandSpyMission, owner)) {
        if (c[kCommandPayloadOffset + kSpyTargetPlayer] == target && --ordinal == 0) return c;
    }
    return nullptr;
}

bool CanOrderSpyMission(int owner, int target) {
    return CountActiveSpyMissions(owner, target) + CountQueuedSpyMissions(owner, target) <
           kMostSpyMissions;
}

std::vector<int> SpyTargetCodes(int kind) {
    std::vector<int> codes;
    const int first = kind == kSpyReport ? 1 : kSabotageBuildings;
    const int last = kind == kSpyReport ? 4 : kLastCode;
    for (int code = first; code <= last; ++code)
        codes.push_back(code);
    return codes;
}

std::vector<int32_t> SpyTargetColonies(int target) {
    std::vector<int32_t> colonies;
    const ThingListEntry* list = GetThingList();
    for (int i = 0; list != nullptr && i < GetThingCount(); ++i) {
        const Thing* thing = list[i].thing;
        if (list[i].id == kThingHole || thing == nullptr) continue;
        if (thing->kind == kKindColony && thing->owner == target) colonies.push_back(list[i].id);
    }
    return colonies;
}

int64_t SpyMissionCost(int kind, int n) {
    const int doublings = std::clamp(n, 0, kMostCostDoublings);
    const int64_t base = int64_t{1} << doublings;
    return kind == kSpyReport ? base : 50 * base;
}

int64_t SpyMissionCostFor(int owner, int target, int kind, int ordinal) {
    const int active = CountActiveSpyMissions(owner, target);
    // With 3 active and 2 queued, a new sabotage has n = 5 and costs 1600, while the second queued
    // one has n = 3 + 1 = 4 and costs 800.
    const int before = ordinal >= 1 ? ordinal - 1 : CountQueuedSpyMissions(owner, target);
    return SpyMissionCost(kind, active + before);
}

SpyOrder ReadSpyOrder(const uint8_t* command) {
    SpyMission mission;
    mission.DecodeBlock(command + kCommandPayloadOffset);
    SpyOrder order;
    order.target = mission.targetPlayer;
    order.colony = mission.colonyId;
    order.kind = mission.kind;
    order.code = mission.targetCode;
    return order;
}

bool CanAffordSpyMission(int owner, const SpyOrder& order, int ordinal) {
    int64_t paid = 0;
    if (ordinal >= 1) {
        const uint8_t* queued = FindQueuedSpyMission(owner, order.target, ordinal);
        if (queued == nullptr) return false;
        SpyMission mission;
        mission.DecodeBlock(queued + kCommandPayloadOffset);
        paid = mission.GetCost();
    }
    // Priced by the present counts, against what was paid at the time; the difference can be
    // negative, as in 16 - 200 = -184.
    const int64_t cost = SpyMissionCostFor(owner, order.target, order.kind, ordinal);
    return TakePlayerGoods(1, nullptr, owner, kGold, cost - paid, NoStockOut());
}

int SaveSpyMission(int owner, const SpyOrder& order, int ordinal) {
    if (!CanAffordSpyMission(owner, order, ordinal)) return 1;
    SpyMission mission;
    mission.targetPlayer = static_cast<uint8_t>(order.target);
    mission.colonyId = order.colony;
    mission.kind = static_cast<uint8_t>(order.kind);
    mission.targetCode = static_cast<uint8_t>(order.code);
    mission.SetCost(SpyMissionCostFor(owner, order.target, order.kind, ordinal));
    uint8_t block[kSpyBlockSize];
    mission.EncodeBlock(block);
    if (ordinal >= 1) {
        uint8_t* queued = FindQueuedSpyMission(owner, order.target, ordinal);
        if (queued == nullptr) return 1;
        // The old cost must be read before the copy overwrites it. An edit queues no command, so
        // the difference is settled here and not by the handler.
        SpyMission old;
        old.DecodeBlock(queued + kCommandPayloadOffset);
        std::copy(block, block + kSpyBlockSize, queued + kCommandPayloadOffset);
        TakePlayerGoods(2, nullptr, owner, kGold, mission.GetCost() - old.GetCost(), NoStockOut());
        return 0;
    }
    CommandBuilder builder(kCommandSpyMission, owner);
    builder.Bytes(kCommandPayloadOffset, block, kSpyBlockSize);
    // No Gold is taken here: queuing the command runs its handler in mode 1, which pays.
    return AppendCommand(builder.data()) == 0 ? 0 : 1;
}

int WithdrawSpyMission(int owner, int target, int ordinal) {
    uint8_t* queued = FindQueuedSpyMission(owner, target, ordinal);
    if (queued == nullptr) return 1;
    SpyMission old;
    // The cost is read before the command is deleted and given back only once the deletion has
    // worked. Queued missions behind it keep the cost they carry.
    old.DecodeBlock(queued + kCommandPayloadOffset);
    if (DeleteCommand(queued) != 0) return 1;
    TakePlayerGoods(2, nullptr, owner, kGold, -old.GetCost(), NoStockOut());
    return 0;
}

}  // namespace vantor
