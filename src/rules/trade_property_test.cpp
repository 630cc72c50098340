// Random small states and random trade commands, sound and malformed, over
// several turns: after every command and every trade step, what the stores,
// the shipments and the orders and agreements hold adds up to what an
// independent ledger expects (trade_ledger_test_support.hpp).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "objects/command_queue.hpp"
#include "objects/thing.hpp"
#include "rules/trade_agreements.hpp"
#include "rules/trade_ledger_test_support.hpp"
#include "rules/trade_orders.hpp"
#include "rules/trade_test_support.hpp"

namespace vantor {
namespace {

// Draws the fields of trade commands from small sets, so that many records
// are sound and the others are wrong in one field or another.
class CommandDraws {
  public:
    // The answers index colonies by player, so the list must hold two colonies of player 0 and
    // then two of player 1, as MakeState returns them. The second list supplies the wrong picks
    // and must not be empty, because its size goes to Below.
    CommandDraws(uint32_t seed, std::vector<int32_t> colonies, std::vector<int32_t> others)
        : random_(seed), colonies_(std::move(colonies)), others_(std::move(others)) {}

    // The remainder gives 0 to n - 1. A caller must pass n above zero, since zero would divide by
    // zero.
    int Below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
    bool Chance(int percent) { return Below(100) < percent; }

    // Nine in ten draws give player 0 or 1, the two that own colonies here; the rest split evenly
    // between 2 and 7.
    int Player() { return Chance(90) ? Below(2) : (Chance(50) ? 2 : 7); }
    int32_t Colony() {
        if (Chance(85))
            return colonies_[static_cast<size_t>(Below(static_cast<int>(colonies_.size())))];
        return others_[static_cast<size_t>(Below(static_cast<int>(others_.size())))];
    }
    // The wrong draws, 5 and -1, lie just outside the five commodities 0 to 4, where a bounds
    // check that is off by one would show.
    int32_t Goods() { return Chance(95) ? Below(5) : (Chance(50) ? 5 : -1); }
    // The bound is included: Amount(20) gives 0 to 20, or in about one draw of twenty -1, -2 or
    // -3.
    int32_t Amount(int most) { return Chance(95) ? Below(most + 1) : -1 - Below(3); }
    int32_t Slot() { return Chance(90) ? 1 + Below(8) : (Chance(50) ? 0 : 100); }
    // Ids from the table let cancels and answers hit agreements that exist. The range 1 to 40 lies
    // below the 0x100 where new proposals start, so it mostly misses, but Proposal sometimes
    // stores such an id too.
    int32_t AgreementId() {
        const int count = AgreementTable::GetCount();
        if (count > 0 && Chance(70)) return AgreementTable::GetIdAt(Below(count));
        return 1 + Below(40);
    }

    // The six kinds are equally likely. A record is built from the orders and agreements as they
    // stand at the call, so it should be queued before the next one is drawn.
    std::vector<uint8_t> Next() {
        switch (Below(6)) {
            case 0:
                return Order();
            case 1:
                return Update();
            case 2:
                return Exchange();
            case 3:
                return Proposal();
            case 4:
                return Cancel();
            default:
                return Answer();
        }
    }

  private:
    // Copies the bytes out, because the builder is a local of the caller and ends with it.
    std::vector<uint8_t> Bytes(CommandBuilder& builder) {
        return std::vector<uint8_t>(builder.data(), builder.data() + builder.size());
    }

    // Each kind of order fills the fields its own way: a response points at an offer slot, a
    // distribution at a colony, and the price of a distribution carries the sum of its shares.
    std::vector<uint8_t> Order() {
        TradeOrder order;
        order.player = static_cast<int8_t>(Player());
        order.orderKind = Chance(95) ? 1 + Below(7) : 8;
        order.goods = Goods();
        order.quantity = Amount(60);
        order.price = Amount(20);
        order.colonyId = Colony();
        order.flags = static_cast<uint8_t>(Below(4));
        for (int32_t& c : order.shareColonies)
            c = -1;
        if (order.orderKind == kOrderBuyResponse || order.orderKind == kOrderSellResponse) {
            // A response to a random slot would seldom meet a fitting offer, so most responses
            // look one up first.
            order.partnerRef = Chance(70) ? OfferSlot(order.orderKind) : Slot();
            if (Chance(40)) {
                const int k = Below(2);
                order.shares[k] = Amount(60);
                order.shareColonies[k] = Colony();
            }
        } else if (order.orderKind == kOrderDistribution) {
            order.partnerRef = Colony();
            order.price = 0;
            if (Chance(60)) {
                const int k = Below(2);
                order.shares[k] = Amount(order.quantity > 0 ? order.quantity : 1);
                order.shareColonies[k] = Colony();
                // With a single share in use the price should equal it: a share of 12 gives price
                // 12, and in one case of ten 13, a sum that does not add up.
                order.price = Chance(90) ? order.shares[k] : order.shares[k] + 1;
            }
        } else if (Chance(5)) {
            order.partnerRef = -1;
        }
        CommandBuilder builder(kCommandTradeOrder, order.player);
        EncodeTradeOrder(order, builder.data());
        return Bytes(builder);
    }

