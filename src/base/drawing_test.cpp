/*
 * Draws into the surfaces that a headless screen sets up, then reads back pixels, LastDrawRect and
 * the counters to check what each drawing call changed. The fixture starts the screen before a
 * test and shuts it down after. AnomalyCount and RejectedPixelWrites keep running totals, so a
 * test takes a snapshot first and compares the difference. Checks that count changed pixels need a
 * surface filled with one known value beforehand, and shading needs its tables installed before
 * the draw call.
 */
#include "base/drawing.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/guard.hpp"
#include "base/screen.hpp"
#include "base/shading.hpp"
#include "platform/video.hpp"

namespace vantor {
namespace {

// Surfaces 1 and 2 come from ScreenInit (headless window); surfaces 3 and 4
// are given small sizes where a test needs a surface smaller than the screen.
class DrawingTest : public ::testing::Test {
  protected:
    // The environment has to be in place before ScreenInit runs; the last argument 1 overwrites
    // values already set in the shell. A failed ASSERT here makes gtest skip the test body, so no
    // test draws on surfaces that were not set up.
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("VANTOR_SCALE", "1", 1);
        ASSERT_EQ(ScreenInit(), 0);
    }
    void TearDown() override {
        InstallShadeTables(nullptr);
        InstallTerrainTextures(nullptr);
        ScreenShutdown();
    }

