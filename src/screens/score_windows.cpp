/*
 * Shows the scores in four forms: one player's breakdown, the ranking list, the score window and
 * the final standings at the end of a game. BuildScoreBreakdown and DrawScoreRanking draw into
 * whatever parent they get, so the windows here and the newspaper share them. Windows that hold a
 * breakdown are created small, filled and then sized from the corner it returns. ScoreOf supplies
 * the totals and the ranking values, so the lists and the breakdown agree. Once the game is over,
 * ShowScoreWindow leads to the standings.
 */
#include "screens/score_windows.hpp"

#include <algorithm>
#include <new>

#include "base/font.hpp"
#include "base/format.hpp"
#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "gameflow/setup_screens.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "rules/diplomacy.hpp"
#include "rules/players.hpp"
#include "rules/scoring.hpp"
#include "ui/button.hpp"
#include "ui/label.hpp"
#include "ui/shapes.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

constexpr int kHeaderStyle = 148;
constexpr int kLabelStyle = 147;
constexpr int kNumberStyle = 19;
constexpr int kTitleStyle = 46;
constexpr int kLastAbilityKey = 13;
constexpr int kIndependent = 1;
constexpr int32_t kScoreHelpId = 99;
constexpr int32_t kRankingHelpId = 100;
constexpr int32_t kRankingButtonHelpId = 66;
constexpr int32_t kStandingsHelpId = 383;
constexpr int kStandingsWidth = 410;
constexpr int kStandingsRowsTop = 75;
constexpr int kStandingsRowStep = 17;
// The name and state columns of the standings: the state takes the room a
// nation's word with its prefix needs.
constexpr int kNameX = 5;
constexpr int kNameWidth = 115;
constexpr int kStatusX = 122;
constexpr int kStatusWidth = 135;

// Both pointers are handed by address to NewSingletonWindow. A non-null one means the window is
// open, and the show functions test it before they make another.
Window* g_standings = nullptr;
Window* g_score_window = nullptr;

int PlayerCount() {
    GameData* game = GetGameData();
    // The count is held to the number of slots so that loops over it stay within them; without a
    // game it is 0.
    return game != nullptr ? std::clamp(game->GetPlayerCount(), 0, kPlayerSlots) : 0;
}

int32_t ScoreOf(int player) {
    GameData* game = GetGameData();
    // Without a game there is nothing to ask, so the score is worked out directly from the rules.
    return game != nullptr ? game->GetPlayerScore(player) : ComputePlayerScore(player);
}

// One text of the block: added to parent when there is one.
void Put(Element* parent, const char* text, int style, int x, int y, int width) {
    // With no parent nothing is drawn, which lets BuildScoreBreakdown run just to find its size
    // and total.
    if (parent != nullptr) NewLabel(parent, text, style, kColourText, x, y, width);
}

void PutNumber(Element* parent, const char* format, int32_t value, int x, int y, int width) {
    // The longest 32-bit number has 11 characters with its sign, so a leading plus and space or a
    // trailing percent sign still fit.
    char text[32];
    FormatText(text, sizeof text, format, value);
    Put(parent, text, kNumberStyle, x, y, width);
}

// Keys count from 1, so key 1 is the string SABb itself and key 4 is the third one after it. The
// last key has its text here. The result may point into buffer and is then valid only as long as
// that is.
const char* AbilityLabel(int key, char* buffer, size_t size) {
    if (key == kLastAbilityKey) return "Commonwealth :";
    FormatText(buffer, size, "%s :", GetString(StringKey("SABb") + static_cast<uint32_t>(key - 1)));
    return buffer;
}

}  // namespace

