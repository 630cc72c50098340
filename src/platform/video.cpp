// The display on SDL2: a 640 x 480 frame of palette indexes, a 6-bit DAC, and
// a resizable window that shows the frame scaled by the largest whole factor
// that fits, centred on black. The frame and the DAC exist without a window,
// so drawing works before the window opens and in runs that never open it.
//
// A presentation converts only the areas of the frame marked as changed,
// through the palette into a texture in the window's own pixel format, and
// uploads only those. Where the renderer keeps its output between
// presentations (the software renderer) only those areas are copied to it;
// elsewhere the whole texture is copied, which the graphics hardware does
// for next to nothing. The borders around the scaled frame are drawn only
// when the output was drawn whole. A palette change, a new window size or
// too many separate areas mean a whole presentation.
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
SDL_PixelFormat* texture_format = nullptr;
// The renderer's output keeps what was drawn into it from one presentation
// to the next, so a presentation may redraw only parts of it.
bool output_kept = false;
Clock::time_point last_present{};
const Clock::time_point clock_origin = Clock::now();

// Where the scaled frame lies in the renderer's output.
struct Layout {
    int scale = 1;
    int x = 0;
    int y = 0;
};

// An area of the frame: [x0, x1) x [y0, y1).
struct FrameArea {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
};

// The areas changed since the last presentation. Overlapping or touching
// areas are merged when the merged area covers no more than the two did, so
// a row drawn pixel by pixel stays one area; past kMaxDirtyAreas the whole
// frame counts as changed.
constexpr int kMaxDirtyAreas = 128;
FrameArea dirty_areas[kMaxDirtyAreas];
int dirty_count = 0;
bool whole_frame_dirty = true;

// The palette in the texture's pixel format, made again after a change of
// the DAC; a change means every pixel must be converted again.
uint32_t texture_colours[kPaletteEntries];
bool palette_changed = true;
// The whole output must be drawn again: a new window, lost contents.
bool repaint = true;
// The output size of the last presentation.
int presented_width = -1;
int presented_height = -1;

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

int64_t AreaOf(const FrameArea& a) {
    return int64_t{std::max(a.x1 - a.x0, 0)} * std::max(a.y1 - a.y0, 0);
}

bool Contains(const FrameArea& outer, const FrameArea& inner) {
    return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && outer.x1 >= inner.x1 &&
           outer.y1 >= inner.y1;
}

// Overlapping or sharing an edge.
bool Meet(const FrameArea& a, const FrameArea& b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

FrameArea Union(const FrameArea& a, const FrameArea& b) {
    return FrameArea{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
                     std::max(a.y1, b.y1)};
}

void ForgetDirtyAreas() {
    dirty_count = 0;
    whole_frame_dirty = false;
}

void UpdateTextureColours() {
    for (int i = 0; i < kPaletteEntries; ++i) {
        texture_colours[i] =
            SDL_MapRGB(texture_format, ExpandDacComponent(dac[i * 3]),
                       ExpandDacComponent(dac[i * 3 + 1]), ExpandDacComponent(dac[i * 3 + 2]));
    }
}

void ExpandRow(const uint8_t* source, uint32_t* target, int count) {
    const uint32_t* colours = texture_colours;
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        target[x] = colours[source[x]];
        target[x + 1] = colours[source[x + 1]];
        target[x + 2] = colours[source[x + 2]];
        target[x + 3] = colours[source[x + 3]];
    }
    for (; x < count; ++x)
        target[x] = colours[source[x]];
}

// Converts an area of the frame through the palette into the texture.
void ConvertArea(const FrameArea& area) {
    const SDL_Rect rect{area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0};
    void* target = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, &rect, &target, &pitch) != 0) {
        return;
    }
    for (int y = area.y0; y < area.y1; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target) +
                                                static_cast<size_t>(y - area.y0) * pitch);
        ExpandRow(frame_pixels + static_cast<size_t>(y) * kFramePitch + area.x0, row, rect.w);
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

