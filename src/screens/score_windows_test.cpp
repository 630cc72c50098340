/*
 * Checks the score breakdown, the ranking dialog and the final standings by building a small game,
 * opening the windows and reading back their labels, sizes and buttons. The fixture fills player
 * slots and landmarks through AddPlayer and AddLandmark, and ExpectedBreakdown rebuilds the label
 * texts from ComputeScoreBreakdown so that layout and figures are compared as one list. Clicks and
 * keys go through the window manager, and Frame lets the windows draw and settle. The landmark
 * table and the game-over flag are shared state, so they are reset on both sides of each test.
 */
#include "screens/score_windows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameflow/setup_screens.hpp"
#include "objects/landmarks.hpp"
#include "objects/tile_map.hpp"
#include "rules/game_header.hpp"
#include "rules/scoring.hpp"
#include "screens/screens_test_support.hpp"
#include "ui/button.hpp"
#include "ui/label.hpp"
#include "ui/shapes.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

// Adds scoring data to the screens' fixture. The players, landmarks and current player must be set
// before a window is opened, because the expected texts are computed from the model when the test
// asks for them.
class ScoreWindowsTest : public ScreensGameTest {
  protected:
    // The base SetUp has to come first: it creates the game data that SetGameOver is called on.
    void SetUp() override {
        ScreensGameTest::SetUp();
        GetLandmarkTable()->count = 0;
        GetGameData()->SetGameOver(0);
    }
    // Runs in the reverse order of SetUp, because the base TearDown destroys the game data that
    // SetGameOver still needs. The landmark count is cleared so that the next test does not
    // inherit awards.
    void TearDown() override {
        GetLandmarkTable()->count = 0;
        GetGameData()->SetGameOver(0);
        ScreensGameTest::TearDown();
    }
    // The nation is the slot modulo 5, so slots 0 to 3 get nations 0 to 3; the ranking test relies
    // on this when it expects NS01 + 2 for player 2. A controller of 1 or less keeps the player
    // out of the ranking but not out of the standings.
    void AddPlayer(int slot, int controller, const char* name, int32_t colony_points) {
        SetPlayerName(slot, name);
        SetPlayerNationType(slot, slot % 5);
        GetPlayerTable().entries[slot].controllerType = static_cast<uint8_t>(controller);
        GetPlayerState(slot)->colonyPoints = colony_points;
    }
    // Appends a record whose tiles run in a horizontal line from (x, y): 6 tiles at (30, 30) cover
    // x 30 to 35. There is no bounds check, so the table must have a free record, tiles must fit
    // the record's arrays, and the coordinates must fit a byte.
    void AddLandmark(uint8_t type, uint8_t discoverer, int tiles, int x, int y) {
        LandmarkTable* table = GetLandmarkTable();
        Landmark& record = table->records[table->count++];
        // The slot may still hold a record from an earlier test, since resetting the table clears
        // just its count.
        record = Landmark{};
        record.type = type;
        record.discoverer = discoverer;
        record.tileCount = tiles;
        for (int i = 0; i < tiles; ++i) {
            record.tileX[i] = static_cast<uint8_t>(x + i);
            record.tileY[i] = static_cast<uint8_t>(y);
        }
    }
    // The texts of the labels inside an element, in order.
    static std::vector<std::string> Texts(Element* parent) {
        std::vector<std::string> texts;
        // Walks the direct children and skips whatever is not a Label, so buttons in the same
        // window do not disturb the comparison.
        for (Element* e = parent->FirstChild(); e != nullptr; e = e->NextSibling()) {
            if (auto* label = dynamic_cast<Label*>(e)) texts.emplace_back(label->Text());
        }
        return texts;
    }
    // The widest result here is a "+ " before an 11-character negative number, 14 bytes with the
    // terminator, so 32 are enough.
    static std::string Number(const char* format, int32_t value) {
        char text[32];
        snprintf(text, sizeof text, format, value);
        return text;
    }
    // What the breakdown of a player must show, independently laid out.
    static std::vector<std::string> ExpectedBreakdown(int player) {
        // The order of the pushes is the order in which the labels must have been added: four
        // headings, four rows of name, base, percentage and value, the time bonus, awards,
        // abilities and the total.
        const ScoreBreakdown s = ComputeScoreBreakdown(player);
        std::vector<std::string> t = {GetString(StringKey("EN03")), GetString(StringKey("EN04")),
                                      GetString(StringKey("EN05")), GetString(StringKey("CD09"))};
        const char* keys[4] = {"MC53", "EN01", "MC45", "EN02"};
        for (int row = 0; row < 4; ++row) {
            // Packs the four characters into a string key with the first in the highest byte, so
            // "MC53" becomes 0x4D433533. It is done by hand because the key is picked by the
            // loop's index.
            const uint32_t key = (uint32_t(keys[row][0]) << 24) | (uint32_t(keys[row][1]) << 16) |
                                 (uint32_t(keys[row][2]) << 8) | uint32_t(keys[row][3]);
            t.push_back(GetString(key));
            t.push_back(Number("%d", s.rowBase[row]));
            t.push_back(Number("%d%%", s.rowBonus[row]));
            t.push_back(Number("%d", s.rowValue[row]));
        }
        t.push_back(GetString(StringKey("EN07")));
        t.push_back(Number("%d", s.timeBonus));
        // The subtotal is the time bonus plus the four row values; it is shown further down, and
        // then just when there is an award to add to it.
        int64_t subtotal = s.timeBonus;
        for (int row = 0; row < 4; ++row)
            subtotal += s.rowValue[row];
        // An award of zero leaves out both its name and its figure, so the number of labels
        // depends on the player's discoveries.
        if (s.peakAward != 0) {
            t.push_back(GetString(StringKey("EN08")));
            t.push_back(Number("+ %d", s.peakAward));
        }
        if (s.riverAward != 0) {
            t.push_back(GetString(StringKey("EN09")));
            t.push_back(Number("+ %d", s.riverAward));
        }
        // One award is enough for the rule and the subtotal. With 10 points and two awards of 200
        // the line reads 410.
        if (s.peakAward != 0 || s.riverAward != 0) {
            t.push_back("--------");
            t.push_back(Number("%d", static_cast<int32_t>(subtotal + s.peakAward + s.riverAward)));
        }
        bool any = false;
        // Abilities are numbered from 1 to 13. The first twelve take their name from the string
        // table by adding the number to the last character of the key, so 1 reads SABb; 13 has a
        // fixed English label.
        for (int key = 1; key <= 13; ++key) {
            if (!s.hasAbility[key]) continue;
            any = true;
            t.push_back(key == 13 ? std::string("Commonwealth :")
                                  : std::string(GetString(StringKey("SABa") + key)) + " :");
            t.push_back(Number("+ %d", s.abilityValues[key]));
        }
        // A player without abilities still gets one pair of labels here, so the section is never
        // empty.
        if (!any) {
            t.push_back("- -");
            t.push_back("+ 0");
        }
        t.push_back("======");
        t.push_back(Number("%d", s.total));
        return t;
    }
};

