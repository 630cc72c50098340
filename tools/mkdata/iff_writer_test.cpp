/*
 * Tests the row packer against hand-packed bytes and the picture writer against its file layout,
 * then decodes the results to get the input back. Synthetic images supply the cases: stripes that
 * mix runs and literals, and noise that cannot be compressed. When netpbm is installed, its reader
 * gives a second opinion that does not depend on the test decoder.
 */
#include "mkdata/iff_writer.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "mkdata/art_test_support.hpp"
#include "mkdata/test_support.hpp"

namespace vantor::mkdata {
namespace {

std::vector<uint8_t> Pack(const std::vector<uint8_t>& row) {
    std::vector<uint8_t> out;
    PackByteRun1Row(row, out);
    return out;
}

std::vector<uint8_t> Repeat(uint8_t value, size_t count) {
    return std::vector<uint8_t>(count, value);
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST(ByteRun1, HandPackedRows) {
    std::vector<uint8_t> distinct(129);
    for (size_t i = 0; i < distinct.size(); ++i)
        distinct[i] = static_cast<uint8_t>(i);
    // The control bytes follow from the run length: four equal bytes give 257 - 4 = 0xFD, and 130
    // split into 128 (0x81) and a pair (0xFF). The 129 distinct bytes need a second literal for
    // the last one. An empty row packs to nothing.
    const struct {
        std::vector<uint8_t> row;
        std::vector<uint8_t> packed;
    } cases[] = {
        {{}, {}},
        {{1, 2, 3}, {2, 1, 2, 3}},
        {{5, 5, 5, 5}, {0xFD, 5}},
        {{7, 7}, {0xFF, 7}},
        // A pair inside a literal stays literal; three equal bytes repeat.
        {{1, 7, 7, 2}, {3, 1, 7, 7, 2}},
        {{1, 2, 2, 2, 3}, {0, 1, 0xFE, 2, 0, 3}},
        // Runs are at most 128 bytes.
        {Repeat(9, 130), {0x81, 9, 0xFF, 9}},
        {distinct,
         Concat({{127}, std::vector<uint8_t>(distinct.begin(), distinct.begin() + 128), {0, 128}})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Pack(c.row), c.packed);
        // Unpacking starts at offset 0 and must yield as many bytes as the row had, which guards
        // against an error in the expected bytes.
        size_t at = 0;
        const std::vector<uint8_t> packed = Pack(c.row);
        EXPECT_EQ(UnpackByteRun1(packed, at, packed.size(), c.row.size()), c.row);
    }
}

TEST(ByteRun1, RoundTripsAWholeRow) {
    std::vector<uint8_t> row(640);
    // Blocks of 7 changing values alternate with 14 columns that are mostly constant, so literals
    // and repeats follow each other many times in the row.
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<uint8_t>((i / 7) % 3 == 0 ? i * 31 : i / 50);
    const std::vector<uint8_t> packed = Pack(row);
    size_t at = 0;
    EXPECT_EQ(UnpackByteRun1(packed, at, packed.size(), 640), row);
    // The decoder must have used up the packed bytes, so no stray control byte trails the row.
    EXPECT_EQ(at, packed.size());
}

Palette TestPalette() {
    // Red equals the index, so all 256 colours differ, and the three components follow different
    // rules, so swapped channels show up.
    Palette palette{};
    for (int i = 0; i < 256; ++i)
        palette[i] = Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                         static_cast<uint8_t>(i * 7)};
    return palette;
}

// One 16-pixel block in five counts up with x and packs as a literal; the others hold the row
// number and pack as repeats. The pattern shifts every 8 rows.
IndexedImage Stripes() {
    IndexedImage image(640, 480);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x)
            image.Set(x, y, static_cast<uint8_t>((x / 16 + y / 8) % 5 == 0 ? x & 0xFF : y & 0xFF));
    }
    return image;
}