// Returns the lower right corner of the block, which callers use to size what surrounds it. The
// position moves on even without a parent, so the corner is the same whether or not anything is
// drawn. total may be null.
Point BuildScoreBreakdown(int player, Element* parent, int x, int y, int32_t* total) {
    const ScoreBreakdown score = ComputeScoreBreakdown(player);
    // The header row and the four category rows.
    Put(parent, GetString(StringKey("EN03")), kHeaderStyle, x, y, 80);
    Put(parent, GetString(StringKey("EN04")), kHeaderStyle, x + 80, y, 60);
    Put(parent, GetString(StringKey("EN05")), kHeaderStyle, x + 140, y, 60);
    Put(parent, GetString(StringKey("CD09")), kHeaderStyle, x + 200, y, 60);
    // The order must match the rows of ScoreBreakdown, because the same index picks the label and
    // the numbers.
    static constexpr uint32_t kRowKeys[4] = {StringKey("MC53"), StringKey("EN01"),
                                             StringKey("MC45"), StringKey("EN02")};
    int row_y = y + 20;
    for (int row = 0; row < 4; ++row, row_y += 17) {
        Put(parent, GetString(kRowKeys[row]), kLabelStyle, x, row_y, 80);
        PutNumber(parent, "%d", score.rowBase[row], x + 80, row_y, 60);
        PutNumber(parent, "%d%%", score.rowBonus[row], x + 140, row_y, 60);
        PutNumber(parent, "%d", score.rowValue[row], x + 200, row_y, 60);
    }
    // The time bonus and the landmark awards.
    int line = row_y - 17 + 22;
    Put(parent, GetString(StringKey("EN07")), kLabelStyle, x, line, 200);
    PutNumber(parent, "%d", score.timeBonus, x + 200, line, 60);
    // Added in 64 bits so that large values cannot overflow on the way; the result is clamped to
    // 32 bits when it is printed.
    int64_t subtotal = int64_t{score.rowValue[0]} + score.rowValue[1] + score.rowValue[2] +
                       score.rowValue[3] + score.timeBonus;
    bool award = false;
    const struct {
        uint32_t key;
        int32_t value;
    } awards[2] = {{StringKey("EN08"), score.peakAward}, {StringKey("EN09"), score.riverAward}};
    for (const auto& a : awards) {
        // An award of 0 takes no line, so the rows below move up.
        if (a.value == 0) continue;
        line += 12;
        Put(parent, GetString(a.key), kLabelStyle, x, line, 200);
        PutNumber(parent, "+ %d", a.value, x + 200, line, 60);
        subtotal += a.value;
        award = true;
    }
    // The subtotal appears only after an award; without one the column goes straight on to the
    // abilities.
    if (award) {
        line += 12;
        Put(parent, "--------", kNumberStyle, x + 200, line, 60);
        line += 12;
        PutNumber(parent, "%d",
                  static_cast<int32_t>(std::clamp<int64_t>(subtotal, INT32_MIN, INT32_MAX)),
                  x + 200, line, 60);
    }
    // The abilities.
    bool any = false;
    // Index 0 of the ability arrays is skipped because the keys start at 1.
    for (int key = 1; key <= kLastAbilityKey; ++key) {
        if (!score.hasAbility[key]) continue;
        line += 12;
        char label[96];
        Put(parent, AbilityLabel(key, label, sizeof label), kLabelStyle, x + 80, line, 120);
        PutNumber(parent, "+ %d", score.abilityValues[key], x + 200, line, 60);
        any = true;
    }
    // Without abilities one line with + 0 stands in, so this section has at least one row.
    if (!any) {
        line += 12;
        Put(parent, "- -", kNumberStyle, x + 140, line, 60);
        PutNumber(parent, "+ %d", 0, x + 200, line, 60);
    }
    // The total: the score as the game computes it.
    int32_t shown = score.total;
    const int32_t game_score = ScoreOf(player);
    // The block must end in the score the rest of the game shows. If the breakdown adds up to
    // something else, the game's score wins and the difference is counted.
    if (shown != game_score) {
        CountAnomaly();
        shown = game_score;
    }
    Put(parent, "======", kNumberStyle, x + 200, line + 10, 60);
    // The total stands 22 below the last line. With y at 30, no award and at most one ability,
    // that line is at 135 and the total at 157.
    PutNumber(parent, "%d", shown, x + 200, line + 22, 60);
    if (total != nullptr) *total = shown;
    return MakePoint(int64_t{x} + kScoreBlockWidth,
                     int64_t{line} + 22 + GetFontHeight(kNumberStyle));
}

