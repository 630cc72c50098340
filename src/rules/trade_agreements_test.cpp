/*
 * Exercises the agreement table, its byte forms, its command handlers and its end-of-turn pass
 * against a small set of colonies. Tests build a draft record, propose it, then answer, cancel or
 * run turns, and compare stocks, flags, shipments and posted messages. A proposal takes the
 * proposer's first share, if it owes one, from the store at once, so goods gone from a colony are
 * held by the agreement until they ship or come back. A proposal whose command is still queued
 * counts as pending and is withdrawn by a cancel, while an older one needs a cancel command.
 * Refused input shows up in the shared AnomalyCount, which tests compare with a value read just
 * before the call.
 */
#include "rules/trade_agreements.hpp"

#include <gtest/gtest.h>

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
#include "rules/messages.hpp"
#include "rules/trade_proposals.hpp"
#include "rules/trade_test_support.hpp"

namespace vantor {
namespace {

// Player 0 owns home_ and second_, player 1 owns other_. Their stocks differ (metal 100, 10 and
// 70), so a share booked to the wrong colony changes a number some test checks.
class TradeAgreementsTest : public TradeTest {
  protected:
    void SetUp() override {
        // game_ belongs to the base fixture, which therefore has to be set up before the lines
        // below use it.
        TradeTest::SetUp();
        // The trailing 2 is the trade level. The query test derives 2 slots, a limit of 20 metal
        // and a limit of 200 gold from it.
        home_ = AddColony(0, 10, 10, {1000, 100, 100, 100, 100}, 2);
        second_ = AddColony(0, 20, 10, {500, 10, 10, 10, 10});
        other_ = AddColony(1, 40, 10, {700, 70, 70, 70, 70});
        // Gives home_ exactly one friendly village, and with it a native trade capacity of 3 goods
        // or 30 gold a turn. The conversion tests depend on that number.
        village_ = AddVillage(12, 12);
        game_->SetTileExplored(0, 12, 12);
        game_->SetTileExplored(1, 12, 12);
    }

    // An agreement of the home colony, two turns on the way.
    TradeAgreement Draft(uint8_t type, int16_t amount, uint8_t goods, int16_t for_amount = 0,
                         uint8_t for_goods = kGold, uint8_t flags = 0) {
        TradeAgreement a;
        a.type = type;
        a.player = 0;
        a.colonyId = home_->GetId();
        a.partnerPlayer = 1;
        // An internal supply names its receiving colony up front. For the other types the colony
        // stays -1, and in tribute deals the partner's answer fills it in.
        a.partnerColonyId = type == tradeInternal ? second_->GetId() : -1;
        a.amount = amount;
        a.goods = goods;
        a.forAmount = for_amount;
        a.forGoods = for_goods;
        a.flags = flags;
        // The add handler refuses a mother country purchase with 0 turns. With 2, a shipment
        // arrives only after two calls of DeliverShipments.
        a.turns = 2;
        return a;
    }
    // Leaves the command in the queue, so the new agreement is still pending when this returns.
    // The share has already left the store by then.
    int32_t Propose(const TradeAgreement& a) {
        int32_t id = -1;
        EXPECT_EQ(AgreementTable::Propose(a.player, a, &id), 1);
        return id;
    }
    // Proposed in an earlier turn: no longer pending.
    int32_t ProposeEarlier(const TradeAgreement& a) {
        const int32_t id = Propose(a);
        // Emptying the queue ends the pending state only. The record stays in the table and its
        // share stays taken, as if the turn had been sent.
        ClearCommandQueue();
        return id;
    }
    // Calls the handler directly in mode 1, so nothing enters the command queue. The payload after
    // the 4-byte header is the agreement id at 4, the answering colony at 8 and the accept flag at
    // 12.
    static void Answer(int player, int32_t id, int32_t colony, int accept) {
        CommandBuilder builder(kCommandAgreementAnswer, player);
        builder.S32(4, id).S32(8, colony).S32(12, accept);
        ApplyAgreementAnswerCommand(1, builder.data());
    }
    // The issuing player is a parameter so that a test can also send the cancel of a player who
    // did not propose the agreement.
    static void CancelCommand(int player, int32_t id) {
        CommandBuilder builder(kCommandAgreementCancel, player);
        builder.S32(4, id);
        ApplyAgreementCancelCommand(1, builder.data());
    }
    // An unknown id fails the test but still returns a default record, so the checks that follow
    // run on without a crash.
    static TradeAgreement ById(int32_t id) {
        TradeAgreement a;
        EXPECT_EQ(AgreementTable::GetById(id, &a), 1) << id;
        return a;
    }
    // Reads the stock of whichever colony is passed, not just that of home_. The goods number is
    // the index into the stock, with gold at 0 and metal at 1.
    static int32_t Home(int goods, Colony* colony) {
        return StockOf(colony->GetId())[static_cast<size_t>(goods)];
    }

