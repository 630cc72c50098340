/*
 * Connects the lower layers to the screens through adapter objects and plain callbacks. The frame
 * and unit-order adapters answer by asking the screens, the windows and the input flags, and keep
 * no state of their own. TickAllowance alone remembers something, the tick at which a step began.
 * InstallFrontPorts hands all of them over.
 */
#include "gameflow/front_ports.hpp"

#include "base/clock.hpp"
#include "base/frame_hooks.hpp"
#include "base/input.hpp"
#include "base/options.hpp"
#include "gameflow/dispatch.hpp"
#include "gameflow/heartbeat.hpp"
#include "gameflow/screen_states.hpp"
#include "platform/events.hpp"
#include "screens/map_animations.hpp"
#include "screens/map_area.hpp"
#include "screens/map_screen.hpp"
#include "screens/map_screen_notices.hpp"
#include "screens/trade_windows.hpp"
#include "session/turn_machine.hpp"
#include "session/unit_orders.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

// What the frame redraw asks of the screens: the screen state, the map view
// and the windows.
class GameFrameHooks final : public FrameHooks {
  public:
    int ScreenState() override { return GetScreenState(); }
    int BusyFrameCount() override { return GetBusyFrameCount(); }
    // The vantor:: is needed where a member shares its routine's name: unqualified, this call
    // would find the member itself and recurse without end.
    void ResetBusyFrameCount() override { vantor::ResetBusyFrameCount(); }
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

// What the model's unit passes ask of the screen that runs them.
class GameUnitOrderScreen final : public UnitOrderScreen {
  public:
    bool WaitingForTurnClock() override {
        // The state is tested first, so the map's turn clock is asked only while the map is the
        // current screen.
        return GetScreenState() == kStateMap && MapTurnClockWaiting();
    }
    bool ShiftHeld() override {
        return (platform::ShiftFlags() & (platform::kShiftLeft | platform::kShiftRight)) != 0;
    }
    bool ModalWindowOpen() override { return IsModalWindowOpen(); }
    void SkipNextFrameWait() override { vantor::SkipNextFrameWait(); }
    void ShowNewUnits() override { ShowNewMapUnits(); }
};

// A computer player's step on the start screen runs passes until the BIOS
// tick changes, so the screen keeps drawing.
class TickAllowance final : public PassAllowance {
  public:
    // Must run at the start of a step, because MorePasses compares with the tick noted here.
    void BeginStep() override { tick_ = GetBiosTicks(); }
    // Compares ticks rather than time passed: a step begun late in a tick gets less than a whole
    // one. The argument plays no part.
    bool MorePasses(int) override { return GetBiosTicks() == tick_; }

  private:
    uint32_t tick_ = 0;
};

// The ports receive the addresses of these objects, so they are kept at file level, where they
// last as long as the program.
GameFrameHooks g_frame_hooks;
GameUnitOrderScreen g_unit_order_screen;
TickAllowance g_tick_allowance;

}  // namespace

void InstallFrontPorts() {
    InstallGameHeartbeat();
    SetFrameHooks(&g_frame_hooks);
    SetInputSink(DispatchKey, DispatchMouse);
    SetOptionFilter(FilterMapOption);
    InstallMapScreenNotices();
    SetUnitOrderScreen(&g_unit_order_screen);
    SetPassAllowance(&g_tick_allowance);
    RegisterTradeMessageFormatter();
}

}  // namespace vantor