// Gives player slots, not scores, with the highest first. Slots whose controller is 1 or less are
// left out, which is how this list differs from StandingsOrder.
std::vector<int> RankedPlayers() {
    std::vector<int> players;
    std::vector<int32_t> scores;
    for (int p = 0; p < kPlayerSlots; ++p) {
        if (GetPlayerController(p) <= 1) continue;
        players.push_back(p);
        scores.push_back(ScoreOf(p));
    }
    // Repeatedly the highest remaining score, the lower slot on a tie.
    std::vector<int> ranked;
    std::vector<bool> taken(players.size(), false);
    for (size_t round = 0; round < players.size(); ++round) {
        // The size stands for "none yet". Each round has at least one player not yet taken, so
        // best is a valid index when the search ends.
        size_t best = players.size();
        for (size_t i = 0; i < players.size(); ++i) {
            if (taken[i]) continue;
            // Only a higher score replaces the best so far. Scores of 50, 80 and 80 in slots 0, 1
            // and 2 therefore rank as 1, 2, 0.
            if (best == players.size() || scores[i] > scores[best]) best = i;
        }
        taken[best] = true;
        ranked.push_back(players[best]);
    }
    return ranked;
}

// Takes each slot below the player count, whatever its controller. Scores of 40, 70 and 40 give
// the order 1, 0, 2.
std::vector<int> StandingsOrder() {
    std::vector<int> order;
    std::vector<int32_t> scores;
    for (int p = 0; p < PlayerCount(); ++p) {
        const int32_t score = ScoreOf(p);
        // Insertion sort: a tie keeps the slot order.
        size_t at = order.size();
        while (at > 0 && scores[at - 1] < score)
            --at;
        // Both lists get their entry at the same position, since the search reads scores by the
        // place a player has in order.
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), p);
        scores.insert(scores.begin() + static_cast<std::ptrdiff_t>(at), score);
    }
    return order;
}

// Returns the slot of the leader, or -1 when nobody is ranked. With only_find set or no parent it
// just looks the leader up. Rows are 30 apart and 230 wide, which the caller has to leave room
// for.
int DrawScoreRanking(Element* parent, int x, int y, bool only_find) {
    const std::vector<int> ranked = RankedPlayers();
    if (!only_find && parent != nullptr) {
        for (size_t i = 0; i < ranked.size(); ++i) {
            const int p = ranked[i];
            const int row_y = y + 30 * static_cast<int>(i);
            // The leader's 139 is 11 plus 128, the same sum that newspaper_pages.cpp uses for
            // bold.
            const int style = i == 0 ? 139 : 11;
            const char* name = GetPlayerName(p);
            NewLabel(parent, name != nullptr ? name : "", style, kColourText, x, row_y, 95);
            NewLabelFromId(parent,
                           StringKey("NS01") + static_cast<uint32_t>(GetPlayerNationType(p)), style,
                           kColourText, x + 100, row_y, 85);
            char text[32];
            FormatText(text, sizeof text, "%d", ScoreOf(p));
            NewLabel(parent, text, style, kColourText, x + 185, row_y, 45);
        }
    }
    return ranked.empty() ? -1 : ranked.front();
}

int OpenScoreRanking(Button* button, int32_t) {
    const int title = GetFontHeight(kTitleStyle);
    const int players = static_cast<int>(RankedPlayers().size());
    Window* owner = button != nullptr ? button->GetWindow() : nullptr;
    // The height follows the rows that DrawScoreRanking will place: with a title of 20 and three
    // players it is 120, and the rows start at 28, 58 and 88.
    Window* dialog = NewModalDialog(250, title + 30 * players + 10, GetString(StringKey("EN10")),
                                    owner, nullptr, true);
    if (dialog == nullptr) return 0;
    dialog->SetId(kScoreRankingId);
    dialog->SetHelpId(kRankingHelpId);
    DrawScoreRanking(dialog, 15, title + 8, false);
    return 0;
}

