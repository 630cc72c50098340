// Mouse and keyboard input. The platform's event pump calls MouseHandler on
// every move and button change, as the mouse driver called it at interrupt
// time; the handler only records the position and queues button changes.
// The ring is a single-producer single-consumer queue: the handler writes
// the entries and the write index, the poll reads them and writes the read
// index. One entry always stays empty, so at most 9 changes wait.
#include "base/input.hpp"

#include <algorithm>

#include "base/clock.hpp"
#include "base/cursor.hpp"
#include "base/guard.hpp"
#include "base/heartbeat.hpp"
#include "base/memory.hpp"
#include "base/startup.hpp"
#include "platform/clock.hpp"
#include "platform/events.hpp"

namespace vantor {
namespace {

constexpr int kCentreX = 319;
constexpr int kCentreY = 239;
constexpr int kButtonBits = platform::kButtonLeft | platform::kButtonRight;
constexpr uint32_t kSingleStepSleepMs = 10;

int DropKey(int, int, int) {
    return 0;
}

int DropMouse(int, Point, int) {
    return 0;
}

KeySink g_key_sink = DropKey;
MouseSink g_mouse_sink = DropMouse;

// What the handler shares with the poll.
struct MouseShared {
    MouseEvent ring[kMouseRingSize];
    int32_t write_index = 0;
    int32_t read_index = 0;
    Point position;
    int32_t last_queued_buttons = 0;
};

struct InputState {
    MouseShared shared;
    int32_t previous_buttons = 0;
    uint32_t last_click_time = 0;  // BIOS ticks; 0: no release waits for its pair
    Point last_click;
    bool installed = false;
    int32_t single_step = 0;
    bool polled = false;
    uint32_t last_poll_time = 0;
    int32_t close_requests = 0;
};

InputState input;

int16_t ClampCoordinate(int value, int limit) {
    return static_cast<int16_t>(std::clamp(value, 0, limit - 1));
}

void PlatformMouseHandler(int buttons, int x, int y) {
    MouseHandler(0, buttons, x, y);
}

int Distance(int16_t a, int16_t b) {
    return a > b ? a - b : b - a;
}

}  // namespace

int MouseInit() {
    LockRegion(&input.shared, sizeof input.shared);
    if (!platform::StartInput() || !platform::MousePresent()) {
        CountAnomaly();
        return 1;
    }
    input.installed = true;
    platform::SetMouseHandler(PlatformMouseHandler);
    ResetMouse();
    return 0;
}

int MouseShutdown() {
    if (input.installed) {
        platform::SetMouseHandler(nullptr);
        input.installed = false;
    }
    UnlockRegion(&input.shared, sizeof input.shared);
    return 0;
}

int ResetMouse() {
    // The driver's range is the whole screen (0..5112 by 0..3832 in 1/8
    // pixel): the platform reports positions inside the frame.
    SetMousePosition(kCentreX, kCentreY);
    return 0;
}

int SetMousePosition(int x, int y) {
    input.shared.position.x = ClampCoordinate(x, kScreenWidth);
    input.shared.position.y = ClampCoordinate(y, kScreenHeight);
    platform::WarpMouse(input.shared.position.x, input.shared.position.y);
    return 0;
}

Point GetMousePosition() {
    return input.shared.position;
}

void MouseHandler(int /*condition*/, int buttons, int x, int y) {
    MouseShared& shared = input.shared;
    // The driver's range keeps the position on the screen.
    shared.position.x = ClampCoordinate(x >> 3, kScreenWidth);
    shared.position.y = ClampCoordinate(y >> 3, kScreenHeight);
    int32_t next = shared.write_index + 1;
    if (next >= kMouseRingSize) {
        next = 0;
    }
    if (next == shared.read_index || buttons == shared.last_queued_buttons) {
        return;
    }
    shared.last_queued_buttons = buttons;
    shared.ring[shared.write_index] =
        MouseEvent{shared.position.x, shared.position.y, static_cast<uint8_t>(buttons)};
    shared.write_index = next;
}

int PollInput() {
    input.last_poll_time = GetGameTicks();
    input.polled = true;
    UpdateCursor("");
    PollKeys();
    PollMouseEvents();
    // Closing the window is the game's own way out, left Shift and Esc
    // (the exit screen); a second close ends the loop at once.
    if (platform::TakeCloseRequest()) {
        if (++input.close_requests == 1) {
            g_key_sink(kCloseKey, 0, platform::kShiftLeft);
        } else {
            QuitRequested = 1;
        }
    }
    return 0;
}

void SetInputSink(KeySink key, MouseSink mouse) {
    g_key_sink = key != nullptr ? key : DropKey;
    g_mouse_sink = mouse != nullptr ? mouse : DropMouse;
}

int PollKeys() {
    if (input.single_step) {
        uint32_t noted = GetGameTicks();
        while (!platform::KeyWaiting()) {
            if (platform::TakeCloseRequest()) {
                // Nobody will press a key: the game ends.
                QuitRequested = 1;
                SetGameTicks(noted);
                return 0;
            }
            Heartbeat("SingleStep");
            platform::SleepMillis(kSingleStepSleepMs);
        }
        SetGameTicks(noted);
    }
    if (!platform::KeyWaiting()) {
        return 0;
    }
    uint8_t character = 0;
    uint8_t scan = 0;
    if (!platform::ReadKey(&character, &scan)) {
        return 0;
    }
    int scan_code = character == 0 ? scan : 0;
    g_key_sink(character, scan_code, platform::ShiftFlags() & 0x0F);
    return 0;
}

int PollMouseEvents() {
    MouseShared& shared = input.shared;
    Point point = shared.position;
    int32_t buttons = input.previous_buttons;
    if (shared.read_index != shared.write_index) {
        const MouseEvent& event = shared.ring[shared.read_index];
        point = Point{event.x, event.y};
        buttons = event.buttons;
        int32_t next = shared.read_index + 1;
        shared.read_index = next >= kMouseRingSize ? 0 : next;
    }
    int32_t old_buttons = input.previous_buttons;
    int32_t changed = old_buttons ^ buttons;
    if ((changed & platform::kButtonLeft) && !(buttons & platform::kButtonLeft)) {
        uint32_t now = GetBiosTicks();
        bool pair = input.last_click_time != 0 &&
                    now - input.last_click_time <= kDoubleClickTicks &&
                    Distance(point.x, input.last_click.x) <= kDoubleClickDistance &&
                    Distance(point.y, input.last_click.y) <= kDoubleClickDistance;
        if (pair) {
            input.last_click_time = 0;
            g_mouse_sink(kMouseLeftUp + kMouseDoubleClick, point, buttons);
        } else {
            input.last_click_time = now;
            input.last_click = point;
            g_mouse_sink(kMouseLeftUp, point, buttons);
        }
    }
    if ((changed & platform::kButtonLeft) && (buttons & platform::kButtonLeft)) {
        g_mouse_sink(kMouseLeftDown, point, buttons);
    }
    if ((changed & platform::kButtonRight) && !(buttons & platform::kButtonRight)) {
        g_mouse_sink(kMouseRightUp, point, buttons);
    }
    if ((changed & platform::kButtonRight) && (buttons & platform::kButtonRight)) {
        g_mouse_sink(kMouseRightDown, point, buttons);
    }
    if ((changed & kButtonBits) == 0) {
        g_mouse_sink(kMouseMove, point, buttons);
    }
    input.previous_buttons = buttons;
    return 0;
}

bool GetLastPollTime(uint32_t* ticks) {
    if (ticks != nullptr) {
        *ticks = input.last_poll_time;
    }
    return input.polled;
}

void SetSingleStep(int on) {
    input.single_step = on != 0 ? 1 : 0;
}

void ResetInput() {
    if (input.installed) {
        platform::SetMouseHandler(nullptr);
    }
    input = InputState{};
}

}  // namespace vantor
