// The display on SDL2: a 640 x 480 frame of palette indexes, a 6-bit DAC, and
// a resizable window that shows the frame scaled by the largest whole factor
// that fits, centred on black. The frame and the DAC exist without a window,
// so drawing works before the window opens and in runs that never open it.
//
// A presentation converts only the areas of the frame marked as changed,
// through the palette, in the output's own pixel format. With graphics
// hardware the areas are uploaded into a streaming texture (blending off)
// and the whole texture is drawn, which the hardware does for next to
// nothing. Without (the headless drivers, or no accelerated renderer) the
// areas are converted straight into the window's surface, which keeps its
// pixels between presentations, and only those areas are shown. The
// borders around the scaled frame are drawn only when the output is drawn
// whole: after a palette change, a new window size, lost contents or too
// many separate areas.
#include "platform/video.hpp"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace vantor::platform {

// Outside the header for the tests: the DAC expansion and the layout rule,
// one pixel of the output, and the staging surface taken even where the
// window's own pixels would do.
uint8_t ExpandDacComponent(uint8_t value);
void ComputeLayout(int width, int height, int* scale, int* x, int* y);
bool ReadPresentedPixel(int x, int y, uint32_t* rgb);
void UseStagingSurface(bool on);

namespace {

constexpr auto kDisplayFrame = std::chrono::nanoseconds(1000000000 / 60);
constexpr int kMaxScale = 2;
constexpr int kMaxRequestedScale = 16;

using Clock = std::chrono::steady_clock;

uint8_t frame_pixels[kFramePitch * kFrameHeight];
uint8_t dac[kPaletteEntries * 3];

bool video_started = false;
SDL_Window* window = nullptr;
// With graphics hardware: the renderer and the frame's texture.
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
// The format the palette is converted into: the texture's, or the window
// surface's (or the staging surface's, below).
SDL_PixelFormat* output_format = nullptr;
// Without: a window surface whose pixels are not four 8-bit channels gets
// the frame through a staging surface that is.
SDL_Surface* staging = nullptr;
bool staging_wanted = false;
Clock::time_point last_present{};
const Clock::time_point clock_origin = Clock::now();

// Where the scaled frame lies in the output.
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

// The palette in the output format, made again after a change of the DAC;
// a change means every pixel must be converted again.
uint32_t output_colours[kPaletteEntries];
bool palette_changed = true;
// The whole output must be drawn again: a new window, lost contents.
bool repaint = true;
// The output of the last presentation: its size and, without a renderer,
// the window surface it went into.
int presented_width = -1;
int presented_height = -1;
const SDL_Surface* presented_surface = nullptr;

SDL_Surface* WindowSurface();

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
    if (const SDL_Surface* surface = WindowSurface()) {
        *width = surface->w;
        *height = surface->h;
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

bool IsPlainFourByteFormat(Uint32 format) {
    return format != SDL_PIXELFORMAT_UNKNOWN && !SDL_ISPIXELFORMAT_FOURCC(format) &&
           SDL_PIXELTYPE(format) == SDL_PIXELTYPE_PACKED32 &&
           SDL_PIXELLAYOUT(format) == SDL_PACKEDLAYOUT_8888;
}

// The window surface when the output is the window's surface (made again by
// the video system after a change of size), else null.
SDL_Surface* WindowSurface() {
    return window != nullptr && renderer == nullptr ? SDL_GetWindowSurface(window) : nullptr;
}

bool SetOutputFormat(Uint32 format) {
    if (output_format != nullptr && output_format->format == format) {
        return true;
    }
    if (output_format != nullptr) {
        SDL_FreeFormat(output_format);
    }
    output_format = SDL_AllocFormat(format);
    palette_changed = true;
    return output_format != nullptr;
}

void UpdateColours() {
    for (int i = 0; i < kPaletteEntries; ++i) {
        output_colours[i] =
            SDL_MapRGB(output_format, ExpandDacComponent(dac[i * 3]),
                       ExpandDacComponent(dac[i * 3 + 1]), ExpandDacComponent(dac[i * 3 + 2]));
    }
}

// A row of palette indexes in the output format; on little-endian machines
// eight indexes are read as one word.
[[gnu::always_inline]] inline void ExpandRow(const uint8_t* source, uint32_t* target, int count) {
    const uint32_t* colours = output_colours;
    int x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 8 <= count; x += 8) {
            uint64_t indexes = 0;
            std::memcpy(&indexes, source + x, 8);
            target[x] = colours[indexes & 0xFF];
            target[x + 1] = colours[(indexes >> 8) & 0xFF];
            target[x + 2] = colours[(indexes >> 16) & 0xFF];
            target[x + 3] = colours[(indexes >> 24) & 0xFF];
            target[x + 4] = colours[(indexes >> 32) & 0xFF];
            target[x + 5] = colours[(indexes >> 40) & 0xFF];
            target[x + 6] = colours[(indexes >> 48) & 0xFF];
            target[x + 7] = colours[indexes >> 56];
        }
    }
    for (; x < count; ++x)
        target[x] = colours[source[x]];
}

