/*
 * Checks the newspaper without a screen: a recording page takes the place of the window, and the
 * fixture supplies short texts and facts whose wording shows which key was used. The tests set
 * scores, post news or fix a generator, then call the leader logic, a text function or a page
 * builder and compare what was recorded. Where the wording depends on a draw, they either give all
 * variants the same text or accept each possible result.
 */
#include "rules/newspaper.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/guard.hpp"
#include "base/random.hpp"
#include "objects/landmarks.hpp"
#include "rules/diplomacy_test_support.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

// A page that records what it is given; the columns it is told are full
// answer so.
class RecordingPage : public NewspaperPage {
  public:
    struct Article {
        int column;
        std::string headline;
        std::string body;
        int size;
        bool bold;
    };
    bool IsColumnFull(int column) override {
        return std::find(full.begin(), full.end(), column) != full.end();
    }
    void AddArticle(int column, const std::string& headline, const std::string& body, int size,
                    bool bold) override {
        articles.push_back({column, headline, body, size, bold});
    }
    void PlaceColumnIcon(int column, int group, int index) override {
        // Packs the three numbers into one, so that a single comparison checks them all; group and
        // index must stay below 100. Column 2, group 8, index 1 gives 20801.
        icons.push_back(column * 10000 + group * 100 + index);
    }
    void AddScoreRanking(int column) override { rankings.push_back(column); }

    // Keeps the order in which the articles were added, which the tests rely on when they take the
    // first as the headline article and the next as the fact.
    std::vector<Article> In(int column) const {
        std::vector<Article> found;
        for (const Article& a : articles) {
            if (a.column == column) found.push_back(a);
        }
        return found;
    }

    std::vector<int> full;
    std::vector<Article> articles;
    std::vector<int> icons;
    std::vector<int> rankings;
};