int ShowScoreWindow(Button*, int32_t) {
    GameData* game = GetGameData();
    if (game != nullptr && game->IsGameOver() != 0) {
        // The 1 marks a review, so closing the standings does not lead to the main menu.
        ShowFinalStandings(1);
        return 0;
    }
    // An open window only comes to the front; its numbers stay as they were when it was built.
    if (g_score_window != nullptr) {
        BringWindowToFront(g_score_window);
        return 0;
    }
    // The 100 by 100 is provisional, because the size is known only after the breakdown has been
    // laid out.
    Window* window =
        NewSingletonWindow(40, 40, 100, 100, kColourDisabled, &g_score_window, nullptr);
    if (window == nullptr) return 0;
    window->AddCloseButton();
    window->SetId(kScoreWindowId);
    window->SetHelpId(kScoreHelpId);
    const Point corner = BuildScoreBreakdown(GetCurrentPlayer(), window, 5, 30, nullptr);
    const int width = corner.x + 25;
    const int height = corner.y + 20;
    const Rect& r = window->GetRect();
    window->SetRect(MakeRect(r.x0, r.y0, int64_t{r.x0} + width, int64_t{r.y0} + height));
    AddWindowTitle(window, GetString(StringKey("EN12")));
    // Centred for its width of 134 and placed from the bottom, so it has to come after the final
    // size is worked out.
    Button* ranking = NewTextButtonFromId(window, StringKey("EN10"), (width - 134) / 2, height - 19,
                                          134, OpenScoreRanking, 0);
    if (ranking != nullptr) ranking->SetHelpId(kRankingButtonHelpId);
    return 0;
}

// With review 0 this is the end of the game and leaving it returns to the main menu; any other
// value just closes the window. If the standings are already open they are returned as they are,
// whatever review says now. Null when the window could not be made.
Window* ShowFinalStandings(int review) {
    if (g_standings != nullptr) return g_standings;
    const std::vector<int> order = StandingsOrder();
    const int count = static_cast<int>(order.size());
    // The 280 covers the headings and a breakdown. Four players add 68, which makes 348.
    const int height = kStandingsRowStep * count + 280;
    Window* window = NewSingletonWindow(
        (kScreenWidth - kStandingsWidth) / 2, (kScreenHeight - height) / 2, kStandingsWidth, height,
        kColourDisabled, &g_standings, review == 0 ? OnFinalStandingsEvent : nullptr);
    if (window == nullptr) return nullptr;
    window->SetId(kFinalStandingsId);
    window->SetHelpId(kStandingsHelpId);
    window->SetModal();
    // The button's value carries the review choice to OnFinalStandingsButton, which has no other
    // way to know it.
    Button* close = NewCloseButton(window, 3, 3, OnFinalStandingsButton, review == 0 ? 1 : 0);
    window->SetCancelButton(close);
    AddWindowTitle(window, GetString(StringKey("EN13")));
    NewLabelFromId(window, StringKey("EN14"), 140, kColourText, 0, 30, kStandingsWidth);
    NewLabelFromId(window, StringKey("EN15"), kNumberStyle, kColourText, 260, 55, 60);
    NewLabelFromId(window, StringKey("EN17"), 11, kColourText, 340, 55, 70);
    for (int i = 0; i < count; ++i) {
        const int p = order[static_cast<size_t>(i)];
        const int y = kStandingsRowsTop + kStandingsRowStep * i;
        // Names and states are held to one line of their columns.
        const char* name = GetPlayerName(p);
        NewTextBlock(window, name != nullptr ? name : "", 139, kColourText, kNameX, y, kNameWidth,
                     GetFontHeight(139));
        char status[96];
        if (GetColonialStatus(p) == kIndependent) {
            FormatText(status, sizeof status, "%s", GetString(StringKey("SABl")));
        } else {
            FormatText(
                status, sizeof status, "%s %s", GetString(StringKey("EN11")),
                GetString(StringKey("SWN0") + static_cast<uint32_t>(GetPlayerNationType(p))));
        }
        NewTextBlock(window, status, 3, kColourText, kStatusX, y, kStatusWidth, GetFontHeight(3));
        char score[32];
        FormatText(score, sizeof score, "%d", ScoreOf(p));
        NewLabel(window, score, kNumberStyle, kColourText, 260, y, 60);
        // The value is the player's slot and not the row, because the rows are sorted by score.
        Button* details =
            NewButton(window, "...", 11, kColourText, 370, y, 15, 15, ShowStandingsDetails, p);
        if (details != nullptr) details->SetHelpId(kStandingsHelpId);
    }
    // The close button serves only to lead to the window here; the first breakdown shown is the
    // current player's.
    ShowStandingsDetails(close, GetCurrentPlayer());
    return window;
}

