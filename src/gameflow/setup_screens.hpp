// The set-up screens of the start screen and the entering of a game: what
// the screen states, the map screen and the game menu call.
#pragma once

#include <cstdint>

namespace vantor {

// Set-up screens by number.
constexpr int kSetupNone = 0;
constexpr int kSetupLeave = 1;
constexpr int kSetupMainMenu = 2;
constexpr int kSetupProcessing = 8;
constexpr int kSetupToGame = 9;
constexpr int kSetupWaiting = 11;
constexpr int kSetupBattleSides = 14;
constexpr int kSetupScreens = 28;

// Shows set-up screen n (only on the start screen; elsewhere counted).
void ShowSetupScreen(int n);
// The number of the screen on show.
int GetSetupScreen();
// Leaving the start screen: what the screen on show drew goes.
void ForgetSetupScreen();
// Once a start-screen frame: the screen on show does its frame's work.
void StepSetupScreens();
// A key the start screen leaves to the screen on show.
void SetupScreenKey(int key);

// Leaves the game for the start screens (screen state 2) and shows the main
// menu with the message (null: none; a message is only counted). 1.
int ReturnToMainMenu(const char* message);
// The message of a return without one: null.
const char* NoMenuMessage();
// How often the game was left for the main menu (for tests).
int CountReturnsToMainMenu();

// Decides from the game's record what comes next: process the turn, load
// the game for play, or (a network game) wait for the others.
void EnterGame(int32_t game_id);
// The own slot of the current game (-1 none).
int GetOwnSlot();
// Loads the current game as the own slot sees it and goes to the map; 0,
// or 1 when it could not be loaded (back to the main menu).
int LoadAndPlayCurrentGame();
// Starts processing the current game's turn on screen 8.
void StartProcessingCurrentGame();
// One step of turn processing (screens 8 and 14, once a frame); whether it
// goes on. When it ends the game is entered again.
int StepProcessingScreen();
// The processing screen's title and status line on the start picture.
void ShowProcessingStatus();

// The main menu stand-in: a game of this machine to enter the first time
// the menu shows (the first in the directory, else a new one from preset 0
// with its computer players); its id.
int32_t PickOrMakeLocalGame();

}  // namespace vantor