TEST_F(ScoreWindowsTest, TheScoreWindowShowsEveryNumberOfTheBreakdown) {
    SetCurrentPlayer(0);
    AddPlayer(0, kControllerHuman, "Ada", 1000);
    PlayerState* s = GetPlayerState(0);
    s->bonusPercents[0] = 20;
    s->explorationPoints = 1234;
    s->bonusPercents[1] = -10;
    s->battlePoints = 55;
    s->diplomacyPoints = 7;
    s->timeBonusPoints = 33;
    // The two calls cover both ways of naming an ability: 2 is looked up in the string table, 13
    // uses the fixed label.
    SetPlayerAbility(0, 0, 2, 140);
    SetPlayerAbility(0, 1, 13, 500);
    ShowScoreWindow(nullptr, 0);
    Window* w = FindWindow(kScoreWindowId);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->HelpId(), 99);
    // The 1000 colony points raised by the 20 percent set above give 1200. Fixed numbers are
    // checked here because ExpectedBreakdown takes its figures from the same model function as the
    // window.
    EXPECT_EQ(ComputeScoreBreakdown(0).rowValue[0], 1200);
    EXPECT_EQ(ComputeScoreBreakdown(0).rowValue[3], 111);
    std::vector<std::string> texts = Texts(w);
    // The block, then the title.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts.back(), GetString(StringKey("EN12")));
    texts.pop_back();
    EXPECT_EQ(texts, ExpectedBreakdown(0));
    // Sized to the block: 5 + 260 + 25 wide.
    EXPECT_EQ(w->Width(), 290);
    // The frame draws the new window before the screen is compared with a full redraw; a
    // difference of 0 means the two agree.
    Frame();
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
    // A second press brings the open one forward.
    ShowScoreWindow(nullptr, 0);
    EXPECT_EQ(WindowCount(), 1);
}

