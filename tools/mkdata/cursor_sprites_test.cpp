#include "mkdata/cursor_sprites.hpp"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "mkdata/palette.hpp"

namespace vantor::mkdata {
namespace {

TEST(CursorSprites, GroupOneLayout) {
    const std::vector<Sprite> sprites = MakeCursorSprites();
    ASSERT_EQ(sprites.size(), 25u);
    for (size_t i = 0; i < sprites.size(); ++i) {
        const Sprite& s = sprites[i];
        EXPECT_LE(s.image.Width() * s.image.Height(), kPointerPixelLimit) << i + 1;
        EXPECT_TRUE(s.image.Contains(s.hot_x, s.hot_y)) << i + 1;
    }
    // The standard pointer's tip is its hot spot, and it is drawn there.
    EXPECT_EQ(sprites[1].hot_x, 0);
    EXPECT_EQ(sprites[1].hot_y, 0);
    EXPECT_NE(sprites[1].image.At(0, 0), 0);
}

TEST(CursorSprites, ArrowsAreQuarterTurnsOfEachOther) {
    const std::vector<Sprite> sprites = MakeCursorSprites();
    const IndexedImage& up = sprites[3].image;
    const int n = up.Width();
    // Left (5) is up turned counter-clockwise, down (6) turned twice, right
    // (7) three times.
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            EXPECT_EQ(sprites[4].image.At(y, n - 1 - x), up.At(x, y));
            EXPECT_EQ(sprites[5].image.At(n - 1 - x, n - 1 - y), up.At(x, y));
            EXPECT_EQ(sprites[6].image.At(n - 1 - y, x), up.At(x, y));
        }
    }
    // The up arrow's tip is at its top.
    int top_row = -1;
    for (int y = 0; y < n && top_row < 0; ++y) {
        for (int x = 0; x < n; ++x) {
            if (up.At(x, y) != 0) {
                top_row = y;
                break;
            }
        }
    }
    EXPECT_EQ(top_row, 0);
}

TEST(CursorSprites, TwelveDistinctBusyFrames) {
    const std::vector<Sprite> sprites = MakeCursorSprites();
    std::set<std::vector<uint8_t>> frames;
    for (int k = 0; k < kBusyFrames; ++k)
        frames.insert(sprites[kBusyFirst - 1 + k].image.Pixels());
    EXPECT_EQ(frames.size(), 12u);
    // Frames 0 and 6 are the needle turned half-way: mirror images.
    const IndexedImage& a = sprites[kBusyFirst - 1].image;
    const IndexedImage& b = sprites[kBusyFirst - 1 + 6].image;
    int red_top = 0;
    int red_bottom = 0;
    for (int x = 0; x < a.Width(); ++x) {
        red_top += a.At(x, 5) == ramp::kRed.At(7);
        red_bottom += b.At(x, a.Height() - 6) == ramp::kRed.At(7);
    }
    EXPECT_GT(red_top, 0);
    EXPECT_GT(red_bottom, 0);
}

}  // namespace
}  // namespace vantor::mkdata
