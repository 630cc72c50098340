// Scripted turns of trade between two players' colonies and a native
// village. Each turn's commands are issued as the game issues them (mode 1
// on the live state), then the recorded command bytes are replayed on the
// state the turn started from, which must come out the same, and the turn
// is processed: the commands in mode 2 and the trade steps. Standing orders
// and agreements run over several turns; proposals are accepted, declined,
// left unanswered and cancelled; malformed and foreign commands are
// skipped alike in every phase.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "rules/trade_agreements.hpp"
#include "rules/trade_orders.hpp"
#include "rules/trade_test_support.hpp"

namespace vantor {
namespace {

// One step of a script. RunScript makes player the current player and then calls issue, so issue
// works on the state the turn's earlier actions left.
struct Action {
    int player;
    std::function<void()> issue;
};

// What the colonies hold and the tables count after a turn.
struct Expect {
    Stock a;
    Stock b;
    Stock c;
    int agreements = 0;
    int orders = 0;
    int shipments = 0;
};

struct Turn {
    std::vector<Action> actions;
    Expect expect;
};

// Plays scripts on three colonies and checks stocks and table counts after each turn. The helpers
// return closures instead of acting at once, since a script is built whole before its first turn
// runs.
class TradeTurnScriptsTest : public TradeTest {
  protected:
    void SetUp() override {
        TradeTest::SetUp();
        // A and B belong to player 0 and C to player 1. The ids are kept rather than the pointers,
        // because Restore reads the things back from bytes within a turn.
        a_ = AddColony(0, 10, 10, {100, 40, 50, 50, 20})->GetId();
        b_ = AddColony(0, 10, 40, {100, 10, 10, 10, 10})->GetId();  // 30 tiles from A
        c_ = AddColony(1, 10, 70, {200, 20, 20, 20, 20})->GetId();  // 60 tiles from A
        AddVillage(12, 12);
        game_->SetTileExplored(0, 12, 12);
    }

    struct Saved {
        std::vector<uint8_t> things;
        std::vector<uint8_t> trade;
        std::vector<uint8_t> agreements;
    };

    // Calls write twice: first with a writer that has no buffer, just to learn the size, then into
    // a vector of exactly that many bytes. Both passes must report the same size, so write must
    // not change what it serializes.
    template <class W>
    static std::vector<uint8_t> Written(W write) {
        ByteWriter counter;
        const int size = write(counter);
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        ByteWriter out(bytes.data(), bytes.size());
        EXPECT_EQ(write(out), size);
        return bytes;
    }

    Saved Save() {
        Saved saved;
        saved.things = Written([this](ByteWriter& w) { return game_->WriteThings(w); });
        saved.trade = Written([this](ByteWriter& w) { return game_->WriteTradeTables(w); });
        saved.agreements = Written([](ByteWriter& w) { return AgreementTable::Write(w); });
        return saved;
    }

    void Restore(const Saved& saved) {
        ByteReader things(saved.things.data(), saved.things.size());
        ASSERT_EQ(game_->ReadThings(things), static_cast<int>(saved.things.size()));
        ByteReader trade(saved.trade.data(), saved.trade.size());
        ASSERT_EQ(game_->ReadTradeTables(trade), static_cast<int>(saved.trade.size()));
        ByteReader agreements(saved.agreements.data(), saved.agreements.size());
        ASSERT_EQ(AgreementTable::Read(agreements), static_cast<int>(saved.agreements.size()));
    }

    // Everything trade touches: the three colonies' stores and the tables.
    std::string Fingerprint() {
        // Stocks go in as text and the two tables as their saved bytes; of the saved things, the
        // stocks alone are compared.
        std::string text;
        for (const int32_t id : {a_, b_, c_}) {
            for (const int32_t amount : StockOf(id))
                text += std::to_string(amount) + ",";
        }
        const Saved saved = Save();
        text.append(saved.trade.begin(), saved.trade.end());
        text.append(saved.agreements.begin(), saved.agreements.end());
        return text;
    }

