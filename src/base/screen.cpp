// The screen and the palette. Surface 0 is the platform's linear frame
// buffer; the window shows it through the DAC. Screen writes that cross the
// mouse pointer take it away first and put it back afterwards, so the
// pointer's saved background never holds the pointer itself. Every write
// here tells the platform which area of the frame it changed, so that a
// presentation shows only those (the redraw's dirty areas and the pointer's
// arrive this way).
#include "base/screen.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/clock.hpp"
#include "base/cursor.hpp"
#include "base/data_stream.hpp"
#include "base/guard.hpp"
#include "base/heartbeat.hpp"
#include "base/input.hpp"
#include "base/memory.hpp"
#include "platform/video.hpp"

namespace vantor {

// Starts at 1, drops to 0 when ScreenInit succeeds, and returns to 1 when ScreenShutdown closes an
// open screen.
int32_t TextScreenActive = 1;

namespace {

constexpr int kPaletteBytes = 256 * 3;
constexpr int kOffscreenBytes = kScreenWidth * kScreenHeight;
// ScreenInit gives surfaces 3 and 4 this much memory but an empty extent and a pitch of 0. The
// DrawBuffer does not record the allocation size, so whoever gives them a shape must keep pitch
// times height within it.
constexpr int kCursorAreaBytes = 1000;
constexpr int kCycleColours = 6;
// 32 x 32 x 32 entries: one byte for each combination of the top five bits of red, green and blue.
constexpr int kNearestTableBytes = 32768;
constexpr uint32_t kScreenTag = 0x53435245;  // allocation tag "SCRE"

bool screen_initialised = false;
// The colours a fade leads to, three bytes per entry at 8 bits each. SetPalette writes only here;
// FadePalette brings them to the display.
uint8_t shadow_palette[kPaletteBytes];
// The colours last given to WriteDac, kept at 8 bits although the DAC receives 6. Fades start from
// these values, and the colour search compares against them.
uint8_t hardware_palette[kPaletteBytes];
// The six cycling colours stored twice in a row, so that six entries read from any phase 0 to 5
// are contiguous and need no wrap.
uint8_t cycle_store[kCycleColours * 2 * 3];
bool cycle_unread = true;
int cycle_phase = 0;
uint8_t* nearest_table = nullptr;

const Rect kScreenRect{0, 0, kScreenWidth, kScreenHeight};

uint8_t* Frame() {
    return platform::FrameBuffer();
}

// True when the mouse pointer is on screen across r, so a write there must
// take it away first. The pointer's own copies (surfaces 3 and 4) never do.
bool PointerInTheWay(const Rect& r) {
    return CursorInTheWay(r);
}

// Clamps an entry range to 0..256: entries before 0 are dropped from the
// front (advancing *skipped entries of the caller's data), entries past 255
// from the back. True when something was cut.
bool ClampEntries(int* first, int* count, int* skipped) {
    bool cut = false;
    *skipped = 0;
    // Example: first -2 with count 10 becomes first 0, count 8, skipped 2.
    if (*first < 0) {
        *skipped = -*first;
        *count -= *skipped;
        *first = 0;
        cut = true;
    }
    // At 256 no room is left, so the next test cuts the count to 0.
    if (*first > 256) {
        *first = 256;
        cut = true;
    }
    if (*count > 256 - *first) {
        *count = 256 - *first;
        cut = true;
    }
    // Reached when the whole range lies before entry 0: first -10 with count 4 leaves -6 here.
    if (*count < 0) {
        *count = 0;
    }
    return cut;
}

// The part of surface buffer that a copy to or from the screen moves: its
// extent, narrowed by clip and the screen, and by the memory the surface
// really has. Null when the surface cannot take part.
DrawBuffer* RectCopyArea(int buffer, const Rect* clip, Rect* area) {
    // Surface 0 is the screen itself and cannot be the other side of the copy, so only numbers
    // from 1 up are looked up.
    DrawBuffer* surface = buffer >= 1 ? GetDrawBuffer(buffer) : nullptr;
    if (surface == nullptr || surface->pixels == nullptr) {
        return nullptr;
    }
    Rect r = surface->extent;
    // A surface covers at most width x height pixels from its extent's corner.
    Rect held{
        surface->extent.x0, surface->extent.y0,
        static_cast<int16_t>(std::clamp(surface->extent.x0 + int{surface->width}, -32768, 32767)),
        static_cast<int16_t>(std::clamp(surface->extent.y0 + int{surface->height}, -32768, 32767))};
    // A row holds no more than pitch bytes; beyond that the copy would run into the next row. With
    // x0 100, width 40 and pitch 32 the right edge becomes 132. A negative pitch counts as 0 and
    // leaves nothing to copy.
    if (surface->width > surface->pitch) {
        held.x1 = static_cast<int16_t>(surface->extent.x0 + std::max<int>(surface->pitch, 0));
    }
    r = IntersectRect(r, held);
    if (clip != nullptr) {
        r = IntersectRect(r, *clip);
    }
    r = IntersectRect(r, kScreenRect);
    *area = r;
    return surface;
}

// Takes screen coordinates, not offsets into the surface. With the extent's corner at 100,50 and a
// pitch of 32, pixel 103,52 lies at byte 2 * 32 + 3 = 67. There is no range check: x and y must
// come from an area that RectCopyArea has narrowed.
uint8_t* SurfacePixel(DrawBuffer* surface, int x, int y) {
    return surface->pixels + static_cast<ptrdiff_t>(y - surface->extent.y0) * surface->pitch +
           (x - surface->extent.x0);
}

// Blackens the stored palettes and the DAC together so that they agree, and makes the next
// CyclePalette read its colours afresh.
void ResetPaletteState() {
    std::memset(shadow_palette, 0, sizeof shadow_palette);
    std::memset(hardware_palette, 0, sizeof hardware_palette);
    std::memset(cycle_store, 0, sizeof cycle_store);
    cycle_unread = true;
    cycle_phase = 0;
    uint8_t black[kPaletteBytes] = {};
    platform::WriteDacEntries(black, 0, 256);
}

// The screen's pixels belong to the platform, so that surface is only cleared, not freed. Surfaces
// without pixels are passed over, which lets ScreenInit call this after a partial set of
// allocations.
void ReleaseSurfaces() {
    for (int i = 0; i < kDrawBuffers; ++i) {
        DrawBuffer* surface = GetDrawBuffer(i);
        if (i != kScreenSurface && surface->pixels != nullptr) {
            FreeMem(surface->pixels);
        }
        *surface = DrawBuffer{};
    }
}

}  // namespace

// Returns 0 when the screen is open, also if it already was, and 1 on failure. Each failure path
// releases the surfaces and leaves screen_initialised false, so a later call starts over.
int ScreenInit() {
    if (screen_initialised) {
        return 0;
    }
    DrawBuffer* screen = GetDrawBuffer(kScreenSurface);
    *screen = DrawBuffer{Frame(), kScreenRect, kScreenHeight, kScreenWidth,
                         static_cast<int16_t>(platform::kFramePitch)};
    for (int i : {kBackgroundSurface, kComposeSurface}) {
        DrawBuffer* surface = GetDrawBuffer(i);
        auto* pixels = static_cast<uint8_t*>(AllocMem(kOffscreenBytes, kScreenTag));
        if (pixels == nullptr) {
            ReleaseSurfaces();
            return 1;
        }
        *surface = DrawBuffer{pixels, kScreenRect, kScreenHeight, kScreenWidth, kScreenWidth};
    }
    for (int i : {kCursorSaveSurface, kCursorComposeSurface}) {
        DrawBuffer* surface = GetDrawBuffer(i);
        auto* pixels = static_cast<uint8_t*>(AllocMem(kCursorAreaBytes, kScreenTag));
        if (pixels == nullptr) {
            ReleaseSurfaces();
            return 1;
        }
        *surface = DrawBuffer{pixels, EmptyRect(), 0, 0, 0};
    }
    // The window is the last step that can fail, so a failed allocation above has no window to
    // close.
    if (!platform::OpenWindow("Vantor")) {
        CountAnomaly();
        ReleaseSurfaces();
        return 1;
    }
    // Puts colour 0 over the whole frame before the first presentation, by way of the compose
    // surface.
    FillRect(kComposeSurface, nullptr, 0, nullptr);
    CopyBuffer(kScreenSurface, kComposeSurface, nullptr);
    platform::PresentFrame();
    screen_initialised = true;
    TextScreenActive = 0;
    return 0;
}

// The nearest-colour table goes first, before the test below, because NearestColour can load it
// without the screen being open.
int ScreenShutdown() {
    if (nearest_table != nullptr) {
        FreeMem(nearest_table);
        nearest_table = nullptr;
    }
    if (!screen_initialised) {
        return 0;
    }
    // The pointer draws through surfaces 3 and 4: forget it before they go.
    ResetCursor();
    ReleaseSurfaces();
    platform::CloseWindow();
    ResetPaletteState();
    screen_initialised = false;
    TextScreenActive = 1;
    return 0;
}

// Leaves surfaces and palettes as they are and presents the frame as it stands. The mouse is reset
// even when the window could not be opened.
int RestoreScreenMode() {
    int result = 0;
    if (!platform::OpenWindow("Vantor")) {
        CountAnomaly();
        result = 1;
    } else {
        platform::PresentFrame();
    }
    ResetMouse();
    return result;
}

bool ScreenInitialised() {
    return screen_initialised;
}

int ScreenPutPixel(int x, int y, uint8_t colour) {
    if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) {
        ++RejectedPixelWrites;
        return 1;
    }
    Rect pixel{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + 1),
               static_cast<int16_t>(y + 1)};
    // A write under the pointer is still carried out, but counted as an anomaly, unlike in the
    // rectangle copies below.
    bool hidden = PointerInTheWay(pixel);
    if (hidden) {
        HideCursor();
        CountAnomaly();
    }
    Frame()[y * platform::kFramePitch + x] = colour;
    platform::MarkFrameDirty(x, y, x + 1, y + 1);
    if (hidden) {
        ShowCursor();
    }
    return 0;
}

