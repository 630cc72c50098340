/*
 * Draws small palette-indexed pictures in code and returns them as one ordered list of sprites,
 * each with a hot spot. One builder reads a character drawing; the others fill shapes and single
 * pixels into a blank image. Index 0 stands for transparent throughout, and Outline() finds a
 * shape's edge by it, so the coloured shape has to be complete before that call.
 * MakeCursorSprites() runs the builders in a fixed order, which alone decides a sprite's index.
 */
#include "mkdata/cursor_sprites.hpp"

#include <array>
#include <cmath>
#include <string_view>

#include "mkdata/palette.hpp"

namespace vantor::mkdata {

namespace {

// The standard pointer, drawn by hand: '#' outline, 'o' face, '.' shade.
constexpr std::array<std::string_view, 19> kPointer = {
    "#           ",  //
    "##          ",  //
    "#o#         ",  //
    "#oo#        ",  //
    "#ooo#       ",  //
    "#oooo#      ",  //
    "#ooooo#     ",  //
    "#oooooo#    ",  //
    "#ooooooo#   ",  //
    "#oooooooo#  ",  //
    "#ooooooooo# ",  //
    "#oooooo#####",  //
    "#ooo#oo#    ",  //
    "#oo# #oo#   ",  //
    "#o#  #oo#   ",  //
    "##    #oo#  ",  //
    "#     #oo#  ",  //
    "       #o#  ",  //
    "        ##  ",  //
};

// Needs at least one row, and no row shorter than the first, which sets the width: rows[y][x] is
// read unchecked. Characters other than the three drawn ones become 0, so a space is transparent.
Sprite FromArt(std::span<const std::string_view> rows, int hot_x, int hot_y, uint8_t outline,
               uint8_t face, uint8_t shade) {
    Sprite sprite;
    sprite.image = IndexedImage(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < sprite.image.Height(); ++y) {
        for (int x = 0; x < sprite.image.Width(); ++x) {
            const char c = rows[y][x];
            sprite.image.Set(x, y, c == '#' ? outline : c == 'o' ? face : c == '.' ? shade : 0);
        }
    }
    sprite.hot_x = hot_x;
    sprite.hot_y = hot_y;
    return sprite;
}

// Rings the shape's pixels (non-zero) with the outline colour wherever a
// transparent pixel touches them, sideways or diagonally.
void Outline(IndexedImage& image, uint8_t outline) {
    // Neighbours are read from an untouched copy. In the image itself, outline pixels written a
    // moment ago would count as shape and the ring would spread along with the scan.
    const IndexedImage shape = image;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            if (shape.At(x, y) != 0) continue;
            bool touches = false;
            for (int dy = -1; dy <= 1 && !touches; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    // Contains() comes first because neighbours of a border pixel can lie outside
                    // the image. A shape needs a blank margin of one pixel to get a complete ring.
                    if (shape.Contains(x + dx, y + dy) && shape.At(x + dx, y + dy) != 0) {
                        touches = true;
                        break;
                    }
                }
            }
            if (touches) image.Set(x, y, outline);
        }
    }
}

// A cross-hair in a ring.
Sprite CrossHair() {
    Sprite sprite;
    sprite.image = IndexedImage(17, 17);
    IndexedImage& image = sprite.image;
    const uint8_t face = colour::kWhite;
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 17; ++x) {
            const int dx = x - 8;
            const int dy = y - 8;
            const int d = dx * dx + dy * dy;
            // The ring takes distances 5 to 6 from (8, 8), compared as squares to stay in
            // integers: (13, 8) gives d = 25 and (14, 8) gives d = 36, so both belong.
            if (d >= 25 && d <= 36) image.Set(x, y, face);
        }
    }
    for (int i = 1; i <= 15; ++i) {
        // The arms cover 1 .. 5 and 11 .. 15. Even after the outline, the 3 x 3 pixels around the
        // hot spot stay transparent.
        if (i >= 6 && i <= 10) continue;
        image.Set(8, i, face);
        image.Set(i, 8, face);
    }
    Outline(image, colour::kDark);
    sprite.hot_x = 8;
    sprite.hot_y = 8;
    return sprite;
}

