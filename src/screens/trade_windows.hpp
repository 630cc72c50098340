// The trade windows of a colony: the agreements window (every agreement the
// colony takes part in, with the colony's trade capacity), the deal window
// in which a new agreement is drafted or an existing one modified, and the
// window of the goods on their way to the colony. The windows never change
// an agreement: proposing goes through AgreementTable::Propose (command 44)
// and cancelling through AgreementTable::Cancel; what a draft may hold comes
// from the deal rules (rules/trade_deals.hpp).
//
// The answer window of a proposal between players and the message rows of
// the proposals (kinds 37000 to 37100) are the trade proposals' windows,
// declared here too.
#pragma once

#include <cstdint>

#include "rules/trade_agreements.hpp"

namespace vantor {

class Button;
class ChoiceButton;
class Element;
class SpinBox;
class Window;

// --- element ids ---

constexpr int32_t kAgreementsWindowId = 88318480;
constexpr int32_t kShipmentsWindowId = 88318481;

constexpr int32_t kDealWindowId = 9056816;
constexpr int32_t kDealProposeButton = 9056817;        // "TR90"
constexpr int32_t kDealCancelButton = 9056818;         // "CANC"
constexpr int32_t kDealDropButton = 9056819;           // "TRD7", only while modifying
constexpr int32_t kDealKindChoice = 9056820;           // block 1
constexpr int32_t kDealPartnerChoice = 9056821;        // block 2: kinds 3, 4, 5
constexpr int32_t kDealPartnerColonyChoice = 9056822;  // kind 6
constexpr int32_t kDealAmountCaption = 9056823;        // block 3
constexpr int32_t kDealAmountSpin = 9056824;
constexpr int32_t kDealGoodsChoice = 9056825;
constexpr int32_t kDealReceivedCaption = 9056826;      // block 4
constexpr int32_t kDealReceivedSpin = 9056827;         // kind 5
constexpr int32_t kDealReceivedLabel = 9056828;        // kinds 0, 1, 2
constexpr int32_t kDealReceivedGoodsChoice = 9056829;  // kinds 2, 5
constexpr int32_t kDealGoldLabel = 9056830;            // kinds 0, 1
constexpr int32_t kDealRepeatBox = 9056831;            // kinds 0, 1, 2, 6
constexpr int32_t kDealRepeatCaption = 9056832;
constexpr int32_t kDealInfoLine = 9056833;  // block 5
constexpr int32_t kDealStatusLine = 9056834;

constexpr int32_t kAnswerWindowId = 8062738;
constexpr int32_t kAnswerColonyChoice = 8062739;
constexpr int32_t kAnswerStockLines = 8062740;
constexpr int32_t kAnswerAcceptButton = 8062741;

// Values of the deal window's buttons.
constexpr int32_t kDealButtonCancel = 0;
constexpr int32_t kDealButtonPropose = 1;
constexpr int32_t kDealButtonDrop = 2;

// --- the state the windows share ---

struct TradeWindowState {
    int32_t dealColony = -1;         // the colony whose agreements are shown
    TradeAgreement draft;            // the deal being drafted
    TradeAgreement savedCopy;        // the agreement being modified
    bool dealIsNew = true;           // drafting a new agreement, not modifying one
    int32_t dealChunk = -1;          // the largest part of one proposal (-1: whole)
    bool dealSettled = true;         // a button of the open deal window was pressed
    int32_t answerAgreementId = -1;  // the proposal the answer window was opened for
};
TradeWindowState& GetTradeWindowState();
// Back to the state at start (tests).
void ResetTradeWindowState();

// --- the agreements and shipments windows ---

// Button "CD08" of the colony panel and F6 on the map: opens the incoming
// shipments and the agreements windows of the colony (a deal window still
// open gives way first). Nothing (counted) when the id names no colony of a
// player.
void OpenColonyTradeWindows(int32_t colony_id);
// The agreements window of the deal colony, built again.
void ShowColonyAgreements();
// The window of the goods on their way to the deal colony, built again and
// brought to the front.
void ShowIncomingShipments();

// The buttons of the agreements window.
int NewDealPressed(Button* button, int32_t value);
int ModifyAgreementPressed(Button* button, int32_t agreement_id);
int CloseAgreementsPressed(Button* button, int32_t value);
int ShowShipmentsPressed(Button* button, int32_t value);

// The open window of the id that is not closing, or null.
Window* FindOpenTradeWindow(int32_t id);
// Closes the trade windows of the deal colony (the colony is gone).
void CloseColonyTradeWindows();

// --- the deal window ---

// Builds the deal window (from kDealWindowId) or rebuilds it from the block
// whose first id is from.
void BuildDealWindow(int32_t from);
// Recomputes the limits and texts of the open deal window.
void RefreshDealWindow(Window* window);
// value 1 "TR90" proposes the draft, 0 "CANC" proposes the agreement being
// modified again, 2 "TRD7" leaves it cancelled; then the agreements window.
int DealButtonPressed(Button* button, int32_t value);
// The change handlers of the choices and the spin boxes.
void DealKindChanged(ChoiceButton* choice, int previous);
void DealPartnerChanged(ChoiceButton* choice, int previous);
void DealPartnerColonyChanged(ChoiceButton* choice, int previous);
void DealGoodsGivenChanged(ChoiceButton* choice, int previous);
void DealGoodsReceivedChanged(ChoiceButton* choice, int previous);
int DealAmountChanged(SpinBox* box, int32_t value);
int DealReceivedAmountChanged(SpinBox* box, int32_t value);
// Closes an open deal window as the toolkit would: a modification in
// progress is proposed again.
void CloseDealWindow();

// --- the trade proposals ---

// The formatter of message kinds 37000 to 37100: the proposal's row with
// the answer button and the state of the answer.
int FormatTradeProposalMessage(int kind, Element* list, int width, const int32_t* ints,
                               int int_count, const char* const* strings, int string_count);
// Registers it with the message windows.
void RegisterTradeMessageFormatter();
// The answer window of the agreement (nothing for an agreement that is gone
// or not between players).
int OpenProposalAnswer(Button* button, int32_t agreement_id);
// The stock lines and the accept button for the colony chosen.
void RefreshProposalAnswer(ChoiceButton* choice, int previous);
// "DD21" (1) or "DD22" (0): command 46 for the chosen colony.
int AnswerProposalPressed(Button* button, int32_t accept);
int OpenAnswerShipmentsPressed(Button* button, int32_t value);

}  // namespace vantor
