// The trade proposals between players in the message window: the row of a
// proposal (kinds 37000 to 37100) with its answer button, and the answer
// window in which the partner picks the colony that takes part and accepts
// or declines (command 46).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/current_player.hpp"
#include "rules/trade_agreements.hpp"
#include "rules/trade_proposals.hpp"
#include "screens/message_formatters.hpp"
#include "screens/message_windows.hpp"
#include "screens/trade_windows.hpp"
#include "ui/button.hpp"
#include "ui/choice_button.hpp"
#include "ui/label.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

// The message row.
constexpr int kRowHeight = 70;
constexpr int kRowButtonX = 100;
constexpr int kRowButtonY = 40;
constexpr int kRowButtonWidth = 60;
constexpr int kRowStateX = 180;
constexpr int kRowStateStyle = 131;

// The answer window.
constexpr int kAnswerX = 50;
constexpr int kAnswerY = 100;
constexpr int kAnswerWidth = 350;
constexpr int kAnswerHeight = 360;
constexpr int kTitleStyle = 46;
constexpr int kTextStyle = 11;
constexpr int kTextY = 35;
constexpr int kCaptionStyle = 19;  // right-aligned before the choice
constexpr int kStockStyle = 66;
constexpr int kColonyChoiceX = 80;
constexpr int kColonyChoiceWidth = 120;
// The choice ends at 80 + 120 = 200, so the stock lines start 20 to its right and have 350 - 220 -
// 10 = 120 of width.
constexpr int kStockX = 220;
constexpr int kAnswerButtonWidth = 66;
constexpr int kBottomMargin = 12;
constexpr int32_t kAnswerHelpId = 380;
constexpr int32_t kColonyHelpId = 381;

// The text label grown to the lines its text takes.
void FitLabel(Label* label) {
    if (label == nullptr) return;
    const Rect extent = label->TextExtent();
    Rect r = label->GetRect();
    // The bottom edge only moves down: a label from 35 to 50 whose text is 60 high ends at 95,
    // while a shorter text leaves it at 50.
    r.y1 = static_cast<int16_t>(std::max<int>(r.y1, r.y0 + RectHeight(extent)));
    label->SetRect(r);
}

Window* AnswerWindow() {
    return FindOpenTradeWindow(kAnswerWindowId);
}

// The colony chosen in the answer window, -1 for none.
int32_t ChosenColony(Window* window) {
    // A missing window and a missing choice both give -1, so callers need not test the window
    // first.
    auto* choice = window != nullptr
                       ? dynamic_cast<ChoiceButton*>(window->FindById(kAnswerColonyChoice))
                       : nullptr;
    return choice != nullptr ? choice->SelectedKey() : -1;
}

}  // namespace

int FormatTradeProposalMessage(int kind, Element* list, int width, const int32_t* ints,
                               int int_count, const char* const*, int) {
    // The lookup needs the first integer, so a message without one gets no row. The result is 1
    // only if a row was added.
    if (ints == nullptr || int_count < 1) return 0;
    const TradeProposalRow row = GetTradeProposalRow(kind, ints[0]);
    if (!row.shown) return 0;
    Element* message =
        AddMessageRow(list, row.text.c_str(), width, kRowHeight, GetMessageRowFlags());
    if (message == nullptr) return 0;
    if (row.answerButton) {
        // The agreement id is the button's value and comes back as the second argument of
        // OpenProposalAnswer.
        NewTextButtonFromId(message, StringKey("DD32"), kRowButtonX, kRowButtonY, kRowButtonWidth,
                            OpenProposalAnswer, row.agreementId);
    }
    if (!row.state.empty()) {
        NewLabel(message, row.state.c_str(), kRowStateStyle, kColourTitle, kRowStateX, kRowButtonY,
                 std::max(0, width - kRowStateX));
    }
    return 1;
}

void RegisterTradeMessageFormatter() {
    RegisterMessageFormatter(FormatTradeProposalMessage, kMessageTradeProposal, kMessageTradeLast);
}

