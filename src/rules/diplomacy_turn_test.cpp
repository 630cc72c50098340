/*
 * Checks the turn step by setting up a small game with the shared fixture, running UpdateDiplomacy
 * or one of its helpers, and reading back relations, mother-country records, scores and queued
 * messages. PlaceNations sets the distances from which the default levels follow, and AddBuilding
 * supplies what a first contact needs. The fixture starts on turn 1, when no demand falls due, so
 * tests about demands set the turn, append demands or call RaiseMotherDemand themselves.
 */
#include "rules/diplomacy_turn.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "base/guard.hpp"
#include "objects/building.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "rules/diplomacy.hpp"
#include "rules/diplomacy_test_support.hpp"
#include "rules/newspaper.hpp"
#include "rules/players.hpp"
#include "rules/proposals.hpp"

namespace vantor {
namespace {

using Items = std::vector<std::pair<int32_t, std::vector<int32_t>>>;

class DiplomacyTurnTest : public DiplomacyTest {
  protected:
    // Nations 0..5 at the positions, standing still.
    static void PlaceNations(std::vector<double> positions) {
        // Zero velocity keeps the distances fixed however often a test runs the update. The list
        // must not be longer than the table of nations.
        for (size_t k = 0; k < positions.size(); ++k)
            GetNationPositions()[k] = {positions[k], 0.0};
    }
    // A building of the owner in the colony, on the colony's tile.
    Building* AddBuilding(Colony* colony) {
        return Make<Building>(kKindBuilding, colony->owner, colony->MapX(), colony->MapY(),
                              colony->GetId());
    }
};

TEST_F(DiplomacyTurnTest, PlayersMeetWhereOneHasExploredTheOthersBuilding) {
    AddPlayers({0, 0, 1});
    PlaceNations({10, 95, 0, 0, 0, 0});
    // Player 0 owns the only building, so players 1 and 2 each meet player 0 but not one another.
    Colony* colony = AddColony(0, 40, 30, 0, "Westhaven");
    AddBuilding(colony);
    game_->SetTileExplored(1, 40, 30);
    game_->SetTileExplored(2, 40, 30);
    UpdateDiplomacy();
    // The same nation: level 8 at once; nations 85 apart: level 0.
    EXPECT_EQ(GetRelation(0, 1).level, 8);
    EXPECT_EQ(GetRelation(1, 0).level, 8);
    EXPECT_EQ(GetRelation(0, 2).level, 0);
    EXPECT_EQ(GetRelation(0, 1).driftWeight, 90);
    EXPECT_EQ(GetRelation(2, 0).driftWeight, 50);
    EXPECT_EQ(GetRelation(1, 2).level, -1);
    const auto& posted = GetPostedMessages();
    ASSERT_GE(posted.size(), 4u);
    EXPECT_EQ(posted[0].kind, kMessageContact);
    // The integers are partner, level and discoverer: player 0 is told that it met player 1 at
    // level 8 and that player 1 made the discovery.
    EXPECT_EQ(posted[0].ints, (std::vector<int32_t>{1, 8, 1}));
    EXPECT_EQ(posted[0].texts, std::vector<std::string>{"Westhaven"});
    EXPECT_EQ(posted[1].ints, (std::vector<int32_t>{2, 0, 2}));
    EXPECT_EQ(Queue(1), (Items{{kMessageContact, {0, 8, 1}}}));
    EXPECT_EQ(Queue(2), (Items{{kMessageContact, {0, 0, 2}}}));
}

// The mother country explores nothing: a mother-country record read as not
// met finds no contact, whoever holds the explored bit of the slot numbered
// like it; only the mother country's own rule moves its level.
TEST_F(DiplomacyTurnTest, TheContactStepRunsOnlyBetweenPlayers) {
    AddPlayers({0, 1});
    Colony* colony = AddColony(0, 40, 30, 0, "Westhaven");
    AddBuilding(colony);
    // With two players the mother country has index 2, so this bit would produce a contact if the
    // step ever looked it up.
    game_->SetTileExplored(2, 40, 30);
    GetMotherRelation(0).level = -1;
    const uint32_t anomalies = AnomalyCount;
    UpdateDiplomacy();
    EXPECT_EQ(AnomalyCount, anomalies);
    // With an opinion of 90 the formula gives (-20 + 90) / 30, or 2, but a rise is held to one
    // step, from -1 to 0. The 2 in the message is the mother country's index.
    EXPECT_EQ(GetMotherRelation(0).level, 0);
    EXPECT_EQ(Queue(0), (Items{{kMessageMotherLevel, {2, 0}}}));
}

TEST_F(DiplomacyTurnTest, ATreatyHeldAgainstTheDriftCostsTheMothersOpinion) {
    AddPlayers({0, 1, 2});
    PlaceNations({10, 30, 90, 0, 0, 0});  // 0 and 1: default 5
    Meet(0, 1, 7);
    GetRelation(0, 1).treaty = 1;
    GetRelation(1, 0).treaty = 1;
    // Switching off one direction holds the level at 7, since the drift needs both.
    GetRelation(1, 0).SetDriftEnabled(0);
    GetMotherRelation(1).colonialStatus = kStatusCommonwealth;
    for (int turn = 0; turn < 2; ++turn) {
        UpdateDiplomacy();
        EXPECT_EQ(GetRelation(0, 1).level, 7);
        // Being two levels off the default costs 5 points a level, or 2 for the Commonwealth, and
        // a penalized turn brings no recovery.
        EXPECT_EQ(GetMotherOpinion(0), 90 - 10 * (turn + 1));
        EXPECT_EQ(GetMotherOpinion(1), 90 - 4 * (turn + 1));
    }
    EXPECT_EQ(GetMotherOpinion(2), 90);
}

// Three updates are needed: 7 to 6, 6 to 5, and a last one that finds the level at the default and
// clears the treaty without a drift message.
TEST_F(DiplomacyTurnTest, WithTheDriftOnATreatyLevelWalksToTheDefault) {
    AddPlayers({0, 1});
    PlaceNations({10, 30, 0, 0, 0, 0});
    Meet(0, 1, 7);
    GetRelation(0, 1).treaty = 1;
    GetRelation(1, 0).treaty = 1;
    UpdateDiplomacy();
    EXPECT_EQ(GetRelation(0, 1).level, 6);
    EXPECT_EQ(GetRelation(0, 1).treaty, 1);
    EXPECT_EQ(Queue(0).back(),
              (std::pair<int32_t, std::vector<int32_t>>{kMessageDrift, {1, 6, 0}}));
    ClearPostedMessages();
    UpdateDiplomacy();
    EXPECT_EQ(GetRelation(1, 0).level, 5);
    EXPECT_EQ(GetRelation(1, 0).treaty, 1);
    // The second step's drift message has to be gone before the third update, or the loop below
    // would find it.
    ClearPostedMessages();
    UpdateDiplomacy();
    EXPECT_EQ(GetRelation(0, 1).level, 5);
    EXPECT_EQ(GetRelation(0, 1).treaty, 0);
    EXPECT_EQ(GetRelation(1, 0).treaty, 0);
    for (const auto& [kind, ints] : Queue(0))
        EXPECT_NE(kind, kMessageDrift);
}

// Player 0 has an open demand and loses 4 points. Player 1 has none and would gain 10, but stops
// at 90.
TEST_F(DiplomacyTurnTest, DemandsCostOpinionAndPeaceRestoresIt) {
    AddPlayers({0, 1});
    GetMotherRelation(0).opinion = 50;
    GetMotherRelation(1).opinion = 85;
    GetMotherRelation(0).AppendDemand(0, 10);
    UpdateDiplomacy();
    EXPECT_EQ(GetMotherOpinion(0), 46);
    EXPECT_EQ(GetMotherOpinion(1), 90);
}

// Level 8 with opinion 0 gives 160 / 30, a fall to 5 in one go. Level 2 with opinion 90 gives 130
// / 30, or 4, but the rise is held to 3.
TEST_F(DiplomacyTurnTest, TheMothersLevelFallsAtOnceAndRisesAStepATurn) {
    AddPlayers({0});
    MotherCountryRelation& mother = GetMotherRelation(0);
    mother.level = 8;
    mother.opinion = 0;
    AdjustMotherLevel(mother);
    EXPECT_EQ(mother.level, 5);
    mother.level = 2;
    mother.opinion = 90;
    AdjustMotherLevel(mother);
    EXPECT_EQ(mother.level, 3);
    EXPECT_EQ(Queue(0), (Items{{kMessageMotherLevel, {1, 5}}, {kMessageMotherLevel, {1, 3}}}));
}

TEST_F(DiplomacyTurnTest, DemandsComeEveryThirdTurnThenEverySecond) {
    AddPlayers({0});
    AddColony(0, 20, 20, 0, "Home")->labor = 1000;
    // The turns lie on both sides of the changes after 50 and 100. Turn 51 is a multiple of 3, yet
    // raises nothing because the cycle is 2 by then.
    for (const auto& [turn, demanded] : std::vector<std::pair<int, bool>>{
             {3, true}, {4, false}, {6, true}, {51, false}, {52, true}, {101, true}}) {
        SCOPED_TRACE(turn);
        game_->SetTurn(turn);
        GetMotherRelation(0).FreeDemands();
        UpdateDiplomacy();
        EXPECT_EQ(GetMotherRelation(0).CountDemands(), demanded ? 1 : 0);
    }
}

TEST_F(DiplomacyTurnTest, ADemandScalesWithLaborDifficultyAndStatus) {
    AddPlayers({0, 1}, {1});
    AddColony(0, 20, 20, 0, "Home")->labor = 1000;
    AddColony(1, 30, 20, 0, "Other")->labor = 1000;
    // Difficulty 2 means 100 percent, so 5 * 1000 / 400 stays 12, and the Commonwealth's fifth of
    // it is 2.
    GetGameSettings().difficulty = 2;
    RaiseMotherDemand(0, 5);
    EXPECT_EQ(GetMotherRelation(0).GetDemand(0)->amount, 12);
    GetMotherRelation(0).colonialStatus = kStatusCommonwealth;
    RaiseMotherDemand(0, 5);
    EXPECT_EQ(GetMotherRelation(0).GetDemand(1)->amount, 2);
    // A computer player pays no difficulty; a small colony at least 5.
    GetGameSettings().difficulty = 0;
    // At difficulty 0 a human's 62 would shrink to 37, so the full amount shows that the factor is
    // skipped for a computer player.
    RaiseMotherDemand(1, 25);
    EXPECT_EQ(GetMotherRelation(1).GetDemand(0)->amount, 62);
    EXPECT_EQ(Queue(0), (Items{{kMessageDemand, {12, 0}}, {kMessageDemand, {2, 0}}}));
    // No labor: no demand.
    ResetPlayers();
    AddPlayers({0, 0, 0});
    RaiseMotherDemand(2, 5);
    EXPECT_EQ(GetMotherRelation(2).CountDemands(), 0);
}

TEST_F(DiplomacyTurnTest, ElevenDemandsBecomeTenAndTheSumsSaturate) {
    AddPlayers({0});
    MotherCountryRelation& mother = GetMotherRelation(0);
    for (int i = 0; i < 11; ++i)
        mother.AppendDemand(0, 10);
    // This one is dropped before the limit is checked. Eleven remain, and the oldest is folded
    // into the next: 10 + 10 = 20.
    mother.AppendDemand(0, 0);
    UpdateDiplomacy();
    ASSERT_EQ(mother.CountDemands(), 10);
    EXPECT_EQ(mother.GetDemand(0)->amount, 20);
    EXPECT_EQ(mother.GetDemand(9)->amount, 10);
    mother.FreeDemands();
    mother.AppendDemand(0, 65000);
    for (int i = 0; i < 10; ++i)
        mother.AppendDemand(0, 60000);
    // Folding 65000 into 60000 would give 125000, more than 16 bits hold, so the amount stops at
    // 65535.
    UpdateDiplomacy();
    EXPECT_EQ(mother.GetDemand(0)->amount, 65535);
}

TEST_F(DiplomacyTurnTest, NationsBounceAtTheEndsOfTheScaleAndMakeNews) {
    AddPlayers({0, 1, 5, 2});
    PlaceNations({10, 74, 20, 99.5, 0, 0});
    // Nation 0 moves from 10 to 74, exactly onto nation 1, while nation 3 passes 100 and nation 4
    // drops below 0.
    GetNationPositions()[0].velocity = 64.0;
    GetNationPositions()[3].velocity = 1.5;
    GetNationPositions()[4].velocity = -0.5;
    UpdateMotherCountries();
    EXPECT_EQ(GetNationPositions()[3].position, 100.0);
    EXPECT_EQ(GetNationPositions()[3].velocity, -1.5);
    EXPECT_EQ(GetNationPositions()[4].position, 0.0);
    EXPECT_EQ(GetNationPositions()[4].velocity, 0.5);
    // 0 and 1 went from 64 apart (level 1) to 0 apart (8): two items. Nation
    // 3 and 4 have no player; nation 5 makes no news.
    EXPECT_EQ(News(), (Items{{kNewsNationsCloser, {0, 1, 8}}, {kNewsNationsAllied, {0, 1}}}));
}

TEST_F(DiplomacyTurnTest, SupportForIndependenceSaturatesAndFreesTheColony) {
    AddPlayers({0, 1, 2}, {2});
    Meet(0, 1, 7);
    // A dependent colony's limit is 100, so 60 changes nothing yet. Taking away 100 then stops at
    // 0 instead of wrapping round.
    AddIndependenceSupport(0, 60);
    EXPECT_EQ(GetColonialStatus(0), kStatusDependent);
    AddIndependenceSupport(0, -100);
    EXPECT_EQ(GetMotherRelation(0).independenceSupport, 0);
    AddIndependenceSupport(0, 101);
    EXPECT_EQ(GetColonialStatus(0), kStatusIndependent);
    EXPECT_EQ(GetMotherRelation(0).level, 4);
    EXPECT_EQ(GetRelation(1, 0).level, 4);
    EXPECT_FALSE(GetRelation(0, 1).IsDriftEnabled());
    EXPECT_FALSE(GetRelation(0, 2).IsDriftEnabled());  // unmet: the drift is cleared too
    EXPECT_EQ(GetRelation(0, 2).level, -1);
    EXPECT_EQ(Queue(0), (Items{{kMessageIndependence, {}}}));
    EXPECT_EQ(News(), (Items{{kNewsIndependence, {0}}}));
    AddIndependenceSupport(0, 70000);
    EXPECT_EQ(GetMotherRelation(0).independenceSupport, 65535);
    // A Commonwealth goes above 60; a computer player keeps its drift.
    GetMotherRelation(2).colonialStatus = kStatusCommonwealth;
    AddIndependenceSupport(2, 61);
    EXPECT_EQ(GetColonialStatus(2), kStatusIndependent);
    EXPECT_TRUE(GetRelation(2, 0).IsDriftEnabled());
}

TEST_F(DiplomacyTurnTest, ACommonwealthGainsItsScoreItemOnce) {
    AddPlayers({0, 1});
    // Slot 0 is taken by key 3, so the search passes it and fills slot 1.
    SetPlayerAbility(0, 0, 3, 7);
    GetMotherRelation(0).AppendDemand(0, 52);
    GrantCommonwealth(0);
    EXPECT_EQ(GetColonialStatus(0), kStatusCommonwealth);
    EXPECT_EQ(GetMotherOpinion(0), 70);
    EXPECT_EQ(GetMotherRelation(0).GetDemand(0)->amount, 10);
    EXPECT_EQ(GetPlayerState(0)->abilityKeys[1], 13);
    EXPECT_EQ(GetPlayerState(0)->abilityValues[1], 500);
    // Key 11 before any free slot: nothing added.
    SetPlayerAbility(1, 0, 11, 1000);
    GrantCommonwealth(1);
    EXPECT_EQ(GetPlayerState(1)->abilityKeys[1], 0);
}

TEST_F(DiplomacyTurnTest, RelationsScoreByStatus) {
    AddPlayers({0, 1, 2});
    Meet(0, 1, 8);
    Meet(0, 2, 1);
    GetMotherRelation(0).colonialStatus = kStatusIndependent;
    GetMotherRelation(1).level = 7;
    GetMotherRelation(2).level = 0;
    // Scores are added before the mother countries move their levels, so level 7 gives player 1
    // its 8 points and level 0 gives player 2 its -15.
    UpdateDiplomacy();
    // Player 0 independent: its relations to players (10 and -10); the
    // others their relation to the mother country.
    EXPECT_EQ(GetPlayerState(0)->diplomacyPoints, 0);
    EXPECT_EQ(GetPlayerState(1)->diplomacyPoints, 8);
    EXPECT_EQ(GetPlayerState(2)->diplomacyPoints, -15);
    // Four levels down cost 140. Going from -1 to 8 then counts as nine levels up, worth 90, which
    // leaves -50.
    ScoreLevelChange(0, 5, 1);
    EXPECT_EQ(GetPlayerState(0)->diplomacyPoints, -140);
    ScoreLevelChange(0, -1, 8);
    EXPECT_EQ(GetPlayerState(0)->diplomacyPoints, -50);
    // Player 1 is still dependent, so a change of level leaves its score alone.
    ScoreLevelChange(1, 8, 0);
    EXPECT_EQ(GetPlayerState(1)->diplomacyPoints, 8);
    EXPECT_EQ(LevelFallPenalty(9), -440);
}

}  // namespace
}  // namespace vantor