    std::vector<uint8_t> Update() {
        const int32_t slot = Slot();
        // Slot 100 is sent as a wrong value but not read here; the fields then come from slot 0.
        const TradeOrder order = DecodeTradeOrder(GetTradeOrder(slot == 100 ? 0 : slot));
        // A matching update repeats the player, goods and colony of the order in the slot.
        // Otherwise each is drawn anew, and may still agree by chance.
        const bool match = Chance(80);
        CommandBuilder builder(kCommandTradeOrderUpdate, match ? order.player : Player());
        builder.S32(4, slot)
            .S32(8, match ? order.goods : Goods())
            .S32(12, Chance(30) ? 0 : Amount(20))
            .S32(16, Chance(30) ? 0 : Amount(60))
            .S32(20, match ? order.colonyId : Colony());
        return Bytes(builder);
    }

    std::vector<uint8_t> Exchange() {
        CommandBuilder builder(kCommandGoodsExchange, Player());
        builder.S32(4, Colony()).S32(8, Goods()).S32(12, Amount(30)).S32(16, Goods());
        builder.S32(20, Amount(30));
        return Bytes(builder);
    }

    std::vector<uint8_t> Proposal() {
        TradeAgreement a;
        // New ids run from 256 to 1255. One proposal in ten takes its id from AgreementId instead,
        // which can repeat one already in the table.
        a.id = Chance(90) ? 0x100 + Below(1000) : AgreementId();
        a.type = static_cast<uint8_t>(Chance(95) ? Below(7) : 7);
        a.player = static_cast<uint8_t>(Player());
        a.colonyId = Colony();
        a.partnerPlayer = static_cast<uint8_t>(Player());
        a.partnerColonyId = Colony();
        a.amount = static_cast<int16_t>(Amount(30));
        // The cast turns a drawn -1 into 255, so both wrong goods reach the record as values above
        // 4.
        a.goods = static_cast<uint8_t>(Goods());
        a.forAmount = static_cast<int16_t>(Amount(30));
        a.forGoods = static_cast<uint8_t>(Goods());
        a.flags = static_cast<uint8_t>(Below(256));
        a.turns = static_cast<int16_t>(Chance(90) ? 1 + Below(3) : 0);
        // The sender is usually the proposer named in the record; one time in ten it is drawn
        // separately, so the two can differ.
        CommandBuilder builder(kCommandAgreementAdd, Chance(90) ? a.player : Player());
        EncodeAgreement(a, builder.data() + 4);
        return Bytes(builder);
    }

    std::vector<uint8_t> Cancel() {
        CommandBuilder builder(kCommandAgreementCancel, Player());
        builder.S32(4, AgreementId());
        return Bytes(builder);
    }

    // Most answers come from the partner, naming one of its colonies.
    std::vector<uint8_t> Answer() {
        const int32_t id = AgreementId();
        TradeAgreement a;
        const bool known = AgreementTable::GetById(id, &a) == 1 && Chance(70);
        const int player = known ? a.partnerPlayer : Player();
        int32_t colony = Chance(15) ? -1 : Colony();
        // Players 0 and 1 own entries 0 to 1 and 2 to 3 of the list. The test for player < 2 keeps
        // the index inside it, since a partner can also be 2 or 7.
        if (known && player < 2 && Chance(80))
            colony = colonies_[static_cast<size_t>(2 * player + Below(2))];
        CommandBuilder builder(kCommandAgreementAnswer, player);
        builder.S32(4, id).S32(8, colony).S32(12, Chance(70) ? 1 : 0);
        return Bytes(builder);
    }

    // A slot holding an offer a response of the kind answers, when there is
    // one.
    int32_t OfferSlot(int32_t response_kind) {
        const int32_t offer_kind =
            response_kind == kOrderBuyResponse ? kOrderSellOffer : kOrderBuyOffer;
        std::vector<int32_t> slots;
        for (int slot = 1; slot < kTradeOrderSlots; ++slot) {
            const TradeOrder o = DecodeTradeOrder(GetTradeOrder(slot));
            if (o.partnerRef != kOrderSlotFree && o.orderKind == offer_kind) slots.push_back(slot);
        }
        // Without a fitting offer the response names a drawn slot, so it is still sent and tests
        // the mismatch.
        if (slots.empty()) return Slot();
        return slots[static_cast<size_t>(Below(static_cast<int>(slots.size())))];
    }

