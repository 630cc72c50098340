// The top of the game: the "Game" start-up row, the main-loop pass and the
// game's command-line options.
#pragma once

namespace vantor {

// The start-up row.
int GameInit();
int GameShutdown();

// One main-loop pass.
void Main();

// The current screen state: 0 none (during start-up), 1 intro, 2 start and
// set-up screens, 3 exit screen, 4 strategic map, 5 battle.
int GetScreenState();

// One command-line argument: "NOGOV" (without regard to case, after one
// optional leading '/') switches the frame governor off.
int ParseGameOption(const char* argument);
// True once "NOGOV" was given.
bool FrameGovernorOff();
// Back to the initial option state (for tests).
void ResetGameOptions();

}  // namespace vantor
