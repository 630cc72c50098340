/*
 * Checks the proposal messages, texts, rows and answer states against agreements put straight into
 * the table, without sending commands, so that a test can set any type and flags it needs. Player
 * 0 is the proposer and player 1 the partner, with one colony each. Expected texts list the string
 * key and then the values of its variables, which shows which variables a type fills.
 */
#include "rules/trade_proposals.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "objects/command_handlers.hpp"
#include "objects/command_queue.hpp"
#include "objects/thing.hpp"
#include "rules/messages.hpp"
#include "rules/trade_agreements.hpp"
#include "rules/trade_test_support.hpp"

namespace vantor {
namespace {

class TradeProposalsTest : public TradeTest {
  protected:
    // The base set-up must run before colonies are added. The partner's 19 Metal is one short of
    // the default amount of 20, which the accept button test relies on.
    void SetUp() override {
        TradeTest::SetUp();
        home_ = AddColony(0, 10, 10, {1000, 100, 100, 100, 100});
        other_ = AddColony(1, 40, 10, {700, 19, 70, 70, 70});
        std::strcpy(other_->name, "Est");
    }

    // By default the agreement is 20 Metal for 5 Crops, and the last two values matter only to an
    // exchange. Ids count up from 101, so each call makes a separate agreement within a test.
    int32_t Add(uint8_t type, uint8_t flags, int16_t amount = 20, uint8_t goods = kMetal,
                int16_t for_amount = 5, uint8_t for_goods = kCrops) {
        TradeAgreement a;
        a.id = ++next_id_;
        a.type = type;
        a.player = 0;
        a.colonyId = home_->GetId();
        a.partnerPlayer = 1;
        a.amount = amount;
        a.goods = goods;
        a.forAmount = for_amount;
        a.forGoods = for_goods;
        a.flags = flags;
        AgreementTable::Add(a);
        return a.id;
    }
    // An unknown id gives a default agreement, not a failure, so pass only ids that Add returned.
    static TradeAgreement ById(int32_t id) {
        TradeAgreement a;
        AgreementTable::GetById(id, &a);
        return a;
    }

