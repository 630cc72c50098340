// Placeholder until the window manager is built: there are no windows, so
// the per-frame pass has nothing to call, collect or draw.
#include "ui/window_manager.hpp"

namespace vantor {

int ProcessWindows() {
    return 0;
}

void FlushAllDirtyRects() {}

void RedrawWindows(int) {}

}  // namespace vantor
