// The start screen (screen state 2): the start picture that hosts the
// set-up screens, with its music, its options key and six hidden hot spots
// that raise a caption when clicked.
#pragma once

#include "base/drawing.hpp"

namespace vantor {

constexpr int kHotSpots = 6;

struct HotSpot {
    Rect area;  // x1, y1 exclusive
    unsigned char colour;
};
extern const HotSpot kStartHotSpots[kHotSpots];

void EnterStartScreen(int argument);
void LeaveStartScreen();

// The hot-spot click (left press): the index of the hot spot that raised a
// caption, or -1.
int ClickStartScreen(Point point);
// Consecutive clicks on hot spot 0 (the third shows the dusk picture).
int GetHotSpotZeroClicks();

}  // namespace vantor
