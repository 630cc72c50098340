// The screen: 640 x 480 with 256 colours, and the text console before it.
#pragma once

#include <cstdint>

namespace vantor {

// 1 while the text console is showing (start-up progress lines are printed
// only then); cleared when the screen goes into graphics mode.
extern int32_t TextScreenActive;

// The start-up row.
int ScreenInit();
int ScreenShutdown();

}  // namespace vantor
