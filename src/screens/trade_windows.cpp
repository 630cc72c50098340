// The agreements window and the incoming shipments window of a colony, and
// the state the trade windows share.
#include "screens/trade_windows.hpp"

#include <algorithm>
#include <new>
#include <string>

#include "base/format.hpp"
#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/current_player.hpp"
#include "objects/thing.hpp"
#include "rules/trade_deals.hpp"
#include "rules/trade_orders.hpp"
#include "rules/trade_support.hpp"
#include "screens/dialogs/colony_panel.hpp"
#include "ui/button.hpp"
#include "ui/label.hpp"
#include "ui/scroll_pane.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

constexpr int kTitleStyle = 46;
constexpr int kCaptionStyle = 139;  // centred, bold
constexpr int kNumberStyle = 11;    // centred
constexpr int kLineStyle = 3;       // left
constexpr int kButtonWidth = 110;

// The agreements window.
constexpr int kAgreementsX = 20;
constexpr int kAgreementsY = 50;
constexpr int kAgreementsWidth = 400;
constexpr int kAgreementsHeight = 200;
constexpr int32_t kAgreementsHelpId = 370;
constexpr int kCaptionY = 28;
constexpr int kFigureY = 44;
constexpr int kPaneX = 10;
constexpr int kPaneY = 73;
constexpr int kPaneHeight = 94;
constexpr int kLineHeight = 15;
constexpr int32_t kPaneHelpId = 368;
constexpr int32_t kFiguresHelpId = 369;
constexpr int32_t kRowHelpId = 366;
constexpr int32_t kNewDealHelpId = 365;
constexpr int32_t kShipmentsButtonHelpId = 74;
constexpr int kButtonsY = 176;

// The incoming shipments window.
constexpr int kShipmentsX = 160;
constexpr int kShipmentsY = 270;
constexpr int kShipmentsWidth = 260;
constexpr int kShipmentsHeight = 200;
constexpr int32_t kShipmentsHelpId = 371;
constexpr int kShipmentLinesY = 28;
constexpr int kShipmentLineHeight = 12;

// The one instance behind GetTradeWindowState. It holds ids and copies but no Window pointers:
// windows are found by id when needed, so nothing here can outlive its window.
TradeWindowState g_state;

// Looks the colony up by id on each call instead of keeping a pointer, because the colony may be
// gone or changed while its windows stay open. Callers have to handle null.
Colony* DealColonyThing() {
    return FindAnyPlayerColony(g_state.dealColony);
}

// A window with a close button and a title; colour 215.
Window* NewTradeWindow(int32_t id, int x, int y, int width, int height, int32_t help_id) {
    Window* window = NewWindow(x, y, width, height, kColourDisabled, true, nullptr);
    if (window == nullptr) return nullptr;
    window->SetId(id);
    window->SetHelpId(help_id);
    return window;
}

// The window of the id emptied for its content, or a new one.
Window* ReuseOrCreate(int32_t id, int x, int y, int width, int height, int32_t help_id) {
    // For a window that is already open the position, size and help id arguments go unused, so it
    // stays where it is and just gets new content.
    Window* window = FindOpenTradeWindow(id);
    if (window == nullptr) return NewTradeWindow(id, x, y, width, height, help_id);
    window->DeleteChildren();
    // DeleteChildren takes the close button away with the rest, so it has to be put back; a new
    // window gets its own from NewTradeWindow.
    window->AddCloseButton();
    return window;
}

void AddTitle(Window* window, uint32_t key) {
    NewLabelFromId(window, key, kTitleStyle, kColourTitle, 0, 6, window->Width());
}

// 1. The three figures of the colony, in thirds of the width.
void AddColonyFigures(Window* window, int32_t colony_id) {
    // Integer division: a width of 400 gives 133, so the columns start at 0, 133 and 266, and one
    // pixel stays unused at the right.
    const int third = window->Width() / 3;
    const uint32_t keys[3] = {StringKey("TRDF"), StringKey("TRDG"), StringKey("TRDH")};
    const int32_t figures[3] = {AgreementTable::GetColonyCapacity(colony_id),
                                AgreementTable::GetColonyLimit(colony_id, kCrops),
                                std::max(0, AgreementTable::GetFreeColonySlots(colony_id))};
    for (int i = 0; i < 3; ++i) {
        Label* caption = NewLabelFromId(window, keys[i], kCaptionStyle, kColourText, third * i,
                                        kCaptionY, third);
        if (caption != nullptr) caption->SetHelpId(kFiguresHelpId);
        // Large enough for the longest 32-bit value, "-2147483648", which takes 12 bytes with its
        // terminator.
        char text[16];
        FormatText(text, sizeof text, "%d", figures[i]);
        NewLabel(window, text, kNumberStyle, kColourText, third * i, kFigureY, third);
    }
}