    // Reads surface memory directly with no range check, so x and y must lie on the surface.
    // GetPixel is the call to use for positions that may be outside.
    static uint8_t At(int buffer, int x, int y) {
        DrawBuffer* surface = GetDrawBuffer(buffer);
        return surface->pixels[y * surface->pitch + x];
    }
    // Surface 3 as a width x height block at the origin, filled with fill.
    static DrawBuffer* SmallSurface(int16_t width, int16_t height, uint8_t fill) {
        // The surface keeps the pixel memory it already has, so width * height must fit in it.
        // Setting pitch to width leaves no gap between rows, which is why one memset fills the
        // block and CountNot can walk it as one run.
        DrawBuffer* surface = GetDrawBuffer(kCursorSaveSurface);
        surface->width = width;
        surface->pitch = width;
        surface->height = height;
        surface->extent = Rect{0, 0, width, height};
        std::memset(surface->pixels, fill, static_cast<size_t>(width) * height);
        return surface;
    }
    // The pixels of surface 2 that differ from fill, as a count.
    static int CountNot(int buffer, uint8_t fill) {
        DrawBuffer* surface = GetDrawBuffer(buffer);
        int count = 0;
        // Walks pitch * height bytes, so the result is a count of visible pixels only while pitch
        // equals width.
        for (int i = 0; i < surface->pitch * surface->height; ++i) {
            count += surface->pixels[i] != fill;
        }
        return count;
    }
};

TEST_F(DrawingTest, RectHelpers) {
    EXPECT_EQ(RectArea(Rect{0, 0, 640, 480}), 307200);
    // Empty and inverted rects both have area 0; the second one would otherwise give -4 * 9.
    EXPECT_EQ(RectArea(Rect{5, 5, 5, 9}), 0);
    EXPECT_EQ(RectArea(Rect{9, 0, 5, 9}), 0);
    // Beyond 32 bits.
    EXPECT_EQ(RectArea(Rect{-32768, -32768, 32767, 32767}), int64_t{65535} * 65535);

    EXPECT_EQ(IntersectRect(Rect{0, 0, 10, 10}, Rect{5, -5, 20, 8}), (Rect{5, 0, 10, 8}));

    Rect a{};
    Rect b{5, 5, 9, 9};
    // An empty target takes over the other rect. If it were merged as a real rect at the origin,
    // the result would start at 0,0 instead of 5,5.
    UnionRect(&a, &b);
    EXPECT_EQ(a, b);
    Rect c{1, 7, 6, 12};
    UnionRect(&a, &c);
    EXPECT_EQ(a, (Rect{1, 5, 9, 12}));
    // A null or empty source changes nothing. Were the empty rect merged, its y0 of 3 would pull
    // the top edge up from 5.
    UnionRect(&a, nullptr);
    Rect empty{3, 3, 3, 10};
    UnionRect(&a, &empty);
    EXPECT_EQ(a, (Rect{1, 5, 9, 12}));

    struct Case {
        Rect r;
        Rect bound;
        Rect expected;
    };
    // The rect is moved, never resized. The first case is shifted right by 5, and the second left
    // and up by 10 because it passes 640 and 480 by 10 each.
    const Case cases[] = {
        {{-5, 10, 15, 20}, {0, 0, 640, 480}, {0, 10, 20, 20}},
        {{630, 470, 650, 490}, {0, 0, 640, 480}, {620, 460, 640, 480}},
        {{10, 10, 20, 20}, {0, 0, 640, 480}, {10, 10, 20, 20}},
        // Larger than the bound: flush with its bottom-right edge.
        {{-10, -10, 30, 30}, {0, 0, 20, 20}, {-20, -20, 20, 20}},
    };
    for (const Case& test : cases) {
        Rect r = test.r;
        KeepRectInside(&r, &test.bound);
        EXPECT_EQ(r, test.expected);
    }

    EXPECT_EQ(MaxInt(-3, 2), 2);
    EXPECT_EQ(MinInt(-3, 2), -3);
    EXPECT_EQ(*GetScreenRect(), (Rect{0, 0, 640, 480}));
    EXPECT_EQ(GetDrawBuffer(5), nullptr);
    EXPECT_EQ(GetDrawBuffer(-1), nullptr);
}

TEST_F(DrawingTest, FillChunkedReturnsTheLastPiece) {
    std::vector<uint8_t> bytes(10000, 0);
    // The work goes in pieces of 4096 bytes: 10000 is 4096 + 4096 + 1808, and the 1808 is
    // returned. An exact multiple returns a full 4096 rather than 0, and only an empty fill
    // returns 0.
    EXPECT_EQ(FillChunked(bytes.data(), 7, 10000), 10000u - 8192u);
    EXPECT_EQ(bytes.front(), 7);
    EXPECT_EQ(bytes.back(), 7);
    EXPECT_EQ(FillChunked(bytes.data(), 1, 8192), 4096u);
    EXPECT_EQ(FillChunked(bytes.data(), 1, 0), 0u);
}

TEST_F(DrawingTest, FillRectClipsToScreenAndClip) {
    // A null rect means the whole surface.
    FillRect(kComposeSurface, nullptr, 9, nullptr);
    EXPECT_EQ(CountNot(kComposeSurface, 9), 0);

    ClearBuffer(kComposeSurface, 0);
    uint32_t anomalies = AnomalyCount;
    // Only columns 600 to 639 and rows 470 to 479 are on the surface, hence 40 * 10 pixels.
    Rect half{600, 470, 700, 500};
    FillRect(kComposeSurface, &half, 5, nullptr);
    EXPECT_EQ(CountNot(kComposeSurface, 0), 40 * 10);
    EXPECT_EQ(At(kComposeSurface, 600, 470), 5);
    EXPECT_EQ(At(kComposeSurface, 639, 479), 5);

    // A rect wholly off the screen is ordinary clipping: nothing is drawn and, as the check
    // further down shows, no anomaly is counted.
    Rect outside{700, 0, 800, 10};
    EXPECT_EQ(FillRect(kComposeSurface, &outside, 6, nullptr), 0);
    Rect r{0, 0, 100, 100};
    Rect clip{10, 20, 30, 25};
    FillRect(kComposeSurface, &r, 6, &clip);
    EXPECT_EQ(AnomalyCount, anomalies);
    // The 400 pixels of the earlier fill remain, and the clip adds 20 columns by 5 rows. Right and
    // bottom edges are exclusive, so column 29 is inked and column 30 is not.
    EXPECT_EQ(CountNot(kComposeSurface, 0), 400 + 20 * 5);
    EXPECT_EQ(At(kComposeSurface, 10, 20), 6);
    EXPECT_EQ(At(kComposeSurface, 29, 24), 6);
    EXPECT_EQ(At(kComposeSurface, 30, 24), 0);
}

TEST_F(DrawingTest, AreasOutsideTheSurfaceAreRefused) {
    SmallSurface(10, 10, 1);
    uint32_t anomalies = AnomalyCount;
    // This rect fits the 640 x 480 screen but not the 10 x 10 surface. Such an area is refused
    // whole, with one anomaly per call, instead of being cut down to the part from 5,5 to 10,10.
    Rect r{5, 5, 20, 20};
    EXPECT_EQ(FillRect(kCursorSaveSurface, &r, 9, nullptr), 0);
    EXPECT_EQ(DrawBevelBox(kCursorSaveSurface, &r, 9, 0, nullptr), 0);
    EXPECT_EQ(FillTexture(kCursorSaveSurface, &r, 0, nullptr), 0);
    EXPECT_EQ(AnomalyCount, anomalies + 3);
    EXPECT_EQ(CountNot(kCursorSaveSurface, 1), 0);
    // Surface 0 takes no bevels or textures.
    EXPECT_EQ(DrawBevelBox(kScreenSurface, nullptr, 9, 0, nullptr), 0);
    EXPECT_EQ(FillTexture(kScreenSurface, nullptr, 0, nullptr), 0);
    EXPECT_EQ(AnomalyCount, anomalies + 5);
}

TEST_F(DrawingTest, ScreenSurfaceIsDrawnThroughTheScreen) {
    Rect r{100, 100, 110, 105};
    FillRect(kScreenSurface, &r, 44, nullptr);
    EXPECT_EQ(ScreenGetPixel(100, 100), 44);
    EXPECT_EQ(ScreenGetPixel(109, 104), 44);
    // Nothing was cleared beforehand, so this also relies on the screen being all 0 after
    // ScreenInit.
    EXPECT_EQ(ScreenGetPixel(110, 104), 0);
    EXPECT_EQ(GetPixel(kScreenSurface, 105, 102), 44);
    ClearBuffer(kScreenSurface, 3);
    // The last byte of the frame buffer shows that the clear reached the bottom-right corner.
    EXPECT_EQ(platform::FrameBuffer()[640 * 480 - 1], 3);
}

TEST_F(DrawingTest, PixelsAndRows) {
    uint32_t rejected = RejectedPixelWrites;
    // PutPixel returns 0 when it writes and 1 when the position is off the surface. Each refusal
    // adds one to RejectedPixelWrites, for the screen surface as well.
    EXPECT_EQ(PutPixel(kComposeSurface, 3, 4, 77), 0);
    EXPECT_EQ(GetPixel(kComposeSurface, 3, 4), 77);
    EXPECT_EQ(PutPixel(kComposeSurface, 640, 4, 1), 1);
    EXPECT_EQ(PutPixel(kComposeSurface, -1, 4, 1), 1);
    EXPECT_EQ(PutPixel(kScreenSurface, 0, 480, 1), 1);
    EXPECT_EQ(RejectedPixelWrites, rejected + 3);
    EXPECT_EQ(GetPixel(kComposeSurface, 0, 480), 0);

    ClearBuffer(kComposeSurface, 0);
    uint8_t source[20];
    // Values run from 1 to 20, so a pixel tells which source byte it came from: value v is
    // source[v - 1].
    for (int i = 0; i < 20; ++i) {
        source[i] = static_cast<uint8_t>(i + 1);
    }
    PutRow(kComposeSurface, source, 7, 630, 20);  // cut at the right edge
    EXPECT_EQ(At(kComposeSurface, 630, 7), 1);
    EXPECT_EQ(At(kComposeSurface, 639, 7), 10);
    EXPECT_EQ(At(kComposeSurface, 0, 8), 0);     // nothing spilled into the next row
    // Five bytes fall left of column 0, so column 0 gets source[5], which is 6, and the tenth byte
    // lands in column 4.
    PutRow(kComposeSurface, source, 9, -5, 10);  // cut at the left edge
    EXPECT_EQ(At(kComposeSurface, 0, 9), 6);
    EXPECT_EQ(At(kComposeSurface, 4, 9), 10);
    uint32_t anomalies = AnomalyCount;
    // A row above or below the surface is counted as an anomaly, one per call.
    PutRow(kComposeSurface, source, 480, 0, 20);
    PutRow(kComposeSurface, source, -1, 0, 20);
    EXPECT_EQ(AnomalyCount, anomalies + 2);

    // Zero bytes are transparent: column 631 keeps the 2 written by the earlier PutRow, while 630
    // and 632 are replaced.
    uint8_t masked[4] = {50, 0, 51, 0};
    PutRowMasked(kComposeSurface, masked, 7, 630, 4);
    EXPECT_EQ(At(kComposeSurface, 630, 7), 50);
    EXPECT_EQ(At(kComposeSurface, 631, 7), 2);
    EXPECT_EQ(At(kComposeSurface, 632, 7), 51);

    uint8_t dest[20];
    // The filler differs from 0, so the zeros expected from dest[10] on prove that GetRow writes
    // the part off the surface and does not just leave it alone.
    std::memset(dest, 0xEE, sizeof dest);
    GetRow(kComposeSurface, dest, 7, 630, 20);
    EXPECT_EQ(dest[0], 50);
    EXPECT_EQ(dest[9], 10);
    EXPECT_EQ(dest[10], 0);  // off the surface
    EXPECT_EQ(dest[19], 0);

    EXPECT_EQ(GetRowAddress(kComposeSurface, 7, 630),
              GetDrawBuffer(kComposeSurface)->pixels + 7 * 640 + 630);
    anomalies = AnomalyCount;
    // Asking for a row of the screen surface yields the address in the compose surface, 1 * 640 +
    // 2 = 642 bytes in, and counts an anomaly.
    EXPECT_EQ(GetRowAddress(kScreenSurface, 1, 2), GetDrawBuffer(kComposeSurface)->pixels + 642);
    EXPECT_EQ(AnomalyCount, anomalies + 1);
    EXPECT_EQ(GetRowAddress(kComposeSurface, 480, 0), nullptr);
}

TEST_F(DrawingTest, FrameRectDropsEdgesTheClipCuts) {
    ClearBuffer(kComposeSurface, 0);
    Rect r{10, 10, 20, 20};
    Rect clip{12, 0, 640, 480};
    FrameRect(kComposeSurface, &r, 8, &clip);
    EXPECT_EQ(At(kComposeSurface, 10, 15), 0);  // no left edge
    EXPECT_EQ(At(kComposeSurface, 11, 10), 0);
    EXPECT_EQ(At(kComposeSurface, 12, 10), 8);
    EXPECT_EQ(At(kComposeSurface, 19, 10), 8);
    EXPECT_EQ(At(kComposeSurface, 19, 15), 8);
    EXPECT_EQ(At(kComposeSurface, 15, 19), 8);
    EXPECT_EQ(At(kComposeSurface, 15, 15), 0);
    // The top and bottom edges keep columns 12 to 19, 8 pixels each, and the right edge has 10
    // rows, two of them shared with those edges. A left edge moved to the clip border at column 12
    // would raise the count.
    EXPECT_EQ(CountNot(kComposeSurface, 0), 8 + 8 + 10 - 2);
}

// Shade tables whose level tables each map every colour to one value.
void InstallMarkerShades() {
    // Every entry of table t is 100 + t, so a shaded pixel names the table used whatever the base
    // colour was. The values 100 to 131 fit a byte and stay clear of 0 and kBase.
    std::vector<uint8_t> tables(32 * 256);
    for (int t = 0; t < 32; ++t) {
        std::memset(&tables[t * 256], 100 + t, 256);
    }
    InstallShadeTables(tables.data());
}

// A level selects table level / 4: 96 gives 24, 80 gives 20, 48 gives 12 and 32 gives 8.
constexpr uint8_t kLight = 100 + 24;      // level 96
constexpr uint8_t kLightEdge = 100 + 20;  // level 80
constexpr uint8_t kDarkEdge = 100 + 12;   // level 48
constexpr uint8_t kDark = 100 + 8;        // level 32
constexpr uint8_t kBase = 9;

TEST_F(DrawingTest, BevelBoxMitresItsCorners) {
    InstallMarkerShades();
    ClearBuffer(kComposeSurface, 0);
    Rect r{0, 0, 10, 10};
    DrawBevelBox(kComposeSurface, &r, kBase, 0, nullptr);
    // The bevel is two pixels thick. The outermost top and bottom rows run the full width, while
    // the second rows give up their end columns to the side edges, which makes the stepped
    // corners.
    const char* rows[10] = {
        "LLLLLLLLLL", "lLLLLLLLLd", "llbbbbbbdd", "llbbbbbbdd", "llbbbbbbdd",
        "llbbbbbbdd", "llbbbbbbdd", "llbbbbbbdd", "lDDDDDDDDd", "DDDDDDDDDD",
    };
    auto colour = [](char c) -> uint8_t {
        switch (c) {
            case 'L':
                return kLight;
            case 'l':
                return kLightEdge;
            case 'd':
                return kDarkEdge;
            case 'D':
                return kDark;
            default:
                return kBase;
        }
    };
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            EXPECT_EQ(At(kComposeSurface, x, y), colour(rows[y][x])) << x << "," << y;
        }
    }
    // The first column and row past the half-open rect must stay untouched.
    EXPECT_EQ(At(kComposeSurface, 10, 0), 0);
    EXPECT_EQ(At(kComposeSurface, 0, 10), 0);

    // Sunken: light and dark swap, and so do the edges.
    DrawBevelBox(kComposeSurface, &r, kBase, 1, nullptr);
    // With the flag at 1 the four sides exchange colours pairwise, so one sample from the middle
    // of each side is enough.
    EXPECT_EQ(At(kComposeSurface, 5, 0), kDark);
    EXPECT_EQ(At(kComposeSurface, 0, 5), kDarkEdge);
    EXPECT_EQ(At(kComposeSurface, 9, 5), kLightEdge);
    EXPECT_EQ(At(kComposeSurface, 5, 9), kLight);
}