class NewspaperTest : public DiplomacyTest {
  protected:
    void SetUp() override {
        DiplomacyTest::SetUp();
        // Variants picked by a draw mostly share one text, so that the expected result doesn't
        // depend on the generator. NW80 to NW82 leave out the period and NW83 to NW85 name it,
        // which shows whether the leader was taken as new or standing.
        texts_ = {{"MSG1",
                   "[%[PlayerName]s of %[Capital]s named the %[DiscoveryKind]s "
                   "%[DiscoveryName]s for the %[National]s] "},
                  {"MSG2", "Continent"},
                  {"MSG3", "Frontier"},
                  {"NWB2", "peak"},
                  {"NW50", "Aldhaven"},
                  {"NW51", "Brevonne"},
                  {"NW40", "Aldorians"},
                  {"NW41", "Brevonians"},
                  {"SWN0", "Aldorian"},
                  {"SWN1", "Brevonian"},
                  {"SWN2", "Castellan"},
                  {"NW20", "apart %[Mom1]s %[Mom2]s a"},
                  {"NW21", "apart %[Mom1]s %[Mom2]s b"},
                  {"NW22", "apart %[Mom1]s %[Mom2]s c"},
                  {"NW30", "closer %[Mom1]s %[Mom2]s"},
                  {"NW31", "closer %[Mom1]s %[Mom2]s"},
                  {"NW32", "closer %[Mom1]s %[Mom2]s"},
                  {"NW25", "allied %[Mom1]s %[Mom2]s"},
                  {"NW26", "allied %[Mom1]s %[Mom2]s"},
                  {"NW27", "allied %[Mom1]s %[Mom2]s"},
                  {"NWH1", "Aldoria leads"},
                  {"NWH2", "Brevonia leads"},
                  {"NWA6", "%[winner]s beat %[loser]s. "},
                  {"NWA7", "%[winner]s met %[loser]s. "},
                  {"NWAE", "natives hit %[colony]s. "},
                  {"NWAG", "%[colony]s hit %[tribe]s. "},
                  {"NWAH", "crown hit %[colony]s. "},
                  {"NWAA", "%[colony]s fell. "},
                  {"NWA8", "%[colony]s held. "},
                  {"NWA9", "%[colony]s sacked. "},
                  {"NWAB", "%[colony]s repelled. "},
                  {"NWAC", "%[colony]s stood. "},
                  {"NWAD", "%[colony]s overrun. "},
                  {"NWAJ", "%[player]s left %[mother]s. "},
                  {"NWAI", "%[player]s stays with %[mother]s. "},
                  {"NUMA", "no"},
                  {"NUMB", "one"},
                  {"NUMD", "three"},
                  {"NUMG", "six"},
                  {"NW10", "year"},
                  {"NW11", "years"},
                  {"NW15", "%s seasons"},
                  {"BLNK", ""},
                  {"NWC1", "Settlers"},
                  {"NWC2", "Anno %d"},
                  {"MS10", "Nobody"},
                  {"MC53", "colonies"},
                  {"NW70", "%[Player]s new in %[Category]s"},
                  {"NW71", "%[Player]s new in %[Category]s"},
                  {"NW72", "%[Player]s new in %[Category]s"},
                  {"NW73", "%[Player]s still in %[Category]s"},
                  {"NW74", "%[Player]s still in %[Category]s"},
                  {"NW75", "%[Player]s still in %[Category]s"},
                  {"NWA0", "nobody leads"},
                  {"NWA1", "Nobody leads at all.  "},
                  {"NWA2", "somewhere"},
                  {"NWA3", "nobody before them"},
                  {"NW0A", "building"},
                  {"NW0B", "building"},
                  {"NW0C", "building"},
                  {"NW80", "the %[Player]s lead in %[Task]s"},
                  {"NW81", "the %[Player]s lead in %[Task]s"},
                  {"NW82", "the %[Player]s lead in %[Task]s"},
                  {"NW83", "the %[Player]s led %[Task]s for %[NewPeriod]s"},
                  {"NW84", "the %[Player]s led %[Task]s for %[NewPeriod]s"},
                  {"NW85", "the %[Player]s led %[Task]s for %[NewPeriod]s"},
                  {"NW90", "the %[Oppt]s for %[OldPeriod]s"},
                  {"NW91", "the %[Oppt]s for %[OldPeriod]s"},
                  {"NW92", "the %[Oppt]s for %[OldPeriod]s"}};
        // The facts hold a backslash and an n as two characters; the tests expect them to arrive
        // as a real line break, or AddColumnText would add nothing. 1492 has two lines and 1530
        // one, to cover years with and without a second line.
        facts_ = {{"Fact", {"Fact A\\nBody A", "Fact B\\nBody B", "Fact C\\nBody C"}},
                  {"FINE", {"The end\\nWell done, %[leaderName]s."}},
                  {"1492", {"1492 First\\nThe first year.", "1492 Second\\nStill the first."}},
                  {"1530", {"1530 Middle\\nMid-century."}}};
        // Must follow the two tables above; tests that replace facts_ call it again for the same
        // reason.
        ReloadTexts();
        AddPlayers({0, 1, 2});
    }
    // Fifty draws make it likely that the avoided line comes up in between and has to be drawn
    // again.
    static std::vector<int> PickMany(RandomState* generator, int count, int avoid) {
        std::vector<int> lines;
        for (int i = 0; i < 50; ++i)
            lines.push_back(DrawOtherLine(generator, count, avoid));
        return lines;
    }
};

TEST_F(NewspaperTest, LeadersChangeOnHigherValuesOnly) {
    Newspaper& paper = GetNewspaper();
    GetPlayerState(1)->colonyPoints = 40;
    GetPlayerState(2)->colonyPoints = 40;  // a tie: the lower index leads
    GetPlayerState(0)->explorationPoints = 5;
    game_->SetProcessedTurn(6);
    // Colonies and exploration both get a leader in this call. The higher category index is
    // returned because it is handled last.
    EXPECT_EQ(paper.PickLeaders(), 1);  // the last category that changed
    EXPECT_EQ(paper.current[0].player, 1);
    EXPECT_EQ(paper.current[0].turns, 6);
    EXPECT_EQ(paper.previous[0].player, -1);
    EXPECT_EQ(paper.current[1].player, 0);
    // Values of 0 leave battles and diplomacy without a leader.
    EXPECT_EQ(paper.current[2].player, -1);
    EXPECT_EQ(paper.current[3].player, -1);
    // One point more is enough to take the lead from player 1, who had it since turn 6; by turn 10
    // that makes a lead of 4 turns.
    GetPlayerState(2)->colonyPoints = 41;
    game_->SetProcessedTurn(10);
    EXPECT_EQ(paper.PickLeaders(), 0);
    EXPECT_EQ(paper.previous[0].player, 1);
    EXPECT_EQ(paper.previous[0].turns, 4);
    EXPECT_EQ(paper.current[0].player, 2);
    // Nothing changed: one of the led categories at random, from the game's
    // generator.
    const RandomState before = *GetGameRandom();
    // No score has changed since the last call, so this takes the path that draws among the led
    // categories, here 0 and 1.
    const int picked = paper.PickLeaders();
    EXPECT_TRUE(picked == 0 || picked == 1);
    EXPECT_NE(GetGameRandom()->w0, before.w0);
    // Every value 0 everywhere: nothing moves.
    ResetMessages();
    // Scores of 0 don't remove an existing leader, so the leaders have to be gone as well for the
    // result to be -1.
    ClearPlayerStates();
    EXPECT_EQ(GetNewspaper().PickLeaders(), -1);
}