TEST(PictureWriter, FileLayout) {
    Diagnostics diagnostics;
    const IndexedImage image = Stripes();
    const std::optional<std::vector<uint8_t>> file =
        EncodePicture(image, TestPalette(), "TEST.LBM", diagnostics);
    ASSERT_TRUE(file.has_value());
    const std::vector<uint8_t>& f = *file;
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "FORM");
    EXPECT_EQ(BigU32At(f, 4), f.size() - 8);
    EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 16), "PBM BMHD");
    // The chunk's length word and its 20 bytes. Big-endian, 640 is 2, 128 and 480 is 1, 224.
    const std::vector<uint8_t> header(f.begin() + 16, f.begin() + 40);
    const std::vector<uint8_t> expected_header = {0, 0, 0, 20, 2, 128, 1, 224, 0, 0,   0, 0,
                                                  8, 0, 1, 0,  0, 0,   5, 6,   2, 128, 1, 224};
    EXPECT_EQ(header, expected_header);
    EXPECT_EQ(std::string(f.begin() + 40, f.begin() + 44), "CMAP");
    EXPECT_EQ(BigU32At(f, 44), 768u);
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 48, f.begin() + 816), PaletteBytes(TestPalette()));
    EXPECT_EQ(std::string(f.begin() + 816, f.begin() + 820), "BODY");
    const uint32_t body = BigU32At(f, 820);
    // The body starts at 816 + 4 + 4 = 824, and the pad byte counts in the file size but not in
    // the chunk length.
    EXPECT_EQ(f.size(), 824 + body + body % 2);

    const std::optional<DecodedPicture> decoded = DecodePicture(f);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->pixels, image.Pixels());
    // Equal pixels alone would also pass for a body made of literals only.
    EXPECT_GT(decoded->repeat_runs, 0);
}

TEST(PictureWriter, RefusesWhatTheLoaderCannotTake) {
    Diagnostics wrong_size;
    EXPECT_FALSE(EncodePicture(IndexedImage(320, 200), TestPalette(), "SMALL.LBM", wrong_size));
    EXPECT_TRUE(wrong_size.Mentions("SMALL.LBM: a picture must be 640 x 480 pixels"));

    // No two neighbouring pixels equal: every row packs to 645 bytes, and
    // 480 of them exceed the loader's 307,200.
    IndexedImage noise(640, 480);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x)
            noise.Set(x, y, static_cast<uint8_t>(x % 2 == 0 ? 10 + y % 7 : 100 + y % 5));
    }
    Diagnostics too_big;
    EXPECT_FALSE(EncodePicture(noise, TestPalette(), "NOISE.LBM", too_big));
    EXPECT_TRUE(too_big.Mentions("NOISE.LBM: packed picture body of 309600 bytes"));
}

using NetpbmCheck = TempDirTest;

// The pictures are standard IFF: netpbm's reader, when installed, must see
// the same colours.
TEST_F(NetpbmCheck, IlbmtoppmReadsThePicture) {
    if (std::system("command -v ilbmtoppm >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "netpbm's ilbmtoppm is not installed";
    }
    Diagnostics diagnostics;
    const IndexedImage image = Stripes();
    const Palette palette = TestPalette();
    const std::optional<std::vector<uint8_t>> file =
        EncodePicture(image, palette, "TEST.LBM", diagnostics);
    ASSERT_TRUE(file.has_value());
    {
        // The inner scope closes the stream, so the bytes are on disk before the converter starts.
        std::ofstream out("test.lbm", std::ios::binary);
        out.write(reinterpret_cast<const char*>(file->data()),
                  static_cast<std::streamsize>(file->size()));
    }
    ASSERT_EQ(std::system("ilbmtoppm test.lbm > test.ppm 2>/dev/null"), 0);
    const std::vector<uint8_t> ppm = ReadBytes("test.ppm");
    const std::string header = "P6\n640 480\n255\n";
    // This bound keeps the three-byte reads in the loop below inside ppm.
    ASSERT_GE(ppm.size(), header.size() + 640 * 480 * 3);
    ASSERT_EQ(std::string(ppm.begin(), ppm.begin() + static_cast<ptrdiff_t>(header.size())),
              header);
    size_t at = header.size();
    // Counting mismatches gives one failure at the end instead of up to 307,200.
    int wrong = 0;
    for (const uint8_t c : image.Pixels()) {
        if (ppm[at] != palette[c].r || ppm[at + 1] != palette[c].g || ppm[at + 2] != palette[c].b)
            ++wrong;
        at += 3;
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace vantor::mkdata
