// Trade agreements: a standing or one-time arrangement of one colony with
// the mother country, with the friendly native villages around it, with
// another colony of its player, or a gift, demand or barter with another
// player, who must answer it. Agreements are proposed through game command
// 44, cancelled with 45 and answered with 46; each end of turn ships what
// they deliver and takes the payments for the next turn. They live in one
// table, saved with the game as chunk FTRD.
//
// What an agreement holds between two ends of turn: the share its proposer
// paid (its colony's goods), and for an accepted agreement between players
// also its partner's share; a failed agreement holds nothing, and a
// conversion with the natives holds nothing either (it converts at once).
// What is held leaves in this turn's shipments or goes back to the colony
// that paid it, exactly once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantor {

class ByteWriter;
class ByteReader;

// The types, by the program's own names.
enum TradeAgreementType : uint8_t {
    tradeMotherBuy = 0,      // the colony pays forAmount of forGoods for amount of goods
    tradeMotherSell = 1,     // the colony pays amount of goods for forAmount of forGoods
    tradeNativeTrade = 2,    // the colony converts amount of goods into forAmount of forGoods
    tradeTributeGive = 3,    // the proposer gives amount of goods
    tradeTributeDemand = 4,  // the partner gives amount of goods
    tradeTributeBarter = 5,  // goods to the partner, forGoods to the proposer
    tradeInternal = 6,       // amount of goods to partnerColonyId, of the same player
};
constexpr int kAgreementTypes = 7;

// Flags.
constexpr uint8_t kAgreementStanding = 0x01;    // repeats every turn
constexpr uint8_t kAgreementFailed = 0x02;      // a payment failed: inert
constexpr uint8_t kAgreementAwaiting = 0x04;    // waits for the partner's answer
constexpr uint8_t kAgreementAccepted = 0x08;    // the partner paid its share
constexpr uint8_t kAgreementReported = 0x10;    // the answer was reported at an end of turn
constexpr uint8_t kAgreementUnanswered = 0x20;  // unanswered through one end of turn

constexpr int kAgreementRoom = 300;  // the table holds one fewer
constexpr int kMaxAgreements = kAgreementRoom - 1;
constexpr size_t kAgreementSize = 25;

struct TradeAgreement {
    int32_t id = 0;
    uint8_t type = 0;
    uint8_t player = 0;
    int32_t colonyId = -1;  // unsigned in the record
    uint8_t status = 0;     // the deal check's result (trade_deals.hpp)
    uint8_t partnerPlayer = 0;
    int32_t partnerColonyId = -1;  // -1 or 0: none
    int16_t amount = 0;
    uint8_t goods = 0;
    int16_t forAmount = 0;
    uint8_t forGoods = 0;
    uint8_t flags = 0;
    int16_t turns = 0;  // delivery time of its shipments
};
// The 25 bytes as command 44 carries them (little-endian).
void EncodeAgreement(const TradeAgreement& agreement, uint8_t* out);
TradeAgreement DecodeAgreement(const uint8_t* in);
// Types 3 to 5: with another player.
bool IsBetweenPlayers(int type);

// The shares of an agreement.
enum class AgreementSide { Proposer, Partner };
// Takes the side's share from its colony: true when taken; a share of
// nothing (a demand's proposer, a gift's partner) counts as taken. The
// proposer's share of a conversion converts at once and marks the colony.
bool TakeAgreementShare(const TradeAgreement& agreement, AgreementSide side);
// Gives the side's share back to its colony (a conversion is undone).
void GiveBackAgreementShare(const TradeAgreement& agreement, AgreementSide side);
// Which shares the agreement holds now (see above), and giving them back.
struct AgreementHolding {
    bool proposer = false;
    bool partner = false;
};
AgreementHolding GetAgreementHolding(const TradeAgreement& agreement);
void GiveBackAgreementHoldings(const TradeAgreement& agreement);
// direction +1 takes the share of the acting player's side (the partner's
// for a player other than the proposer of an agreement between players),
// -1 gives it back: 1 when done, 0 when not (an anomaly for a direction
// other than +1 and -1).
int ApplyAgreementTransfer(int direction, int acting_player, const TradeAgreement& agreement);