// Off the screen the answer is 0, which a caller cannot tell from a pixel of colour 0.
int ScreenGetPixel(int x, int y) {
    if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) {
        return 0;
    }
    return Frame()[y * platform::kFramePitch + x];
}

int ScreenGetRow(uint8_t* dest, int y, int x, int count) {
    if (dest == nullptr || count <= 0) {
        return 0;
    }
    // Pixels off the frame read as 0.
    for (int i = 0; i < count; ++i) {
        int column = x + i;
        bool inside = y >= 0 && y < kScreenHeight && column >= 0 && column < kScreenWidth;
        dest[i] = inside ? Frame()[y * platform::kFramePitch + column] : 0;
    }
    return 0;
}

int ScreenClear(uint8_t colour) {
    // Fills the full pitch of every row, so one run covers the frame including bytes right of the
    // visible width.
    FillChunked(Frame(), colour, static_cast<size_t>(platform::kFramePitch) * kScreenHeight);
    platform::MarkWholeFrameDirty();
    return 0;
}

// Returns 1 when nothing was copied. Only an unusable surface counts as an anomaly; an area
// clipped away to nothing does not.
int ScreenPutRect(int buffer, const Rect* clip) {
    Rect area;
    DrawBuffer* surface = RectCopyArea(buffer, clip, &area);
    if (surface == nullptr) {
        CountAnomaly();
        return 1;
    }
    if (IsRectEmpty(area)) {
        return 1;
    }
    // The pointer is drawn through these two surfaces, so taking it away for their copies would
    // interfere with its own drawing.
    bool own_copy = buffer == kCursorSaveSurface || buffer == kCursorComposeSurface;
    bool hidden = !own_copy && PointerInTheWay(area);
    if (hidden) {
        HideCursor();
    }
    int width = area.x1 - area.x0;
    // Copied row by row because the surface and the frame can have different pitches.
    for (int y = area.y0; y < area.y1; ++y) {
        std::memcpy(Frame() + y * platform::kFramePitch + area.x0,
                    SurfacePixel(surface, area.x0, y), static_cast<size_t>(width));
    }
    platform::MarkFrameDirty(area.x0, area.y0, area.x1, area.y1);
    if (hidden) {
        ShowCursor();
    }
    return 0;
}