// The row again with every pixel repeated scale times.
void ExpandRowScaled(const uint8_t* source, uint32_t* target, int count, int scale) {
    for (int x = 0; x < count; ++x) {
        const uint32_t colour = output_colours[source[x]];
        for (int k = 0; k < scale; ++k)
            *target++ = colour;
    }
}

// Converts count pixels of a frame row into an output row (and the scale -
// 1 rows below it, pitch bytes apart), each pixel scale x scale times.
void ConvertRun(const uint8_t* source, uint32_t* row, int count, int scale, int pitch) {
    if (scale == 1) {
        ExpandRow(source, row, count);
        return;
    }
    ExpandRowScaled(source, row, count, scale);
    for (int k = 1; k < scale; ++k) {
        std::memcpy(reinterpret_cast<uint8_t*>(row) + static_cast<ptrdiff_t>(k) * pitch, row,
                    static_cast<size_t>(count) * scale * 4);
    }
}

// Converts an area of the frame into pixels at target (pitch bytes a row),
// scaled: each frame pixel becomes scale x scale output pixels.
void ConvertInto(const FrameArea& area, uint8_t* target, int pitch, int scale) {
    const int width = area.x1 - area.x0;
    for (int y = area.y0; y < area.y1; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(target + static_cast<ptrdiff_t>(y - area.y0) *
                                                             scale * pitch);
        ConvertRun(frame_pixels + static_cast<size_t>(y) * kFramePitch + area.x0, row, width, scale,
                   pitch);
    }
}

void ConvertIntoTexture(const FrameArea& area) {
    const SDL_Rect rect{area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0};
    void* target = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, &rect, &target, &pitch) == 0) {
        ConvertInto(area, static_cast<uint8_t*>(target), pitch, 1);
        SDL_UnlockTexture(texture);
    }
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

// The frame area whose scaled pixels lie inside the output (an output
// smaller than the frame cuts it).
FrameArea VisiblePart(const Layout& layout, const FrameArea& area, int width, int height) {
    const auto first = [&](int offset, int edge) {
        return offset >= 0 ? edge : std::max(edge, (-offset + layout.scale - 1) / layout.scale);
    };
    const auto last = [&](int offset, int size, int edge) {
        return std::min(edge, (size - offset) / layout.scale);
    };
    return FrameArea{first(layout.x, area.x0), first(layout.y, area.y0),
                     last(layout.x, width, area.x1), last(layout.y, height, area.y1)};
}

// The parts of the output around the scaled frame.
int BorderRects(const Layout& layout, int width, int height, SDL_Rect borders[4]) {
    const int left = layout.x;
    const int top = layout.y;
    const int right = layout.x + kFrameWidth * layout.scale;
    const int bottom = layout.y + kFrameHeight * layout.scale;
    int count = 0;
    if (top > 0) borders[count++] = SDL_Rect{0, 0, width, top};
    if (bottom < height) borders[count++] = SDL_Rect{0, bottom, width, height - bottom};
    const int band_top = std::max(top, 0);
    const int band_height = std::min(bottom, height) - band_top;
    if (band_height > 0) {
        if (left > 0) borders[count++] = SDL_Rect{0, band_top, left, band_height};
        if (right < width) borders[count++] = SDL_Rect{right, band_top, width - right, band_height};
    }
    return count;
}

// Whether this presentation must draw everything, for an output of the
// size given (and, without a renderer, the surface given).
bool NeedsWholePresentation(int width, int height, const SDL_Surface* surface) {
    if (width != presented_width || height != presented_height || surface != presented_surface) {
        repaint = true;
    }
    return repaint || palette_changed || whole_frame_dirty;
}

