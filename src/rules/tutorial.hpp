// The tutorial state (which advisor messages each player has seen), its file
// V6TUT.DAT, game command 35 that carries a player's block to the other
// machines, the goal checks of the game types, and the two end-of-turn rules
// of the tutorial (a new colonist for a player who lost them; the computer
// player's colonies revealed).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

constexpr size_t kTutorialBlockSize = 100;
constexpr size_t kTutorialStateSize = 700;  // seven blocks
constexpr int kAdvisorFlagCount = 422;      // flags 0..421
constexpr const char* kTutorialFileName = "V6TUT.DAT";

// Seven blocks of 100 bytes; flag n of player p is bit n % 8 of byte n / 8
// of block p.
struct TutorialState {
    uint8_t bytes[kTutorialStateSize] = {};
};
TutorialState& GetTutorialState();
// Set while the goal checks force advisor messages to show; not saved.
int32_t& AdvisorOverride();

// 1 when the 700 bytes were read; 0 when the file does not exist (no
// error) or is shorter (counted; what was read stays).
int LoadTutorialFile();
// Writes the state when it differs from what was read or last written: 1
// when the file holds it now or nothing changed; 0 when it cannot be
// created or not all was written (counted, and told on the console).
int SaveTutorialFile();
// Command 35 (104 bytes: +4 the player's 100-byte block).
constexpr size_t kTutorialCommandBlockOffset = 4;
// 1 when a goal message of game types 0, 2, 3, 4 or 5 was shown, else 0.
int CheckTutorialGoals();
void RespawnColonist(int player);
void RevealTutorialColonies();

}  // namespace vantor