TEST_F(DrawingTest, SmallBevelBoxesStayInsideTheirRect) {
    InstallMarkerShades();
    // These boxes are too narrow in at least one direction for two 2-pixel edges, so the edges
    // would overlap or run outside if they were not cut to the rect.
    const Rect boxes[] = {{20, 20, 21, 21}, {20, 20, 23, 23}, {20, 20, 30, 21},
                          {20, 20, 21, 30}, {20, 20, 22, 40}, {20, 20, 50, 23}};
    for (const Rect& r : boxes) {
        ClearBuffer(kComposeSurface, 0);
        DrawBevelBox(kComposeSurface, &r, kBase, 0, nullptr);
        // Base and edge colours are all non-zero, so a count equal to the area means no gap
        // inside; ink outside the rect would push it higher.
        EXPECT_EQ(CountNot(kComposeSurface, 0), RectArea(r));
        // Clipped from above and the left too.
        ClearBuffer(kComposeSurface, 0);
        // The clip removes the first row and column. The 3 x 3 box leaves 2 x 2 = 4 pixels, and
        // the one-pixel-wide or one-pixel-high boxes leave none.
        Rect clip{21, 21, 640, 480};
        DrawBevelBox(kComposeSurface, &r, kBase, 1, &clip);
        EXPECT_EQ(CountNot(kComposeSurface, 0), RectArea(IntersectRect(r, clip)));
    }
}