void Presented(int width, int height, const SDL_Surface* surface) {
    ForgetDirtyAreas();
    palette_changed = false;
    repaint = false;
    presented_width = width;
    presented_height = height;
    presented_surface = surface;
}

// With a renderer: the areas into the texture, the whole texture (and the
// borders) into the back buffer, shown.
void PresentWithRenderer() {
    int width = 0;
    int height = 0;
    OutputSize(&width, &height);
    const bool whole = NeedsWholePresentation(width, height, nullptr);
    if (!whole && dirty_count == 0) return;
    if (palette_changed) UpdateColours();
    if (whole) {
        ConvertIntoTexture(FrameArea{0, 0, kFrameWidth, kFrameHeight});
    } else {
        for (int i = 0; i < dirty_count; ++i)
            ConvertIntoTexture(dirty_areas[i]);
    }
    // The back buffer holds nothing from earlier presentations.
    Layout layout;
    ComputeLayout(width, height, &layout.scale, &layout.x, &layout.y);
    SDL_Rect borders[4];
    const int count = BorderRects(layout, width, height, borders);
    if (count > 0) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderFillRects(renderer, borders, count);
    }
    const SDL_Rect destination = ScaledArea(layout, FrameArea{0, 0, kFrameWidth, kFrameHeight});
    SDL_RenderCopy(renderer, texture, nullptr, &destination);
    Presented(width, height, nullptr);
    SDL_RenderPresent(renderer);
}

// Without: the areas straight into the window surface (or through the
// staging surface), and those areas shown.
void PresentIntoSurface() {
    SDL_Surface* surface = WindowSurface();
    if (surface == nullptr) return;
    const bool direct = IsPlainFourByteFormat(surface->format->format) && !staging_wanted;
    if (!SetOutputFormat(direct ? surface->format->format
                                : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888))) {
        return;
    }
    if (!direct && staging == nullptr) {
        staging = SDL_CreateRGBSurfaceWithFormat(0, kFrameWidth, kFrameHeight, 32,
                                                 SDL_PIXELFORMAT_ARGB8888);
        if (staging == nullptr) return;
        repaint = true;
    }
    const bool whole = NeedsWholePresentation(surface->w, surface->h, surface);
    if (!whole && dirty_count == 0) return;
    if (palette_changed) UpdateColours();
    Layout layout;
    ComputeLayout(surface->w, surface->h, &layout.scale, &layout.x, &layout.y);
    const FrameArea all{0, 0, kFrameWidth, kFrameHeight};
    const FrameArea* areas = whole ? &all : dirty_areas;
    const int count = whole ? 1 : dirty_count;
    SDL_Rect shown[kMaxDirtyAreas + 4];
    int shown_count = 0;
    if (whole) {
        shown_count = BorderRects(layout, surface->w, surface->h, shown);
        SDL_FillRects(surface, shown, shown_count, SDL_MapRGB(surface->format, 0, 0, 0));
    }
    const int borders = shown_count;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    for (int i = 0; i < count; ++i) {
        const FrameArea area = VisiblePart(layout, areas[i], surface->w, surface->h);
        if (area.x0 >= area.x1 || area.y0 >= area.y1) continue;
        const SDL_Rect destination = ScaledArea(layout, area);
        if (direct) {
            auto* target = static_cast<uint8_t*>(surface->pixels) +
                           static_cast<ptrdiff_t>(destination.y) * surface->pitch +
                           static_cast<ptrdiff_t>(destination.x) * 4;
            ConvertInto(area, target, surface->pitch, layout.scale);
        } else {
            auto* target = static_cast<uint8_t*>(staging->pixels) +
                           static_cast<ptrdiff_t>(area.y0) * staging->pitch +
                           static_cast<ptrdiff_t>(area.x0) * 4;
            ConvertInto(area, target, staging->pitch, 1);
        }
        shown[shown_count++] = destination;
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (!direct) {
        for (int i = borders; i < shown_count; ++i) {
            const SDL_Rect& destination = shown[i];
            SDL_Rect source{(destination.x - layout.x) / layout.scale,
                            (destination.y - layout.y) / layout.scale, destination.w / layout.scale,
                            destination.h / layout.scale};
            SDL_Rect target = destination;
            SDL_BlitScaled(staging, &source, surface, &target);
        }
    }
    Presented(surface->w, surface->h, surface);
    SDL_UpdateWindowSurfaceRects(window, shown, shown_count);
}

