#include "mkdata/palette.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace vantor::mkdata {
namespace {

// Relative luminance on a 0 .. 1 scale (the sRGB weights on linearised
// components) and the contrast ratio between two colours.
double Luminance(Rgb c) {
    auto linear = [](uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double Contrast(int a, int b) {
    const Palette& p = MasterPalette();
    const double la = Luminance(p[a]);
    const double lb = Luminance(p[b]);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(MasterPalette, FixedEntries) {
    const Palette& p = MasterPalette();
    EXPECT_EQ(p[0], (Rgb{0, 0, 0}));
    EXPECT_EQ(p[255], (Rgb{255, 255, 255}));
    // 239 is the art colour nearest to black: what darkness and fog become.
    EXPECT_EQ(NearestArtColour(p, Rgb{0, 0, 0}), 239);
    EXPECT_EQ(PaletteBytes(p).size(), 768u);
    EXPECT_EQ(PaletteBytes(p)[3 * 239], p[239].r);
}

TEST(MasterPalette, InterfaceColoursReadOnEachOther) {
    const struct {
        int text;
        int ground;
        double at_least;
    } pairs[] = {
        {colour::kDark, colour::kWindow, 4.5},       // text on windows
        {colour::kDark, colour::kFace, 7.0},         // text on buttons
        {colour::kHighlight, colour::kWindow, 3.0},  // the status line
        {colour::kHighlight, colour::kFace, 1.8},    // focused choice text
        {colour::kTitle, colour::kWindow, 2.0},      // titles and warnings
        {colour::kSecondary, colour::kFace, 4.5},    // secondary buttons
        {colour::kLightText, colour::kDark, 7.0},    // light text on the dark band
        {colour::kHighlight, colour::kDark, 7.0},
        {colour::kDim, colour::kWindow, 1.8},        // dimmed, yet readable
        {colour::kCaptionGrey, colour::kDark, 4.5},  // start-screen captions
        {colour::kCaptionGold, colour::kDark, 4.5},
    };
    for (const auto& pair : pairs)
        EXPECT_GE(Contrast(pair.text, pair.ground), pair.at_least)
            << pair.text << " on " << pair.ground;
    // Disabled faces and text stay close to the enabled face: greyed out.
    EXPECT_LT(Contrast(colour::kWindow, colour::kFace), 2.0);
}

TEST(MasterPalette, CycledWaterEntries) {
    const Palette& p = MasterPalette();
    int brightest = kCycleFirst;
    for (int i = kCycleFirst; i < kCycleFirst + kCycleCount; ++i) {
        EXPECT_GT(p[i].b, p[i].r) << i;  // water blue
        if (Luminance(p[i]) > Luminance(p[brightest])) brightest = i;
    }
    // One glint, fading to both sides.
    EXPECT_EQ(brightest, 243);
    EXPECT_EQ(p[242], p[244]);
    EXPECT_EQ(p[241], p[245]);
}

TEST(NearestColour, SearchesTheArtRangeOnly) {
    Palette p{};
    p.fill(Rgb{255, 255, 255});
    p[16] = Rgb{0, 0, 0};
    p[17] = Rgb{255, 0, 0};
    p[0] = Rgb{250, 0, 0};  // outside the range: never chosen
    p[240] = Rgb{0, 0, 250};
    EXPECT_EQ(NearestArtColour(p, Rgb{250, 0, 0}), 17);
    EXPECT_EQ(NearestArtColour(p, Rgb{0, 0, 250}), 16);
    EXPECT_EQ(NearestArtColour(p, Rgb{200, 200, 200}), 18);  // the first of the equal whites

    const std::vector<uint8_t> table = MakeNearestTable(p);
    ASSERT_EQ(table.size(), kNearestTableSize);
    EXPECT_EQ(table[0], 16);
    EXPECT_EQ(table[31 * 1024], 17);
    EXPECT_EQ(table[31 * 1024 + 31 * 32 + 31], 18);
    // (r 128, g 0, b 0) falls in cell 16: red is nearer than black.
    EXPECT_EQ(table[16 * 1024], 17);
    EXPECT_EQ(table[15 * 1024], 16);
}

TEST(NearestColour, MasterTableHoldsArtEntries) {
    const std::vector<uint8_t> table = MakeNearestTable(MasterPalette());
    for (const uint8_t entry : table) {
        ASSERT_GE(entry, kArtFirst);
        ASSERT_LE(entry, kArtLast);
    }
}

TEST(ShadeTables, IdentityAtNormalBrightnessNearestElsewhere) {
    Palette p{};
    p.fill(Rgb{255, 255, 255});
    p[16] = Rgb{20, 20, 20};
    p[17] = Rgb{128, 128, 128};
    p[18] = Rgb{200, 200, 200};
    const auto tables = MakeShadeTables(p);
    ASSERT_EQ(tables.size(), 32u);
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(tables[16][c], c);
    // White at half brightness is grey; at nothing the darkest entry; 0
    // stays 0 everywhere.
    EXPECT_EQ(tables[8][255], 17);
    EXPECT_EQ(tables[0][255], 16);
    EXPECT_EQ(tables[24][17], 18);  // 128 x 1.5 = 192
    EXPECT_EQ(tables[31][17], 19);  // 248: the first white of the range
    for (int level = 0; level < 32; ++level)
        EXPECT_EQ(tables[level][0], 0);
}

TEST(ShadeTables, BevelsOfTheInterfaceColoursHaveFourDistinctShades) {
    const auto tables = MakeShadeTables(MasterPalette());
    // The bevel's light, light edge, dark edge and dark shades: levels 96,
    // 80, 48 and 32, tables 24, 20, 12 and 8.
    for (const int base : {colour::kFace, colour::kWindow, colour::kHighlight}) {
        const int shades[] = {tables[24][base], tables[20][base], base, tables[12][base],
                              tables[8][base]};
        for (int i = 0; i + 1 < 5; ++i)
            EXPECT_NE(shades[i], shades[i + 1]) << "base " << base << " step " << i;
    }
}

}  // namespace
}  // namespace vantor::mkdata