TEST_F(DrawingTest, TextureIsAnchoredAtTheRectCorner) {
    std::vector<uint8_t> textures(16 * 64 * 64, 0);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Only the last of the sixteen 64 x 64 blocks gets a pattern. The others stay 0, so
            // reading a different block for argument 0 would show up in the comparison.
            textures[15 * 4096 + y * 64 + x] = static_cast<uint8_t>((y * 3 + x) & 255);
        }
    }
    InstallTerrainTextures(textures.data());
    Rect r{10, 20, 200, 150};
    Rect clip{50, 90, 640, 480};
    FillTexture(kComposeSurface, &r, 0, &clip);
    for (int y : {90, 100, 149}) {
        for (int x : {50, 73, 199}) {
            // The pattern starts at the rect corner 10,20 and not at the clip corner 50,90, so
            // moving the clip does not shift the texture. At 73,90 the texel is (70 % 64) * 3 + 63
            // = 81.
            int texel = ((y - 20) % 64) * 3 + (x - 10) % 64;
            EXPECT_EQ(At(kComposeSurface, x, y), texel & 255) << x << "," << y;
        }
    }
}

// The pixels of row y of surface 2 from x0 to x1 - 1 as 'x' (colour) or '.'.
std::string RowPattern(int y, int x0, int x1, uint8_t colour) {
    std::string pattern;
    for (int x = x0; x < x1; ++x) {
        // GetPixel gives 0 beyond the surface, so columns outside show as '.' for a non-zero
        // colour.
        pattern += GetPixel(kComposeSurface, x, y) == colour ? 'x' : '.';
    }
    return pattern;
}

