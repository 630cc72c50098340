// The agreement table, its record, its saved chunk and the commands that
// change it: 44 proposes, 45 cancels, 46 answers. All three act in mode 1
// only, on every machine, and check their record first: the issuer must be
// the player the command may speak for (44 and 45: the proposer, 46: the
// partner of an agreement between players) and own the colonies it names;
// types, goods and amounts must be sound. Anything else is skipped and
// counted.
#include "rules/trade_agreements.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "objects/command_handlers.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "rules/trade_support.hpp"

namespace vantor {
namespace {

// The id is the record's first field, so this offset also tells FindQueuedCommand where to compare
// ids when it looks for a queued command 44.
constexpr size_t kAgreementCommandOffset = 4;  // command 44: the record
constexpr size_t kCancelIdOffset = 4;          // command 45
constexpr size_t kAnswerIdOffset = 4;          // command 46
constexpr size_t kAnswerColonyOffset = 8;
// A 32-bit value: zero declines, anything else asks to accept.
constexpr size_t kAnswerAcceptOffset = 12;

// Records 0 to count - 1 are in use and the slots behind them hold default records: Clear resets
// the whole array and RemoveAt resets the slot it frees.
struct Table {
    int32_t count = 0;
    TradeAgreement records[kAgreementRoom];
};
Table g_table;

// Also turns down the -1 of a failed FindIndex, so the ById queries can pass that result straight
// on.
bool InRange(int index) {
    return index >= 0 && index < g_table.count;
}

// The colony and commodity a share is paid from; nothing for a share of
// nothing.
struct Share {
    bool nothing = true;
    int32_t colony = -1;
    int goods = 0;
    int64_t amount = 0;
};

// The proposer pays the first commodity (a purchase from the mother country
// the second), but nothing for a demand; the partner pays the first
// commodity of a demand and the second of a barter, and nothing otherwise.
Share ShareOf(const TradeAgreement& a, AgreementSide side) {
    // Works out who pays what from the type alone; flags play no part. For a barter of 50 of goods
    // 1 for 30 of goods 2, the proposer's share is 50 of goods 1 from colonyId and the partner's
    // is 30 of goods 2 from partnerColonyId. A conversion would come out here as a plain payment
    // of its first commodity, so the take and give-back functions send it to Convert before they
    // ask for a share.
    const bool proposer = side == AgreementSide::Proposer;
    // A type outside the table of types pays nothing on either side.
    const bool pays = proposer ? a.type != tradeTributeDemand && a.type < kAgreementTypes
                               : a.type == tradeTributeDemand || a.type == tradeTributeBarter;
    Share share;
    if (!pays) return share;
    // The proposer pays the second commodity just for a purchase, the partner just for a barter;
    // the comparison picks the type that applies to the side.
    const bool second = a.type == (proposer ? tradeMotherBuy : tradeTributeBarter);
    share.nothing = false;
    share.colony = proposer ? a.colonyId : a.partnerColonyId;
    share.goods = second ? a.forGoods : a.goods;
    share.amount = second ? a.forAmount : a.amount;
    return share;
}

// Converts (+1) the amount of goods into forAmount of forGoods through the
// native villages, marking the colony, or undoes it (-1) and clears the
// mark. A conversion needs the goods in the store; undoing one does not.
bool Convert(const TradeAgreement& a, int direction) {
    Colony* colony = FindColony(a.colonyId);
    CommodityStore* store = colony != nullptr ? colony->GetStore() : nullptr;
    if (store == nullptr || !IsCommodity(a.goods) || !IsCommodity(a.forGoods)) {
        CountAnomaly();
        return false;
    }
    // Tested before the flag or the store changes, so a refused conversion leaves the colony as it
    // was.
    if (direction > 0 && store->amounts[a.goods] < a.amount) return false;
    colony->SetFlag80(direction > 0 ? 1 : 0);
    // The sign turns both steps around. Converting 40 into 25 adds -40 and +25; undoing it adds
    // +40 and -25.
    AddToStore(store, a.goods, -direction * int64_t{a.amount});
    AddToStore(store, a.forGoods, direction * int64_t{a.forAmount});
    return true;
}

// --- command checks ---

bool HasSoundGoods(const TradeAgreement& a) {
    // Zero is allowed and later counts as a share already taken. A negative amount must stop here:
    // TakeAgreementShare would report it as taken without touching the store, and a later
    // give-back would hand the negative amount to GiveToColony.
    if (!IsCommodity(a.goods) || a.amount < 0) return false;
    // The other types never pay or receive a second commodity, so their forGoods and forAmount go
    // unchecked.
    const bool second = a.type == tradeMotherBuy || a.type == tradeMotherSell ||
                        a.type == tradeNativeTrade || a.type == tradeTributeBarter;
    return !second || (IsCommodity(a.forGoods) && a.forAmount >= 0);
}

// For agreements between players just the partner player is checked. The partner colony is not
// known yet; the handler of command 44 resets it and the answer fills it in.
bool HasSoundPartner(const TradeAgreement& a, int player) {
    if (IsBetweenPlayers(a.type)) {
        return IsTradePlayer(a.partnerPlayer) && a.partnerPlayer != player;
    }
    if (a.type != tradeInternal) return true;
    // An internal shipment needs a second colony of the same player with a store of its own; a
    // colony cannot ship to itself.
    Colony* partner = FindPlayerColony(a.partnerColonyId, player);
    return partner != nullptr && partner->GetStore() != nullptr && a.partnerColonyId != a.colonyId;
}

// The player comes from the command itself, while a.player comes from the record it carries. Both
// must agree, and the colony must belong to that player, before its goods are touched.
bool IsProposable(const TradeAgreement& a, int player) {
    if (!IsTradePlayer(player) || a.player != player || a.type >= kAgreementTypes) return false;
    if (a.id <= 0 || !HasSoundGoods(a) || !HasSoundPartner(a, player)) return false;
    // Every type but the conversion ships goods, which take a turn at least.
    if (a.type != tradeNativeTrade && a.turns < 1) return false;
    Colony* colony = FindPlayerColony(a.colonyId, player);
    return colony != nullptr && colony->GetStore() != nullptr;
}

// The answering colony of a command 46, -1 for none; false when it names a
// colony the partner does not own.
bool AnsweringColony(int32_t id, int player, int32_t* colony) {
    // Every id that means "no colony" is stored as -1, because the handler of command 46 compares
    // with -1 alone. Naming no colony is a valid answer here, though it cannot become an
    // acceptance.
    if (IsNoColony(id)) {
        *colony = -1;
        return true;
    }
    Colony* found = FindPlayerColony(id, player);
    *colony = id;
    return found != nullptr && found->GetStore() != nullptr;
}

// The field widths add up to 4+1+1+4+1+1+4+2+1+2+1+1+2 = 25 bytes, the kAgreementSize by which
// Read checks its chunk. Order and widths must stay in step with ReadRecord. The fields follow the
// same order as in command 44, but the byte order differs, so the two forms are not
// interchangeable.
void WriteRecord(ByteWriter& out, const TradeAgreement& a) {
    out.S32BE(a.id);
    out.U8(a.type);
    out.U8(a.player);
    out.U32BE(static_cast<uint32_t>(a.colonyId));
    out.U8(a.status);
    out.U8(a.partnerPlayer);
    out.U32BE(static_cast<uint32_t>(a.partnerColonyId));
    out.S16BE(a.amount);
    out.U8(a.goods);
    out.S16BE(a.forAmount);
    out.U8(a.forGoods);
    out.U8(a.flags);
    out.S16BE(a.turns);
}

// Does no length check of its own: Read makes sure beforehand that the chunk holds 25 bytes for
// each record.
TradeAgreement ReadRecord(ByteReader& in) {
    TradeAgreement a;
    a.id = in.S32BE();
    a.type = in.U8();
    a.player = in.U8();
    // The cast back restores -1, which was written as FFFFFFFF.
    a.colonyId = static_cast<int32_t>(in.U32BE());
    a.status = in.U8();
    a.partnerPlayer = in.U8();
    a.partnerColonyId = static_cast<int32_t>(in.U32BE());
    a.amount = in.S16BE();
    a.goods = in.U8();
    a.forAmount = in.S16BE();
    a.forGoods = in.U8();
    a.flags = in.U8();
    a.turns = in.S16BE();
    return a;
}

}  // namespace

// --- the record ---

void EncodeAgreement(const TradeAgreement& a, uint8_t* out) {
    // The offsets are packed: colonyId starts at 6, right behind two single bytes, and turns ends
    // the record at bytes 23 and 24. The struct in memory may have padding between its fields, so
    // it cannot be copied as a block.
    StoreS32(out + 0, a.id);
    out[4] = a.type;
    out[5] = a.player;
    StoreS32(out + 6, a.colonyId);
    out[10] = a.status;
    out[11] = a.partnerPlayer;
    StoreS32(out + 12, a.partnerColonyId);
    StoreS16(out + 16, a.amount);
    out[18] = a.goods;
    StoreS16(out + 19, a.forAmount);
    out[21] = a.forGoods;
    out[22] = a.flags;
    StoreS16(out + 23, a.turns);
}

// Reverses EncodeAgreement byte for byte and judges nothing; the command handler checks the values
// afterwards with IsProposable.
TradeAgreement DecodeAgreement(const uint8_t* in) {
    TradeAgreement a;
    a.id = LoadS32(in + 0);
    a.type = in[4];
    a.player = in[5];
    a.colonyId = LoadS32(in + 6);
    a.status = in[10];
    a.partnerPlayer = in[11];
    a.partnerColonyId = LoadS32(in + 12);
    a.amount = LoadS16(in + 16);
    a.goods = in[18];
    a.forAmount = LoadS16(in + 19);
    a.forGoods = in[21];
    a.flags = in[22];
    a.turns = LoadS16(in + 23);
    return a;
}

bool IsBetweenPlayers(int type) {
    return type == tradeTributeGive || type == tradeTributeDemand || type == tradeTributeBarter;
}

// --- shares ---

bool TakeAgreementShare(const TradeAgreement& a, AgreementSide side) {
    // A conversion swaps two commodities at once, which a single share cannot express, so it
    // branches off before ShareOf.
    if (side == AgreementSide::Proposer && a.type == tradeNativeTrade) return Convert(a, 1);
    const Share share = ShareOf(a, side);
    // An empty share succeeds without looking at the colony, so a demand can be proposed and a
    // gift accepted without payment.
    if (share.nothing || share.amount <= 0) return true;
    if (!IsCommodity(share.goods)) {
        CountAnomaly();
        return false;
    }
    return TakeFromColony(share.colony, share.goods, share.amount);
}

// Does not check whether the share was ever taken. The caller must know that, from
// GetAgreementHolding or from the flags, or the colony gains goods it never paid.
void GiveBackAgreementShare(const TradeAgreement& a, AgreementSide side) {
    if (side == AgreementSide::Proposer && a.type == tradeNativeTrade) {
        Convert(a, -1);
        return;
    }
    const Share share = ShareOf(a, side);
    if (!share.nothing) GiveToColony(share.colony, share.goods, share.amount);
}

AgreementHolding GetAgreementHolding(const TradeAgreement& a) {
    AgreementHolding holding;
    // A conversion has already swapped its goods, so there is nothing left to hand back by this
    // route.
    if ((a.flags & kAgreementFailed) != 0 || a.type >= kAgreementTypes ||
        a.type == tradeNativeTrade) {
        return holding;
    }
    // Also set for a demand, where the proposer's share is nothing; giving it back then changes
    // nothing.
    holding.proposer = true;
    if (!IsBetweenPlayers(a.type) || (a.flags & kAgreementAwaiting) != 0) return holding;
    if ((a.flags & kAgreementAccepted) == 0) return holding;  // declined: until the turn's end
    // Accepted: both shares until they are shipped; a one-time agreement
    // ships once, before it is marked reported.
    const bool ships_again =
        (a.flags & kAgreementStanding) != 0 || (a.flags & kAgreementReported) == 0;
    // A one-time barter that was accepted and then reported holds neither share, while a standing
    // one in the same state holds both.
    holding.proposer = ships_again;
    holding.partner = ships_again;
    return holding;
}

// Reads the flags but leaves them alone, so a second call would pay out again. The callers here
// remove the record right afterwards.
void GiveBackAgreementHoldings(const TradeAgreement& a) {
    const AgreementHolding holding = GetAgreementHolding(a);
    if (holding.proposer) GiveBackAgreementShare(a, AgreementSide::Proposer);
    if (holding.partner) GiveBackAgreementShare(a, AgreementSide::Partner);
}

int ApplyAgreementTransfer(int direction, int acting_player, const TradeAgreement& a) {
    if (direction != 1 && direction != -1) {
        CountAnomaly();
        return 0;
    }
    // The acting player matters just between players. For the other types the proposer's side is
    // meant, whoever acts.
    const AgreementSide side = IsBetweenPlayers(a.type) && acting_player != a.player
                                   ? AgreementSide::Partner
                                   : AgreementSide::Proposer;
    if (direction == 1) return TakeAgreementShare(a, side) ? 1 : 0;
    GiveBackAgreementShare(a, side);
    return 1;
}

// --- the table ---

void AgreementTable::Clear() {
    g_table.count = 0;
    for (TradeAgreement& record : g_table.records)
        record = TradeAgreement{};
}

int AgreementTable::GetCount() {
    return g_table.count;
}

int AgreementTable::GetAt(int index, TradeAgreement* out) {
    if (!InRange(index) || out == nullptr) {
        CountAnomaly();
        return 0;
    }
    *out = g_table.records[index];
    return 1;
}

int32_t AgreementTable::GetIdAt(int index) {
    return InRange(index) ? g_table.records[index].id : -1;
}

// The search goes on after the first match to notice a duplicate id, but the first index stays the
// result.
int AgreementTable::FindIndex(int32_t id) {
    int found = -1;
    for (int i = 0; i < g_table.count; ++i) {
        if (g_table.records[i].id != id) continue;
        if (found >= 0) {
            CountAnomaly();
            break;
        }
        found = i;
    }
    return found;
}

int AgreementTable::GetById(int32_t id, TradeAgreement* out) {
    const int index = FindIndex(id);
    if (index < 0 || out == nullptr) return 0;
    *out = g_table.records[index];
    return 1;
}

int AgreementTable::Add(const TradeAgreement& agreement) {
    // With 299 records, 299 + 1 reaches the room of 300 and the call is refused, so index 298 is
    // the last one used. Duplicate ids are not looked for here; the handler of command 44 does
    // that before it adds.
    if (g_table.count + 1 >= kAgreementRoom) {
        CountAnomaly();
        return 0;
    }
    g_table.records[g_table.count++] = agreement;
    return 1;
}

int AgreementTable::RemoveAt(int index) {
    if (!InRange(index)) {
        CountAnomaly();
        return 0;
    }
    // Closing the gap keeps the order but shifts each later index down by one. An index or
    // reference into the table taken earlier may then mean another record, and a loop that removes
    // must look at the same index again.
    for (int i = index; i + 1 < g_table.count; ++i)
        g_table.records[i] = g_table.records[i + 1];
    g_table.records[--g_table.count] = TradeAgreement{};
    return 1;
}

int AgreementTable::RemoveById(int32_t id) {
    const int index = FindIndex(id);
    if (index < 0) {
        CountAnomaly();
        return 0;
    }
    return RemoveAt(index);
}

// Changes bits only and moves no goods. GetAgreementHolding judges by these bits, so changing them
// also changes which shares a later cancellation gives back.
void AgreementTable::SetFlagsAt(int index, uint8_t bits, bool set) {
    if (!InRange(index)) {
        CountAnomaly();
        return;
    }
    uint8_t& flags = g_table.records[index].flags;
    flags = set ? static_cast<uint8_t>(flags | bits) : static_cast<uint8_t>(flags & ~bits);
}

void AgreementTable::SetPartnerColonyAt(int index, int32_t colony_id) {
    if (!InRange(index)) {
        CountAnomaly();
        return;
    }
    g_table.records[index].partnerColonyId = colony_id;
}

bool AgreementTable::IsAwaitingAnswerAt(int index) {
    return InRange(index) && (g_table.records[index].flags & kAgreementAwaiting) != 0;
}

bool AgreementTable::IsAcceptedAt(int index) {
    return InRange(index) && (g_table.records[index].flags & kAgreementAccepted) != 0;
}

// Asks the command buffer rather than a flag, so an agreement stops being pending as soon as its
// command 44 leaves the buffer.
bool AgreementTable::IsPendingAt(int index) {
    return InRange(index) && IsAgreementIdPending(g_table.records[index].id);
}

bool IsAgreementIdPending(int32_t id) {
    return FindQueuedCommand(kCommandAgreementAdd, kAgreementCommandOffset, id) != nullptr;
}

// --- chunk FTRD ---

int AgreementTable::Write(ByteWriter& out) {
    // The size is measured as a difference because the writer may already hold other data. Two
    // agreements give 4 + 2 * 25 = 54 bytes.
    const size_t start = out.size();
    out.S32BE(g_table.count);
    for (int i = 0; i < g_table.count; ++i)
        WriteRecord(out, g_table.records[i]);
    return static_cast<int>(out.size() - start);
}

int AgreementTable::Read(ByteReader& in) {
    // Comes before the checks, so a refused chunk leaves an empty table and not the agreements of
    // the previous game.
    Clear();
    if (in.remaining() == 0) return 0;
    const size_t start = in.position();
    const int32_t count = in.S32BE();
    // The negative test must precede the cast to size_t, which would turn -1 into a huge number. A
    // count of 3 needs 75 more bytes in the chunk.
    if (!in.ok() || count < 0 || count > kMaxAgreements ||
        in.remaining() < static_cast<size_t>(count) * kAgreementSize) {
        CountAnomaly();
        return -1;
    }
    for (int i = 0; i < count; ++i)
        g_table.records[i] = ReadRecord(in);
    g_table.count = count;
    return static_cast<int>(in.position() - start);
}

// --- proposing, answering, cancelling ---

int AgreementTable::Propose(int player, TradeAgreement agreement, int32_t* id_out) {
    // A full table is noticed before an id is drawn or a command queued.
    if (g_table.count + 1 >= kAgreementRoom) {
        CountAnomaly();
        return 0;
    }
    // The agreement is a copy, so the caller's record keeps its old id; the new one is returned
    // through id_out, and just on success.
    agreement.id = NewThingId(player);
    agreement.player = static_cast<uint8_t>(player);
    if (IsBetweenPlayers(agreement.type)) agreement.flags |= kAgreementAwaiting;
    CommandBuilder builder(kCommandAgreementAdd, player);
    EncodeAgreement(agreement, builder.data() + kAgreementCommandOffset);
    AppendCommand(builder.data());
    // The handler returns 0 whether it added the agreement or not, so looking for the id in the
    // table is how success is told from refusal.
    if (FindIndex(agreement.id) < 0) {
        // Refused by its handler (or by the buffer): nothing stays queued.
        if (uint8_t* queued =
                FindQueuedCommand(kCommandAgreementAdd, kAgreementCommandOffset, agreement.id)) {
            DeleteCommand(queued);
        }
        CountAnomaly();
        return 0;
    }
    if (id_out != nullptr) *id_out = agreement.id;
    return 1;
}

int ProposeAgreement(int player, const TradeAgreement& agreement) {
    return AgreementTable::Propose(player, agreement);
}

int AgreementTable::Answer(int32_t id, int32_t colony_id, int accept) {
    const int index = FindIndex(id);
    if (index < 0) {
        CountAnomaly();
        return 0;
    }
    const int partner = g_table.records[index].partnerPlayer;
    // Counted but not stopped: the command still goes out in the partner's name.
    if (partner != GetCurrentPlayer()) CountAnomaly();
    CommandBuilder builder(kCommandAgreementAnswer, partner);
    builder.S32(kAnswerIdOffset, id)
        .S32(kAnswerColonyOffset, colony_id)
        .S32(kAnswerAcceptOffset, accept);
    // The 1 returned below means that the command was appended, not that the answer was accepted;
    // the handler may still turn an acceptance into a decline.
    AppendCommand(builder.data());
    return 1;
}

int AgreementTable::Cancel(int32_t id) {
    const int index = FindIndex(id);
    return index < 0 ? 0 : CancelAt(index);
}

int AgreementTable::CancelAt(int index) {
    if (!InRange(index)) return 0;
    // A copy, because RemoveAt overwrites this slot.
    const TradeAgreement agreement = g_table.records[index];
    if (uint8_t* queued =
            FindQueuedCommand(kCommandAgreementAdd, kAgreementCommandOffset, agreement.id)) {
        // Proposed this turn: the command goes, and with it what it took.
        DeleteCommand(queued);
        // GetAgreementHolding reports nothing for a conversion, so it has to be undone explicitly.
        // That happens only while its command is still queued; a cancellation through command 45
        // leaves the converted goods as they are.
        if (agreement.type == tradeNativeTrade) {
            GiveBackAgreementShare(agreement, AgreementSide::Proposer);
        } else {
            GiveBackAgreementHoldings(agreement);
        }
        RemoveAt(index);
        return 1;
    }
    // Issued as the proposer, since the handler compares the command's player with the record's.
    CommandBuilder builder(kCommandAgreementCancel, agreement.player);
    builder.S32(kCancelIdOffset, agreement.id);
    AppendCommand(builder.data());
    return 1;
}

// --- command handlers ---

int ApplyAgreementAddCommand(int mode, uint8_t* command) {
    if (mode != 1) return 0;
    TradeAgreement agreement = DecodeAgreement(command + kAgreementCommandOffset);
    // The duplicate and room checks stand before the share is taken. If Add failed after that, the
    // goods would be gone with no record to give them back from.
    if (!IsProposable(agreement, GetCommandPlayer(command)) ||
        AgreementTable::FindIndex(agreement.id) >= 0 || g_table.count + 1 >= kAgreementRoom) {
        CountAnomaly();
        return 0;
    }
    // Only the repeat flag is the proposer's to choose; a proposal to
    // another player always waits for its answer.
    agreement.flags &= kAgreementStanding;
    if (IsBetweenPlayers(agreement.type)) {
        agreement.flags |= kAgreementAwaiting;
        agreement.partnerColonyId = -1;
    } else if (agreement.type != tradeInternal) {
        agreement.partnerColonyId = -1;
    }
    // The share is taken from the cleaned-up record, and a proposer who cannot pay gets no
    // agreement at all.
    if (!TakeAgreementShare(agreement, AgreementSide::Proposer)) {
        CountAnomaly();
        return 0;
    }
    AgreementTable::Add(agreement);
    return 0;
}

int ApplyAgreementCancelCommand(int mode, uint8_t* command) {
    if (mode != 1) return 0;
    const int index = AgreementTable::FindIndex(LoadS32(command + kCancelIdOffset));
    if (index < 0 || g_table.records[index].player != GetCommandPlayer(command)) {
        CountAnomaly();
        return 0;
    }
    // Must come before RemoveAt, which moves the next record into this slot; the goods would then
    // go back for the wrong agreement.
    GiveBackAgreementHoldings(g_table.records[index]);
    AgreementTable::RemoveAt(index);
    return 0;
}

int ApplyAgreementAnswerCommand(int mode, uint8_t* command) {
    if (mode != 1) return 0;
    const int index = AgreementTable::FindIndex(LoadS32(command + kAnswerIdOffset));
    const int player = GetCommandPlayer(command);
    int32_t colony = -1;
    if (index < 0 || !AnsweringColony(LoadS32(command + kAnswerColonyOffset), player, &colony)) {
        CountAnomaly();
        return 0;
    }
    TradeAgreement& agreement = g_table.records[index];
    // Once the answer was reported or a payment failed, the agreement takes no more answers. Until
    // then the partner may change its mind.
    if (!IsBetweenPlayers(agreement.type) || agreement.partnerPlayer != player ||
        (agreement.flags & (kAgreementReported | kAgreementFailed)) != 0) {
        CountAnomaly();
        return 0;
    }
    // A changed answer first gives back the share of the earlier one.
    if ((agreement.flags & kAgreementAccepted) != 0) {
        // Has to run while partnerColonyId still names the colony that paid. If the partner
        // accepted with one colony and now names another, the first is refunded before the second
        // is charged.
        GiveBackAgreementShare(agreement, AgreementSide::Partner);
        agreement.flags &= static_cast<uint8_t>(~kAgreementAccepted);
    }
    agreement.flags &= static_cast<uint8_t>(~(kAgreementAwaiting | kAgreementReported));
    // Stored before the share is taken, because ShareOf reads the paying colony from the record.
    agreement.partnerColonyId = colony;
    // An acceptance without a colony, or whose share cannot be taken, is a
    // decline.
    const bool accept = LoadS32(command + kAnswerAcceptOffset) != 0;
    // The tests run in this order so that goods are taken just for an acceptance with a colony. If
    // the taking fails, neither the awaiting nor the accepted flag is set, which is how a declined
    // agreement looks; the proposer's share stays held.
    if (accept && colony != -1 && TakeAgreementShare(agreement, AgreementSide::Partner)) {
        agreement.flags |= kAgreementAccepted;
    }
    return 0;
}

// --- queries ---

int32_t AgreementTable::GetColonyCapacity(int32_t colony_id) {
    Colony* colony = FindColony(colony_id);
    if (colony == nullptr) {
        CountAnomaly();
        return 0;
    }
    return colony->GetTradeSlots();
}

int AgreementTable::CountColonyAgreements(int32_t colony_id) {
    int count = 0;
    for (int i = 0; i < g_table.count; ++i) {
        // Conversions use no trade slot. An agreement counts once even if the colony matches both
        // of its ends.
        if (g_table.records[i].type != tradeNativeTrade && InvolvesColony(i, colony_id)) ++count;
    }
    return count;
}

// Can go below zero, since proposing does not check slots: 3 slots with 4 agreements give -1.
int32_t AgreementTable::GetFreeColonySlots(int32_t colony_id) {
    return GetColonyCapacity(colony_id) - CountColonyAgreements(colony_id);
}

int32_t AgreementTable::GetColonyLimit(int32_t colony_id, int goods) {
    Colony* colony = FindColony(colony_id);
    if (colony == nullptr || !IsCommodity(goods)) {
        CountAnomaly();
        return 0;
    }
    // Multiplied in 64 bits and then capped: a limit of 300,000,000 would give 3,000,000,000 for
    // Gold, more than the result type holds, and returns 2,147,483,647.
    const int64_t limit = int64_t{colony->GetTradeAmountLimit()} * (goods == kGold ? 10 : 1);
    return static_cast<int32_t>(std::min<int64_t>(limit, std::numeric_limits<int32_t>::max()));
}

bool AgreementTable::IsFromColony(int index, int32_t colony_id) {
    if (!InRange(index)) return false;
    const TradeAgreement& a = g_table.records[index];
    if (IsPendingAt(index)) return a.type != tradeInternal || a.colonyId == colony_id;
    // Past the turn of proposal just standing agreements are listed, and those between players
    // appear under IsToColony instead.
    if ((a.flags & kAgreementStanding) == 0 || IsBetweenPlayers(a.type)) return false;
    return a.colonyId == colony_id;
}

bool AgreementTable::IsToColony(int index, int32_t colony_id) {
    if (!InRange(index)) return false;
    const TradeAgreement& a = g_table.records[index];
    if (IsPendingAt(index)) return a.type == tradeInternal && a.partnerColonyId == colony_id;
    if ((a.flags & kAgreementStanding) == 0) return false;
    // A standing agreement between players shows up once its answer was reported, and then for the
    // colonies at both ends.
    if (IsBetweenPlayers(a.type)) {
        return (a.flags & kAgreementReported) != 0 &&
               (a.colonyId == colony_id || a.partnerColonyId == colony_id);
    }
    return a.type == tradeInternal && a.partnerColonyId == colony_id;
}

bool AgreementTable::InvolvesColony(int index, int32_t colony_id) {
    // Without this test an id of -1 would match each record that has no partner colony.
    if (!InRange(index) || IsNoColony(colony_id)) return false;
    const TradeAgreement& a = g_table.records[index];
    const bool own = a.colonyId == colony_id;
    const bool partner = a.partnerColonyId == colony_id;
    if (!own && !partner) return false;
    if (!IsBetweenPlayers(a.type)) return true;
    if (IsPendingAt(index) || (a.flags & kAgreementStanding) != 0) return true;
    // Without an acceptance, a one-time agreement concerns the proposer's colony while it waits
    // for the answer; once declined it concerns neither.
    if ((a.flags & kAgreementAccepted) == 0) return own && (a.flags & kAgreementAwaiting) != 0;
    return partner && (a.flags & kAgreementReported) == 0;
}

bool AgreementTable::IsFromColonyById(int32_t id, int32_t colony_id) {
    return IsFromColony(FindIndex(id), colony_id);
}

bool AgreementTable::InvolvesColonyById(int32_t id, int32_t colony_id) {
    return InvolvesColony(FindIndex(id), colony_id);
}

std::string DescribeAgreement(const TradeAgreement& a) {
    char line[320];
    // snprintf cuts a line that is too long instead of writing past the buffer. The ids are cast
    // for %08X, so a missing colony of -1 prints as FFFFFFFF.
    std::snprintf(line, sizeof(line),
                  "agreement %08X type %d player %d colony %08X partner %d %08X amount %d "
                  "goods %d for %d goods %d flags %02X turns %d status %d",
                  static_cast<uint32_t>(a.id), a.type, a.player, static_cast<uint32_t>(a.colonyId),
                  a.partnerPlayer, static_cast<uint32_t>(a.partnerColonyId), a.amount, a.goods,
                  a.forAmount, a.forGoods, a.flags, a.turns, a.status);
    return line;
}

}  // namespace vantor
