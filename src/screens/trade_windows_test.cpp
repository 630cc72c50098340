/*
 * Drives the trade windows through their handlers and through simulated mouse input, then checks
 * what the windows show, what the shared draft holds and which commands are queued. A typical test
 * stores stock, agreements or shipments, opens the trade windows of a colony, drafts or modifies a
 * deal, presses a button and reads the queued command back as an agreement. Windows, commands and
 * agreements outlive a single step, so several tests that loop over cases reset them at the top of
 * each round. Windows that are merely scheduled to close need a Frame call before they leave the
 * window count. The later tests turn to proposals from other players: their message rows and the
 * answer window.
 */
#include "screens/trade_windows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/format.hpp"
#include "base/guard.hpp"
#include "screens/game_menu.hpp"
#include "screens/trade_windows_test_support.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

// The string under the key must take a number, a text and a number, in that order, as "TR02" does
// for a shipment line; the compiler can't check this for a format looked up at run time.
std::string Format(uint32_t key, int a, const char* b, int c) {
    char text[256];
    FormatText(text, sizeof text, GetString(key), a, b, c);
    return text;
}

TEST_F(TradeWindowsTest, OpeningAColonysTradeShowsItsAgreementsAndIncomingGoods) {
    OpenColonyTradeWindows(home_->GetId());
    Window* agreements = Open(kAgreementsWindowId);
    Window* shipments = Open(kShipmentsWindowId);
    ASSERT_NE(agreements, nullptr);
    ASSERT_NE(shipments, nullptr);
    // MakeRect takes edges, not sizes: x 20 with a width of 400 ends at 420, and y 50 with a
    // height of 200 ends at 250.
    EXPECT_EQ(agreements->GetRect(), MakeRect(20, 50, 420, 250));
    EXPECT_EQ(shipments->GetRect(), MakeRect(160, 270, 420, 470));
    EXPECT_EQ(agreements->HelpId(), 370);
    EXPECT_EQ(shipments->HelpId(), 371);
    EXPECT_TRUE(Shows(agreements, Text("TRDE")));
    // The fixture's home colony starts without agreements, so the list holds the text for an empty
    // one.
    EXPECT_TRUE(Shows(agreements, Text("TRDI")));
    // Capacity, limit and free places of a level-1 colony.
    const int32_t id = home_->GetId();
    EXPECT_TRUE(Shows(agreements, std::to_string(AgreementTable::GetColonyCapacity(id))));
    EXPECT_TRUE(Shows(agreements, std::to_string(AgreementTable::GetColonyLimit(id, kCrops))));
    EXPECT_TRUE(Shows(shipments, Text("TRDL")));
    EXPECT_TRUE(Shows(shipments, Text("NOCR")));
    // The draft is prepared when the windows open, before a new deal is asked for.
    EXPECT_EQ(GetTradeWindowState().draft.colonyId, id);
    EXPECT_EQ(GetTradeWindowState().draft.player, 0);
    Frame();
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
}

TEST_F(TradeWindowsTest, AnIdThatNamesNoColonyOfAPlayerOpensNothing) {
    // Besides numbers that fit nothing, a village and the colony's own store are tried: both ids
    // name existing things, but not a player's colony.
    for (int32_t id : {-1, 0, village_->GetId(), home_->storeId, 0x7FFFFFFF}) {
        // Read inside the loop, so that each id has to be counted by itself.
        const uint32_t anomalies = AnomalyCount;
        OpenColonyTradeWindows(id);
        EXPECT_EQ(Open(kAgreementsWindowId), nullptr) << id;
        EXPECT_EQ(Open(kShipmentsWindowId), nullptr) << id;
        EXPECT_GT(AnomalyCount, anomalies) << id;
    }
}

// Four shipments are under way: two for player 0 to the home colony, one for him to his second
// colony and one for player 1 to the home colony. Only the first two may be listed, which covers
// both halves of the filter.
TEST_F(TradeWindowsTest, TheShipmentsWindowListsTheLocalPlayersGoodsOnTheirWayToTheColony) {
    ASSERT_EQ(AddShipment(kShipmentAgreement, 5, 3, kMetal, 12, 11, 0, -1, home_->GetId()), 1);
    ASSERT_EQ(AddShipment(kShipmentAgreement, 5, 1, kCrops, 4, 11, 0, -1, home_->GetId()), 1);
    ASSERT_EQ(AddShipment(kShipmentAgreement, 5, 2, kWoods, 9, 11, 0, -1, second_->GetId()), 1);
    ASSERT_EQ(AddShipment(kShipmentAgreement, 5, 2, kGold, 8, 11, 1, -1, home_->GetId()), 1);
    OpenColonyTradeWindows(home_->GetId());
    Window* shipments = Open(kShipmentsWindowId);
    ASSERT_NE(shipments, nullptr);
    const std::vector<std::string> texts = Texts(shipments);
    const std::string metal = Format(StringKey("TR02"), 3, Text("CO01").c_str(), 12);
    const std::string crops = Format(StringKey("TR02"), 1, Text("CO04").c_str(), 4);
    ASSERT_EQ(texts.size(), 4u);  // the close button, the title and two lines
    // The line with 3 stands before the one with 1: the list follows the shipment slots and is not
    // sorted.
    EXPECT_EQ(texts[2], metal);
    EXPECT_EQ(texts[3], crops);
    EXPECT_FALSE(Shows(shipments, Text("NOCR")));
}