// The one table, in index order without gaps.
struct AgreementTable {
    // No agreements (a new game, and before reading).
    static void Clear();
    static int GetCount();
    // 1 with the record copied, 0 (counted, out untouched) when absent.
    static int GetAt(int index, TradeAgreement* out);
    static int32_t GetIdAt(int index);  // -1 when absent
    // The first index with the id, or -1; a second record with the id
    // counts an anomaly.
    static int FindIndex(int32_t id);
    static int GetById(int32_t id, TradeAgreement* out);
    // 1, or 0 (counted) when 299 agreements are held.
    static int Add(const TradeAgreement& agreement);
    // 1, later records move down; 0 (counted) when out of range.
    static int RemoveAt(int index);
    static int RemoveById(int32_t id);
    static void SetFlagsAt(int index, uint8_t bits, bool set);
    static void SetPartnerColonyAt(int index, int32_t colony_id);
    static bool IsAwaitingAnswerAt(int index);
    static bool IsAcceptedAt(int index);
    // Pending: its command 44 is still in the command buffer (the turn in
    // which it was proposed).
    static bool IsPendingAt(int index);

    // Chunk FTRD: the count (big-endian signed 32 bits), then 25 bytes per
    // agreement, every field big-endian. The writer writes into the writer
    // (count-only without a block) and returns its bytes; the reader clears
    // the table, refuses (-1, counted) a count outside 0..299 or beyond its
    // chunk, and returns its bytes. An empty chunk holds no agreements.
    static int Write(ByteWriter& out);
    static int Read(ByteReader& in);

    // Gives the agreement a new id of the player, sets flag 4 for types 3
    // to 5 and appends command 44 as the player: 1 when the command's
    // handler added it (id_out receives the id); 0 (counted) when the table
    // is full, or when the handler refused it (the command is taken out of
    // the buffer again).
    static int Propose(int player, TradeAgreement agreement, int32_t* id_out = nullptr);
    // Appends command 46 as the agreement's partner (counted when that is
    // not the local player): 1, or 0 (counted) for an unknown id.
    static int Answer(int32_t id, int32_t colony_id, int accept);
    // A pending agreement is withdrawn at once (its command 44 deleted, what
    // it took given back, the record removed); another gets command 45 as
    // its proposer. 1, or 0 for an unknown id or index.
    static int Cancel(int32_t id);
    static int CancelAt(int index);

    // At the start of a player's turn: the native-trade mark of every
    // colony with a conversion agreement.
    static void MarkConvertingColonies();
    // The end-of-turn step: this turn's shipments, the ends of one-time
    // agreements, the next turn's payments, then the proposal messages.
    static void RunTurn();
    // After turn processing (the battles): removes every agreement whose
    // colony, or (types 3 to 6) whose named partner colony, no longer
    // exists, giving back what it holds to the colonies still there
    // (counted).
    static void Prune();

    // For the trade dialog and the colony panel, by colony id.
    static int32_t GetColonyCapacity(int32_t colony_id);
    static int CountColonyAgreements(int32_t colony_id);
    static int32_t GetFreeColonySlots(int32_t colony_id);
    // The colony's trade amount limit, x 10 for Gold; 0 (counted) for goods
    // outside 0..4 or a missing colony.
    static int32_t GetColonyLimit(int32_t colony_id, int goods);
    static bool IsFromColony(int index, int32_t colony_id);
    static bool IsToColony(int index, int32_t colony_id);
    static bool InvolvesColony(int index, int32_t colony_id);
    static bool IsFromColonyById(int32_t id, int32_t colony_id);
    static bool InvolvesColonyById(int32_t id, int32_t colony_id);
};

bool IsAgreementIdPending(int32_t id);
// AgreementTable::Propose, for the colony manager.
int ProposeAgreement(int player, const TradeAgreement& agreement);

// One line per agreement, as the simulator lists them.
std::string DescribeAgreement(const TradeAgreement& agreement);

}  // namespace vantor
