/*
 * Offers an input event in a fixed order, special keys first, then the window router, then the
 * hook set at that moment, and stops once one of them has used it up.
 */
#include "gameflow/dispatch.hpp"

#include "base/cursor.hpp"
#include "base/debug.hpp"
#include "base/guard.hpp"
#include "base/input.hpp"
#include "gameflow/screen_states.hpp"
#include "platform/events.hpp"
#include "ui/window_manager.hpp"

namespace vantor {

int DispatchKey(int key, int scan, int flags) {
    if (key == 0) {
        if (scan == kScanF12) {
            SaveScreenshot();
            DumpMonoScreen(0);
        } else if (scan == kScanF11) {
            CountAnomaly();
        }
    }
    if (key == kKeyEscape && (flags & platform::kShiftLeft) != 0) {
        SetScreenState(kStateExit, 0);
        // Returns before routing, so neither a window nor the hook sees this Esc.
        return 0;
    }
    if (RouteKeyEvent(key, scan, flags) != 0) return 0;
    if (KeyHook hook = GetKeyHook()) hook(key, scan, flags);
    // Not reached when a window took the key.
    if (key == '~') ResetMouse();
    return 0;
}

int DispatchMouse(int event, Point point, int buttons) {
    if (RouteMouseEvent(event, point, buttons) != 0) return 0;
    if (MouseHook hook = GetMouseHook()) hook(event, point, buttons);
    return 0;
}

}  // namespace vantor