    static int CountOrders() {
        int count = 0;
        for (int slot = 0; slot < kTradeOrderSlots; ++slot) {
            if (Order(slot).partnerRef != kOrderSlotFree) ++count;
        }
        return count;
    }

    void RunScript(const std::vector<Turn>& turns) {
        for (size_t t = 0; t < turns.size(); ++t) {
            SCOPED_TRACE("turn " + std::to_string(t + 1));
            const Saved start = Save();
            for (const Action& action : turns[t].actions) {
                SetCurrentPlayer(action.player);
                action.issue();
            }
            SetCurrentPlayer(kNoCurrentPlayer);
            const std::string issued = Fingerprint();
            // Copied out because ClearCommandQueue empties the buffer before the same bytes are
            // appended again.
            const std::vector<uint8_t> commands(GetCommandBuffer(),
                                                GetCommandBuffer() + GetCommandBytesUsed());
            size_t counters_size = 0;
            int32_t* live = game_->GetThingIdCounters(&counters_size);
            const std::vector<int32_t> counters(live, live + counters_size / sizeof(int32_t));
            // Turn processing: the saved state of the turn's start, the
            // commands replayed in mode 1, then the end of the turn.
            Restore(start);
            ClearCommandQueue();
            ASSERT_EQ(AppendRawCommands(commands.data(), commands.size()), 0);
            game_->RunCommands(1);
            // The replay has to give the same stocks and tables as the live issue did. This is
            // where a command that acts differently when it is replayed is caught.
            EXPECT_EQ(Fingerprint(), issued);
            // Sets the id counters to their values after the live issue, so the processing numbers
            // new things as if the turn had not been played twice.
            std::copy(counters.begin(), counters.end(), live);
            // Shipments are delivered before agreements and orders send new ones, so goods sent in
            // this step arrive in a later turn at the earliest.
            RunTradeSteps();
            AgreementTable::Prune();
            game_->SetProcessedTurn(game_->GetProcessedTurn() + 1);
            game_->SetTurn(game_->GetTurn() + 1);
            const Expect& expect = turns[t].expect;
            EXPECT_EQ(StockOf(a_), expect.a);
            EXPECT_EQ(StockOf(b_), expect.b);
            EXPECT_EQ(StockOf(c_), expect.c);
            EXPECT_EQ(AgreementTable::GetCount(), expect.agreements);
            EXPECT_EQ(CountOrders(), expect.orders);
            EXPECT_EQ(static_cast<int>(Shipments().size()), expect.shipments);
        }
    }

    // Player 0 deals from colony A. An internal deal names B as the partner colony; otherwise it
    // stays -1, and a player who accepts names the colony in Answer.
    TradeAgreement Deal(uint8_t type, int16_t amount, uint8_t goods, int16_t for_amount,
                        uint8_t for_goods, uint8_t flags) const {
        TradeAgreement deal;
        deal.type = type;
        deal.colonyId = a_;
        deal.partnerPlayer = 1;
        deal.partnerColonyId = type == tradeInternal ? b_ : -1;
        deal.amount = amount;
        deal.goods = goods;
        deal.forAmount = for_amount;
        deal.forGoods = for_goods;
        deal.flags = flags;
        deal.turns = type == tradeNativeTrade ? 0 : 2;
        return deal;
    }
    // Proposes as player 0, keeping the id.
    std::function<void()> Propose(const TradeAgreement& deal, int32_t* id) const {
        // The deal is copied into the closure but id stays a pointer: the id is written when the
        // action runs, so the variable has to outlive RunScript.
        return [deal, id] { EXPECT_EQ(AgreementTable::Propose(0, deal, id), 1); };
    }
    // Takes the id by pointer and reads it when the action runs; while the script is being built
    // the variable still holds -1.
    static std::function<void()> Answer(const int32_t* id, int32_t colony, int accept) {
        return [id, colony, accept] { EXPECT_EQ(AgreementTable::Answer(*id, colony, accept), 1); };
    }
    static std::function<void()> Cancel(const int32_t* id) {
        return [id] { EXPECT_EQ(AgreementTable::Cancel(*id), 1); };
    }
    // A raw record of the kind, its fields written by the caller.
    static std::function<void()> Raw(int kind, int player,
                                     std::function<void(CommandBuilder&)> fill) {
        return [kind, player, fill] {
            CommandBuilder builder(kind, player);
            fill(builder);
            // The record is appended as raw bytes, past the Send functions, and must raise the
            // anomaly count at once. A record that is accepted silently fails the test here.
            const uint32_t anomalies = AnomalyCount;
            AppendCommand(builder.data());
            EXPECT_GT(AnomalyCount, anomalies) << "kind " << kind;
        };
    }