TEST_F(TradeWindowsTest, EachKindIsDraftedWithItsStatusLimitsAndAmountReceived) {
    // One row per kind of deal. largest is the upper end of the amount box, chunk the expected
    // dealChunk with -1 for a proposal that is not split, and repeat tells whether the repeat box
    // is there.
    struct Case {
        const char* name;
        int kind;
        int goods;
        int received_goods;
        int amount;
        uint8_t status;
        int32_t largest;
        int32_t received;  // -1: not shown
        int32_t chunk;
        bool repeat;
    };
    // Goods cost 30 each, so buying 7 takes 210 Gold; Metal brings 5 each, so selling 7 gives 35.
    // The conversion is one for one. A demand may go up to 10000 because it isn't bound by what
    // the own colony holds.
    const Case cases[] = {
        {"buying Goods", tradeMotherBuy, kGoods, kGold, 7, kDealPossible, 10, 210, 10, true},
        {"selling Metal", tradeMotherSell, kMetal, kGold, 7, kDealPossible, 10, 35, 10, true},
        {"Metal for Crops", tradeNativeTrade, kMetal, kCrops, 3, kDealPossible, 3, 3, 3, true},
        {"a gift", tradeTributeGive, kWoods, kGold, 7, kDealPossible, 10, -1, -1, false},
        {"a demand", tradeTributeDemand, kWoods, kGold, 70, kDealPossible, 10000, -1, -1, false},
        {"an exchange", tradeTributeBarter, kWoods, kGold, 70, kDealPossible, 100, -1, -1, false},
        {"a supply", tradeInternal, kCrops, kGold, 7, kDealPossible, 10, -1, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the deal window of the case before, so that the controls looked up below
        // belong to this case.
        ResetWindowManager();
        OpenColonyTradeWindows(home_->GetId());
        ASSERT_EQ(NewDealPressed(nullptr, 0), 1);
        ChooseKind(c.kind);
        // These kinds need another player as partner. Left alone, a gift has the status
        // kDealPartnerIsSelf, as the test of impossible deals shows.
        if (c.kind == tradeTributeGive || c.kind == tradeTributeDemand ||
            c.kind == tradeTributeBarter) {
            Deal<ChoiceButton>(kDealPartnerChoice)->SelectKey(1);
        }
        ASSERT_NE(Deal<ChoiceButton>(kDealGoodsChoice), nullptr);
        Deal<ChoiceButton>(kDealGoodsChoice)->SelectKey(c.goods);
        // The choice of received goods exists for some kinds only, so a missing one is passed
        // over.
        if (ChoiceButton* received = Deal<ChoiceButton>(kDealReceivedGoodsChoice))
            received->SelectKey(c.received_goods);
        // Set last, because the kind, the partner and the goods decide the limit the amount is
        // held to.
        Deal<SpinBox>(kDealAmountSpin)->SetValue(c.amount);
        // A reference into the shared state and not a copy, so it shows what the window has
        // written there by now.
        const TradeAgreement& d = GetTradeWindowState().draft;
        EXPECT_EQ(d.type, c.kind);
        EXPECT_EQ(d.status, c.status);
        EXPECT_EQ(d.goods, c.goods);
        EXPECT_EQ(d.amount, c.amount);
        EXPECT_EQ(Deal<SpinBox>(kDealAmountSpin)->Maximum(), c.largest);
        EXPECT_EQ(GetTradeWindowState().dealChunk, c.chunk);
        if (c.received >= 0) {
            EXPECT_EQ(d.forAmount, c.received);
            EXPECT_EQ(LabelText(kDealWindowId, kDealReceivedLabel), std::to_string(c.received));
        } else {
            // The label must be absent and not merely empty when nothing is received by a fixed
            // price.
            EXPECT_EQ(Deal<Label>(kDealReceivedLabel), nullptr);
        }
        EXPECT_EQ(Deal<CheckBox>(kDealRepeatBox) != nullptr, c.repeat);
        EXPECT_EQ(Deal<SpinBox>(kDealReceivedSpin) != nullptr, c.kind == tradeTributeBarter);
        // The comparison relies on the two kinds of trade with the mother country having the
        // lowest values, 0 and 1.
        EXPECT_EQ(Deal<Label>(kDealGoldLabel) != nullptr, c.kind <= tradeMotherSell);
        EXPECT_EQ(Deal<ChoiceButton>(kDealPartnerChoice) != nullptr, IsBetweenPlayers(c.kind));
        EXPECT_EQ(Deal<ChoiceButton>(kDealPartnerColonyChoice) != nullptr, c.kind == tradeInternal);
        EXPECT_NE(Deal<Label>(kDealInfoLine), nullptr);
        EXPECT_EQ(Deal<Label>(kDealStatusLine), nullptr);
        EXPECT_TRUE(Deal<Button>(kDealProposeButton)->EnabledFlag());
        // Amounts beyond the limit are held to it.
        Deal<SpinBox>(kDealAmountSpin)->SetValue(c.largest + 5);
        EXPECT_EQ(GetTradeWindowState().draft.amount, c.largest);
    }
}

TEST_F(TradeWindowsTest, AnImpossibleDealShowsOnlyItsStatusAndCannotBeProposed) {
    // setting tells which circumstance is put in the way before the window opens; 0 leaves things
    // as they are, and the deal then fails because no partner was chosen.
    struct Case {
        const char* name;
        int kind;
        uint8_t status;
        int setting;  // 1 native, 2 mother at level 2, 3 no friendly village
    };
    const Case cases[] = {
        {"a native nation buying", tradeMotherBuy, kDealNativeNation, 1},
        {"the mother country at level 2", tradeMotherSell, kDealMotherRefuses, 2},
        {"no friendly village", tradeNativeTrade, kDealNoFriendlyVillage, 3},
        {"a nation offering itself", tradeTributeGive, kDealPartnerIsSelf, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWindowManager();
        // The circumstances have to be in place before the windows open, because the status of the
        // draft is worked out from them while the deal window is built.
        if (c.setting == 1) SetPlayerNationType(0, kNativeNationType);
        if (c.setting == 2) GetTradeWindowLevels().mother[0] = 2;
        if (c.setting == 3) {
            for (uint8_t& a : village_->attitude)
                a = 0;
        }
        OpenColonyTradeWindows(home_->GetId());
        NewDealPressed(nullptr, 0);
        ChooseKind(c.kind);
        EXPECT_EQ(GetTradeWindowState().draft.status, c.status);
        // The text's key is "TREa" plus the status value, so a status and its text are tied by
        // their order.
        EXPECT_EQ(LabelText(kDealWindowId, kDealStatusLine),
                  GetString(StringKey("TREa") + c.status));
        EXPECT_EQ(Deal<Label>(kDealStatusLine)->Colour(), 52);
        EXPECT_EQ(Deal<SpinBox>(kDealAmountSpin), nullptr);
        EXPECT_EQ(Deal<Label>(kDealReceivedCaption), nullptr);
        EXPECT_EQ(Deal<Label>(kDealInfoLine), nullptr);
        EXPECT_FALSE(Deal<Button>(kDealProposeButton)->EnabledFlag());
        // Calls the handler directly, past the disabled button: it has to refuse by itself, return
        // 0 and queue nothing.
        EXPECT_EQ(DealButtonPressed(nullptr, kDealButtonPropose), 0);
        EXPECT_TRUE(Queued(kCommandAgreementAdd).empty());
        // Undoes the setting, since the loop keeps the same fixture and the next case would
        // otherwise fail for the wrong reason.
        SetPlayerNationType(0, 1);
        GetTradeWindowLevels().mother[0] = 5;
        for (uint8_t& a : village_->attitude)
            a = 150;
    }
}

TEST_F(TradeWindowsTest, ProposingIssuesCommandFortyFourEqualToTheDraft) {
    OpenColonyTradeWindows(home_->GetId());
    // This test goes through the mouse where others call the handlers, so it also covers that the
    // controls are reachable and wired to them.
    ClickOn(ButtonOf(kAgreementsWindowId, "TRDJ"));
    Window* deal = Open(kDealWindowId);
    ASSERT_NE(deal, nullptr);
    EXPECT_EQ(Open(kAgreementsWindowId), nullptr);
    EXPECT_EQ(deal->GetRect(), MakeRect(20, 155, 420, 370));
    EXPECT_EQ(deal->HelpId(), 382);
    EXPECT_TRUE(Shows(deal, Text("TRD4")));
    EXPECT_EQ(Deal<Button>(kDealDropButton), nullptr);
    PickByMouse(Deal<ChoiceButton>(kDealKindChoice), tradeMotherSell);
    EXPECT_EQ(GetTradeWindowState().draft.type, tradeMotherSell);
    PickByMouse(Deal<ChoiceButton>(kDealGoodsChoice), kWoods);
    EXPECT_EQ(GetTradeWindowState().draft.goods, kWoods);
    // The amount's up arrow, held for four frames.
    SpinBox* amount = Deal<SpinBox>(kDealAmountSpin);
    Frame();
    const Rect up = amount->LocalToScreen(amount->UpperArrow());
    Move(up.x0 + 3, up.y0 + 2);
    Press(up.x0 + 3, up.y0 + 2);
    // The arrow repeats while it is held. How many steps four frames make is left open, so the
    // test asks for more than 1 and takes the amount reached as the reference for the command.
    for (int i = 0; i < 4; ++i) {
        Mouse(kMouseEventMove, up.x0 + 3, up.y0 + 2, 1);
        Frame();
    }
    Release(up.x0 + 3, up.y0 + 2);
    const int16_t shown = GetTradeWindowState().draft.amount;
    EXPECT_GT(shown, 1);
    EXPECT_EQ(shown, amount->Value());
    ClickOn(Deal<CheckBox>(kDealRepeatBox));
    EXPECT_TRUE(Deal<CheckBox>(kDealRepeatBox)->IsChecked());
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
    ClickOn(Deal<Button>(kDealProposeButton));
    const std::vector<const uint8_t*> queued = Queued(kCommandAgreementAdd);
    ASSERT_EQ(queued.size(), 1u);
    // The command is read back as an agreement and compared field by field with what was chosen by
    // mouse.
    const TradeAgreement sent = QueuedAgreement(queued[0]);
    EXPECT_EQ(sent.type, tradeMotherSell);
    EXPECT_EQ(sent.player, 0);
    EXPECT_EQ(sent.colonyId, home_->GetId());
    EXPECT_EQ(sent.goods, kWoods);
    EXPECT_EQ(sent.amount, shown);
    EXPECT_EQ(sent.forGoods, kGold);
    // Woods sell at 5 Gold each: an amount of 4 would bring 20.
    EXPECT_EQ(sent.forAmount, shown * 5);
    EXPECT_EQ(sent.flags, kAgreementStanding);
    EXPECT_EQ(sent.partnerColonyId, -1);
    EXPECT_EQ(sent.turns, 1);
    // The agreement is in the table, and the agreements window shows it.
    ASSERT_EQ(AgreementTable::GetCount(), 1);
    Frame();
    EXPECT_EQ(Open(kDealWindowId), nullptr);
    Window* agreements = Open(kAgreementsWindowId);
    ASSERT_NE(agreements, nullptr);
    TradeAgreement stored;
    AgreementTable::GetAt(0, &stored);
    // The row is found by its text, so the line is formatted from the entry in the table just as
    // the window does it.
    EXPECT_NE(ButtonWith(agreements, FormatAgreementLine(stored, home_->GetId())), nullptr);
    EXPECT_FALSE(Shows(agreements, Text("TRDI")));
}

TEST_F(TradeWindowsTest, TheAmountIsBoundSoThatItsPriceFitsSixteenBits) {
    // A colony of a high level with much Gold: the colony's limit would
    // allow more than 32767 / 30 Goods.
    Building* center = dynamic_cast<Building*>(FindThingById(home_->centerId));
    ASSERT_NE(center, nullptr);
    // The high level and the large stock of Gold lift the other limits out of the way, so that the
    // price is what bounds the amount.
    center->level = 9;
    StockOf(home_, kGold) = 32000;
    OpenColonyTradeWindows(home_->GetId());
    NewDealPressed(nullptr, 0);
    ChooseKind(tradeMotherBuy);
    Deal<ChoiceButton>(kDealGoodsChoice)->SelectKey(kGoods);
    Deal<SpinBox>(kDealAmountSpin)->SetValue(10000);
    const TradeAgreement& d = GetTradeWindowState().draft;
    // At 30 Gold each the largest amount is 1092, which costs 32760; 1093 would cost 32790 and no
    // longer fit a signed 16-bit value.
    EXPECT_LE(int64_t{d.amount} * 30, 32767);
    EXPECT_EQ(d.forAmount, d.amount * 30);
    ASSERT_EQ(DealButtonPressed(nullptr, kDealButtonPropose), 1);
    // One agreement: the amount is one part at most.
    const std::vector<const uint8_t*> queued = Queued(kCommandAgreementAdd);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(QueuedAgreement(queued[0]).amount, d.amount);
    EXPECT_EQ(QueuedAgreement(queued[0]).forAmount, d.forAmount);
}

TEST_F(TradeWindowsTest, NothingIsProposedForAnAmountOfNothing) {
    // With nothing in store there is nothing to sell, so both ends of the amount box fall to 0 and
    // so does the part of one proposal.
    StockOf(home_, kWoods) = 0;
    OpenColonyTradeWindows(home_->GetId());
    NewDealPressed(nullptr, 0);
    ChooseKind(tradeMotherSell);
    Deal<ChoiceButton>(kDealGoodsChoice)->SelectKey(kWoods);
    EXPECT_EQ(Deal<SpinBox>(kDealAmountSpin)->Maximum(), 0);
    EXPECT_EQ(Deal<SpinBox>(kDealAmountSpin)->Minimum(), 0);
    EXPECT_EQ(GetTradeWindowState().dealChunk, 0);
    EXPECT_FALSE(Deal<Button>(kDealProposeButton)->EnabledFlag());
    // The handler refuses as well as the button, and the deal window stays open so that another
    // choice can be made.
    EXPECT_EQ(DealButtonPressed(nullptr, kDealButtonPropose), 0);
    EXPECT_TRUE(Queued(kCommandAgreementAdd).empty());
    EXPECT_NE(Open(kDealWindowId), nullptr);
}

TEST_F(TradeWindowsTest, AStoreThatShrankShowsTheDraftAgainInsteadOfProposingIt) {
    OpenColonyTradeWindows(home_->GetId());
    NewDealPressed(nullptr, 0);
    ChooseKind(tradeTributeGive);
    Deal<ChoiceButton>(kDealPartnerChoice)->SelectKey(1);
    Deal<ChoiceButton>(kDealGoodsChoice)->SelectKey(kMetal);
    Deal<SpinBox>(kDealAmountSpin)->SetValue(9);
    // The stock falls after the amount of 9 was accepted, so the draft no longer fits when the
    // button is pressed.
    StockOf(home_, kMetal) = 4;
    // The first press only holds the draft to the 4 left and shows it again; the second one sends
    // it. The player gets to see the changed amount before it goes out.
    EXPECT_EQ(DealButtonPressed(nullptr, kDealButtonPropose), 0);
    EXPECT_TRUE(Queued(kCommandAgreementAdd).empty());
    EXPECT_EQ(Deal<SpinBox>(kDealAmountSpin)->Value(), 4);
    EXPECT_EQ(DealButtonPressed(nullptr, kDealButtonPropose), 1);
    ASSERT_EQ(Queued(kCommandAgreementAdd).size(), 1u);
    const TradeAgreement sent = QueuedAgreement(Queued(kCommandAgreementAdd)[0]);
    EXPECT_EQ(sent.amount, 4);
    EXPECT_EQ(sent.partnerPlayer, 1);
    // A deal between players waits for the partner's answer, so it is sent with the awaiting flag
    // and not as running.
    EXPECT_EQ(sent.flags, kAgreementAwaiting);
}

TEST_F(TradeWindowsTest, ChoosingTheSameGoodsOnBothSidesMovesTheOtherChoice) {
    OpenColonyTradeWindows(home_->GetId());
    NewDealPressed(nullptr, 0);
    ChooseKind(tradeTributeBarter);
    Deal<ChoiceButton>(kDealPartnerChoice)->SelectKey(1);
    // Both pointers are used across several selections below, so choosing goods must change these
    // controls in place and not build them anew.
    ChoiceButton* given = Deal<ChoiceButton>(kDealGoodsChoice);
    ChoiceButton* received = Deal<ChoiceButton>(kDealReceivedGoodsChoice);
    ASSERT_NE(received, nullptr);
    given->SelectKey(kWoods);
    received->SelectKey(kCrops);
    // The choice just made stands and the other side gives way. Giving Crops moves the received
    // side from Crops to Gold; receiving Crops then moves the given side to Gold; receiving Gold
    // moves it on to Metal.
    given->SelectKey(kCrops);
    EXPECT_EQ(received->SelectedKey(), kGold);
    EXPECT_EQ(GetTradeWindowState().draft.forGoods, kGold);
    received->SelectKey(kCrops);
    EXPECT_EQ(given->SelectedKey(), kGold);
    received->SelectKey(kGold);
    EXPECT_EQ(given->SelectedKey(), kMetal);
    EXPECT_EQ(GetTradeWindowState().draft.goods, kMetal);
    EXPECT_EQ(GetTradeWindowState().draft.forGoods, kGold);
    // A conversion never receives Goods.
    ChooseKind(tradeNativeTrade);
    // Looked up again because changing the kind builds the blocks below it anew, which leaves the
    // old pointer invalid.
    received = Deal<ChoiceButton>(kDealReceivedGoodsChoice);
    ASSERT_NE(received, nullptr);
    EXPECT_NE(received->SelectedKey(), kGoods);
    // Selecting the excluded goods must not reach the draft.
    received->SelectKey(kGoods);
    EXPECT_NE(GetTradeWindowState().draft.forGoods, kGoods);
    // The mother country takes no Gold.
    ChooseKind(tradeMotherBuy);
    Deal<ChoiceButton>(kDealGoodsChoice)->SelectKey(kGold);
    EXPECT_NE(GetTradeWindowState().draft.goods, kGold);
}

TEST_F(TradeWindowsTest, ASupplyGoesToAnotherColonyOfThePlayer) {
    OpenColonyTradeWindows(home_->GetId());
    NewDealPressed(nullptr, 0);
    ChooseKind(tradeInternal);
    ChoiceButton* partner = Deal<ChoiceButton>(kDealPartnerColonyChoice);
    ASSERT_NE(partner, nullptr);
    EXPECT_EQ(partner->ItemCount(), 2);  // the player's two colonies, not Bo's
    // The last of them is taken first.
    EXPECT_EQ(GetTradeWindowState().draft.partnerColonyId, second_->GetId());
    // Picking the colony itself makes the deal impossible and takes the amount block away, while
    // the choice of the colony stays, so partner can still be used to go back.
    partner->SelectKey(home_->GetId());
    EXPECT_EQ(GetTradeWindowState().draft.status, kDealSameColony);
    EXPECT_EQ(Deal<SpinBox>(kDealAmountSpin), nullptr);
    partner->SelectKey(second_->GetId());
    EXPECT_EQ(GetTradeWindowState().draft.status, kDealPossible);
    // Looked up afresh, as the amount box went away with the impossible choice and was built
    // again.
    Deal<SpinBox>(kDealAmountSpin)->SetValue(6);
    ASSERT_EQ(DealButtonPressed(nullptr, kDealButtonPropose), 1);
    ASSERT_EQ(Queued(kCommandAgreementAdd).size(), 1u);
    const TradeAgreement sent = QueuedAgreement(Queued(kCommandAgreementAdd)[0]);
    EXPECT_EQ(sent.type, tradeInternal);
    EXPECT_EQ(sent.partnerColonyId, second_->GetId());
    EXPECT_EQ(sent.amount, 6);
}

// Modifying: the agreement is cancelled while the deal window is open;
// "CANC" proposes it again, "TRD7" leaves it cancelled, "TR90" proposes
// the new draft in its place.
TEST_F(TradeWindowsTest, ModifyingCancelsTheAgreementAndCancelOrDropDecideItsFate) {
    // proposed tells whether leaving by this button must queue the old agreement again.
    struct Case {
        const char* name;
        int32_t button;
        bool proposed;
    };
    for (const Case& c :
         {Case{"CANC", kDealButtonCancel, true}, Case{"TRD7", kDealButtonDrop, false}}) {
        SCOPED_TRACE(c.name);
        // Commands, windows and agreements of the first round would otherwise be counted in the
        // second.
        ClearCommandQueue();
        ResetWindowManager();
        AgreementTable::Clear();
        const TradeAgreement old =
            Stored(tradeMotherSell, 0, home_, 0, 5, kMetal, kAgreementStanding);
        OpenColonyTradeWindows(home_->GetId());
        Button* row =
            ButtonWith(Open(kAgreementsWindowId), FormatAgreementLine(old, home_->GetId()));
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->EnabledFlag());
        ClickOn(row);
        ASSERT_NE(Open(kDealWindowId), nullptr);
        EXPECT_TRUE(Shows(Open(kDealWindowId), Text("TRD5")));
        ASSERT_NE(Deal<Button>(kDealDropButton), nullptr);
        // The draft starts with the terms of the stored agreement, its amount as well as its
        // repeat setting.
        EXPECT_EQ(GetTradeWindowState().draft.amount, 5);
        EXPECT_TRUE(Deal<CheckBox>(kDealRepeatBox)->IsChecked());
        // A stored agreement is cancelled by command 45.
        ASSERT_EQ(Queued(kCommandAgreementCancel).size(), 1u);
        // kTestCancelId is the offset of the agreement's id within the bytes of the command.
        EXPECT_EQ(LoadS32(Queued(kCommandAgreementCancel)[0] + kTestCancelId), old.id);
        // Changes the draft from 5 to 8 before leaving, so that the check below can tell the saved
        // copy from the draft: cancelling must bring back 5.
        Deal<SpinBox>(kDealAmountSpin)->SetValue(8);
        ClickOn(c.button == kDealButtonCancel ? Deal<Button>(kDealCancelButton)
                                              : Deal<Button>(kDealDropButton));
        EXPECT_EQ(Open(kDealWindowId), nullptr);
        EXPECT_NE(Open(kAgreementsWindowId), nullptr);
        const std::vector<const uint8_t*> queued = Queued(kCommandAgreementAdd);
        ASSERT_EQ(queued.size(), c.proposed ? 1u : 0u);
        if (c.proposed) {
            const TradeAgreement again = QueuedAgreement(queued[0]);
            // The agreement comes back as a new one with an id of its own; the old id is gone with
            // the cancellation.
            EXPECT_NE(again.id, old.id);
            EXPECT_EQ(again.amount, 5);
            EXPECT_EQ(again.goods, kMetal);
            EXPECT_EQ(again.type, tradeMotherSell);
            EXPECT_EQ(again.flags, kAgreementStanding);
        }
    }
}

TEST_F(TradeWindowsTest, AnAgreementProposedThisTurnIsWithdrawnForModificationAndProposedAgain) {
    OpenColonyTradeWindows(home_->GetId());
    NewDealPressed(nullptr, 0);
    ChooseKind(tradeMotherSell);
    Deal<ChoiceButton>(kDealGoodsChoice)->SelectKey(kMetal);
    Deal<SpinBox>(kDealAmountSpin)->SetValue(4);
    ASSERT_EQ(DealButtonPressed(nullptr, kDealButtonPropose), 1);
    Frame();
    ASSERT_EQ(AgreementTable::GetCount(), 1);
    const int32_t first = AgreementTable::GetIdAt(0);
    // Proposing takes the goods out of the store at once: 100 less 4 leaves 96. Withdrawing brings
    // it back to 100, and the new proposal of 7 leaves 93.
    EXPECT_EQ(StockOf(home_, kMetal), 96);
    ASSERT_EQ(ModifyAgreementPressed(nullptr, first), 1);
    // Withdrawn at once: its command is gone and its share back.
    EXPECT_EQ(AgreementTable::GetCount(), 0);
    // An agreement of this turn still has its command in the queue, so withdrawing it removes that
    // command.
    EXPECT_TRUE(Queued(kCommandAgreementAdd).empty());
    EXPECT_EQ(StockOf(home_, kMetal), 100);
    Deal<SpinBox>(kDealAmountSpin)->SetValue(7);
    ASSERT_EQ(DealButtonPressed(nullptr, kDealButtonPropose), 1);
    ASSERT_EQ(AgreementTable::GetCount(), 1);
    TradeAgreement now;
    AgreementTable::GetAt(0, &now);
    EXPECT_EQ(now.amount, 7);
    EXPECT_EQ(StockOf(home_, kMetal), 93);
}

TEST_F(TradeWindowsTest, ClosingTheDealWindowOtherwiseWhileModifyingProposesTheAgreementAgain) {
    const TradeAgreement old = Stored(tradeMotherSell, 0, home_, 0, 5, kMetal, kAgreementStanding);
    OpenColonyTradeWindows(home_->GetId());
    ASSERT_EQ(ModifyAgreementPressed(nullptr, old.id), 1);
    ASSERT_NE(Open(kDealWindowId), nullptr);
    // Goes past the deal window's own buttons. The modification had already cancelled the
    // agreement, so without a new proposal it would be lost.
    CloseAllWindows();
    EXPECT_EQ(WindowCount(), 0);
    std::vector<const uint8_t*> queued = Queued(kCommandAgreementAdd);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(QueuedAgreement(queued[0]).amount, 5);
    // Opening the trade windows again while a modification is open proposes
    // it once too, and a new deal from the agreements window does the same.
    ClearCommandQueue();
    const TradeAgreement other =
        Stored(tradeMotherSell, 0, home_, 0, 3, kWoods, kAgreementStanding);
    OpenColonyTradeWindows(home_->GetId());
    ASSERT_EQ(ModifyAgreementPressed(nullptr, other.id), 1);
    // OpenColonyTradeWindows closes the deal window before it replaces the draft, and this closing
    // proposes the agreement again.
    OpenColonyTradeWindows(home_->GetId());
    Frame();
    EXPECT_EQ(Open(kDealWindowId), nullptr);
    queued = Queued(kCommandAgreementAdd);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(QueuedAgreement(queued[0]).goods, kWoods);
    ClearCommandQueue();
    ASSERT_EQ(NewDealPressed(nullptr, 0), 1);
    DealButtonPressed(nullptr, kDealButtonCancel);
    Frame();
    // Leaving a new deal has no agreement to bring back, so the queue stays empty.
    EXPECT_TRUE(Queued(kCommandAgreementAdd).empty());
}

// The cancellation is already queued while the deal window is open. Ending the turn without the
// second proposal would give up the agreement although the player chose neither button.
TEST_F(TradeWindowsTest, EndingTheTurnWhileModifyingProposesTheAgreementBeforeTheOrdersAreKept) {
    const TradeAgreement old = Stored(tradeMotherSell, 0, home_, 0, 5, kMetal, kAgreementStanding);
    OpenColonyTradeWindows(home_->GetId());
    ASSERT_EQ(ModifyAgreementPressed(nullptr, old.id), 1);
    // Without a game to submit to, the orders stay with the player; the
    // modification is proposed again all the same, before any submission.
    EndTurnOrQuit(1);
    const std::vector<const uint8_t*> queued = Queued(kCommandAgreementAdd);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(QueuedAgreement(queued[0]).amount, 5);
}

TEST_F(TradeWindowsTest, AgreementsFromElsewhereAreShownButCannotBeModified) {
    Stored(tradeInternal, 0, second_, 0, 5, kMetal, 0);
    TradeAgreement a;
    AgreementTable::GetAt(0, &a);
    AgreementTable::SetPartnerColonyAt(0, home_->GetId());
    // Read again after the partner's colony was set, because the line looked for below is
    // formatted from this copy and would otherwise name no colony.
    AgreementTable::GetAt(0, &a);
    const TradeAgreement failed = Stored(tradeMotherBuy, 0, home_, 0, 2, kCrops, kAgreementFailed);
    OpenColonyTradeWindows(home_->GetId());
    Window* agreements = Open(kAgreementsWindowId);
    Button* incoming = ButtonWith(agreements, FormatAgreementLine(a, home_->GetId()));
    ASSERT_NE(incoming, nullptr);
    EXPECT_FALSE(incoming->EnabledFlag());
    const uint32_t anomalies = AnomalyCount;
    // The agreement belongs to the second colony while the windows show the home colony, so the
    // handler refuses it, counts an anomaly and opens nothing.
    EXPECT_EQ(ModifyAgreementPressed(nullptr, a.id), 0);
    EXPECT_GT(AnomalyCount, anomalies);
    EXPECT_EQ(Open(kDealWindowId), nullptr);
    // A failed agreement's line is wrapped by "TRDP".
    TradeAgreement running = failed;
    // The same agreement without its flag gives the plain line, which must then be found whole
    // inside the line of the failed one.
    running.flags = 0;
    const std::string line = FormatAgreementLine(failed, home_->GetId());
    EXPECT_NE(line, FormatAgreementLine(running, home_->GetId()));
    EXPECT_NE(line.find(FormatAgreementLine(running, home_->GetId())), std::string::npos);
    EXPECT_NE(ButtonWith(agreements, line), nullptr);
    // Another player's colony: nothing can be drafted there.
    OpenColonyTradeWindows(other_->GetId());
    // The windows open for a colony of any player, but its owner is not the current player here,
    // so the button for a new deal is disabled.
    EXPECT_FALSE(ButtonOf(kAgreementsWindowId, "TRDJ")->EnabledFlag());
}

TEST_F(TradeWindowsTest, TheWindowsCloseWhenTheirColonyIsGone) {
    OpenColonyTradeWindows(home_->GetId());
    NewDealPressed(nullptr, 0);
    ASSERT_NE(Open(kDealWindowId), nullptr);
    // Changing the kind makes the lookup by id fail, which stands for a colony lost while its
    // windows are open.
    home_->kind = kKindStore;  // no longer a colony under its id
    const uint32_t anomalies = AnomalyCount;
    // Even cancelling is refused without the colony; the handler counts an anomaly and the trade
    // windows close.
    EXPECT_EQ(DealButtonPressed(nullptr, kDealButtonCancel), 0);
    EXPECT_GT(AnomalyCount, anomalies);
    Frame();
    EXPECT_EQ(WindowCount(), 0);
    OpenColonyTradeWindows(second_->GetId());
    // Points the shared state at the lost colony while the windows of the second one are open.
    // Asking for the shipments then has to close them instead of showing a list.
    GetTradeWindowState().dealColony = home_->GetId();
    ShowShipmentsPressed(nullptr, 0);
    Frame();
    EXPECT_EQ(WindowCount(), 0);
    home_->kind = kKindColony;
}

TEST_F(TradeWindowsTest, AColonyWithoutAFreePlaceDraftsNoNewDeal) {
    const int32_t capacity = AgreementTable::GetColonyCapacity(home_->GetId());
    // Fills the places with as many agreements as the colony's capacity allows, so that none is
    // free and the test for at least one fails.
    for (int32_t i = 0; i < capacity; ++i)
        Stored(tradeMotherSell, 0, home_, 0, 1, kMetal, 0);
    OpenColonyTradeWindows(home_->GetId());
    EXPECT_EQ(AgreementTable::GetFreeColonySlots(home_->GetId()), 0);
    EXPECT_FALSE(ButtonOf(kAgreementsWindowId, "TRDJ")->EnabledFlag());
}

// --- the proposals ---

TEST_F(TradeWindowsTest, TheFormatterIsRegisteredForTheProposalsKinds) {
    // Checks both ends of the range and the kinds right beside them, since the two bounds are
    // inclusive.
    EXPECT_EQ(FindMessageFormatter(37000), FormatTradeProposalMessage);
    EXPECT_EQ(FindMessageFormatter(37100), FormatTradeProposalMessage);
    EXPECT_NE(FindMessageFormatter(36999), FormatTradeProposalMessage);
    EXPECT_NE(FindMessageFormatter(37101), FormatTradeProposalMessage);
}

TEST_F(TradeWindowsTest, MessageRowsFollowTheKindAndTheAgreementsFlags) {
    // row tells whether a row appears at all, button whether it has the answer button, and state
    // which text about the answer it shows.
    struct Case {
        const char* name;
        int32_t kind;
        uint8_t type;
        uint8_t flags;
        bool row;
        bool button;
        int state;  // 7 "CTR7", 8 "CTR8", 0 none
    };
    // The state follows the flags: none while awaiting, 7 once accepted and 8 when neither is set.
    // A reported agreement adds no row under 37000 and 37001 but does under 37002, there without a
    // button.
    const Case cases[] = {
        {"waiting", 37000, tradeTributeGive, kAgreementAwaiting, true, true, 0},
        {"accepted", 37001, tradeTributeDemand, kAgreementAccepted, true, true, 7},
        {"declined", 37001, tradeTributeBarter, 0, true, true, 8},
        {"reported, to the partner", 37000, tradeTributeGive, kAgreementReported, false, false, 0},
        {"reported, to the proposer", 37001, tradeTributeGive, kAgreementReported, false, false, 0},
        {"reported", 37002, tradeTributeGive, kAgreementReported | kAgreementAccepted, true, false,
         7},
        {"another kind of the range", 37050, tradeTributeDemand, 0, true, false, 8},
        {"not between players", 37000, tradeMotherSell, kAgreementAwaiting, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AgreementTable::Clear();
        const TradeAgreement a = Stored(c.type, 1, other_, 0, 20, kMetal, c.flags);
        Window* list = NewWindow(0, 0, 400, 300, 215, false, nullptr);
        ASSERT_NE(list, nullptr);
        // The message brings the agreement's id as its first number; the row is built from the
        // table through it.
        const int32_t ints[1] = {a.id};
        FormatTradeProposalMessage(c.kind, list, 380, ints, 1, nullptr, 0);
        Element* row = list->FirstChild();
        EXPECT_EQ(row != nullptr, c.row);
        if (row != nullptr) {
            // The expected text comes from the trade rules, so this test covers how the row is
            // laid out and not its wording.
            const TradeProposalRow expected = GetTradeProposalRow(c.kind, a.id);
            // The message window's row: a box holding the text's label first.
            auto* label = dynamic_cast<Label*>(row->FirstChild());
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->Text(), expected.text);
            Button* answer = ButtonWith(row, Text("DD32"));
            EXPECT_EQ(answer != nullptr, c.button);
            if (answer != nullptr) {
                // The button hands the id on to the answer window, so it must be that of the
                // agreement and not a position in the list.
                EXPECT_EQ(answer->Value(), a.id);
            }
            EXPECT_EQ(Shows(row, Text("CTR7")), c.state == 7);
            EXPECT_EQ(Shows(row, Text("CTR8")), c.state == 8);
        }
        // Each case gets a list of its own, so that a row of one case can't be taken for one of
        // the next.
        DeleteElement(list);
    }
    // A message whose agreement is gone, or without its id, adds nothing.
    Window* list = NewWindow(0, 0, 400, 300, 215, false, nullptr);
    const int32_t gone[1] = {12345};
    FormatTradeProposalMessage(37000, list, 380, gone, 1, nullptr, 0);
    // With a count of 0 the numbers are null, so the formatter has to look at the count before it
    // reads the id.
    FormatTradeProposalMessage(37000, list, 380, nullptr, 0, nullptr, 0);
    EXPECT_EQ(list->FirstChild(), nullptr);
    EXPECT_EQ(OpenProposalAnswer(nullptr, 12345), 0);
    EXPECT_EQ(Open(kAnswerWindowId), nullptr);
}

TEST_F(TradeWindowsTest, TheAcceptButtonNeedsTheGoodsAskedInTheChosenColony) {
    // Bo asks 20 Metal of Ada; Ada's colonies hold 19 and 50.
    StockOf(home_, kMetal) = 19;
    const TradeAgreement ask =
        Stored(tradeTributeDemand, 1, other_, 0, 20, kMetal, kAgreementAwaiting);
    Window* list = NewWindow(0, 0, 400, 300, 215, false, nullptr);
    const int32_t ints[1] = {ask.id};
    FormatTradeProposalMessage(37000, list, 380, ints, 1, nullptr, 0);
    // The row's button (the message window lays the rows out).
    Button* reply = ButtonWith(list, Text("DD32"));
    ASSERT_NE(reply, nullptr);
    // Pressed directly and not by mouse, because the rows have no final place in this bare list.
    reply->Press();
    Window* answer = Open(kAnswerWindowId);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->GetRect().x0, 50);
    EXPECT_EQ(answer->GetRect().y0, 100);
    EXPECT_EQ(answer->Width(), 350);
    EXPECT_TRUE(Shows(answer, GetProposalAnswerText(ask)));
    auto* choice = Control<ChoiceButton>(kAnswerWindowId, kAnswerColonyChoice);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->ItemCount(), 2);
    // Changing the colony works out the stock lines and the accept button again: 19 of 20 disables
    // it, and 50 in the second colony enables it.
    choice->SelectKey(home_->GetId());
    EXPECT_FALSE(Control<Button>(kAnswerWindowId, kAnswerAcceptButton)->EnabledFlag());
    EXPECT_EQ(LabelText(kAnswerWindowId, kAnswerStockLines),
              GetProposalAnswerState(ask, home_->GetId()).stockLines);
    choice->SelectKey(second_->GetId());
    EXPECT_TRUE(Control<Button>(kAnswerWindowId, kAnswerAcceptButton)->EnabledFlag());
    Frame();
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
    ClickOn(Control<Button>(kAnswerWindowId, kAnswerAcceptButton));
    EXPECT_EQ(Open(kAnswerWindowId), nullptr);
    const std::vector<const uint8_t*> answers = Queued(kCommandAgreementAnswer);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0][1], 0);  // issued for the partner, Ada
    EXPECT_EQ(LoadS32(answers[0] + kTestAnswerId), ask.id);
    // The answer names the colony chosen last, which is the one that has the goods.
    EXPECT_EQ(LoadS32(answers[0] + kTestAnswerColony), second_->GetId());
    EXPECT_EQ(LoadS32(answers[0] + kTestAnswerAccept), 1);
    DeleteElement(list);
}