    // These pointers do not own the colonies. The pruning test deletes the things behind second_
    // and other_, after which neither may be followed.
    Colony* home_ = nullptr;
    Colony* second_ = nullptr;
    Colony* other_ = nullptr;
    NativeVillage* village_ = nullptr;
};

// --- the record and chunk FTRD ---

TEST_F(TradeAgreementsTest, TheChunkWritesReadsAndWritesTheSameBytes) {
    // The values are picked to expose mistakes in byte order and sign: the bytes of both ids
    // differ from each other, and the amount received and the turns are negative. Add stores such
    // a record as it is, since the checks on amounts belong to the proposal handler.
    TradeAgreement a = Draft(tradeTributeBarter, 12, kMetal, -3, kCrops, 0x1D);
    a.id = 0x01020304;
    a.status = 7;
    a.partnerColonyId = static_cast<int32_t>(0xFEDCBA98);
    a.turns = -2;
    AgreementTable::Add(a);
    AgreementTable::Add(Draft(tradeInternal, 300, kWoods));
    // A writer without a buffer only counts, so the first Write call yields the size to allocate
    // for the second one.
    ByteWriter counter;
    const int size = AgreementTable::Write(counter);
    // A 4-byte count and two records of 25 bytes make 54.
    ASSERT_EQ(size, 4 + 2 * 25);
    std::vector<uint8_t> first(static_cast<size_t>(size));
    ByteWriter out(first.data(), first.size());
    ASSERT_EQ(AgreementTable::Write(out), size);
    // Emptying the table makes sure that the second set of bytes comes from what Read restored and
    // not from the records added above.
    AgreementTable::Clear();
    ByteReader in(first.data(), first.size());
    ASSERT_EQ(AgreementTable::Read(in), size);
    EXPECT_EQ(AgreementTable::GetCount(), 2);
    EXPECT_EQ(AgreementAt(0).partnerColonyId, static_cast<int32_t>(0xFEDCBA98));
    EXPECT_EQ(AgreementAt(0).forAmount, -3);
    std::vector<uint8_t> second(static_cast<size_t>(size));
    ByteWriter again(second.data(), second.size());
    ASSERT_EQ(AgreementTable::Write(again), size);
    EXPECT_EQ(first, second);
}

// Pins the chunk byte by byte, because a round trip alone would still pass if writer and reader
// changed their layout together. Numbers are stored with the high byte first, so the amount 20
// appears as 00 14.
TEST_F(TradeAgreementsTest, TheChunkHasItsGoldenBytes) {
    TradeAgreement a;
    a.id = 0x01000005;
    a.type = tradeMotherSell;
    a.player = 1;
    a.colonyId = 0x01000002;
    a.status = 0;
    a.partnerPlayer = 0;
    a.partnerColonyId = -1;
    a.amount = 20;
    a.goods = kMetal;
    a.forAmount = 0x0102;
    a.forGoods = kGold;
    a.flags = kAgreementStanding;
    a.turns = 3;
    AgreementTable::Add(a);
    // One record: 4 bytes of count and 25 of data.
    std::vector<uint8_t> bytes(29);
    ByteWriter out(bytes.data(), bytes.size());
    ASSERT_EQ(AgreementTable::Write(out), 29);
    const std::vector<uint8_t> golden = {
        0x00, 0x00, 0x00, 0x01,  // count
        0x01, 0x00, 0x00, 0x05,  // id
        0x01, 0x01,              // type, player
        0x01, 0x00, 0x00, 0x02,  // colony
        0x00, 0x00,              // status, partner player
        0xFF, 0xFF, 0xFF, 0xFF,  // partner colony
        0x00, 0x14, 0x01,        // amount, goods
        0x01, 0x02, 0x00,        // amount received, goods received
        0x01, 0x00, 0x03,        // flags, turns
    };
    EXPECT_EQ(bytes, golden);
    EXPECT_EQ(DescribeAgreement(a),
              "agreement 01000005 type 1 player 1 colony 01000002 partner 0 FFFFFFFF amount 20 "
              "goods 1 for 258 goods 0 flags 01 turns 3 status 0");
    // The command form is the same record, little-endian.
    uint8_t command[25];
    EncodeAgreement(a, command);
    EXPECT_EQ(LoadS32(command), 0x01000005);
    // Offset 19 is the amount received: id 4, type 1, player 1, colony 4, status 1, partner player
    // 1, partner colony 4, amount 2 and goods 1 come before it.
    EXPECT_EQ(LoadS16(command + 19), 0x0102);
    EXPECT_EQ(DecodeAgreement(command).turns, 3);
}

TEST_F(TradeAgreementsTest, TheReaderRefusesABadCount) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
    };
    // Announces one record but is 28 bytes long, where 29 are needed, so the count has to be
    // checked against the bytes that are left.
    std::vector<uint8_t> one_short(4 + 25 - 1, 0);
    one_short[3] = 1;
    // The count is 0x012B, which is 256 + 43 = 299, the most the table takes. One more, 0x012C, is
    // refused although its bytes are all present.
    std::vector<uint8_t> most(4 + 299 * 25, 0);
    most[2] = 0x01;
    most[3] = 0x2B;  // 299
    std::vector<uint8_t> too_many(4 + 300 * 25, 0);
    too_many[2] = 0x01;
    too_many[3] = 0x2C;  // 300
    const Case cases[] = {
        {"empty: no agreements", {}, 0},
        {"a cut count", {0, 0}, -1},
        {"a negative count", {0xFF, 0xFF, 0xFF, 0xFF}, -1},
        {"300 agreements", too_many, -1},
        {"a count beyond the chunk", one_short, -1},
        {"299 agreements", most, 4 + 299 * 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts a record in before each read. The count of 0 afterwards shows that a refused chunk
        // empties the table too and does not leave the old agreements standing.
        AgreementTable::Add(Draft(tradeMotherBuy, 1, kMetal, 10));
        ByteReader in(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(AgreementTable::Read(in), c.result);
        // A result above 4 means that records were read, which happens in the last case alone. The
        // empty chunk gives 0 and the refused ones -1, all with an empty table.
        EXPECT_EQ(AgreementTable::GetCount(), c.result > 4 ? 299 : 0);
    }
}

// --- the table ---

TEST_F(TradeAgreementsTest, TheTableHoldsAtMost299) {
    for (int i = 0; i < kMaxAgreements; ++i) {
        TradeAgreement a = Draft(tradeMotherBuy, 1, kMetal, 10);
        // Distinct ids make the shift visible later: once index 0 is removed, the record with id 2
        // is the first.
        a.id = i + 1;
        ASSERT_EQ(AgreementTable::Add(a), 1);
    }
    // Add and Propose each count one anomaly on a full table. The refused proposal also leaves no
    // command behind and does not take its 10 gold, so the store still holds 1000.
    const uint32_t anomalies = AnomalyCount;
    EXPECT_EQ(AgreementTable::Add(Draft(tradeMotherBuy, 1, kMetal, 10)), 0);
    EXPECT_EQ(AgreementTable::Propose(0, Draft(tradeMotherBuy, 1, kMetal, 10)), 0);
    EXPECT_EQ(AnomalyCount, anomalies + 2);
    EXPECT_EQ(GetCommandBytesUsed(), 0u);
    EXPECT_EQ(Home(kGold, home_), 1000);
    // Removing moves the later records down.
    ASSERT_EQ(AgreementTable::RemoveAt(0), 1);
    EXPECT_EQ(AgreementTable::GetIdAt(0), 2);
    // After the removal 298 records remain at indexes 0 to 297, so index 298 is now just past the
    // end.
    EXPECT_EQ(AgreementTable::RemoveAt(298), 0);
    EXPECT_EQ(AgreementTable::GetIdAt(298), -1);
    TradeAgreement out;
    // A marker value: GetAt with a bad index must leave the caller's record untouched.
    out.id = 77;
    EXPECT_EQ(AgreementTable::GetAt(400, &out), 0);
    EXPECT_EQ(out.id, 77);
}

// --- command 44 ---

TEST_F(TradeAgreementsTest, AProposalPaysItsFirstShareAndAwaitsItsAnswer) {
    TradeAgreement a = Draft(tradeTributeGive, 20, kMetal);
    // Sets every flag bit on purpose. The handler keeps the standing bit, drops the rest and adds
    // the awaiting bit itself, so a proposer cannot mark its own offer as accepted.
    a.flags = 0xFF;
    // A tribute proposal may not choose the partner's colony. The stored record has -1 again, and
    // the partner's answer sets the colony later.
    a.partnerColonyId = other_->GetId();
    const int32_t id = Propose(a);
    EXPECT_EQ(Home(kMetal, home_), 80);
    const TradeAgreement stored = ById(id);
    EXPECT_EQ(stored.flags, kAgreementStanding | kAgreementAwaiting);
    EXPECT_EQ(stored.partnerColonyId, -1);
    EXPECT_EQ(stored.id >> 24, 0);  // an id of the proposer
    EXPECT_TRUE(IsAgreementIdPending(id));
    // A second proposal with a known id is refused.
    std::vector<uint8_t> copy(GetCommandBuffer(), GetCommandBuffer() + kCommandSizeAgreementAdd);
    const uint32_t anomalies = AnomalyCount;
    ApplyAgreementAddCommand(1, copy.data());
    EXPECT_EQ(AnomalyCount, anomalies + 1);
    EXPECT_EQ(AgreementTable::GetCount(), 1);
    EXPECT_EQ(Home(kMetal, home_), 80);
    // Mode 2 does nothing.
    ApplyAgreementAddCommand(2, copy.data());
    EXPECT_EQ(AgreementTable::GetCount(), 1);
}

TEST_F(TradeAgreementsTest, MalformedProposalsAreSkipped) {
    struct Case {
        const char* name;
        std::function<void(TradeAgreement&)> change;
    };
    const int32_t other = other_->GetId();
    const int32_t village = village_->GetId();
    // Each case spoils one thing in an otherwise valid purchase of 10 metal for 100 gold, so a
    // refusal can be traced to that one change. Cases about partners change the type as well,
    // because a purchase does not use those fields.
    const Case cases[] = {
        {"another player's colony", [&](TradeAgreement& a) { a.colonyId = other; }},
        {"a village", [&](TradeAgreement& a) { a.colonyId = village; }},
        {"the record's player", [](TradeAgreement& a) { a.player = 1; }},
        {"type 7", [](TradeAgreement& a) { a.type = 7; }},
        {"goods 5", [](TradeAgreement& a) { a.goods = 5; }},
        {"received goods 5", [](TradeAgreement& a) { a.forGoods = 5; }},
        {"a negative amount", [](TradeAgreement& a) { a.amount = -1; }},
        {"a negative amount received", [](TradeAgreement& a) { a.forAmount = -1; }},
        {"no travel time", [](TradeAgreement& a) { a.turns = 0; }},
        {"id 0", [](TradeAgreement& a) { a.id = 0; }},
        {"the partner itself",
         [](TradeAgreement& a) {
             a.type = tradeTributeGive;
             a.partnerPlayer = 0;
         }},
        {"partner 7",
         [](TradeAgreement& a) {
             a.type = tradeTributeDemand;
             a.partnerPlayer = 7;
         }},
        {"supplying another player's colony",
         [&](TradeAgreement& a) {
             a.type = tradeInternal;
             a.partnerColonyId = other;
         }},
        {"supplying itself",
         [](TradeAgreement& a) {
             a.type = tradeInternal;
             a.partnerColonyId = a.colonyId;
         }},
        {"a first share that cannot be taken", [](TradeAgreement& a) { a.forAmount = 1001; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TradeAgreement a = Draft(tradeMotherBuy, 10, kMetal, 100);
        // The command is built by hand here, without Propose, so it has to bring its own id. The
        // handler refuses id 0.
        a.id = 0x123;
        c.change(a);
        CommandBuilder builder(kCommandAgreementAdd, 0);
        // The agreement record follows the 4-byte command header.
        EncodeAgreement(a, builder.data() + 4);
        const uint32_t anomalies = AnomalyCount;
        ApplyAgreementAddCommand(1, builder.data());
        // Exactly one anomaly per command shows that the handler stops at the first thing it
        // refuses. The stock comparison below shows that it does so before any goods are taken.
        EXPECT_EQ(AnomalyCount, anomalies + 1);
        EXPECT_EQ(AgreementTable::GetCount(), 0);
        EXPECT_EQ(StockOf(home_->GetId()), (Stock{1000, 100, 100, 100, 100}));
    }
    // Propose takes a refused command back out of the buffer.
    EXPECT_EQ(AgreementTable::Propose(0, Draft(tradeMotherBuy, 10, kMetal, 2000)), 0);
    EXPECT_EQ(GetCommandBytesUsed(), 0u);
}

// --- commands 45 and 46 ---

TEST_F(TradeAgreementsTest, ACancelGivesBackWhatTheAgreementStillHolds) {
    const int32_t sale = ProposeEarlier(Draft(tradeMotherSell, 20, kMetal, 100, kGold, 1));
    const int32_t gift = ProposeEarlier(Draft(tradeTributeBarter, 10, kWoods, 5, kCrops));
    EXPECT_EQ(Home(kMetal, home_), 80);
    EXPECT_EQ(Home(kWoods, home_), 90);
    // Accepting the barter takes the partner's side too: 5 crops leave other_, from 70 to 65. The
    // cancel further down therefore has to repay two colonies.
    Answer(1, gift, other_->GetId(), 1);
    EXPECT_EQ(Home(kCrops, other_), 65);
    // Only the proposer cancels.
    const uint32_t anomalies = AnomalyCount;
    // Player 1 did not propose the sale, so the command counts an anomaly and the agreement stays.
    CancelCommand(1, sale);
    EXPECT_EQ(AnomalyCount, anomalies + 1);
    CancelCommand(0, sale);
    CancelCommand(0, gift);
    EXPECT_EQ(AgreementTable::GetCount(), 0);
    EXPECT_EQ(Home(kMetal, home_), 100);
    EXPECT_EQ(Home(kWoods, home_), 100);
    EXPECT_EQ(Home(kCrops, other_), 70);
    // A failed agreement holds nothing.
    const int32_t failed = ProposeEarlier(Draft(tradeMotherSell, 20, kMetal, 100, kGold, 1));
    AgreementTable::SetFlagsAt(AgreementTable::FindIndex(failed), kAgreementFailed, true);
    CancelCommand(0, failed);
    EXPECT_EQ(Home(kMetal, home_), 80);
}

// The steps run in order on one agreement, each starting from the state the step before left. An
// answer may be changed until it is reported, and each new answer first gives back what the
// earlier one took.
TEST_F(TradeAgreementsTest, AnAnswerTakesThePartnersShareOrDeclines) {
    // Has 5 of each good, too little for the 20 metal demanded, so its acceptance has to turn into
    // a decline.
    Colony* far = AddColony(1, 60, 10, {5, 5, 5, 5, 5});
    const int32_t ask = ProposeEarlier(Draft(tradeTributeDemand, 20, kMetal));
    EXPECT_EQ(Home(kMetal, home_), 100);  // a demand's proposer pays nothing
    struct Step {
        const char* name;
        int player;
        int32_t colony;
        int accept;
        // False means that the handler refuses the command: one anomaly is counted and the
        // agreement and both stores stay as they were.
        bool applied;
        uint8_t flags;
        int32_t partner_colony;
        int32_t other_metal;
        int32_t far_metal;
    };
    const int32_t other = other_->GetId();
    // Metal of other_ starts at 70 and is 50 after the acceptance. Accepting again returns 20 and
    // takes 20, so it is still 50. When far accepts with 5 metal, the 20 go back to other_, giving
    // 70, and the agreement is declined with far recorded as the answering colony.
    const Step steps[] = {
        {"not the partner", 0, other, 1, false, kAgreementAwaiting, -1, 70, 5},
        {"a colony of another player", 1, home_->GetId(), 1, false, kAgreementAwaiting, -1, 70, 5},
        {"accepted", 1, other, 1, true, kAgreementAccepted, other, 50, 5},
        {"accepted again", 1, other, 1, true, kAgreementAccepted, other, 50, 5},
        {"a colony short of it: declined", 1, far->GetId(), 1, true, 0, far->GetId(), 70, 5},
        {"accepted without a colony: declined", 1, -1, 1, true, 0, -1, 70, 5},
        {"colony 0 is none", 1, 0, 1, true, 0, -1, 70, 5},
        {"accepted after all", 1, other, 1, true, kAgreementAccepted, other, 50, 5},
        {"declined", 1, other, 0, true, 0, other, 70, 5},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const uint32_t anomalies = AnomalyCount;
        Answer(s.player, ask, s.colony, s.accept);
        EXPECT_EQ(AnomalyCount, anomalies + (s.applied ? 0 : 1));
        const TradeAgreement a = ById(ask);
        EXPECT_EQ(a.flags, s.flags);
        EXPECT_EQ(a.partnerColonyId, s.partner_colony);
        EXPECT_EQ(Home(kMetal, other_), s.other_metal);
        EXPECT_EQ(Home(kMetal, far), s.far_metal);
    }
    // Once the answer was reported, it stands.
    AgreementTable::SetFlagsAt(AgreementTable::FindIndex(ask), kAgreementReported, true);
    const uint32_t anomalies = AnomalyCount;
    Answer(1, ask, other, 1);
    EXPECT_EQ(AnomalyCount, anomalies + 1);
    EXPECT_EQ(Home(kMetal, other_), 70);
}

// Moving the acceptance from other_ to spare repays 20 to other_ (50 back to 70) and takes 20 from
// spare (90 to 70), so only one colony pays at a time.
TEST_F(TradeAgreementsTest, AChangedAnswerGivesTheFirstColonyItsShareBack) {
    Colony* spare = AddColony(1, 50, 10, {90, 90, 90, 90, 90});
    const int32_t ask = ProposeEarlier(Draft(tradeTributeDemand, 20, kMetal));
    Answer(1, ask, other_->GetId(), 1);
    Answer(1, ask, spare->GetId(), 1);
    EXPECT_EQ(Home(kMetal, other_), 70);
    EXPECT_EQ(Home(kMetal, spare), 70);
    EXPECT_EQ(ById(ask).partnerColonyId, spare->GetId());
}

// --- AgreementTable::Cancel ---

TEST_F(TradeAgreementsTest, CancellingAPendingProposalWithdrawsItAtOnce) {
    // Uses Propose and not ProposeEarlier, because withdrawing works through the command still in
    // the queue. The buffer is empty afterwards instead of holding a second command.
    const int32_t id = Propose(Draft(tradeMotherSell, 20, kMetal, 100));
    EXPECT_EQ(Home(kMetal, home_), 80);
    ASSERT_EQ(AgreementTable::Cancel(id), 1);
    EXPECT_EQ(GetCommandBytesUsed(), 0u);
    EXPECT_EQ(AgreementTable::GetCount(), 0);
    EXPECT_EQ(Home(kMetal, home_), 100);
    // A conversion proposed this turn is undone.
    const int32_t conversion = Propose(Draft(tradeNativeTrade, 10, kMetal, 10, kCrops));
    EXPECT_EQ(Home(kCrops, home_), 110);
    ASSERT_EQ(AgreementTable::Cancel(conversion), 1);
    EXPECT_EQ(StockOf(home_->GetId()), (Stock{1000, 100, 100, 100, 100}));
    // This bit marks a colony that has converted in this turn. It has to go with the withdrawn
    // proposal, or CheckTradeDeal would refuse another conversion.
    EXPECT_EQ(home_->turnFlags & 0x80, 0);
    EXPECT_EQ(AgreementTable::Cancel(12345), 0);
}

TEST_F(TradeAgreementsTest, CancellingAnOlderAgreementIssuesCommand45) {
    // The queue is empty after this call, so the first command found in the buffer below is the
    // one that Cancel issued.
    const int32_t id = ProposeEarlier(Draft(tradeMotherSell, 20, kMetal, 100, kGold, 1));
    ASSERT_EQ(AgreementTable::Cancel(id), 1);
    const uint8_t* command = GetCommandBuffer();
    EXPECT_EQ(GetCommandKind(command), kCommandAgreementCancel);
    EXPECT_EQ(GetCommandPlayer(command), 0);
    EXPECT_EQ(LoadS32(command + 4), id);
    EXPECT_EQ(AgreementTable::GetCount(), 0);  // its handler ran in mode 1
    EXPECT_EQ(Home(kMetal, home_), 100);
}

TEST_F(TradeAgreementsTest, AnAnswerIsIssuedForThePartner) {
    const int32_t id = ProposeEarlier(Draft(tradeTributeGive, 5, kMetal));
    // Answer issues its command for the current player, who must be the partner named in the
    // agreement.
    SetCurrentPlayer(1);
    ASSERT_EQ(AgreementTable::Answer(id, other_->GetId(), 1), 1);
    EXPECT_EQ(GetCommandKind(GetCommandBuffer()), kCommandAgreementAnswer);
    EXPECT_EQ(GetCommandPlayer(GetCommandBuffer()), 1);
    EXPECT_EQ(ById(id).flags & kAgreementAccepted, kAgreementAccepted);
    EXPECT_EQ(AgreementTable::Answer(999, other_->GetId(), 1), 0);
}

// --- the end of turn ---

TEST_F(TradeAgreementsTest, AStandingSaleThatCannotPayFailsAndShipsNoMore) {
    // With 35 metal the first share of 20 leaves 15. The turn ships the gold for that share, then
    // cannot take another 20, so the sale fails and the 15 stay in the store.
    home_->GetStore()->amounts[kMetal] = 35;
    ProposeEarlier(Draft(tradeMotherSell, 20, kMetal, 100, kGold, kAgreementStanding));
    EXPECT_EQ(Home(kMetal, home_), 15);
    AgreementTable::RunTurn();
    ASSERT_EQ(Shipments().size(), 1u);
    EXPECT_EQ(Shipments()[0].kind, kShipmentFromMother);
    EXPECT_EQ(Shipments()[0].amount, 100);
    EXPECT_EQ(Shipments()[0].fromPlayer, kMotherCountrySender);
    EXPECT_EQ(Shipments()[0].turnsLeft, 2);
    EXPECT_EQ(AgreementAt(0).flags & kAgreementFailed, kAgreementFailed);
    EXPECT_EQ(Home(kMetal, home_), 15);
    // A failed standing agreement remains in the table for its owner to see, but a further turn
    // sends nothing and takes nothing.
    AgreementTable::RunTurn();
    EXPECT_EQ(Shipments().size(), 1u);
    EXPECT_EQ(AgreementTable::GetCount(), 1);
}

TEST_F(TradeAgreementsTest, AConversionBeyondTheVillagesFailsWithoutTouchingTheStore) {
    // One friendly village: 3 Crops a turn.
    ASSERT_EQ(home_->CountFriendlyVillages(), 1);
    // The proposal converts 4 at once, although one village allows 3 a turn. The capacity is
    // applied when the turn runs, and there the conversion fails as a whole instead of being cut
    // to 3.
    ProposeEarlier(Draft(tradeNativeTrade, 4, kMetal, 4, kCrops, kAgreementStanding));
    EXPECT_EQ(Home(kCrops, home_), 104);
    const Stock before = StockOf(home_->GetId());
    AgreementTable::RunTurn();
    EXPECT_EQ(AgreementAt(0).flags & kAgreementFailed, kAgreementFailed);
    EXPECT_EQ(StockOf(home_->GetId()), before);
    // Within the capacity it converts again each turn.
    AgreementTable::Clear();
    ProposeEarlier(Draft(tradeNativeTrade, 3, kMetal, 3, kCrops, kAgreementStanding));
    AgreementTable::RunTurn();
    EXPECT_EQ(AgreementAt(0).flags & kAgreementFailed, 0);
    EXPECT_EQ(Home(kCrops, home_), 110);
}

TEST_F(TradeAgreementsTest, ABarterWhosePartnerCannotPayFailsAndReturnsTheProposersShare) {
    const int32_t id =
        ProposeEarlier(Draft(tradeTributeBarter, 10, kWoods, 30, kCrops, kAgreementStanding));
    Answer(1, id, other_->GetId(), 1);
    EXPECT_EQ(Home(kCrops, other_), 40);
    // Accepting took 30 of the 70 crops. Lowering the remaining 40 to 20 lets the first exchange
    // ship from goods already held, while the second share of 30 cannot be taken.
    other_->GetStore()->amounts[kCrops] = 20;
    AgreementTable::RunTurn();
    // Shipped once, each way; the next shares: the proposer's taken, the
    // partner's not, so the proposer's comes back.
    EXPECT_EQ(Shipments().size(), 2u);
    EXPECT_EQ(AgreementAt(0).flags & kAgreementFailed, kAgreementFailed);
    EXPECT_EQ(Home(kWoods, home_), 90);
    EXPECT_EQ(Home(kCrops, other_), 20);
}

TEST_F(TradeAgreementsTest, AStandingDemandCostsItsProposerNothing) {
    const int32_t id =
        ProposeEarlier(Draft(tradeTributeDemand, 10, kMetal, 0, kGold, kAgreementStanding));
    Answer(1, id, other_->GetId(), 1);
    // Accepting takes 10 metal and each turn takes 10 more for the next shipment, so other_ goes
    // from 70 to 30 in three turns while 30 have arrived at home_.
    for (int turn = 0; turn < 3; ++turn) {
        AgreementTable::RunTurn();
        // Shipments are two turns on the way, so two deliveries bring in what this turn sent
        // before the next one starts.
        DeliverShipments();
        DeliverShipments();
    }
    EXPECT_EQ(AgreementAt(0).flags & kAgreementFailed, 0);
    EXPECT_EQ(Home(kMetal, home_), 130);
    EXPECT_EQ(Home(kMetal, other_), 30);  // three paid, the fourth held
}

// The first end of turn only marks the offer as unanswered and keeps the 20 metal. The second
// removes it and repays them, so the partner has one full turn in which to answer.
TEST_F(TradeAgreementsTest, AnUnansweredProposalReturnsItsGoodsAtTheSecondEndOfTurn) {
    const int32_t id = ProposeEarlier(Draft(tradeTributeGive, 20, kMetal));
    AgreementTable::RunTurn();
    EXPECT_EQ(ById(id).flags, kAgreementAwaiting | kAgreementUnanswered);
    EXPECT_EQ(Home(kMetal, home_), 80);
    AgreementTable::RunTurn();
    EXPECT_EQ(AgreementTable::GetCount(), 0);
    EXPECT_EQ(Home(kMetal, home_), 100);
    EXPECT_TRUE(Shipments().empty());
}

// The first turn repays the share and marks the agreement as failed and reported. The second
// removes it and must not pay again, which would show as 120 metal.
TEST_F(TradeAgreementsTest, ADeclineGivesTheShareBackOnceAndEnds) {
    const int32_t id =
        ProposeEarlier(Draft(tradeTributeGive, 20, kMetal, 0, kGold, kAgreementStanding));
    Answer(1, id, other_->GetId(), 0);
    AgreementTable::RunTurn();
    EXPECT_EQ(Home(kMetal, home_), 100);
    EXPECT_EQ(ById(id).flags & (kAgreementFailed | kAgreementReported),
              kAgreementFailed | kAgreementReported);
    AgreementTable::RunTurn();
    EXPECT_EQ(AgreementTable::GetCount(), 0);
    EXPECT_EQ(Home(kMetal, home_), 100);
    EXPECT_EQ(Home(kMetal, other_), 70);
    EXPECT_TRUE(Shipments().empty());
}

TEST_F(TradeAgreementsTest, AnAcceptedOneTimeGiftShipsOnceThenEnds) {
    const int32_t id = ProposeEarlier(Draft(tradeTributeGive, 20, kMetal));
    Answer(1, id, other_->GetId(), 1);
    AgreementTable::RunTurn();
    ASSERT_EQ(Shipments().size(), 1u);
    EXPECT_EQ(Shipments()[0].kind, kShipmentAgreement);
    // A shipment carries the id of its agreement in state.
    EXPECT_EQ(Shipments()[0].state, id);
    EXPECT_EQ(Shipments()[0].toColonyId, other_->GetId());
    EXPECT_NE(ById(id).flags & kAgreementReported, 0);
    // A one-time agreement outlives its shipment by one turn, flagged as reported, and is then
    // removed without a refund because its goods have left.
    AgreementTable::RunTurn();
    EXPECT_EQ(AgreementTable::GetCount(), 0);
    EXPECT_EQ(Shipments().size(), 1u);
    EXPECT_EQ(Home(kMetal, home_), 80);
}

TEST_F(TradeAgreementsTest, AShipmentThatCannotLeaveGivesItsShareBack) {
    ProposeEarlier(Draft(tradeInternal, 20, kWoods, 0, kGold, kAgreementStanding));
    // Fills all the shipment slots so that RunTurn finds no room for the supply.
    for (int slot = 0; slot < kShipmentSlots; ++slot)
        AddShipment(kShipmentTransfer, 0, 9, kGold, 1, 0, 0, -1, second_->GetId());
    EXPECT_EQ(Home(kWoods, home_), 80);
    AgreementTable::RunTurn();
    // The share came back in pass 1 and was taken again for the next turn.
    EXPECT_EQ(Home(kWoods, home_), 80);
    // A full shipment table is not the colony's failure to pay, so the standing supply stays
    // active and can try again.
    EXPECT_EQ(AgreementAt(0).flags & kAgreementFailed, 0);
}

TEST_F(TradeAgreementsTest, TheTurnPostsTheProposalMessages) {
    const int32_t waiting = ProposeEarlier(Draft(tradeTributeGive, 5, kMetal));
    const int32_t answered = ProposeEarlier(Draft(tradeTributeGive, 5, kMetal));
    // A sale to the mother country has no partner to inform. It is here to show that it adds no
    // third message.
    ProposeEarlier(Draft(tradeMotherSell, 5, kMetal, 25));
    Answer(1, answered, other_->GetId(), 1);
    // Drops whatever the proposals and the answer posted, so that the list holds only what RunTurn
    // adds.
    ClearPostedMessages();
    AgreementTable::RunTurn();
    // The queues are listed player by player.
    const std::vector<PostedMessage>& posted = GetPostedMessages();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].player, 0);
    EXPECT_EQ(posted[0].kind, kMessageTradeReported);
    EXPECT_EQ(posted[0].ints, std::vector<int32_t>{answered});
    EXPECT_EQ(posted[1].player, 1);
    EXPECT_EQ(posted[1].kind, kMessageTradeProposal);
    EXPECT_EQ(posted[1].ints, std::vector<int32_t>{waiting});
}

// --- pruning, marks, queries ---

TEST_F(TradeAgreementsTest, PruningGivesBackTheSharesOfColoniesStillThere) {
    const int32_t supply = ProposeEarlier(Draft(tradeInternal, 20, kWoods, 0, kGold, 1));
    const int32_t barter = ProposeEarlier(Draft(tradeTributeBarter, 10, kMetal, 5, kCrops, 1));
    Answer(1, barter, other_->GetId(), 1);
    const int32_t keep = ProposeEarlier(Draft(tradeMotherBuy, 1, kMetal, 10, kGold, 1));
    // The store id is copied while the colony still exists. The colony itself is deleted last,
    // because its store and centre ids are read through it.
    const int32_t second_store = second_->storeId;
    DeleteThing(UnregisterThing(second_store));
    DeleteThing(UnregisterThing(second_->centerId));
    DeleteThing(UnregisterThing(second_->GetId()));
    DeleteThing(UnregisterThing(other_->storeId));
    DeleteThing(UnregisterThing(other_->centerId));
    DeleteThing(UnregisterThing(other_->GetId()));
    AgreementTable::Prune();
    EXPECT_EQ(AgreementTable::GetCount(), 1);
    EXPECT_EQ(AgreementTable::GetIdAt(0), keep);
    // The supply's 20 woods return because home_ still exists, although its receiver is gone. The
    // barter returns 10 metal to home_, and the 5 crops of the deleted partner have nowhere to go.
    EXPECT_EQ(Home(kWoods, home_), 100);
    EXPECT_EQ(Home(kMetal, home_), 100);
    EXPECT_LT(AgreementTable::FindIndex(supply), 0);
}

TEST_F(TradeAgreementsTest, ConversionsMarkTheirColonies) {
    ProposeEarlier(Draft(tradeNativeTrade, 1, kMetal, 1, kCrops, 1));
    // Clears the marks first, so that the bit seen below can only come from
    // MarkConvertingColonies.
    home_->turnFlags = 0;
    AgreementTable::MarkConvertingColonies();
    EXPECT_EQ(home_->turnFlags & 0x80, 0x80);
    EXPECT_EQ(second_->turnFlags & 0x80, 0);
}

TEST_F(TradeAgreementsTest, ColonyQueriesCountSlotsAndLimits) {
    // Trade slots: the colony's level 2; a conversion takes no slot.
    ProposeEarlier(Draft(tradeNativeTrade, 1, kMetal, 1, kCrops, 1));
    // Accepted although second_ has no free slot: the add handler does not test slots. That check
    // is made on the draft, in CheckTradeDeal.
    const int32_t supply = ProposeEarlier(Draft(tradeInternal, 5, kWoods, 0, kGold, 1));
    const int32_t home = home_->GetId();
    EXPECT_EQ(AgreementTable::GetColonyCapacity(home), 2);
    EXPECT_EQ(AgreementTable::CountColonyAgreements(home), 1);
    EXPECT_EQ(AgreementTable::GetFreeColonySlots(home), 1);
    EXPECT_EQ(AgreementTable::GetFreeColonySlots(second_->GetId()), 0);
    EXPECT_EQ(AgreementTable::GetColonyLimit(home, kMetal), 20);
    EXPECT_EQ(AgreementTable::GetColonyLimit(home, kGold), 200);
    const uint32_t anomalies = AnomalyCount;
    // Goods 5, and an unknown colony in each of the two queries, give 0 and one anomaly apiece,
    // three in all.
    EXPECT_EQ(AgreementTable::GetColonyLimit(home, 5), 0);
    EXPECT_EQ(AgreementTable::GetColonyLimit(12345, kMetal), 0);
    EXPECT_EQ(AgreementTable::GetColonyCapacity(12345), 0);
    EXPECT_EQ(AnomalyCount, anomalies + 3);
    EXPECT_TRUE(AgreementTable::IsFromColonyById(supply, home));
    EXPECT_FALSE(AgreementTable::IsFromColonyById(supply, second_->GetId()));
    // IsToColony takes a table index, not an id. The supply is at 1 because the conversion was
    // added before it.
    EXPECT_TRUE(AgreementTable::IsToColony(1, second_->GetId()));
    EXPECT_TRUE(AgreementTable::InvolvesColonyById(supply, second_->GetId()));
}

// Follows one gift through its stages. Which colonies it involves depends on the pending state and
// the flags: the proposer's colony while it awaits an answer, the partner's once accepted, and not
// the partner's once reported as a one-time deal.
TEST_F(TradeAgreementsTest, ProposalsInvolveTheirColoniesAsTheyGo) {
    const int32_t id = Propose(Draft(tradeTributeGive, 5, kMetal));
    const int32_t home = home_->GetId();
    const int32_t other = other_->GetId();
    // Pending: from any colony, involving its own.
    EXPECT_TRUE(AgreementTable::IsFromColonyById(id, other));
    EXPECT_TRUE(AgreementTable::InvolvesColonyById(id, home));
    ClearCommandQueue();
    EXPECT_FALSE(AgreementTable::IsFromColonyById(id, home));
    EXPECT_TRUE(AgreementTable::InvolvesColonyById(id, home));  // awaiting
    Answer(1, id, other, 1);
    EXPECT_FALSE(AgreementTable::InvolvesColonyById(id, home));
    EXPECT_TRUE(AgreementTable::InvolvesColonyById(id, other));
    AgreementTable::SetFlagsAt(0, kAgreementReported, true);
    EXPECT_FALSE(AgreementTable::InvolvesColonyById(id, other));
    EXPECT_FALSE(AgreementTable::IsToColony(0, other));
    // With the standing flag the agreement runs on after its report, so IsToColony holds again.
    AgreementTable::SetFlagsAt(0, kAgreementStanding, true);
    EXPECT_TRUE(AgreementTable::IsToColony(0, other));
    EXPECT_TRUE(AgreementTable::IsToColony(0, home));
}

// The first argument is the direction, 1 to take and -1 to give back, and the second is the side,
// 0 for the proposer and 1 for the partner. Each side moves only its own goods: 10 metal for
// home_, 5 crops for other_.
TEST_F(TradeAgreementsTest, TransfersTakeOrGiveTheActingSidesShare) {
    TradeAgreement a = Draft(tradeTributeBarter, 10, kMetal, 5, kCrops);
    a.partnerColonyId = other_->GetId();
    EXPECT_EQ(ApplyAgreementTransfer(1, 0, a), 1);
    EXPECT_EQ(Home(kMetal, home_), 90);
    EXPECT_EQ(ApplyAgreementTransfer(1, 1, a), 1);
    EXPECT_EQ(Home(kCrops, other_), 65);
    EXPECT_EQ(ApplyAgreementTransfer(-1, 1, a), 1);
    EXPECT_EQ(Home(kCrops, other_), 70);
    const uint32_t anomalies = AnomalyCount;
    // Direction 0 is refused as an anomaly.
    EXPECT_EQ(ApplyAgreementTransfer(0, 0, a), 0);
    EXPECT_EQ(AnomalyCount, anomalies + 1);
    // More than the 90 metal left: the call returns 0 and takes nothing, not even the part that is
    // there.
    a.amount = 1000;
    EXPECT_EQ(ApplyAgreementTransfer(1, 0, a), 0);
    EXPECT_EQ(Home(kMetal, home_), 90);
}

}  // namespace
}  // namespace vantor
