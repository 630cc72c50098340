// The score windows: a player's score breakdown with a button to the
// ranking, the ranking dialog, and the final standings that end the game.
// Every figure comes from the model's ComputeScoreBreakdown.
#pragma once

#include <cstdint>
#include <vector>

#include "base/drawing.hpp"

namespace vantor {

class Button;
class Element;
class Window;

constexpr int32_t kScoreWindowId = 0x5A00;
constexpr int32_t kScoreRankingId = 0x5A01;
constexpr int32_t kFinalStandingsId = 0x5A02;
constexpr int32_t kStandingsBreakdownId = 0x5A10;
constexpr int kScoreBlockWidth = 260;

// Lays out a player's breakdown as labels in parent at (x, y) (with no
// parent it only measures); the bottom-right point of the block. The score
// goes to total when given.
Point BuildScoreBreakdown(int player, Element* parent, int x, int y, int32_t* total);
// The players taking part (controller above 1) by descending score, ties to
// the lower slot; with a parent their rows are added at (x, y). The leader,
// or -1 when nobody takes part.
int DrawScoreRanking(Element* parent, int x, int y, bool only_find);
std::vector<int> RankedPlayers();
// Every player slot of the game by descending score, ties in slot order.
std::vector<int> StandingsOrder();

// The ranking dialog beside the button's window. 0.
int OpenScoreRanking(Button* button, int32_t value);
// The map screen's score button: the standings once the game is over, else
// the local player's breakdown. 0.
int ShowScoreWindow(Button* button, int32_t value);
// The final standings (the open one when it is open); review 0 ends the
// game: closing returns to the main menu.
Window* ShowFinalStandings(int review);
// Replaces the standings' breakdown by the player's. 0, or 1 without a
// window.
int ShowStandingsDetails(Button* button, int32_t player);
int OnFinalStandingsEvent(Window* window, int event);
int OnFinalStandingsButton(Button* button, int32_t value);

}  // namespace vantor
