/*
 * Exercises the trade orders from their command record to the saved tables, with small stocks
 * whose sums can be followed by hand. Records go to the command handlers directly or through the
 * game's senders, and each test then compares colony stocks, table slots and the anomaly count.
 * Mode 1 reserves and mode 2 stores, so the order of the two calls matters, and what is reserved
 * must come back or stay held exactly once. The later tests put shipments and orders straight into
 * the tables and look at delivery, forecasts, text lines and the byte image. The tables, the
 * command queue and the anomaly count are shared state, so tests reset them or compare against a
 * value taken just before.
 */
#include "rules/trade_orders.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "objects/command_handlers.hpp"
#include "objects/command_queue.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "rules/trade_test_support.hpp"

namespace vantor {
namespace {

// Player 0 owns the first two colonies and player 1 the third; the village stands for a place that
// may not trade. Stocks are listed as Gold, Metal, Goods, Woods, Crops, so the first colony starts
// with 1000 Gold and 40 Woods. The expected figures in the tests depend on these amounts and on
// the tile positions.
class TradeOrdersTest : public TradeTest {
  protected:
    void SetUp() override {
        TradeTest::SetUp();
        home_ = AddColony(0, 10, 10, {1000, 100, 50, 40, 30});
        second_ = AddColony(0, 20, 10, {500, 10, 10, 10, 10});
        other_ = AddColony(1, 40, 10, {700, 70, 70, 70, 70});
        village_ = AddVillage(12, 12);
    }

    // Runs a record's handler in the mode on a copy.
    static void Run(int mode, const TradeOrder& order) {
        // The handler takes a pointer it may write through, so every call gets a freshly encoded
        // record. Nothing that mode 1 might leave in the bytes can reach mode 2; the two are
        // linked by the game state alone.
        std::vector<uint8_t> record = OrderRecord(order);
        ApplyTradeOrderCommand(mode, record.data());
    }
    // Encodes an order update. Price comes before quantity here, as in the record (offsets 12 and
    // 16), while MakeOrder takes quantity before price; swapping them still compiles, since both
    // are plain integers.
    static std::vector<uint8_t> Update(int player, int32_t slot, int32_t goods, int32_t price,
                                       int32_t quantity, int32_t colony) {
        CommandBuilder builder(kCommandTradeOrderUpdate, player);
        builder.S32(4, slot).S32(8, goods).S32(12, price).S32(16, quantity).S32(20, colony);
        return std::vector<uint8_t>(builder.data(), builder.data() + builder.size());
    }
    int StoredOrders() const {
        int count = 0;
        // Slot 0 is counted too, although it must stay empty, so a record that lands there by
        // mistake shows up in the total.
        for (int slot = 0; slot < kTradeOrderSlots; ++slot) {
            if (Order(slot).partnerRef != kOrderSlotFree) ++count;
        }
        return count;
    }

