// The exit screen (screen state 3): a dark screen for 40 frames, or until
// a key or a Shift key, then the palette fades to black and the main loop
// ends.
#pragma once

namespace vantor {

constexpr int kExitFrames = 40;
constexpr int kExitFadeMs = 1000;

void EnterExitScreen(int argument);
// Frames left before the quit.
int GetExitCountdown();

}  // namespace vantor