TEST_F(TradeWindowsTest, AGiftCanAlwaysBeAcceptedAndANationWithoutColoniesAnswersForNone) {
    // Bo offers Ada a gift; Ada has lost her colonies.
    const TradeAgreement gift =
        Stored(tradeTributeGive, 1, other_, 0, 30, kWoods, kAgreementAwaiting);
    // Hands both colonies to a third player, so the partner of the gift has none left to choose
    // from.
    home_->owner = 2;
    second_->owner = 2;
    ASSERT_EQ(OpenProposalAnswer(nullptr, gift.id), 1);
    auto* choice = Control<ChoiceButton>(kAnswerWindowId, kAnswerColonyChoice);
    ASSERT_NE(choice, nullptr);
    ASSERT_EQ(choice->ItemCount(), 1);
    // With no colony the choice still has one entry, with the key -1, and that value goes into the
    // command. A gift takes nothing from a store, so accepting stays possible.
    EXPECT_EQ(choice->SelectedKey(), -1);
    EXPECT_EQ(std::string(choice->SelectedText()), Text("DD19"));
    EXPECT_TRUE(Control<Button>(kAnswerWindowId, kAnswerAcceptButton)->EnabledFlag());
    EXPECT_EQ(LabelText(kAnswerWindowId, kAnswerStockLines), "");
    // Declining names colony -1 too.
    ClickOn(ButtonOf(kAnswerWindowId, "DD22"));
    const std::vector<const uint8_t*> answers = Queued(kCommandAgreementAnswer);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(LoadS32(answers[0] + kTestAnswerColony), -1);
    EXPECT_EQ(LoadS32(answers[0] + kTestAnswerAccept), 0);
}

TEST_F(TradeWindowsTest, TheAnswerWindowShowsTheChosenColonysIncomingGoods) {
    const TradeAgreement gift =
        Stored(tradeTributeGive, 1, other_, 0, 30, kWoods, kAgreementAwaiting);
    ASSERT_EQ(
        AddShipment(kShipmentAgreement, 5, 2, kWoods, 6, 1, 0, other_->GetId(), second_->GetId()),
        1);
    ASSERT_EQ(OpenProposalAnswer(nullptr, gift.id), 1);
    // This test opens no trade windows first, so the list can only be right if the button passes
    // the colony chosen here on to the shipments window.
    Control<ChoiceButton>(kAnswerWindowId, kAnswerColonyChoice)->SelectKey(second_->GetId());
    ClickOn(ButtonOf(kAnswerWindowId, "TR00"));
    Window* shipments = Open(kShipmentsWindowId);
    ASSERT_NE(shipments, nullptr);
    EXPECT_TRUE(Shows(shipments, Format(StringKey("TR02"), 2, Text("CO03").c_str(), 6)));
}

}  // namespace
}  // namespace vantor