// The reverse of ScreenPutRect. Here an empty area is an anomaly too. The frame is only read, so
// nothing is marked dirty.
int ScreenGetRect(int buffer, const Rect* clip) {
    Rect area;
    DrawBuffer* surface = RectCopyArea(buffer, clip, &area);
    if (surface == nullptr || IsRectEmpty(area)) {
        CountAnomaly();
        return 1;
    }
    int width = area.x1 - area.x0;
    for (int y = area.y0; y < area.y1; ++y) {
        std::memcpy(SurfacePixel(surface, area.x0, y),
                    Frame() + y * platform::kFramePitch + area.x0, static_cast<size_t>(width));
    }
    return 0;
}

// The first byte of pixels lands on the first row of the clipped area, not on row 0 of the screen.
// Only full-width areas are drawn; a narrower clip or null pixels counts as an anomaly, draws
// nothing and still returns 0.
int ScreenPutBlock(const uint8_t* pixels, const Rect* clip) {
    Rect area = clip != nullptr ? IntersectRect(*clip, kScreenRect) : kScreenRect;
    if (IsRectEmpty(area)) {
        return 1;
    }
    if (area.x1 - area.x0 != kScreenWidth || pixels == nullptr) {
        CountAnomaly();
        return 0;
    }
    bool hidden = PointerInTheWay(area);
    if (hidden) {
        HideCursor();
    }
    // One copy for all rows relies on the frame's pitch being equal to kScreenWidth.
    std::memcpy(Frame() + area.y0 * platform::kFramePitch, pixels,
                static_cast<size_t>(area.y1 - area.y0) * kScreenWidth);
    platform::MarkFrameDirty(area.x0, area.y0, area.x1, area.y1);
    if (hidden) {
        ShowCursor();
    }
    return 0;
}