TEST_F(NewspaperTest, TheTurnsUpdatesNoteDiscoveriesAndDrawTheSeed) {
    LandmarkTable* landmarks = GetLandmarkTable();
    ASSERT_NE(landmarks, nullptr);
    // Makes indices 0 to 2 valid, so that 50 lies outside the table.
    landmarks->count = 3;
    landmarks->records[2].type = kLandmarkPeak;
    landmarks->records[1].type = kLandmarkRiver;
    PostNewsInt(kNewsLandmarkNamed, 2);
    PostNewsInt(kNewsLandmarkNamed, 1);
    PostNewsInt(kNewsLandmarkNamed, 50);  // no such landmark: counted, ignored
    const uint32_t anomalies = AnomalyCount;
    // Expected to run the newspaper's Update(1): the discoveries are noted by type and the queue
    // is empty afterwards.
    ClearMessageQueues();
    EXPECT_EQ(AnomalyCount - anomalies, 1u);
    EXPECT_EQ(GetNewspaper().discoveries[kLandmarkPeak], 2);
    EXPECT_EQ(GetNewspaper().discoveries[kLandmarkRiver], 1);
    EXPECT_EQ(GetNewsQueue()->head, nullptr);
    SeedRandom(GetGameRandom(), 77);
    // Copied before the call, so the test can repeat the first draw. The seed has to be that one,
    // ahead of any draw PickLeaders makes.
    RandomState copy = *GetGameRandom();
    PrepareNewspaper();
    EXPECT_EQ(GetNewspaper().seed, NextRandom(&copy) & 0xFFFF);
}

// The text generator never starts from 0, where it would stay.
TEST_F(NewspaperTest, ASeedOfZeroReadsAsTheResetSeed) {
    RecordingPage zero;
    GetNewspaper().seed = 0;
    // Both builds start from the same game state, so equal bodies mean that they started from the
    // same generator state.
    BuildFrontPage(zero);
    RecordingPage reset;
    GetNewspaper().seed = kNewspaperResetSeed;
    BuildFrontPage(reset);
    // The sizes are asserted first because the loop uses one index for both lists.
    ASSERT_EQ(zero.articles.size(), reset.articles.size());
    for (size_t i = 0; i < zero.articles.size(); ++i)
        EXPECT_EQ(zero.articles[i].body, reset.articles[i].body);
    EXPECT_NE(GetNewspaper().textGenerator.w0, 0u);
}

TEST_F(NewspaperTest, AnotherLineIsDrawnAFewTimesThenTaken) {
    RandomState generator;
    SeedRandom(&generator, 5);
    for (const int line : PickMany(&generator, 3, 1))
        EXPECT_TRUE(line == 0 || line == 2);
    // The edges: a single line that is to be avoided and an empty group both give -1, while a
    // single line with nothing to avoid is drawn.
    EXPECT_EQ(DrawOtherLine(&generator, 1, 0), -1);
    EXPECT_EQ(DrawOtherLine(&generator, 0, -1), -1);
    EXPECT_EQ(DrawOtherLine(&generator, 1, -1), 0);
    // A generator that keeps giving the line to avoid: the one after it.
    for (uint32_t seed = 1;; ++seed) {
        // Looks for a seed whose first eight draws from two lines all give 1. With even draws that
        // is about one seed in 256, so the search is short.
        RandomState probe;
        SeedRandom(&probe, seed);
        bool same = true;
        // The 8 mirrors kOtherLineTries, which is private to the source file; the two have to
        // change together.
        for (int i = 0; i < 8 && same; ++i)
            same = RandomRange(&probe, 2) == 1;
        if (!same) continue;
        SeedRandom(&probe, seed);
        EXPECT_EQ(DrawOtherLine(&probe, 2, 1), 0);
        break;
    }
}

