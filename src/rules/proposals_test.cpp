/*
 * Exercises the rules for proposals and payments by building raw command bytes, handing them to
 * the handlers and reading back what the relations, colonies, queues and newspaper then hold. Most
 * cases go through the fixture's Send, which applies a proposal at once, and then run
 * UpdateDiplomacy one step at a time, because the outcome depends on the answer and phase a
 * proposal has when a step begins. The payment cases call TakePlayerGoods or the demand handler
 * directly. The last case puts commands into the queue instead, since the search functions look
 * only there.
 */
#include "rules/proposals.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/guard.hpp"
#include "objects/command_handlers.hpp"
#include "objects/command_queue.hpp"
#include "rules/diplomacy.hpp"
#include "rules/diplomacy_test_support.hpp"
#include "rules/diplomacy_turn.hpp"
#include "rules/newspaper.hpp"

namespace vantor {
namespace {

using Items = std::vector<std::pair<int32_t, std::vector<int32_t>>>;

// Players are numbered from 0 and the mother country takes the index just after the last of them,
// so it is 2 in a game of two players and 3 in a game of three.
class ProposalsTest : public DiplomacyTest {
  protected:
    // Two independent players at the level (no drift: their nations sit at
    // the level's own default), neither with a proposal.
    void TwoIndependents(int level) {
        AddPlayers({0, 1});
        GetMotherRelation(0).colonialStatus = kStatusIndependent;
        GetMotherRelation(1).colonialStatus = kStatusIndependent;
        Meet(0, 1, level);
    }
    // The command 19 bytes of a proposal from `from` to `to`.
    static CommandBuilder ProposalCommand(int issuer, int from, int to, int level, int answer,
                                          int phase, int remove = 0) {
        // The issuer is kept apart from the proposer, because the receiver answers by sending the
        // proposer's record back with itself as issuer. ResetFrom runs before the setters so that
        // the fields given here survive the reset.
        CommandBuilder command(kCommandProposal, issuer);
        RelationProposal proposal;
        proposal.ResetFrom(from);
        proposal.SetTarget(to);
        proposal.SetLevel(level);
        proposal.SetAnswer(answer);
        proposal.SetPhase(phase);
        command.U8(kProposalDeleteFlag, static_cast<uint8_t>(remove));
        command.Bytes(kProposalBytes, proposal.bytes, kProposalSize);
        return command;
    }
    // Calls the handler directly and bypasses the command queue, so a proposal sent this way is
    // not seen by FindQueuedProposal or HasQueuedMotherProposal. Cases about the queue use Issue
    // instead.
    static void Send(int issuer, int from, int to, int level, int answer, int phase) {
        CommandBuilder command = ProposalCommand(issuer, from, to, level, answer, phase);
        ApplyProposalCommand(1, command.data());
    }
};

// Levels run from 0 to 8. An out-of-range 12 reads as 8, but 255 must come back as 0 like a
// negative number and not be capped to 8, or a fresh proposal would look like one for the best
// level.
TEST_F(ProposalsTest, TheProposedLevelReadsWithinTheScale) {
    RelationProposal proposal;
    EXPECT_EQ(proposal.GetPhase(), kPhaseNew);
    proposal.SetLevel(-3);
    EXPECT_EQ(proposal.GetLevel(), 0);
    proposal.SetLevel(12);
    EXPECT_EQ(proposal.GetLevel(), 8);
    proposal.SetLevel(255);  // a fresh proposal's level byte
    EXPECT_EQ(proposal.GetLevel(), 0);
}

TEST_F(ProposalsTest, AnAttackDropsTheLevelAStepIntoHostility) {
    // A level of 5 falls straight to 2, while 2 and 1 go down by a single step.
    for (const auto& [from, to] : std::vector<std::pair<int, int>>{{5, 2}, {2, 1}, {1, 0}}) {
        SCOPED_TRACE(from);
        // Each starting level needs a clean table, because the case before it has already changed
        // the level and treaty of the same pair.
        ResetPlayers();
        ClearDiplomacy();
        AddPlayers({0, 0});
        Meet(0, 1, from);
        WorsenRelationOnAttack(0, 1);
        ASSERT_NE(GetRelation(0, 1).GetProposal(), nullptr);
        UpdateDiplomacy();
        EXPECT_EQ(GetRelation(0, 1).level, to);
        EXPECT_EQ(GetRelation(1, 0).level, to);
        // Only the attacker's direction gets the treaty mark, although the level changes in both
        // directions.
        EXPECT_EQ(GetRelation(0, 1).treaty, 1);
        EXPECT_EQ(GetRelation(1, 0).treaty, 0);
        // A proposal that took effect stays attached for one more step, and the second update
        // deletes it.
        UpdateDiplomacy();
        EXPECT_EQ(GetRelation(0, 1).GetProposal(), nullptr);
    }
    // Level 0 is the floor: there is nothing left to lower, so the attack files no proposal.
    ResetPlayers();
    ClearDiplomacy();
    AddPlayers({0, 1});
    Meet(0, 1, 0);
    WorsenRelationOnAttack(0, 1);
    EXPECT_EQ(GetRelation(0, 1).GetProposal(), nullptr);
}

// An attack takes over the attacker's own open proposal instead of adding a second one. The level
// asked for goes from 7 to 2, and the answer is set to accepted, so that the other player has no
// say in it.
TEST_F(ProposalsTest, AnAttackTurnsAPendingFriendlyProposalHostile) {
    TwoIndependents(5);
    Send(0, 0, 1, 7, kAnswerNone, kPhaseNew);
    RelationProposal* friendly = GetRelation(0, 1).GetProposal();
    // Marks a byte that the attack is expected to clear. Without the mark, the later check for 0
    // could pass on a record that was never wiped.
    friendly->bytes[5] = 0x55;  // an item field
    WorsenRelationOnAttack(0, 1);
    // Comparing addresses shows that the same record was rewritten, not deleted and made anew.
    EXPECT_EQ(GetRelation(0, 1).GetProposal(), friendly);
    EXPECT_EQ(friendly->GetLevel(), 2);
    EXPECT_EQ(friendly->GetAnswer(), kAnswerAccepted);
    EXPECT_EQ(friendly->bytes[5], 0);
    UpdateDiplomacy();
    EXPECT_EQ(GetRelation(1, 0).level, 2);
}

// From level 4, player 0 asks for 6 and player 1 for 5. The 6 is dropped and the 5 stays, waiting
// for player 0's answer, so the level is still 4 after the step.
TEST_F(ProposalsTest, WhenBothSidesProposeTheHigherProposalGoes) {
    TwoIndependents(4);
    Send(0, 0, 1, 6, kAnswerNone, kPhaseNew);
    Send(1, 1, 0, 5, kAnswerNone, kPhaseNew);
    UpdateDiplomacy();
    EXPECT_EQ(GetRelation(0, 1).GetProposal(), nullptr);
    ASSERT_NE(GetRelation(1, 0).GetProposal(), nullptr);
    // GetReceivedProposal takes the receiver first: the record hangs on player 1's relation toward
    // player 0, and it is found only while it waits.
    EXPECT_EQ(GetReceivedProposal(0, 1), GetRelation(1, 0).GetProposal());
    EXPECT_EQ(GetRelation(0, 1).level, 4);
}

// How the turn step treats a proposal by its answer and phase.
TEST_F(ProposalsTest, AnswersMoveProposalsThroughTheirPhases) {
    TwoIndependents(4);
    // Sent accepted: it takes effect at the next step, is gone at the one after.
    Send(0, 0, 1, 5, kAnswerAccepted, kPhaseNew);
    UpdateDiplomacy();
    EXPECT_EQ(GetRelation(0, 1).level, 5);
    EXPECT_EQ(GetRelation(0, 1).treaty, 1);
    EXPECT_EQ(GetRelation(1, 0).treaty, 0);
    EXPECT_EQ(GetPlayerState(0)->diplomacyPoints, 10);  // the rise (level 4 scored 0)
    UpdateDiplomacy();
    EXPECT_EQ(GetRelation(0, 1).GetProposal(), nullptr);
    // Already waiting with answer 1 when the step begins: gone, no effect.
    Send(0, 0, 1, 7, kAnswerAccepted, kPhaseWaiting);
    UpdateDiplomacy();
    EXPECT_EQ(GetRelation(0, 1).GetProposal(), nullptr);
    EXPECT_EQ(GetRelation(0, 1).level, 5);
    // Sent without an answer: it waits for one.
    Send(0, 0, 1, 7, kAnswerNone, kPhaseNew);
    UpdateDiplomacy();
    EXPECT_NE(GetReceivedProposal(1, 0), nullptr);
    // A second step without an answer changes nothing: the proposal goes on waiting and does not
    // lapse here.
    UpdateDiplomacy();
    EXPECT_NE(GetReceivedProposal(1, 0), nullptr);
    EXPECT_EQ(GetRelation(0, 1).level, 5);
    // Answered 2: closing at the next step, gone at the one after.
    Send(1, 0, 1, 7, 2, kPhaseWaiting);
    UpdateDiplomacy();
    EXPECT_EQ(GetRelation(0, 1).GetProposal()->GetPhase(), kPhaseClosing);
    EXPECT_EQ(GetRelation(0, 1).level, 5);
    UpdateDiplomacy();
    EXPECT_EQ(GetRelation(0, 1).GetProposal(), nullptr);
    // Answered 3: it takes effect as it closes, with the treaty on both sides.
    Send(0, 0, 1, 7, kAnswerNone, kPhaseNew);
    UpdateDiplomacy();
    // Player 1 issues the answer, but from and to stay 0 and 1, since the command names the
    // proposal by its own direction.
    Send(1, 0, 1, 7, 3, kPhaseWaiting);
    UpdateDiplomacy();
    EXPECT_EQ(GetRelation(0, 1).level, 7);
    EXPECT_EQ(GetRelation(1, 0).treaty, 1);
    // The answer that took effect can still be read as the previous one while the closing proposal
    // exists, which is until the next step.
    EXPECT_EQ(GetRelation(0, 1).GetProposal()->GetPreviousAnswer(), 3);
    UpdateDiplomacy();
    EXPECT_EQ(GetRelation(0, 1).GetProposal(), nullptr);
    // Answered 4: closing and waiting by turns while the answer stays.
    Send(0, 0, 1, 3, kAnswerNone, kPhaseNew);
    UpdateDiplomacy();
    Send(1, 0, 1, 3, 4, kPhaseWaiting);
    // The proposal is waiting when the first update starts, so the phases seen after the updates
    // begin with closing.
    for (const int phase : {kPhaseClosing, kPhaseWaiting, kPhaseClosing, kPhaseWaiting}) {
        UpdateDiplomacy();
        ASSERT_NE(GetRelation(0, 1).GetProposal(), nullptr);
        EXPECT_EQ(GetRelation(0, 1).GetProposal()->GetPhase(), phase);
    }
    // The 7 comes from the proposal accepted before; the one for level 3 never took effect in
    // these four steps.
    EXPECT_EQ(GetRelation(0, 1).level, 7);
}

// Covers two rises with the mother country: one that changes the colonial status and one that
// changes only the level and the flag.
TEST_F(ProposalsTest, ACommonwealthProposalAcceptedByTheMotherCountry) {
    AddPlayers({0, 1});
    GetMotherRelation(0).level = 5;
    GetMotherRelation(0).AppendDemand(0, 26);
    Send(0, 0, 2, kCommonwealthLevel, kAnswerAccepted, kPhaseNew);
    // False although the proposal took effect, because true is kept for proposals between two
    // players.
    EXPECT_FALSE(ResolvePairProposals(0, 2));
    EXPECT_EQ(GetColonialStatus(0), kStatusCommonwealth);
    EXPECT_EQ(GetMotherRelation(0).level, 6);
    EXPECT_EQ(GetMotherOpinion(0), 75);
    // The open demand is cut from 26 to 5 and not cancelled.
    EXPECT_EQ(GetMotherRelation(0).GetDemand(0)->amount, 5);
    EXPECT_EQ(Queue(0).front(), (Items::value_type{kMessageCommonwealth, {}}));
    EXPECT_EQ(News(), (Items{{kNewsCommonwealth, {0}}}));
    // A rise from below 3 to above it sets the mother-country flag.
    GetMotherRelation(1).level = 2;
    // The flag is cleared first so that the update alone can account for the 1 checked below.
    GetMotherRelation(1).motherFlag = 0;
    Send(1, 1, 2, 4, kAnswerAccepted, kPhaseNew);
    UpdateDiplomacy();
    EXPECT_EQ(GetMotherFlag(1), 1);
    // A plain rise from 2 to 4 leaves the colonial status as it was.
    EXPECT_EQ(GetColonialStatus(1), kStatusDependent);
}

// Player 1 is the computer player and owns 10 and 25 gold; player 0 is human and owns 10. Both are
// asked for 30, so the first colony alone is short in either case.
TEST_F(ProposalsTest, PaymentsComeFromTheFirstColonyAndAComputersOthers) {
    AddPlayers({0, 1}, {1});
    Colony* first = AddColony(1, 10, 10, 10, "First");
    Colony* second = AddColony(1, 20, 10, 25, "Second");
    Colony* human = AddColony(0, 30, 10, 10, "Human");
    std::string reason = "kept";
    int64_t stock = -1;
    // Mode 1 looks at the first colony alone, so 10 against 30 fails even though the two colonies
    // hold 35 together. The stock is reported and nothing is taken.
    EXPECT_FALSE(TakePlayerGoods(1, &reason, 1, kGold, 30, &stock));
    EXPECT_EQ(stock, 10);
    EXPECT_EQ(Gold(first), 10);
    // Mode 2 takes all 10 from the first colony and the missing 20 from the second, which keeps 5.
    EXPECT_TRUE(TakePlayerGoods(2, nullptr, 1, kGold, 30, nullptr));
    EXPECT_EQ(Gold(first), 0);
    EXPECT_EQ(Gold(second), 5);
    // A human player's payment fails as a whole, yet the 10 gold that was there is still taken. A
    // caller that needs all or nothing has to check with mode 1 first.
    EXPECT_FALSE(TakePlayerGoods(2, nullptr, 0, kGold, 30, nullptr));
    EXPECT_EQ(Gold(human), 0);
    // A negative amount is a refund: 12 gold goes back into the first colony.
    EXPECT_TRUE(TakePlayerGoods(2, nullptr, 0, kGold, -12, nullptr));
    EXPECT_EQ(Gold(human), 12);
    // No colony: false and the reason untouched.
    reason = "kept";
    // Player 3 has no colony, and this failure writes no text, unlike a shortage.
    EXPECT_FALSE(TakePlayerGoods(1, &reason, 3, kGold, 1, nullptr));
    EXPECT_EQ(reason, "kept");
}

// Taking what is there must not mean taking -40, which would raise the stock to 0 and wipe out the
// debt.
TEST_F(ProposalsTest, ANegativeStockGivesNothing) {
    AddPlayers({0});
    Colony* colony = AddColony(0, 10, 10, -40, "Debtor");
    EXPECT_FALSE(TakePlayerGoods(2, nullptr, 0, kGold, 30, nullptr));
    EXPECT_EQ(Gold(colony), -40);
}

// Command 19 acts only for a proposer and a receiver of the game (the
// receiver may be the mother country) when the issuer is one of them.
TEST_F(ProposalsTest, TheProposalCommandSkipsPairsOutsideTheGame) {
    AddPlayers({0, 1, 2});
    struct Case {
        int issuer, from, to;
    };
    // In order: an issuer who is neither side, a receiver beyond the game, a proposer beyond the
    // game, a proposal to oneself, and index 4, the first one past the mother country at 3.
    for (const Case c :
         {Case{2, 0, 1}, Case{0, 0, 5}, Case{4, 4, 0}, Case{1, 1, 1}, Case{0, 0, 4}}) {
        SCOPED_TRACE(c.issuer * 100 + c.from * 10 + c.to);
        CommandBuilder command = ProposalCommand(c.issuer, c.from, c.to, 5, 0, 1);
        // The counter is global and keeps growing, so only its rise during the call is compared.
        const uint32_t anomalies = AnomalyCount;
        ApplyProposalCommand(1, command.data());
        EXPECT_EQ(AnomalyCount - anomalies, 1u);
    }
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
            if (a != b) {
                EXPECT_EQ(GetRelation(a, b).GetProposal(), nullptr);
            }
        }
    }
    // The receiver answers; the proposer withdraws (its counter kept).
    Send(1, 0, 1, 6, 0, 0);
    EXPECT_NE(GetRelation(0, 1).GetProposal(), nullptr);
    // With three players, index 3 is the mother country, whose proposals hang on a relation of
    // their own.
    Send(0, 0, 3, 1, 1, 1);
    EXPECT_EQ(GetMotherRelation(0).GetProposal()->GetLevel(), 1);
    // An unusual value, so that a reset of the counter by the withdrawal would show.
    GetRelation(0, 1).turnsWithoutProposal = 9;
    CommandBuilder withdraw = ProposalCommand(0, 0, 1, 6, 0, 0, 1);
    ApplyProposalCommand(2, withdraw.data());
    EXPECT_EQ(GetRelation(0, 1).GetProposal(), nullptr);
    EXPECT_EQ(GetRelation(0, 1).turnsWithoutProposal, 9);
}