// Changes only the shadow palette; the display keeps its colours until FadePalette runs. Null
// colours set the range to black.
int SetPalette(const uint8_t* colours, int first, int count) {
    int skipped = 0;
    if (ClampEntries(&first, &count, &skipped)) {
        CountAnomaly();
    }
    if (count == 0) {
        return 0;
    }
    if (colours == nullptr) {
        std::memset(shadow_palette + first * 3, 0, static_cast<size_t>(count) * 3);
    } else {
        std::memcpy(shadow_palette + first * 3, colours + skipped * 3,
                    static_cast<size_t>(count) * 3);
    }
    return 0;
}

int GetPaletteCount() {
    return 256;
}

int GetPaletteStart() {
    return 0;
}

int WriteDac(const uint8_t* colours, int first, int count) {
    if (colours == nullptr || first >= 256 || count <= 0) {
        CountAnomaly();
        return 1;
    }
    int skipped = 0;
    if (ClampEntries(&first, &count, &skipped)) {
        CountAnomaly();
    }
    // A range wholly before entry 0, such as first -10 with count 4, passes the test at the top
    // and ends here.
    if (count == 0) {
        return 1;
    }
    colours += skipped * 3;
    std::memcpy(hardware_palette + first * 3, colours, static_cast<size_t>(count) * 3);
    uint8_t reduced[kPaletteBytes];
    for (int i = 0; i < count * 3; ++i) {
        // The DAC takes 6 bits per component: 255 becomes 63.
        reduced[i] = static_cast<uint8_t>(colours[i] >> 2);
    }
    // The new colours take effect with the next display frame, which this
    // waits for: one DAC update per frame, as on the vertical retrace.
    platform::WriteDacEntries(reduced, first, count);
    platform::WaitForRetrace();
    return 0;
}