TEST_F(DrawingTest, LinePatterns) {
    struct Case {
        uint8_t pattern;
        const char* expected;
    };
    // In binary 0xDA is 11 011 010, and its row repeats 3 pixels on and 2 off. With the low six
    // bits all 0, as in 0xC0, single pixels alternate.
    const Case cases[] = {
        {0x00, "xxxxxxxxxxxxxxxx"},
        {0xDA, "xxx..xxx..xxx..x"},
        {0xC0, "x.x.x.x.x.x.x.x."},
        {0x80, "xxxxxxxxxxxxxxxx"},  // both top bits are needed for a dash
    };
    for (const Case& test : cases) {
        ClearBuffer(kComposeSurface, 0);
        Point p0{10, 30};
        Point p1{25, 30};
        DrawLine(kComposeSurface, &p0, &p1, 4, test.pattern, nullptr);
        EXPECT_EQ(RowPattern(30, 10, 26, 4), test.expected) << int{test.pattern};
        // Both end points belong to the line, so columns 10 to 25 give an exclusive right edge of
        // 26. The rect covers the whole line even where dashes leave gaps.
        EXPECT_EQ(LastDrawRect, (Rect{10, 30, 26, 31}));
    }
}

TEST_F(DrawingTest, LineRoundsToTheNearestPixel) {
    ClearBuffer(kComposeSurface, 0);
    Point p0{0, 0};
    Point p1{4, 2};
    // The minor position is exactly halfway at x = 1 and x = 3 and goes up to 1 and 2. The result
    // has to be the same from either end, so the rounding must not depend on the order of the
    // points.
    DrawLine(kComposeSurface, &p1, &p0, 4, 0, nullptr);  // ends in either order
    // minor = (2 + 2 i) / 4: 0, 1, 1, 2, 2
    EXPECT_EQ(RowPattern(0, 0, 5, 4), "x....");
    EXPECT_EQ(RowPattern(1, 0, 5, 4), ".xx..");
    EXPECT_EQ(RowPattern(2, 0, 5, 4), "...xx");
    // A diagonal is y-major; one rising to the left.
    ClearBuffer(kComposeSurface, 0);
    Point a{10, 10};
    Point b{7, 13};
    DrawLine(kComposeSurface, &a, &b, 4, 0, nullptr);
    for (int i = 0; i <= 3; ++i) {
        EXPECT_EQ(GetPixel(kComposeSurface, 10 - i, 10 + i), 4);
    }
    // Four pixels in all means one per row with both ends included and no doubled steps on the
    // diagonal.
    EXPECT_EQ(CountNot(kComposeSurface, 0), 4);
}

