/*
 * Checks the score arithmetic, the awards, the choice of the leader and the end of the game
 * against hand-computed numbers. The settings, player records, landmark table and game flags are
 * shared by the whole test program, so the fixture clears them before each case and puts them back
 * afterwards. Cases fill the records directly, and because scores are computed on demand, a
 * changed record shows in the next call without any refresh.
 */
#include "rules/scoring.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "objects/game_data.hpp"
#include "objects/landmarks.hpp"
#include "objects/thing_test_support.hpp"
#include "rules/game_header.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

class ScoringTest : public GameDataThingTest {
  protected:
    void SetUp() override {
        GameDataThingTest::SetUp();
        // Saved before the defaults are written, so that TearDown can restore what other tests
        // expect.
        saved_settings_ = GetGameSettings();
        GetGameSettings() = GameSettings{};
        ResetPlayers();
        // A count of 0 empties the table, so that no landmark award slips into the totals.
        GetLandmarkTable()->count = 0;
        game_ = GetGameData();
        game_->SetGameOver(0);
        game_->SetProcessedTurn(0);
    }
    void TearDown() override {
        ResetPlayers();
        GetLandmarkTable()->count = 0;
        game_->SetGameOver(0);
        game_->SetProcessedTurn(0);
        GetGameSettings() = saved_settings_;
        GameDataThingTest::TearDown();
    }

    // A player taking part (controller type) with only colony points.
    void AddPlayer(int slot, int controller, int32_t colony_points) {
        // Only colony points are set and the bonus stays 0, so the score equals the given points.
        SetPlayerNationType(slot, 1);
        GetPlayerTable().entries[slot].controllerType = static_cast<uint8_t>(controller);
        GetPlayerState(slot)->colonyPoints = colony_points;
    }

    // Appends a landmark whose tiles run to the right from the given one: six tiles from 30,30
    // cover x 30 to 35.
    void AddLandmark(uint8_t type, uint8_t discoverer, int tiles, int x, int y) {
        LandmarkTable* table = GetLandmarkTable();
        Landmark& record = table->records[table->count++];
        record = Landmark{};
        record.type = type;
        record.discoverer = discoverer;
        record.tileCount = tiles;
        for (int i = 0; i < tiles; ++i) {
            record.tileX[i] = static_cast<uint8_t>(x + i);
            record.tileY[i] = static_cast<uint8_t>(y);
        }
    }

    GameData* game_ = nullptr;
    GameSettings saved_settings_;
};

TEST_F(ScoringTest, RowsTakeTheirBonusPercentages) {
    SetPlayerNationType(0, 1);
    PlayerState* state = GetPlayerState(0);
    state->colonyPoints = 1000;
    state->explorationPoints = 1234;
    state->battlePoints = 50;
    state->diplomacyPoints = -30;
    // Stored in the order colony, exploration, battle, diplomacy.
    state->bonusPercents[0] = 20;
    state->bonusPercents[1] = -10;
    state->bonusPercents[2] = 15;
    state->bonusPercents[3] = 50;
    state->timeBonusPoints = -7;
    const ScoreBreakdown score = ComputeScoreBreakdown(0);
    EXPECT_EQ(score.rowBase[0], 1000);
    EXPECT_EQ(score.rowValue[0], 1200);
    EXPECT_EQ(score.rowBonus[1], 15);
    EXPECT_EQ(score.rowValue[1], 57);  // 50 + 750 / 100
    // A positive percentage enlarges a negative base too: -30 at 50 percent becomes -45.
    EXPECT_EQ(score.rowValue[2], -45);
    EXPECT_EQ(score.rowBase[3], 123);
    EXPECT_EQ(score.rowBonus[3], -10);
    EXPECT_EQ(score.rowValue[3], 111);  // 123 - 1230 / 100
    EXPECT_EQ(score.timeBonus, -7);
    EXPECT_EQ(score.peakAward + score.riverAward, 0);
    for (bool has : score.hasAbility)
        EXPECT_FALSE(has);  // no ability: nothing from them
    EXPECT_EQ(score.total, 1200 + 57 - 45 + 111 - 7);
    EXPECT_EQ(ComputePlayerScore(0), score.total);
    EXPECT_EQ(game_->GetPlayerScore(0), score.total);
    // Slots on either side of the valid range score 0 and do not fail.
    EXPECT_EQ(ComputePlayerScore(7), 0);
    EXPECT_EQ(ComputePlayerScore(-1), 0);
}

