/*
 * Paints four small pictures as palette indices and gives each one its own sprite group. A picture
 * starts with a background over the whole canvas, which is created with index 0. Shapes then go on
 * from back to front, because a later pixel replaces an earlier one. The gold frame comes last, so
 * nothing lies over it.
 */
#include "mkdata/advisor_icons.hpp"

#include <cmath>
#include <cstdlib>

#include "mkdata/palette.hpp"

namespace vantor::mkdata {
namespace {

constexpr int kW = kAdvisorIconWidth;
constexpr int kH = kAdvisorIconHeight;

// A sky fading to the horizon at y, land or sea below it.
IndexedImage Scene(int horizon, const Ramp& ground) {
    IndexedImage image(kW, kH, 0);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            if (y < horizon) {
                image.Set(x, y, static_cast<uint8_t>(ramp::kSky.At(4 + 10 * y / horizon)));
            } else {
                const int depth = (y - horizon) * 10 / std::max(1, kH - horizon);
                // Ripples are dashes three pixels wide, 21 apart, that shift three to the left
                // with each row down.
                const int ripple = ((x / 3 + y) % 7 == 0) ? 2 : 0;
                image.Set(x, y, static_cast<uint8_t>(ground.At(9 - depth + ripple)));
            }
        }
    }
    return image;
}

// A frame of the interface's gold around the picture.
void Frame(IndexedImage& image) {
    // Two rings from the outside in: top and left use step 12, then 8, while bottom and right stay
    // at 6. Columns come after rows, so the right column decides the top right corner and the left
    // one the bottom left.
    for (int i = 0; i < 2; ++i) {
        for (int x = i; x < kW - i; ++x) {
            image.Set(x, i, static_cast<uint8_t>(ramp::kGold.At(12 - 4 * i)));
            image.Set(x, kH - 1 - i, static_cast<uint8_t>(ramp::kGold.At(6)));
        }
        for (int y = i; y < kH - i; ++y) {
            image.Set(i, y, static_cast<uint8_t>(ramp::kGold.At(12 - 4 * i)));
            image.Set(kW - 1 - i, y, static_cast<uint8_t>(ramp::kGold.At(6)));
        }
    }
}

// Fills a circle that looks lit from the upper left, since the step falls as x + y grows. With r =
// 5 and bright = 11, the point (-3, -4) gets step 15 and (3, 4) gets 7.
void Disc(IndexedImage& image, int cx, int cy, int r, const Ramp& ramp_of, int bright) {
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x)
            if (x * x + y * y <= r * r)
                image.Set(cx + x, cy + y,
                          static_cast<uint8_t>(ramp_of.At(bright - (x + y) * 3 / std::max(1, r))));
}

IndexedImage Ship() {
    IndexedImage image = Scene(58, ramp::kSea);
    Disc(image, 70, 16, 7, ramp::kGold, 14);
    // Hull: a curved wooden body with a darker wale.
    for (int x = 18; x < 74; ++x) {
        const int top = 60 - (x < 26 ? (26 - x) / 2 : 0) - (x > 66 ? (x - 66) / 2 : 0);
        const int bottom = 68 - std::abs(x - 46) / 6;
        for (int y = top; y <= bottom; ++y)
            image.Set(x, y,
                      static_cast<uint8_t>(ramp::kWood.At(y == top + 3 ? 3 : 9 - (y - top) / 2)));
    }
    // Masts and sails.
    for (int mast : {34, 52}) {
        for (int y = 18; y < 60; ++y)
            image.Set(mast, y, static_cast<uint8_t>(ramp::kWood.At(4)));
        for (int y = 22; y < 54; ++y) {
            // The sail is widest halfway down: bulge is 3 at row 22 and 6 at row 38, so it reaches
            // 11, then 13 pixels to either side of the mast.
            const int bulge = 3 + (y - 22) * (54 - y) / 70;
            for (int x = mast - 10 - bulge / 2; x <= mast + 10 + bulge / 2; ++x)
                if (x != mast)
                    image.Set(x, y,
                              static_cast<uint8_t>(ramp::kSnow.At(7 - std::abs(x - mast) / 5)));
        }
    }
    // A pennant on the main mast.
    for (int i = 0; i < 8; ++i)
        for (int y = 16 - i / 3; y <= 18 + i / 3 - i / 4; ++y)
            image.Set(53 + i, y, static_cast<uint8_t>(ramp::kRed.At(10)));
    Frame(image);
    return image;
}

// (x0, y0) is the top left corner of the walls; the roof grows upwards from the row above. Its
// lowest row sticks out two pixels on each side and each higher one loses a pixel at both ends:
// with w = 20 and roof = 8 it narrows from 24 to 10.
void House(IndexedImage& image, int x0, int y0, int w, int h, int roof) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            image.Set(x, y, static_cast<uint8_t>(ramp::kSand.At(x < x0 + w / 3 ? 6 : 10)));
    for (int i = 0; i < roof; ++i)
        for (int x = x0 - 2 + i; x < x0 + w + 2 - i; ++x)
            image.Set(x, y0 - 1 - i, static_cast<uint8_t>(ramp::kRed.At(6 + i % 3 * 2)));
    for (int y = y0 + h - 7; y < y0 + h; ++y)
        for (int x = x0 + w / 2 - 2; x < x0 + w / 2 + 2; ++x)
            image.Set(x, y, static_cast<uint8_t>(ramp::kWood.At(3)));
}

