// Trade proposals between players as messages: each end of turn posts one
// message per agreement between players, to the partner while it waits for
// the answer and to the proposer afterwards. The message window shows them
// through the rows below, and the answer window through the answer state;
// the windows only draw what these give.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantor {

struct TradeAgreement;

constexpr int32_t kMessageTradeProposal = 37000;  // to the partner: waiting
constexpr int32_t kMessageTradeAnswered = 37001;  // to the proposer
constexpr int32_t kMessageTradeReported = 37002;  // to the proposer, answer reported
constexpr int32_t kMessageTradeLast = 37100;

// Posts the messages (each with the agreement's id); the number of
// agreements looked at.
int PostTradeProposalMessages();

// The text of the key formatted with the proposal's variables: "player"
// (the proposer's name), "toPlayer" (the partner's), "commd" and "amt"
// (what a gift or an exchange gives), "forCommd" and "forAmt" (what a
// demand asks, what an exchange asks in return) and "response" ("DD21"
// when accepted, else "DD22").
std::string FormatProposalText(uint32_t key, const TradeAgreement& agreement);
// The answer window's proposal text: "TR10" + the agreement's type (types
// 3 to 5: "TR13" to "TR15"); empty for another type.
std::string GetProposalAnswerText(const TradeAgreement& agreement);

// The row a message of kind 37000 to 37100 shows for its agreement.
struct TradeProposalRow {
    bool shown = false;
    std::string text;           // "TRp0" + (type - 3)
    bool answerButton = false;  // "DD32", opening the answer window
    std::string state;          // "CTR7" accepted or "CTR8" declined; empty while waiting
    int32_t agreementId = -1;
};
TradeProposalRow GetTradeProposalRow(int32_t kind, int32_t agreement_id);

// The colonies the answering player can choose, in thing-list order; a
// player without colonies gets the single entry -1 named "DD19".
struct AnswerColony {
    int32_t id = -1;
    std::string name;
};
std::vector<AnswerColony> ListAnswerColonies(int player);

// The answer window for a chosen colony (-1 none): its stock lines and
// whether "DD21" is enabled (not when the colony holds less than the
// answering player must hand over).
struct ProposalAnswerState {
    std::string stockLines;
    bool acceptEnabled = true;
};
ProposalAnswerState GetProposalAnswerState(const TradeAgreement& agreement, int32_t colony_id);

}  // namespace vantor
