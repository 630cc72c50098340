// The deal window: drafts a new agreement of the deal colony, or modifies
// one (the agreement is cancelled while it is modified and proposed again
// unless "TRD7" drops it). Its controls fall into blocks in id order; a
// changed control rebuilds the blocks after its own.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/format.hpp"
#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "rules/players.hpp"
#include "rules/trade_agreements.hpp"
#include "rules/trade_deals.hpp"
#include "rules/trade_support.hpp"
#include "screens/trade_windows.hpp"
#include "ui/button.hpp"
#include "ui/choice_button.hpp"
#include "ui/label.hpp"
#include "ui/spin_box.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

// Runs the deal window on the shared trade window state: the draft, the saved copy of a modified
// agreement, and the flags for a new and for a settled deal. BuildDealWindow checks the draft,
// adds the blocks from a given id on and ends in RefreshDealWindow, which works out limits, texts
// and button states. The change handlers write the draft first, then rebuild or only refresh. A
// button settles the deal before CloseDealWindow runs, because an unsettled modification is
// proposed again there. The state must be filled before the first build.
constexpr int kX = 20;
constexpr int kY = 155;
constexpr int kWidth = 400;
constexpr int kHeight = 215;
constexpr int32_t kHelpId = 382;
constexpr int kTitleStyle = 46;
constexpr int kChoiceStyle = 11;
constexpr int kCaptionStyle = 19;  // right-aligned before its control
constexpr int kLineStyle = 11;     // centred
constexpr int kFieldStyle = 3;
constexpr int kChoiceHeight = 18;
constexpr int kCaptionWidth = 180;
constexpr int kFieldX = 186;
constexpr int kFieldWidth = 40;
constexpr int kFieldHeight = 14;
// The field starts at 186 and is 40 wide, so it ends at 226 and leaves 4 before the goods.
constexpr int kGoodsX = 230;
constexpr int kGoodsWidth = 100;
constexpr int kAmountY = 63;
constexpr int kReceivedY = 83;
constexpr int kRepeatY = 103;
constexpr int kLineY = 132;
constexpr int kButtonY = 195;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 16;
constexpr int kRepeatAbility = 11;  // after independence the mother country is "Europe"

constexpr int32_t kKindHelp = 372;
constexpr int32_t kPartnerHelp = 373;
constexpr int32_t kAmountHelp = 374;
constexpr int32_t kGoodsHelp = 375;
constexpr int32_t kReceivedHelp = 376;
constexpr int32_t kReceivedGoodsHelp = 377;
constexpr int32_t kRepeatHelp = 178;
constexpr int32_t kProposeHelp = 378;
constexpr int32_t kCancelHelp = 379;
constexpr int32_t kDropHelp = 367;

// Set while the window sets its own controls, so that their change
// handlers do not answer.
bool g_building = false;
// The deal window of the current draft; a window closing after another one
// was opened is no longer it.
ElementRef<Window> g_deal_window;

// Silences the change handlers for one scope. The earlier value is restored rather than false,
// because scopes nest: ApplyLimits opens one inside BuildDealWindow, and its end must not let the
// handlers answer while the outer build still runs.
class BuildingScope {
  public:
    BuildingScope() : was_(g_building) { g_building = true; }
    ~BuildingScope() { g_building = was_; }
    BuildingScope(const BuildingScope&) = delete;
    BuildingScope& operator=(const BuildingScope&) = delete;

  private:
    bool was_;
};

TradeAgreement& Draft() {
    return GetTradeWindowState().draft;
}

int LocalPlayer() {
    return GetCurrentPlayer();
}

// Looked up by id at each call instead of being kept, since the colony may be gone by the next
// event. Callers test for null.
Colony* DealColonyThing() {
    return FindAnyPlayerColony(GetTradeWindowState().dealColony);
}

// The kinds that get the repeat box in AddReceivedBlock. For other kinds the box is missing, and
// DealButtonPressed then clears the flags.
bool IsCutKind(int kind) {
    return kind == tradeMotherBuy || kind == tradeMotherSell || kind == tradeNativeTrade ||
           kind == tradeInternal;
}

const char* Text(const char (&key)[5]) {
    return GetString(StringKey(key));
}

// The commodity number is added to the key "CO00", so the strings must stay in commodity order.
const char* GoodsName(int goods) {
    return GetString(StringKey("CO00") + static_cast<uint32_t>(goods));
}

