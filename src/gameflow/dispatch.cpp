// Placeholder until the window toolkit and the screen states are built:
// there is no window or screen to offer the events to, so the dispatchers
// handle only the keys the whole game shares (F12 saves a screenshot, '~'
// resets the mouse) and let Esc end the main loop.
#include "gameflow/dispatch.hpp"

#include "base/cursor.hpp"
#include "base/debug.hpp"
#include "base/font.hpp"
#include "base/format.hpp"
#include "base/input.hpp"
#include "base/picture.hpp"
#include "base/screen.hpp"
#include "base/startup.hpp"

namespace vantor {
namespace {

constexpr int kScanF12 = 134;
constexpr int kEscape = 27;
constexpr int kStartFadeMs = 500;
constexpr uint8_t kCaptionColour = 224;      // the pale interface gold
constexpr uint8_t kCaptionStyle = 3 | 0x08;  // the small face, centred

KeyDispatchHook key_hook = nullptr;
MouseDispatchHook mouse_hook = nullptr;
bool start_picture_shown = false;

}  // namespace

int DispatchKey(int key, int scan, int flags) {
    if (key_hook != nullptr) {
        key_hook(key, scan, flags);
        return 0;
    }
    if (key == 0 && scan == kScanF12) {
        SaveScreenshot();
        DumpMonoScreen(0);
    } else if (key == kEscape) {
        QuitRequested = 1;
    } else if (key == '~') {
        ResetMouse();
    }
    return 0;
}

int DispatchMouse(int event, Point point, int buttons) {
    if (mouse_hook != nullptr) {
        mouse_hook(event, point, buttons);
    }
    return 0;
}

void SetKeyDispatchHook(KeyDispatchHook hook) {
    key_hook = hook;
}

void SetMouseDispatchHook(MouseDispatchHook hook) {
    mouse_hook = hook;
}

int ShowStartPicture() {
    if (start_picture_shown) {
        return 0;
    }
    start_picture_shown = true;
    int result = LoadImage(kBackgroundSurface, "SSTARTUP.LBM", 0);
    if (result == kImageLoaded) {
        // The version line along the bottom, in the game's own fonts.
        char version[64];
        FormatText(version, sizeof version, "Vantor PC version %s", kBuildDate);
        TextItem caption;
        caption.x = 0;
        caption.y = kScreenHeight - 24;
        caption.width = kScreenWidth;
        caption.colour = kCaptionColour;
        caption.style = kCaptionStyle;
        caption.text = version;
        DrawTextItem(kBackgroundSurface, &caption, nullptr);
        CopyBuffer(kScreenSurface, kBackgroundSurface, nullptr);
    }
    SetCursorSprite(kStandardPointer);
    FadePalette(kStartFadeMs);
    return result;
}

void ResetDispatch() {
    key_hook = nullptr;
    mouse_hook = nullptr;
    start_picture_shown = false;
}

}  // namespace vantor
