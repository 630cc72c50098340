/*
 * Checks the shape decoder and the picture cutter on data built in memory, without the game's
 * files. TileFile writes a small valid file that tests decode as it is or damage in one place to
 * look for the matching fault text. The picture test sets single pixels and reads them back
 * through the shading getters. Installed shapes and shading tables are global, so the tests that
 * install them clear them at the end.
 */
#include "screens/map_tiles.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/shading.hpp"

namespace vantor {
namespace {

// A file of 160 shapes: every entry points at one shape of two rows.
class TileFile {
  public:
    // The shape starts at offset 640, right after the table. Its header takes 10 bytes and its two
    // rows 6 and 8, so the length word becomes 664 and the file 668 bytes.
    TileFile() {
        bytes_.assign(4 + kShapeTableBytes, 0);
        shape_ = static_cast<uint32_t>(kShapeTableBytes);
        for (int i = 0; i < kTileShapeCount; ++i)
            StoreU32(bytes_.data() + 4 + 4 * i, shape_);
        // Width 3, two rows, origin (0, 1), then the facet word with first facet 1 and second
        // facet 2.
        for (int16_t v : {int16_t{3}, int16_t{2}, int16_t{0}, int16_t{1}, int16_t{0x0102}})
            Add16(v);
        // Start 1 plus count 2 equals the width 3, so this row just fits the box.
        Add16(static_cast<int16_t>((1 << 8) | 2));  // from column 1, two texels
        Add16(0x0000);
        // Bit 15 puts this texel on the second facet.
        Add16(static_cast<int16_t>(0x8101));
        Add16(3);  // from column 0, three texels
        Add16(1);
        Add16(2);
        Add16(3);
        // Comes last because it counts the bytes present; bytes added later stay outside the
        // length until it is called again.
        SetLength();
    }
    void Add16(int16_t v) {
        bytes_.push_back(static_cast<uint8_t>(v));
        bytes_.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    }
    void SetLength() { StoreU32(bytes_.data(), static_cast<uint32_t>(bytes_.size() - 4)); }
    // Byte of the shape's header or rows, from the shape's start.
    uint8_t& ShapeByte(size_t at) { return bytes_[4 + shape_ + at]; }
    std::vector<uint8_t>& Bytes() { return bytes_; }
    std::string Parse() {
        TileShapes shapes;
        return ParseMapTiles(bytes_.data(), bytes_.size(), &shapes);
    }