// Gives null for a missing window, a missing id and a control of another type alike.
// RefreshDealWindow relies on this to pass over blocks that the present kind or status did not
// build.
template <class T>
T* Control(Window* window, int32_t id) {
    return window != nullptr ? dynamic_cast<T*>(window->FindById(id)) : nullptr;
}

// Takes null, so callers can hand on a new control unchecked. The id decides when DeleteBlocksFrom
// removes the control.
void Identify(Element* element, int32_t id, int32_t help) {
    if (element == nullptr) return;
    element->SetId(id);
    element->SetHelpId(help);
}

ChoiceButton* NewChoice(Window* window, int32_t id, int32_t help, int x, int y, int width,
                        ChangeRoutine change) {
    ChoiceButton* choice =
        NewChoiceButton(window, kChoiceStyle, kColourText, x, y, width, kChoiceHeight, change);
    Identify(choice, id, help);
    return choice;
}

Label* NewCaption(Window* window, int32_t id, const char* text, int y) {
    Label* label = NewLabel(window, text, kCaptionStyle, kColourText, 0, y, kCaptionWidth);
    Identify(label, id, 0);
    return label;
}

// The box starts with the range 1 to kDealSpinMaximum. ApplyLimits later narrows the amount given;
// the amount received in a barter keeps this range.
SpinBox* NewAmountSpin(Window* window, int32_t id, int32_t help, int y, ValidateRoutine routine,
                       int32_t value) {
    SpinBox* box = NewSpinBox(window, kFieldStyle, kColourText, kFieldX, y, kFieldWidth,
                              kFieldHeight, kSpinNoNegative, routine, 0);
    if (box == nullptr) return nullptr;
    Identify(box, id, help);
    box->SetStep(1);
    box->SetPageStep(10);
    box->SetMaximum(kDealSpinMaximum);
    box->SetMinimum(1);
    box->SetValue(value);
    return box;
}

// The five commodities, the disabled one left out of the choice.
ChoiceButton* NewGoodsChoice(Window* window, int32_t id, int32_t help, int y, int disabled,
                             ChangeRoutine change, int selected) {
    ChoiceButton* choice = NewChoice(window, id, help, kGoodsX, y, kGoodsWidth, change);
    if (choice == nullptr) return nullptr;
    // A disabled value of -1 matches none of the numbers counted from 0, so it leaves the whole
    // list available.
    for (int goods = 0; goods < kStoreCommodities; ++goods) {
        choice->AddItem(GoodsName(goods), goods, goods != disabled, NoChoiceItemHint(),
                        NoChoiceItemHint());
    }
    choice->SelectKeyQuiet(selected);
    return choice;
}

// The other goods of a pair that must differ.
int OtherGoods(int goods) {
    // Gold gives metal and everything else gives gold, so the result differs from the argument and
    // is never kGoods, which a native trade disables on the received side.
    return goods == kGold ? kMetal : kGold;
}

// 1. The window, when it is not open yet.
Window* CreateDealWindow() {
    Window* window = NewWindow(kX, kY, kWidth, kHeight, kColourDisabled, false, nullptr);
    if (window == nullptr) return nullptr;
    window->SetId(kDealWindowId);
    window->SetHelpId(kHelpId);
    window->SetCallback([](Window* closing, int event) {
        // Closed otherwise than by its buttons: a modification in progress
        // is proposed again, as "CANC" does.
        if (event == kWindowEventClosing && closing == g_deal_window.get()) CloseDealWindow();
        return 0;
    });
    g_deal_window = window;
    // dealIsNew must be set before the window is created: it picks the title here, and later the
    // drop button and what cancelling does.
    const bool is_new = GetTradeWindowState().dealIsNew;
    NewLabelFromId(window, StringKey(is_new ? "TRD4" : "TRD5"), kTitleStyle, kColourTitle, 0, 6,
                   kWidth);
    // Cleared for the new window, since a settled earlier deal left it true and DealButtonPressed
    // refuses to act on a settled deal.
    GetTradeWindowState().dealSettled = false;
    return window;
}

// 2. The children with ids from first on.
void DeleteBlocksFrom(Window* window, int32_t first) {
    // The next sibling is read before the deletion, because the deleted child can no longer be
    // asked for it.
    for (Element* child = window->FirstChild(); child != nullptr;) {
        Element* next = child->NextSibling();
        if (child->Id() >= first && child->Id() <= kDealStatusLine) DeleteElement(child);
        child = next;
    }
}

