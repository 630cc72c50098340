/*
 * Keeps the proposals that players make to each other and to the mother country, and turns
 * answered ones into new relation levels. A proposal hangs on the relation from proposer to
 * receiver; the number one past the last player, DiplomacyPlayerCount(), stands for the mother
 * country as receiver. Command 19 writes or deletes a proposal, ResolvePairProposals later
 * advances its phase and applies the outcome, and the lookup functions in between serve both
 * sides. Command 25 pays a demand of the mother country with goods taken through TakePlayerGoods.
 * The queue searches see commands of the current turn only.
 */
#include "rules/proposals.hpp"

#include <algorithm>
#include <climits>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/colony.hpp"
#include "objects/command_handlers.hpp"
#include "objects/command_queue.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "rules/diplomacy_turn.hpp"
#include "rules/first_colony.hpp"
#include "rules/game_text.hpp"
#include "rules/messages.hpp"
#include "rules/newspaper.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

constexpr int kSlots = kPlayerSlots;

// Tests the range of a table index; whether somebody plays in the slot is a separate question, put
// to IsPlayerInGame.
bool IsSlot(int value) {
    return value >= 0 && value < kSlots;
}

// The low 16 bits of the turn, to be compared with the turn in a command; 0 when there is no game.
int GameTurnStamp() {
    GameData* game = GetGameData();
    return game != nullptr ? game->GetTurn() & 0xFFFF : 0;
}

// Takes up to amount of the goods from the colony (never below an empty
// stock); what it took.
int64_t TakeFromColony(int mode, Thing* colony, int goods, int64_t amount) {
    const int64_t stock = colony->GetStock(goods);
    // With 30 in stock, asking for 50 takes 30; a stock below zero gives 0. A negative amount
    // passes unchanged and becomes a delivery: -20 adds 20 to the stock.
    const int64_t take = amount < 0 ? amount : std::min(std::max<int64_t>(stock, 0), amount);
    // Modes other than 2 are a trial run that reports the quantity and moves nothing. The clamp
    // keeps the 64-bit value from wrapping when it is narrowed.
    if (mode == 2 && take != 0) {
        AddColonyStock(colony, goods,
                       static_cast<int32_t>(std::clamp<int64_t>(-take, INT32_MIN, INT32_MAX)));
    }
    return take;
}

// Command 19's pair: the proposer a player of the game, the receiver one
// too or the proposer's mother country, the issuer one of the two.
bool IsProposalPair(int issuer, int proposer, int receiver) {
    // The count doubles as the receiver number of the mother country, which is why it is accepted
    // beside the players in the game.
    const int count = DiplomacyPlayerCount();
    const bool receiver_ok = receiver == count || IsPlayerInGame(receiver);
    return IsPlayerInGame(proposer) && receiver_ok && proposer != receiver &&
           (issuer == proposer || issuer == receiver);
}

}  // namespace

// Note the order: a is the receiver, so the entry read is the one from b to a. Proposals in any
// phase but waiting are hidden.
RelationProposal* GetReceivedProposal(int a, int b) {
    if (!IsSlot(a) || !IsSlot(b) || a == b) return nullptr;
    RelationProposal* proposal = GetRelationEntry(b, a).GetProposal();
    if (proposal == nullptr || proposal->GetPhase() != kPhaseWaiting) return nullptr;
    return proposal;
}

// Goes through the proposers in the same order as GetNthReceivedProposal, so k = 0 up to this
// count less one finds each of them.
int CountReceivedProposals(int a) {
    int found = 0;
    const int count = DiplomacyPlayerCount();
    for (int b = 0; b < count; ++b) {
        if (GetReceivedProposal(a, b) != nullptr) ++found;
    }
    return found;
}

RelationProposal* GetNthReceivedProposal(int a, int k) {
    const int count = DiplomacyPlayerCount();
    for (int b = 0; b < count; ++b) {
        RelationProposal* proposal = GetReceivedProposal(a, b);
        // k is lowered only when a proposal was found, because && stops before it otherwise. A
        // negative k ends in null.
        if (proposal != nullptr && k-- == 0) return proposal;
    }
    return nullptr;
}

// Counts proposals in whatever phase they are, unlike the received ones. The one to the mother
// country is left out, since b stops below the count. An a outside the slots gives 0.
int CountSentProposals(int a) {
    int found = 0;
    const int count = DiplomacyPlayerCount();
    for (int b = 0; IsSlot(a) && b < count; ++b) {
        if (b != a && GetRelationEntry(a, b).GetProposal() != nullptr) ++found;
    }
    return found;
}

RelationProposal* GetNthSentProposal(int a, int k) {
    const int count = DiplomacyPlayerCount();
    for (int b = 0; IsSlot(a) && b < count; ++b) {
        if (b == a) continue;
        RelationProposal* proposal = GetRelationEntry(a, b).GetProposal();
        if (proposal != nullptr && k-- == 0) return proposal;
    }
    return nullptr;
}