TEST_F(ScoreWindowsTest, BothAwardsAddTheirLinesAndASubtotalAndNoAbilityShowsTheDashes) {
    SetCurrentPlayer(1);
    AddPlayer(1, kControllerHuman, "Bo", 10);
    // Gives the tile at (20, 10) its height before the peak landmark is placed on it.
    GetGameData()->SetTileHeight(40, 20, 10);
    AddLandmark(kLandmarkPeak, 1, 1, 20, 10);
    AddLandmark(kLandmarkRiver, 1, 6, 30, 30);
    // The awards are asserted before the window is built, so that a scoring change stops the test
    // here and is not mistaken for a layout error.
    ASSERT_EQ(ComputeScoreBreakdown(1).peakAward, 200);
    ASSERT_EQ(ComputeScoreBreakdown(1).riverAward, 200);
    Window* w = NewWindow(10, 10, 400, 400, 215, false, nullptr);
    int32_t total = 0;
    const Point corner = BuildScoreBreakdown(1, w, 5, 5, &total);
    EXPECT_EQ(Texts(w), ExpectedBreakdown(1));
    // 10 colony points plus two awards of 200.
    EXPECT_EQ(total, 410);
    // The block starts at x 5 and is kScoreBlockWidth, 260, wide.
    EXPECT_EQ(corner.x, 265);
    // Measuring alone draws nothing and gives the same corner.
    const Point measured = BuildScoreBreakdown(1, nullptr, 5, 5, nullptr);
    EXPECT_EQ(measured.x, corner.x);
    EXPECT_EQ(measured.y, corner.y);
}