// The local player's colonies in thing-list order.
std::vector<Colony*> LocalColonies() {
    std::vector<Colony*> colonies;
    const int player = LocalPlayer();
    ForEachListedThing([&](Thing* thing) {
        if (thing->kind != kKindColony || thing->owner != player) return;
        if (auto* colony = dynamic_cast<Colony*>(thing)) colonies.push_back(colony);
    });
    return colonies;
}

// 3. A supply runs to one of the local player's colonies.
void KeepPartnerColony() {
    TradeAgreement& d = Draft();
    if (d.type != tradeInternal) return;
    const std::vector<Colony*> colonies = LocalColonies();
    for (Colony* colony : colonies) {
        if (colony->GetId() == d.partnerColonyId) return;
    }
    // The partner is not among the colonies, so the last one in list order steps in: with colonies
    // 12, 15 and 31, a partner of 20 becomes 31. Without colonies the id is -1, which also marks
    // deals that have no partner colony.
    d.partnerColonyId = colonies.empty() ? -1 : colonies.back()->GetId();
}

void AddKindBlock(Window* window) {
    TradeAgreement& d = Draft();
    ChoiceButton* choice =
        NewChoice(window, kDealKindChoice, kKindHelp, 20, 32, 200, DealKindChanged);
    if (choice == nullptr) return;
    // Only the two names change with the ability; the keys remain the kind numbers, so the draft
    // means the same either way.
    const bool europe = FindPlayerAbility(LocalPlayer(), kRepeatAbility) >= 0;
    for (int kind = 0; kind < kAgreementTypes; ++kind) {
        std::string name = GetDealKindName(kind);
        if (europe && kind == tradeMotherBuy) name = Text("TRDh");
        if (europe && kind == tradeMotherSell) name = Text("TRDi");
        choice->AddItemHint(name.c_str(), kind, NoChoiceItemHint());
    }
    choice->SelectKeyQuiet(d.type);
    // Read back from the choice, so that draft and list agree. A key of -1 would become 255 in a
    // uint8_t; max turns it into kind 0.
    d.type = static_cast<uint8_t>(std::max(0, choice->SelectedKey()));
}

void AddPartnerBlock(Window* window) {
    TradeAgreement& d = Draft();
    // Deals between players choose a player, supplies choose one of the local player's colonies.
    // Other kinds add no control here and leave the partner fields as they are.
    if (IsBetweenPlayers(d.type)) {
        ChoiceButton* choice =
            NewChoice(window, kDealPartnerChoice, kPartnerHelp, 230, 32, 150, DealPartnerChanged);
        if (choice == nullptr) return;
        GameData* game = GetGameData();
        // Capped at kPlayerSlots, the bound DealPartnerChanged also puts on a key. Without game
        // data the count is 0 and the list stays empty.
        const int count = game != nullptr ? std::min(game->GetPlayerCount(), kPlayerSlots) : 0;
        for (int player = 0; player < count; ++player) {
            const char* name = GetPlayerName(player);
            if (name != nullptr) choice->AddItemHint(name, player, NoChoiceItemHint());
        }
        choice->SelectKeyQuiet(d.partnerPlayer);
        // Without a selection the old partner stays, since a key of -1 would be stored as 255.
        if (choice->SelectedKey() >= 0)
            d.partnerPlayer = static_cast<uint8_t>(choice->SelectedKey());
    } else if (d.type == tradeInternal) {
        ChoiceButton* choice = NewChoice(window, kDealPartnerColonyChoice, kPartnerHelp, 230, 32,
                                         150, DealPartnerColonyChanged);
        if (choice == nullptr) return;
        for (Colony* colony : LocalColonies())
            choice->AddItemHint(colony->GetName(), colony->GetId(), NoChoiceItemHint());
        choice->SelectKeyQuiet(d.partnerColonyId);
        d.partnerColonyId = choice->SelectedKey();
        // A supply has the local player as its partner too; max keeps a negative player number
        // from turning into 255.
        d.partnerPlayer = static_cast<uint8_t>(std::max(0, LocalPlayer()));
    }
}

