// The model's share of the "Game" start-up row: what a game needs before any
// screen shows it. The game flow's GameInit calls it; tools that run games
// without a window use it as their "Game" row.
#pragma once

namespace vantor {

// Seeds the random generators, makes the game-data object (which loads the
// type tables), builds the new-game presets and reads the tutorial state. 0.
int GameModelInit();
// Writes the tutorial state and frees the game-data object. 0.
int GameModelShutdown();

}  // namespace vantor
