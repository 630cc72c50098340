// The drawing layer. Off-screen surfaces are written directly, pixel (x, y)
// at pixels + y * pitch + x; surface 0 goes through the screen module, which
// keeps the mouse pointer out of the way. Everything is clipped to the
// surface it draws on: a request that reaches outside is cut or refused with
// an anomaly, never carried out past the surface's memory.
#include "base/drawing.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/guard.hpp"
#include "base/int_sqrt.hpp"
#include "base/screen.hpp"
#include "base/shading.hpp"

namespace vantor {

// Both drawers here that maintain it, DrawLine and ShadeTrapezoid, set it to the empty Rect first
// and to the clipped bounding box once that proves non-empty. A refused or invisible request
// therefore leaves it empty, not holding the previous shape's area.
Rect LastDrawRect;
// Kept apart from the anomaly count: PutPixel raises this for a position outside a surface, but
// counts an anomaly for a surface number that does not exist.
uint32_t RejectedPixelWrites = 0;

namespace {

constexpr Rect kScreenRect{0, 0, kScreenWidth, kScreenHeight};
constexpr Rect kEmptyRect{0, 0, 0, 0};
constexpr size_t kFillPiece = 4096;
constexpr int kTextureTile = 15;
constexpr int kTextureSize = 64;

DrawBuffer draw_buffers[kDrawBuffers];

// Saturates where a plain cast would wrap. An exclusive edge computed from a point at 32767 stays
// 32767; wrapped to -32768 it would turn the box inside out.
int16_t Clamp16(int64_t value) {
    return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

// The surface's memory as a Rect in its own addressing: {0, 0, width, height}.
Rect MemoryRect(const DrawBuffer& surface) {
    return Rect{0, 0, std::min(surface.width, surface.pitch), surface.height};
}

// Requires pitch >= width as well, so that y * pitch + x with x < width stays within row y.
// Accepts null, which lets callers pass the result of GetDrawBuffer straight in.
bool HasMemory(const DrawBuffer* surface) {
    return surface != nullptr && surface->pixels != nullptr && surface->width > 0 &&
           surface->height > 0 && surface->pitch >= surface->width;
}

// Checks nothing: x and y must already be clipped to the surface. The widening before the
// multiplication keeps the offset in pointer-sized arithmetic.
uint8_t* PixelAt(DrawBuffer* surface, int x, int y) {
    return surface->pixels + static_cast<ptrdiff_t>(y) * surface->pitch + x;
}

// The area a Rect operation works on: the Rect (or the surface's extent),
// inside the screen and clip. False when there is nothing to draw; an area
// reaching outside the surface counts an anomaly and is refused.
bool ClipArea(int buffer, const Rect* rect, const Rect* clip, Rect* area) {
    DrawBuffer* surface = GetDrawBuffer(buffer);
    if (surface == nullptr) {
        CountAnomaly();
        return false;
    }
    Rect r = rect != nullptr ? *rect : surface->extent;
    // The cuts to screen and clip come before the memory test, so a Rect that is too large is
    // still accepted when the clip brings it inside. On a 100 x 50 surface {90, 0, 110, 10} is
    // refused, but with clip {0, 0, 100, 50} it becomes {90, 0, 100, 10} and passes.
    r = IntersectRect(r, kScreenRect);
    if (clip != nullptr) {
        r = IntersectRect(r, *clip);
    }
    // An empty result is an ordinary outcome and counts no anomaly. It must be caught before the
    // comparison below, which assumes ordered edges.
    if (IsRectEmpty(r)) {
        return false;
    }
    Rect memory = MemoryRect(*surface);
    // The screen is judged by its fixed size and needs no pixel pointer here, since its callers go
    // through PutPixel.
    if (buffer == kScreenSurface) {
        memory = kScreenRect;
    } else if (!HasMemory(surface)) {
        CountAnomaly();
        return false;
    }
    if (r.x0 < memory.x0 || r.y0 < memory.y0 || r.x1 > memory.x1 || r.y1 > memory.y1) {
        CountAnomaly();
        return false;
    }
    *area = r;
    return true;
}

// The columns [*x, *x + *count) of row y cut to the surface; the number of
// columns cut from the left in *skipped. False when nothing is left.
bool ClipRow(const DrawBuffer& surface, int y, int* x, int* count, int* skipped) {
    *skipped = 0;
    if (*count <= 0) {
        return false;
    }
    int width = std::min(surface.width, surface.pitch);
    // 64 bits, so that x + count cannot overflow. With width 100, x = -5 and count = 120 the run
    // is -5..115; it becomes x = 0, count = 100, skipped = 5.
    int64_t start = *x;
    int64_t end = start + *count;
    bool cut = false;
    if (y < 0 || y >= surface.height) {
        CountAnomaly();
        return false;
    }
    if (start < 0) {
        *skipped = static_cast<int>(-start);
        start = 0;
        cut = true;
    }
    if (end > width) {
        end = width;
        cut = true;
    }
    // One anomaly per row, even when both ends were cut. A row lying wholly to the left or right
    // also passes through here before the empty test below returns false.
    if (cut) {
        CountAnomaly();
    }
    if (start >= end) {
        return false;
    }
    *x = static_cast<int>(start);
    *count = static_cast<int>(end - start);
    return true;
}

// A zero or negative count is a no-op; without the test a negative one would become a huge size_t.
void FillRun(uint8_t* row, int count, uint8_t colour) {
    if (count > 0) {
        std::memset(row, colour, static_cast<size_t>(count));
    }
}

}  // namespace

int64_t RectArea(const Rect& r) {
    if (IsRectEmpty(r)) {
        return 0;
    }
    // Each side can reach 65535, and 65535 * 65535 = 4294836225 does not fit a signed 32-bit int,
    // hence the casts before the multiplication.
    return static_cast<int64_t>(r.x1 - r.x0) * static_cast<int64_t>(r.y1 - r.y0);
}

// Disjoint inputs give inverted edges, not a normalised empty Rect: {0, 0, 10, 10} with {20, 0,
// 30, 10} yields {20, 0, 10, 10}. Test with IsRectEmpty before using a width or height from the
// result.
Rect IntersectRect(const Rect& a, const Rect& b) {
    return Rect{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
                std::min(a.y1, b.y1)};
}

// Points into the table itself. A valid number gives a non-null result even while its surface has
// no pixels, so HasMemory is still needed before touching memory.
DrawBuffer* GetDrawBuffer(int buffer) {
    if (buffer < 0 || buffer >= kDrawBuffers) {
        return nullptr;
    }
    return &draw_buffers[buffer];
}

const Rect* GetScreenRect() {
    return &kScreenRect;
}

const Rect& EmptyRect() {
    return kEmptyRect;
}

int ClearBuffer(int buffer, uint8_t colour) {
    if (buffer == kScreenSurface) {
        return ScreenClear(colour);
    }
    DrawBuffer* surface = GetDrawBuffer(buffer);
    if (!HasMemory(surface)) {
        CountAnomaly();
        return 0;
    }
    // Without padding between rows the surface is one contiguous block and can be filled in one
    // go. Otherwise the rows are filled singly and the padding bytes keep their contents.
    if (surface->pitch == surface->width) {
        FillChunked(surface->pixels, colour,
                    static_cast<size_t>(surface->width) * static_cast<size_t>(surface->height));
        return 0;
    }
    for (int y = 0; y < surface->height; ++y) {
        FillRun(PixelAt(surface, 0, y), surface->width, colour);
    }
    return 0;
}

int PutPixel(int buffer, int x, int y, uint8_t colour) {
    DrawBuffer* surface = GetDrawBuffer(buffer);
    if (surface == nullptr) {
        CountAnomaly();
        return 1;
    }
    if (buffer == kScreenSurface) {
        // Tested here against the screen constants, so a bad position is counted and refused
        // before the screen module is called.
        if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) {
            ++RejectedPixelWrites;
            return 1;
        }
        return ScreenPutPixel(x, y, colour);
    }
    if (!HasMemory(surface) || x < 0 || y < 0 || x >= surface->width || y >= surface->height) {
        ++RejectedPixelWrites;
        return 1;
    }
    *PixelAt(surface, x, y) = colour;
    return 0;
}

// Unlike PutPixel, a read outside an off-screen surface is silent: it returns 0 and raises neither
// counter, so the result cannot be told from a real pixel of colour 0.
int GetPixel(int buffer, int x, int y) {
    if (buffer == kScreenSurface) {
        return ScreenGetPixel(x, y);
    }
    DrawBuffer* surface = GetDrawBuffer(buffer);
    if (!HasMemory(surface) || x < 0 || y < 0 || x >= surface->width || y >= surface->height) {
        return 0;
    }
    return *PixelAt(surface, x, y);
}

// Note the order: y comes before x. The source must hold count bytes, including those for columns
// that end up cut away.
int PutRow(int buffer, const uint8_t* source, int y, int x, int count) {
    DrawBuffer* surface = GetDrawBuffer(buffer);
    if (surface == nullptr || source == nullptr) {
        CountAnomaly();
        return 0;
    }
    if (buffer == kScreenSurface) {
        // On the screen the row goes out pixel by pixel, so columns outside are counted as
        // rejected writes and not as a single anomaly for the row.
        for (int i = 0; i < count; ++i) {
            PutPixel(buffer, x + i, y, source[i]);
        }
        return 0;
    }
    int skipped = 0;
    if (!HasMemory(surface)) {
        CountAnomaly();
        return 0;
    }
    if (ClipRow(*surface, y, &x, &count, &skipped)) {
        // ClipRow has already changed x and count; the source must advance by the same cut to stay
        // aligned. For x = -5 column 0 receives source[5].
        std::memcpy(PixelAt(surface, x, y), source + skipped, static_cast<size_t>(count));
    }
    return 0;
}

// Works like PutRow, but source bytes of 0 are transparent and leave the surface's pixel as it
// was. That test per byte is why the row cannot be copied as a block.
int PutRowMasked(int buffer, const uint8_t* source, int y, int x, int count) {
    DrawBuffer* surface = GetDrawBuffer(buffer);
    if (surface == nullptr || source == nullptr) {
        CountAnomaly();
        return 0;
    }
    if (buffer == kScreenSurface) {
        for (int i = 0; i < count; ++i) {
            if (source[i] != 0) {
                PutPixel(buffer, x + i, y, source[i]);
            }
        }
        return 0;
    }
    int skipped = 0;
    if (!HasMemory(surface)) {
        CountAnomaly();
        return 0;
    }
    if (ClipRow(*surface, y, &x, &count, &skipped)) {
        uint8_t* row = PixelAt(surface, x, y);
        for (int i = 0; i < count; ++i) {
            uint8_t value = source[skipped + i];
            if (value != 0) {
                row[i] = value;
            }
        }
    }
    return 0;
}

int GetRow(int buffer, uint8_t* dest, int y, int x, int count) {
    DrawBuffer* surface = GetDrawBuffer(buffer);
    if (surface == nullptr || dest == nullptr) {
        CountAnomaly();
        return 0;
    }
    if (buffer == kScreenSurface) {
        return ScreenGetRow(dest, y, x, count);
    }
    // Has to precede the memset, where a negative count would convert to an enormous length.
    if (count <= 0) {
        return 0;
    }
    // Pixels outside the surface read as 0.
    std::memset(dest, 0, static_cast<size_t>(count));
    int skipped = 0;
    if (!HasMemory(surface)) {
        CountAnomaly();
        return 0;
    }
    if (ClipRow(*surface, y, &x, &count, &skipped)) {
        // The visible part lands at its own offset and the zeros written above remain on both
        // sides. For x = -5 on a surface 100 wide, a count of 120 leaves dest[0..4] and
        // dest[105..119] at 0.
        std::memcpy(dest + skipped, PixelAt(surface, x, y), static_cast<size_t>(count));
    }
    return 0;
}

uint8_t* GetRowAddress(int buffer, int y, int x) {
    if (buffer == kScreenSurface) {
        CountAnomaly();
        buffer = kComposeSurface;
    }
    DrawBuffer* surface = GetDrawBuffer(buffer);
    if (!HasMemory(surface) || x < 0 || y < 0 || x >= surface->width || y >= surface->height) {
        CountAnomaly();
        return nullptr;
    }
    // The pointer is good for the surface's width minus x bytes in this row; nothing limits what
    // the caller does beyond that. A request redirected from the screen keeps its x and y
    // unchanged.
    return PixelAt(surface, x, y);
}

int FillRect(int buffer, const Rect* rect, uint8_t colour, const Rect* clip) {
    Rect area;
    if (!ClipArea(buffer, rect, clip, &area)) {
        return 0;
    }
    // The screen has to be written through PutPixel; other surfaces can be filled a row at a time
    // because ClipArea has confirmed that the area lies within their memory.
    if (buffer == kScreenSurface) {
        for (int y = area.y0; y < area.y1; ++y) {
            for (int x = area.x0; x < area.x1; ++x) {
                PutPixel(buffer, x, y, colour);
            }
        }
        return 0;
    }
    DrawBuffer* surface = GetDrawBuffer(buffer);
    for (int y = area.y0; y < area.y1; ++y) {
        FillRun(PixelAt(surface, area.x0, y), area.x1 - area.x0, colour);
    }
    return 0;
}

int FrameRect(int buffer, const Rect* rect, uint8_t colour, const Rect* clip) {
    DrawBuffer* surface = GetDrawBuffer(buffer);
    if (surface == nullptr) {
        CountAnomaly();
        return 0;
    }
    // The unclipped Rect is resolved here, not left to ClipArea, because the edge tests below
    // compare it with the clipped one. For {10, 10, 50, 30} clipped at x = 20, area.x0 is 20 and
    // not 10, so the left edge is omitted and the other three are drawn from column 20 on.
    Rect r = rect != nullptr ? *rect : surface->extent;
    Rect area;
    if (!ClipArea(buffer, &r, clip, &area)) {
        return 0;
    }
    // An edge the clipping cut away is not drawn.
    if (area.y0 == r.y0) {
        for (int x = area.x0; x < area.x1; ++x) {
            PutPixel(buffer, x, area.y0, colour);
        }
    }
    if (area.y1 == r.y1) {
        for (int x = area.x0; x < area.x1; ++x) {
            PutPixel(buffer, x, area.y1 - 1, colour);
        }
    }
    if (area.x0 == r.x0) {
        for (int y = area.y0; y < area.y1; ++y) {
            PutPixel(buffer, area.x0, y, colour);
        }
    }
    if (area.x1 == r.x1) {
        for (int y = area.y0; y < area.y1; ++y) {
            PutPixel(buffer, area.x1 - 1, y, colour);
        }
    }
    return 0;
}

// Paints a box with a two-pixel border, row by row: a top band, middle rows with side edges, and a
// bottom band. The four border colours are base looked up in different shade tables. The rows are
// written directly to memory, so the screen surface is refused.
int DrawBevelBox(int buffer, const Rect* rect, uint8_t base, int sunken, const Rect* clip) {
    DrawBuffer* surface = GetDrawBuffer(buffer);
    if (surface == nullptr || buffer == kScreenSurface) {
        CountAnomaly();
        return 0;
    }
    Rect r = rect != nullptr ? *rect : surface->extent;
    Rect v;
    if (!ClipArea(buffer, &r, clip, &v)) {
        return 0;
    }
    uint8_t light = GetShadeTable(96)[base];
    uint8_t light_edge = GetShadeTable(80)[base];
    uint8_t dark_edge = GetShadeTable(48)[base];
    uint8_t dark = GetShadeTable(32)[base];
    // Exchanging the colours is all that makes a box sunken; the geometry below is the same for
    // both looks.
    if (sunken != 0) {
        std::swap(light, dark);
        std::swap(light_edge, dark_edge);
    }
    int w = v.x1 - v.x0;
    int h = v.y1 - v.y0;
    // The visible parts of the two-pixel bands, cut to the box so a box of
    // few rows or columns stays inside it.
    int top = std::clamp(r.y0 - v.y0 + 2, 0, h);
    // Unclipped, top and bottom are both 2. Each row the clip removes from a band takes one off,
    // down to 0. The bottom band gets only what the top leaves: a box 3 rows high has top = 2,
    // bottom = 1 and no middle rows.
    int bottom = std::clamp(v.y1 - r.y1 + 2, 0, h - top);
    int left = std::max(0, r.x0 - v.x0 + 2);
    int right = std::max(0, v.x1 - r.x1 + 2);
    // Fills the whole row first, then lays the side edges over it. The right edge comes last and
    // wins where a narrow box makes the two overlap; the clamps keep both inside the visible
    // width.
    auto draw_row = [&](int y, uint8_t fill, int left_count, int right_count) {
        uint8_t* row = PixelAt(surface, v.x0, y);
        FillRun(row, w, fill);
        left_count = std::clamp(left_count, 0, w);
        right_count = std::clamp(right_count, 0, w);
        FillRun(row, left_count, light_edge);
        FillRun(row + (w - right_count), right_count, dark_edge);
    };
    int y = v.y0;
    // The side edges grow by one pixel per row, which gives mitred corners. With left = right = 2,
    // row 0 has no edge pixels and row 1 has one at each end; the bottom band mirrors this with
    // one, then none.
    for (int i = 0; i < top; ++i) {
        draw_row(y++, light, i + left - 2, i + right - 2);
    }
    for (int i = 0; i < h - top - bottom; ++i) {
        draw_row(y++, base, left, right);
    }
    for (int i = 0; i < bottom; ++i) {
        draw_row(y++, dark, bottom - i - 1 + left - 2, bottom - i - 1 + right - 2);
    }
    return 0;
}

int FillTexture(int buffer, const Rect* rect, int /*unused*/, const Rect* clip) {
    DrawBuffer* surface = GetDrawBuffer(buffer);
    if (surface == nullptr || buffer == kScreenSurface) {
        CountAnomaly();
        return 0;
    }
    Rect r = rect != nullptr ? *rect : surface->extent;
    Rect v;
    if (!ClipArea(buffer, &r, clip, &v)) {
        return 0;
    }
    const uint8_t* texture = GetTerrainTexture(kTextureTile);
    // The pattern is anchored at the Rect's corner, whatever the clipping.
    for (int y = v.y0; y < v.y1; ++y) {
        // Row and column are taken relative to r, not v, so a partial redraw continues the same
        // pattern: with r.x0 = 100 and v.x0 = 110 the first texel used is column 10. Clipping only
        // moves v's corner right or down, so the remainders are not negative.
        const uint8_t* texels = texture + ((y - r.y0) % kTextureSize) * kTextureSize;
        uint8_t* row = PixelAt(surface, v.x0, y);
        for (int x = v.x0; x < v.x1; ++x) {
            *row++ = texels[(x - r.x0) % kTextureSize];
        }
    }
    return 0;
}

int DrawLine(int buffer, const Point* p0, const Point* p1, uint8_t colour, uint8_t pattern,
             const Rect* clip) {
    LastDrawRect = kEmptyRect;
    if (p0 == nullptr || p1 == nullptr || GetDrawBuffer(buffer) == nullptr) {
        CountAnomaly();
        return 0;
    }
    Rect window = clip != nullptr ? IntersectRect(kScreenRect, *clip) : kScreenRect;
    // The ends are inclusive but Rect edges are exclusive, hence the + 1, done in int and clamped
    // so that 32767 does not wrap.
    Rect box{std::min(p0->x, p1->x), std::min(p0->y, p1->y),
             Clamp16(int{std::max(p0->x, p1->x)} + 1), Clamp16(int{std::max(p0->y, p1->y)} + 1)};
    Rect seen = IntersectRect(box, window);
    if (IsRectEmpty(seen)) {
        return 0;
    }
    LastDrawRect = seen;

    int on = 0;
    int off = 0;
    // The pattern counts only when its top two bits are both set; otherwise the line is solid.
    // Bits 3-5 give the run drawn and bits 0-2 the gap, both at least 1. For example 0xD3 draws 2
    // pixels and skips 3.
    bool dashed = (pattern & 0xC0) == 0xC0;
    if (dashed) {
        on = std::max((pattern >> 3) & 7, 1);
        off = std::max(pattern & 7, 1);
    }

    int64_t dx = int64_t{p1->x} - p0->x;
    int64_t dy = int64_t{p1->y} - p0->y;
    bool x_major = std::llabs(dx) > std::llabs(dy);
    // Order the ends so the major coordinate rises.
    Point start = *p0;
    // After this the loop can count upwards whichever way the ends were given. It also means
    // dashes start at the end with the smaller major coordinate, not necessarily at p0.
    if ((x_major && dx < 0) || (!x_major && dy < 0)) {
        start = *p1;
        dx = -dx;
        dy = -dy;
    }
    int64_t major = x_major ? dx : dy;
    int64_t minor = x_major ? dy : dx;
    // major is the divisor in the loop below and must not be 0.
    if (major == 0) {
        return 0;
    }
    // Division truncates towards zero, so half takes the sign of minor to round to the nearest
    // pixel in both directions. For major = 4, minor = -2 the offsets are 0, -1, -1, -2, -2, the
    // mirror image of minor = 2, and the last one lands exactly on the end point.
    int64_t half = minor < 0 ? -(major / 2) : major / 2;
    int on_left = on;
    int off_left = off;
    for (int64_t i = 0; i <= major; ++i) {
        int64_t offset = (half + minor * i) / major;
        int64_t x = x_major ? start.x + i : start.x + offset;
        int64_t y = x_major ? start.y + offset : start.y + i;
        bool plot = true;
        if (dashed) {
            if (on_left > 0) {
                --on_left;
            } else {
                plot = false;
                // Both counters are reloaded when the gap runs out. They count steps along the
                // major axis, so a slanting dash is longer than its pixel count suggests.
                if (--off_left == 0) {
                    on_left = on;
                    off_left = off;
                }
            }
        }
        if (plot) {
            PutPixel(buffer, static_cast<int>(x), static_cast<int>(y), colour);
        }
    }
    return 0;
}

// Darkens or lightens what is already there by passing pixels through a shade table. The first
// four points give the shape: 0 to 2 is the left side and 1 to 3 the right side, with the rows
// running from points[0].y to points[2].y. Further points merely widen the bounding box.
int ShadeTrapezoid(int buffer, const Point* points, int count, int shade, const Rect* clip) {
    LastDrawRect = kEmptyRect;
    DrawBuffer* surface = GetDrawBuffer(buffer);
    if (points == nullptr || count < 4 || surface == nullptr) {
        CountAnomaly();
        return 0;
    }
    // Starts inverted so that the first point replaces all four edges.
    Rect box{INT16_MAX, INT16_MAX, INT16_MIN, INT16_MIN};
    for (int i = 0; i < count; ++i) {
        box.x0 = std::min(box.x0, points[i].x);
        box.y0 = std::min(box.y0, points[i].y);
        box.x1 = std::max(box.x1, Clamp16(int{points[i].x} + 1));
        box.y1 = std::max(box.y1, Clamp16(int{points[i].y} + 1));
    }
    Rect area = IntersectRect(box, kScreenRect);
    if (clip != nullptr) {
        area = IntersectRect(area, *clip);
    }
    if (IsRectEmpty(area)) {
        return 0;
    }
    LastDrawRect = area;
    // Columns and rows are also kept to the surface's memory.
    Rect limit = buffer == kScreenSurface ? kScreenRect : MemoryRect(*surface);
    if (buffer != kScreenSurface && !HasMemory(surface)) {
        CountAnomaly();
        return 0;
    }
    // Reporting and drawing differ: LastDrawRect keeps the area cut to screen and clip, while the
    // pixels are also cut to the surface's memory.
    Rect draw = IntersectRect(area, limit);
    const uint8_t* table = GetShadeTable(shade);
    int64_t rows = int64_t{points[2].y} - points[0].y + 1;
    if (rows <= 0) {
        return 0;
    }
    // The sides are tracked in 16.16 fixed point. With a left side from x = 10 to x = 20 over 5
    // rows, the step is 10 * 65536 / 5 = 131072, or 2 pixels, and the rows start at 10, 12, 14, 16
    // and 18.
    int64_t left = int64_t{points[0].x} * 65536;
    int64_t right = int64_t{points[1].x} * 65536;
    int64_t left_step = (int64_t{points[2].x} - points[0].x) * 65536 / rows;
    int64_t right_step = (int64_t{points[3].x} - points[1].x) * 65536 / rows;
    // The sides advance in the loop header so that rows skipped by the continue below still move
    // them; otherwise a shape clipped at the top would be drawn with the wrong slant.
    for (int64_t i = 0; i < rows; ++i, left += left_step, right += right_step) {
        int64_t y = points[0].y + i;
        if (y < draw.y0 || y >= draw.y1) {
            continue;
        }
        int64_t x0 = std::max<int64_t>(left >> 16, draw.x0);
        int64_t x1 = std::min<int64_t>(right >> 16, draw.x1);
        if (buffer == kScreenSurface) {
            for (int64_t x = x0; x < x1; ++x) {
                int xi = static_cast<int>(x);
                int yi = static_cast<int>(y);
                // Shading reads the pixel it replaces, so drawing the same shape twice applies the
                // table twice. The mask keeps the index within 0..255.
                PutPixel(buffer, xi, yi, table[GetPixel(buffer, xi, yi) & 255]);
            }
            continue;
        }
        // A row with no columns gets no address, since x0 may then lie outside the surface; the
        // loop below does not run for it.
        uint8_t* row =
            x0 < x1 ? PixelAt(surface, static_cast<int>(x0), static_cast<int>(y)) : nullptr;
        for (int64_t x = x0; x < x1; ++x, ++row) {
            *row = table[*row];
        }
    }
    return 0;
}

int CopyBuffer(int destination, int source, const Rect* rect) {
    // Tested before the source, so a copy from the screen to itself is handed to ScreenPutRect.
    if (destination == kScreenSurface) {
        ScreenPutRect(source, rect);
        return 0;
    }
    if (source == kScreenSurface) {
        ScreenGetRect(destination, rect);
        return 0;
    }
    DrawBuffer* to = GetDrawBuffer(destination);
    DrawBuffer* from = GetDrawBuffer(source);
    if (!HasMemory(to) || !HasMemory(from)) {
        CountAnomaly();
        return 0;
    }
    Rect r = rect != nullptr
                 ? *rect
                 : Rect{0, 0, std::min(to->width, from->width), std::min(to->height, from->height)};
    // The same coordinates serve both surfaces, so the Rect is cut to what the two have in common.
    // A null Rect goes through these cuts too.
    r = IntersectRect(r, to->extent);
    r = IntersectRect(r, from->extent);
    r = IntersectRect(r, kScreenRect);
    // Both surfaces are addressed from their own origin: keep to their memory.
    r = IntersectRect(r, MemoryRect(*to));
    r = IntersectRect(r, MemoryRect(*from));
    int width = r.x1 - r.x0;
    for (int y = r.y0; y < r.y1; ++y) {
        // The intersections can leave no columns while rows remain; a negative width must not
        // reach the size_t cast.
        if (width <= 0) {
            CountAnomaly();
            continue;
        }
        // memmove, because source and destination may be the same surface.
        std::memmove(PixelAt(to, r.x0, y), PixelAt(from, r.x0, y), static_cast<size_t>(width));
    }
    return 0;
}

// Shifts the contents by (dx, dy) in place. The strip uncovered by the move keeps its old pixels,
// so the caller has to redraw it.
int ScrollBuffer(int buffer, int dx, int dy) {
    DrawBuffer* surface = GetDrawBuffer(buffer);
    if (surface == nullptr || buffer == kScreenSurface) {
        CountAnomaly();
        return 1;
    }
    if (!HasMemory(surface)) {
        CountAnomaly();
        return 0;
    }
    // Widened first because the absolute value of the smallest int does not fit an int. A shift by
    // exactly the width or height passes and ends at the empty test below.
    if (std::llabs(int64_t{dx}) > surface->width || std::llabs(int64_t{dy}) > surface->height) {
        CountAnomaly();
        return 0;
    }
    Rect area = IntersectRect(surface->extent, MemoryRect(*surface));
    // Limits the source to pixels whose target stays in the area. With columns 0..99 and dx = -10,
    // x0 = 10 and x1 = 100, so columns 10..99 move to 0..89.
    int x0 = area.x0 + std::max(0, -dx);
    int x1 = area.x1 - std::max(0, dx);
    int y0 = area.y0 + std::max(0, -dy);
    int y1 = area.y1 - std::max(0, dy);
    if (x0 >= x1 || y0 >= y1) {
        return 0;
    }
    size_t width = static_cast<size_t>(x1 - x0);
    // Rows are taken in the order that reads each before it is overwritten: top down when moving
    // up, bottom up when moving down. With dy = 1 taken top down, row 0 would be copied into the
    // rows below it. memmove covers the overlap within a row when dy is 0.
    if (dy <= 0) {
        for (int y = y0; y < y1; ++y) {
            std::memmove(PixelAt(surface, x0 + dx, y + dy), PixelAt(surface, x0, y), width);
        }
    } else {
        for (int y = y1 - 1; y >= y0; --y) {
            std::memmove(PixelAt(surface, x0 + dx, y + dy), PixelAt(surface, x0, y), width);
        }
    }
    return 0;
}

int DrawCircleInRect(int buffer, const Rect* rect, uint8_t colour) {
    CountAnomaly();
    if (rect == nullptr) {
        return 0;
    }
    // The radius comes from the width alone; the height only places the centre. For a Rect 10 wide
    // r = 5, and i = 3 gives e = 4, plotted in the four quadrants.
    int d = rect->x1 - rect->x0;
    int r = d / 2;
    int cx = (rect->x0 + rect->x1) / 2;
    int cy = (rect->y0 + rect->y1) / 2;
    for (int i = 0; i < r; ++i) {
        int e = static_cast<int>(IntSqrt(int64_t{r} * r - int64_t{i} * i));
        PutPixel(buffer, cx + i, cy + e, colour);
        PutPixel(buffer, cx - i, cy + e, colour);
        PutPixel(buffer, cx + i, cy - e, colour);
        PutPixel(buffer, cx - i, cy - e, colour);
    }
    return 0;
}

int DrawCircle(int buffer, const Point* centre, int diameter, uint8_t colour) {
    if (centre == nullptr || diameter < 0) {
        CountAnomaly();
        return 0;
    }
    // No circle wider than the coordinate range can touch a surface.
    int64_t d = std::min(diameter, 2 * 65536);
    // One eighth of the circle is computed, up to the diagonal where i meets e, and the rest is
    // mirrored. For diameter 20 this is the root of 50, so i runs to 7; i = 6 gives e = 16 / 2 =
    // 8, hence (6, 8), (8, 6) and their reflections. Working with the diameter avoids halving an
    // odd one too early.
    int64_t last = IntSqrt(d * d / 8);
    for (int64_t i = 0; i <= last; ++i) {
        int64_t e = IntSqrt(d * d - 4 * i * i) / 2;
        const int64_t offsets[8][2] = {{i, e}, {-i, e}, {i, -e}, {-i, -e},
                                       {e, i}, {-e, i}, {e, -i}, {-e, -i}};
        for (const auto& offset : offsets) {
            int64_t x = centre->x + offset[0];
            int64_t y = centre->y + offset[1];
            // Positions beyond the 16-bit range are counted as rejected here; nearer ones are left
            // to PutPixel to accept or refuse.
            if (x >= INT16_MIN && x <= INT16_MAX && y >= INT16_MIN && y <= INT16_MAX) {
                PutPixel(buffer, static_cast<int>(x), static_cast<int>(y), colour);
            } else {
                ++RejectedPixelWrites;
            }
        }
    }
    return 0;
}

void UnionRect(Rect* a, const Rect* b) {
    if (a == nullptr || b == nullptr || IsRectEmpty(*b)) {
        return;
    }
    // Merging an empty Rect by min and max would pull in its corner: {0, 0, 0, 0} with {50, 50,
    // 60, 60} would grow to {0, 0, 60, 60}.
    if (IsRectEmpty(*a)) {
        *a = *b;
        return;
    }
    a->x0 = std::min(a->x0, b->x0);
    a->y0 = std::min(a->y0, b->y0);
    a->x1 = std::max(a->x1, b->x1);
    a->y1 = std::max(a->y1, b->y1);
}

void KeepRectInside(Rect* r, const Rect* bound) {
    if (r == nullptr || bound == nullptr) {
        return;
    }
    int x0 = r->x0;
    int y0 = r->y0;
    int x1 = r->x1;
    int y1 = r->y1;
    int right = std::max(0, bound->x0 - x0);
    int down = std::max(0, bound->y0 - y0);
    x0 += right;
    x1 += right;
    y0 += down;
    y1 += down;
    // Measured after the move right and down, so when r is larger than bound the right and bottom
    // edges win: {0, 0, 120, 10} in a bound 100 wide ends at x = -20..100.
    int left = std::min(0, bound->x1 - x1);
    int up = std::min(0, bound->y1 - y1);
    *r = Rect{Clamp16(x0 + left), Clamp16(y0 + up), Clamp16(x1 + left), Clamp16(y1 + up)};
}

int32_t MaxInt(int32_t a, int32_t b) {
    return a > b ? a : b;
}

int32_t MinInt(int32_t a, int32_t b) {
    return a < b ? a : b;
}

// dest must have room for count bytes. A count of 10000 is written as 4096, 4096 and 1808 and
// returns 1808; a count of 0 writes nothing and returns 0.
size_t FillChunked(uint8_t* dest, uint8_t value, size_t count) {
    size_t piece = 0;
    while (count > 0) {
        piece = std::min(count, kFillPiece);
        CheckedMemset(dest, value, static_cast<int64_t>(piece), "drawing", __LINE__);
        dest += piece;
        count -= piece;
    }
    return piece;
}

}  // namespace vantor