void AddAmountBlock(Window* window) {
    TradeAgreement& d = Draft();
    // The kind number is added to the key "TREA", so these captions must follow the order of the
    // kinds.
    NewCaption(window, kDealAmountCaption, GetString(StringKey("TREA") + d.type), kAmountY + 1);
    if (SpinBox* box = NewAmountSpin(window, kDealAmountSpin, kAmountHelp, kAmountY - 1,
                                     DealAmountChanged, d.amount)) {
        d.amount = static_cast<int16_t>(box->Value());
    }
    // Gold cannot be given in the two mother country kinds, because gold is what they show as
    // received.
    const bool mother = d.type == tradeMotherBuy || d.type == tradeMotherSell;
    ChoiceButton* goods = NewGoodsChoice(window, kDealGoodsChoice, kGoodsHelp, kAmountY - 3,
                                         mother ? kGold : -1, DealGoodsGivenChanged, d.goods);
    if (goods != nullptr && goods->SelectedKey() >= 0)
        d.goods = static_cast<uint8_t>(goods->SelectedKey());
}

void AddReceivedBlock(Window* window) {
    TradeAgreement& d = Draft();
    const bool mother = d.type == tradeMotherBuy || d.type == tradeMotherSell;
    const bool native = d.type == tradeNativeTrade;
    const bool barter = d.type == tradeTributeBarter;
    // The received side has three forms: a barter has an amount the player sets, mother country
    // and native trades show a computed amount, and the remaining kinds have no received line.
    if (mother || native || barter) {
        NewCaption(window, kDealReceivedCaption, Text("TRD6"), kReceivedY + 1);
    }
    if (barter) {
        if (SpinBox* box = NewAmountSpin(window, kDealReceivedSpin, kReceivedHelp, kReceivedY - 1,
                                         DealReceivedAmountChanged, d.forAmount)) {
            d.forAmount = static_cast<int16_t>(box->Value());
        }
    } else if (mother || native) {
        // Created empty, because the amount is known only after the limits are applied;
        // RefreshDealWindow finds the label by its id and fills it. It runs from 188 for 230 - 186
        // - 4 = 40, ending at 228, just before the goods.
        Label* label = NewLabel(window, "", kFieldStyle, kColourText, kFieldX + 2, kReceivedY + 1,
                                kGoodsX - kFieldX - 4);
        Identify(label, kDealReceivedLabel, 0);
    }
    if (native || barter) {
        const int disabled = native ? kGoods : -1;
        // The received goods are put right before the choice is built: first they must differ from
        // the goods given, then be a commodity that is not disabled. A native trade of metal for
        // kGoods passes the first test and becomes metal for gold in the second.
        if (d.forGoods == d.goods) d.forGoods = static_cast<uint8_t>(OtherGoods(d.goods));
        if (d.forGoods == disabled || !IsCommodity(d.forGoods))
            d.forGoods = static_cast<uint8_t>(OtherGoods(d.goods));
        ChoiceButton* received =
            NewGoodsChoice(window, kDealReceivedGoodsChoice, kReceivedGoodsHelp, kReceivedY - 3,
                           disabled, DealGoodsReceivedChanged, d.forGoods);
        if (received != nullptr && received->SelectedKey() >= 0)
            d.forGoods = static_cast<uint8_t>(received->SelectedKey());
    } else if (mother) {
        Label* gold = NewLabel(window, GoodsName(kGold), kFieldStyle, kColourText, kGoodsX + 4,
                               kReceivedY + 1, kGoodsWidth);
        Identify(gold, kDealGoldLabel, 0);
    }
    if (IsCutKind(d.type)) {
        NewCaption(window, kDealRepeatCaption, Text("TR54"), kRepeatY + 1);
        // The box has no change routine; DealButtonPressed reads its state into the flags when a
        // button is pressed.
        CheckBox* box = NewCheckBox(window, kColourText, kFieldX + 2, kRepeatY, 12, 12, nullptr, 0);
        Identify(box, kDealRepeatBox, kRepeatHelp);
        if (box != nullptr) box->SetState((d.flags & kAgreementStanding) != 0 ? 1 : 0);
    }
}

void AddLineBlock(Window* window) {
    // One of the two lines exists at a time, each with its own id. RefreshDealWindow tries to set
    // both, and the absent one is passed over.
    const bool possible = Draft().status == kDealPossible;
    Label* line = NewLabel(window, "", kLineStyle, possible ? kColourText : kColourTitle, 10,
                           kLineY, kWidth - 20);
    Identify(line, possible ? kDealInfoLine : kDealStatusLine, 0);
}

