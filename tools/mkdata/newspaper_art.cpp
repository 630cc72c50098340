/*
 * Draws a ship under sail in ink lines on an indexed image and returns it as a vector's only
 * sprite. The scene is built back to front, sky, coast, sea, ship and frame, and each step paints
 * over what is there, so the order of the calls decides what hides what. The three palette entries
 * are picked once and handed to each scene step. Shapes come from fixed numbers and sines, with no
 * random input, so a second call gives the same picture.
 */
#include "mkdata/newspaper_art.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "mkdata/palette.hpp"

namespace vantor::mkdata {
namespace {

constexpr int kW = kEngravingWidth;
constexpr int kH = kEngravingHeight;
// Sky, coast and sea are all placed from this row, but DrawShip has its own waterline, so a new
// horizon does not move the ship.
constexpr int kHorizon = 66;

struct Inks {
    uint8_t paper;
    uint8_t ink;
    uint8_t wash;  // a lighter ink for the far distance
};

// Paper and wash are searched for, so an edit to a palette ramp can move them to other entries;
// ink is fixed at 239.
Inks MakeInks() {
    const Palette& palette = MasterPalette();
    return {NearestArtColour(palette, Rgb{226, 208, 168}), colour::kDark,
            NearestArtColour(palette, Rgb{120, 100, 78})};
}

// Takes as many steps as the longer axis has pixels, so a slanted line has no gaps. From (150, 76)
// to (172, 66) that is 22 steps, and step 11 lands on (161, 71). Equal end points give one pixel,
// and the zero test avoids 0 / 0.
void Line(IndexedImage& image, int x0, int y0, int x1, int y1, uint8_t c) {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
        const double t = steps == 0 ? 0 : static_cast<double>(i) / steps;
        image.Set(static_cast<int>(std::lround(x0 + (x1 - x0) * t)),
                  static_cast<int>(std::lround(y0 + (y1 - y0) * t)), c);
    }
}

// The sky: hatching that thickens toward the top, and a sun with rays.
void DrawSky(IndexedImage& image, const Inks& inks) {
    for (int y = 4; y < kHorizon - 4; ++y) {
        // The gap grows from 2 at the top to 8 near the horizon, and a row is hatched when it
        // divides by its own gap: rows 20 and 21 both have gap 4, and only 20 is drawn.
        const int gap = 2 + y / 9;
        if (y % gap != 0) continue;
        for (int x = 3; x < kW - 3; ++x) {
            // Clouds are left as paper: two soft banks.
            const double a = std::hypot((x - 52) / 30.0, (y - 22) / 9.0);
            const double b = std::hypot((x - 120) / 38.0, (y - 14) / 7.0);
            if (a < 1.0 || b < 1.0) continue;
            if ((x + y) % 5 != 0 || y < 30) image.Set(x, y, y < 30 ? inks.ink : inks.wash);
        }
    }
    const int sx = 160;
    const int sy = 30;
    for (int angle = 0; angle < 360; angle += 4) {
        const double r = angle * 3.14159265 / 180.0;
        image.Set(sx + static_cast<int>(std::lround(9 * std::cos(r))),
                  sy + static_cast<int>(std::lround(9 * std::sin(r))), inks.ink);
        if (angle % 24 == 0) {
            Line(image, sx + static_cast<int>(std::lround(12 * std::cos(r))),
                 sy + static_cast<int>(std::lround(12 * std::sin(r))),
                 sx + static_cast<int>(std::lround(17 * std::cos(r))),
                 sy + static_cast<int>(std::lround(17 * std::sin(r))), inks.ink);
        }
    }
    // Inside the sun, paper; clear the hatching there.
    for (int y = sy - 8; y <= sy + 8; ++y)
        for (int x = sx - 8; x <= sx + 8; ++x)
            if (std::hypot(x - sx, y - sy) < 8) image.Set(x, y, inks.paper);
    // Gulls.
    for (const int gx : {70, 84, 98}) {
        const int gy = 40 + (gx % 7);
        Line(image, gx - 4, gy - 2, gx, gy, inks.ink);
        Line(image, gx, gy, gx + 4, gy - 2, inks.ink);
    }
}

// The far coast on the left: hills in cross-hatching, a few pines.
void DrawCoast(IndexedImage& image, const Inks& inks) {
    for (int x = 3; x < 90; ++x) {
        // h stays between 3 and 25, and the factor below falls from 0.97 to 0.19, so the hills
        // sink to the right. At x = 3 the product is just under 18, is cut to 17, and top is 49.
        const double h = 14 + 7 * std::sin(x / 11.0) + 4 * std::sin(x / 4.3);
        const int top = kHorizon - static_cast<int>(h * (1.0 - x / 110.0));
        image.Set(x, top, inks.ink);
        for (int y = top + 1; y < kHorizon; ++y) {
            if ((x + y) % 3 == 0 || (x - y) % 4 == 0) image.Set(x, y, inks.wash);
        }
    }
    for (const int tx : {12, 20, 31, 44}) {
        const int base = kHorizon - 12 - (tx % 5);
        for (int i = 0; i < 9; ++i)
            Line(image, tx - i / 2, base - 9 + i, tx + i / 2, base - 9 + i, inks.ink);
        Line(image, tx, base, tx, base + 3, inks.ink);
    }
}

// The sea: broken wave lines, closer and darker toward the front.
void DrawSea(IndexedImage& image, const Inks& inks) {
    Line(image, 3, kHorizon, kW - 4, kHorizon, inks.ink);
    // The step is worked out from the current row and grows from 3 to 5: the lines fall on 69, 72,
    // 75, 78, 81, 85, 89, 93, 97 and 102.
    for (int y = kHorizon + 3; y < kH - 3; y += 3 + (y - kHorizon) / 14) {
        for (int x = 3; x < kW - 3; ++x) {
            // The divisor grows with y, which lengthens the strokes toward the viewer: 4.5 on row
            // 69 gives a wave about 28 pixels long, 10 on row 102 about 63. The last term shifts
            // each line so that the breaks do not stack up.
            const double phase = x / (4.0 + (y - kHorizon) / 6.0) + y * 1.7;
            if (std::sin(phase) > 0.2) {
                const int dy = static_cast<int>(std::lround(std::sin(phase * 2.0)));
                image.Set(x, y + dy, y < kHorizon + 14 ? inks.wash : inks.ink);
            }
        }
    }
}

void FillSail(IndexedImage& image, const Inks& inks, int x0, int x1, int top, int bottom,
              int belly) {
    for (int y = top; y <= bottom; ++y) {
        const double t = static_cast<double>(y - top) / std::max(1, bottom - top);
        // Swell is 0 at both ends and full halfway down, where a belly of 4 moves the left edge
        // out 2 pixels and the right edge 4.
        const int swell = static_cast<int>(std::lround(belly * std::sin(t * 3.14159265)));
        const int left = x0 - swell / 2;
        const int right = x1 + swell;
        for (int x = left; x <= right; ++x)
            image.Set(x, y, inks.paper);
        image.Set(left, y, inks.ink);
        image.Set(right, y, inks.ink);
        // Shading on the lee side.
        for (int x = right - 3; x < right; ++x)
            if ((x + y) % 2 == 0) image.Set(x, y, inks.ink);
    }
    Line(image, x0 - 1, top, x1 + 1, top, inks.ink);
    Line(image, x0 - 1, bottom, x1 + belly / 2, bottom, inks.ink);
}

// The ship: a hull with its gunports, three masts under full sail, pennants.
void DrawShip(IndexedImage& image, const Inks& inks) {
    const int waterline = 88;
    // Hull: a curved band, dark, with a light stripe of gunports.
    for (int x = 70; x <= 150; ++x) {
        const double t = (x - 70) / 80.0;
        // The deck curves up from row 78 amidships to row 73 at both ends, while the keel sags
        // from 88 to 90.
        const int deck =
            waterline - 10 - static_cast<int>(std::lround(5 * std::pow(t - 0.5, 2) * 4));
        const int keel = waterline + static_cast<int>(std::lround(2 * std::sin(t * 3.14159265)));
        for (int y = deck; y <= keel; ++y)
            image.Set(x, y, inks.ink);
        if (x % 8 < 3 && x > 76 && x < 144) image.Set(x, deck + 4, inks.paper);
        if (x % 3 == 0) image.Set(x, deck + 2, inks.wash);
    }
    // Stern castle and bowsprit.
    for (int y = waterline - 20; y < waterline - 10; ++y)
        Line(image, 70, y, 82, y, inks.ink);
    Line(image, 150, waterline - 12, 172, waterline - 22, inks.ink);
    // Masts and sails.
    const int masts[3] = {92, 112, 132};
    const int heights[3] = {40, 50, 38};
    for (int m = 0; m < 3; ++m) {
        const int x = masts[m];
        // The tops come out at rows 36, 26 and 38. The lower sail ends at row 72 on each mast, so
        // it alone takes up the difference in height.
        const int top = waterline - 12 - heights[m];
        FillSail(image, inks, x - 9, x + 9, top + 6, top + 20, 4);
        FillSail(image, inks, x - 11, x + 11, top + 23, waterline - 16, 6);
        Line(image, x, top, x, waterline - 12, inks.ink);
        // A pennant on the mast's top.
        Line(image, x, top, x + 8, top + 2, inks.ink);
        Line(image, x + 8, top + 2, x, top + 3, inks.ink);
    }
    // Rigging from the bowsprit.
    Line(image, 172, waterline - 22, masts[2], waterline - 12 - heights[2] + 4, inks.ink);
    Line(image, 70, waterline - 20, masts[0], waterline - 12 - heights[0] + 4, inks.ink);
    // Its reflection in the water, broken.
    for (int y = waterline + 3; y < waterline + 12; y += 2)
        for (int x = 74 + (y % 4); x < 148; x += 3)
            image.Set(x, y, inks.ink);
}

}  // namespace

