// Placeholder until the window toolkit is built: there are no windows, so
// no event is taken and a frame has no window work.
#include "ui/window_manager.hpp"

namespace vantor {

int RouteMouseEvent(int, Point, int) {
    return 0;
}

int RouteKeyEvent(int, int, int) {
    return 0;
}

int ProcessWindows() {
    return 0;
}

void CloseAllWindows() {}

void InvalidateAllWindows() {}

bool IsModalWindowOpen() {
    return false;
}

void FlushAllDirtyRects() {}

void RedrawWindows(int) {}

}  // namespace vantor