void AddButtonBlock(Window* window) {
    Button* propose = NewButton(window, Text("TR90"), kChoiceStyle, kColourText, 20, kButtonY,
                                kButtonWidth, kButtonHeight, DealButtonPressed, kDealButtonPropose);
    Identify(propose, kDealProposeButton, kProposeHelp);
    if (!GetTradeWindowState().dealIsNew) {
        Button* drop = NewButton(window, Text("TRD7"), kChoiceStyle, kColourText, 160, kButtonY,
                                 kButtonWidth, kButtonHeight, DealButtonPressed, kDealButtonDrop);
        Identify(drop, kDealDropButton, kDropHelp);
    }
    Button* cancel = NewButton(window, Text("CANC"), kChoiceStyle, kColourText, 300, kButtonY,
                               kButtonWidth, kButtonHeight, DealButtonPressed, kDealButtonCancel);
    Identify(cancel, kDealCancelButton, kCancelHelp);
    window->SetCancelButton(cancel);
}

// The amount spin box within the limits; the draft takes its value.
void ApplyLimits(Window* window, const DealLimits& limits) {
    TradeAgreement& d = Draft();
    // There is no amount box while the deal is not possible, and the draft amount then stays
    // untouched.
    SpinBox* box = Control<SpinBox>(window, kDealAmountSpin);
    if (box == nullptr) return;
    BuildingScope scope;
    // The minimum is set on both sides of the maximum, so that the last call applies it with the
    // new maximum in place, whatever range the box had before. The value comes after the range.
    box->SetMinimum(limits.smallest);
    box->SetMaximum(limits.largest);
    box->SetMinimum(limits.smallest);
    box->SetValue(d.amount);
    d.amount = static_cast<int16_t>(box->Value());
}

bool IsOpenDeal(Window* window) {
    return window != nullptr && window == g_deal_window.get() && !window->IsClosing();
}

Window* OpenDealWindow() {
    Window* window = g_deal_window.get();
    return window != nullptr && !window->IsClosing() ? window : nullptr;
}

}  // namespace

// kDealWindowId stands for a full build; a later id keeps the blocks before it, and with them the
// choice the player has just made.
void BuildDealWindow(int32_t from) {
    Window* window = OpenDealWindow();
    // Only a full build may open the window. A partial one starts from a control, so a missing
    // window is counted as an anomaly there.
    if (window == nullptr && from == kDealWindowId) window = CreateDealWindow();
    Colony* colony = DealColonyThing();
    if (window == nullptr || colony == nullptr) {
        CountAnomaly();
        if (colony == nullptr) CloseColonyTradeWindows();
        return;
    }
    // The scope reaches to the end of the method, so the closing refresh also runs with g_building
    // set and cannot start another build from within this one.
    BuildingScope scope;
    // 2. to 4.
    DeleteBlocksFrom(window, std::max(kDealProposeButton, from));
    // Runs before the check and the partner block, so that a stale partner colony of a supply is
    // replaced before either uses it.
    KeepPartnerColony();
    CheckTradeDeal(LocalPlayer(), &Draft(), colony);
    // 5. The blocks from the first one whose ids reach from.
    if (from <= kDealKindChoice) AddKindBlock(window);
    if (from <= kDealPartnerChoice) AddPartnerBlock(window);
    // The partner chosen may change the verdict.
    CheckTradeDeal(LocalPlayer(), &Draft(), colony);
    // Read after the second check, so the amount and received blocks appear only if the deal is
    // possible with the partner now selected.
    const bool possible = Draft().status == kDealPossible;
    if (from <= kDealAmountCaption && possible) AddAmountBlock(window);
    if (from <= kDealReceivedCaption && possible) AddReceivedBlock(window);
    if (from <= kDealInfoLine) AddLineBlock(window);
    // The buttons depend on dealIsNew and not on the draft, so only a full build makes them.
    if (from == kDealWindowId) AddButtonBlock(window);
    window->Invalidate();
    // 6.
    RefreshDealWindow(window);
}