std::vector<Sprite> MakeNewspaperSprites() {
    const Inks inks = MakeInks();
    IndexedImage image(kW, kH, inks.paper);
    DrawSky(image, inks);
    DrawCoast(image, inks);
    DrawSea(image, inks);
    DrawShip(image, inks);
    // A double frame, as around a plate in a printed page.
    for (int x = 0; x < kW; ++x) {
        image.Set(x, 0, inks.ink);
        image.Set(x, kH - 1, inks.ink);
        image.Set(x, 2, inks.ink);
        image.Set(x, kH - 3, inks.ink);
    }
    for (int y = 0; y < kH; ++y) {
        image.Set(0, y, inks.ink);
        image.Set(kW - 1, y, inks.ink);
        image.Set(2, y, inks.ink);
        image.Set(kW - 3, y, inks.ink);
    }
    // The inner frame lines ran the full width and height and so crossed the ring between the two
    // frames; this loop and the next turn that ring back to paper.
    for (int y = 1; y < kH - 1; ++y) {
        image.Set(1, y, inks.paper);
        image.Set(kW - 2, y, inks.paper);
    }
    for (int x = 1; x < kW - 1; ++x) {
        image.Set(x, 1, inks.paper);
        image.Set(x, kH - 2, inks.paper);
    }
    return {Sprite{image, kW / 2, kH / 2}};
}

}  // namespace vantor::mkdata