Sprite CheckMark() {
    Sprite sprite;
    sprite.image = IndexedImage(11, 10);
    const std::array<PointF, 6> tick = {
        {{1.5f, 5.0f}, {4.0f, 7.2f}, {9.3f, 1.0f}, {10.0f, 2.6f}, {4.0f, 9.2f}, {0.8f, 6.6f}}};
    FillPolygon(sprite.image, tick, colour::kTitle);
    Outline(sprite.image, colour::kDark);
    sprite.hot_x = 5;
    sprite.hot_y = 5;
    return sprite;
}

// An arrow pointing up, turned a quarter turn counter-clockwise `turns`
// times (up, left, down, right).
Sprite Arrow(int turns) {
    constexpr int kSize = 15;
    IndexedImage up(kSize, kSize);
    const std::array<PointF, 7> shape = {{{7.5f, 1.0f},
                                          {14.0f, 8.0f},
                                          {10.0f, 8.0f},
                                          {10.0f, 14.0f},
                                          {5.0f, 14.0f},
                                          {5.0f, 8.0f},
                                          {1.0f, 8.0f}}};
    FillPolygon(up, shape, colour::kWhite);
    // A shaded side gives the arrow some depth.
    for (int y = 0; y < kSize; ++y) {
        for (int x = 8; x < kSize; ++x) {
            // Has to precede Outline(), whose pixels are non-zero too and would turn gold. The
            // shade turns with the picture: the left arrow has it on its upper half.
            if (up.At(x, y) != 0) up.Set(x, y, static_cast<uint8_t>(ramp::kGold.At(10)));
        }
    }
    Outline(up, colour::kDark);
    Sprite sprite;
    sprite.image = IndexedImage(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            int sx = x;
            int sy = y;
            // Each pass steps one quarter turn back towards the upright picture. With one turn,
            // target (0, 7) reads source (14 - 7, 0) = (7, 0), the tip, which so lands on the left
            // edge.
            for (int t = 0; t < turns; ++t) {
                // Counter-clockwise: the source of (x, y) is (size-1-y, x).
                const int nx = kSize - 1 - sy;
                const int ny = sx;
                sx = nx;
                sy = ny;
            }
            sprite.image.Set(x, y, up.At(sx, sy));
        }
    }
    sprite.hot_x = kSize / 2;
    sprite.hot_y = kSize / 2;
    return sprite;
}

