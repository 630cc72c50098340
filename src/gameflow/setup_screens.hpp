// The set-up screens of the start screen: what the rest of the game calls.
#pragma once

namespace vantor {

// Leaves the game for the start screens (screen state 2) and shows the main
// menu with the message (null: none).
void ReturnToMainMenu(const char* message);
// The message of a return without one: null.
const char* NoMenuMessage();
// For tests until the set-up screens are built: how often the game was left
// for the main menu.
int CountReturnsToMainMenu();

}  // namespace vantor