TEST_F(ScoringTest, LandmarkAwardsAndAbilitiesAddUp) {
    SetPlayerNationType(0, 1);
    SetPlayerNationType(1, 1);
    // Player 0's peak stands at 40 against 30 for player 1's, and its river has six tiles against
    // four, so both awards go to player 0.
    game_->SetTileHeight(30, 10, 10);
    game_->SetTileHeight(40, 20, 10);
    AddLandmark(kLandmarkPeak, 1, 1, 10, 10);
    AddLandmark(kLandmarkPeak, 0, 1, 20, 10);  // the highest
    AddLandmark(kLandmarkRiver, 0, 6, 30, 30);
    AddLandmark(kLandmarkRiver, 1, 4, 30, 40);
    SetPlayerAbility(0, 3, 13, 25);
    SetPlayerAbility(0, 1, 3, 40);
    SetPlayerAbility(0, 2, 3, 1000);  // a second slot of the same key
    const ScoreBreakdown score = ComputeScoreBreakdown(0);
    EXPECT_EQ(score.peakAward, 200);
    EXPECT_EQ(score.riverAward, 200);
    EXPECT_TRUE(score.hasAbility[3]);
    // The key sits in slots 1 and 2 with 40 and 1000; only the lower slot counts, and the values
    // are not added.
    EXPECT_EQ(score.abilityValues[3], 40);
    EXPECT_TRUE(score.hasAbility[13]);
    EXPECT_EQ(score.abilityValues[13], 25);
    EXPECT_EQ(score.total, 400 + 40 + 25);
    // Discovering a landmark is not enough: player 1 found a peak and a river, but neither holds
    // the record.
    EXPECT_EQ(ComputePlayerScore(1), 0);
}

TEST_F(ScoringTest, LeaderIsTheBestPlayerTakingPart) {
    EXPECT_EQ(FindLeadingPlayer(), -1);
    AddPlayer(0, 1, 9000);  // controller 1: not taking part
    AddPlayer(1, kControllerComputer, 300);
    AddPlayer(2, kControllerHuman, 500);
    AddPlayer(3, kControllerHuman, 500);
    EXPECT_EQ(FindLeadingPlayer(), 2);  // ties go to the lower slot
    // One point more than the tie is enough to move the lead to the higher slot.
    GetPlayerState(3)->colonyPoints = 501;
    EXPECT_EQ(FindLeadingPlayer(), 3);
}

TEST_F(ScoringTest, GameEndsPastTheTurnLimitOrTheTargetScore) {
    AddPlayer(0, kControllerHuman, 0);
    AddPlayer(1, kControllerComputer, 0);
    struct Case {
        int32_t limit;
        int32_t target;
        int processed;
        int32_t best;
        int over;
    };
    // The cases sit on both sides of each limit: turn 100 against 101 and score 5000 against 5001.
    // With both settings at 0 nothing ends the game, and in the last case the score alone ends it
    // at turn 50 of 100.
    const Case cases[] = {
        {100, 0, 100, 0, 0},     {100, 0, 101, 0, 1},      {0, 5000, 900, 5000, 0},
        {0, 5000, 900, 5001, 1}, {0, 0, 30000, 900000, 0}, {100, 5000, 50, 6000, 1},
    };
    for (const Case& c : cases) {
        // CheckGameEnd leaves a set flag alone, so a flag from the case before would spoil the
        // check of IsGameOver.
        game_->SetGameOver(0);
        GetGameSettings().turn_limit = c.limit;
        GetGameSettings().target_score = c.target;
        game_->SetProcessedTurn(c.processed);
        // The points go to player 1 while player 0 stays at 0, so the test must look beyond the
        // first player.
        GetPlayerState(1)->colonyPoints = c.best;
        EXPECT_EQ(CheckGameEnd(), c.over) << c.limit << " " << c.target << " " << c.processed;
        EXPECT_EQ(game_->IsGameOver(), c.over);
    }
}

}  // namespace
}  // namespace vantor
