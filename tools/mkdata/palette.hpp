// The master palette every picture, sprite and colour table of the data set
// shares, and its colour tables.
//
// Entries 16 .. 239 hold the art's ramps (dark to light unless noted);
// 240 .. 245 are the six water colours the map screen cycles; 0 is black,
// 255 white; 1 .. 15 and 246 .. 254 are a grey scale outside the art range
// (colour searches never pick them). The interface colours sit inside the
// ramps, so the shade tables find lighter and darker neighbours for bevels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantor::mkdata {

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

using Palette = std::array<Rgb, 256>;

// A run of palette entries from dark to light.
struct Ramp {
    int first;
    int count;
    // Entry for a brightness t in 0 .. count - 1.
    constexpr int At(int t) const { return first + (t < 0 ? 0 : t >= count ? count - 1 : t); }
    constexpr int Last() const { return first + count - 1; }
};

namespace ramp {
constexpr Ramp kSea{16, 16};
constexpr Ramp kSky{32, 16};
constexpr Ramp kRed{48, 16};
constexpr Ramp kGrass{64, 16};
constexpr Ramp kForest{80, 16};
constexpr Ramp kSnow{96, 8};
constexpr Ramp kRock{104, 16};
constexpr Ramp kEarth{120, 16};
constexpr Ramp kSand{136, 12};
constexpr Ramp kSkin{148, 8};
constexpr Ramp kWood{156, 16};
constexpr Ramp kGold{172, 16};
constexpr Ramp kMetal{188, 8};
constexpr Ramp kBlue{196, 8};
constexpr Ramp kPurple{204, 6};
constexpr Ramp kPanel{210, 14};  // light to dark: the interface's faces and backgrounds
constexpr Ramp kOrange{225, 8};
constexpr Ramp kTeal{233, 6};
constexpr Ramp kWater{240, 6};  // the cycled entries, in cycle order
}  // namespace ramp

// The interface's fixed colours.
namespace colour {
constexpr uint8_t kBlack = 0;
constexpr uint8_t kTitle = 52;      // titles, warnings, "on" marks: deep red
constexpr uint8_t kLightText = 96;  // light text on dark ground: pale silver-blue
constexpr uint8_t kCaptionGrey = 114;
constexpr uint8_t kCaptionGold = 176;
constexpr uint8_t kSecondary = 197;  // secondary buttons' text: dark blue
constexpr uint8_t kFace = 211;       // enabled faces, focus frames: light tan
constexpr uint8_t kWindow = 215;     // window backgrounds, disabled faces: mid tan
constexpr uint8_t kDim = 218;        // dimmed text and lines: dark taupe
constexpr uint8_t kHighlight = 224;  // highlights, the status line's text: pale gold
constexpr uint8_t kDark = 239;       // text, frames, the dark background
constexpr uint8_t kWhite = 255;
}  // namespace colour

constexpr int kArtFirst = 16;  // colour searches look at entries 16 .. 239
constexpr int kArtLast = 239;
constexpr int kCycleFirst = 240;
constexpr int kCycleCount = 6;

const Palette& MasterPalette();

// The 768-byte colour map of a picture: red, green, blue per entry.
std::vector<uint8_t> PaletteBytes(const Palette& palette);

// The entry of 16 .. 239 nearest to c (squared distance, lowest index on a
// tie).
uint8_t NearestArtColour(const Palette& palette, Rgb c);

// "Nearest.dat": 32,768 entries, the one for (r, g, b) at
// (r >> 3) * 1024 + (g >> 3) * 32 + (b >> 3); each holds the entry of
// 16 .. 239 nearest to the cell's colour (each 5-bit component v widened to
// v * 8 + v / 4, so the cells' corners reach black and white).
constexpr size_t kNearestTableSize = 32768;
std::vector<uint8_t> MakeNearestTable(const Palette& palette);

// The renderer's 32 shade tables of 256 entries, table i for brightness
// i / 16: table 16 is the identity; in the others entry c is the entry of
// 16 .. 239 nearest to colour c scaled by i / 16 (0 stays 0).
constexpr int kShadeTables = 32;
constexpr int kNormalShade = 16;
std::vector<std::array<uint8_t, 256>> MakeShadeTables(const Palette& palette);

}  // namespace vantor::mkdata