// 30 is owed and 50 offered, so only 30 leaves the colony and its stock goes from 100 to 70.
// Paying again takes nothing, and the settled demand stays in the chain with amount 0.
TEST_F(ProposalsTest, APaymentLowersTheDebtByAtMostWhatIsOwed) {
    AddPlayers({0});
    Colony* colony = AddColony(0, 10, 10, 100, "Home");
    GetMotherRelation(0).AppendDemand(0, 30);
    CommandBuilder pay(kCommandPayDemand, 0);
    pay.U16(kPayDemandIndex, 0).U16(kPayDemandAmount, 50);
    ApplyPayDemandCommand(1, pay.data());
    EXPECT_EQ(Gold(colony), 70);
    ApplyPayDemandCommand(2, pay.data());
    EXPECT_EQ(GetMotherRelation(0).GetDemand(0)->amount, 0);
    // An index beyond the chain does nothing; a player outside the game is
    // skipped.
    pay.U16(kPayDemandIndex, 3);
    ApplyPayDemandCommand(1, pay.data());
    EXPECT_EQ(Gold(colony), 70);
    CommandBuilder stranger(kCommandPayDemand, 5);
    const uint32_t anomalies = AnomalyCount;
    ApplyPayDemandCommand(1, stranger.data());
    EXPECT_EQ(AnomalyCount - anomalies, 1u);
}

