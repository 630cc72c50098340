/*
 * Checks the diplomacy step through its visible results: queued commands, posted messages and the
 * stored drift weight. The tests build players and relations with the shared fixture, run the
 * planner and read those back. Queues outlive a planner call, so a test that runs it several times
 * either counts the earlier entries in or clears them first.
 */
#include "ai/diplomacy_ai.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "ai/computer_players.hpp"
#include "base/bytes.hpp"
#include "objects/command_queue.hpp"
#include "objects/thing.hpp"
#include "rules/diplomacy.hpp"
#include "rules/diplomacy_test_support.hpp"
#include "rules/proposals.hpp"

namespace vantor {
namespace {

using Items = std::vector<std::pair<int32_t, std::vector<int32_t>>>;

class DiplomacyAiTest : public DiplomacyTest {
  protected:
    // The (index, amount) of every queued command 25 of the player.
    static std::vector<std::pair<int, int>> Payments(int player) {
        std::vector<std::pair<int, int>> found;
        for (const uint8_t* c : QueuedCommands(kCommandPayDemand, player))
            found.emplace_back(LoadU16(c + kPayDemandIndex), LoadU16(c + kPayDemandAmount));
        return found;
    }
    // Player 1 proposes the level to player 0, waiting for an answer.
    static void Proposes(int level) {
        // The proposal lives in the relation from 1 to 0, where later steps reach it through
        // GetRelation(1, 0).
        RelationProposal* proposal = CreateProposal(1, 0);
        proposal->SetLevel(level);
        proposal->SetPhase(kPhaseWaiting);
    }
};

TEST_F(DiplomacyAiTest, AComputerPaysItsDemandsWhileItHasTheGoods) {
    AddPlayers({0}, {0});
    Colony* home = AddColony(0, 10, 10, 35, "Home");
    MotherCountryRelation& mother = GetMotherRelation(0);
    for (const int amount : {20, 10, 10, 5})
        mother.AppendDemand(0, amount);
    // Level 2 is the highest that pays nothing, level 3 the lowest that pays.
    mother.level = 2;
    SetCurrentPlayer(0);
    PlanDiplomacy(0);
    EXPECT_TRUE(Payments(0).empty());
    mother.level = 3;
    PlanDiplomacy(0);
    // 20 and 10 in full, 5 of the third, then an empty colony stops the walk.
    EXPECT_EQ(Payments(0), (std::vector<std::pair<int, int>>{{0, 20}, {1, 10}, {2, 5}}));
    EXPECT_EQ(Gold(home), 0);
    // Payments already queued are skipped, their indices still counted.
    home->GetStore()->amounts[kGold] = 50;
    // The first three demands have payments queued, so even with 50 gold only the fourth is paid;
    // the 5 still lacking on the third are not sent.
    PlanDiplomacy(0);
    EXPECT_EQ(Payments(0).back(), (std::pair<int, int>{3, 5}));
}

TEST_F(DiplomacyAiTest, AHumanPaysOnlyWithTheMotherCountryFlag) {
    AddPlayers({0});
    AddColony(0, 10, 10, 100, "Home");
    // The relation's level is left at its starting value, which has to lie above 2 for the flag to
    // decide the outcome.
    GetMotherRelation(0).AppendDemand(0, 30);
    GetMotherRelation(0).motherFlag = 0;
    PlanDiplomacy(0);
    EXPECT_TRUE(Payments(0).empty());
    GetMotherRelation(0).motherFlag = 1;
    PlanDiplomacy(0);
    EXPECT_EQ(Payments(0), (std::vector<std::pair<int, int>>{{0, 30}}));
}

TEST_F(DiplomacyAiTest, ReceivedProposalsMoveTheDriftWeight) {
    AddPlayers({0, 1});
    Meet(0, 1, 4);
    GetRelation(0, 1).previousLevel = 4;
    GetRelation(0, 1).driftWeight = 95;
    Proposes(6);
    PlanDiplomacy(0);
    // 95 + 10 is cut to 100.
    EXPECT_EQ(GetRelation(0, 1).driftWeight, 100);
    EXPECT_EQ(Queue(0), (Items{{kMessageProposalRaising, {1, 6}}}));
    // Otherwise the raising message would still stand in the queue compared below.
    ClearPostedMessages();
    GetRelation(0, 1).driftWeight = 50;
    GetRelation(1, 0).GetProposal()->SetLevel(3);
    PlanDiplomacy(0);
    // One level below the previous 4 costs 10.
    EXPECT_EQ(GetRelation(0, 1).driftWeight, 40);
    EXPECT_EQ(Queue(0), (Items{{kMessageProposalReceived, {1, 3}}}));
    // Never below 0.
    GetRelation(0, 1).driftWeight = 20;
    GetRelation(1, 0).GetProposal()->SetLevel(0);
    PlanDiplomacy(0);
    // 20 - (4 - 0) * 10 would be -20.
    EXPECT_EQ(GetRelation(0, 1).driftWeight, 0);
}

// A relation met this turn (its level set, its level at the turn's start
// still -1): the weight is set from the proposed level.
TEST_F(DiplomacyAiTest, APreviousLevelOfMinusOneSetsTheWeight) {
    AddPlayers({0, 1});
    Meet(0, 1, 3);
    GetRelation(0, 1).previousLevel = -1;
    GetRelation(0, 1).driftWeight = 90;
    Proposes(5);
    PlanDiplomacy(0);
    // 5 * 10, with the old 90 ignored; adding 10 to it would have given 100.
    EXPECT_EQ(GetRelation(0, 1).driftWeight, 50);
    EXPECT_EQ(Queue(0), (Items{{kMessageProposalReceived, {1, 5}}}));
}

TEST_F(DiplomacyAiTest, AProposalAnsweredFourIsSentAgain) {
    AddPlayers({0, 1});
    Meet(0, 1, 4);
    RelationProposal* own = CreateProposal(0, 1);
    own->SetLevel(6);
    own->SetAnswer(4);
    // The answer 4 alone is not enough: the proposal must also be in the closing phase.
    own->SetPhase(kPhaseClosing);
    SetCurrentPlayer(0);
    PlanCurrentDiplomacy();
    const std::vector<uint8_t*> sent = QueuedCommands(kCommandProposal, 0);
    ASSERT_EQ(sent.size(), 1u);
    // Checks the answer at its raw offset, so a shift of the layout constants fails here.
    EXPECT_EQ(sent[0][18], 2);
    EXPECT_EQ(sent[0][kProposalBytes + kProposalLevel], 6);
    // The handler copied it over the relation's proposal.
    EXPECT_EQ(GetRelation(0, 1).GetProposal()->GetAnswer(), 2);
}

TEST_F(DiplomacyAiTest, FindPlayerShipSkipsTheExcludedOne) {
    AddPlayers({0, 1});
    Unit* scout = Make<Unit>(kKindUnit, 0);
    scout->unitClass = 1;
    // These ships keep the default unitClass, which is the ship class.
    Unit* first = Make<Unit>(kKindUnit, 0);
    Unit* other = Make<Unit>(kKindUnit, 1);
    Unit* second = Make<Unit>(kKindUnit, 0);
    (void)other;
    EXPECT_EQ(FindPlayerShip(0, -1), first);
    EXPECT_EQ(FindPlayerShip(0, first->GetId()), second);
    EXPECT_EQ(FindPlayerShip(2, -1), nullptr);
}

}  // namespace
}  // namespace vantor
