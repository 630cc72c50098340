// The display: an 8-bit 640 x 480 frame buffer and a 256-entry palette of
// 6-bit components (the DAC), presented in a resizable window scaled by
// whole factors with black borders. Headless runs use the video system's own
// offscreen or dummy drivers through the same code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor::platform {

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;
constexpr int kFramePitch = 640;
constexpr int kPaletteEntries = 256;

// Starts the video and event system once (later calls only report); false
// when no video driver works. Input and the window both need it.
bool StartVideoSystem();
void StopVideoSystem();

// Opens the game's window (hidden system pointer); false on failure.
bool OpenWindow(const char* title);
void CloseWindow();
bool IsWindowOpen();

// The frame buffer: kFrameHeight rows of kFramePitch bytes, palette indexes.
// Valid for the whole run (it exists before the window opens).
uint8_t* FrameBuffer();

// The DAC: entries of three 6-bit components (0..63; higher bits ignored).
void WriteDacEntries(const uint8_t* rgb, int first, int count);
void ReadDacEntries(uint8_t* rgb, int first, int count);

// Notes that the frame buffer changed inside [x0, x1) x [y0, y1) (cut to
// the frame) since the last presentation. Whoever writes the frame buffer
// marks what it wrote: a presentation converts and shows only the marked
// areas, or the whole frame after a palette change, a change of the
// window's size, or too many separate areas.
void MarkFrameDirty(int x0, int y0, int x1, int y1);
void MarkWholeFrameDirty();

// Shows the frame buffer through the palette now: what changed since the
// last presentation (nothing at all when nothing did).
void PresentFrame();
// Draws the whole window again (its contents were lost or its size
// changed) and shows it.
void RepaintWindow();
// Presents when at least one display frame has passed since the last
// presentation (the event pump calls it, so drawing shows without the game
// asking).
void PresentIfDue();
// Sleeps until the start of the next display frame (about 60 per second) and
// presents: the game's wait for the vertical retrace.
void WaitForRetrace();

// Window pixel position to frame position (clamped to the frame).
void WindowToFrame(int window_x, int window_y, int* frame_x, int* frame_y);
// Frame position to window pixel position (for warping the pointer).
void FrameToWindow(int frame_x, int frame_y, int* window_x, int* window_y);
void ToggleFullscreen();

// For tests: the size of the window's pixel output, and a copy of what the
// last presentation left in it (width x height values 0xRRGGBB, rows top to
// bottom); false without a window or for another size. The copy is what was
// shown on renderers that keep their output between presentations (the
// software renderer of the headless drivers).
bool GetOutputSize(int* width, int* height);
bool ReadPresentedImage(uint32_t* rgb, int width, int height);

}  // namespace vantor::platform
