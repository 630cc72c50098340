// The sprites of group 1, resident for the whole run: the pointers, the
// busy animation and the blood marks.
//   1      a cross-hair pointer (hot spot at its centre)
//   2      the standard pointer (hot spot at its tip)
//   3      the check mark (hot spot at its centre)
//   4 .. 7 arrows up, left, down, right: the edge-scroll pointers, also the
//          choice buttons' down arrow (hot spot at the centre)
//   8 .. 19  the busy pointer's twelve frames: a compass needle turning a
//          twelfth of a turn per frame (hot spot at the centre)
//   20 .. 25 blood marks
// Every pointer covers at most 1,000 pixels (the cursor's save area).
#pragma once

#include <vector>

#include "mkdata/sprite_writer.hpp"

namespace vantor::mkdata {

constexpr int kPointerPixelLimit = 1000;
constexpr int kBusyFirst = 8;
constexpr int kBusyFrames = 12;

// Group 1 in index order (element 0 is index 1).
std::vector<Sprite> MakeCursorSprites();

}  // namespace vantor::mkdata