    Colony* home_ = nullptr;
    Colony* other_ = nullptr;
    int32_t next_id_ = 100;
};

TEST_F(TradeProposalsTest, MessagesGoToThePartnerWhileWaitingThenToTheProposer) {
    const int32_t waiting = Add(tradeTributeGive, kAgreementAwaiting);
    const int32_t answered = Add(tradeTributeDemand, kAgreementAccepted);
    const int32_t reported = Add(tradeTributeBarter, kAgreementReported);
    Add(tradeMotherSell, 0);
    // Four agreements are looked at but three messages follow: the one with the mother country is
    // counted and gets none.
    EXPECT_EQ(PostTradeProposalMessages(), 4);
    // The queues are listed player by player, each in the order posted.
    const std::vector<PostedMessage>& posted = GetPostedMessages();
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[0].player, 0);
    EXPECT_EQ(posted[0].kind, kMessageTradeAnswered);
    // The message carries the agreement's id as its single number, which is what the row lookup
    // needs.
    EXPECT_EQ(posted[0].ints, std::vector<int32_t>{answered});
    EXPECT_EQ(posted[1].player, 0);
    EXPECT_EQ(posted[1].kind, kMessageTradeReported);
    EXPECT_EQ(posted[1].ints, std::vector<int32_t>{reported});
    EXPECT_EQ(posted[2].player, 1);
    EXPECT_EQ(posted[2].kind, kMessageTradeProposal);
    EXPECT_EQ(posted[2].ints, std::vector<int32_t>{waiting});
}

TEST_F(TradeProposalsTest, ProposalTextsSetTheirVariables) {
    const int32_t gift = Add(tradeTributeGive, kAgreementAccepted);
    const int32_t demand = Add(tradeTributeDemand, 0);
    const int32_t barter = Add(tradeTributeBarter, 0);
    EXPECT_EQ(GetProposalAnswerText(ById(gift)), "TR13(Ada|20|Metal|DD21)");
    EXPECT_EQ(GetProposalAnswerText(ById(demand)), "TR14(Ada|20|Metal)");
    EXPECT_EQ(GetProposalAnswerText(ById(barter)), "TR15(Ada|20|Metal|5|Crops)");
    // The gift text used for a demand shows 0 and an empty name, since a demand does not set "amt"
    // and "commd"; the 20 Metal of the gift formatted earlier must not appear. Without the
    // accepted flag the response is "DD22".
    EXPECT_EQ(FormatProposalText(StringKey("TR13"), ById(demand)), "TR13(Ada|0||DD22)");
    EXPECT_EQ(GetProposalAnswerText(ById(Add(tradeMotherBuy, 0))), "");
}

// The cases cover both sides of each limit: 37100 is the last kind shown and 37101 is not, and the
// same reported exchange is hidden under 37001 but shown under 37002.
TEST_F(TradeProposalsTest, MessageRowsFollowTheKindAndTheFlags) {
    struct Case {
        const char* name;
        uint8_t type;
        uint8_t flags;
        int32_t kind;
        bool shown;
        bool button;
        std::string state;
    };
    const Case cases[] = {
        {"waiting", tradeTributeGive, kAgreementAwaiting, 37000, true, true, ""},
        {"accepted", tradeTributeGive, kAgreementAccepted, 37001, true, true, "CTR7"},
        {"declined", tradeTributeDemand, 0, 37001, true, true, "CTR8"},
        {"reported, asking", tradeTributeGive, kAgreementReported, 37000, false, false, ""},
        {"reported, answered", tradeTributeBarter, kAgreementReported | kAgreementAccepted, 37001,
         false, false, ""},
        {"reported", tradeTributeBarter, kAgreementReported | kAgreementAccepted, 37002, true,
         false, "CTR7"},
        {"a later kind", tradeTributeGive, kAgreementAwaiting, 37100, true, false, ""},
        {"another type", tradeMotherSell, 0, 37001, false, false, ""},
        {"outside the range", tradeTributeGive, 0, 37101, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case adds its own agreement, so flags from one case cannot affect another.
        const int32_t id = Add(c.type, c.flags);
        const TradeProposalRow row = GetTradeProposalRow(c.kind, id);
        EXPECT_EQ(row.shown, c.shown);
        EXPECT_EQ(row.answerButton, c.button);
        EXPECT_EQ(row.state, c.state);
        if (c.shown) {
            EXPECT_EQ(row.agreementId, id);
            // The last character is the type's distance from a gift: 0 for a gift, 1 for a demand,
            // 2 for an exchange.
            EXPECT_EQ(row.text.substr(0, 4), "TRp" + std::to_string(c.type - tradeTributeGive));
        }
    }
    // The cases above use ids 101 to 109, so 999 is in no agreement and the row stays hidden.
    EXPECT_EQ(GetTradeProposalRow(37000, 999).shown, false);
    EXPECT_EQ(GetTradeProposalRow(37000, Add(tradeTributeBarter, kAgreementAwaiting)).text,
              "TRp2(Ada|Bo|20|Metal|5|Crops)");
}

TEST_F(TradeProposalsTest, TheAcceptButtonNeedsWhatTheAnswerHandsOver) {
    // A request for 20 Metal from a colony with 19; a gift can always be
    // accepted; an exchange asks 5 Crops of the partner.
    const int32_t other = other_->GetId();
    EXPECT_FALSE(GetProposalAnswerState(ById(Add(tradeTributeDemand, 4)), other).acceptEnabled);
    // Asking for exactly the 19 held is allowed, so the limit lies between 19 and 20.
    EXPECT_TRUE(GetProposalAnswerState(ById(Add(tradeTributeDemand, 4, 19)), other).acceptEnabled);
    // The 900 Metal comes from the proposer, so the partner's stock of 19 does not matter.
    EXPECT_TRUE(GetProposalAnswerState(ById(Add(tradeTributeGive, 4, 900)), other).acceptEnabled);
    // The exchange gives 1 Metal and asks 71 Crops of a colony with 70; the next one asks 70 and
    // passes.
    EXPECT_FALSE(GetProposalAnswerState(ById(Add(tradeTributeBarter, 4, 1, kMetal, 71)), other)
                     .acceptEnabled);
    const ProposalAnswerState state =
        GetProposalAnswerState(ById(Add(tradeTributeBarter, 4, 1, kMetal, 70)), other);
    EXPECT_TRUE(state.acceptEnabled);
    // Names are padded on the left to six characters, hence two spaces before "Gold" and one
    // before "Metal".
    EXPECT_EQ(state.stockLines, "  Gold: 700\n Metal: 19\n Goods: 70\n Woods: 70\n Crops: 70\n");
    // Without a colony: no lines, the button enabled.
    const ProposalAnswerState none = GetProposalAnswerState(ById(Add(tradeTributeDemand, 4)), -1);
    EXPECT_TRUE(none.acceptEnabled);
    EXPECT_TRUE(none.stockLines.empty());
}

TEST_F(TradeProposalsTest, AnAnsweringPlayerChoosesAmongItsColonies) {
    // Player 0's colony exists as well and must not be listed for player 1.
    std::vector<AnswerColony> colonies = ListAnswerColonies(1);
    ASSERT_EQ(colonies.size(), 1u);
    EXPECT_EQ(colonies[0].id, other_->GetId());
    EXPECT_EQ(colonies[0].name, "Est");
    // Player 3 owns no colony and gets the placeholder entry, whose id -1 gives an answer state
    // without stock lines.
    colonies = ListAnswerColonies(3);
    ASSERT_EQ(colonies.size(), 1u);
    EXPECT_EQ(colonies[0].id, -1);
    EXPECT_EQ(colonies[0].name, "DD19");
}

}  // namespace
}  // namespace vantor
