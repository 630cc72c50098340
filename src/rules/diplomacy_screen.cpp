/*
 * Turns the local player's diplomatic state into what a screen can show, and the player's choices
 * into queued commands. Relation records are only read here; a change waits in the command queue
 * until it is carried out. Lookups therefore prefer a queued command to the stored record, and a
 * repeated edit rewrites that command in place. A proposal is edited as a ProposalEdit copy, which
 * StartProposalTo or StartAnswerTo fills and SaveProposal or WithdrawProposal then matches to its
 * queued command by proposer and receiver.
 */
#include "rules/diplomacy_screen.hpp"

#include <algorithm>

#include "base/bytes.hpp"
#include "objects/command_queue.hpp"
#include "rules/players.hpp"
#include "rules/proposals.hpp"

namespace vantor {
namespace {

constexpr int kMotherProposalLevels[3] = {1, kIndependentLevel, kCommonwealthLevel};
// A closing proposal with this answer goes back to waiting in AdvancePhase instead of being
// deleted as finished.
constexpr int kAnswerAsk = 4;

// False for the mother-country index too, since IsPlayerInGame accepts only 0 to count - 1.
bool IsPartnerPlayer(int local, int partner) {
    return IsPlayerInGame(partner) && partner != local;
}

// The proposal of owner to partner as the local player edits it: its queued
// command 19's copy, else the relation's proposal, else a fresh one.
ProposalEdit EditOf(int local, int owner, int partner, const RelationProposal* stored) {
    ProposalEdit edit;
    edit.owner = owner;
    edit.partner = partner;
    // The queued copy comes first, so reopening the editor shows what was saved earlier and not
    // yet carried out.
    if (const uint8_t* queued = FindQueuedProposal(local, owner, partner)) {
        std::copy(queued + kProposalBytes, queued + kProposalBytes + kProposalSize,
                  edit.copy.bytes);
    } else if (stored != nullptr) {
        // A copy, because editing the relation's own proposal would make this machine's game state
        // differ from the others.
        CopyRelationProposal(*stored, &edit.copy);
    } else {
        edit.copy.ResetFrom(owner);
        edit.copy.SetTarget(partner);
    }
    return edit;
}

uint8_t* QueuedEdit(int local, const ProposalEdit& edit) {
    return FindQueuedProposal(local, edit.copy.GetProposer(), edit.copy.GetReceiver());
}

}  // namespace

std::vector<int> DiplomacyScreenPartners(int local) {
    std::vector<int> partners;
    const int count = DiplomacyPlayerCount();
    for (int j = 0; j < count; ++j) {
        if (IsPartnerPlayer(local, j) && HaveMet(local, j)) partners.push_back(j);
    }
    // The mother country comes last, under the index equal to the player count, and drops out once
    // the player is independent.
    if (!IsIndependent(local)) partners.push_back(count);
    return partners;
}

bool CanProposeTo(int local, int partner) {
    return IsPartnerPlayer(local, partner) && IsIndependent(local) && IsIndependent(partner);
}

bool HasProposalFrom(int local, int partner) {
    return GetReceivedProposal(local, partner) != nullptr;
}

bool CanAnswerFrom(int local, int partner) {
    return HasProposalFrom(local, partner) && IsIndependent(local);
}

bool CanSpyFrom(int local) {
    return PlayerOwnsColony(local);
}

bool MotherProposalEnabled(int local, int level) {
    if (level == kCommonwealthLevel) return CanDeclareIndependence(local);
    if (HasQueuedMotherProposal(local) || IsIndependent(local)) return false;
    const int mother_level = GetMotherRelationLevel(local);
    // Level 3 divides the two choices, so at most one is enabled: at level 5 the player can
    // propose 1 but not 4, at level 2 the reverse.
    if (level == 1) return mother_level >= 3;
    if (level == kIndependentLevel) return mother_level < 3;
    return false;
}

// Returns 0 when the command was queued, 1 for a level outside the three or a failed append. The
// conditions of MotherProposalEnabled are not tested here.
int ProposeToMother(int local, int level) {
    if (std::find(std::begin(kMotherProposalLevels), std::end(kMotherProposalLevels), level) ==
            std::end(kMotherProposalLevels) ||
        !IsPlayerInGame(local))
        return 1;
    RelationProposal proposal;
    proposal.ResetFrom(local);
    proposal.SetTarget(DiplomacyPlayerCount());
    proposal.SetLevel(level);
    // Marked accepted from the start, so the proposal waits for no answer.
    proposal.SetAnswer(kAnswerAccepted);
    uint8_t command[kCommandSizeProposal];
    BuildProposalCommand(command, local, &proposal);
    return AppendCommand(command) == 0 ? 0 : 1;
}

ProposalEdit StartProposalTo(int local, int partner) {
    const RelationProposal* pending =
        IsPartnerPlayer(local, partner) ? GetRelation(local, partner).GetProposal() : nullptr;
    return EditOf(local, local, partner, pending);
}

ProposalEdit StartAnswerTo(int local, int partner) {
    // The roles are swapped: the partner is the owner and the local player the receiver, while the
    // queue is still searched for the local player's command.
    return EditOf(local, partner, local, GetReceivedProposal(local, partner));
}

bool IsOwnProposal(int local, const ProposalEdit& edit) {
    return edit.copy.GetProposer() == local;
}

int EditedRelationLevel(const ProposalEdit& edit) {
    // Checked first because GetRelation counts an anomaly for an invalid pair.
    if (!IsPlayerInGame(edit.owner) || !IsPlayerInGame(edit.partner) || edit.owner == edit.partner)
        return kLevelNotMet;
    return GetRelation(edit.owner, edit.partner).GetLevel();
}

ProposalTitle GetProposalEditorTitle(int local, const ProposalEdit& edit) {
    if (!IsOwnProposal(local, edit)) return ProposalTitle::kAnswer;
    switch (edit.copy.GetPhase()) {
        case kPhaseWaiting:
            return ProposalTitle::kOwnWaiting;
        case kPhaseNew:
            return ProposalTitle::kOwnNew;
        case kPhaseClosing:
            return ProposalTitle::kOwnClosing;
        default:
            return ProposalTitle::kAnswer;
    }
}

bool HasLevelChoice(const ProposalEdit& edit) {
    return edit.copy.GetPhase() == kPhaseNew;
}

std::vector<LevelChoice> ProposalLevelChoices(const ProposalEdit& edit) {
    std::vector<LevelChoice> choices;
    const int current = EditedRelationLevel(edit);
    // A proposal may climb one level at most but fall to any. From level 3 the choices 4, 2, 1 and
    // 0 are open; from -1 only 0 is.
    const int highest = std::min(kHighestLevel, current + 1);
    for (int level = kHighestLevel; level >= 0; --level)
        choices.push_back({level, level <= highest && level != current});
    return choices;
}

// A received proposal that is already accepted, such as a level drop from SaveProposal, needs no
// answer, so the line is hidden.
bool ShowsAnswerLine(int local, const ProposalEdit& edit) {
    const bool mine = IsOwnProposal(local, edit);
    return (mine && edit.copy.GetPhase() == kPhaseClosing) ||
           (!mine && edit.copy.GetAnswer() != kAnswerAccepted);
}

bool HasAnswerChoice(int local, const ProposalEdit& edit) {
    if (!IsOwnProposal(local, edit)) return true;
    return edit.copy.GetPhase() == kPhaseNew || edit.copy.GetAnswer() == kAnswerAsk;
}

std::vector<int> ProposalAnswers() {
    return {kAnswerNone, 2, 3};
}

// A negative level or answer keeps the value in the copy. Returns 0 when saved, 1 when the command
// could not be queued.
int SaveProposal(int local, ProposalEdit& edit, int level, int answer) {
    if (answer >= 0) edit.copy.SetAnswer(answer);
    if (level >= 0) edit.copy.SetLevel(level);
    const int current = EditedRelationLevel(edit);
    const int proposed = edit.copy.GetLevel();
    // A drop needs no consent, a rise does. At current level 4, proposing 2 turns answer 0 into 1;
    // changing the same edit to 5 turns it back to 0.
    if (proposed < current && edit.copy.GetAnswer() == kAnswerNone) {
        edit.copy.SetAnswer(kAnswerAccepted);
    } else if (proposed > current && edit.copy.GetAnswer() == kAnswerAccepted) {
        edit.copy.SetAnswer(kAnswerNone);
    }
    // Overwriting the queued bytes keeps a second save from adding another command for the same
    // pair.
    if (uint8_t* queued = QueuedEdit(local, edit)) {
        std::copy(edit.copy.bytes, edit.copy.bytes + kProposalSize, queued + kProposalBytes);
        return 0;
    }
    uint8_t command[kCommandSizeProposal];
    BuildProposalCommand(command, local, &edit.copy);
    return AppendCommand(command) == 0 ? 0 : 1;
}

// Only a queued command can be withdrawn; without one the result is 1 and the stored proposal
// stays.
int WithdrawProposal(int local, const ProposalEdit& edit) {
    uint8_t* queued = QueuedEdit(local, edit);
    if (queued == nullptr) return 1;
    return DeleteCommand(queued) == 0 ? 0 : 1;
}

std::vector<DemandRow> MotherDemandRows(int local) {
    std::vector<DemandRow> rows;
    int index = 0;
    for (const MotherDemand* demand = GetMotherDemands(local); demand != nullptr;
         demand = demand->Next(), ++index) {
        // The index is the demand's place in the chain, the same number PayDemandPressed puts into
        // its command.
        rows.push_back({index, demand->goods, demand->amount,
                        FindQueuedDemandPayment(local, index) != nullptr});
    }
    return rows;
}

// Works as a toggle: 0 means the payment was queued, 1 that a queued one was taken back, 2 that
// nothing came of it.
int PayDemandPressed(int local, int index) {
    const MotherDemand* demand = GetMotherRelation(local).GetDemand(index);
    if (demand == nullptr) return 2;
    if (uint8_t* queued = FindQueuedDemandPayment(local, index)) {
        // What the command's handler took: its amount, never more than owed.
        const int paid = std::min<int>(LoadU16(queued + kPayDemandAmount), demand->amount);
        // The goods go back only after the delete succeeds, or the player would have them while
        // the payment still stood. The negative amount returns them: with 300 queued and 200 owed,
        // -200 is passed.
        if (DeleteCommand(queued) != 0) return 2;
        TakePlayerGoods(2, nullptr, local, demand->goods, -int64_t{paid}, NoStockOut());
        return 1;
    }
    if (!TakePlayerGoods(1, nullptr, local, demand->goods, demand->amount, NoStockOut())) return 2;
    CommandBuilder command(kCommandPayDemand, local);
    command.U16(kPayDemandIndex, static_cast<uint16_t>(index));
    command.U16(kPayDemandAmount, demand->amount);
    return AppendCommand(command.data()) == 0 ? 0 : 2;
}

int ShownMotherFlag(int local) {
    const std::vector<uint8_t*> queued = QueuedCommands(kCommandMotherFlag, local);
    if (!queued.empty()) return queued.front()[kMotherFlagValue];
    return GetMotherFlag(local);
}

// A queued command is rewritten even when the value returns to the stored one; without one, an
// unchanged value queues nothing.
int MotherFlagToggled(int local, int value) {
    const std::vector<uint8_t*> queued = QueuedCommands(kCommandMotherFlag, local);
    if (!queued.empty()) {
        queued.front()[kMotherFlagValue] = static_cast<uint8_t>(value);
        return 1;
    }
    if (value != GetMotherFlag(local)) {
        CommandBuilder command(kCommandMotherFlag, local);
        command.U8(kMotherFlagValue, static_cast<uint8_t>(value));
        AppendCommand(command.data());
    }
    return 1;
}

}  // namespace vantor