TEST_F(ScoreWindowsTest, TheRankingListsThePlayersTakingPartByScoreTiesToTheLowerSlot) {
    AddPlayer(0, kControllerHuman, "Ada", 300);
    AddPlayer(1, 1, "Idle", 900);
    AddPlayer(2, kControllerComputer, "Sys.Cy", 500);
    AddPlayer(3, kControllerHuman, "Dee", 300);
    // Player 1 has the highest score, 900, but controller 1 does not take part. Player 2 leads
    // with 500, and the tie at 300 puts slot 0 before slot 3.
    EXPECT_EQ(RankedPlayers(), (std::vector<int>{2, 0, 3}));
    // Without a parent no rows are made; the return value is the leader's slot.
    EXPECT_EQ(DrawScoreRanking(nullptr, 0, 0, true), 2);
    SetCurrentPlayer(0);
    ShowScoreWindow(nullptr, 0);
    Window* w = FindWindow(kScoreWindowId);
    Frame();
    // The ranking button sits at the bottom.
    Button* ranking = nullptr;
    for (Element* e = w->FirstChild(); e != nullptr; e = e->NextSibling()) {
        // The button is recognised by its width, and the last match wins, so another button 134
        // wide in this window would mislead the test.
        if (auto* b = dynamic_cast<Button*>(e); b != nullptr && b->Width() == 134) ranking = b;
    }
    ASSERT_NE(ranking, nullptr);
    EXPECT_EQ(ranking->HelpId(), 66);
    // Click takes screen positions, so the button's rectangle is converted first and its centre is
    // used.
    const Rect r = ranking->LocalToScreen(ranking->GetRect());
    Click((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    Window* dialog = FindWindow(kScoreRankingId);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ModalWindow(), dialog);
    EXPECT_EQ(dialog->HelpId(), 100);
    EXPECT_EQ(dialog->Width(), 250);
    // One title line in font 46, 30 pixels for each of the three ranked players, and 10 more.
    // Player 1 adds no height.
    EXPECT_EQ(dialog->Height(), GetFontHeight(46) + 30 * 3 + 10);
    const std::vector<std::string> texts = Texts(dialog);
    // After the title each player contributes a name, a nation and a score, in ranking order.
    const std::vector<std::string> expected = {GetString(StringKey("EN10")),
                                               "Sys.Cy",
                                               GetString(StringKey("NS01") + 2),
                                               "500",
                                               "Ada",
                                               GetString(StringKey("NS01") + 0),
                                               "300",
                                               "Dee",
                                               GetString(StringKey("NS01") + 3),
                                               "300"};
    EXPECT_EQ(texts, expected);
    Frame();
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
}

TEST_F(ScoreWindowsTest, TheStandingsListEveryPlayerInOrderAndDetailsReplaceTheBox) {
    AddPlayer(0, kControllerHuman, "Ada", 100);
    AddPlayer(1, 0, "Gone", 700);
    AddPlayer(2, kControllerComputer, "Sys.Cy", 100);
    AddPlayer(3, kControllerHuman, "Dee", 400);
    // Unlike the ranking, the standings keep player 1 with controller 0, who comes first with 700.
    // Player 3 follows with 400, and the tie at 100 goes by slot, 0 before 2.
    EXPECT_EQ(StandingsOrder(), (std::vector<int>{1, 3, 0, 2}));
    SetCurrentPlayer(0);
    Window* w = ShowFinalStandings(1);
    ASSERT_NE(w, nullptr);
    // A second call must hand back the open window instead of stacking another.
    EXPECT_EQ(ShowFinalStandings(1), w);
    EXPECT_EQ(WindowCount(), 1);
    EXPECT_EQ(ModalWindow(), w);
    EXPECT_EQ(w->Width(), 410);
    EXPECT_GE(w->Height(), 4 * 17 + 280);
    EXPECT_EQ(w->HelpId(), 383);
    // The rows: name, status, score; 17 pixels apart from y 75.
    std::vector<std::string> names;
    for (Element* e = w->FirstChild(); e != nullptr; e = e->NextSibling()) {
        auto* label = dynamic_cast<TextBlock*>(e);
        // The name column is told apart from the status and score columns by its left edge at x 5.
        if (label != nullptr && label->GetRect().x0 == 5) names.emplace_back(label->Text());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Gone", "Dee", "Ada", "Sys.Cy"}));
    Element* box = w->FindChild(kStandingsBreakdownId);
    ASSERT_NE(box, nullptr);
    // With four rows of 17 pixels the box starts at 92 + 68 = 160, so it moves down as players are
    // added.
    EXPECT_EQ(box->GetRect().y0, 92 + 17 * 4);
    // Half of the window's width of 410: the box is centred.
    EXPECT_EQ((box->GetRect().x0 + box->GetRect().x1) / 2, 205);
    // The box opens on the current player, 0, and not on the leader of the standings.
    EXPECT_EQ(Texts(box), ExpectedBreakdown(0));
    Frame();
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
    // The details button of the second row (Dee, player 3).
    std::vector<Button*> details;
    for (Element* e = w->FirstChild(); e != nullptr; e = e->NextSibling()) {
        // The details buttons share the left edge x 370; there must be one for each row, collected
        // in row order.
        if (auto* b = dynamic_cast<Button*>(e); b != nullptr && b->GetRect().x0 == 370)
            details.push_back(b);
    }
    ASSERT_EQ(details.size(), 4u);
    const Rect r = details[1]->LocalToScreen(details[1]->GetRect());
    Click((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    int boxes = 0;
    // Counting by id shows that the old box is removed and not just covered by the new one.
    for (Element* e = w->FirstChild(); e != nullptr; e = e->NextSibling())
        boxes += e->Id() == kStandingsBreakdownId ? 1 : 0;
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(Texts(w->FindChild(kStandingsBreakdownId)), ExpectedBreakdown(3));
    Frame();
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
    // Review: the close button only closes.
    const int returns = CountReturnsToMainMenu();
    // Escape closes the standings opened with review 1, and the count of returns to the main menu
    // must stay as it was.
    Key(27);
    Frame();
    EXPECT_EQ(WindowCount(), 0);
    EXPECT_EQ(CountReturnsToMainMenu(), returns);
    // With the window gone there is nothing to replace, which the function reports as 1.
    EXPECT_EQ(ShowStandingsDetails(nullptr, 0), 1);
}

TEST_F(ScoreWindowsTest, AtTheEndOfTheGameClosingTheStandingsReturnsToTheMenuOnce) {
    AddPlayer(0, kControllerHuman, "Ada", 100);
    SetCurrentPlayer(0);
    Window* w = ShowFinalStandings(0);
    ASSERT_NE(w, nullptr);
    Frame();
    // The count is compared with its value from before the click, so earlier tests cannot affect
    // the result.
    const int returns = CountReturnsToMainMenu();
    // The close button at (3, 3).
    const Rect r = w->GetRect();
    Click(r.x0 + 7, r.y0 + 7);
    EXPECT_EQ(CountReturnsToMainMenu(), returns + 1);
    // The window's own close request returns too, once.
    w->RequestClose();
    EXPECT_EQ(CountReturnsToMainMenu(), returns + 2);
    Frame();
    EXPECT_EQ(CountReturnsToMainMenu(), returns + 2);
}

TEST_F(ScoreWindowsTest, OnceTheGameIsOverTheScoreButtonOpensTheStandings) {
    AddPlayer(0, kControllerHuman, "Ada", 100);
    SetCurrentPlayer(0);
    // The game-over flag alone decides which window the button opens; the call and the player are
    // the same as for the score window.
    GetGameData()->SetGameOver(1);
    ShowScoreWindow(nullptr, 0);
    EXPECT_NE(FindWindow(kFinalStandingsId), nullptr);
    EXPECT_EQ(FindWindow(kScoreWindowId), nullptr);
}

}  // namespace
}  // namespace vantor