TEST_F(ProposalsTest, QueuedCommandsAreFoundByPairAndIndex) {
    AddPlayers({0, 1});
    AddColony(0, 10, 10, 100, "Home");
    GetMotherRelation(0).AppendDemand(0, 5);
    GetMotherRelation(0).AppendDemand(0, 6);
    CommandBuilder mother = ProposalCommand(0, 0, 2, 4, 1, 1);
    CommandBuilder other = ProposalCommand(0, 0, 1, 6, 0, 1);
    CommandBuilder pay(kCommandPayDemand, 0);
    pay.U16(kPayDemandIndex, 1).U16(kPayDemandAmount, 6);
    EXPECT_FALSE(HasQueuedMotherProposal(0));
    // A queued proposal to another player must not count as one to the mother country.
    Issue(other);
    EXPECT_FALSE(HasQueuedMotherProposal(0));
    Issue(pay);
    Issue(mother);
    EXPECT_TRUE(HasQueuedMotherProposal(0));
    // The payment was queued for index 1, so index 0 finds nothing although both demands exist.
    EXPECT_EQ(FindQueuedDemandPayment(0, 0), nullptr);
    ASSERT_NE(FindQueuedDemandPayment(0, 1), nullptr);
    EXPECT_EQ(FindQueuedProposal(0, 0, 1)[kProposalBytes + kProposalLevel], 6);
    // A command of another turn is not this turn's.
    game_->SetTurn(2);
    EXPECT_FALSE(HasQueuedMotherProposal(0));
}

}  // namespace
}  // namespace vantor