void RefreshDealWindow(Window* window) {
    Colony* colony = DealColonyThing();
    if (!IsOpenDeal(window) || colony == nullptr) return;
    TradeAgreement& d = Draft();
    // Kept because RefreshDealDraft can overwrite the status; the comparison tells whether the
    // blocks on screen still suit the verdict.
    const uint8_t built_status = d.status;
    const DealLimits limits = RefreshDealDraft(LocalPlayer(), &d, colony);
    // A verdict that changed since the blocks were built (a store ran
    // short) builds them again.
    if (d.status != built_status && !g_building) {
        BuildDealWindow(kDealAmountCaption);
        return;
    }
    // 1. and 2.
    GetTradeWindowState().dealChunk = limits.chunk;
    ApplyLimits(window, limits);
    // ApplyLimits may have moved the amount since the first calculation, so these kinds are worked
    // out again before the received amount is shown.
    if (d.type == tradeMotherBuy || d.type == tradeMotherSell || d.type == tradeNativeTrade) {
        // The amount received follows the amount given.
        RefreshDealDraft(LocalPlayer(), &d, colony);
        if (Label* received = Control<Label>(window, kDealReceivedLabel)) {
            char text[16];
            FormatText(text, sizeof text, "%d", int32_t{d.forAmount});
            received->SetText(text);
        }
    }
    // 3. and 4.
    if (Label* status = Control<Label>(window, kDealStatusLine))
        status->SetText(limits.status.c_str());
    if (Label* info = Control<Label>(window, kDealInfoLine)) info->SetText(limits.info.c_str());
    // 5.
    if (Button* propose = Control<Button>(window, kDealProposeButton))
        propose->Enable(limits.proposable);
    // Dropping hangs on the stock verdict alone and can stay enabled while proposing is not.
    if (Button* drop = Control<Button>(window, kDealDropButton))
        drop->Enable(d.status != kDealNegativeStock);
    window->Invalidate();
}

// Returns 1 only when the deal was settled and the window closed. A draft that is shown again
// returns 0 and stays unsettled, so the player can go on.
int DealButtonPressed(Button*, int32_t value) {
    TradeWindowState& s = GetTradeWindowState();
    Window* window = OpenDealWindow();
    Colony* colony = DealColonyThing();
    if (window == nullptr || s.dealSettled) {
        CountAnomaly();
        return 0;
    }
    if (colony == nullptr) {
        // The colony is gone: the trade windows close.
        CountAnomaly();
        CloseColonyTradeWindows();
        return 0;
    }
    TradeAgreement& d = s.draft;
    // 1.
    CheckBox* repeat = Control<CheckBox>(window, kDealRepeatBox);
    // The flags are replaced as a whole: the result is kAgreementStanding or 0.
    d.flags = repeat != nullptr && repeat->IsChecked() ? kAgreementStanding : 0;
    // Another kind may still carry a colony id from a supply chosen earlier in the same window.
    if (d.type != tradeInternal) d.partnerColonyId = -1;
    const int player = LocalPlayer();
    // Dropping has no branch: the agreement is already cancelled while it is modified, so
    // proposing nothing is enough. Cancelling a new deal passes through in the same way.
    if (value == kDealButtonPropose) {
        // 2. The draft as its limits stand now: a draft that no longer
        // holds (the stores changed) is shown again instead.
        const int16_t shown = d.amount;
        // If 50 was shown and the refreshed draft says 30, nothing is proposed; the player sees
        // the new amount and has to press again.
        const DealLimits limits = RefreshDealDraft(player, &d, colony);
        if (!limits.proposable || d.amount != shown) {
            RefreshDealWindow(window);
            return 0;
        }
        s.dealChunk = limits.chunk;
        ProposeDealInParts(player, d, s.dealChunk);
    } else if (value == kDealButtonCancel && !s.dealIsNew) {
        // 3.
        AgreementTable::Propose(player, s.savedCopy);
    }
    // 4. and 5.
    s.dealSettled = true;
    // dealSettled must be true by now. Otherwise CloseDealWindow would propose the saved copy of a
    // modified agreement as well, next to the changed deal or after a drop.
    CloseDealWindow();
    ShowColonyAgreements();
    return 1;
}

void CloseDealWindow() {
    TradeWindowState& s = GetTradeWindowState();
    Window* window = g_deal_window.get();
    // Cleared before the close is scheduled, so the closing callback no longer matches this window
    // and does not enter here again.
    g_deal_window = nullptr;
    if (window == nullptr) return;
    // The flag is set before the proposal, so one window puts the old agreement back at most once.
    // A new deal has nothing to put back.
    if (!s.dealSettled) {
        s.dealSettled = true;
        if (!s.dealIsNew) AgreementTable::Propose(LocalPlayer(), s.savedCopy);
    }
    if (!window->IsClosing()) window->ScheduleClose();
}

