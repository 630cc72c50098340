/*
 * Runs the trade market on small hand-built worlds and checks the order table, the shipment table
 * and the colonies' stocks afterwards. Two early tests send real commands, so goods or Gold are
 * reserved from the colony before the step runs; most of the others write orders straight into
 * numbered slots and call MatchTradeOrders, which reserves nothing beforehand. Expected stocks
 * therefore start from the full 1000 Gold and 100 of each other commodity in those tests. Both
 * tables are shared state, and shipments are checked in the order in which the deals were made.
 * Responses must be built after the offer they answer is in its slot. The last test covers the
 * search for the best order of sale, which needs no tables.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "objects/command_queue.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "rules/trade_orders.hpp"
#include "rules/trade_test_support.hpp"

namespace vantor {
namespace {

// The colonies form fixed distances, so travel times can be worked out by hand as tiles / 30 + 1
// in whole numbers. Buyer and third colony belong to the same player, which lets two bids compete
// with different travel times. Moving a colony changes the expected turns in several tests.
class TradeMarketTest : public TradeTest {
  protected:
    void SetUp() override {
        TradeTest::SetUp();
        seller_ = AddColony(0, 10, 10, {1000, 100, 100, 100, 100});
        buyer_ = AddColony(1, 10, 70, {1000, 100, 100, 100, 100});  // 60 tiles: 3 turns
        third_ = AddColony(1, 10, 40, {1000, 100, 100, 100, 100});  // 30 tiles: 2 turns
        // Starts with nothing in store. Its player has index 2, so tests name it through shares[2]
        // and shareColonies[2].
        tariff_ = AddColony(2, 70, 10, {0, 0, 0, 0, 0});            // 60 tiles from seller_
        SetPlayerName(2, "Cy");
    }

    // A response answering the offer in offer_slot, issued this turn.
    TradeOrder Response(Colony* colony, int32_t kind, int offer_slot, int32_t quantity,
                        int32_t price) {
        // The goods are read from the offer's slot, so the offer has to be in the table before
        // this is called.
        TradeOrder order = MakeOrder(colony, kind, Order(offer_slot).goods, quantity, price);
        order.partnerRef = offer_slot;
        // A response lasts through the turn it was issued in. Without the current turn here the
        // matching step could expire it before it is taken.
        order.issuedTurn = game_->GetProcessedTurn();
        return order;
    }

    void DestroyColony(Colony* colony) {
        // The ids are copied first because the colony object can't be read once it has been
        // deleted. Store and center are registered as things of their own and have to be removed
        // along with the colony, or they would stay behind.
        const int32_t store = colony->storeId;
        const int32_t center = colony->centerId;
        const int32_t id = colony->GetId();
        DeleteThing(UnregisterThing(store));
        DeleteThing(UnregisterThing(center));
        DeleteThing(UnregisterThing(id));
    }

    // After DestroyColony the matching pointer dangles, so a test has to build every order that
    // names the colony before it destroys it.
    Colony* seller_ = nullptr;
    Colony* buyer_ = nullptr;
    Colony* third_ = nullptr;
    Colony* tariff_ = nullptr;
};

TEST_F(TradeMarketTest, AStandingSaleRenewsOnlyFromMoreThanItsQuantity) {
    struct Case {
        int32_t metal;
        int32_t left;
        int32_t quantity;
    };
    // After the sale's reservation the colony holds 10 (not more than the
    // sale: it ends) or 11 (it renews and keeps 1).
    for (const Case& c : {Case{20, 10, 0}, Case{21, 1, 10}}) {
        SCOPED_TRACE(c.metal);
        // The loop shares one fixture. Clearing the tables puts the second order into slot 1 again
        // and removes the first round's shipment, so both rounds can use the same checks.
        ResetTradeTables();
        // Set before the command is sent, because sending already takes the 10 Metal out of the
        // store.
        seller_->GetStore()->amounts[kMetal] = c.metal;
        std::string reason;
        game_->SendTradeOrderCommand(2, &reason, 0, 10, seller_->GetId(), 0, 5, kMetal,
                                     kOrderStanding, kOrderMotherSale, nullptr, nullptr);
        RunTradeSteps();
        EXPECT_EQ(StockOf(seller_->GetId())[kMetal], c.left);
        EXPECT_EQ(Order(1).quantity, c.quantity);
        // Renewal refills the quantity but adds nothing to the total, so it is 10 in both rounds.
        EXPECT_EQ(Order(1).tradedTotal, 10);
        const std::vector<Shipment> shipments = Shipments();
        ASSERT_EQ(shipments.size(), 1u);
        EXPECT_EQ(shipments[0].kind, kShipmentFromMother);
        EXPECT_EQ(shipments[0].goods, kGold);
        // 10 Metal at 5 each.
        EXPECT_EQ(shipments[0].amount, 50);
        EXPECT_EQ(shipments[0].turnsLeft, 2);
        // The mother country is no player, so the sender is -1.
        EXPECT_EQ(shipments[0].fromPlayer, -1);
    }
}

TEST_F(TradeMarketTest, AOneTimePurchaseShipsOnceAndIsFreedAStepLater) {
    std::string reason;
    game_->SendTradeOrderCommand(2, &reason, 0, 5, seller_->GetId(), 0, 30, kGoods, 0,
                                 kOrderMotherPurchase, nullptr, nullptr);
    // The 5 x 30 = 150 Gold leaves the store on sending, before any trade step has run.
    EXPECT_EQ(StockOf(seller_->GetId())[kGold], 850);
    // Counted after sending and before the step, so the difference is what the deal itself used.
    const int free_before = CountFreeShipmentSlots();
    RunTradeSteps();
    // One slot taken: no second one for a deal without a counter-order.
    EXPECT_EQ(CountFreeShipmentSlots(), free_before - 1);
    ASSERT_EQ(Shipments().size(), 1u);
    EXPECT_EQ(Shipments()[0].goods, kGoods);
    EXPECT_EQ(Shipments()[0].amount, 5);
    EXPECT_EQ(Shipments()[0].turnsLeft, 2);
    EXPECT_EQ(Order(1).quantity, 0);
    // A finished one-time order keeps its slot, with quantity 0, through the step in which it
    // traded. The next step frees it.
    EXPECT_NE(Order(1).partnerRef, kOrderSlotFree);
    RunTradeSteps();
    EXPECT_EQ(Order(1).partnerRef, kOrderSlotFree);
    // The shipment had 2 turns left after the first step, 1 after the second and arrives in this
    // third one: 100 + 5 Goods.
    RunTradeSteps();
    EXPECT_EQ(StockOf(seller_->GetId())[kGoods], 105);
    // Still 850: the reservation was the payment, and nothing is charged again on delivery or when
    // the slot is freed.
    EXPECT_EQ(StockOf(seller_->GetId())[kGold], 850);
}

TEST_F(TradeMarketTest, TheBestBidIsTakenFirstAndTiesGoToTheLowerSlot) {
    PutOrder(1, MakeOrder(seller_, kOrderSellOffer, kMetal, 20, 10));
    // The bid in slot 7 is written before the one in slot 4, so the result shows that the slot
    // number breaks the tie and not the order of writing.
    PutOrder(7, Response(buyer_, kOrderBuyResponse, 1, 10, 12));
    PutOrder(4, Response(third_, kOrderBuyResponse, 1, 10, 12));
    MatchTradeOrders();
    const std::vector<Shipment> shipments = Shipments();
    ASSERT_EQ(shipments.size(), 4u);
    // Slot 4 first: 120 Gold to the seller, 10 Metal to the third colony,
    // two turns either way.
    EXPECT_EQ(shipments[0].toColonyId, seller_->GetId());
    EXPECT_EQ(shipments[0].goods, kGold);
    EXPECT_EQ(shipments[0].amount, 120);
    EXPECT_EQ(shipments[0].fromColonyId, third_->GetId());
    EXPECT_EQ(shipments[0].turnsLeft, 2);
    EXPECT_EQ(shipments[1].toColonyId, third_->GetId());
    EXPECT_EQ(shipments[1].goods, kMetal);
    EXPECT_EQ(shipments[1].amount, 10);
    // The second deal, with slot 7, uses the other 10 Metal. The buyer is 60 tiles away, hence 3
    // turns where the third colony needs 2.
    EXPECT_EQ(shipments[2].amount, 120);
    EXPECT_EQ(shipments[2].fromColonyId, buyer_->GetId());
    EXPECT_EQ(shipments[2].turnsLeft, 3);
    EXPECT_EQ(shipments[3].toColonyId, buyer_->GetId());
    // Two deals of 10 use up the offer of 20, while its total counts both.
    EXPECT_EQ(Order(1).quantity, 0);
    EXPECT_EQ(Order(1).tradedTotal, 20);
    EXPECT_EQ(Order(4).tradedTotal, 10);
    EXPECT_EQ(Order(7).quantity, 0);
}

// Two bids fail for different reasons. The first pays 9 where the seller asks 10. The second pays
// 12, but a tariff of 100 percent leaves the seller nothing of it.
TEST_F(TradeMarketTest, LowBidsAndBidsEatenByTariffsAreNeverTaken) {
    PutOrder(1, MakeOrder(seller_, kOrderSellOffer, kMetal, 20, 10));
    PutOrder(2, Response(buyer_, kOrderBuyResponse, 1, 10, 9));
    TradeOrder taxed = Response(third_, kOrderBuyResponse, 1, 10, 12);
    // In a response a share is a percentage of the Gold paid, indexed by the player who receives
    // it.
    taxed.shares[2] = 100;
    taxed.shareColonies[2] = tariff_->GetId();
    PutOrder(3, taxed);
    MatchTradeOrders();
    EXPECT_TRUE(Shipments().empty());
    EXPECT_EQ(Order(1).quantity, 20);
}

TEST_F(TradeMarketTest, AResponseOfOtherGoodsIsNeverTaken) {
    PutOrder(1, MakeOrder(buyer_, kOrderBuyOffer, kCrops, 10, 15));
    TradeOrder gold = Response(seller_, kOrderSellResponse, 1, 10, 12);
    // Response copied Crops from the offer, so the goods are replaced by hand to get a mismatch.
    // The price of 12 would suit the buyer's 15, which leaves the goods as the reason for the
    // refusal.
    gold.goods = kGold;
    PutOrder(2, gold);
    MatchTradeOrders();
    EXPECT_TRUE(Shipments().empty());
    EXPECT_EQ(Order(1).quantity, 10);
    EXPECT_EQ(Order(2).quantity, 10);
}

TEST_F(TradeMarketTest, ABuyerPaysTheSellersPriceAndGetsTheRestBackAtOnce) {
    PutOrder(1, MakeOrder(buyer_, kOrderBuyOffer, kCrops, 10, 15));  // 150 Gold held
    PutOrder(2, Response(seller_, kOrderSellResponse, 1, 10, 12));   // 10 Crops held
    MatchTradeOrders();
    // The buyer held 10 x 15 = 150 and the deal costs 10 x 12 = 120. The other 30 goes straight
    // into the store: 1000 + 30.
    EXPECT_EQ(StockOf(buyer_->GetId())[kGold], 1030);
    const std::vector<Shipment> shipments = Shipments();
    // The refund takes no shipment slot, so a deal without tariffs uses two.
    ASSERT_EQ(shipments.size(), 2u);
    // The first shipment of a deal goes to the colony that made the offer and the second to the
    // one that answered. Here the offer is the buyer's, so the goods come first; with a sale offer
    // the Gold does.
    EXPECT_EQ(shipments[0].toColonyId, buyer_->GetId());
    EXPECT_EQ(shipments[0].goods, kCrops);
    EXPECT_EQ(shipments[0].amount, 10);
    EXPECT_EQ(shipments[1].toColonyId, seller_->GetId());
    EXPECT_EQ(shipments[1].goods, kGold);
    EXPECT_EQ(shipments[1].amount, 120);
}

TEST_F(TradeMarketTest, TariffsGoToTheirColoniesAndTheSellerLosesThem) {
    PutOrder(1, MakeOrder(seller_, kOrderSellOffer, kMetal, 10, 10));
    TradeOrder response = Response(buyer_, kOrderBuyResponse, 1, 10, 20);
    // Ten percent of the 10 x 20 = 200 Gold, so 20 for player 2.
    response.shares[2] = 10;
    response.shareColonies[2] = tariff_->GetId();
    PutOrder(2, response);
    MatchTradeOrders();
    const std::vector<Shipment> shipments = Shipments();
    // Payment, goods, then one more shipment for the tariff.
    ASSERT_EQ(shipments.size(), 3u);
    EXPECT_EQ(shipments[0].amount, 180);  // 200 less the tariff
    EXPECT_EQ(shipments[2].kind, kShipmentShare);
    EXPECT_EQ(shipments[2].goods, kGold);
    EXPECT_EQ(shipments[2].amount, 20);
    EXPECT_EQ(shipments[2].toPlayer, 2);
    // The tariff is sent by the buyer's side, although it is the seller's payment that shrinks.
    EXPECT_EQ(shipments[2].fromPlayer, 1);
    EXPECT_EQ(shipments[2].fromColonyId, buyer_->GetId());
    EXPECT_EQ(shipments[2].toColonyId, tariff_->GetId());
    // Sides of 60 and 60 give a root of 84 in whole numbers, and 84 / 30 + 1 is 3.
    EXPECT_EQ(shipments[2].turnsLeft, 3);  // buyer to tariff colony: 84 tiles
}

TEST_F(TradeMarketTest, AResponseRemainderGoesBackOnceAndTheResponseHoldsNothing) {
    PutOrder(1, MakeOrder(seller_, kOrderSellOffer, kMetal, 4, 10));
    PutOrder(2, Response(buyer_, kOrderBuyResponse, 1, 10, 12));  // 120 Gold held
    MatchTradeOrders();
    // 4 bought at 12: 48 paid, 72 back at once.
    EXPECT_EQ(StockOf(buyer_->GetId())[kGold], 1072);
    // The refund has emptied the response, so its expiry finds quantity 0 and has nothing to
    // return. With a quantity left, the 72 Gold would be paid back twice.
    EXPECT_EQ(Order(2).quantity, 0);
    // Expiring a step later gives nothing more back.
    game_->SetProcessedTurn(4);
    MatchTradeOrders();
    EXPECT_EQ(Order(2).partnerRef, kOrderSlotFree);
    EXPECT_EQ(StockOf(buyer_->GetId())[kGold], 1072);
}

TEST_F(TradeMarketTest, AnExpiringResponseGivesBackWhatItHolds) {
    // Neither answers an offer; the table's records hold what they name.
    TradeOrder bid = MakeOrder(buyer_, kOrderBuyResponse, kMetal, 10, 12);
    // Slot 1 is empty, so neither response can trade and expiry is what ends them.
    bid.partnerRef = 1;
    bid.issuedTurn = 3;
    PutOrder(2, bid);
    // One response holds Gold and the other goods, which covers both sorts of holding in one step.
    TradeOrder ask = MakeOrder(buyer_, kOrderSellResponse, kMetal, 6, 12);
    ask.partnerRef = 1;
    ask.issuedTurn = 3;
    PutOrder(3, ask);
    MatchTradeOrders();
    EXPECT_NE(Order(2).partnerRef, kOrderSlotFree);  // kept through its own turn
    game_->SetProcessedTurn(4);
    MatchTradeOrders();
    EXPECT_EQ(Order(2).partnerRef, kOrderSlotFree);
    EXPECT_EQ(Order(3).partnerRef, kOrderSlotFree);
    // 10 x 12 Gold comes back from the bid and 6 Metal from the ask, on top of 1000 and 100.
    EXPECT_EQ(StockOf(buyer_->GetId())[kGold], 1120);
    EXPECT_EQ(StockOf(buyer_->GetId())[kMetal], 106);
}

TEST_F(TradeMarketTest, AnOrderOfAColonyThatIsGoneIsFreedAndTheMarketGoesOn) {
    PutOrder(1, MakeOrder(third_, kOrderMotherSale, kMetal, 10, 5));
    PutOrder(2, MakeOrder(buyer_, kOrderSellOffer, kMetal, 10, 5));
    // The gone colony has both an order of its own in slot 1 and a response to a live offer in
    // slot 2, so it is met on both paths through the market.
    PutOrder(3, Response(third_, kOrderBuyResponse, 2, 10, 5));
    // Placed in the last slot: its sale shows that the step went on past the broken orders.
    PutOrder(4, MakeOrder(seller_, kOrderMotherSale, kMetal, 10, 5));
    DestroyColony(third_);
    const uint32_t anomalies = AnomalyCount;
    MatchTradeOrders();
    // Checked as more than before, since the number of anomalies counted for the two orders isn't
    // part of the rule.
    EXPECT_GT(AnomalyCount, anomalies);
    EXPECT_EQ(Order(1).partnerRef, kOrderSlotFree);
    EXPECT_EQ(Order(3).partnerRef, kOrderSlotFree);
    EXPECT_EQ(Order(2).quantity, 10);
    ASSERT_EQ(Shipments().size(), 1u);
    EXPECT_EQ(Shipments()[0].toColonyId, seller_->GetId());
}

TEST_F(TradeMarketTest, ATariffToAColonyThatIsGoneIsLostAndTheMarketGoesOn) {
    PutOrder(1, MakeOrder(seller_, kOrderSellOffer, kMetal, 10, 10));
    TradeOrder response = Response(buyer_, kOrderBuyResponse, 1, 10, 20);
    response.shares[2] = 10;
    response.shareColonies[2] = tariff_->GetId();
    PutOrder(2, response);
    PutOrder(3, MakeOrder(seller_, kOrderMotherSale, kMetal, 10, 5));
    DestroyColony(tariff_);
    const uint32_t anomalies = AnomalyCount;
    MatchTradeOrders();
    // One lost tariff counts one anomaly.
    EXPECT_EQ(AnomalyCount, anomalies + 1);
    const std::vector<Shipment> shipments = Shipments();
    // Two shipments of the deal and one of the later sale; the tariff gets none.
    ASSERT_EQ(shipments.size(), 3u);
    // The seller still loses the tariff, so 20 of the 200 Gold goes to nobody.
    EXPECT_EQ(shipments[0].amount, 180);
    EXPECT_EQ(shipments[2].kind, kShipmentFromMother);
}

TEST_F(TradeMarketTest, ADistributionShipsItsMainDeliveryAndItsShares) {
    // For a distribution the price field is no price: it has to equal the sum of the shares, here
    // 6. The shares are amounts of goods and not percentages.
    TradeOrder order = MakeOrder(seller_, kOrderDistribution, kWoods, 30, 6);
    // Here partnerRef is the id of the destination colony and not an order slot.
    order.partnerRef = buyer_->GetId();
    order.shares[2] = 6;
    order.shareColonies[2] = tariff_->GetId();
    order.flags = kOrderStanding;
    PutOrder(1, order);
    MatchTradeOrders();
    // Renewed from 100 Woods.
    EXPECT_EQ(StockOf(seller_->GetId())[kWoods], 70);
    EXPECT_EQ(Order(1).quantity, 30);
    std::vector<Shipment> shipments = Shipments();
    ASSERT_EQ(shipments.size(), 2u);
    EXPECT_EQ(shipments[0].kind, kShipmentTransfer);
    // The main delivery is what the shares leave: 30 - 6.
    EXPECT_EQ(shipments[0].amount, 24);
    EXPECT_EQ(shipments[0].toColonyId, buyer_->GetId());
    // 60 tiles are 7680 map units: 7680 / 1920 + 1 turns.
    EXPECT_EQ(shipments[0].turnsLeft, 5);
    EXPECT_EQ(shipments[1].kind, kShipmentShare);
    EXPECT_EQ(shipments[1].amount, 6);
    EXPECT_EQ(shipments[1].toColonyId, tariff_->GetId());
    // The share covers the same 60 tiles as the main delivery but moves 30 tiles a turn, and so
    // needs 3 turns where the main delivery needs 5.
    EXPECT_EQ(shipments[1].turnsLeft, 3);
    // Not more than 30 left after the next one: it pauses.
    seller_->GetStore()->amounts[kWoods] = 30;
    MatchTradeOrders();
    // The minus sign marks the pause and keeps the amount. The goods held before this step were
    // shipped, but no new ones are taken, so the store stays at 30.
    EXPECT_EQ(Order(1).quantity, -30);
    EXPECT_EQ(StockOf(seller_->GetId())[kWoods], 30);
    // A paused distribution is left as it is.
    const size_t count = Shipments().size();
    MatchTradeOrders();
    EXPECT_EQ(Order(1).quantity, -30);
    EXPECT_EQ(Shipments().size(), count);
}

TEST_F(TradeMarketTest, ADistributionWhoseDestinationIsGoneGivesItsGoodsBack) {
    TradeOrder order = MakeOrder(seller_, kOrderDistribution, kWoods, 30, 0);
    order.partnerRef = third_->GetId();
    PutOrder(1, order);
    DestroyColony(third_);
    MatchTradeOrders();
    EXPECT_EQ(Order(1).partnerRef, kOrderSlotFree);
    // The 30 Woods the order held are added to the 100 in the store.
    EXPECT_EQ(StockOf(seller_->GetId())[kWoods], 130);
    EXPECT_TRUE(Shipments().empty());
}

TEST_F(TradeMarketTest, AFullShipmentTableChangesNothingAndEndsTheStep) {
    // Leaves exactly one slot free, which is too few for the payment and the goods of one deal.
    for (int slot = 0; slot < kShipmentSlots - 1; ++slot)
        AddShipment(kShipmentTransfer, 0, 5, kGold, 1, 0, 0, -1, seller_->GetId());
    PutOrder(1, MakeOrder(seller_, kOrderSellOffer, kMetal, 10, 10));
    PutOrder(2, Response(buyer_, kOrderBuyResponse, 1, 10, 12));  // needs two slots
    PutOrder(3, MakeOrder(seller_, kOrderMotherSale, kMetal, 10, 5));
    MatchTradeOrders();
    EXPECT_EQ(Order(1).quantity, 10);
    EXPECT_EQ(Order(2).quantity, 10);
    // This sale would fit into the free slot, but the step ended at the deal that didn't fit.
    EXPECT_EQ(Order(3).quantity, 10);  // waits for the next turn
    EXPECT_EQ(CountFreeShipmentSlots(), 1);
    // One free slot is enough for a sale to the mother country.
    PutOrder(1, TradeOrder{});
    // A blank record has to be marked free explicitly, as partnerRef is what tells a free slot
    // from a used one.
    StoreS32(GetTradeOrder(1) + kOrderPartnerRefOffset, kOrderSlotFree);
    MatchTradeOrders();
    EXPECT_EQ(Order(3).quantity, 0);
    EXPECT_EQ(CountFreeShipmentSlots(), 0);
}

TEST_F(TradeMarketTest, LargeDealsAreReckonedIn64Bits) {
    // 20000 x 100000 fits 32 bits; its value in hundredths does not.
    PutOrder(1, MakeOrder(seller_, kOrderSellOffer, kMetal, 20000, 99999));
    PutOrder(2, Response(buyer_, kOrderBuyResponse, 1, 20000, 100000));
    MatchTradeOrders();
    ASSERT_EQ(Shipments().size(), 2u);
    // A sale offer is paid at the bid of 100000 and not at the 99999 asked. In hundredths the
    // value is 200000000000, far above the 32-bit limit of 2147483647.
    EXPECT_EQ(Shipments()[0].amount, 2000000000);
}

TEST_F(TradeMarketTest, UnsoundOrdersAreLeftAsTheyAre) {
    TradeOrder order = MakeOrder(seller_, kOrderMotherSale, 7, 10, 5);
    PutOrder(1, order);
    // The goods are made valid again so that the second order has a single bad field, its kind.
    order.goods = kMetal;
    order.orderKind = 9;
    PutOrder(2, order);
    const uint32_t anomalies = AnomalyCount;
    MatchTradeOrders();
    // One anomaly for each order, and neither is traded or freed.
    EXPECT_EQ(AnomalyCount, anomalies + 2);
    EXPECT_EQ(Order(1).quantity, 10);
    EXPECT_EQ(Order(2).quantity, 10);
    EXPECT_TRUE(Shipments().empty());
}

TEST_F(TradeMarketTest, ADealWithoutItsColoniesIsRefused) {
    PutOrder(1, MakeOrder(seller_, kOrderSellOffer, kMetal, 10, 10));
    PutOrder(2, Response(third_, kOrderBuyResponse, 1, 10, 12));
    // Destroyed after both orders are in the table, so the deal finds two sound records but one
    // missing colony.
    DestroyColony(third_);
    EXPECT_EQ(ExecuteTradeDeal(1, 2, 5), 0);
    EXPECT_EQ(ExecuteTradeDeal(1, -1, 5), 0);  // an offer needs its counter-order
    EXPECT_EQ(ExecuteTradeDeal(100, -1, 5), 0);
    EXPECT_TRUE(Shipments().empty());
}

TEST_F(TradeMarketTest, TheBestOrderOfSaleServesTheDearestBuyersFirst) {
    struct Case {
        int32_t quantity;
        SaleBuyer buyers[kSaleBuyers];
        int first;
        int second;
        int64_t sum;
    };
    // Each buyer is an amount and a price. In the first case, serving buyer 1 first sells all 10
    // at 3 for 30, while starting with buyer 0 gives 5 + 15 = 20. The second gives 4 x 2 + 4 x 2 +
    // 2 x 1 = 18. The third has one buyer, so the second place is -1. With nothing to sell each
    // order is worth 0, and the first one found stays although buyer 1 pays more.
    const Case cases[] = {
        {10, {{5, 1}, {10, 3}}, 1, 0, 30},
        {10, {{4, 2}, {4, 2}, {4, 1}}, 0, 1, 18},  // ties: the first order found
        {3, {{5, 4}}, 0, -1, 12},
        {0, {{5, 4}, {2, 9}}, 0, 1, 0},
    };
    for (const Case& c : cases) {
        const SaleOrderResult result = FindBestSaleOrder(c.quantity, c.buyers);
        EXPECT_EQ(result.buyers[0], c.first);
        EXPECT_EQ(result.buyers[1], c.second);
        EXPECT_EQ(result.sum, c.sum);
    }
    const int32_t quantities[2] = {10, 3};
    const SaleBuyer tables[2][kSaleBuyers] = {{{5, 1}, {10, 3}}, {{5, 4}}};
    SaleOrderResult results[2];
    // Reckoning several tables in one call has to give the same sums as the single calls above.
    FindBestSaleOrders(quantities, tables, 2, results);
    EXPECT_EQ(results[0].sum, 30);
    EXPECT_EQ(results[1].sum, 12);
}

}  // namespace
}  // namespace vantor
