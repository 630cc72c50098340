/*
 * Checks the engraving's size, hot spot, colours and ink share by counting its pixels per palette
 * entry, then checks that two builds match pixel for pixel.
 */
#include "mkdata/newspaper_art.hpp"

#include <gtest/gtest.h>

#include <map>

#include "mkdata/palette.hpp"

namespace vantor::mkdata {
namespace {

TEST(NewspaperArt, TheEngravingIsAnInkPictureOnPaper) {
    const std::vector<Sprite> sprites = MakeNewspaperSprites();
    ASSERT_EQ(sprites.size(), 1u);
    const Sprite& engraving = sprites[0];
    EXPECT_LE(engraving.image.Width(), 200);
    EXPECT_LE(engraving.image.Height(), 110);
    EXPECT_EQ(engraving.hot_x, engraving.image.Width() / 2);
    EXPECT_EQ(engraving.hot_y, engraving.image.Height() / 2);
    // Opaque everywhere, framed in ink, mostly paper with a fair share of
    // ink lines, in art colours only.
    std::map<uint8_t, int> counts;
    for (int y = 0; y < engraving.image.Height(); ++y)
        for (int x = 0; x < engraving.image.Width(); ++x)
            ++counts[engraving.image.At(x, y)];
    EXPECT_EQ(counts.count(0), 0u);
    for (const auto& [colour, count] : counts) {
        EXPECT_GE(colour, kArtFirst);
        EXPECT_LE(colour, kArtLast);
    }
    const int total = engraving.image.Width() * engraving.image.Height();
    const int ink = counts[colour::kDark];
    // At 200 x 110 the total is 22000, so the dark pixels must number more than 2750 and fewer
    // than 11000; the wash is not counted.
    EXPECT_GT(ink, total / 8);
    EXPECT_LT(ink, total / 2);
    EXPECT_EQ(engraving.image.At(0, 0), colour::kDark);
    EXPECT_EQ(engraving.image.At(engraving.image.Width() - 1, engraving.image.Height() - 1),
              colour::kDark);
}

TEST(NewspaperArt, TwoBuildsAreIdentical) {
    // Both calls read the same cached palette, so this compares the drawing steps and not the
    // building of the palette.
    EXPECT_EQ(MakeNewspaperSprites()[0].image.Pixels(), MakeNewspaperSprites()[0].image.Pixels());
}

}  // namespace
}  // namespace vantor::mkdata
