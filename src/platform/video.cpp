// The display on SDL2: a 640 x 480 frame of palette indexes, a 6-bit DAC, and
// a resizable window that shows the frame scaled by the largest whole factor
// that fits, centred on black. The frame and the DAC exist without a window,
// so drawing works before the window opens and in runs that never open it.
#include "platform/video.hpp"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace vantor::platform {

// Outside the header for the tests: the DAC expansion and the layout rule.
uint8_t ExpandDacComponent(uint8_t value);
void ComputeLayout(int width, int height, int* scale, int* x, int* y);
bool ReadPresentedPixel(int x, int y, uint32_t* rgb);

namespace {

constexpr auto kDisplayFrame = std::chrono::nanoseconds(1000000000 / 60);
constexpr int kMaxScale = 2;
constexpr int kMaxRequestedScale = 16;

using Clock = std::chrono::steady_clock;

uint8_t frame_pixels[kFramePitch * kFrameHeight];
uint8_t dac[kPaletteEntries * 3];

bool video_started = false;
SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
Clock::time_point last_present{};
const Clock::time_point clock_origin = Clock::now();

// Where the scaled frame lies in the renderer's output.
struct Layout {
    int scale = 1;
    int x = 0;
    int y = 0;
};

// The window's scale at opening: VANTOR_SCALE when it holds a whole factor,
// else the largest factor up to kMaxScale whose window fits the desktop.
int InitialScale() {
    if (const char* text = std::getenv("VANTOR_SCALE")) {
        char* end = nullptr;
        long value = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && value >= 1 && value <= kMaxRequestedScale) {
            return static_cast<int>(value);
        }
    }
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        return 1;
    }
    int scale = kMaxScale;
    while (scale > 1 && (kFrameWidth * scale > usable.w || kFrameHeight * scale > usable.h)) {
        --scale;
    }
    return scale;
}

void OutputSize(int* width, int* height) {
    *width = kFrameWidth;
    *height = kFrameHeight;
    if (renderer != nullptr && SDL_GetRendererOutputSize(renderer, width, height) == 0) {
        return;
    }
    if (window != nullptr) {
        SDL_GetWindowSize(window, width, height);
    }
}

// Output pixels per window coordinate (differs from 1 on high-density
// displays), as a ratio.
void WindowRatio(int* out_w, int* out_h, int* win_w, int* win_h) {
    OutputSize(out_w, out_h);
    *win_w = *out_w;
    *win_h = *out_h;
    if (window != nullptr) {
        SDL_GetWindowSize(window, win_w, win_h);
    }
    if (*win_w <= 0 || *win_h <= 0 || *out_w <= 0 || *out_h <= 0) {
        *out_w = *out_h = *win_w = *win_h = 1;
    }
}

void WriteFrameToTexture() {
    uint32_t colours[kPaletteEntries];
    for (int i = 0; i < kPaletteEntries; ++i) {
        uint32_t r = ExpandDacComponent(dac[i * 3]);
        uint32_t g = ExpandDacComponent(dac[i * 3 + 1]);
        uint32_t b = ExpandDacComponent(dac[i * 3 + 2]);
        colours[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
    void* target = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &target, &pitch) != 0) {
        return;
    }
    for (int y = 0; y < kFrameHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target) +
                                                static_cast<size_t>(y) * pitch);
        const uint8_t* source = frame_pixels + static_cast<size_t>(y) * kFramePitch;
        for (int x = 0; x < kFrameWidth; ++x) {
            row[x] = colours[source[x]];
        }
    }
    SDL_UnlockTexture(texture);
}

Layout CurrentLayout() {
    int width = 0;
    int height = 0;
    OutputSize(&width, &height);
    Layout layout;
    ComputeLayout(width, height, &layout.scale, &layout.x, &layout.y);
    return layout;
}

// Draws the frame, scaled and centred on black, into the renderer's back
// buffer.
void RenderFrame() {
    WriteFrameToTexture();
    Layout layout = CurrentLayout();
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_Rect destination{layout.x, layout.y, kFrameWidth * layout.scale,
                         kFrameHeight * layout.scale};
    SDL_RenderCopy(renderer, texture, nullptr, &destination);
}

}  // namespace

// A 6-bit DAC component on the 8-bit scale: 0 -> 0, 63 -> 255.
uint8_t ExpandDacComponent(uint8_t value) {
    value &= 63;
    return static_cast<uint8_t>((value << 2) | (value >> 4));
}

// The largest whole scale of the frame that fits an output of width x height
// (at least 1), and the top-left corner that centres it.
void ComputeLayout(int width, int height, int* scale, int* x, int* y) {
    int s = std::min(width / kFrameWidth, height / kFrameHeight);
    if (s < 1) {
        s = 1;
    }
    *scale = s;
    *x = (width - kFrameWidth * s) / 2;
    *y = (height - kFrameHeight * s) / 2;
}

bool StartVideoSystem() {
    if (video_started) {
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        return false;
    }
    video_started = true;
    return true;
}

void StopVideoSystem() {
    if (!video_started) {
        return;
    }
    CloseWindow();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    video_started = false;
}

