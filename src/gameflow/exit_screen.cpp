/*
 * Runs the last screen: EnterExitScreen resets the shared state and installs the hooks, the key
 * hook just sets a flag, and ExitFrame acts on it at its next call.
 */
#include "gameflow/exit_screen.hpp"

#include "base/cursor.hpp"
#include "base/display_objects.hpp"
#include "base/drawing.hpp"
#include "base/redraw.hpp"
#include "base/screen.hpp"
#include "base/startup.hpp"
#include "gameflow/intro_screen.hpp"
#include "gameflow/screen_states.hpp"
#include "platform/events.hpp"

namespace vantor {
namespace {

constexpr uint8_t kExitColour = 239;

struct ExitScreen {
    int countdown = kExitFrames;
    bool skip = false;
};

ExitScreen g_exit;

void ExitKey(int, int, int) {
    g_exit.skip = true;
}

void ExitFrame() {
    // Counted down before the test below: from 40, the 41st frame is the first to see -1.
    --g_exit.countdown;
    const bool shifted =
        (platform::ShiftFlags() & (platform::kShiftLeft | platform::kShiftRight)) != 0;
    // Once QuitRequested is set, later frames skip this, so the fade does not start again.
    if (QuitRequested == 0 && (g_exit.countdown < 0 || g_exit.skip || shifted)) {
        QuitRequested = 1;
        FadeToBlack(kExitFadeMs);
    }
    UpdateObjs();
    RedrawFrame();
}

}  // namespace

void EnterExitScreen(int) {
    g_exit = ExitScreen{};
    SetKeyHook(ExitKey);
    HideCursor();
    ClearBuffer(kBackgroundSurface, kExitColour);
    RedrawAll();
    SetFrameHook(ExitFrame);
}

int GetExitCountdown() {
    return g_exit.countdown;
}

}  // namespace vantor