// Replaces the breakdown below the rows with that of the given slot. The button may be any in the
// standings window, since only its window is used.
int ShowStandingsDetails(Button* button, int32_t player) {
    Window* window = button != nullptr ? button->GetWindow() : nullptr;
    if (window == nullptr) return 1;
    // The old box goes first, otherwise the breakdowns would lie over each other under the same
    // id.
    if (window->FindChild(kStandingsBreakdownId) != nullptr)
        window->DeleteChild(kStandingsBreakdownId);
    const int rows = static_cast<int>(StandingsOrder().size());
    // One row step below the end of the list: four rows run from 75 to 143, and the box starts at
    // 160.
    const int top = 92 + kStandingsRowStep * rows;
    // The 10 by 10 is a start only. The breakdown is placed relative to the box, which then takes
    // its size and is centred in the window.
    Box* box = NewBox(window, MakeRect(0, top, 10, top + 10), kColourDisabled, kBoxSunken);
    if (box == nullptr) return 0;
    box->SetId(kStandingsBreakdownId);
    const Point corner = BuildScoreBreakdown(player, box, 10, 2, nullptr);
    const int width = corner.x + 10;
    const int height = corner.y + 4;
    const int x = (window->Width() - width) / 2;
    box->SetRect(MakeRect(x, top, int64_t{x} + width, int64_t{top} + height));
    // The window grows when a long breakdown would not fit.
    const Rect& r = window->GetRect();
    // The window grows here but does not shrink again when a shorter breakdown follows.
    if (top + height + 8 > window->Height()) {
        const int64_t grown = int64_t{top} + height + 8;
        Rect bigger = MakeRect(r.x0, r.y0, r.x1, int64_t{r.y0} + grown);
        // A window that would pass the lower edge moves up by the excess: ending at 500 on a
        // screen 480 high, it moves by 20.
        if (bigger.y1 > kScreenHeight)
            bigger = OffsetRect(bigger, Point{0, Clamp16(kScreenHeight - bigger.y1)});
        // If that pushes the top off the screen, the top is set to 0 while the bottom stays at the
        // screen's edge, so the window is cut to the screen's height.
        if (bigger.y0 < 0) bigger.y0 = 0;
        window->SetRect(bigger);
    }
    return 0;
}

// Installed only when review is 0, so a review can close without leaving for the menu.
int OnFinalStandingsEvent(Window*, int event) {
    if (event == 1) ReturnToMainMenu(NoMenuMessage());
    return 0;
}

int OnFinalStandingsButton(Button* button, int32_t value) {
    // A non-zero value goes to the main menu and leaves the window alone here; 0 asks the button's
    // own window to close.
    if (value != 0) {
        ReturnToMainMenu(NoMenuMessage());
        return 0;
    }
    Window* window = button != nullptr ? button->GetWindow() : nullptr;
    if (window != nullptr) window->RequestClose();
    return 0;
}

}  // namespace vantor