    Colony* home_ = nullptr;
    Colony* second_ = nullptr;
    Colony* other_ = nullptr;
    NativeVillage* village_ = nullptr;
};

// A round trip alone would pass if encoder and decoder shared the same wrong offset, so single
// fields are first read from the raw bytes and only then is the whole record compared after
// decoding.
TEST_F(TradeOrdersTest, TheRecordKeepsEveryFieldAtItsOffset) {
    TradeOrder order = MakeOrder(home_, kOrderDistribution, kWoods, 30, 6);
    order.partnerRef = second_->GetId();
    order.shares[1] = 6;
    order.shareColonies[1] = other_->GetId();
    order.issuedTurn = 3;
    order.tradedTotal = 12;
    order.flags = kOrderStanding;
    const std::vector<uint8_t> record = OrderRecord(order);
    EXPECT_EQ(record[0], kCommandTradeOrder);
    EXPECT_EQ(LoadS32(record.data() + kOrderPartnerRefOffset), second_->GetId());
    EXPECT_EQ(LoadS32(record.data() + kOrderQuantityOffset), 30);
    // Shares are indexed by player, four bytes each: player 1's share lies at 24 + 4 = 28 and its
    // colony at 52 + 4 = 56.
    EXPECT_EQ(LoadS32(record.data() + kOrderSharesOffset + 4), 6);
    EXPECT_EQ(LoadS32(record.data() + kOrderShareColoniesOffset + 4), other_->GetId());
    EXPECT_EQ(LoadS32(record.data() + kOrderKindOffset), kOrderDistribution);
    EXPECT_EQ(record[kOrderFlagsOffset], kOrderStanding);
    const TradeOrder back = DecodeTradeOrder(record.data());
    EXPECT_EQ(OrderRecord(back), record);
}

// Goods kinds reserve their quantity and Gold kinds quantity x price: the buy offer of 10 at 7
// takes 70 Gold (1000 to 930), the purchase of 5 at 30 takes 150 (1000 to 850), and the sale of 30
// Crops empties that stock to exactly 0.
TEST_F(TradeOrdersTest, AnOrderReservesInModeOneAndIsStoredInModeTwo) {
    struct Case {
        int32_t kind;
        int32_t goods;
        int32_t quantity;
        int32_t price;
        Stock after;
    };
    const Case cases[] = {
        {kOrderSellOffer, kMetal, 10, 5, {1000, 90, 50, 40, 30}},
        {kOrderBuyOffer, kWoods, 10, 7, {930, 100, 50, 40, 30}},
        {kOrderMotherSale, kCrops, 30, 5, {1000, 100, 50, 40, 0}},
        {kOrderMotherPurchase, kGoods, 5, 30, {850, 100, 50, 40, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Each case starts from the full stock again, because the one before has left its
        // reservation in the store.
        for (int i = 0; i < kStoreCommodities; ++i)
            home_->GetStore()->amounts[i] = Stock{1000, 100, 50, 40, 30}[static_cast<size_t>(i)];
        // With empty tables the order must land in slot 1, the first slot that may be filled,
        // which is where the test reads it back.
        ResetTradeTables();
        TradeOrder order = MakeOrder(home_, c.kind, c.goods, c.quantity, c.price);
        order.tradedTotal = 77;  // a foreign record's figures are not kept
        order.issuedTurn = 900;
        Run(1, order);
        EXPECT_EQ(StockOf(home_->GetId()), c.after);
        Run(2, order);
        // Mode 2 must not reserve a second time: the buy offer still leaves 930 Gold, not 860.
        EXPECT_EQ(StockOf(home_->GetId()), c.after);
        EXPECT_EQ(Order(0).partnerRef, kOrderSlotFree);  // slot 0 is never filled
        const TradeOrder stored = Order(1);
        EXPECT_EQ(stored.orderKind, c.kind);
        EXPECT_EQ(stored.quantity, c.quantity);
        EXPECT_EQ(stored.tradedTotal, 0);
        // The issue turn is the game's own, 3, and not the 900 that came with the record.
        EXPECT_EQ(stored.issuedTurn, 3);
    }
}

// Malformed and foreign records are skipped alike in both modes: nothing is
// reserved, nothing stored, an anomaly counted each time.
TEST_F(TradeOrdersTest, MalformedOrdersAreSkippedInBothModes) {
    struct Case {
        const char* name;
        std::function<void(TradeOrder&)> change;
    };
    const int32_t other_id = other_->GetId();
    const int32_t village_id = village_->GetId();
    const int32_t second_id = second_->GetId();
    const int32_t store_id = home_->storeId;
    const Case cases[] = {
        {"another player's colony", [&](TradeOrder& o) { o.colonyId = other_id; }},
        {"a village", [&](TradeOrder& o) { o.colonyId = village_id; }},
        {"a store id", [&](TradeOrder& o) { o.colonyId = store_id; }},
        {"no colony", [](TradeOrder& o) { o.colonyId = -1; }},
        {"no player", [](TradeOrder& o) { o.player = 10; }},
        {"goods 5", [](TradeOrder& o) { o.goods = 5; }},
        {"goods -1", [](TradeOrder& o) { o.goods = -1; }},
        {"kind 0", [](TradeOrder& o) { o.orderKind = 0; }},
        {"kind 8", [](TradeOrder& o) { o.orderKind = 8; }},
        {"negative quantity", [](TradeOrder& o) { o.quantity = -5; }},
        {"negative price", [](TradeOrder& o) { o.price = -1; }},
        {"quantity x price beyond 32 bits",
         [](TradeOrder& o) {
             o.orderKind = kOrderMotherPurchase;
             o.quantity = 70000;
             // 70000 x 70000 is 4,900,000,000, which does not fit in 32 bits. As a purchase the
             // order would hold this product in Gold, so the product has to be checked as well as
             // the two factors.
             o.price = 70000;
         }},
        {"an offer with a partner", [](TradeOrder& o) { o.partnerRef = -1; }},
        {"a response to slot 0",
         [](TradeOrder& o) {
             o.orderKind = kOrderBuyResponse;
             o.partnerRef = 0;
         }},
        {"a response to slot 100",
         [](TradeOrder& o) {
             o.orderKind = kOrderBuyResponse;
             o.partnerRef = 100;
         }},
        {"tariffs above 100 percent",
         [&](TradeOrder& o) {
             o.orderKind = kOrderBuyResponse;
             o.partnerRef = 5;
             // A single tariff of 101 is already over the limit of 100 percent for the sum of all
             // tariffs.
             o.shares[1] = 101;
             o.shareColonies[1] = other_id;
         }},
        {"a negative tariff",
         [&](TradeOrder& o) {
             o.orderKind = kOrderSellResponse;
             o.partnerRef = 5;
             o.shares[1] = -10;
             o.shareColonies[1] = other_id;
         }},
        {"a tariff to a colony of another player",
         [&](TradeOrder& o) {
             o.orderKind = kOrderBuyResponse;
             o.partnerRef = 5;
             // The index names the player and the colony must belong to that player: entry 0 is
             // for player 0, but the colony given is player 1's.
             o.shares[0] = 10;
             o.shareColonies[0] = other_id;
         }},
        {"a distribution to its own colony",
         [](TradeOrder& o) {
             o.orderKind = kOrderDistribution;
             o.partnerRef = o.colonyId;
             // The price of a distribution must equal the sum of its shares. There are none here,
             // so the 5 from the base order has to go, or the case would be refused for that
             // reason instead.
             o.price = 0;
         }},
        {"a distribution to a village",
         [&](TradeOrder& o) {
             o.orderKind = kOrderDistribution;
             o.partnerRef = village_id;
             // Zero again, to match the empty shares and leave the village as the only fault.
             o.price = 0;
         }},
        {"shares not summing to the price",
         [&](TradeOrder& o) {
             o.orderKind = kOrderDistribution;
             o.partnerRef = second_id;
             // The price says 4 units are kept back, but the shares add up to 3.
             o.price = 4;
             o.shares[1] = 3;
             o.shareColonies[1] = other_id;
         }},
        {"shares above the quantity",
         [&](TradeOrder& o) {
             o.orderKind = kOrderDistribution;
             o.partnerRef = second_id;
             o.quantity = 5;
             // The shares do sum to the price here, 6 each, so it is the quantity of 5 that fails:
             // more would be passed on than the order holds.
             o.price = 6;
             o.shares[1] = 6;
             o.shareColonies[1] = other_id;
         }},
        {"a share to nobody",
         [&](TradeOrder& o) {
             o.orderKind = kOrderDistribution;
             o.partnerRef = second_id;
             o.price = 2;
             o.shares[1] = 2;
             // Two units are set aside for player 1 with no colony to receive them. The sum
             // matches the price, so only the missing receiver can give the case away.
             o.shareColonies[1] = -1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TradeOrder order = MakeOrder(home_, kOrderSellOffer, kMetal, 10, 5);
        c.change(order);
        const Stock before = StockOf(home_->GetId());
        for (int mode = 1; mode <= 2; ++mode) {
            const uint32_t anomalies = AnomalyCount;
            Run(mode, order);
            // At least one anomaly is asked for in each mode, not an exact number.
            EXPECT_GT(AnomalyCount, anomalies) << mode;
        }
        EXPECT_EQ(StockOf(home_->GetId()), before);
        EXPECT_EQ(StoredOrders(), 0);
    }
}

// The counterpart to the refused distributions: the 6 units of player 1 match the price of 6 and
// go to a colony of player 1. The shares are part of the 30 and not added to it, so mode 1 takes
// 30 of the 40 Woods and leaves 10.
TEST_F(TradeOrdersTest, ADistributionWithSharesToTheirPlayersIsTaken) {
    TradeOrder order = MakeOrder(home_, kOrderDistribution, kWoods, 30, 6);
    order.partnerRef = second_->GetId();
    order.shares[1] = 6;
    order.shareColonies[1] = other_->GetId();
    Run(1, order);
    Run(2, order);
    EXPECT_EQ(StockOf(home_->GetId())[kWoods], 10);
    EXPECT_EQ(Order(1).orderKind, kOrderDistribution);
}

TEST_F(TradeOrdersTest, AFullTableGivesTheReservationBack) {
    // Slots 1 to 99 are filled and slot 0 is left free on purpose: it must not serve as a last
    // resort. The orders have quantity 0, so they hold nothing that could blur the stock figures.
    for (int slot = 1; slot < kTradeOrderSlots; ++slot)
        PutOrder(slot, MakeOrder(second_, kOrderSellOffer, kMetal, 0, 1));
    const TradeOrder order = MakeOrder(home_, kOrderMotherSale, kMetal, 10, 5);
    Run(1, order);
    EXPECT_EQ(StockOf(home_->GetId())[kMetal], 90);
    const uint32_t anomalies = AnomalyCount;
    Run(2, order);
    EXPECT_EQ(AnomalyCount, anomalies + 1);
    // Mode 2 finds no slot and returns the 10 Metal that mode 1 took, 90 back to 100. Without this
    // the goods would belong to no order and be lost.
    EXPECT_EQ(StockOf(home_->GetId())[kMetal], 100);
    EXPECT_EQ(Order(0).partnerRef, kOrderSlotFree);
}

// An update gives back what the order held before less what it holds after. The smaller purchase
// goes from 10 x 7 = 70 Gold to 4 x 5 = 20 and returns 50; the smaller sale returns 10 - 6 = 4
// Metal, and its higher price changes nothing in the store. Quantity 0 returns everything and
// frees the slot.
TEST_F(TradeOrdersTest, AnUpdateGivesBackTheDifferenceOnce) {
    struct Case {
        const char* name;
        TradeOrder order;
        int32_t quantity;
        int32_t price;
        Stock after;
        bool freed;
        int32_t stored_price;
    };
    const Case cases[] = {
        {"withdrawing a sale of 10 Metal",
         MakeOrder(home_, kOrderSellOffer, kMetal, 10, 5),
         0,
         0,
         {1000, 110, 50, 40, 30},
         true,
         0},
        {"withdrawing a purchase of 5 Goods at 30",
         MakeOrder(home_, kOrderMotherPurchase, kGoods, 5, 30),
         0,
         0,
         {1150, 100, 50, 40, 30},
         true,
         0},
        {"a smaller purchase at a lower price",
         MakeOrder(home_, kOrderBuyOffer, kWoods, 10, 7),
         4,
         5,
         {1050, 100, 50, 40, 30},
         false,
         5},
        {"a smaller sale at a higher price",
         MakeOrder(home_, kOrderSellOffer, kMetal, 10, 5),
         6,
         9,
         {1000, 104, 50, 40, 30},
         false,
         9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < kStoreCommodities; ++i)
            home_->GetStore()->amounts[i] = Stock{1000, 100, 50, 40, 30}[static_cast<size_t>(i)];
        // The order is put into its slot without running mode 1, so nothing has left the store.
        // The expected stock is therefore the starting stock plus the refund, such as 1000 + 150
        // Gold for the withdrawn purchase.
        PutOrder(7, c.order);
        std::vector<uint8_t> update =
            Update(0, 7, c.order.goods, c.price, c.quantity, home_->GetId());
        ApplyTradeOrderUpdateCommand(1, update.data());  // acts in mode 2 only
        // Mode 1 must leave the order alone; otherwise the refund would be paid in both modes.
        EXPECT_EQ(Order(7).quantity, c.order.quantity);
        ApplyTradeOrderUpdateCommand(2, update.data());
        EXPECT_EQ(StockOf(home_->GetId()), c.after);
        EXPECT_EQ(Order(7).partnerRef == kOrderSlotFree, c.freed);
        EXPECT_EQ(Order(7).quantity, c.quantity);
        EXPECT_EQ(Order(7).price, c.stored_price);
    }
}

// An update can only lower what an order holds, and it must match the stored order in player,
// colony and goods. A price of 8 for the same 10 Woods would need 80 Gold where 70 are held, and a
// distribution of 21 would need one unit more than the 20 it has.
TEST_F(TradeOrdersTest, AnUpdateThatWouldHoldMoreOrNamesAnotherOrderIsRefused) {
    TradeOrder order = MakeOrder(home_, kOrderBuyOffer, kWoods, 10, 7);
    PutOrder(7, order);
    TradeOrder distribution = MakeOrder(home_, kOrderDistribution, kWoods, 20, 4);
    distribution.partnerRef = second_->GetId();
    distribution.shares[1] = 4;
    distribution.shareColonies[1] = other_->GetId();
    PutOrder(8, distribution);
    struct Case {
        const char* name;
        std::vector<uint8_t> update;
    };
    const int32_t home = home_->GetId();
    const Case cases[] = {
        {"more Gold held", Update(0, 7, kWoods, 8, 10, home)},
        {"another player", Update(1, 7, kWoods, 0, 0, home)},
        {"another colony", Update(0, 7, kWoods, 0, 0, second_->GetId())},
        {"other goods", Update(0, 7, kMetal, 0, 0, home)},
        {"a free slot", Update(0, 9, kWoods, 0, 0, home)},
        {"slot 0", Update(0, 0, kWoods, 0, 0, home)},
        {"slot 100", Update(0, 100, kWoods, 0, 0, home)},
        {"a negative quantity", Update(0, 7, kWoods, 7, -1, home)},
        {"a negative price", Update(0, 7, kWoods, -7, 1, home)},
        {"a larger distribution", Update(0, 8, kWoods, 4, 21, home)},
    };
    const Stock before = StockOf(home);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> update = c.update;
        const uint32_t anomalies = AnomalyCount;
        ApplyTradeOrderUpdateCommand(2, update.data());
        // Each refusal counts exactly one anomaly, and both stored orders as well as the stock
        // stay as they were.
        EXPECT_EQ(AnomalyCount, anomalies + 1);
        EXPECT_EQ(StockOf(home), before);
        EXPECT_EQ(Order(7).quantity, 10);
        EXPECT_EQ(Order(7).price, 7);
        EXPECT_EQ(Order(8).quantity, 20);
    }
    // A smaller distribution keeps its price, the sum of its shares.
    std::vector<uint8_t> smaller = Update(0, 8, kWoods, 99, 15, home);
    ApplyTradeOrderUpdateCommand(2, smaller.data());
    EXPECT_EQ(Order(8).quantity, 15);
    EXPECT_EQ(Order(8).price, 4);
    EXPECT_EQ(StockOf(home)[kWoods], before[kWoods] + 5);
}

TEST_F(TradeOrdersTest, TheGoodsExchangeActsInModeOneAndMarksTheColony) {
    std::string reason;
    ASSERT_EQ(
        game_->SendGoodsExchangeCommand(2, &reason, 0, home_->GetId(), kMetal, 20, kGold, 150), 0);
    // The exchange is applied while the command is being sent: 20 Metal leave and 150 Gold arrive
    // before the queue is run.
    EXPECT_EQ(StockOf(home_->GetId()), (Stock{1150, 80, 50, 40, 30}));
    EXPECT_NE(home_->turnFlags & 0x80, 0);
    game_->RunCommands(2);
    // Running the queue in mode 2 must not exchange a second time, which would show as 60 Metal
    // and 1300 Gold.
    EXPECT_EQ(StockOf(home_->GetId()), (Stock{1150, 80, 50, 40, 30}));
    struct Case {
        int player;
        int32_t colony;
        int32_t given;
        int32_t amount_given;
        int32_t received;
        int32_t amount_received;
    };
    const Case malformed[] = {
        {1, home_->GetId(), kMetal, 1, kGold, 1},    {0, other_->GetId(), kMetal, 1, kGold, 1},
        {0, village_->GetId(), kMetal, 1, kGold, 1}, {0, home_->GetId(), 5, 1, kGold, 1},
        {0, home_->GetId(), kMetal, 1, -1, 1},       {0, home_->GetId(), kMetal, -1, kGold, 1},
        {0, home_->GetId(), kMetal, 1, kGold, -1},
    };
    // The rows cover a colony that is not the sender's in both directions, a village, goods
    // outside 0 to 4 on either side, and a negative amount on either side. A negative amount given
    // would otherwise add to the store.
    for (const Case& c : malformed) {
        CommandBuilder builder(kCommandGoodsExchange, c.player);
        builder.S32(4, c.colony).S32(8, c.given).S32(12, c.amount_given).S32(16, c.received);
        builder.S32(20, c.amount_received);
        const uint32_t anomalies = AnomalyCount;
        ApplyGoodsExchangeCommand(1, builder.data());
        EXPECT_EQ(AnomalyCount, anomalies + 1);
    }
    EXPECT_EQ(StockOf(home_->GetId()), (Stock{1150, 80, 50, 40, 30}));
    EXPECT_EQ(StockOf(other_->GetId()), (Stock{700, 70, 70, 70, 70}));
}

TEST_F(TradeOrdersTest, TheSendersBuildTheirRecords) {
    std::string reason;
    ASSERT_EQ(game_->SendSellOfferCommand(1, &reason, 0, 10, home_->GetId(), 5, kMetal), 0);
    const uint8_t* command = GetCommandBuffer();
    const TradeOrder sent = DecodeTradeOrder(command);
    EXPECT_EQ(sent.orderKind, kOrderSellOffer);
    EXPECT_EQ(sent.partnerRef, 0);
    // The order records turn 3 as its issue turn, while the command itself is stamped for turn 4.
    EXPECT_EQ(sent.issuedTurn, 3);
    EXPECT_EQ(sent.shareColonies[3], 0);
    EXPECT_EQ(GetCommandTurn(command), 4);
    // The offer has to be stored, in slot 1, before it can be answered, and the queue is then
    // cleared so that the next record is again the first in the buffer.
    game_->RunCommands(2);
    ClearCommandQueue();
    // A response takes its goods from the offer it answers.
    const int32_t tariffs[kTradePlayers] = {0, 10, 0, 0, 0, 0, 0};
    const int32_t colonies[kTradePlayers] = {-1, other_->GetId(), -1, -1, -1, -1, -1};
    // The call passes no commodity: the response names slot 1 and takes Metal from the offer
    // there.
    ASSERT_EQ(game_->SendOrderResponseCommand(1, &reason, 0, 4, second_->GetId(), 1, 6,
                                              kOrderBuyResponse, tariffs, colonies),
              0);
    const TradeOrder response = DecodeTradeOrder(GetCommandBuffer());
    EXPECT_EQ(response.goods, kMetal);
    EXPECT_EQ(response.partnerRef, 1);
    EXPECT_EQ(response.shares[1], 10);
    // Sending already reserves: 4 units at 6 cost 24 Gold, 500 down to 476.
    EXPECT_EQ(StockOf(second_->GetId())[kGold], 476);
    ClearCommandQueue();
    // Slot 2 holds no offer to answer, so the sender returns 1 and must leave no bytes in the
    // buffer.
    EXPECT_EQ(game_->SendOrderResponseCommand(1, &reason, 0, 4, second_->GetId(), 2, 6,
                                              kOrderBuyResponse, nullptr, nullptr),
              1);
    EXPECT_EQ(GetCommandBytesUsed(), 0u);
    ASSERT_EQ(game_->SendTradeOrderUpdateCommand(1, &reason, 0, 0, home_->GetId(), 0, kMetal, 1),
              0);
    // These two values lie behind the five fields that the Update helper fills, the last of which
    // ends at byte 24.
    EXPECT_EQ(LoadS32(GetCommandBuffer() + 24), 1);
    EXPECT_EQ(LoadS32(GetCommandBuffer() + 28), 3);
}

// --- shipments ---

TEST_F(TradeOrdersTest, ShipmentsAreDeliveredWhenTheirTurnsRunOut) {
    const int32_t home = home_->GetId();
    ASSERT_EQ(AddShipment(kShipmentFromMother, 0, 1, kMetal, 5, -1, 0, -1, home), 1);
    ASSERT_EQ(AddShipment(kShipmentFromMother, 0, 2, kWoods, 7, -1, 0, -1, home), 1);
    DeliverShipments();
    EXPECT_EQ(StockOf(home)[kMetal], 105);
    EXPECT_EQ(StockOf(home)[kWoods], 40);
    ASSERT_EQ(Shipments().size(), 1u);
    EXPECT_EQ(Shipments()[0].turnsLeft, 1);
    DeliverShipments();
    EXPECT_EQ(StockOf(home)[kWoods], 47);
    EXPECT_TRUE(Shipments().empty());
}

// The rows with three turns left show that bad goods or a bad kind free the slot in the first
// step, not when the shipment falls due. The 32-bit minimum has to be caught before the countdown,
// because subtracting 1 from it would overflow.
TEST_F(TradeOrdersTest, BrokenShipmentsAreFreedWithoutDelivery) {
    struct Case {
        const char* name;
        Shipment shipment;
    };
    const int32_t home = home_->GetId();
    const Case cases[] = {
        {"turns left 0", {kShipmentShare, 0, 0, kMetal, 5, 0, 0, home, home}},
        {"turns left at the 32-bit minimum",
         {kShipmentShare, 0, INT32_MIN, kMetal, 5, 0, 0, home, home}},
        {"goods 5", {kShipmentShare, 0, 1, 5, 5, 0, 0, home, home}},
        {"goods 5, later", {kShipmentShare, 0, 3, 5, 5, 0, 0, home, home}},
        {"goods -1", {kShipmentShare, 0, 1, -1, 5, 0, 0, home, home}},
        {"kind 9", {9, 0, 3, kMetal, 5, 0, 0, home, home}},
        {"a store's id", {kShipmentShare, 0, 1, kMetal, 5, 0, 0, home, home_->storeId}},
        {"no colony", {kShipmentShare, 0, 1, kMetal, 5, 0, 0, home, 12345}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetTradeTables();
        *GetShipment(0) = c.shipment;
        const Stock before = StockOf(home);
        const uint32_t anomalies = AnomalyCount;
        DeliverShipments();
        EXPECT_GT(AnomalyCount, anomalies);
        EXPECT_EQ(GetShipment(0)->state, kShipmentFree);
        EXPECT_EQ(StockOf(home), before);
    }
}

TEST_F(TradeOrdersTest, AShipmentToADestroyedColonyIsLost) {
    // The id is kept aside because the shipment refers to the colony by id and second_ may not be
    // read once the colony is deleted.
    const int32_t gone = second_->GetId();
    AddShipment(kShipmentFromMother, 0, 1, kMetal, 5, -1, 0, -1, gone);
    // Store and center go first: their ids are read from the colony, which must still exist at
    // that point.
    DeleteThing(UnregisterThing(second_->storeId));
    DeleteThing(UnregisterThing(second_->centerId));
    DeleteThing(UnregisterThing(gone));
    DeliverShipments();
    EXPECT_TRUE(Shipments().empty());
}

TEST_F(TradeOrdersTest, AFullShipmentTableTakesNoMore) {
    for (int slot = 0; slot < kShipmentSlots; ++slot)
        ASSERT_EQ(AddShipment(kShipmentTransfer, 0, 5, kGold, 1, 0, 0, -1, home_->GetId()), 1);
    const uint32_t anomalies = AnomalyCount;
    EXPECT_EQ(AddShipment(kShipmentTransfer, 0, 5, kGold, 1, 0, 0, -1, home_->GetId()), 0);
    EXPECT_EQ(AnomalyCount, anomalies + 1);
    // Freeing fills the slot with all ones, so the other fields read -1 as well as the state, and
    // exactly one of the 1000 slots is free again.
    FreeShipmentSlot(17);
    EXPECT_EQ(GetShipment(17)->state, -1);
    EXPECT_EQ(GetShipment(17)->toColonyId, -1);
    EXPECT_EQ(CountFreeShipmentSlots(), 1);
}

TEST_F(TradeOrdersTest, CapturedGoodsGoToTheNearestColony) {
    // Tiles 10 and 20 on row 10: from tile 15 both are 5 away; the earlier
    // colony in the thing list takes them, in 5 / 30 + 1 turns.
    ShipGoodsToNearestColony(0, kMetal, 9, 15, 10);
    ASSERT_EQ(Shipments().size(), 1u);
    EXPECT_EQ(Shipments()[0].toColonyId, home_->GetId());
    EXPECT_EQ(Shipments()[0].turnsLeft, 1);
    EXPECT_EQ(Shipments()[0].kind, kShipmentTransfer);
    EXPECT_EQ(Shipments()[0].toPlayer, 0);
    ResetTradeTables();
    ShipGoodsToNearestColony(0, kMetal, 9, 22, 75);  // 65 tiles from the second, 66 from the first
    ASSERT_EQ(Shipments().size(), 1u);
    EXPECT_EQ(Shipments()[0].toColonyId, second_->GetId());
    // 65 / 30 is 2 in whole numbers, plus 1 gives 3 turns.
    EXPECT_EQ(Shipments()[0].turnsLeft, 3);
    ResetTradeTables();
    const uint32_t anomalies = AnomalyCount;
    ShipGoodsToNearestColony(3, kMetal, 9, 20, 10);  // no colony
    ShipGoodsToNearestColony(0, 7, 9, 20, 10);       // no commodity
    EXPECT_EQ(AnomalyCount, anomalies + 2);
    EXPECT_TRUE(Shipments().empty());
}

// --- forecasts ---

TEST_F(TradeOrdersTest, ForecastsOfAColonyWithoutTradeAreZero) {
    CommodityStore out;
    out.kind = kKindStore;
    // The 99s would remain if a forecast added to the store it is given instead of clearing it
    // first.
    for (int32_t& a : out.amounts)
        a = 99;
    for (auto forecast :
         {&Colony::GetTradeNet, &Colony::GetTradeIncoming, &Colony::GetTradeOutgoing}) {
        (home_->*forecast)(&out);
        EXPECT_EQ(Stock(std::to_array(out.amounts)), (Stock{0, 0, 0, 0, 0}));
    }
    // A thing that is no store is left alone.
    Colony not_a_store;
    const uint32_t anomalies = AnomalyCount;
    home_->GetTradeNet(reinterpret_cast<CommodityStore*>(&not_a_store));
    EXPECT_EQ(AnomalyCount, anomalies + 1);
}

// The three forecasts look at the same trade from different sides: what is sent out this turn,
// what is on its way, and what the coming end of turn changes. Each expected line therefore leaves
// out some of the entries set up here.
TEST_F(TradeOrdersTest, ForecastsAddOrdersShipmentsAndAgreements) {
    std::string reason;
    const int32_t home = home_->GetId();
    // Queued this turn: a standing sale of 10 Metal at 5, a purchase of 2
    // Goods at 30; another colony's order is not counted.
    game_->SendTradeOrderCommand(1, &reason, 0, 10, home, 0, 5, kMetal, kOrderStanding,
                                 kOrderMotherSale, nullptr, nullptr);
    game_->SendTradeOrderCommand(1, &reason, 0, 2, home, 0, 30, kGoods, 0, kOrderMotherPurchase,
                                 nullptr, nullptr);
    game_->SendTradeOrderCommand(1, &reason, 0, 2, second_->GetId(), 0, 30, kGoods, 0,
                                 kOrderMotherPurchase, nullptr, nullptr);
    // Stored: a standing purchase of 3 Woods at 10.
    TradeOrder stored = MakeOrder(home_, kOrderMotherPurchase, kWoods, 3, 10);
    stored.flags = kOrderStanding;
    PutOrder(4, stored);
    // On the way: 6 Crops next turn, 8 Crops later.
    AddShipment(kShipmentFromMother, 0, 1, kCrops, 6, -1, 0, -1, home);
    AddShipment(kShipmentFromMother, 0, 3, kCrops, 8, -1, 0, -1, home);
    // A standing agreement selling 4 Woods.
    TradeAgreement sale;
    sale.id = 1;
    sale.type = tradeMotherSell;
    sale.colonyId = home;
    sale.goods = kWoods;
    sale.amount = 4;
    sale.flags = kAgreementStanding;
    AgreementTable::Add(sale);
    CommodityStore out;
    out.kind = kKindStore;
    home_->GetTradeOutgoing(&out);
    // Only this turn's queued orders count: 2 x 30 = 60 Gold for the purchase and the 10 Metal of
    // the sale. The stored purchase and the agreement are left out.
    EXPECT_EQ(Stock(std::to_array(out.amounts)), (Stock{60, 10, 0, 0, 0}));
    home_->GetTradeIncoming(&out);
    // The queued sale brings 10 x 5 = 50 Gold and the queued purchase 2 Goods; the Crops are both
    // shipments, 6 + 8 = 14, however late they arrive.
    EXPECT_EQ(Stock(std::to_array(out.amounts)), (Stock{50, 0, 2, 0, 14}));
    home_->GetTradeNet(&out);
    // What renews or arrives at the end of this turn: the stored standing purchase takes 3 x 10 =
    // 30 Gold, the standing sale 10 Metal, the agreement 4 Woods, and 6 Crops come in. The single
    // purchase of Goods has already been paid for, and the 8 Crops are not due yet.
    EXPECT_EQ(Stock(std::to_array(out.amounts)), (Stock{-30, -10, 0, -4, 6}));
}

TEST_F(TradeOrdersTest, ForecastProductsAreTakenIn64Bits) {
    // 46341 x 46341 is 2,147,488,281, just above the 32-bit maximum of 2,147,483,647. Such an
    // order fails the field checks, so it is put into the table directly.
    TradeOrder stored = MakeOrder(home_, kOrderMotherPurchase, kWoods, 46341, 46341);
    stored.flags = kOrderStanding;
    PutOrder(4, stored);
    PutOrder(5, stored);
    CommodityStore out;
    out.kind = kKindStore;
    home_->GetTradeNet(&out);
    // Two such purchases come to about -4.29 billion, which is held at the 32-bit minimum; a
    // wrapped sum would give some other figure.
    EXPECT_EQ(out.amounts[kGold], INT32_MIN);
}

TEST_F(TradeOrdersTest, TheSimulatorListsOrdersAndShipmentsOneALine) {
    TradeOrder order = MakeOrder(home_, kOrderMotherSale, kMetal, 10, 5);
    // Colony ids are printed as eight hexadecimal digits, so a missing colony (-1) shows as
    // FFFFFFFF in the shipment line, while the other numbers are decimal.
    order.colonyId = 0x01000002;
    order.flags = kOrderStanding;
    EXPECT_EQ(DescribeTradeOrder(4, order),
              "order 4 kind 5 player 0 colony 01000002 goods 1 quantity 10 price 5 partner 0 "
              "traded 0 issued 0 flags 2");
    const Shipment shipment{kShipmentFromMother, 7, 2, kGold, 50, 11, 0, -1, 0x01000002};
    EXPECT_EQ(DescribeShipment(9, shipment),
              "shipment 9 kind 1 from 11 FFFFFFFF to 0 01000002 goods 0 amount 50 turns 2 "
              "agreement 7");
}

// --- the saved tables ---

TEST_F(TradeOrdersTest, TheTradeTablesWriteReadAndWriteTheSameBytes) {
    TradeOrder order = MakeOrder(home_, kOrderDistribution, kWoods, 30, 6);
    order.partnerRef = second_->GetId();
    order.shares[1] = 6;
    order.shareColonies[1] = other_->GetId();
    order.flags = 3;
    order.turnStamp = 0x1234;
    PutOrder(9, order);
    // A negative quantity with the largest price would not pass as a command. The tables must
    // still save and load it unchanged, as they must the negative shipment amount below.
    PutOrder(99, MakeOrder(other_, kOrderBuyOffer, kMetal, -3, 0x7FFFFFFF));
    AddShipment(kShipmentMarketDeal, 17, 3, kGoods, -4, 1, 0, other_->GetId(), home_->GetId());
    // Leaves two kinds of free slot in the table: this one is all ones, the untouched ones are
    // zero apart from their state. The byte comparison fails if loading turns one into the other.
    FreeShipmentSlot(5);
    // A writer without a buffer only measures, which gives the size to allocate.
    ByteWriter counter;
    const int size = game_->WriteTradeTables(counter);
    // 100 orders of 93 bytes and 1000 shipments of 33 bytes: 9300 + 33000 = 42300.
    ASSERT_EQ(size, 42300);
    std::vector<uint8_t> first(static_cast<size_t>(size));
    ByteWriter out(first.data(), first.size());
    ASSERT_EQ(game_->WriteTradeTables(out), size);
    // The tables are emptied first, so whatever the second write produces must have come from the
    // bytes read.
    ResetTradeTables();
    ByteReader in(first.data(), first.size());
    ASSERT_EQ(game_->ReadTradeTables(in), size);
    EXPECT_EQ(Order(9).shares[1], 6);
    std::vector<uint8_t> second(static_cast<size_t>(size));
    ByteWriter again(second.data(), second.size());
    ASSERT_EQ(game_->WriteTradeTables(again), size);
    EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace vantor
