/*
 * Sets relations, proposals, demands and status directly for three players and checks what the
 * diplomacy screen would then show player 0 and which commands a press would queue. No turn is
 * run: a result is read from the returned value, from the bytes of the queued command or from the
 * colony's gold. Proposals are looked up by their pair after each save, because the edit is only a
 * copy and the queued command holds the saved state. Several tests change the stored relation
 * between two calls to show that the functions read it anew.
 */
#include "rules/diplomacy_screen.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/bytes.hpp"
#include "objects/command_queue.hpp"
#include "rules/diplomacy_test_support.hpp"
#include "rules/proposals.hpp"

namespace vantor {
namespace {

// With players 0, 1 and 2 the player count is 3, so partner 3 in these tests is the mother
// country. Player 0 is the local player throughout.
class DiplomacyScreenTest : public DiplomacyTest {
  protected:
    void SetUp() override {
        DiplomacyTest::SetUp();
        AddPlayers({0, 1, 2});
        SetCurrentPlayer(0);
    }
    static void Independent(int p) { GetMotherRelation(p).colonialStatus = kStatusIndependent; }
    // Counting the commands tells a rewrite in place, where the count stays 1, from a second
    // command.
    static int Queued(int kind) { return static_cast<int>(QueuedCommands(kind, 0).size()); }
};

TEST_F(DiplomacyScreenTest, OnlyIndependentPlayersProposeToEachOther) {
    Meet(0, 1, 4);
    Meet(0, 2, 5);
    // Player 0 is still Dependent, so the mother country closes the list although nobody can be
    // proposed to yet.
    EXPECT_EQ(DiplomacyScreenPartners(0), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(CanProposeTo(0, 1));
    EXPECT_FALSE(CanProposeTo(0, 2));
    Independent(0);
    Independent(2);
    EXPECT_EQ(DiplomacyScreenPartners(0), (std::vector<int>{1, 2}));  // no mother country
    // Player 1 has been met but is still Dependent; one Independent side is not enough.
    EXPECT_FALSE(CanProposeTo(0, 1));
    EXPECT_TRUE(CanProposeTo(0, 2));
    EXPECT_FALSE(CanProposeTo(0, 3));
    // Answering needs a proposal waiting and the local player Independent.
    RelationProposal* waiting = CreateProposal(1, 0);
    // Player 1 made this proposal while Dependent, so the answer depends on the local side's
    // status alone.
    waiting->SetPhase(kPhaseWaiting);
    EXPECT_TRUE(HasProposalFrom(0, 1));
    EXPECT_TRUE(CanAnswerFrom(0, 1));
    // The proposal still waits; the change of status alone takes the answer away.
    GetMotherRelation(0).colonialStatus = kStatusDependent;
    EXPECT_FALSE(CanAnswerFrom(0, 1));
    EXPECT_FALSE(CanSpyFrom(0));
    // The colony holds no gold: owning one is enough for the button, whatever a mission costs.
    AddColony(0, 10, 10, 0, "Home");
    EXPECT_TRUE(CanSpyFrom(0));
}

TEST_F(DiplomacyScreenTest, TheLevelChoiceReachesOneAboveTheCurrentLevel) {
    // Level 8 is the highest and the current one, so no rise is offered and the eight levels below
    // it remain.
    Meet(0, 1, 8);
    ProposalEdit edit = StartProposalTo(0, 1);
    ASSERT_TRUE(HasLevelChoice(edit));
    std::vector<int> enabled;
    for (const LevelChoice& choice : ProposalLevelChoices(edit)) {
        if (choice.enabled) enabled.push_back(choice.level);
    }
    EXPECT_EQ(enabled, (std::vector<int>{7, 6, 5, 4, 3, 2, 1, 0}));
    // The same edit is kept while the relation drops to 2: the choices follow the relation at each
    // call. Level 3 is one above, 2 is the current level, 1 and 0 are falls, and 4 to 8 are out of
    // reach.
    Meet(0, 1, 2);
    enabled.clear();
    for (const LevelChoice& choice : ProposalLevelChoices(edit)) {
        if (choice.enabled) enabled.push_back(choice.level);
    }
    EXPECT_EQ(enabled, (std::vector<int>{3, 1, 0}));
    // The disabled levels stay in the list, so there are nine rows whatever the relation is.
    EXPECT_EQ(ProposalLevelChoices(edit).size(), 9u);
}

TEST_F(DiplomacyScreenTest, SavingSendsFallsAcceptedAndRisesForAnAnswer) {
    Independent(0);
    Independent(1);
    Meet(0, 1, 5);
    ProposalEdit edit = StartProposalTo(0, 1);
    EXPECT_EQ(GetProposalEditorTitle(0, edit), ProposalTitle::kOwnNew);
    // From 5 to 3 is a fall, so the answer passed in as none is stored as accepted.
    ASSERT_EQ(SaveProposal(0, edit, 3, kAnswerNone), 0);
    uint8_t* queued = FindQueuedProposal(0, 0, 1);
    ASSERT_NE(queued, nullptr);
    EXPECT_EQ(queued[kProposalBytes + kProposalAnswer], kAnswerAccepted);
    // Reopening finds the queued command and rewrites it in place.
    ProposalEdit again = StartProposalTo(0, 1);
    EXPECT_EQ(again.copy.GetLevel(), 3);
    // Level 6 is a rise because it is measured against the relation's 5, not against the 3 queued
    // before. The accepted answer therefore turns back into none.
    ASSERT_EQ(SaveProposal(0, again, 6, kAnswerAccepted), 0);
    EXPECT_EQ(Queued(kCommandProposal), 1);
    queued = FindQueuedProposal(0, 0, 1);
    EXPECT_EQ(queued[kProposalBytes + kProposalLevel], 6);
    EXPECT_EQ(queued[kProposalBytes + kProposalAnswer], kAnswerNone);
    ASSERT_EQ(WithdrawProposal(0, again), 0);
    EXPECT_EQ(Queued(kCommandProposal), 0);
    // The edit itself is unchanged, but nothing is queued for its pair any more.
    EXPECT_EQ(WithdrawProposal(0, again), 1);
}

TEST_F(DiplomacyScreenTest, TheAnswerLineByWhoseProposalAndItsPhase) {
    Independent(0);
    Independent(1);
    Meet(0, 1, 4);
    RelationProposal* theirs = CreateProposal(1, 0);
    theirs->SetLevel(6);
    theirs->SetPhase(kPhaseWaiting);
    ProposalEdit answer = StartAnswerTo(0, 1);
    EXPECT_EQ(GetProposalEditorTitle(0, answer), ProposalTitle::kAnswer);
    EXPECT_FALSE(HasLevelChoice(answer));
    EXPECT_TRUE(ShowsAnswerLine(0, answer));
    EXPECT_TRUE(HasAnswerChoice(0, answer));
    EXPECT_EQ(ProposalAnswers(), (std::vector<int>{0, 2, 3}));
    // The level is -1 because an answer has no level choice.
    ASSERT_EQ(SaveProposal(0, answer, -1, 3), 0);
    // The pair stays proposer first, 1 toward 0, while the command's player is 0, who answers.
    uint8_t* queued = FindQueuedProposal(0, 1, 0);
    ASSERT_NE(queued, nullptr);
    EXPECT_EQ(queued[kProposalBytes + kProposalAnswer], 3);
    EXPECT_EQ(GetCommandPlayer(queued), 0);
    // The answer line of an own proposal only while it closes; a choice
    // there only when the answer asks for it again.
    RelationProposal* mine = CreateProposal(0, 1);
    mine->SetPhase(kPhaseWaiting);
    ProposalEdit own = StartProposalTo(0, 1);
    EXPECT_EQ(GetProposalEditorTitle(0, own), ProposalTitle::kOwnWaiting);
    EXPECT_FALSE(ShowsAnswerLine(0, own));
    mine->SetPhase(kPhaseClosing);
    mine->SetAnswer(2);
    // The edit copies the proposal's bytes, so each change made through mine needs a new edit to
    // be seen.
    own = StartProposalTo(0, 1);
    EXPECT_EQ(GetProposalEditorTitle(0, own), ProposalTitle::kOwnClosing);
    EXPECT_TRUE(ShowsAnswerLine(0, own));
    EXPECT_FALSE(HasAnswerChoice(0, own));
    mine->SetAnswer(4);
    own = StartProposalTo(0, 1);
    EXPECT_TRUE(HasAnswerChoice(0, own));
}

TEST_F(DiplomacyScreenTest, TheMotherCountrysProposals) {
    // At level 5 only the fall to 1 is open; 4 and 6 are refused.
    GetMotherRelation(0).level = 5;
    EXPECT_TRUE(MotherProposalEnabled(0, 1));
    EXPECT_FALSE(MotherProposalEnabled(0, 4));
    EXPECT_FALSE(MotherProposalEnabled(0, 6));
    ASSERT_EQ(ProposeToMother(0, 1), 0);
    uint8_t* queued = FindQueuedProposal(0, 0, 3);
    ASSERT_NE(queued, nullptr);
    EXPECT_EQ(queued[kProposalBytes + kProposalLevel], 1);
    EXPECT_EQ(queued[kProposalBytes + kProposalAnswer], kAnswerAccepted);
    EXPECT_EQ(queued[kProposalBytes + kProposalPhase], kPhaseNew);
    // Queued: both stay disabled, however often the screen is built again.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(MotherProposalEnabled(0, 1));
        EXPECT_FALSE(MotherProposalEnabled(0, 4));
    }
    // Level 6 follows the test of independence alone.
    GetMotherRelation(0).level = 2;
    GetMotherRelation(0).independenceSupport = 61;
    EXPECT_TRUE(MotherProposalEnabled(0, 6));
    // Level 5 is none of the mother country's three proposals, so it is refused whatever the
    // relation.
    EXPECT_EQ(ProposeToMother(0, 5), 1);
    ClearCommandQueue();
    // With the queue empty level 4 is open from level 2, so it was the queued proposal that held
    // the button down.
    EXPECT_TRUE(MotherProposalEnabled(0, 4));
    Independent(0);
    EXPECT_FALSE(MotherProposalEnabled(0, 1));
    EXPECT_FALSE(MotherProposalEnabled(0, 4));
}

TEST_F(DiplomacyScreenTest, PayingThenWithdrawingRestoresTheStock) {
    Colony* home = AddColony(0, 10, 10, 100, "Home");
    GetMotherRelation(0).AppendDemand(0, 40);
    GetMotherRelation(0).AppendDemand(0, 90);
    // The gold leaves the colony at once, 100 - 40 = 60, although the demand itself is only paid
    // by the queued command.
    EXPECT_EQ(PayDemandPressed(0, 0), 0);
    EXPECT_EQ(Gold(home), 60);
    const std::vector<DemandRow> rows = MotherDemandRows(0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].paymentQueued);
    EXPECT_FALSE(rows[1].paymentQueued);
    EXPECT_EQ(rows[1].amount, 90);
    // The second is more than the colony holds: nothing queued.
    EXPECT_EQ(PayDemandPressed(0, 1), 2);
    EXPECT_EQ(Gold(home), 60);
    // The second press on the same demand undoes the first: 60 + 40 = 100, and the command is
    // gone.
    EXPECT_EQ(PayDemandPressed(0, 0), 1);
    EXPECT_EQ(Gold(home), 100);
    EXPECT_EQ(Queued(kCommandPayDemand), 0);
    // Only indices 0 and 1 exist; another index changes nothing.
    EXPECT_EQ(PayDemandPressed(0, 5), 2);
}

TEST_F(DiplomacyScreenTest, TheMotherCountryFlagIsOneQueuedCommand) {
    EXPECT_EQ(ShownMotherFlag(0), 1);
    // The record already holds 1, so there is nothing to queue.
    MotherFlagToggled(0, 1);
    EXPECT_EQ(Queued(kCommandMotherFlag), 0);
    MotherFlagToggled(0, 0);
    EXPECT_EQ(Queued(kCommandMotherFlag), 1);
    EXPECT_EQ(ShownMotherFlag(0), 0);
    // The value is back at the record's, yet the queued command stays and is rewritten; the count
    // remains 1.
    MotherFlagToggled(0, 1);
    EXPECT_EQ(Queued(kCommandMotherFlag), 1);
    EXPECT_EQ(ShownMotherFlag(0), 1);
}

}  // namespace
}  // namespace vantor
