// The newspaper: what the turn machine asks of it.
#pragma once

namespace vantor {

// Prepares the next newspaper from the turn's news, in turn processing
// (draws from the game's generator, headless too).
void PrepareNewspaper();

}  // namespace vantor
