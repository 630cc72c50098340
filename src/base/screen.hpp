// The screen: 640 x 480 with 256 colours, and the text console before it.
// Surface 0 of the drawing layer is the platform's frame buffer; every write
// to it goes through here so the mouse pointer can be taken away first. The
// palette has two copies: the shadow palette the program fills and the
// hardware palette last sent to the DAC (8-bit components in both).
#pragma once

#include <cstdint>

#include "base/drawing.hpp"

namespace vantor {

// 1 while the text console is showing (start-up progress lines are printed
// only then); cleared when the screen goes into graphics mode.
extern int32_t TextScreenActive;

// The start-up row "Screen": opens the window, fills the surface table and
// clears the screen. 0 on success; 1 when a surface cannot be allocated or
// the window cannot open.
int ScreenInit();
int ScreenShutdown();
// Brings the game's display back after another user of the window (the
// movie player); resets the mouse range. 0 done, 1 the window is not open.
int RestoreScreenMode();
// True between a successful ScreenInit and ScreenShutdown.
bool ScreenInitialised();

// Screen access. ScreenPutPixel does not clip (the drawing layer clips
// first) but ignores a position off the frame.
int ScreenPutPixel(int x, int y, uint8_t colour);
int ScreenGetPixel(int x, int y);
int ScreenGetRow(uint8_t* dest, int y, int x, int count);
int ScreenClear(uint8_t colour);
// Copies the part of surface buffer (1..4) inside its extent, clip and the
// screen to the same screen position; 1 when that part is empty.
int ScreenPutRect(int buffer, const Rect* clip);
// The reverse copy; an empty part counts an anomaly and returns 1.
int ScreenGetRect(int buffer, const Rect* clip);
// Copies a packed block of whole 640-pixel rows to the clip Rect; 1 for an
// empty Rect, 0 otherwise (another width is counted and refused).
int ScreenPutBlock(const uint8_t* pixels, const Rect* clip);

// The palette. Colours are entries of {red, green, blue}, 8-bit components.
// Entry ranges are clamped to 0..256.
int SetPalette(const uint8_t* colours, int first, int count);
int GetPaletteCount();
int GetPaletteStart();
// Fades the display from the hardware palette to the shadow palette over ms
// milliseconds (0: at once), one DAC update per display frame.
int FadePalette(int ms);
int WriteDac(const uint8_t* colours, int first, int count);
int ReadDac(uint8_t* dest, int first, int count);
int GetDacColour(int index, uint8_t* red, uint8_t* green, uint8_t* blue);
// Rotates the six colours first..first+5 by one entry.
int CyclePalette(int first, int count);
// The closest entry of 16..239 of the hardware palette.
int FindNearestColour(int red, int green, int blue);
// The entry the nearest table ("Nearest.dat") gives for a colour.
int NearestColour(int red, int green, int blue);
int LoadNearestTable();

// The shadow and hardware palettes (768 bytes each), for the picture loader's
// tests and the screenshot writer.
const uint8_t* ShadowPalette();
const uint8_t* HardwarePalette();

}  // namespace vantor