IndexedImage Colony() {
    IndexedImage image = Scene(46, ramp::kGrass);
    // Distant hills and a forest edge.
    for (int x = 0; x < kW; ++x) {
        const int hill = 40 + static_cast<int>(4 * std::sin(x / 9.0));
        for (int y = hill; y < 46; ++y)
            image.Set(x, y, static_cast<uint8_t>(ramp::kForest.At(5)));
    }
    House(image, 14, 52, 20, 14, 8);
    House(image, 52, 50, 24, 16, 9);
    // The door takes columns 42 to 45 and the walls end at row 73, so the road starts right below
    // it.
    House(image, 36, 62, 16, 12, 7);
    // A church tower.
    for (int y = 28; y < 52; ++y)
        for (int x = 40; x < 48; ++x)
            image.Set(x, y, static_cast<uint8_t>(ramp::kRock.At(11)));
    for (int i = 0; i < 8; ++i)
        for (int x = 40 + i / 2; x < 48 - i / 2; ++x)
            image.Set(x, 27 - i, static_cast<uint8_t>(ramp::kRed.At(7)));
    // The road.
    for (int y = 74; y < kH; ++y)
        for (int x = 42 - (y - 74) / 2; x < 48 + (y - 74) / 2; ++x)
            image.Set(x, y, static_cast<uint8_t>(ramp::kEarth.At(9)));
    Frame(image);
    return image;
}

IndexedImage Laurel() {
    IndexedImage image(kW, kH, 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            image.Set(x, y, static_cast<uint8_t>(ramp::kBlue.At(2 + (x + y) / 40)));
    // Two branches of leaves around a golden crown.
    for (int a = 0; a < 12; ++a) {
        // The angle runs from 0.35 to 2.44, measured from straight down: the branches start close
        // together at (55, 76) and (35, 76) and end apart at (64, 26) and (26, 26).
        const double t = 0.35 + a * 0.19;
        for (int side : {-1, 1}) {
            const int cx = 45 + static_cast<int>(side * 30 * std::sin(t));
            const int cy = 48 + static_cast<int>(30 * std::cos(t));
            Disc(image, cx, cy, 5, ramp::kForest, 11);
        }
    }
    for (int y = 34; y < 56; ++y)
        for (int x = 28; x < 62; ++x) {
            // Makes three points, with tips at row 34 in columns 33, 44 and 55; each column away
            // from a tip starts two rows lower.
            const bool point = y >= 34 + std::abs(((x - 28) % 11) - 5) * 2;
            if (y > 46 || point)
                image.Set(x, y, static_cast<uint8_t>(ramp::kGold.At(15 - (y - 34) / 3)));
        }
    Disc(image, 45, 50, 3, ramp::kRed, 12);
    Disc(image, 34, 51, 2, ramp::kBlue, 7);
    Disc(image, 56, 51, 2, ramp::kBlue, 7);
    Frame(image);
    return image;
}

IndexedImage Banner() {
    IndexedImage image = Scene(60, ramp::kGrass);
    // A hill with the pole on top.
    for (int x = 0; x < kW; ++x) {
        const int top = 52 + (x - 45) * (x - 45) / 60;
        for (int y = top; y < kH; ++y)
            image.Set(x, y, static_cast<uint8_t>(ramp::kGrass.At(12 - (y - top) / 4)));
    }
    for (int y = 12; y < 54; ++y)
        for (int x = 44; x < 47; ++x)
            image.Set(x, y, static_cast<uint8_t>(ramp::kWood.At(6 + x - 44)));
    Disc(image, 45, 11, 2, ramp::kGold, 14);
    for (int x = 47; x < 78; ++x) {
        // Shifts a column by at most two rows. The stripes move along, because wave is taken off
        // again before the division by 7.
        const int wave = static_cast<int>(3 * std::sin((x - 47) / 5.0));
        for (int y = 15 + wave; y < 35 + wave; ++y)
            image.Set(x, y,
                      static_cast<uint8_t>((y - wave - 15) / 7 == 1 ? ramp::kSnow.At(7)
                                                                    : ramp::kRed.At(9 + wave)));
    }
    Frame(image);
    return image;
}

}  // namespace

void AddAdvisorIcons(SpriteSet& set) {
    // The order decides the group: entry i goes to index 2 + i, and group numbers start at 1, so
    // the ship lands in group 3.
    const IndexedImage icons[4] = {Ship(), Colony(), Laurel(), Banner()};
    for (int i = 0; i < 4; ++i)
        set.groups[static_cast<size_t>(2 + i)] = {Sprite{icons[i], 0, 0}};
}

}  // namespace vantor::mkdata