    int32_t a_ = -1;
    int32_t b_ = -1;
    int32_t c_ = -1;
    std::string reason_;
};

// A's 40 metal are sold in four lots of 10 for 50 gold each. Two lots leave in the first turn, one
// in the second and one in the third. The gold then goes 100, 150, 200, 250, 300, with the last
// payment two turns after the metal ran out.
TEST_F(TradeTurnScriptsTest, AStandingSaleToTheMotherCountryRunsUntilItCannotPay) {
    int32_t sale = -1;
    TradeAgreement deal = Deal(tradeMotherSell, 10, kMetal, 50, kGold, 1);
    deal.turns = 1;
    const Stock b{100, 10, 10, 10, 10};
    const Stock c{200, 20, 20, 20, 20};
    RunScript({
        {{{0, Propose(deal, &sale)}}, {{100, 20, 50, 50, 20}, b, c, 1, 0, 1}},
        {{}, {{150, 10, 50, 50, 20}, b, c, 1, 0, 1}},
        {{}, {{200, 0, 50, 50, 20}, b, c, 1, 0, 1}},
        {{}, {{250, 0, 50, 50, 20}, b, c, 1, 0, 1}},
        {{}, {{300, 0, 50, 50, 20}, b, c, 1, 0, 0}},
    });
    TradeAgreement failed;
    ASSERT_EQ(AgreementTable::GetById(sale, &failed), 1);
    EXPECT_NE(failed.flags & kAgreementFailed, 0);
}

// The offer asks 5 a unit and the response names 6, so C pays 10 * 6 = 60 gold: its 200 becomes
// 140 in the turn of the response, and A's 100 becomes 160 in the fifth turn, when C's metal
// arrives too.
TEST_F(TradeTurnScriptsTest, AnOfferAndAResponseOfTwoPlayersTradeAtTheResponsesPrice) {
    const Stock b{100, 10, 10, 10, 10};
    RunScript({
        {{{0, [&] { game_->SendSellOfferCommand(2, &reason_, 0, 10, a_, 5, kMetal); }}},
         {{100, 30, 50, 50, 20}, b, {200, 20, 20, 20, 20}, 0, 1, 0}},
        {{{1,
           [&] {
               game_->SendOrderResponseCommand(2, &reason_, 1, 10, c_, 1, 6, kOrderBuyResponse,
                                               nullptr, nullptr);
           }}},
         {{100, 30, 50, 50, 20}, b, {140, 20, 20, 20, 20}, 0, 2, 2}},
        {{}, {{100, 30, 50, 50, 20}, b, {140, 20, 20, 20, 20}, 0, 0, 2}},
        {{}, {{100, 30, 50, 50, 20}, b, {140, 20, 20, 20, 20}, 0, 0, 2}},
        {{}, {{160, 30, 50, 50, 20}, b, {140, 30, 20, 20, 20}, 0, 0, 0}},
    });
}

// A's 50 woods cover two rounds of 20, both gone from its stock after the first turn. The 10 left
// do not cover a third, so the order keeps its slot without taking more. The rounds arrive in
// turns four and five: B goes 10, 25, 40 and C 20, 25, 30.
TEST_F(TradeTurnScriptsTest, AStandingDistributionShipsItsSharesPausesAndIsWithdrawn) {
    // Indexed by player: 5 of the 20 woods go to player 1, at C, and the other 15 to B.
    const int32_t shares[kTradePlayers] = {0, 5, 0, 0, 0, 0, 0};
    int32_t colonies[kTradePlayers] = {-1, -1, -1, -1, -1, -1, -1};
    colonies[1] = c_;
    RunScript({
        {{{0,
           [&] {
               game_->SendTradeOrderCommand(2, &reason_, 0, 20, a_, b_, 5, kWoods, kOrderStanding,
                                            kOrderDistribution, shares, colonies);
           }}},
         {{100, 40, 50, 10, 20}, {100, 10, 10, 10, 10}, {200, 20, 20, 20, 20}, 0, 1, 2}},
        {{}, {{100, 40, 50, 10, 20}, {100, 10, 10, 10, 10}, {200, 20, 20, 20, 20}, 0, 1, 4}},
        {{}, {{100, 40, 50, 10, 20}, {100, 10, 10, 10, 10}, {200, 20, 20, 20, 20}, 0, 1, 4}},
        {{}, {{100, 40, 50, 10, 20}, {100, 10, 10, 25, 10}, {200, 20, 20, 25, 20}, 0, 1, 2}},
        {{{0, [&] { game_->SendTradeOrderUpdateCommand(2, &reason_, 0, 0, a_, 0, kWoods, 1); }}},
         {{100, 40, 50, 10, 20}, {100, 10, 10, 40, 10}, {200, 20, 20, 30, 20}, 0, 0, 0}},
    });
}

// After the first turn 10 metal, 10 woods and 4 gold have left A for open proposals, the 5 goods
// cancelled at once are back, and crops are down by two lots of 5 for B. In the second turn the
// declined woods, the unanswered gold and one lot of crops return, while the accepted demand takes
// 5 crops from C.
TEST_F(TradeTurnScriptsTest, ProposalsAreAcceptedDeclinedLeftUnansweredAndCancelled) {
    int32_t gift = -1;
    int32_t demand = -1;
    int32_t barter = -1;
    int32_t withdrawn_at_once = -1;
    int32_t silent = -1;
    int32_t withdrawn = -1;
    RunScript({
        {{{0, Propose(Deal(tradeTributeGive, 10, kMetal, 0, kGold, 0), &gift)},
          {0, Propose(Deal(tradeTributeDemand, 5, kCrops, 0, kGold, 0), &demand)},
          {0, Propose(Deal(tradeTributeBarter, 10, kWoods, 5, kGoods, 0), &barter)},
          {0, Propose(Deal(tradeTributeGive, 5, kGoods, 0, kGold, 0), &withdrawn_at_once)},
          {0, Cancel(&withdrawn_at_once)},
          {0, Propose(Deal(tradeTributeGive, 4, kGold, 0, kGold, 0), &silent)},
          {0, Propose(Deal(tradeInternal, 5, kCrops, 0, kGold, 1), &withdrawn)}},
         {{96, 30, 50, 40, 10}, {100, 10, 10, 10, 10}, {200, 20, 20, 20, 20}, 5, 0, 1}},
        {{{0, Cancel(&withdrawn)},
          {1, Answer(&gift, c_, 1)},
          {1, Answer(&demand, c_, 1)},
          {1, Answer(&barter, c_, 0)}},
         {{100, 30, 50, 50, 15}, {100, 10, 10, 10, 10}, {200, 20, 20, 20, 15}, 3, 0, 3}},
        {{}, {{100, 30, 50, 50, 15}, {100, 10, 10, 10, 15}, {200, 20, 20, 20, 15}, 0, 0, 2}},
        {{}, {{100, 30, 50, 50, 20}, {100, 10, 10, 10, 15}, {200, 30, 20, 20, 15}, 0, 0, 0}},
    });
}

// The first turn moves 10 + 3 + 3 = 16 from metal to crops: the single exchange and two rounds of
// the agreement. Metal goes from 40 to 24 and crops from 20 to 36. The second turn runs one round,
// and cancelling leaves 21 and 39 as they are.
TEST_F(TradeTurnScriptsTest, NativeTradeConvertsAtOnceAndEveryTurn) {
    int32_t conversion = -1;
    const Stock b{100, 10, 10, 10, 10};
    const Stock c{200, 20, 20, 20, 20};
    RunScript({
        {{{0, [&] { game_->SendGoodsExchangeCommand(2, &reason_, 0, a_, kMetal, 10, kCrops, 10); }},
          {0, Propose(Deal(tradeNativeTrade, 3, kMetal, 3, kCrops, 1), &conversion)}},
         {{100, 24, 50, 50, 36}, b, c, 1, 0, 0}},
        {{}, {{100, 21, 50, 50, 39}, b, c, 1, 0, 0}},
        {{{0, Cancel(&conversion)}}, {{100, 21, 50, 50, 39}, b, c, 0, 0, 0}},
    });
}

// Player 0's records carry bad fields, while player 1's are aimed at A or at the gift, neither of
// which is player 1's. None of them may change a stock: metal goes from 25 to 30 only because the
// unanswered gift of 5 returns.
TEST_F(TradeTurnScriptsTest, MalformedAndForeignCommandsAreSkippedAlike) {
    int32_t gift = -1;
    const Stock b{100, 10, 10, 10, 10};
    const Stock c{200, 20, 20, 20, 20};
    const int32_t a = a_;
    RunScript({
        {{{0, [&] { game_->SendSellOfferCommand(2, &reason_, 0, 10, a_, 5, kMetal); }},
          {0, Propose(Deal(tradeTributeGive, 5, kMetal, 0, kGold, 0), &gift)}},
         {{100, 25, 50, 50, 20}, b, c, 1, 1, 0}},
        {{{0, Raw(kCommandTradeOrder, 0,
                  [a](CommandBuilder& r) {
                      // Offset 8 holds the goods; 5 is one past the last commodity index.
                      r.S32(20, a).S32(80, kOrderMotherSale).S32(8, 5).S32(16, 3);
                  })},
          {0,
           Raw(kCommandAgreementAnswer, 0, [&](CommandBuilder& r) { r.S32(4, gift).S32(8, -1); })},
          {0, Raw(kCommandAgreementAdd, 0,
                  [a](CommandBuilder& r) { r.S32(4, 77).U8(8, 9).S32(10, a).S16(26, 2); })},
          {1, Raw(kCommandTradeOrder, 1,
                  [a](CommandBuilder& r) {
                      r.S32(20, a).S32(80, kOrderMotherSale).S32(8, kMetal).S32(16, 3);
                  })},
          {1, Raw(kCommandGoodsExchange, 1,
                  [a](CommandBuilder& r) { r.S32(4, a).S32(8, kMetal).S32(12, 5).S32(16, 0); })},
          {1, Raw(kCommandAgreementCancel, 1, [&](CommandBuilder& r) { r.S32(4, gift); })},
          {1, Raw(kCommandAgreementAdd, 1,
                  [a](CommandBuilder& r) {
                      r.S32(4, 78).U8(8, tradeMotherSell).U8(9, 1).S32(10, a).S16(20, 1);
                      r.S16(27, 2);
                  })}},
         {{100, 30, 50, 50, 20}, b, c, 0, 1, 0}},
    });
    // The withdrawals in mode 2 of another player's order, or of an order
    // with other goods, are skipped too.
    std::vector<Turn> withdrawals = {
        {{{0, [&] { game_->SendTradeOrderUpdateCommand(2, &reason_, 0, 0, a_, 0, kWoods, 1); }},
          {1, [&] { game_->SendTradeOrderUpdateCommand(2, &reason_, 1, 0, a_, 0, kMetal, 1); }}},
         {{100, 30, 50, 50, 20}, b, c, 0, 1, 0}},
    };
    const uint32_t anomalies = AnomalyCount;
    RunScript(withdrawals);
    EXPECT_GE(AnomalyCount, anomalies + 2);
}

}  // namespace
}  // namespace vantor