// 2. One button per agreement of the colony, in table order; "TRDI"
// without any.
void AddAgreementRows(Window* window, int32_t colony_id, bool own) {
    ScrollPane* pane =
        NewScrollPane(window, kPaneX, kPaneY, window->Width() - 2 * kPaneX, kPaneHeight);
    if (pane == nullptr) return;
    pane->SetLineHeight(kLineHeight);
    pane->SetHelpId(kPaneHelpId);
    const int width = pane->Width() - 4;
    // Created with height 0 because the number of rows is known only after the loop; the SetRect
    // at the end gives the final height. Eight rows make 120 pixels against the pane's 94.
    auto* content = new (std::nothrow) Element(pane, 0, 0, width, 0);
    if (content == nullptr) {
        CountAnomaly();
        return;
    }
    int rows = 0;
    for (int i = 0; i < AgreementTable::GetCount(); ++i) {
        // The index i runs over the whole table while rows counts the buttons made, so skipped
        // agreements leave no gap in the list.
        if (!AgreementTable::InvolvesColony(i, colony_id)) continue;
        TradeAgreement a;
        if (AgreementTable::GetAt(i, &a) == 0) continue;
        const std::string line = FormatAgreementLine(a, colony_id);
        // The button carries the agreement's id and not the index i, which holds only as long as
        // the table doesn't change. ModifyAgreementPressed gets this id.
        Button* row =
            NewButton(content, line.c_str(), kLineStyle, kColourText, 0, rows * kLineHeight, width,
                      kLineHeight, ModifyAgreementPressed, a.id);
        if (row == nullptr) continue;
        row->SetHelpId(kRowHelpId);
        // An agreement that comes in from another colony is listed but can't be pressed.
        // ModifyAgreementPressed tests the same conditions again.
        row->Enable(own && AgreementTable::IsFromColony(i, colony_id));
        ++rows;
    }
    if (rows == 0) {
        NewLabelFromId(content, StringKey("TRDI"), kLineStyle, kColourText, 4, 2, width - 8);
        // Counts the label as a row, so that the content is 15 pixels high and not 0.
        rows = 1;
    }
    content->SetRect(MakeRect(0, 0, width, rows * kLineHeight));
}

// 3. The buttons at the bottom.
void AddAgreementButtons(Window* window, int32_t colony_id, bool own) {
    Button* new_deal = NewTextButtonFromId(window, StringKey("TRDJ"), 15, kButtonsY, kButtonWidth,
                                           NewDealPressed, 0);
    if (new_deal != nullptr) {
        new_deal->SetHelpId(kNewDealHelpId);
        new_deal->Enable(own && AgreementTable::GetFreeColonySlots(colony_id) >= 1);
    }
    Button* close = NewTextButtonFromId(window, StringKey("DD15"), 145, kButtonsY, kButtonWidth,
                                        CloseAgreementsPressed, 0);
    if (close != nullptr) close->SetHelpId(kCloseButtonHelpId);
    Button* shipments = NewTextButtonFromId(window, StringKey("TRDK"), 275, kButtonsY, kButtonWidth,
                                            ShowShipmentsPressed, 0);
    if (shipments != nullptr) shipments->SetHelpId(kShipmentsButtonHelpId);
}

// The window is only scheduled to close, so a handler may call this for the window its own button
// sits in. A second call finds nothing, as FindOpenTradeWindow passes over closing windows.
void CloseWindowOf(int32_t id) {
    if (Window* window = FindOpenTradeWindow(id)) window->ScheduleClose();
}

}  // namespace

TradeWindowState& GetTradeWindowState() {
    return g_state;
}

// Resets the data only; windows that are open stay open and would then find no valid deal colony.
void ResetTradeWindowState() {
    g_state = TradeWindowState{};
}

// Skipping closing windows lets ReuseOrCreate build a fresh window under an id whose old window is
// still on its way out, instead of filling one that is about to vanish.
Window* FindOpenTradeWindow(int32_t id) {
    for (Window* w = TopWindow(); w != nullptr; w = w->NextWindow()) {
        if (w->Id() == id && w->IsAlive() && !w->IsClosing()) return w;
    }
    return nullptr;
}

void CloseColonyTradeWindows() {
    CloseDealWindow();
    CloseWindowOf(kAgreementsWindowId);
    CloseWindowOf(kShipmentsWindowId);
}

void OpenColonyTradeWindows(int32_t colony_id) {
    Colony* colony = FindAnyPlayerColony(colony_id);
    // Returns before anything is touched: an id that names no colony leaves the open windows and
    // the current draft as they were.
    if (colony == nullptr) {
        CountAnomaly();
        return;
    }
    // A modification still open is proposed again before the draft goes.
    CloseDealWindow();
    // Both Show functions below read the colony from here, so it must be set before they run. The
    // owner copied into the draft may be another player; the windows still open, with drafting
    // disabled.
    g_state.dealColony = colony_id;
    g_state.draft = TradeAgreement{};
    g_state.draft.colonyId = colony_id;
    g_state.draft.player = colony->owner;
    g_state.draft.partnerColonyId = -1;
    ShowIncomingShipments();
    ShowColonyAgreements();
}

