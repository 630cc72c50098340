// Mouse and keyboard input. The mouse handler records the pointer's position
// and queues button changes in a ring of 10 events; once per main-loop pass
// PollInput reads at most one waiting key and at most one queued mouse event
// and hands them to the game's key and mouse dispatchers.
//
// Mouse events handed to DispatchMouse(event, point, buttons): 0 move or no
// change, 1 left button down, 2 left button up, 10 left button up completing
// a double click, 3 right button down, 4 right button up; buttons is the
// state after the change (bit 0 left, bit 1 right).
#pragma once

#include <cstdint>

#include "base/drawing.hpp"

namespace vantor {

constexpr int kMouseRingSize = 10;
// The mouse driver's range, in 1/8 pixel.
constexpr int kMouseRangeX = 5112;
constexpr int kMouseRangeY = 3832;
// A second left release within this many BIOS ticks of the first, and within
// kDoubleClickDistance pixels of it in x and in y, completes a double click.
constexpr uint32_t kDoubleClickTicks = 10;
constexpr int kDoubleClickDistance = 2;

constexpr int kMouseMove = 0;
constexpr int kMouseLeftDown = 1;
constexpr int kMouseLeftUp = 2;
constexpr int kMouseRightDown = 3;
constexpr int kMouseRightUp = 4;
constexpr int kMouseDoubleClick = 8;  // added to kMouseLeftUp

// One queued button change.
struct MouseEvent {
    int16_t x = 0;
    int16_t y = 0;
    uint8_t buttons = 0;
};

// The start-up row "Mouse": 1 (with an anomaly) when there is no pointing
// device; otherwise installs the handler and resets the mouse.
int MouseInit();
int MouseShutdown();

// The mouse range (the whole screen) and the pointer at the centre (319, 239).
int ResetMouse();
// Clamps to the screen, stores the position and moves the pointer there.
int SetMousePosition(int x, int y);
// The current pointer position (the latest the handler reported or
// SetMousePosition set).
Point GetMousePosition();

// The mouse handler: buttons and position (in 1/8 pixel) as the pointing
// device reports them. Moves update the position; button changes are queued
// while the ring has room (a change that finds it full is queued by the next
// report with that state).
void MouseHandler(int condition, int buttons, int x, int y);

// Where PollInput hands each key (character, PC scan code when the character
// is 0, shift bits 0..3) and each mouse event: the game flow's dispatchers,
// installed at start-up. Until then events are read and dropped.
using KeySink = int (*)(int key, int scan, int flags);
using MouseSink = int (*)(int event, Point point, int buttons);
void SetInputSink(KeySink key, MouseSink mouse);

// The per-frame input step: notes the poll time, updates the pointer, then
// one key and one mouse event. Closing the window hands the key sink Esc
// with the left Shift key (the game's way out); closing it again ends the
// main loop at once.
constexpr int kCloseKey = 27;
int PollInput();
int PollKeys();
int PollMouseEvents();

// The game clock at the last PollInput; false before the first.
bool GetLastPollTime(uint32_t* ticks);

// While set, PollKeys waits for a key (the wait does not count as game
// time). Nothing in the game sets it.
void SetSingleStep(int on);

// Back to the state at load (empty ring, no clicks, handler removed).
void ResetInput();

}  // namespace vantor
