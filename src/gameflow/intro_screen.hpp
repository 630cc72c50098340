// The intro (screen state 1): the publisher's logo, the developer's logo
// and the intro movie, then the start screen. Any key skips to the next
// step.
#pragma once

namespace vantor {

constexpr int kIntroStepFrames = 63;  // frames between two steps
constexpr int kIntroFadeMs = 750;

void EnterIntro(int argument);
void LeaveIntro();
// The next step to run, 0..4 (for tests).
int GetIntroStep();

// Shared by the game's own screens: the palette to black over ms.
void FadeToBlack(int ms);
// Clears surface buffer to colour and puts it on the screen.
void ShowClearedBuffer(int buffer, unsigned char colour);
// Puts the background surface on the screen as it stands.
void ShowBackground();

}  // namespace vantor