// Makes a fresh proposal from a to b, where b may be the mother country. One already there counts
// as an anomaly and is replaced. The relation owns the result, so the caller must not delete it.
RelationProposal* CreateProposal(int a, int b) {
    const int count = DiplomacyPlayerCount();
    if (!IsSlot(a) || a == b || (b != count && !IsSlot(b))) {
        CountAnomaly();
        return nullptr;
    }
    DiplomaticRelation& relation = GetRelation(a, b);
    if (relation.proposal != nullptr) {
        CountAnomaly();
        delete relation.proposal;
    }
    auto* proposal = new RelationProposal;
    proposal->ResetFrom(a);
    proposal->SetTarget(b);
    relation.SetProposal(proposal);
    return proposal;
}

// Moves the proposals of a pair on by one phase and applies an accepted or forced one. True means
// that a level between two players was set; with the mother country (j equal to the count) the
// answer is false even when the level changed.
bool ResolvePairProposals(int i, int j) {
    const int count = DiplomacyPlayerCount();
    const bool players = j < count;
    DiplomaticRelation& q = GetRelation(i, j);
    DiplomaticRelation* r = players ? &GetRelation(j, i) : nullptr;
    RelationProposal* p = q.GetLiveProposal();
    RelationProposal* s = r != nullptr ? r->GetLiveProposal() : nullptr;
    DiplomaticRelation* holder = &q;
    DiplomaticRelation* other = r;
    // When only j has proposed, the roles are swapped, so that p is a live proposal and holder the
    // relation it hangs on.
    if (p == nullptr && s != nullptr) {
        p = s;
        s = nullptr;
        holder = r;
        other = &q;
    }
    if (p == nullptr) return false;
    p->AdvancePhase();
    if (s != nullptr) s->AdvancePhase();
    // Copied out now because DropProposal may be called below, and p is not read after that.
    const int phase = p->GetPhase();
    const int answer = p->GetAnswer();
    const int level = p->GetLevel();
    // Equal levels drop neither proposal.
    if (s != nullptr && s->GetLevel() != level) {
        // Both sides proposed: the higher proposal goes.
        if (s->GetLevel() < level) {
            q.DropProposal();
        } else {
            r->DropProposal();
        }
    }
    const bool accepted = phase == kPhaseWaiting && answer == kAnswerAccepted;
    const bool forced = phase == kPhaseClosing && answer == 3;
    if (!accepted && !forced) return false;
    // The old level must be read before SetLevel; both players are then scored on the same step.
    const int old = holder->level;
    holder->SetLevel(level, 1);
    if (players) {
        ScoreLevelChange(i, old, level);
        ScoreLevelChange(j, old, level);
        other->SetLevel(level, forced ? 1 : 0);
        return true;
    }
    MotherCountryRelation& mother = GetMotherRelation(i);
    // Reached for the mother country only, where holder is always q.
    if (mother.colonialStatus == kStatusDependent && level == kCommonwealthLevel) {
        GrantCommonwealth(i);
        MessageQueue::Post(GetMessageQueue(i), kMessageCommonwealth);
        MessageQueue::PostInt(GetNewsQueue(), kNewsCommonwealth, i);
    }
    // The flag is set when the level jumps across 3: from 2 to 4 does it, from 3 to 4 or from 2 to
    // 3 does not.
    if (mother.colonialStatus != kStatusIndependent && old < 3 && mother.motherFlag == 0 &&
        level > 3)
        SetMotherFlag(i, 1);
    SetOpinionFromLevel(mother);
    return false;
}

// Puts a hostile proposal from a to b in place; the relation level itself is not changed here. At
// level 0 or below there is nothing left to worsen.
void WorsenRelationOnAttack(int a, int b) {
    if (!IsPlayerInGame(a) || !IsPlayerInGame(b) || a == b) {
        CountAnomaly();
        return;
    }
    DiplomaticRelation& relation = GetRelation(a, b);
    if (relation.level <= 0) return;
    RelationProposal* proposal = relation.GetProposal();
    if (proposal == nullptr) proposal = CreateProposal(a, b);
    if (proposal == nullptr) return;
    // A proposal already pending is reused, so both parties are written again before it is turned
    // hostile.
    proposal->bytes[kProposalProposer] = static_cast<uint8_t>(a);
    proposal->bytes[kProposalReceiver] = static_cast<uint8_t>(b);
    proposal->MakeHostile(relation.level);
}