    std::mt19937 random_;
    std::vector<int32_t> colonies_;
    std::vector<int32_t> others_;
};

// One fixture serves all seeds, so the failure count runs across them and the test itself must
// reset the world for each seed.
class TradePropertyTest : public TradeTest {
  protected:
    // Two colonies of each player with random stocks, a friendly village,
    // and a few shipments in use, some of them broken.
    std::vector<int32_t> MakeState(std::mt19937& random) {
        std::vector<int32_t> colonies;
        const int tiles[4][2] = {{10, 10}, {10, 40}, {40, 10}, {40, 60}};
        // The owner is i / 2, which gives the order 0, 0, 1, 1 that the answers rely on. Stocks
        // run from 0 to 199.
        for (int i = 0; i < 4; ++i) {
            Stock stock;
            for (int32_t& s : stock)
                s = static_cast<int32_t>(random() % 200);
            colonies.push_back(
                AddColony(static_cast<uint8_t>(i / 2), tiles[i][0], tiles[i][1], stock)->GetId());
        }
        village_ = AddVillage(12, 12)->GetId();
        game_->SetTileExplored(0, 12, 12);
        for (int i = 0; i < 6; ++i) {
            // Shipment 5 goes to the id 12345 instead of a colony, and shipment 4 carries goods 5,
            // one past the last commodity.
            const int32_t to = i == 5 ? 12345 : colonies[random() % 4];
            const int32_t turns = static_cast<int32_t>(random() % 4);
            const int32_t goods = i == 4 ? 5 : static_cast<int32_t>(random() % 5);
            AddShipment(static_cast<uint8_t>(random() % 10), 0, turns, goods,
                        static_cast<int32_t>(random() % 50), 0, 0, -1, to);
        }
        return colonies;
    }

    // The counter rises on every mismatch, but only the first five are printed, so one broken rule
    // does not flood the output. The seed in the message is enough to draw the same run again.
    void Expect(ledger::Ledger& book, const char* step, uint32_t seed) {
        const std::string why = book.Check(step);
        if (!why.empty() && failures_++ < 5) ADD_FAILURE() << "seed " << seed << ": " << why;
    }

    int32_t village_ = -1;
    int failures_ = 0;
};

TEST_F(TradePropertyTest, TradeChangesTotalsOnlyByTheMotherCountryAndTheNatives) {
    constexpr uint32_t kSeeds = 300;
    constexpr int kTurns = 6;
    for (uint32_t seed = 0; seed < kSeeds; ++seed) {
        // Things, orders, agreements and queued commands left by the previous seed would enter the
        // new ledger's opening totals, so all are emptied before the state is made.
        DeleteListedThings();
        ResetThingTables();
        ResetTradeTables();
        AgreementTable::Clear();
        ClearCommandQueue();
        std::mt19937 random(seed);
        const std::vector<int32_t> colonies = MakeState(random);
        // The wrong colonies include things that exist but are no colony, the village and a store,
        // beside ids such as -1 and 12345.
        CommandDraws draws(seed, colonies, {village_, StoreOf(colonies[0])->GetId(), -1, 0, 12345});
        ledger::Ledger book;
        // The ledger takes its opening totals here, so the state must be complete and no command
        // sent yet.
        book.Start();
        for (int turn = 0; turn < kTurns; ++turn) {
            const int commands = draws.Below(14);
            for (int i = 0; i < commands; ++i) {
                std::vector<uint8_t> record = draws.Next();
                // Appending can already change the agreements, so the snapshot has to come first.
                const ledger::Before before = ledger::Observe();
                // A refused command gives the ledger nothing to expect; if it changed something
                // all the same, the next check finds it.
                if (AppendCommand(record.data()) != 0) continue;
                // The new record is the last in the buffer, so stepping back by its size from the
                // used end finds it.
                const uint8_t* queued = GetCommandBuffer() + GetCommandBytesUsed() - record.size();
                if (GetCommandKind(queued) == kCommandTradeOrder) book.ExpectQueuedOrder(queued);
                if (GetCommandKind(queued) == kCommandGoodsExchange)
                    book.ExpectGoodsExchange(queued);
                if (GetCommandKind(queued) == kCommandAgreementAdd)
                    book.ExpectAddedAgreements(before);
                Expect(book, "a command in mode 1", seed);
            }
            game_->RunCommands(2);
            ClearCommandQueue();
            // The queue is empty by now, so the ledger must drop what it counted for queued orders
            // before the check.
            book.ForgetQueuedOrders();
            Expect(book, "the commands in mode 2", seed);
            // Each trade step follows the same order: snapshot, run, tell the ledger, check. A
            // fresh snapshot per step keeps one step's changes out of the next one's expectation,
            // and the failure names the step.
            ledger::Before before = ledger::Observe();
            DeliverShipments();
            book.ExpectDelivery(before);
            Expect(book, "the delivery", seed);
            before = ledger::Observe();
            AgreementTable::RunTurn();
            book.ExpectAgreements(before);
            Expect(book, "the agreements", seed);
            before = ledger::Observe();
            MatchTradeOrders();
            book.ExpectMarket(before);
            Expect(book, "the market", seed);
            game_->SetProcessedTurn(game_->GetProcessedTurn() + 1);
        }
    }
    // Fails the test on the full count, including mismatches that were not printed.
    EXPECT_EQ(failures_, 0);
}

}  // namespace
}  // namespace vantor
