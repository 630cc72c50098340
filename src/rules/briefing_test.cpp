/*
 * Builds opening briefings for small made-up games and checks the title, bearing, text blocks and
 * tutorial note that come back. The fixture replaces the text table with short, distinct strings,
 * so an expected block shows which entry was read. A test sets up nations, ships or a start
 * position and the game type, and these must be in place before BuildOpeningBriefing is called
 * with the player's index.
 */
#include "rules/briefing.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/thing.hpp"
#include "rules/diplomacy_test_support.hpp"

namespace vantor {
namespace {

class BriefingTest : public DiplomacyTest {
  protected:
    void SetUp() override {
        DiplomacyTest::SetUp();
        // The base set-up runs first, and ReloadTexts has to follow this assignment for the new
        // table to take effect.
        texts_ = {{"NWE0", "Council"},       {"NWE1", "Orders"},      {"NWE2", "bearing %d"},
                  {"NWE3", "learn"},         {"NWIa", "Sail west."},  {"BLNK", ""},
                  {"NWIb", "north goal"},    {"NWIc", "south goal"},  {"NWId", "Guilds."},
                  {"NWIe", " Trade."},       {"NWIh", "trade south"}, {"NWIt", "Keep the land."},
                  {"NWS1", "tutorial goal"}, {"NWS2", "three crowns"}};
        ReloadTexts();
    }
    // A ship of the player on the tile.
    void AddShip(uint8_t owner, int tile_x, int tile_y) {
        // The 64 puts the ship in the middle of its tile: tile 200 becomes 25664, which divides
        // back to 200.
        Unit* ship = Make<Unit>(kKindUnit, owner, tile_x * 128 + 64, tile_y * 128 + 64);
        ship->unitClass = kUnitClassShip;
    }
};

TEST_F(BriefingTest, ALandingOnTheFarSideOfTheDiagonal) {
    AddPlayers({0, 1});
    // The other player's ship is made first, so a search that ignored the owner would land on 10,
    // 10.
    AddShip(1, 10, 10);
    AddShip(0, 200, 56);
    const OpeningBriefing briefing = BuildOpeningBriefing(0);
    EXPECT_EQ(briefing.title, "Orders");
    EXPECT_EQ(briefing.landingX, 200);
    EXPECT_EQ(briefing.landingY, 56);
    EXPECT_TRUE(briefing.hasBearing);
    // (200 - 56 + 255) x 90 / 510 = 35910 / 510, cut to 70; the sum 256 is just past the diagonal.
    EXPECT_EQ(briefing.bearing, 70);
    EXPECT_EQ(briefing.bearingText, "bearing 70");
    EXPECT_EQ(briefing.goalEntry, 4);
    EXPECT_EQ(briefing.blocks, (std::vector<std::string>{"Sail west.", "south goal"}));
    EXPECT_FALSE(briefing.hasTutorialNote);
}

TEST_F(BriefingTest, TheIntroJoinsItsTwoParts) {
    AddPlayers({1});
    SetPlayerStartPosition(0, 100 * 128 + 64, 30 * 128 + 64);  // no ship: the start position
    const OpeningBriefing briefing = BuildOpeningBriefing(0);
    EXPECT_EQ(briefing.landingX, 100);
    EXPECT_EQ(briefing.goalEntry, 3);
    EXPECT_EQ(briefing.blocks[0], "Guilds. Trade.");
}

TEST_F(BriefingTest, TheNativeNationAndTheFurtherNations) {
    AddPlayers({5, 8});
    AddShip(0, 250, 250);
    OpeningBriefing briefing = BuildOpeningBriefing(0);
    EXPECT_EQ(briefing.title, "Council");
    EXPECT_FALSE(briefing.hasBearing);
    EXPECT_EQ(briefing.blocks, (std::vector<std::string>{"Keep the land.", ""}));
    // Nation 8 reads nation 0's texts.
    briefing = BuildOpeningBriefing(1);
    EXPECT_EQ(briefing.title, "Orders");
    EXPECT_EQ(briefing.blocks[0], "Sail west.");
}

TEST_F(BriefingTest, TheTutorialAndTheThreeCrowns) {
    AddPlayers({0});
    GetGameSettings().game_type = 1;
    OpeningBriefing briefing = BuildOpeningBriefing(0);
    EXPECT_EQ(briefing.blocks, std::vector<std::string>{"tutorial goal"});
    EXPECT_TRUE(briefing.hasTutorialNote);
    EXPECT_EQ(briefing.tutorialNote, "learn");
    // The settings change in place, so the second briefing must follow the new type and carry no
    // tutorial note over.
    GetGameSettings().game_type = 2;
    briefing = BuildOpeningBriefing(0);
    EXPECT_EQ(briefing.blocks, std::vector<std::string>{"three crowns"});
    EXPECT_FALSE(briefing.hasTutorialNote);
}

}  // namespace
}  // namespace vantor
