// Keyboard and mouse: the window system's events pumped on the main thread,
// translated to the keyboard BIOS pair (the character, or 0 and the PC scan
// code) and shift flags, and to mouse-driver reports (positions in 1/8
// pixel, button bits). Tests inject real events through the same path.
//
// Keys as the keyboard BIOS gives them:
// - characters typed come from the window system's text input, UTF-8 turned
//   into ISO 8859-1 (characters outside it are dropped);
// - Enter 13, Esc 27, Backspace 8, Tab 9 (Ctrl+Enter 10, Ctrl+Backspace 127);
// - extended keys give 0 and the scan code: F1..F10 59..68, F11 133, F12
//   134 (Shift+F1.. 84.., Ctrl+F1.. 94.., Alt+F1.. 104..; F11/F12 135/136,
//   137/138, 139/140), Home 71, Up 72, PgUp 73, Left 75, Right 77, End 79,
//   Down 80, PgDn 81, Ins 82, Del 83 and their Ctrl and Alt forms, Shift+Tab
//   (0, 15);
// - Ctrl+letter the control character (1..26), Alt+letter 0 and the letter's
//   scan code, Alt+1..0 0 and 120..129;
// - Alt+Enter toggles fullscreen and gives no key.
#pragma once

#include <cstdint>

namespace vantor::platform {

// Shift-flag bits as the keyboard BIOS keeps them.
constexpr uint8_t kShiftRight = 0x01;
constexpr uint8_t kShiftLeft = 0x02;
constexpr uint8_t kShiftCtrl = 0x04;
constexpr uint8_t kShiftAlt = 0x08;

// Mouse button bits of the reports.
constexpr int kButtonLeft = 0x01;
constexpr int kButtonRight = 0x02;
constexpr int kButtonMiddle = 0x04;

// The keys the BIOS type-ahead buffer holds; further keys are dropped.
constexpr int kKeyQueueSize = 16;

// Starts the event system (the video system's, shared with the window) and
// text input; false when no video driver works. Later calls only report.
bool StartInput();
// Forgets waiting keys, held keys and buttons, the mouse handler and the
// close request.
void StopInput();

// Takes every waiting event: keys into the key queue, mouse changes to the
// mouse handler, window close to the close flag; presents the frame when
// due. Cheap when nothing waits.
void PumpEvents();

// True when a key waits (pumps first).
bool KeyWaiting();
// The next key: character (0 for an extended key) and scan code (0 for a
// character that came as typed text); false when none waits. Pumps first
// when the queue is empty.
bool ReadKey(uint8_t* character, uint8_t* scan);
// The shift flags now (pumps first).
uint8_t ShiftFlags();

// Called from PumpEvents on every mouse move or button change: buttons (bit 0
// left, bit 1 right, bit 2 middle), position in 1/8 pixel (0..5112, 0..3832).
using MouseHandler = void (*)(int buttons, int x, int y);
void SetMouseHandler(MouseHandler handler);
// True when a pointing device is available.
bool MousePresent();
// Moves the pointer to a frame position. The system pointer is moved only
// while it is over the game's window.
void WarpMouse(int x, int y);

// True once the window was asked to close; cleared by reading.
bool TakeCloseRequest();

// True when the events come from a headless driver (offscreen or dummy):
// nobody sits at its keyboard.
bool HeadlessEvents();

// Test injection: real events pushed into the queue that PumpEvents reads.
// key is a key name ("A", "F12", "Escape", "Left", "Return", "Keypad 7"...),
// pressed and released while mods (shift-flag bits) are held, with the text
// a US keyboard types for it; false for an unknown name.
bool InjectKey(const char* key, uint8_t mods);
// Presses or releases the modifier keys so that exactly mods are held.
void InjectModifiers(uint8_t mods);
void InjectText(const char* text);
void InjectMouseMove(int x, int y);                           // frame pixels
void InjectMouseButton(int button, bool down, int x, int y);  // 0 left, 1 right, 2 middle
void InjectCloseRequest();
// While set, MousePresent answers false (a machine without a pointing device).
void SetPointingDeviceAbsent(bool absent);

}  // namespace vantor::platform