SDL_Rect ScaledArea(const Layout& layout, const FrameArea& area) {
    return SDL_Rect{layout.x + area.x0 * layout.scale, layout.y + area.y0 * layout.scale,
                    (area.x1 - area.x0) * layout.scale, (area.y1 - area.y0) * layout.scale};
}

// Fills the parts of the output around the scaled frame with black.
void DrawBorders(const Layout& layout, int width, int height) {
    const int left = layout.x;
    const int top = layout.y;
    const int right = layout.x + kFrameWidth * layout.scale;
    const int bottom = layout.y + kFrameHeight * layout.scale;
    SDL_Rect borders[4];
    int count = 0;
    if (top > 0) borders[count++] = SDL_Rect{0, 0, width, top};
    if (bottom < height) borders[count++] = SDL_Rect{0, bottom, width, height - bottom};
    const int band_top = std::max(top, 0);
    const int band_height = std::min(bottom, height) - band_top;
    if (band_height > 0) {
        if (left > 0) borders[count++] = SDL_Rect{0, band_top, left, band_height};
        if (right < width) borders[count++] = SDL_Rect{right, band_top, width - right, band_height};
    }
    if (count == 0) return;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderFillRects(renderer, borders, count);
}

// Brings the texture and the renderer's back buffer up to date with the
// frame; false when nothing changed since the last presentation.
bool RenderFrame() {
    int width = 0;
    int height = 0;
    OutputSize(&width, &height);
    if (width != presented_width || height != presented_height) repaint = true;
    const bool whole = repaint || palette_changed || whole_frame_dirty;
    if (!whole && dirty_count == 0) return false;
    if (palette_changed) UpdateTextureColours();
    Layout layout;
    ComputeLayout(width, height, &layout.scale, &layout.x, &layout.y);
    if (whole) {
        ConvertArea(FrameArea{0, 0, kFrameWidth, kFrameHeight});
    } else {
        for (int i = 0; i < dirty_count; ++i)
            ConvertArea(dirty_areas[i]);
    }
    if (output_kept && !whole) {
        for (int i = 0; i < dirty_count; ++i) {
            const FrameArea& area = dirty_areas[i];
            const SDL_Rect source{area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0};
            const SDL_Rect destination = ScaledArea(layout, area);
            SDL_RenderCopy(renderer, texture, &source, &destination);
        }
    } else {
        DrawBorders(layout, width, height);
        const SDL_Rect destination = ScaledArea(layout, FrameArea{0, 0, kFrameWidth, kFrameHeight});
        SDL_RenderCopy(renderer, texture, nullptr, &destination);
    }
    ForgetDirtyAreas();
    palette_changed = false;
    repaint = false;
    presented_width = width;
    presented_height = height;
    return true;
}

// A texture format the palette converts into directly: the window's own
// when it is a plain format of four 8-bit channels.
Uint32 TextureFormatFor(SDL_Window* target) {
    const Uint32 format = SDL_GetWindowPixelFormat(target);
    if (format != SDL_PIXELFORMAT_UNKNOWN && !SDL_ISPIXELFORMAT_FOURCC(format) &&
        SDL_PIXELTYPE(format) == SDL_PIXELTYPE_PACKED32 &&
        SDL_PIXELLAYOUT(format) == SDL_PACKEDLAYOUT_8888) {
        return format;
    }
    return SDL_PIXELFORMAT_ARGB8888;
}

// The streaming texture the frame is converted into, with blending off so
// that copying it is a plain copy; false on failure.
bool CreateFrameTexture() {
    Uint32 format = TextureFormatFor(window);
    texture =
        SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, kFrameWidth, kFrameHeight);
    if (texture == nullptr && format != SDL_PIXELFORMAT_ARGB8888) {
        format = SDL_PIXELFORMAT_ARGB8888;
        texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, kFrameWidth,
                                    kFrameHeight);
    }
    if (texture == nullptr) {
        return false;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    texture_format = SDL_AllocFormat(format);
    if (texture_format == nullptr) {
        return false;
    }
    SDL_RendererInfo info;
    output_kept =
        SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    palette_changed = true;
    repaint = true;
    return true;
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
    if (renderer == nullptr || !CreateFrameTexture()) {
        CloseWindow();
        return false;
    }
    SDL_ShowCursor(SDL_DISABLE);
    PresentFrame();
    return true;
}

