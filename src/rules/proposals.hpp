// Proposals and payments. A player changes a relation level by proposing
// the new level to another player (or to its mother country); the other side
// answers, and the end-of-turn update applies an accepted proposal to both
// directions of the pair. Proposals are created, answered and withdrawn only
// through game command 19, which carries the whole 16-byte proposal. An
// attack between two players files a proposal that lowers their level by
// itself. The same module holds the payment of goods from a player's
// colonies: the mother country's demands (command 25), spy missions and
// refunds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rules/diplomacy.hpp"

namespace vantor {

// Command 19: +4 delete flag, +5 the proposal. Command 25: +4 demand index,
// +6 amount (both unsigned 16-bit).
constexpr size_t kProposalDeleteFlag = 4;
constexpr size_t kProposalBytes = 5;
constexpr size_t kPayDemandIndex = 4;
constexpr size_t kPayDemandAmount = 6;

// The proposal that b made to a while it waits for a's answer (phase 0),
// else null (players only).
RelationProposal* GetReceivedProposal(int a, int b);
// The waiting proposals others made to a, in player order; every proposal a
// holds toward another player, whatever its phase.
int CountReceivedProposals(int a);
RelationProposal* GetNthReceivedProposal(int a, int k);
int CountSentProposals(int a);
RelationProposal* GetNthSentProposal(int a, int k);
// Attaches a new proposal from a to b to a's relation toward b (an existing
// one must have been deleted first); null for an invalid pair.
RelationProposal* CreateProposal(int a, int b);

// Resolves the proposals of the pair i < j (j may be the mother-country
// index): true when a proposal between two players took effect.
bool ResolvePairProposals(int i, int j);
// Player a attacks player b: when a's level toward b is above 0, a's
// proposal toward b (made when there is none) becomes the level drop.
void WorsenRelationOnAttack(int a, int b);

// Takes amount (negative: gives back) of the goods from the player's first
// colony; mode 1 only checks (the first colony alone), mode 2 takes, and a
// computer player's other colonies make up what the first one lacks. True
// when the whole amount was (or could be) paid; false when the player has
// no colony (nothing else happens) or is short, which writes the text of
// "DPIF" into reason (when given). stock_out (when given) receives the
// first colony's stock.
bool TakePlayerGoods(int mode, std::string* reason, int player, int goods, int64_t amount,
                     int64_t* stock_out);
// The stock pointer the demand payment passes.
inline int64_t* NoStockOut() {
    return nullptr;
}

// The player's queued command 19 from itself to its mother country this
// turn.
bool HasQueuedMotherProposal(int player);
// The player's queued command 25 for the demand index, or null.
uint8_t* FindQueuedDemandPayment(int player, int index);
// The player's queued command 19 whose proposal runs from `from` to `to`,
// or null.
uint8_t* FindQueuedProposal(int player, int from, int to);
// The player's commands of the kind queued this turn (turn stamp equal to
// the game's turn), in buffer order; the addresses hold until the buffer
// changes.
std::vector<uint8_t*> QueuedCommands(int kind, int player);

// Command 19 with the proposal (a fresh one from the player without one),
// built in the caller's 21 bytes.
void BuildProposalCommand(uint8_t command[21], int player, const RelationProposal* proposal);

// Message kinds of this module and the turn update.
constexpr int32_t kMessageProposalReceived = 3001;
constexpr int32_t kMessageProposalRaising = 3003;
constexpr int32_t kMessageDemand = 3004;
constexpr int32_t kMessageContact = 3014;
constexpr int32_t kMessageMotherLevel = 3015;
constexpr int32_t kMessageDrift = 3016;
constexpr int32_t kMessageIndependence = 3019;
constexpr int32_t kMessageCommonwealth = 3020;

}  // namespace vantor