void ShowColonyAgreements() {
    Colony* colony = DealColonyThing();
    if (colony == nullptr) {
        CountAnomaly();
        CloseColonyTradeWindows();
        return;
    }
    Window* window = ReuseOrCreate(kAgreementsWindowId, kAgreementsX, kAgreementsY,
                                   kAgreementsWidth, kAgreementsHeight, kAgreementsHelpId);
    if (window == nullptr) return;
    const int32_t id = colony->GetId();
    // Only the colony's owner drafts and modifies its agreements.
    const bool own = colony->owner == GetCurrentPlayer();
    AddTitle(window, StringKey("TRDE"));
    AddColonyFigures(window, id);
    AddAgreementRows(window, id, own);
    AddAgreementButtons(window, id, own);
    window->Invalidate();
    // 4.
    RefreshColonyPanel();
}

void ShowIncomingShipments() {
    Colony* colony = DealColonyThing();
    if (colony == nullptr) {
        CountAnomaly();
        CloseColonyTradeWindows();
        return;
    }
    Window* window = ReuseOrCreate(kShipmentsWindowId, kShipmentsX, kShipmentsY, kShipmentsWidth,
                                   kShipmentsHeight, kShipmentsHelpId);
    if (window == nullptr) return;
    BringWindowToFront(window);
    AddTitle(window, StringKey("TRDL"));
    const int player = GetCurrentPlayer();
    // Leaves 10 pixels free on both sides of the lines.
    const int width = window->Width() - 20;
    int y = kShipmentLinesY;
    for (int slot = 0; slot < kShipmentSlots; ++slot) {
        const Shipment* s = GetShipment(slot);
        if (s == nullptr || s->state == kShipmentFree) continue;
        // Both tests are needed: goods may be bound for this colony but belong to another player,
        // or belong to this player but go to another colony.
        if (s->toPlayer != player || s->toColonyId != g_state.dealColony) continue;
        // There is no scrolling here, so lines that don't fit are left out. With a height of 200,
        // lines start at 28 and take 12 each: the 14th ends at 196, and a 15th would end at 208.
        if (y + kShipmentLineHeight > window->Height()) break;
        NewLabel(window, FormatShipmentLine(*s).c_str(), kLineStyle, kColourText, 10, y, width);
        y += kShipmentLineHeight;
    }
    // An unmoved y means that no shipment passed the tests above.
    if (y == kShipmentLinesY) {
        NewLabelFromId(window, StringKey("NOCR"), kLineStyle, kColourText, 10, y, width);
    }
    window->Invalidate();
}

int NewDealPressed(Button*, int32_t) {
    Colony* colony = DealColonyThing();
    // Checked here as well as through the disabled button, since the handler can be called
    // directly and the colony may have changed hands since the window was built.
    if (colony == nullptr || colony->owner != GetCurrentPlayer()) {
        CountAnomaly();
        return 0;
    }
    CloseDealWindow();
    CloseWindowOf(kAgreementsWindowId);
    g_state.dealIsNew = true;
    g_state.draft.colonyId = g_state.dealColony;
    g_state.draft.player = colony->owner;
    BuildDealWindow(kDealWindowId);
    return 1;
}

int ModifyAgreementPressed(Button*, int32_t agreement_id) {
    // The id is looked up again: the agreement may be gone since the row was
    // built.
    Colony* colony = DealColonyThing();
    TradeAgreement a;
    // The order matters: GetById fills the local copy a that is used below. A refusal happens
    // before any change, so the table, the draft and the windows stay as they are.
    if (colony == nullptr || colony->owner != GetCurrentPlayer() ||
        AgreementTable::GetById(agreement_id, &a) == 0 ||
        !AgreementTable::IsFromColonyById(agreement_id, g_state.dealColony)) {
        CountAnomaly();
        return 0;
    }
    // Must come before savedCopy is overwritten: closing a deal window with a modification in
    // progress proposes that agreement again, and it has to be the earlier one.
    CloseDealWindow();
    g_state.dealIsNew = false;
    // Two copies of the same agreement: edits go to the draft, while this one keeps the terms to
    // be proposed again on cancelling. Both come from a, so they survive the Cancel in between.
    g_state.savedCopy = a;
    AgreementTable::Cancel(agreement_id);
    g_state.draft = a;
    BuildDealWindow(kDealWindowId);
    CloseWindowOf(kAgreementsWindowId);
    return 1;
}

int CloseAgreementsPressed(Button*, int32_t) {
    CloseWindowOf(kAgreementsWindowId);
    return 1;
}

// Returns 1 even when the colony is gone; ShowIncomingShipments then counts the anomaly and closes
// the trade windows instead.
int ShowShipmentsPressed(Button*, int32_t) {
    ShowIncomingShipments();
    return 1;
}

}  // namespace vantor