bool OpenWindow(const char* title) {
    if (window != nullptr) {
        return true;
    }
    if (!StartVideoSystem()) {
        return false;
    }
    // Headless drivers have no display hardware: the window's pixels stay in
    // plain memory and the software renderer draws them (accelerated paths
    // there neither follow window size changes nor release what they load).
    const char* driver = SDL_GetCurrentVideoDriver();
    bool headless = driver != nullptr &&
                    (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (headless) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    int scale = InitialScale();
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    window = SDL_CreateWindow(title != nullptr ? title : "", SDL_WINDOWPOS_CENTERED,
                              SDL_WINDOWPOS_CENTERED, kFrameWidth * scale, kFrameHeight * scale,
                              SDL_WINDOW_RESIZABLE);
    if (window == nullptr) {
        return false;
    }
    SDL_SetWindowMinimumSize(window, kFrameWidth, kFrameHeight);
    renderer = SDL_CreateRenderer(window, -1, headless ? SDL_RENDERER_SOFTWARE : 0);
    if (renderer == nullptr) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer != nullptr) {
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    kFrameWidth, kFrameHeight);
    }
    if (renderer == nullptr || texture == nullptr) {
        CloseWindow();
        return false;
    }
    SDL_ShowCursor(SDL_DISABLE);
    PresentFrame();
    return true;
}

void CloseWindow() {
    if (texture != nullptr) {
        SDL_DestroyTexture(texture);
        texture = nullptr;
    }
    if (renderer != nullptr) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    if (window != nullptr) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
}

bool IsWindowOpen() {
    return window != nullptr;
}

uint8_t* FrameBuffer() {
    return frame_pixels;
}

void WriteDacEntries(const uint8_t* rgb, int first, int count) {
    if (rgb == nullptr || first < 0 || count <= 0 || first >= kPaletteEntries) {
        return;
    }
    count = std::min(count, kPaletteEntries - first);
    for (int i = 0; i < count * 3; ++i) {
        dac[first * 3 + i] = rgb[i] & 63;
    }
}

void ReadDacEntries(uint8_t* rgb, int first, int count) {
    if (rgb == nullptr || first < 0 || count <= 0 || first >= kPaletteEntries) {
        return;
    }
    count = std::min(count, kPaletteEntries - first);
    std::memcpy(rgb, dac + first * 3, static_cast<size_t>(count) * 3);
}

void PresentFrame() {
    last_present = Clock::now();
    if (window == nullptr) {
        return;
    }
    RenderFrame();
    SDL_RenderPresent(renderer);
}

void PresentIfDue() {
    if (Clock::now() - last_present >= kDisplayFrame) {
        PresentFrame();
    }
}

void WaitForRetrace() {
    // Display frames start at whole multiples of the frame period.
    auto elapsed = Clock::now() - clock_origin;
    auto next = clock_origin + (elapsed / kDisplayFrame + 1) * kDisplayFrame;
    std::this_thread::sleep_until(next);
    PresentFrame();
}

void WindowToFrame(int window_x, int window_y, int* frame_x, int* frame_y) {
    int out_w, out_h, win_w, win_h;
    WindowRatio(&out_w, &out_h, &win_w, &win_h);
    Layout layout = CurrentLayout();
    int64_t px = static_cast<int64_t>(window_x) * out_w / win_w;
    int64_t py = static_cast<int64_t>(window_y) * out_h / win_h;
    int64_t fx = (px - layout.x) / layout.scale;
    int64_t fy = (py - layout.y) / layout.scale;
    if (px < layout.x) {
        fx = 0;
    }
    if (py < layout.y) {
        fy = 0;
    }
    if (frame_x != nullptr) {
        *frame_x = static_cast<int>(std::clamp<int64_t>(fx, 0, kFrameWidth - 1));
    }
    if (frame_y != nullptr) {
        *frame_y = static_cast<int>(std::clamp<int64_t>(fy, 0, kFrameHeight - 1));
    }
}

void FrameToWindow(int frame_x, int frame_y, int* window_x, int* window_y) {
    int out_w, out_h, win_w, win_h;
    WindowRatio(&out_w, &out_h, &win_w, &win_h);
    Layout layout = CurrentLayout();
    int64_t fx = std::clamp(frame_x, 0, kFrameWidth - 1);
    int64_t fy = std::clamp(frame_y, 0, kFrameHeight - 1);
    // The centre of the frame pixel, so the way back lands on the same pixel.
    int64_t px = layout.x + fx * layout.scale + layout.scale / 2;
    int64_t py = layout.y + fy * layout.scale + layout.scale / 2;
    if (window_x != nullptr) {
        *window_x = static_cast<int>(px * win_w / out_w);
    }
    if (window_y != nullptr) {
        *window_y = static_cast<int>(py * win_h / out_h);
    }
}

void ToggleFullscreen() {
    if (window == nullptr) {
        return;
    }
    bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    PresentFrame();
}

// Renders the frame as a presentation would and reads back one pixel of the
// output at (x, y) as 0xRRGGBB (the back buffer, since a presented one may be
// gone); false without a window. For tests.
bool ReadPresentedPixel(int x, int y, uint32_t* rgb) {
    if (renderer == nullptr || rgb == nullptr) {
        return false;
    }
    RenderFrame();
    SDL_Rect rect{x, y, 1, 1};
    uint32_t pixel = 0;
    if (SDL_RenderReadPixels(renderer, &rect, SDL_PIXELFORMAT_ARGB8888, &pixel, 4) != 0) {
        return false;
    }
    *rgb = pixel & 0xFFFFFFu;
    return true;
}

}  // namespace vantor::platform
