// Placeholder until the screen is built: the row succeeds and the text
// console stays active.
#include "base/screen.hpp"

namespace vantor {

int32_t TextScreenActive = 1;

int ScreenInit() {
    return 0;
}

int ScreenShutdown() {
    return 0;
}

}  // namespace vantor