// Frame k of the busy pointer: a compass rose with its needle turned by
// k twelfths of a turn clockwise (from north).
Sprite BusyFrame(int k) {
    constexpr int kSize = 23;
    constexpr float kCentre = 11.5f;
    Sprite sprite;
    sprite.image = IndexedImage(kSize, kSize);
    IndexedImage& image = sprite.image;
    // The case: a gold ring around a pale face.
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - kCentre;
            const float dy = static_cast<float>(y) + 0.5f - kCentre;
            const float d = dx * dx + dy * dy;
            if (d <= 10.2f * 10.2f) {
                const bool lit = dx + dy < 0;
                image.Set(x, y,
                          d >= 8.4f * 8.4f ? (lit ? static_cast<uint8_t>(ramp::kGold.At(9))
                                                  : static_cast<uint8_t>(ramp::kGold.At(4)))
                                           : static_cast<uint8_t>(ramp::kSnow.At(3)));
            }
        }
    }
    // Cardinal ticks.
    image.Set(11, 4, colour::kDark);
    image.Set(11, 18, colour::kDark);
    image.Set(4, 11, colour::kDark);
    image.Set(18, 11, colour::kDark);
    // Cosine and sine of k * 30 degrees from exact values.
    const float half_root3 = std::sqrt(3.0f) / 2;
    const std::array<float, 12> sines = {0, 0.5f,  half_root3,  1,  half_root3,  0.5f,
                                         0, -0.5f, -half_root3, -1, -half_root3, -0.5f};
    // A cosine is the sine a quarter turn further on, three table entries away. For k = 1, s = 0.5
    // and c = sines[4], about 0.866.
    const float s = sines[k % 12];
    const float c = sines[(k + 3) % 12];
    // The needle along the direction (s, -c): red half to the tip.
    auto at = [&](float along, float across) {
        // Turns needle coordinates into image coordinates: along runs towards the tip, across at
        // right angles to it. The tip at(7.6, 0) is (11.5, 3.9) for k = 0 and (19.1, 11.5) for k =
        // 3.
        return PointF{kCentre + s * along + c * across, kCentre - c * along + s * across};
    };
    const std::array<PointF, 3> north = {{at(7.6f, 0), at(0, 2.4f), at(0, -2.4f)}};
    const std::array<PointF, 3> south = {{at(-7.6f, 0), at(0, -2.4f), at(0, 2.4f)}};
    FillPolygon(image, north, static_cast<uint8_t>(ramp::kRed.At(7)));
    FillPolygon(image, south, static_cast<uint8_t>(ramp::kMetal.At(2)));
    image.Set(11, 11, colour::kDark);
    Outline(image, colour::kDark);
    sprite.hot_x = kSize / 2;
    sprite.hot_y = kSize / 2;
    return sprite;
}

// Blood mark n: a small splash from a few hashed drops.
Sprite BloodMark(int n) {
    constexpr int kSize = 9;
    Sprite sprite;
    sprite.image = IndexedImage(kSize, kSize);
    IndexedImage& image = sprite.image;
    // The pair n % 3 and n % 2 differs for each n in 0 .. 5, so the six marks get six different
    // pairs of sizes: 2.2 and 2.3 for n = 0, 3.0 and 1.8 for n = 5.
    FillEllipse(image, 4.5f, 4.5f, 2.2f + static_cast<float>(n % 3) * 0.4f,
                1.8f + static_cast<float>((n + 1) % 2) * 0.5f,
                static_cast<uint8_t>(ramp::kRed.At(3)));
    for (int drop = 0; drop < 4; ++drop) {
        // Both coordinates stay within 0 .. 8. Drops may fall on the splash or on each other, so
        // fewer than four can show.
        const uint32_t h = HashPoint(n, drop, 0xB100D);
        const int x = static_cast<int>(h % kSize);
        const int y = static_cast<int>((h >> 8) % kSize);
        image.Set(x, y, static_cast<uint8_t>(ramp::kRed.At(2)));
    }
    // A darker heart and one glint.
    image.Set(4, 5, static_cast<uint8_t>(ramp::kRed.At(1)));
    image.Set(5, 5, static_cast<uint8_t>(ramp::kRed.At(1)));
    image.Set(3, 3, static_cast<uint8_t>(ramp::kRed.At(6)));
    sprite.hot_x = kSize / 2;
    sprite.hot_y = kSize / 2;
    return sprite;
}

}  // namespace

std::vector<Sprite> MakeCursorSprites() {
    std::vector<Sprite> sprites;
    sprites.push_back(CrossHair());
    sprites.push_back(FromArt(kPointer, 0, 0, colour::kDark, colour::kWhite,
                              static_cast<uint8_t>(ramp::kSnow.At(1))));
    sprites.push_back(CheckMark());
    for (int turns = 0; turns < 4; ++turns)
        sprites.push_back(Arrow(turns));
    for (int k = 0; k < kBusyFrames; ++k)
        sprites.push_back(BusyFrame(k));
    for (int n = 0; n < 6; ++n)
        sprites.push_back(BloodMark(n));
    return sprites;
}

}  // namespace vantor::mkdata