int ReadDac(uint8_t* dest, int first, int count) {
    if (dest == nullptr || count <= 0) {
        return 0;
    }
    // Kept before clamping, because dest must have room for all the entries asked for and is
    // cleared over that whole length.
    int wanted = count;
    int skipped = 0;
    if (ClampEntries(&first, &count, &skipped)) {
        CountAnomaly();
    }
    // Entries outside the DAC read as black.
    std::memset(dest, 0, static_cast<size_t>(wanted) * 3);
    if (count == 0) {
        return 0;
    }
    uint8_t raw[kPaletteBytes];
    platform::ReadDacEntries(raw, first, count);
    for (int i = 0; i < count * 3; ++i) {
        // Scales 6 bits back to 8, so a component written as 255 reads as 252. Entries keep their
        // place: with first -2 and count 4, DAC entries 0 and 1 land at dest bytes 6 to 11, after
        // two black ones.
        dest[skipped * 3 + i] = static_cast<uint8_t>(raw[i] * 4);
    }
    return 0;
}

// Answers from the stored 8-bit colours, so it returns exactly what WriteDac was given, where
// ReadDac loses the low two bits. A null pointer skips that component.
int GetDacColour(int index, uint8_t* red, uint8_t* green, uint8_t* blue) {
    if (index < 0 || index > 255) {
        CountAnomaly();
        index = std::clamp(index, 0, 255);
    }
    if (red != nullptr) {
        *red = hardware_palette[index * 3];
    }
    if (green != nullptr) {
        *green = hardware_palette[index * 3 + 1];
    }
    if (blue != nullptr) {
        *blue = hardware_palette[index * 3 + 2];
    }
    return 0;
}

// Blocks until the display shows the shadow palette. With ms of 0 or less this is a single write.
int FadePalette(int ms) {
    if (ms <= 0) {
        WriteDac(shadow_palette, 0, 256);
        return 0;
    }
    uint32_t start = GetGameTicks();
    uint32_t end =
        start + static_cast<uint32_t>(
                    (static_cast<uint64_t>(GetTickRate()) * static_cast<uint32_t>(ms)) / 1000);
    // The extra tick keeps the divisor above 0 when ms is shorter than one tick. With 50 ticks,
    // progress is 250 at tick 50 and reaches 256 at tick 51.
    uint64_t span = static_cast<uint64_t>(end - start) + 1;
    int16_t delta[kPaletteBytes];
    for (int i = 0; i < kPaletteBytes; ++i) {
        // Taken once before the loop, since every WriteDac overwrites hardware_palette.
        // Differences run from -255 to 255, hence the 16-bit type.
        delta[i] = static_cast<int16_t>(shadow_palette[i] - hardware_palette[i]);
    }
    // A clock that stops advancing must not hold the fade for ever: after
    // four times the display frames the fade should take, the shadow goes up.
    uint64_t passes_left = (static_cast<uint64_t>(ms) * 60 / 1000 + 2) * 4;
    uint8_t out[kPaletteBytes];
    uint32_t progress = 0;
    while (progress < 256) {
        uint32_t now = GetGameTicks();
        // The unsigned difference stays right when the tick counter wraps during the fade.
        uint64_t p = (static_cast<uint64_t>(now - start) * 256) / span;
        progress = static_cast<uint32_t>(std::min<uint64_t>(p, 256));
        if (passes_left-- == 0) {
            CountAnomaly();
            progress = 256;
        }
        int remaining = 256 - static_cast<int>(progress);
        for (int i = 0; i < kPaletteBytes; ++i) {
            // Works back from the target: from 40 to 200 the delta is 160, and at progress 64 the
            // value is 200 - 192 * 160 / 256 = 80. At progress 256 nothing is subtracted, so the
            // last pass writes the shadow exactly.
            out[i] = static_cast<uint8_t>(shadow_palette[i] - (remaining * delta[i]) / 256);
        }
        WriteDac(out, 0, 256);
        Heartbeat("Fade");
    }
    return 0;
}

