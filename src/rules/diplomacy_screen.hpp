// What the diplomacy screen and its windows read and ask: the partners it
// lists, which of its buttons are enabled, the proposal editor's choices and
// the rules of saving a proposal, the mother country's three proposals, the
// demands and their payment, the mother-country flag. Every change is a
// game command of the current turn; an editor finds its queued command
// again at each use, by the pair it concerns or the demand index, never by
// address.
#pragma once

#include <cstdint>
#include <vector>

#include "rules/diplomacy.hpp"

namespace vantor {

// The partners of the local player's table: every other player it has met,
// then its mother country (the player count) unless it is Independent.
std::vector<int> DiplomacyScreenPartners(int local);
// Proposing to a player needs both sides Independent; answering needs the
// local player Independent and a proposal from the partner waiting.
bool CanProposeTo(int local, int partner);
bool HasProposalFrom(int local, int partner);
bool CanAnswerFrom(int local, int partner);
// Espionage needs a colony of one's own.
bool CanSpyFrom(int local);

// The mother country's proposals of levels 1, 4 and 6.
bool MotherProposalEnabled(int local, int level);
// Queues command 19 with a new proposal of the level to the mother country
// (answer 1). 0, or 1 when refused.
int ProposeToMother(int local, int level);

// A proposal being edited: a copy of its 16 bytes and the relation it
// belongs to (owner toward partner).
struct ProposalEdit {
    RelationProposal copy;
    int owner = -1;
    int partner = -1;
};
// A new or queued proposal of the local player to the partner, or the
// relation's pending one.
ProposalEdit StartProposalTo(int local, int partner);
// An answer to the proposal the partner made to the local player.
ProposalEdit StartAnswerTo(int local, int partner);
bool IsOwnProposal(int local, const ProposalEdit& edit);
// The level of the relation the proposal concerns.
int EditedRelationLevel(const ProposalEdit& edit);
// The editor's title: an own proposal by its phase (waiting, new,
// closing), else an answer to another's.
enum class ProposalTitle { kAnswer, kOwnWaiting, kOwnNew, kOwnClosing };
ProposalTitle GetProposalEditorTitle(int local, const ProposalEdit& edit);
// For a new proposal (phase 1): the levels 8 down to 0 and whether each may
// be chosen (at most one above the current level, not the current one).
struct LevelChoice {
    int level;
    bool enabled;
};
bool HasLevelChoice(const ProposalEdit& edit);
std::vector<LevelChoice> ProposalLevelChoices(const ProposalEdit& edit);
// Whether the editor shows an answer line, and whether it is a choice of the
// answers 0, 2 and 3 (else the answer's text).
bool ShowsAnswerLine(int local, const ProposalEdit& edit);
bool HasAnswerChoice(int local, const ProposalEdit& edit);
// The answers offered.
std::vector<int> ProposalAnswers();
// Saves the edit with the chosen level and answer (-1 where the editor has
// no such choice): a fall with answer 0 is sent accepted, a rise with answer
// 1 waits for an answer; the queued command is rewritten or a new one
// queued. 0 when done, 1 when not queued.
int SaveProposal(int local, ProposalEdit& edit, int level, int answer);
// Withdraws the queued command of the edit (a proposal already stored in the
// relation stays). 0, or 1 when none was queued.
int WithdrawProposal(int local, const ProposalEdit& edit);

// The mother country's demands as the demands window lists them.
struct DemandRow {
    int index = 0;
    int goods = 0;
    int amount = 0;
    bool paymentQueued = false;
};
std::vector<DemandRow> MotherDemandRows(int local);
// A press on a demand: a queued payment is withdrawn and its goods given
// back; otherwise the amount owed is paid when the first colony holds it.
// 0 a payment queued, 1 withdrawn, 2 nothing changed.
int PayDemandPressed(int local, int index);
// The mother-country flag as the window shows it: the queued command 26's
// value, else the record's.
int ShownMotherFlag(int local);
// The check box changed: a queued command 26 takes the value, else one is
// queued when it differs from the record. 1.
int MotherFlagToggled(int local, int value);

}  // namespace vantor