TEST_F(NewspaperTest, CountsPeriodsAndThePeopleOfTheContinent) {
    EXPECT_EQ(FormatCountWord(0), "no");
    EXPECT_EQ(FormatCountWord(3), "three");
    EXPECT_EQ(FormatCountWord(13), "13");
    EXPECT_EQ(FormatCountWord(-2), "-2");
    Newspaper& paper = GetNewspaper();
    SeedRandom(&paper.textGenerator, 1);
    std::vector<std::string> periods;
    // Asks for one and two turns in alternation. Within ten draws each, both the year and the
    // season wording should appear: one turn as "one year" or "three seasons", two turns as "six
    // seasons".
    for (int i = 0; i < 20; ++i)
        periods.push_back(FormatNewspaperPeriod(paper, i % 2 == 0 ? 1 : 2));
    EXPECT_NE(std::find(periods.begin(), periods.end(), "one year"), periods.end());
    EXPECT_NE(std::find(periods.begin(), periods.end(), "three seasons"), periods.end());
    EXPECT_NE(std::find(periods.begin(), periods.end(), "six seasons"), periods.end());
    EXPECT_EQ(NewspaperPopulationText(), "Nobody");
    // 999 is the largest total written without a separator. The second colony brings it to 1005,
    // which also checks the padding with zeros.
    AddColony(0, 10, 10, 0, "A")->labor = 999;
    EXPECT_EQ(NewspaperPopulationText(), "Settlers: 999");
    AddColony(1, 20, 10, 0, "B")->labor = 6;
    EXPECT_EQ(NewspaperPopulationText(), "Settlers: 1,005");
    game_->SetProcessedTurn(8);
    EXPECT_EQ(NewspaperYearText(), "Anno 1500");
}

TEST_F(NewspaperTest, AFrontPageWithoutNews) {
    RecordingPage page;
    BuildFrontPage(page);
    const auto first = page.In(1);
    // The continent article stands even without news, with an empty body, and the fact follows it.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].headline, "Continent");
    EXPECT_EQ(first[0].body, "");
    EXPECT_EQ(first[0].size, 14);
    EXPECT_EQ(first[1].headline.rfind("Fact ", 0), 0u);
    EXPECT_EQ(first[1].body.rfind("Body ", 0), 0u);
    EXPECT_EQ(first[1].size, 12);
    ASSERT_EQ(page.In(2).size(), 1u);
    EXPECT_EQ(page.In(2)[0].headline, "Aldoria leads");
    EXPECT_EQ(page.In(2)[0].size, 24);
    EXPECT_EQ(page.rankings, std::vector<int>{2});
    const auto third = page.In(3);
    ASSERT_EQ(third.size(), 1u);
    // Column 3 is given the line used in column 1 and must avoid it.
    EXPECT_NE(third[0].headline, first[1].headline);
    // Full columns take no fact.
    RecordingPage full;
    // Column 1 still gets its continent article, since the page is asked for room only after that;
    // just the fact is dropped. Column 3 has no war news and so stays empty.
    full.full = {1, 3};
    BuildFrontPage(full);
    EXPECT_EQ(full.In(1).size(), 1u);
    EXPECT_TRUE(full.In(3).empty());
}

TEST_F(NewspaperTest, OneLineGroupsFinish) {
    // One line is used up by column 1, which leaves column 3 nothing different to show.
    facts_ = {{"Fact", {"Only\\nOne fact."}}};
    ReloadTexts();
    RecordingPage page;
    BuildFrontPage(page);
    EXPECT_EQ(page.In(1).size(), 2u);
    EXPECT_TRUE(page.In(3).empty());  // no second, different line
    facts_ = {};
    ReloadTexts();
    RecordingPage none;
    BuildFrontPage(none);
    // With no facts at all, the continent article is what remains.
    EXPECT_EQ(none.In(1).size(), 1u);
    EXPECT_TRUE(none.In(3).empty());
}

