// The drawing layer: numbered drawing surfaces (0 the screen, 1 the
// background, 2 the compose surface, 3 and 4 the cursor's areas), rectangle
// helpers and the primitives every part of the program draws with. All
// primitives clip to the screen Rect and an optional clip Rect, and count an
// anomaly instead of failing when asked to draw outside their surface.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

// x1 and y1 are exclusive; empty when x0 >= x1 or y0 >= y1.
struct Rect {
    int16_t x0 = 0;
    int16_t y0 = 0;
    int16_t x1 = 0;
    int16_t y1 = 0;
};
struct Point {
    int16_t x = 0;
    int16_t y = 0;
};

inline bool IsRectEmpty(const Rect& r) {
    return r.x0 >= r.x1 || r.y0 >= r.y1;
}
inline bool operator==(const Rect& a, const Rect& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}
// The area in pixels, in 64 bits; 0 for an empty Rect.
int64_t RectArea(const Rect& r);
// The intersection of a and b (may be empty).
Rect IntersectRect(const Rect& a, const Rect& b);

struct DrawBuffer {
    uint8_t* pixels = nullptr;
    Rect extent;  // the area of the screen the surface stands for
    int16_t height = 0;
    int16_t width = 0;
    int16_t pitch = 0;
};

constexpr int kDrawBuffers = 5;
constexpr int kScreenSurface = 0;
constexpr int kBackgroundSurface = 1;
constexpr int kComposeSurface = 2;
constexpr int kCursorSaveSurface = 3;
constexpr int kCursorComposeSurface = 4;
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// The surface table (filled by ScreenInit, emptied by ScreenShutdown); null
// for a number outside 0..4.
DrawBuffer* GetDrawBuffer(int buffer);

// What the last line, trapezoid, sprite, text, tile or texture square
// actually covered.
extern Rect LastDrawRect;
// Pixel writes refused for lying outside their surface.
extern uint32_t RejectedPixelWrites;

const Rect* GetScreenRect();
const Rect& EmptyRect();

int ClearBuffer(int buffer, uint8_t colour);
// 1 (and a rejected write) for a pixel outside the surface.
int PutPixel(int buffer, int x, int y, uint8_t colour);
// 0 outside the surface.
int GetPixel(int buffer, int x, int y);
// Row operations keep to the surface: the part of a row outside it is cut
// with an anomaly (GetRow reads it as 0).
int PutRow(int buffer, const uint8_t* source, int y, int x, int count);
int PutRowMasked(int buffer, const uint8_t* source, int y, int x, int count);
int GetRow(int buffer, uint8_t* dest, int y, int x, int count);
// Surface 0 cannot be addressed: answers for surface 2 with an anomaly. Null
// (with an anomaly) for a pixel outside the surface.
uint8_t* GetRowAddress(int buffer, int y, int x);
int FillRect(int buffer, const Rect* rect, uint8_t colour, const Rect* clip);
int FrameRect(int buffer, const Rect* rect, uint8_t colour, const Rect* clip);
int DrawBevelBox(int buffer, const Rect* rect, uint8_t base, int sunken, const Rect* clip);
int FillTexture(int buffer, const Rect* rect, int unused, const Rect* clip);
int DrawLine(int buffer, const Point* p0, const Point* p1, uint8_t colour, uint8_t pattern,
             const Rect* clip);
int ShadeTrapezoid(int buffer, const Point* points, int count, int shade, const Rect* clip);
int CopyBuffer(int destination, int source, const Rect* rect);
int ScrollBuffer(int buffer, int dx, int dy);
int DrawCircleInRect(int buffer, const Rect* rect, uint8_t colour);
int DrawCircle(int buffer, const Point* centre, int diameter, uint8_t colour);

// Widens a to cover b; a null or empty b leaves a; an empty a becomes b.
void UnionRect(Rect* a, const Rect* b);
// Moves r inside bound without changing its size.
void KeepRectInside(Rect* r, const Rect* bound);

int32_t MaxInt(int32_t a, int32_t b);
int32_t MinInt(int32_t a, int32_t b);
// Fills count bytes in pieces of at most 4,096; the size of the last piece.
size_t FillChunked(uint8_t* dest, uint8_t value, size_t count);

}  // namespace vantor