// Presents on whatever the window has.
void Present() {
    if (renderer != nullptr) {
        PresentWithRenderer();
    } else {
        PresentIntoSurface();
    }
}

// The renderer and the streaming texture, in the window's own format when
// that is a plain format of four 8-bit channels; false (nothing kept) when
// there is no accelerated renderer.
bool CreateAcceleratedOutput() {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    SDL_RendererInfo info;
    if (renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0 ||
        (info.flags & SDL_RENDERER_SOFTWARE) != 0) {
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        return false;
    }
    Uint32 format = SDL_GetWindowPixelFormat(window);
    if (!IsPlainFourByteFormat(format)) format = SDL_PIXELFORMAT_ARGB8888;
    texture =
        SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, kFrameWidth, kFrameHeight);
    if (texture == nullptr && format != SDL_PIXELFORMAT_ARGB8888) {
        format = SDL_PIXELFORMAT_ARGB8888;
        texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, kFrameWidth,
                                    kFrameHeight);
    }
    if (texture == nullptr || !SetOutputFormat(format)) {
        if (texture != nullptr) SDL_DestroyTexture(texture);
        texture = nullptr;
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        return false;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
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
    // plain memory and the frame is converted straight into them
    // (accelerated paths there neither follow window size changes nor
    // release what they load).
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
    if ((headless || !CreateAcceleratedOutput()) && SDL_GetWindowSurface(window) == nullptr) {
        CloseWindow();
        return false;
    }
    repaint = true;
    palette_changed = true;
    SDL_ShowCursor(SDL_DISABLE);
    PresentFrame();
    return true;
}

void CloseWindow() {
    if (output_format != nullptr) {
        SDL_FreeFormat(output_format);
        output_format = nullptr;
    }
    if (staging != nullptr) {
        SDL_FreeSurface(staging);
        staging = nullptr;
    }
    presented_surface = nullptr;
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
    Present();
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

void UseStagingSurface(bool on) {
    staging_wanted = on;
    repaint = true;
}

bool GetOutputSize(int* width, int* height) {
    if (window == nullptr) {
        return false;
    }
    OutputSize(width, height);
    return true;
}

namespace {

// Reads a Rect of the output as 0xRRGGBB values: the window surface, or
// the renderer's back buffer.
bool ReadOutput(const SDL_Rect& rect, uint32_t* rgb) {
    if (renderer != nullptr) {
        if (SDL_RenderReadPixels(renderer, &rect, SDL_PIXELFORMAT_ARGB8888, rgb, rect.w * 4) != 0) {
            return false;
        }
    } else {
        SDL_Surface* surface = WindowSurface();
        if (surface == nullptr || rect.x < 0 || rect.y < 0 || rect.x + rect.w > surface->w ||
            rect.y + rect.h > surface->h) {
            return false;
        }
        const auto* pixels = static_cast<const uint8_t*>(surface->pixels) +
                             static_cast<ptrdiff_t>(rect.y) * surface->pitch +
                             static_cast<ptrdiff_t>(rect.x) * surface->format->BytesPerPixel;
        if (SDL_ConvertPixels(rect.w, rect.h, surface->format->format, pixels, surface->pitch,
                              SDL_PIXELFORMAT_ARGB8888, rgb, rect.w * 4) != 0) {
            return false;
        }
    }
    for (int i = 0; i < rect.w * rect.h; ++i) {
        rgb[i] &= 0xFFFFFFu;
    }
    return true;
}

}  // namespace

bool ReadPresentedImage(uint32_t* rgb, int width, int height) {
    int out_w = 0;
    int out_h = 0;
    if (rgb == nullptr || !GetOutputSize(&out_w, &out_h) || out_w != width || out_h != height) {
        return false;
    }
    return ReadOutput(SDL_Rect{0, 0, width, height}, rgb);
}

// One pixel of what the last presentation left in the output at (x, y), as
// 0xRRGGBB; false without a window. For tests.
bool ReadPresentedPixel(int x, int y, uint32_t* rgb) {
    if (window == nullptr || rgb == nullptr) {
        return false;
    }
    return ReadOutput(SDL_Rect{x, y, 1, 1}, rgb);
}

}  // namespace vantor::platform