TEST_F(DrawingTest, LineEdgeCases) {
    ClearBuffer(kComposeSurface, 0);
    Point p{10, 10};
    DrawLine(kComposeSurface, &p, &p, 4, 0, nullptr);
    // A line from a point to itself inks nothing, yet LastDrawRect still reports that one pixel.
    EXPECT_EQ(CountNot(kComposeSurface, 0), 0);
    EXPECT_EQ(LastDrawRect, (Rect{10, 10, 11, 11}));

    // Missing the clip window: nothing, and an empty LastDrawRect.
    Point p0{0, 0};
    Point p1{5, 0};
    Rect clip{100, 100, 200, 200};
    DrawLine(kComposeSurface, &p0, &p1, 4, 0, &clip);
    EXPECT_EQ(CountNot(kComposeSurface, 0), 0);
    EXPECT_TRUE(IsRectEmpty(LastDrawRect));

    // Reaching off the surface: the pixels outside are rejected one by one.
    uint32_t rejected = RejectedPixelWrites;
    Point q0{630, 5};
    Point q1{649, 5};
    DrawLine(kComposeSurface, &q0, &q1, 4, 0, nullptr);
    // Columns 630 to 649 are 20 pixels, of which 10 lie past column 639. LastDrawRect is cut to
    // the surface even though the line was not.
    EXPECT_EQ(RejectedPixelWrites, rejected + 10);
    EXPECT_EQ(CountNot(kComposeSurface, 0), 10);
    EXPECT_EQ(LastDrawRect, (Rect{630, 5, 640, 6}));
}

TEST_F(DrawingTest, TrapezoidShadesItsRows) {
    std::vector<uint8_t> tables(32 * 256);
    for (int t = 0; t < 32; ++t) {
        for (int i = 0; i < 256; ++i) {
            // Table t adds t to a colour, so the background 10 shaded with table 2 becomes 12.
            tables[t * 256 + i] = static_cast<uint8_t>(i + t);
        }
    }
    InstallShadeTables(tables.data());
    ClearBuffer(kComposeSurface, 10);
    // Left edge 20 -> 16, right edge 30 -> 34 over rows 40..44 (5 rows).
    Point points[4] = {{20, 40}, {30, 40}, {16, 44}, {34, 44}};
    ShadeTrapezoid(kComposeSurface, points, 4, 8, nullptr);  // level 8: table 2
    // The rect comes from the corner points plus one, so it is wider than the pixels actually
    // shaded in the last row.
    EXPECT_EQ(LastDrawRect, (Rect{16, 40, 35, 45}));
    EXPECT_EQ(RowPattern(40, 19, 31, 12), ".xxxxxxxxxx.");
    // Row 44: left 20 + 4 * (-4 / 5) = 16.8, right 30 + 4 * (4 / 5) = 33.2.
    EXPECT_EQ(RowPattern(44, 15, 34, 12), ".xxxxxxxxxxxxxxxxx.");
    EXPECT_EQ(RowPattern(45, 0, 640, 10), std::string(640, 'x'));
}

TEST_F(DrawingTest, TrapezoidColumnsStayOnTheSurface) {
    // Every table holds 7 throughout, so any shaded pixel differs from the background 1 and can be
    // counted.
    std::vector<uint8_t> tables(32 * 256, 7);
    InstallShadeTables(tables.data());
    SmallSurface(10, 10, 1);
    // Wider than the 10 x 10 surface on both sides.
    Point points[4] = {{-20, 2}, {40, 2}, {-20, 5}, {40, 5}};
    ShadeTrapezoid(kCursorSaveSurface, points, 4, 64, nullptr);
    // Rows 2 to 5 inclusive are four rows of 10 columns. Without the cut at the sides, a row from
    // -20 to 40 would spill over its neighbours in memory.
    EXPECT_EQ(CountNot(kCursorSaveSurface, 1), 4 * 10);
    // Clipped columns are kept too.
    ClearBuffer(kComposeSurface, 1);
    Rect clip{5, 0, 8, 480};
    Point wide[4] = {{0, 0}, {100, 0}, {0, 9}, {100, 9}};
    ShadeTrapezoid(kComposeSurface, wide, 4, 64, &clip);
    // The clip leaves columns 5 to 7, and rows 0 to 9 are all shaded.
    EXPECT_EQ(CountNot(kComposeSurface, 1), 3 * 10);
    EXPECT_EQ(LastDrawRect, (Rect{5, 0, 8, 10}));

    // Rows running upwards, or too few points: nothing, no division by zero.
    ClearBuffer(kComposeSurface, 1);
    Point upside[4] = {{0, 9}, {10, 9}, {0, 0}, {10, 0}};
    ShadeTrapezoid(kComposeSurface, upside, 4, 64, nullptr);
    // Counted as bottom - top + 1, the way rows 40 to 44 make 5, these points give 8 - 9 + 1 = 0
    // rows, the divisor of the edge step.
    Point flat[4] = {{0, 9}, {10, 9}, {0, 8}, {10, 8}};
    ShadeTrapezoid(kComposeSurface, flat, 4, 64, nullptr);
    uint32_t anomalies = AnomalyCount;
    // Four points are required; three are refused with an anomaly.
    ShadeTrapezoid(kComposeSurface, upside, 3, 64, nullptr);
    EXPECT_EQ(AnomalyCount, anomalies + 1);
    EXPECT_EQ(CountNot(kComposeSurface, 1), 0);
}

