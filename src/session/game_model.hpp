// The model's share of the "Game" start-up row: what a game needs before any
// screen shows it. The game flow's GameInit calls it; tools that run games
// without a window use it as their "Game" row.
#pragma once

namespace vantor {

// Seeds the random generators, clears the advisor flags and reads the
// tutorial state, makes the game-data object (which loads the type tables)
// and resets it for a new game, empties the battle lobby, prepares the
// battle look-ahead and builds the new-game presets. 0.
int GameModelInit();
// Writes the tutorial state, frees the game-data object and stops the
// look-ahead (a turn still being processed is counted). 0.
int GameModelShutdown();

}  // namespace vantor
