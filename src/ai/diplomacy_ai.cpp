/*
 * Carries out one player's diplomacy: demands are paid first, then each met partner's proposal is
 * weighed and the player's own proposal is sent again if its answer calls for it. Payments and
 * proposals leave as queued commands, while the new drift weight is written straight into the
 * relation. The payment step reads the command queue to avoid paying a demand twice. The ship
 * search shares none of this state.
 */
#include "ai/diplomacy_ai.hpp"

#include <algorithm>

#include "ai/computer_players.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "objects/thing_pool.hpp"
#include "rules/diplomacy.hpp"
#include "rules/messages.hpp"
#include "rules/players.hpp"
#include "rules/proposals.hpp"

namespace vantor {
namespace {

constexpr int kMostDriftWeight = 100;
constexpr int kReissuedAnswer = 2;
constexpr int kAskAgainAnswer = 4;

// Pays the demands in order while the first colony has any of the goods.
void PayDemands(int player) {
    const MotherCountryRelation& mother = GetMotherRelation(player);
    if (mother.level <= 2) return;
    if (GetPlayerController(player) != kControllerComputer && mother.motherFlag == 0) return;
    int index = 0;
    for (const MotherDemand* demand = mother.demands; demand != nullptr;
         demand = demand->Next(), ++index) {
        // The index moves on for skipped demands too, since the command names a demand by its
        // place in the list. A payment still in the queue blocks a second one for the same demand.
        if (FindQueuedDemandPayment(player, index) != nullptr || demand->amount == 0) continue;
        int64_t available = 0;
        TakePlayerGoods(1, nullptr, player, demand->goods, demand->amount, &available);
        // Ends the whole walk, so later demands for other goods are not tried either.
        if (available <= 0) return;
        CommandBuilder command(kCommandPayDemand, player);
        command.U16(kPayDemandIndex, static_cast<uint16_t>(index));
        // A partial payment is sent when goods run short: 10 demanded with 5 available sends 5.
        command.U16(kPayDemandAmount,
                    static_cast<uint16_t>(std::min<int64_t>(demand->amount, available)));
        AppendCommand(command.data());
    }
}

// A proposal received from the partner: a message, and the drift weight
// moved by how far it reaches above or below the level of the turn's start.
int WeighReceivedProposal(int player, int partner, int weight, int previous) {
    const RelationProposal* received = GetReceivedProposal(player, partner);
    if (received == nullptr) return weight;
    const int level = received->GetLevel();
    MessageQueue* queue = GetMessageQueue(player);
    // A previous level of -1 (they had not met at the turn's start) counts
    // as no rise.
    if (previous != kLevelNotMet && previous < level) {
        MessageQueue::PostInt2(queue, kMessageProposalRaising, partner, level);
        // A weight of 95 becomes 100, not 105.
        return std::min(kMostDriftWeight, weight + 10);
    }
    MessageQueue::PostInt2(queue, kMessageProposalReceived, partner, level);
    // The old weight is dropped: a proposed level of 5 gives 50.
    if (previous == kLevelNotMet) return level * 10;
    // Falling from 4 to 3 takes 50 to 40; an equal level changes nothing.
    return std::max(0, weight - (previous - level) * 10);
}

}  // namespace

void PlanDiplomacy(int player) {
    if (!IsPlayerInGame(player)) return;
    PayDemands(player);
    const int count = DiplomacyPlayerCount();
    for (int partner = 0; partner < count; ++partner) {
        if (partner == player || !HaveMet(player, partner)) continue;
        DiplomaticRelation& relation = GetRelation(player, partner);
        const int weight = WeighReceivedProposal(player, partner, relation.GetDriftWeight(),
                                                 relation.GetPreviousLevel());
        const RelationProposal* own = relation.GetProposal();
        if (own != nullptr && own->GetPhase() == kPhaseClosing &&
            own->GetAnswer() == kAskAgainAnswer) {
            uint8_t command[kCommandSizeProposal];
            BuildProposalCommand(command, player, own);
            // Changed in the copy, after it is built from the own proposal. Once the handler
            // stores it, the answer is no longer 4, so the next run does not send it again.
            command[kProposalBytes + kProposalAnswer] = kReissuedAnswer;
            AppendCommand(command);
        }
        relation.SetDriftWeight(static_cast<uint16_t>(weight));
    }
}

void PlanCurrentDiplomacy() {
    PlanDiplomacy(GetCurrentPlayer());
}

Unit* FindPlayerShip(int player, int32_t excluded_id) {
    const ThingListEntry* list = GetThingList();
    for (int i = 0; list != nullptr && i < GetThingCount(); ++i) {
        if (list[i].id == kThingHole || list[i].id == excluded_id) continue;
        Unit* unit = AsUnit(list[i].thing);
        if (unit != nullptr && unit->owner == player && unit->unitClass == kUnitClassShip)
            return unit;
    }
    return nullptr;
}

}  // namespace vantor