TEST_F(NewspaperTest, TheNewsOfATurn) {
    LandmarkTable* landmarks = GetLandmarkTable();
    landmarks->count = 1;
    landmarks->records[0].type = kLandmarkPeak;
    landmarks->records[0].discoverer = 1;
    std::strcpy(landmarks->records[0].name, "Mount Bell");
    SetPlayerNationType(1, 1);
    PostNewsInt(kNewsLandmarkNamed, 0);
    // The nations 0 and 2 are named in the text; the third integer isn't read by the newspaper's
    // wording.
    MessageQueue::PostInt3(GetNewsQueue(), kNewsNationsCloser, 0, 2, 4);
    const char* colony[1] = {"Westhaven"};
    // Player 0 attacks player 1 and takes (4) a settlement (1) of kind 1, so the second sentence
    // is the one for a fallen colony. The sixth integer has no effect on the text.
    const int32_t battle[6] = {0, 1, 4, 1, 1, 0};
    MessageQueue::PostArgs(GetNewsQueue(), kNewsBattle, battle, 6, colony, 1);
    PostNewsInt(kNewsIndependence, 2);
    RecordingPage page;
    BuildFrontPage(page);
    const auto first = page.In(1);
    ASSERT_GE(first.size(), 1u);
    // Checks the joints too: three spaces before the first discovery, a line break before the
    // nations' news, and a closing sentence that is capitalised and ends in a point and two
    // spaces.
    EXPECT_EQ(first[0].body,
              "   [P1 of Brevonne named the peak Mount Bell for the Brevonians] \n   Closer "
              "Aldorian Castellan.  ");
    const auto third = page.In(3);
    ASSERT_GE(third.size(), 2u);
    EXPECT_EQ(third[0].headline, "Frontier");
    EXPECT_EQ(third[0].body, "\n  Aldorian beat Brevonian. Westhaven fell. ");
    // The battles have already taken the column's headline, so the independence article comes
    // without one.
    EXPECT_EQ(third[1].headline, "");
    EXPECT_EQ(third[1].body, "\n  P2 left Castellan. ");
}

TEST_F(NewspaperTest, BattlesAreToldBySide) {
    struct Case {
        std::vector<int32_t> ints;
        std::string text;
    };
    // Each row holds attacker, defender, outcome, settlement flag and kind. Owner 10 is worded as
    // the natives, while 11 falls through to the mother country's forces. The two attacks on the
    // natives have kind 0 and still get a second sentence, as the kind isn't looked at there.
    const std::vector<Case> cases = {
        {{0, 1, 5, 0, 0, 0}, "Brevonian beat Aldorian. "},
        {{0, 1, 7, 0, 0, 0}, "Aldorian met Brevonian. "},
        {{10, 1, 4, 1, 2, 0}, "natives hit Brevonian. Camp sacked. "},
        {{1, 10, 4, 1, 0, 0}, "Brevonian hit Camp. Camp overrun. "},
        {{1, 10, 5, 1, 0, 0}, "Brevonian hit Camp. Camp stood. "},
        {{11, 1, 5, 1, 1, 0}, "crown hit Brevonian. Camp held. "},
        {{1, 11, 5, 1, 2, 0}, "crown hit Brevonian. Camp repelled. "},
        {{0, 1}, "Aldorian beat Brevonian. "},  // the missing integers read 0
    };
    SetPlayerNationType(1, 1);
    for (const Case& c : cases) {
        MessageItem item;
        item.kind = kNewsBattle;
        item.ints = c.ints;
        item.strings = {"Camp"};
        // The short item has no name either, so it stands for a battle item with neither the
        // settlement's integers nor a string.
        if (c.ints.size() == 2) item.strings.clear();
        EXPECT_EQ(FormatBattleNews(item), c.text);
    }
}

// A leader of a nation beyond the six reads nation 0's lines.
TEST_F(NewspaperTest, AFinishedGameShowsItsLeader) {
    // Nation 7 has no finale group of its own, and FINE, the group of nation 0, is the one the
    // fixture supplies.
    SetPlayerNationType(1, 7);
    GetPlayerState(1)->colonyPoints = 500;
    GetPlayerTable().entries[1].controllerType = kControllerHuman;
    game_->SetGameOver(1);
    RecordingPage page;
    BuildFrontPage(page);
    const auto first = page.In(1);
    // The finale replaces both the continent news and the fact, so one article is all that column
    // 1 holds.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].headline, "The end");
    EXPECT_EQ(first[0].body, "Well done, P1.");
    // Takes back the finished state, so that it doesn't outlast this test.
    game_->SetGameOver(0);
}