TEST_F(DrawingTest, CopyBufferBetweenSurfaces) {
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            // The exclusive or ties each pixel to its column and row, so a copy shifted in either
            // direction does not match.
            GetDrawBuffer(kBackgroundSurface)->pixels[y * 640 + x] = static_cast<uint8_t>(x ^ y);
        }
    }
    ClearBuffer(kComposeSurface, 0);
    // The rect passes the right and bottom edges, so at most 40 columns by 10 rows may change.
    Rect r{600, 470, 700, 500};
    CopyBuffer(kComposeSurface, kBackgroundSurface, &r);
    EXPECT_LE(CountNot(kComposeSurface, 0), 40 * 10);
    EXPECT_EQ(At(kComposeSurface, 601, 471), (601 ^ 471) & 255);
    EXPECT_EQ(At(kComposeSurface, 599, 471), 0);

    CopyBuffer(kComposeSurface, kBackgroundSurface, nullptr);
    EXPECT_EQ(std::memcmp(GetDrawBuffer(kComposeSurface)->pixels,
                          GetDrawBuffer(kBackgroundSurface)->pixels, 640 * 480),
              0);

    // To the screen and back.
    CopyBuffer(kScreenSurface, kComposeSurface, nullptr);
    EXPECT_EQ(
        std::memcmp(platform::FrameBuffer(), GetDrawBuffer(kComposeSurface)->pixels, 640 * 480), 0);
    ClearBuffer(kBackgroundSurface, 0);
    Rect part{10, 10, 20, 20};
    // The background was cleared just before, so the 15 ^ 12 found there can only have come back
    // from the screen.
    CopyBuffer(kBackgroundSurface, kScreenSurface, &part);
    EXPECT_EQ(At(kBackgroundSurface, 15, 12), 15 ^ 12);
    EXPECT_EQ(At(kBackgroundSurface, 25, 15), 0);

    // A small surface is never read or written past its own memory.
    SmallSurface(10, 10, 3);
    // The extent now claims far more than the 10 x 10 pixels, so the copy has to go by width and
    // height. Column 11 of the target keeps the 11 ^ 9 from the earlier full copy.
    GetDrawBuffer(kCursorSaveSurface)->extent = Rect{0, 0, 640, 480};
    Rect whole{0, 0, 640, 480};
    CopyBuffer(kComposeSurface, kCursorSaveSurface, &whole);
    EXPECT_EQ(At(kComposeSurface, 9, 9), 3);
    EXPECT_EQ(At(kComposeSurface, 11, 9), 11 ^ 9);
}