// Choosing the present kind again is ignored. A new kind rebuilds from the partner block on, since
// the partner control, captions and goods all depend on it.
void DealKindChanged(ChoiceButton* choice, int) {
    if (g_building || choice == nullptr) return;
    const int32_t kind = choice->SelectedKey();
    if (kind < 0 || kind >= kAgreementTypes || kind == Draft().type) return;
    Draft().type = static_cast<uint8_t>(kind);
    BuildDealWindow(kDealPartnerChoice);
}

// The partner can change whether the deal is possible, so the blocks from the amount on are
// rebuilt while this choice stays.
void DealPartnerChanged(ChoiceButton* choice, int) {
    if (g_building || choice == nullptr) return;
    const int32_t partner = choice->SelectedKey();
    if (partner < 0 || partner >= kPlayerSlots || partner == Draft().partnerPlayer) return;
    Draft().partnerPlayer = static_cast<uint8_t>(partner);
    BuildDealWindow(kDealAmountCaption);
}

// No range test comes before storing, since a key of -1 already means no colony in the draft.
void DealPartnerColonyChanged(ChoiceButton* choice, int) {
    if (g_building || choice == nullptr) return;
    const int32_t colony = choice->SelectedKey();
    if (colony == Draft().partnerColonyId) return;
    Draft().partnerColonyId = colony;
    BuildDealWindow(kDealAmountCaption);
}

// Given and received goods must differ. The draft takes the new goods before the other side is
// selected, so a handler set off by that selection already compares with the new value. Picking
// gold while gold is received turns the received side to metal.
void DealGoodsGivenChanged(ChoiceButton* choice, int) {
    if (g_building || choice == nullptr) return;
    const int32_t goods = choice->SelectedKey();
    if (!IsCommodity(goods) || goods == Draft().goods) return;
    Draft().goods = static_cast<uint8_t>(goods);
    Window* window = choice->GetWindow();
    if (goods == Draft().forGoods) {
        // Where there is no received choice, as in a mother country deal, forGoods is left as it
        // is.
        if (ChoiceButton* other = Control<ChoiceButton>(window, kDealReceivedGoodsChoice)) {
            other->SelectKey(OtherGoods(goods));
            if (other->SelectedKey() >= 0)
                Draft().forGoods = static_cast<uint8_t>(other->SelectedKey());
        }
    }
    RefreshDealWindow(window);
}

// Works like DealGoodsGivenChanged with the sides swapped: the goods given make way. Choosing
// metal while metal is given turns the given side to gold.
void DealGoodsReceivedChanged(ChoiceButton* choice, int) {
    if (g_building || choice == nullptr) return;
    const int32_t goods = choice->SelectedKey();
    if (!IsCommodity(goods) || goods == Draft().forGoods) return;
    Draft().forGoods = static_cast<uint8_t>(goods);
    Window* window = choice->GetWindow();
    if (goods == Draft().goods) {
        if (ChoiceButton* other = Control<ChoiceButton>(window, kDealGoodsChoice)) {
            other->SelectKey(OtherGoods(goods));
            if (other->SelectedKey() >= 0)
                Draft().goods = static_cast<uint8_t>(other->SelectedKey());
        }
    }
    RefreshDealWindow(window);
}

int DealAmountChanged(SpinBox* box, int32_t) {
    if (g_building || box == nullptr) return 1;
    // Clamped as an int32_t before it is narrowed, so a large entry becomes kMaxDealAmount instead
    // of wrapping. The refresh then fits it to the limits of the deal.
    Draft().amount = static_cast<int16_t>(std::clamp<int32_t>(box->Value(), 0, kMaxDealAmount));
    RefreshDealWindow(box->GetWindow());
    return 1;
}

int DealReceivedAmountChanged(SpinBox* box, int32_t) {
    if (g_building || box == nullptr) return 1;
    Draft().forAmount = static_cast<int16_t>(std::clamp<int32_t>(box->Value(), 0, kMaxDealAmount));
    RefreshDealWindow(box->GetWindow());
    return 1;
}

}  // namespace vantor
