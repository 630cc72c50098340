#include "mkdata/terrain_textures.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vantor::mkdata {
namespace {

TEST(TerrainTextures, SixteenDistinctTexturesOfArtColours) {
    std::set<std::vector<uint8_t>> distinct;
    for (int n = 0; n < kTextureCount; ++n) {
        const IndexedImage t = MakeTerrainTexture(n);
        ASSERT_EQ(t.Width(), 64);
        ASSERT_EQ(t.Height(), 64);
        for (const uint8_t c : t.Pixels()) {
            ASSERT_GE(c, kArtFirst) << n;
            ASSERT_LT(c, kCycleFirst + kCycleCount) << n;
        }
        distinct.insert(t.Pixels());
    }
    EXPECT_EQ(distinct.size(), 16u);
}

TEST(TerrainTextures, WaterGlintsUseTheCycledEntriesAlongTheFlow) {
    auto cycled = [](const IndexedImage& t) {
        int count = 0;
        for (const uint8_t c : t.Pixels())
            count += c >= kCycleFirst;
        return count;
    };
    EXPECT_GT(cycled(MakeTerrainTexture(1)), 300);  // sea
    EXPECT_EQ(cycled(MakeTerrainTexture(4)), 0);    // grass
    // A river flowing south (10): the cycled entry grows going south, so the
    // glint moves downstream as the entries rotate upward.
    const IndexedImage south = MakeTerrainTexture(10);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const uint8_t c = south.At(x, y);
            if (c >= kCycleFirst) {
                EXPECT_EQ(c, kCycleFirst + y * 6 / 64);
            }
        }
    }
}

TEST(TerrainTextures, WindowBackgroundStaysNearColour215) {
    const IndexedImage texture = MakeTerrainTexture(15);
    for (const uint8_t c : texture.Pixels()) {
        EXPECT_GE(c, colour::kWindow - 1);
        EXPECT_LE(c, colour::kWindow + 1);
    }
}

TEST(EdgePatterns, CornersFollowTheNeighbours) {
    for (int v = 0; v < kEdgeMaskVariants; ++v) {
        const IndexedImage plain = MakeEdgePattern(v, 0);
        // No neighbour matches: the band fades out before both corners and
        // never reaches the far half.
        EXPECT_EQ(plain.At(0, 0), 0);
        EXPECT_EQ(plain.At(31, 0), 0);
        EXPECT_NE(plain.At(16, 0), 0);
        for (int c = 0; c < 32; ++c)
            EXPECT_EQ(plain.At(c, 16), 0);
        EXPECT_NE(MakeEdgePattern(v, 1).At(0, 0), 0);  // counter-clockwise corner
        EXPECT_EQ(MakeEdgePattern(v, 1).At(31, 0), 0);
        EXPECT_NE(MakeEdgePattern(v, 2).At(31, 0), 0);  // clockwise corner
        EXPECT_NE(MakeEdgePattern(v, 3).At(0, 0), 0);
        EXPECT_NE(MakeEdgePattern(v, 3).At(31, 0), 0);
        // The next side matches: the band wraps down that side too.
        EXPECT_NE(MakeEdgePattern(v, 4).At(31, 31), 0);
        EXPECT_EQ(MakeEdgePattern(v, 4).At(0, 0), 0);
        EXPECT_NE(MakeEdgePattern(v, 5).At(0, 0), 0);
        EXPECT_NE(MakeEdgePattern(v, 5).At(31, 31), 0);
    }
    const IndexedImage first = MakeEdgePattern(0, 0);
    const IndexedImage second = MakeEdgePattern(1, 0);
    EXPECT_NE(first.Pixels(), second.Pixels());
}

}  // namespace
}  // namespace vantor::mkdata