// The agreement is looked up anew, because the row may be older than its present state. Nothing
// opens if it is gone or is not a deal between players.
int OpenProposalAnswer(Button*, int32_t agreement_id) {
    TradeAgreement a;
    if (AgreementTable::GetById(agreement_id, &a) == 0 || !IsBetweenPlayers(a.type)) return 0;
    // 1. and 2.
    GetTradeWindowState().answerAgreementId = agreement_id;
    // An open answer window belongs to the earlier id, and the shared state holds only one. It is
    // deleted first, so that a search for kAnswerWindowId finds the new window.
    if (Window* open = AnswerWindow()) DeleteElement(open);
    Window* window =
        NewWindow(kAnswerX, kAnswerY, kAnswerWidth, kAnswerHeight, kColourDisabled, true, nullptr);
    if (window == nullptr) return 0;
    window->SetId(kAnswerWindowId);
    window->SetHelpId(kAnswerHelpId);
    // 3.
    NewLabelFromId(window, StringKey("DD32"), kTitleStyle, kColourTitle, 0, 6, kAnswerWidth);
    Label* text = NewLabel(window, GetProposalAnswerText(a).c_str(), kTextStyle, kColourText, 1,
                           kTextY, kAnswerWidth - 2);
    FitLabel(text);
    // 4. The colonies of the answering player.
    const int row = (text != nullptr ? text->GetRect().y1 : kTextY) + 20;
    // The rest is placed below the fitted text: with its bottom at 95 the row is 115. Without a
    // text label the row is 35 + 20 = 55.
    NewLabelFromId(window, StringKey("CTR9"), kCaptionStyle, kColourText, 10, row + 2,
                   kColonyChoiceX - 14);
    ChoiceButton* choice =
        NewTextChoiceButton(window, kColonyChoiceX, row, kColonyChoiceWidth, RefreshProposalAnswer);
    if (choice != nullptr) {
        choice->SetId(kAnswerColonyChoice);
        choice->SetHelpId(kColonyHelpId);
        for (const AnswerColony& colony : ListAnswerColonies(GetCurrentPlayer()))
            choice->AddItemHint(colony.name.c_str(), colony.id, NoChoiceItemHint());
        // Starts from the partner colony named in the agreement. The stock label and accept button
        // do not exist yet, so the refresh that depends on this choice is called after they are
        // made.
        choice->SelectKeyQuiet(a.partnerColonyId);
    }
    // 5.
    Label* stock =
        NewLabel(window, "", kStockStyle, kColourText, kStockX, row, kAnswerWidth - kStockX - 10);
    if (stock != nullptr) stock->SetId(kAnswerStockLines);
    // 6.
    NewTextButtonFromId(window, StringKey("TR00"), 10, row + 30, 130, OpenAnswerShipmentsPressed,
                        0);
    // Accept and decline share a handler and differ in the value, 1 or 0. Accept needs an id
    // because RefreshProposalAnswer switches it with the chosen colony; decline is not switched.
    Button* accept = NewTextButtonFromId(window, StringKey("DD21"), 10, row + 50,
                                         kAnswerButtonWidth, AnswerProposalPressed, 1);
    if (accept != nullptr) accept->SetId(kAnswerAcceptButton);
    NewTextButtonFromId(window, StringKey("DD22"), 80, row + 50, kAnswerButtonWidth,
                        AnswerProposalPressed, 0);
    // 7.
    RefreshProposalAnswer(choice, -1);
    // The height is set after the refresh, when the stock label has its lines. With a row of 115
    // the buttons count down to 181; stock lines reaching 200 win, and with the margin the window
    // is 212 high.
    int bottom = row + 50 + 16;
    if (stock != nullptr) bottom = std::max<int>(bottom, stock->GetRect().y1);
    Rect r = window->GetRect();
    r.y1 = static_cast<int16_t>(r.y0 + bottom + kBottomMargin);
    window->SetRect(r);
    window->Invalidate();
    return 1;
}

// Runs for a newly chosen colony and once while the window opens. The agreement is read again each
// time; if it is gone, a default state is shown and accept is disabled.
void RefreshProposalAnswer(ChoiceButton*, int) {
    Window* window = AnswerWindow();
    if (window == nullptr) return;
    TradeAgreement a;
    const bool found = AgreementTable::GetById(GetTradeWindowState().answerAgreementId, &a) != 0;
    const ProposalAnswerState state =
        found ? GetProposalAnswerState(a, ChosenColony(window)) : ProposalAnswerState{};
    if (auto* stock = dynamic_cast<Label*>(window->FindById(kAnswerStockLines))) {
        // Invalidated before and after the change, since FitLabel can alter the rectangle: the
        // first call covers the old area, the second the new one.
        stock->Invalidate();
        stock->SetText(state.stockLines.c_str());
        FitLabel(stock);
        stock->Invalidate();
    }
    if (auto* accept = dynamic_cast<Button*>(window->FindById(kAnswerAcceptButton)))
        accept->Enable(found && state.acceptEnabled);
}

int AnswerProposalPressed(Button*, int32_t accept) {
    Window* window = AnswerWindow();
    if (window == nullptr) return 0;
    // Read before the window is scheduled to close. It may be -1 when no colony is chosen, and is
    // handed on as it is.
    const int32_t colony = ChosenColony(window);
    AgreementTable::Answer(GetTradeWindowState().answerAgreementId, colony, accept != 0 ? 1 : 0);
    window->ScheduleClose();
    // The answer may change the proposal's row and its button, so the message window is brought up
    // to date.
    RefreshMessageWindow();
    return 1;
}

int OpenAnswerShipmentsPressed(Button*, int32_t) {
    // The shipments on their way to the colony chosen; without one, to the
    // colony of the trade windows.
    const int32_t colony = ChosenColony(AnswerWindow());
    // dealColony is shared with the deal window, so a choice made here also moves the other trade
    // windows to that colony. Values of -1 and 0 leave it unchanged.
    if (colony > 0) GetTradeWindowState().dealColony = colony;
    ShowIncomingShipments();
    return 1;
}

}  // namespace vantor