// Takes goods from the first colony and, for a computer player in mode 2, the shortfall from its
// other colonies. Asked for 100 with 60 and 30 in stock, it takes 90 and answers false; what was
// taken is not given back. Without a first colony it answers false and leaves both outputs alone.
bool TakePlayerGoods(int mode, std::string* reason, int player, int goods, int64_t amount,
                     int64_t* stock_out) {
    const int32_t first_id = FindFirstColony(player);
    Thing* first = FindThingById(first_id);
    if (first == nullptr) return false;
    if (goods < 0 || goods >= kStoreCommodities) {
        CountAnomaly();
        return false;
    }
    amount -= TakeFromColony(mode, first, goods, amount);
    if (mode == 2 && amount > 0 && IsComputerPlayer(player)) {
        const ThingListEntry* list = GetThingList();
        for (int i = 0; list != nullptr && i < GetThingCount() && amount > 0; ++i) {
            Thing* thing = list[i].thing;
            // The first colony has already given what it had.
            if (list[i].id == kThingHole || thing == nullptr || list[i].id == first_id) continue;
            if (thing->kind != kKindColony || thing->owner != player) continue;
            amount -= TakeFromColony(mode, thing, goods, amount);
        }
    }
    if (reason != nullptr && amount > 0) *reason = KeyText(StringKey("DPIF"));
    // The stock of the first colony after the taking, not the total of all colonies.
    if (stock_out != nullptr) *stock_out = first->GetStock(goods);
    return amount <= 0;
}

// The pointers lead into the command buffer itself, so they can be used to change a command but
// hold only while the queue stays as it is.
std::vector<uint8_t*> QueuedCommands(int kind, int player) {
    std::vector<uint8_t*> found;
    if (GetCommandBytesUsed() == 0) return found;
    const int turn = GameTurnStamp();
    for (uint8_t* c = GetCommandBuffer(); c != nullptr; c = NextCommand(c)) {
        if (GetCommandKind(c) == kind && GetCommandPlayer(c) == player && GetCommandTurn(c) == turn)
            found.push_back(c);
    }
    return found;
}

bool HasQueuedMotherProposal(int player) {
    return FindQueuedProposal(player, player, DiplomacyPlayerCount()) != nullptr;
}

uint8_t* FindQueuedDemandPayment(int player, int index) {
    for (uint8_t* c : QueuedCommands(kCommandPayDemand, player)) {
        // The index in the command has 16 bits, so an index outside 0..65535 matches nothing.
        if (LoadU16(c + kPayDemandIndex) == index) return c;
    }
    return nullptr;
}

uint8_t* FindQueuedProposal(int player, int from, int to) {
    for (uint8_t* c : QueuedCommands(kCommandProposal, player)) {
        // A command that deletes a proposal has the same kind and parties, so it must be passed
        // over.
        if (c[kProposalDeleteFlag] == 0 && c[kProposalBytes + kProposalProposer] == from &&
            c[kProposalBytes + kProposalReceiver] == to)
            return c;
    }
    return nullptr;
}

// A null proposal stands for a blank one from the player. The caller's buffer must have room for
// kCommandSizeProposal bytes.
void BuildProposalCommand(uint8_t command[21], int player, const RelationProposal* proposal) {
    CommandBuilder builder(kCommandProposal, player);
    RelationProposal fresh;
    fresh.ResetFrom(player);
    builder.U8(kProposalDeleteFlag, 0);
    builder.Bytes(kProposalBytes, (proposal != nullptr ? proposal : &fresh)->bytes, kProposalSize);
    std::copy(builder.data(), builder.data() + kCommandSizeProposal, command);
}

// --- commands 19 and 25 ---

int ApplyProposalCommand(int, uint8_t* command) {
    const int issuer = GetCommandPlayer(command);
    const int proposer = command[kProposalBytes + kProposalProposer];
    const int receiver = command[kProposalBytes + kProposalReceiver];
    // Checked before the numbers from the command are used to index the relations.
    if (!IsProposalPair(issuer, proposer, receiver)) {
        CountAnomaly();
        return 0;
    }
    DiplomaticRelation& relation = GetRelation(proposer, receiver);
    if (command[kProposalDeleteFlag] != 0) {
        delete relation.proposal;
        relation.proposal = nullptr;
        return 0;
    }
    // An existing proposal object is kept and its bytes overwritten, so an answer from the
    // receiver lands in the same record.
    if (relation.proposal == nullptr) relation.SetProposal(new RelationProposal);
    std::copy(command + kProposalBytes, command + kProposalBytes + kProposalSize,
              relation.proposal->bytes);
    return 0;
}

// Each mode does one half of the payment: mode 1 moves the goods, mode 2 lowers the debt.
int ApplyPayDemandCommand(int mode, uint8_t* command) {
    const int issuer = GetCommandPlayer(command);
    if (!IsPlayerInGame(issuer)) {
        CountAnomaly();
        return 0;
    }
    MotherDemand* demand = GetMotherRelation(issuer).GetDemand(LoadU16(command + kPayDemandIndex));
    if (demand == nullptr) return 0;
    // Never more than is owed.
    const int paid = std::min<int>(LoadU16(command + kPayDemandAmount), demand->amount);
    if (mode == 1) {
        // The 2 is the taking mode of TakePlayerGoods and has nothing to do with the mode of this
        // command.
        TakePlayerGoods(2, nullptr, issuer, demand->goods, paid, NoStockOut());
    } else if (mode == 2) {
        demand->amount = static_cast<uint16_t>(demand->amount - paid);
    }
    return 0;
}

}  // namespace vantor
