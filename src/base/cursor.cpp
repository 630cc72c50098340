// The mouse pointer and the screenshots.
//
// Showing the pointer saves the screen under its Rect into surface 3, copies
// that into surface 4, draws the pointer sprite over it there and copies
// surface 4 to the screen; hiding it copies surface 3 back. The pointer is
// moved only from the main loop (input poll and heartbeat).
#include "base/cursor.hpp"

#include <cstring>

#include "base/buffered_file.hpp"
#include "base/clock.hpp"
#include "base/format.hpp"
#include "base/guard.hpp"
#include "base/input.hpp"
#include "base/screen.hpp"

namespace vantor {
namespace {

struct CursorState {
    SpriteId sprite = kNoSprite;
    bool forced_busy = false;
    // What DrawCursor last placed.
    bool placed = false;
    SpriteId shown_sprite = kNoSprite;
    int shown_x = 0;
    int shown_y = 0;
    int32_t hide_count = -1;
    // The pointer's pixels are on the screen (surface 3 holds what they
    // cover).
    bool on_screen = false;
    // Set while the pointer code copies to or from the screen itself.
    bool own_copy = false;
    // What UpdateCursor last asked for.
    int last_x = -1;
    int last_y = -1;
    SpriteId last_sprite = kNoSprite;
    SpriteId busy_frame = kBusyFirstFrame;
    bool updated = false;
    uint32_t last_update = 0;
    uint32_t last_quarter = 0;
    uint32_t longest_stall = kInitialLongestStall;
    int32_t screenshot_counter = 0;
};

CursorState cursor;

// Screenshot names stop at a number the name pattern still serves well; the
// search for a free name is bounded by it.
constexpr int32_t kLastScreenshotNumber = 99999;

constexpr int kShotWidth = 640;
constexpr int kShotHeight = 480;
constexpr int kRunLength = 128;
constexpr int kRunsPerRow = kShotWidth / kRunLength;
constexpr int kRowBytes = kRunsPerRow * (kRunLength + 1);
constexpr int kHeaderBytes = 48;
constexpr int kPaletteBytes = 768;

void PutBig32(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

void PutBig16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

void PutTag(uint8_t* at, const char* tag) {
    std::memcpy(at, tag, 4);
}

// The header up to the palette: FORM PBM, BMHD, CMAP's tag and length.
void ScreenshotHeader(uint8_t* out) {
    std::memset(out, 0, kHeaderBytes);
    PutTag(out, "FORM");
    PutBig32(out + 4, kScreenshotFileSize - 8);
    PutTag(out + 8, "PBM ");
    PutTag(out + 12, "BMHD");
    PutBig32(out + 16, 20);
    PutBig16(out + 20, kShotWidth);
    PutBig16(out + 22, kShotHeight);
    PutBig16(out + 24, 0);
    PutBig16(out + 26, 0);
    out[28] = 8;  // planes
    out[29] = 0;  // masking
    out[30] = 1;  // ByteRun1
    out[31] = 0;
    PutBig16(out + 32, 255);  // transparent colour
    out[34] = 5;              // aspect
    out[35] = 6;
    PutBig16(out + 36, kShotWidth);
    PutBig16(out + 38, kShotHeight);
    PutTag(out + 40, "CMAP");
    PutBig32(out + 44, kPaletteBytes);
}

bool HasArea(const DrawBuffer* surface, size_t* bytes) {
    if (surface == nullptr || surface->pixels == nullptr || surface->pitch <= 0 ||
        surface->height <= 0) {
        return false;
    }
    *bytes = static_cast<size_t>(surface->pitch) * static_cast<size_t>(surface->height);
    return *bytes <= static_cast<size_t>(kCursorAreaPixels);
}

// Sets surfaces 3 and 4 to stand for r with the given size.
void SetCursorSurfaces(const Rect& r, int width, int height) {
    for (int buffer : {kCursorSaveSurface, kCursorComposeSurface}) {
        DrawBuffer* surface = GetDrawBuffer(buffer);
        surface->extent = r;
        surface->width = static_cast<int16_t>(width);
        surface->pitch = static_cast<int16_t>(width);
        surface->height = static_cast<int16_t>(height);
    }
}

bool Overlaps(const Rect& a, const Rect& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

}  // namespace

SpriteId SetCursorSprite(SpriteId sprite) {
    cursor.sprite = sprite;
    return sprite;
}

SpriteId GetCursorSprite() {
    return cursor.sprite;
}

int ForceBusyCursor(int on) {
    bool busy = on != 0;
    if (busy != cursor.forced_busy) {
        cursor.forced_busy = busy;
        UpdateCursor("Forced");
    }
    return 0;
}

int HideCursor() {
    if (cursor.hide_count == -1) {
        // Nothing was ever on screen to take away.
        cursor.hide_count = 1;
        return 1;
    }
    if (cursor.hide_count++ == 0 && cursor.on_screen) {
        cursor.own_copy = true;
        CopyBuffer(kScreenSurface, kCursorSaveSurface, nullptr);
        cursor.own_copy = false;
        cursor.on_screen = false;
    }
    return 0;
}

int ShowCursor() {
    --cursor.hide_count;
    size_t bytes = 0;
    DrawBuffer* save = GetDrawBuffer(kCursorSaveSurface);
    DrawBuffer* compose = GetDrawBuffer(kCursorComposeSurface);
    if (cursor.hide_count == 0 && cursor.placed && cursor.shown_sprite != kNoSprite &&
        HasArea(save, &bytes) && compose->pixels != nullptr && !cursor.on_screen) {
        CopyBuffer(kCursorSaveSurface, kScreenSurface, nullptr);
        cursor.own_copy = true;
        std::memcpy(compose->pixels, save->pixels, bytes);
        // Drawing the pointer must not disturb what callers read there.
        Rect last = LastDrawRect;
        DrawSpriteIfLoaded(kCursorComposeSurface, cursor.shown_sprite, cursor.shown_x,
                           cursor.shown_y, GetCursorClip(), kNoShade);
        LastDrawRect = last;
        CopyBuffer(kScreenSurface, kCursorComposeSurface, nullptr);
        cursor.own_copy = false;
        cursor.on_screen = true;
    }
    if (cursor.hide_count < 0) {
        // More shows than hides; the counter is left as it is.
        CountAnomaly();
    }
    return 0;
}

int DrawCursor(SpriteId sprite, int x, int y) {
    if (cursor.placed && sprite == cursor.shown_sprite && x == cursor.shown_x &&
        y == cursor.shown_y) {
        return 1;
    }
    HideCursor();
    const SpriteRecord* record = sprite != kNoSprite ? FindSprite(sprite) : nullptr;
    if ((!cursor.placed || sprite != cursor.shown_sprite) && sprite != kNoSprite &&
        record == nullptr) {
        // Not loaded: nothing can be drawn for it.
        CountAnomaly();
    }
    cursor.placed = true;
    cursor.shown_sprite = sprite;
    cursor.shown_x = x;
    cursor.shown_y = y;
    int width = record != nullptr ? record->width : 0;
    int height = record != nullptr ? record->height : 0;
    int x0 = x - (record != nullptr ? record->hot_x : 0);
    int y0 = y - (record != nullptr ? record->hot_y : 0);
    bool fits = static_cast<int64_t>(width) * height <= kCursorAreaPixels && x0 >= INT16_MIN &&
                y0 >= INT16_MIN && x0 + width <= INT16_MAX && y0 + height <= INT16_MAX;
    if (!fits) {
        // Larger than the pointer's surfaces: no pointer is shown.
        CountAnomaly();
        cursor.shown_sprite = kNoSprite;
        SetCursorSurfaces(EmptyRect(), 0, 0);
    } else {
        Rect r{static_cast<int16_t>(x0), static_cast<int16_t>(y0), static_cast<int16_t>(x0 + width),
               static_cast<int16_t>(y0 + height)};
        SetCursorSurfaces(r, width, height);
    }
    ShowCursor();
    return 0;
}

void UpdateCursor(const char* label) {
    if (cursor.sprite == kNoSprite) {
        return;
    }
    bool busy = cursor.forced_busy;
    uint32_t now = GetGameTicks();
    uint32_t last_poll = 0;
    bool polled = GetLastPollTime(&last_poll);
    uint32_t since_poll = 0;
    uint32_t since_update = 0;
    if (polled && cursor.updated) {
        since_poll = now - last_poll;
        since_update = now - cursor.last_update;
    }
    uint32_t rate = GetTickRate();
    if (since_poll > rate / 2) {
        busy = true;
        if (since_update > cursor.longest_stall) {
            cursor.longest_stall = since_update;
            if (label != nullptr) {
                CountAnomaly();
            }
        }
    }
    cursor.last_update = now;
    cursor.updated = true;
    SpriteId sprite = cursor.sprite;
    Point position = GetMousePosition();
    if (busy) {
        uint32_t quarter = static_cast<uint32_t>((static_cast<uint64_t>(now) * 4) / rate);
        if (quarter != cursor.last_quarter) {
            ++cursor.busy_frame;
            if (cursor.busy_frame > kBusyLastFrame || cursor.busy_frame < kBusyFirstFrame) {
                cursor.busy_frame = kBusyFirstFrame;
            }
            cursor.last_quarter = quarter;
        }
        sprite = cursor.busy_frame;
    }
    if (position.x == cursor.last_x && position.y == cursor.last_y &&
        sprite == cursor.last_sprite) {
        return;
    }
    cursor.last_x = position.x;
    cursor.last_y = position.y;
    cursor.last_sprite = sprite;
    Rect last = LastDrawRect;
    DrawCursor(sprite, position.x, position.y);
    LastDrawRect = last;
}

const Rect* GetCursorClip() {
    return nullptr;
}

Rect GetCursorRect() {
    return GetDrawBuffer(kCursorSaveSurface)->extent;
}

bool CursorInTheWay(const Rect& r) {
    return cursor.on_screen && !cursor.own_copy && Overlaps(r, GetCursorRect());
}

int32_t CursorHideCount() {
    return cursor.hide_count;
}

int SaveScreenshot() {
    // A trace of the event.
    CountAnomaly();
    char name[32] = {};
    bool free_name = false;
    while (cursor.screenshot_counter < kLastScreenshotNumber) {
        ++cursor.screenshot_counter;
        FormatText(name, sizeof name, "SCREEN%02d.LBM", cursor.screenshot_counter);
        if (!FileExists(name)) {
            free_name = true;
            break;
        }
    }
    if (!free_name) {
        CountAnomaly();
        return 0;
    }
    int handle = FileOpen(name, kFileWrite);
    if (handle < 0) {
        // The game goes on without its screenshot.
        CountAnomaly();
        return 0;
    }
    bool written = true;
    auto write = [&](const uint8_t* bytes, int32_t count) {
        written = FileWrite(handle, bytes, count) == count && written;
    };
    uint8_t header[kHeaderBytes];
    ScreenshotHeader(header);
    write(header, kHeaderBytes);
    uint8_t palette[kPaletteBytes] = {};
    ReadDac(palette, 0, 256);
    write(palette, kPaletteBytes);
    uint8_t body[8];
    PutTag(body, "BODY");
    PutBig32(body + 4, kScreenshotBodySize);
    write(body, sizeof body);
    uint8_t pixels[kShotWidth];
    uint8_t row[kRowBytes];
    for (int y = 0; y < kShotHeight; ++y) {
        GetRow(kScreenSurface, pixels, y, 0, kShotWidth);
        for (int run = 0; run < kRunsPerRow; ++run) {
            uint8_t* packet = row + run * (kRunLength + 1);
            packet[0] = kRunLength - 1;  // a literal run of 128 bytes
            std::memcpy(packet + 1, pixels + run * kRunLength, kRunLength);
        }
        write(row, kRowBytes);
    }
    if (FileClose(handle) != 0 || !written) {
        CountAnomaly();
    }
    CountAnomaly();
    return 0;
}

int32_t ScreenshotCounter() {
    return cursor.screenshot_counter;
}

const char* NoWriteLabel() {
    return nullptr;
}

void ResetCursor() {
    cursor = CursorState{};
}

}  // namespace vantor