  private:
    std::vector<uint8_t> bytes_;
    uint32_t shape_ = 0;
};

TEST(MapTilesReader, DecodesShapesAndRows) {
    TileFile file;
    TileShapes shapes;
    ASSERT_EQ(ParseMapTiles(file.Bytes().data(), file.Bytes().size(), &shapes), "");
    // Any index would do, as all entries share one offset; 57 is zoom 3, slope 17.
    const TileShape& shape = shapes.shapes[57];
    EXPECT_EQ(shape.width, 3);
    EXPECT_EQ(shape.rows, 2);
    EXPECT_EQ(shape.origin_y, 1);
    EXPECT_EQ(shape.facet_first, 1);
    EXPECT_EQ(shape.facet_second, 2);
    // Each of the 57 shapes before it added two rows of its own, so first_row is 114 here.
    const TileShapeRow& row = shapes.rows[shape.first_row];
    EXPECT_EQ(row.start, 1);
    EXPECT_EQ(row.count, 2);
    EXPECT_EQ(shapes.texels[row.first + 1], 0x8101);
    EXPECT_EQ(shapes.rows[shape.first_row + 1].count, 3);
}

TEST(MapTilesReader, RefusesEveryBadField) {
    struct Case {
        const char* what;
        size_t at;  // shape byte to change
        uint8_t value;
        const char* fault;
    };
    // Bytes 0 to 9 are the header and byte 11 is the high byte of the first row word. A start of 2
    // with two texels ends at 4, past width 3; nine rows run out of data at row 2.
    const Case cases[] = {
        {"negative width", 1, 0x80, "negative size"},
        {"facet index 10", 9, 10, "facet index"},
        {"second facet 12", 8, 12, "facet index"},
        {"row past the box", 11, 2, "leaves the shape's box"},
        {"too many rows", 2, 9, "cut off"},
    };
    for (const Case& c : cases) {
        // A new file for each case keeps an earlier fault from hiding the one under test.
        TileFile file;
        file.ShapeByte(c.at) = c.value;
        EXPECT_NE(file.Parse().find(c.fault), std::string::npos) << c.what << ": " << file.Parse();
    }
}

TEST(MapTilesReader, ChecksTheLengthAndOffsets) {
    {
        TileFile file;
        file.Bytes().resize(3);
        EXPECT_NE(file.Parse(), "");
    }
    {
        TileFile file;
        // One below the lower limit; the next block is one above the upper limit.
        StoreU32(file.Bytes().data(), 639);
        EXPECT_NE(file.Parse().find("outside 640"), std::string::npos);
    }
    {
        TileFile file;
        StoreU32(file.Bytes().data(), 886301);
        EXPECT_NE(file.Parse().find("outside 640"), std::string::npos);
    }
    {
        TileFile file;
        // The length word still says 664 while 663 bytes follow it.
        file.Bytes().pop_back();
        EXPECT_NE(file.Parse().find("ends before"), std::string::npos);
    }
    {
        TileFile file;
        // The last table entry is damaged, so the fault shows that decoding reached the final
        // shape.
        StoreU32(file.Bytes().data() + 4 + 4 * 159, 0xFFFFFFF0u);
        EXPECT_NE(file.Parse().find("shape 159"), std::string::npos);
    }
    {
        // A length word shorter than the file: the rest is not looked at.
        TileFile file;
        file.Bytes().push_back(0xEE);
        EXPECT_EQ(file.Parse(), "");
    }
}

TEST(MapTilesReader, SlopeBytesAboveNineteenUseShapeZero) {
    TileFile file;
    TileShapes shapes;
    ASSERT_EQ(ParseMapTiles(file.Bytes().data(), file.Bytes().size(), &shapes), "");
    // The marker width sits in one shape only, so reading 77 proves that the fallback stays within
    // zoom 3.
    shapes.shapes[2 * kShapesPerZoom].width = 77;  // zoom 3, shape 0
    InstallTileShapes(std::move(shapes));
    EXPECT_EQ(GetTileShape(3, 25).width, 77);
    EXPECT_EQ(GetTileShape(3, 0).width, 77);
    EXPECT_EQ(GetTileShape(3, 19).width, 3);
    // Empties the shared shapes, though MapTilesLoaded still answers true afterwards.
    InstallTileShapes(TileShapes{});
}

TEST(TexturePicture, CutsTexturesTablesAndMasks) {
    std::vector<uint8_t> picture(640 * 480, 0);
    auto at = [&](int x, int y) -> uint8_t& { return picture[static_cast<size_t>(y * 640 + x)]; };
    at(64 * 3 + 5, 7) = 91;                    // texture 3, texel (5, 7)
    at(64 * 1 + 2, 64 + 9) = 92;               // texture 9, texel (2, 9)
    at(200, 256 + 17) = 93;                    // shade table 17, colour 200
    // Column 171, row 422; the next line sets the same mask pixel in pattern 0, at column 11.
    at(8 + 40 * 4 + 3, 336 + 40 * 2 + 6) = 1;  // variant 2, pattern 4, (3, 6)
    at(8 + 40 * 0 + 3, 336 + 40 * 2 + 6) = 1;  // variant 2, pattern 0
    InstallTexturePicture(picture.data());
    EXPECT_EQ(GetTerrainTexture(3)[7 * 64 + 5], 91);
    EXPECT_EQ(GetTerrainTexture(9)[9 * 64 + 2], 92);
    EXPECT_EQ(GetShadeTable(17 * 4)[200], 93);
    // Pattern 4 is copied into bit 6.
    EXPECT_EQ(GetEdgeMask(2)[6 * 32 + 3], 0x01 | 0x10 | 0x40);
    // The same place in variant 1 stays clear, so the variants are not mixed up.
    EXPECT_EQ(GetEdgeMask(1)[6 * 32 + 3], 0);
    InstallTerrainTextures(nullptr);
    InstallShadeTables(nullptr);
    InstallEdgeMasks(nullptr);
}

}  // namespace
}  // namespace vantor
