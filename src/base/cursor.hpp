// The mouse pointer and the screenshots.
//
// The pointer is drawn by the program itself: surface 3 holds the screen
// pixels under it (the save area), surface 4 the pointer composed over them;
// both stand for the pointer's screen Rect and hold at most 1000 pixels. A
// nesting counter lets any code that writes to the screen take the pointer
// away and put it back. While the program is busy (no input poll for half a
// second, or on request) the pointer becomes the busy animation of group 1.
//
// The screenshot writes the screen as the IFF picture "SCREEN%02d.LBM" in
// the current directory, under the first number not yet taken.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/drawing.hpp"
#include "base/sprite_bank.hpp"

namespace vantor {

// Group 1: the standard pointer, and the busy animation's frames.
constexpr SpriteId kStandardPointer = 0x10002;
constexpr SpriteId kBusyFirstFrame = 0x10008;
constexpr SpriteId kBusyLastFrame = 0x10013;
// The pixels surfaces 3 and 4 hold.
constexpr int kCursorAreaPixels = 1000;
// The longest input stall taken for granted, in game ticks.
constexpr uint32_t kInitialLongestStall = 100;

// The screenshot file: 48 bytes of header, 768 of palette, 8 of body header
// and 480 rows of five literal runs of 128 pixels.
constexpr int32_t kScreenshotBodySize = 480 * 645;
constexpr int32_t kScreenshotFileSize = 310424;

SpriteId SetCursorSprite(SpriteId sprite);
SpriteId GetCursorSprite();
// Switches the busy pointer on or off for long waits; 0.
int ForceBusyCursor(int on);

// Draws the pointer where the mouse is, as the busy animation when due. The
// input poll passes an empty label, the heartbeat its activity's label; a
// null label counts no stall.
void UpdateCursor(const char* label);
// 1 when sprite and position are what is shown (nothing done), else 0.
int DrawCursor(SpriteId sprite, int x, int y);
// 1 on the very first call (nothing was ever on screen), else 0.
int HideCursor();
int ShowCursor();
// The clip Rect the pointer sprite is drawn with: none.
const Rect* GetCursorClip();

// For the screen module. The pointer's screen Rect (surface 3's extent); true
// when a screen write across r must take the pointer away first: the pointer
// is on screen, r overlaps it, and the write is not the pointer's own copy.
Rect GetCursorRect();
bool CursorInTheWay(const Rect& r);
// The hide counter: 0 on screen, n > 0 hidden n times, -1 never shown yet.
int32_t CursorHideCount();

// Writes the screenshot. 0; a file that cannot be written counts an anomaly.
int SaveScreenshot();
// The number of the last screenshot name tried.
int32_t ScreenshotCounter();
// The label a write passes when a short write is not to stop the program.
const char* NoWriteLabel();

// Back to the state at load (no pointer, never shown, counter 0).
void ResetCursor();

}  // namespace vantor
