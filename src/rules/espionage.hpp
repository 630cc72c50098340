// Espionage: a player who owns a colony sends spies against another
// player's colony, to report on it or to sabotage one of its buildings or
// units. A mission is ordered as game command 22 (paid when the command
// runs in mode 1), becomes a SpyMission in the owner's relation toward the
// target when it runs in mode 2, and advances one state a turn by a roll of
// the game's generator (SpyMission::Resolve, called by the diplomacy turn
// update), posting messages 3006 to 3012 to both sides.
//
// The cost of a mission (up to 1,600 Gold and beyond) does not fit the
// record's cost byte: the four reserved bytes carry it as 32 bits
// (little-endian) and the byte holds min(cost, 255); readers take the 32
// bits unless they are 0.
//
// The second half of this header is what the espionage windows read and
// ask: missions, queued orders by ordinal, costs and their payment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/list.hpp"

namespace vantor {

class ByteReader;
class ByteWriter;

constexpr size_t kSpyBlockSize = 12;   // target player .. target code
constexpr size_t kSpyRecordSize = 14;  // the block, the owner, the state
// Offsets within the block (command 22 carries it at +4).
constexpr size_t kSpyTargetPlayer = 0;
constexpr size_t kSpyColony = 1;
constexpr size_t kSpyWideCost = 5;
constexpr size_t kSpyCostByte = 9;
constexpr size_t kSpyKind = 10;
constexpr size_t kSpyTargetCode = 11;

constexpr int kSpyReport = 0;
constexpr int kSpySabotage = 1;

// States: 0 new, 1 under way, 3 succeeded, 4 failed; 5, 7 and 8 are final.
constexpr int kSpyNew = 0;
constexpr int kSpyUnderWay = 1;
constexpr int kSpySucceeded = 3;
constexpr int kSpyFailed = 4;
constexpr int kSpyEnded = 5;
constexpr int kSpyCaught = 7;
constexpr int kSpyLost = 8;

// Messages.
constexpr int32_t kMessageSpyRumour = 3006;
constexpr int32_t kMessageSpyCaughtOwner = 3007;
constexpr int32_t kMessageSpyCaughtTarget = 3008;
constexpr int32_t kMessageSpyLostTarget = 3009;
constexpr int32_t kMessageSpyLostOwner = 3010;
constexpr int32_t kMessageSabotage = 3011;
constexpr int32_t kMessageSpyReport = 3012;

struct SpyMission : Link {
    uint8_t targetPlayer = 0;
    int32_t colonyId = 0;
    uint32_t wideCost = 0;  // the block's reserved bytes
    uint8_t costByte = 0;
    uint8_t kind = 0;
    uint8_t targetCode = 0;
    int32_t owner = 0;
    uint8_t state = kSpyNew;

    SpyMission* Next() const { return static_cast<SpyMission*>(next); }
    int GetKind() const { return kind; }
    int GetTarget() const { return targetCode; }
    int GetState() const { return state; }
    // The Gold paid: the 32 bits, or the byte when they are 0.
    int64_t GetCost() const;
    // Both cost fields from the cost (held to 0 .. 2^31 - 1).
    void SetCost(int64_t cost);

    void DecodeBlock(const uint8_t block[kSpyBlockSize]);
    void EncodeBlock(uint8_t block[kSpyBlockSize]) const;
    // The block from command 22; the owner is the command's player.
    void InitFromCommand(const uint8_t* command);
    // The 14 bytes; Read gives false when they run out.
    int Write(ByteWriter& out) const;
    bool Read(ByteReader& in, int version);
    // One turn: a d100 roll moves the state on and posts the messages. 1
    // while the mission was under way, 0 once it had ended.
    int Resolve();
};

// Deletes a chain, the tail first.
void FreeSpyMissionList(SpyMission* head);

// Texts: "SPy0" + kind, "SPY0" + state, and the target of a code.
std::string GetSpyKindText(int kind);
std::string GetSpyStateText(int state);
std::string GetSpyMissionTypeText(int code);

// --- the espionage windows' model ---

// At most this many missions, active and queued, against one target.
constexpr int kMostSpyMissions = 6;

// The missions the owner runs against the target.
int CountActiveSpyMissions(int owner, int target);
// The owner's commands 22 against the target queued this turn, and the one
// of ordinal 1, 2, ... in buffer order (null when there is none).
int CountQueuedSpyMissions(int owner, int target);
uint8_t* FindQueuedSpyMission(int owner, int target, int ordinal);
// A new mission may be ordered while fewer than six are active or queued.
bool CanOrderSpyMission(int owner, int target);
// The codes a mission of the kind may aim at: 1..4 for a report, 5..23 for
// a sabotage.
std::vector<int> SpyTargetCodes(int kind);
// The target player's colonies in thing-list order.
std::vector<int32_t> SpyTargetColonies(int target);
// 2^n Gold for a report, 50 x 2^n for a sabotage.
int64_t SpyMissionCost(int kind, int n);
// The cost of the mission of the ordinal (0: a new one): n counts the
// active missions and the queued ones before it.
int64_t SpyMissionCostFor(int owner, int target, int kind, int ordinal);

// One mission as the editor holds it.
struct SpyOrder {
    int target = 0;
    int32_t colony = 0;
    int kind = kSpyReport;
    int code = 0;
};
// Whether the owner can pay the mission of the ordinal (0: new) of the kind,
// less what its queued command already paid.
bool CanAffordSpyMission(int owner, const SpyOrder& order, int ordinal);
// Saves the order: a queued one (ordinal 1, 2, ...) is rewritten and the
// difference of its cost paid or given back; ordinal 0 queues a new command
// 22 (its handler pays). 0 when done, 1 when refused (not affordable, not
// found, not queued).
int SaveSpyMission(int owner, const SpyOrder& order, int ordinal);
// Deletes the queued mission of the ordinal and gives its cost back. 0, or
// 1 when there is none.
int WithdrawSpyMission(int owner, int target, int ordinal);
// The order a queued command holds.
SpyOrder ReadSpyOrder(const uint8_t* command);

}  // namespace vantor
