#include "gameflow/front_ports.hpp"

#include "base/frame_hooks.hpp"
#include "base/input.hpp"
#include "base/options.hpp"
#include "gameflow/dispatch.hpp"
#include "gameflow/heartbeat.hpp"
#include "gameflow/screen_states.hpp"
#include "screens/map_animations.hpp"
#include "screens/map_area.hpp"
#include "screens/map_screen.hpp"
#include "screens/map_screen_notices.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

// What the frame redraw asks of the screens: the screen state, the map view
// and the windows.
class GameFrameHooks final : public FrameHooks {
  public:
    int ScreenState() override { return GetScreenState(); }
    bool MapViewShown() override { return vantor::MapViewShown != 0; }
    int MapToScreen(int* x, int* y) override { return vantor::MapToScreen(x, y); }
    Rect DrawMapArea(int buffer, const Rect* rect, const Rect* tiles) override {
        return vantor::DrawMapArea(buffer, rect, tiles);
    }
    int RedrawMapArea(int buffer, const Rect* rect) override {
        return vantor::RedrawMapArea(buffer, rect);
    }
    int ProcessWindows() override { return vantor::ProcessWindows(); }
    void FlushAllDirtyRects() override { vantor::FlushAllDirtyRects(); }
    void RedrawWindows(int surface) override { vantor::RedrawWindows(surface); }
};

GameFrameHooks g_frame_hooks;

}  // namespace

void InstallFrontPorts() {
    InstallGameHeartbeat();
    SetFrameHooks(&g_frame_hooks);
    SetInputSink(DispatchKey, DispatchMouse);
    SetOptionFilter(FilterMapOption);
    InstallMapScreenNotices();
}

}  // namespace vantor