int CyclePalette(int first, int count) {
    if (count != kCycleColours) {
        CountAnomaly();
        return 0;
    }
    if (cycle_unread) {
        // The colours are captured once and later calls rotate this copy; reading the DAC each
        // time would pick up colours already rotated. Its values are multiples of 4, so WriteDac's
        // reduction to 6 bits loses nothing.
        ReadDac(cycle_store, first, kCycleColours);
        std::memcpy(cycle_store + kCycleColours * 3, cycle_store, kCycleColours * 3);
        cycle_unread = false;
    }
    // Adding 5 modulo 6 steps back by one: 5, 4, 3, 2, 1, 0. At phase 5 the first entry shows
    // stored colour 5 and the second colour 0, so each call moves the colours up one entry.
    cycle_phase = (cycle_phase + 5) % kCycleColours;
    WriteDac(cycle_store + cycle_phase * 3, first, kCycleColours);
    return 0;
}

// Searches entries 16 to 239 of the colours last written, by squared distance; on a tie the lower
// index wins. Two winners are kept: best among entries of similar brightness, closest among all of
// them.
int FindNearestColour(int red, int green, int blue) {
    int wanted_sum = red + green + blue;
    int best = -1;
    int64_t best_distance = 100000;
    int closest = 16;
    int64_t closest_distance = INT64_MAX;
    for (int i = 16; i <= 239; ++i) {
        int r = hardware_palette[i * 3];
        int g = hardware_palette[i * 3 + 1];
        int b = hardware_palette[i * 3 + 2];
        int64_t distance = int64_t{r - red} * (r - red) + int64_t{g - green} * (g - green) +
                           int64_t{b - blue} * (b - blue);
        if (distance < closest_distance) {
            closest_distance = distance;
            closest = i;
        }
        // Brightness is the sum of the components. For 200,0,0 (sum 200) a grey of 100,100,100
        // (sum 300) may compete, but 110,110,110 (sum 330) may not.
        if (std::abs((r + g + b) - wanted_sum) > 120) {
            continue;
        }
        if (distance < best_distance) {
            best_distance = distance;
            best = i;
        }
    }
    // With no entry close in brightness, the closest of all entries answers.
    return best >= 0 ? best : closest;
}

// A lookup in a table read from a file, so unlike FindNearestColour it does not follow palette
// changes. The table is loaded on first use; while that fails the answer is 0 and the next call
// tries again.
int NearestColour(int red, int green, int blue) {
    if (nearest_table == nullptr) {
        LoadNearestTable();
    }
    if (nearest_table == nullptr) {
        return 0;
    }
    int r = std::clamp(red, 0, 255);
    int g = std::clamp(green, 0, 255);
    int b = std::clamp(blue, 0, 255);
    // Example: 255,128,7 gives 31 * 1024 + 16 * 32 + 0 = 32256. The clamping above keeps the index
    // within 32767, the table's last entry.
    return nearest_table[(r >> 3) * 1024 + (g >> 3) * 32 + (b >> 3)];
}

// Returns 0 whether or not the table was loaded; callers must look at nearest_table, which stays
// null if memory or the file is not to be had.
int LoadNearestTable() {
    if (nearest_table != nullptr) {
        return 0;
    }
    auto* table = static_cast<uint8_t*>(AllocMem(kNearestTableBytes, kScreenTag));
    if (table == nullptr) {
        return 0;
    }
    DataStream* stream = OpenStream("Nearest.dat", "rb", kDefaultStreamBuffer, 0);
    if (stream == nullptr) {
        FreeMem(table);
        return 0;
    }
    ReadStream(stream, table, kNearestTableBytes, nullptr);
    CloseStream(stream);
    nearest_table = table;
    return 0;
}

// Points at the live array, so later SetPalette calls show through it.
const uint8_t* ShadowPalette() {
    return shadow_palette;
}

const uint8_t* HardwarePalette() {
    return hardware_palette;
}

}  // namespace vantor