TEST_F(NewspaperTest, TheTitlePageMovesNeitherGenerator) {
    // Turn 0 is 1492, the year with two lines, so columns 1 and 4 can each show one.
    game_->SetProcessedTurn(0);
    const RandomState game_before = *GetGameRandom();
    const RandomState side_before = *GetSideRandom();
    RecordingPage page;
    BuildTitlePage(page);
    EXPECT_EQ(GetGameRandom()->w0, game_before.w0);
    EXPECT_EQ(GetGameRandom()->w1, game_before.w1);
    EXPECT_EQ(GetSideRandom()->w0, side_before.w0);
    EXPECT_EQ(GetSideRandom()->w1, side_before.w1);
    ASSERT_EQ(page.In(1).size(), 1u);
    // The year's other line comes first, then a fact that differs from the one in column 3.
    ASSERT_EQ(page.In(4).size(), 2u);
    EXPECT_NE(page.In(1)[0].headline, page.In(4)[0].headline);
    EXPECT_TRUE(page.In(1)[0].headline == "First" || page.In(1)[0].headline == "Second");
    EXPECT_EQ(page.icons, std::vector<int>{2 * 10000 + 8 * 100 + 1});
    ASSERT_EQ(page.In(3).size(), 1u);
    EXPECT_NE(page.In(3)[0].headline, page.In(4)[1].headline);
    // After turn 93 a year between 1493 and 1585: here 1530 or none.
    game_->SetProcessedTurn(200);
    for (int i = 0; i < 30; ++i) {
        // The page draws from a copy of the side generator, so without this step all thirty builds
        // would show the same year.
        NextRandom(GetSideRandom());
        RecordingPage later;
        BuildTitlePage(later);
        for (const auto& a : later.In(1))
            EXPECT_EQ(a.headline, "Middle");
        // A one-line year gives no second line in column 4.
        for (const auto& a : later.In(4))
            EXPECT_EQ(a.headline.rfind("Fact ", 0), 0u);
    }
}

TEST_F(NewspaperTest, ATextWithoutALineBreakAddsNothing) {
    RecordingPage page;
    AddColumnText(page, 1, "no break here", 12, true);
    EXPECT_TRUE(page.articles.empty());
    // The carriage return after the line break is the one control character that is skipped; the
    // body starts with the B.
    AddColumnText(page, 1, "Head\n\rBody", 12, true);
    ASSERT_EQ(page.articles.size(), 1u);
    EXPECT_EQ(page.articles[0].headline, "Head");
    EXPECT_EQ(page.articles[0].body, "Body");
}

TEST_F(NewspaperTest, CategoryNewsNamesLeadersAndTheirPredecessors) {
    Newspaper& paper = GetNewspaper();
    SeedRandom(&paper.textGenerator, 3);
    EXPECT_EQ(FormatCategoryNews(paper, true, -1), "nobody leads");
    EXPECT_EQ(FormatCategoryNews(paper, false, 0), "Nobody leads at all.  ");
    game_->SetProcessedTurn(5);
    // Leading since turn 5 on turn 5 is a period of 0, so the wording is the one for a new leader.
    paper.current[0] = {1, 5};
    SetPlayerNationType(1, 1);
    EXPECT_EQ(FormatCategoryNews(paper, true, 0), "Brevonian new in colonies");
    // Gives the leader a first thing, whose name then opens the long form in place of "somewhere".
    AddColony(1, 10, 10, 0, "Brevonne Landing");
    EXPECT_EQ(FormatCategoryNews(paper, false, 0),
              "Brevonne Landing -- The Brevonian lead in building.  Nobody before them.  ");
    // One turn on, the same leader has a period of 1, which selects the wording with the period.
    game_->SetProcessedTurn(6);
    paper.previous[0] = {0, 2};
    const std::string text = FormatCategoryNews(paper, false, 0);
    // The text is checked in parts because the periods are drawn: the lead may read "one year" or
    // "three seasons", and the predecessor's two turns vary in the same way.
    EXPECT_EQ(text.rfind("Brevonne Landing -- The Brevonian led building for ", 0), 0u) << text;
    EXPECT_NE(text.find("The Aldorian for "), std::string::npos) << text;
}

}  // namespace
}  // namespace vantor
