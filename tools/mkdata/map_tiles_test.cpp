#include "mkdata/map_tiles.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vantor::mkdata {
namespace {

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
           (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

TEST(MapTiles, FileStaysWithinTheBufferAndItsRowLimits) {
    Diagnostics diagnostics;
    const std::vector<uint8_t> bytes = EncodeMapTiles(diagnostics);
    ASSERT_TRUE(diagnostics.Ok()) << diagnostics.Messages().front();
    const uint32_t length = U32At(bytes, 0);
    EXPECT_EQ(bytes.size(), length + 4u);
    EXPECT_LE(length, kMapTilesBufferLimit);
    EXPECT_GT(length, 830000u);
    for (int zoom = 1; zoom <= kZoomLevels; ++zoom) {
        for (int shape = 0; shape < kSlopeShapes; ++shape) {
            const RasterShape r = RasteriseShape(shape, zoom, diagnostics);
            ASSERT_EQ(r.row_list.size(), static_cast<size_t>(r.rows));
            for (const ShapeRow& row : r.row_list) {
                EXPECT_LE(row.texels.size(), 255u) << shape << " at zoom " << zoom;
                EXPECT_LE(row.start, 127) << shape << " at zoom " << zoom;
                EXPECT_LE(row.start + static_cast<int>(row.texels.size()), r.width);
            }
            EXPECT_LE(r.facet_first, 9);
            EXPECT_LE(r.facet_second, 9);
        }
    }
}

// Flat tiles of one height laid out as the map lays them cover every pixel
// of the plane exactly once, each with the texel of the point under it.
TEST(MapTiles, FlatTilesCoverThePlaneOnceFromZoomTwo) {
    Diagnostics diagnostics;
    for (int zoom = 2; zoom <= kZoomLevels; ++zoom) {
        const RasterShape flat = RasteriseShape(0, zoom, diagnostics);
        const int step = 1 << (zoom - 1);  // a tile's half width in pixels
        // Counts of the centre tile's diamond: x 0 .. 2 step, y -step / 2 ..
        // step / 2.
        std::vector<int> covered(static_cast<size_t>(2 * step * step), 0);
        for (int ty = -4; ty <= 4; ++ty) {
            for (int tx = -4; tx <= 4; ++tx) {
                const int rx = step * (tx + ty);
                const int ry = step * (ty - tx) / 2;
                for (int j = 0; j < flat.rows; ++j) {
                    const ShapeRow& row = flat.row_list[static_cast<size_t>(j)];
                    for (size_t t = 0; t < row.texels.size(); ++t) {
                        const int x = rx - flat.origin_x + row.start + static_cast<int>(t);
                        const int y = ry - flat.origin_y + j;
                        if (x >= 0 && x < 2 * step && y >= -step / 2 && y < step / 2)
                            ++covered[static_cast<size_t>((y + step / 2) * 2 * step + x)];
                    }
                }
            }
        }
        for (size_t i = 0; i < covered.size(); ++i)
            EXPECT_EQ(covered[i], 1) << "zoom " << zoom << " at pixel " << i;
    }
}

TEST(MapTiles, TexelsNameThePointUnderThePixel) {
    // Zoom 8, flat: the pixel right of the reference point's row holds the
    // tile's corner texel; one to the right along the x axis is texel 1.
    EXPECT_EQ(ShapePixel(0, 8, 1, 0), std::optional<uint16_t>(0));
    // Pixel centre (4.5, 0.5): fx + fy = 4.5, fy - fx = 1: (1.75, 2.75).
    EXPECT_EQ(ShapePixel(0, 8, 4, 0), std::optional<uint16_t>(0));
    // (64.5, 0.5): (31.75, 32.75) -> texel (7, 8).
    EXPECT_EQ(ShapePixel(0, 8, 64, 0), std::optional<uint16_t>((8 << 8) | 7));
    EXPECT_FALSE(ShapePixel(0, 8, 0, 0).has_value());
    EXPECT_FALSE(ShapePixel(0, 8, 300, 0).has_value());
}

TEST(MapTiles, EdgeOnPlanesAreEmptyAndZoomOneIsTwoPixels) {
    Diagnostics diagnostics;
    for (int zoom = 1; zoom <= kZoomLevels; ++zoom) {
        EXPECT_EQ(RasteriseShape(15, zoom, diagnostics).rows, 0);
        EXPECT_EQ(RasteriseShape(19, zoom, diagnostics).rows, 0);
    }
    const RasterShape far = RasteriseShape(9, 1, diagnostics);
    ASSERT_EQ(far.rows, 2);
    EXPECT_EQ(far.width, 1);
    // Shape 9's first facet (fy - fx) is seen edge-on: the second shows.
    EXPECT_EQ(far.row_list[0].texels[0], 0x8000 | (16 << 8) | 16);
    EXPECT_EQ(RasteriseShape(0, 1, diagnostics).row_list[1].texels[0], (16 << 8) | 16);
}

TEST(MapTiles, FacetsAreLitByTheirDownhillDirection) {
    EXPECT_EQ(FacetIndex(Facet{0, 0, 0}), 0);
    EXPECT_EQ(FacetIndex(Facet{0, 1, 0}), 1);  // rises to the south: faces north
    EXPECT_EQ(FacetIndex(Facet{0, -1, 0}), 5);
    EXPECT_EQ(FacetIndex(Facet{-1, 0, 0}), 3);  // faces east
    EXPECT_EQ(FacetIndex(Facet{1, 1, 0}), 8);
    Diagnostics diagnostics;
    const RasterShape ridge = RasteriseShape(6, 8, diagnostics);
    EXPECT_EQ(ridge.facet_first, 8);
    EXPECT_EQ(ridge.facet_second, 4);
}

}  // namespace
}  // namespace vantor::mkdata