void CloseWindow() {
    if (texture_format != nullptr) {
        SDL_FreeFormat(texture_format);
        texture_format = nullptr;
    }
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
        const uint8_t value = rgb[i] & 63;
        if (dac[first * 3 + i] != value) {
            dac[first * 3 + i] = value;
            palette_changed = true;
        }
    }
}

void ReadDacEntries(uint8_t* rgb, int first, int count) {
    if (rgb == nullptr || first < 0 || count <= 0 || first >= kPaletteEntries) {
        return;
    }
    count = std::min(count, kPaletteEntries - first);
    std::memcpy(rgb, dac + first * 3, static_cast<size_t>(count) * 3);
}

void MarkFrameDirty(int x0, int y0, int x1, int y1) {
    FrameArea area{std::max(x0, 0), std::max(y0, 0), std::min(x1, kFrameWidth),
                   std::min(y1, kFrameHeight)};
    if (whole_frame_dirty || area.x0 >= area.x1 || area.y0 >= area.y1) {
        return;
    }
    // After each merge the search starts again: the grown area may now meet
    // areas it missed before.
    for (int i = 0; i < dirty_count;) {
        const FrameArea& known = dirty_areas[i];
        if (Contains(known, area)) {
            return;
        }
        if (Meet(known, area)) {
            const FrameArea merged = Union(known, area);
            if (AreaOf(known) + AreaOf(area) >= AreaOf(merged)) {
                area = merged;
                dirty_areas[i] = dirty_areas[--dirty_count];
                i = 0;
                continue;
            }
        }
        ++i;
    }
    if (dirty_count == kMaxDirtyAreas) {
        whole_frame_dirty = true;
        return;
    }
    dirty_areas[dirty_count++] = area;
}

void MarkWholeFrameDirty() {
    whole_frame_dirty = true;
}

void PresentFrame() {
    last_present = Clock::now();
    if (window == nullptr) {
        // Nothing shows the frame: the window shows all of it when it opens.
        ForgetDirtyAreas();
        return;
    }
    if (RenderFrame()) {
        SDL_RenderPresent(renderer);
    }
}

void RepaintWindow() {
    repaint = true;
    PresentFrame();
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
    RepaintWindow();
}

bool GetOutputSize(int* width, int* height) {
    if (renderer == nullptr) {
        return false;
    }
    OutputSize(width, height);
    return true;
}

bool ReadPresentedImage(uint32_t* rgb, int width, int height) {
    int out_w = 0;
    int out_h = 0;
    if (rgb == nullptr || !GetOutputSize(&out_w, &out_h) || out_w != width || out_h != height) {
        return false;
    }
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, rgb, width * 4) != 0) {
        return false;
    }
    for (int i = 0; i < width * height; ++i) {
        rgb[i] &= 0xFFFFFFu;
    }
    return true;
}

// One pixel of what the last presentation left in the output at (x, y), as
// 0xRRGGBB; false without a window. For tests.
bool ReadPresentedPixel(int x, int y, uint32_t* rgb) {
    if (renderer == nullptr || rgb == nullptr) {
        return false;
    }
    SDL_Rect rect{x, y, 1, 1};
    uint32_t pixel = 0;
    if (SDL_RenderReadPixels(renderer, &rect, SDL_PIXELFORMAT_ARGB8888, &pixel, 4) != 0) {
        return false;
    }
    *rgb = pixel & 0xFFFFFFu;
    return true;
}

}  // namespace vantor::platform