TEST_F(DrawingTest, ScrollBufferMovesRows) {
    for (int y = 0; y < 480; ++y) {
        // Each row holds its own number, so a pixel names the row it came from.
        std::memset(GetDrawBuffer(kBackgroundSurface)->pixels + y * 640, y & 255, 640);
    }
    EXPECT_EQ(ScrollBuffer(kBackgroundSurface, 0, 8), 0);
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(At(kBackgroundSurface, 100, y), y);  // the strip keeps its old pixels
    }
    for (int y = 8; y < 480; ++y) {
        // Source and target overlap. Copying downwards from the top would read rows already
        // overwritten and repeat the first 8 rows down the surface.
        EXPECT_EQ(At(kBackgroundSurface, 100, y), (y - 8) & 255);
    }
    // Row y receives row y + 8, which held y after the first scroll, so the original numbering
    // returns down to row 471.
    ScrollBuffer(kBackgroundSurface, 0, -8);
    EXPECT_EQ(At(kBackgroundSurface, 0, 0), 0);
    EXPECT_EQ(At(kBackgroundSurface, 0, 471), 471 & 255);

    for (int x = 0; x < 640; ++x) {
        GetDrawBuffer(kBackgroundSurface)->pixels[x] = static_cast<uint8_t>(x);
    }
    ScrollBuffer(kBackgroundSurface, -3, 0);
    // Moving left by 3 brings column 3 to column 0 and column 639 to column 636. The last three
    // columns keep their old pixels.
    EXPECT_EQ(At(kBackgroundSurface, 0, 0), 3);
    EXPECT_EQ(At(kBackgroundSurface, 636, 0), 639 & 255);
    EXPECT_EQ(At(kBackgroundSurface, 639, 0), 639 & 255);
    ScrollBuffer(kBackgroundSurface, 5, 0);
    // Column 0 held 3 after the previous scroll and has moved five to the right.
    EXPECT_EQ(At(kBackgroundSurface, 5, 0), 3);

    uint32_t anomalies = AnomalyCount;
    // A shift larger than the surface is refused with an anomaly but still returns 0; the screen
    // surface returns 1. A shift of exactly the width is accepted.
    EXPECT_EQ(ScrollBuffer(kBackgroundSurface, 641, 0), 0);
    EXPECT_EQ(ScrollBuffer(kBackgroundSurface, 0, -481), 0);
    EXPECT_EQ(ScrollBuffer(kScreenSurface, 0, 1), 1);
    EXPECT_EQ(AnomalyCount, anomalies + 3);
    EXPECT_EQ(ScrollBuffer(kBackgroundSurface, 640, 0), 0);  // everything moves out
}

TEST_F(DrawingTest, CirclesStayOnTheirSurface) {
    ClearBuffer(kComposeSurface, 0);
    Point centre{100, 100};
    // The third argument works as a diameter: 20 puts the outermost pixels 10 from the centre.
    DrawCircle(kComposeSurface, &centre, 20, 5);
    EXPECT_EQ(GetPixel(kComposeSurface, 100, 110), 5);
    EXPECT_EQ(GetPixel(kComposeSurface, 110, 100), 5);
    EXPECT_EQ(GetPixel(kComposeSurface, 90, 100), 5);
    EXPECT_EQ(GetPixel(kComposeSurface, 100, 100), 0);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            if (GetPixel(kComposeSurface, x, y) == 5) {
                int d2 = (x - 100) * (x - 100) + (y - 100) * (y - 100);
                // Squared distances from 64 to 100 allow only a ring between 8 and 10 pixels from
                // the centre, so stray or filled-in pixels fail.
                EXPECT_LE(d2, 100);
                EXPECT_GE(d2, 64);
            }
        }
    }
    Point corner{0, 0};
    uint32_t rejected = RejectedPixelWrites;
    DrawCircle(kComposeSurface, &corner, 30, 5);
    // Most of this circle lies at negative positions, and those pixels are refused one by one
    // rather than wrapping into other rows.
    EXPECT_GT(RejectedPixelWrites, rejected);

    ClearBuffer(kComposeSurface, 0);
    uint32_t anomalies = AnomalyCount;
    Rect r{200, 200, 220, 220};
    DrawCircleInRect(kComposeSurface, &r, 6);
    // The call counts one anomaly and still draws, with ink on rows 200 and 220.
    EXPECT_EQ(AnomalyCount, anomalies + 1);
    EXPECT_EQ(GetPixel(kComposeSurface, 210, 220), 6);
    EXPECT_EQ(GetPixel(kComposeSurface, 210, 200), 6);
}

TEST_F(DrawingTest, SurfacesBeforeTheScreenStartsAreEmpty) {
    // After the shutdown the surface entries still exist, but their pixels are null, so each call
    // below has to notice that before writing.
    ScreenShutdown();
    uint32_t anomalies = AnomalyCount;
    EXPECT_EQ(GetDrawBuffer(kComposeSurface)->pixels, nullptr);
    FillRect(kComposeSurface, nullptr, 1, nullptr);  // empty extent: nothing to do
    Rect r{0, 0, 10, 10};
    FillRect(kComposeSurface, &r, 1, nullptr);
    ClearBuffer(kBackgroundSurface, 1);
    CopyBuffer(kComposeSurface, kBackgroundSurface, nullptr);
    EXPECT_EQ(PutPixel(kComposeSurface, 1, 1, 1), 1);
    EXPECT_EQ(AnomalyCount, anomalies + 3);
    // Starts the screen again so that TearDown finds the state SetUp left.
    ASSERT_EQ(ScreenInit(), 0);
}

}  // namespace
}  // namespace vantor
