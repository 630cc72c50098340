/*
 * Builds IFF pictures byte by byte in memory, writes them to disk, loads them with LoadImage and
 * compares the resulting surface and palette bytes with the source. The byte helpers nest: PackRow
 * feeds PackImage, whose output goes into Chunk, and the chunks go into Form, so a test can spoil
 * one layer and keep the others valid. The fixture opens a fresh screen and directory for each
 * test and tells the loader's own anomalies from those of opening the file. Surfaces are usually
 * filled with a marker value first, so that untouched pixels can be recognised. The last test
 * checks the same pixels against an independent decoder.
 */
#include "base/picture.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/data_library.hpp"
#include "base/debug.hpp"
#include "base/drawing.hpp"
#include "base/guard.hpp"
#include "base/screen.hpp"
#include "platform/test_directory_support.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

using Bytes = std::string;
using Image = std::vector<uint8_t>;  // rows of 640 pixels

// Most significant byte first, as IFF wants: the shift falls from 24 to 0, so 0x01020304 becomes
// 01 02 03 04 whatever the byte order of the host.
Bytes Be32(uint32_t value) {
    Bytes out(4, '\0');
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<char>(value >> (24 - 8 * i));
    }
    return out;
}

Bytes Be16(uint16_t value) {
    return Bytes{static_cast<char>(value >> 8), static_cast<char>(value & 255)};
}

// A chunk with its pad byte when the length is odd.
Bytes Chunk(const char* tag, const Bytes& data) {
    // The stored length counts the data alone, not the pad: "odd" is written with length 3 but
    // takes 4 bytes after its header. A reader must skip the pad itself to find the next tag.
    Bytes out = Bytes(tag, 4) + Be32(static_cast<uint32_t>(data.size())) + data;
    if (data.size() % 2 != 0) {
        out += '\0';
    }
    return out;
}

// The FORM length covers the 4-byte type as well as the chunks, hence the 4 added. Chunks may also
// be raw text rather than Chunk output, which is how tests write cut headers and false lengths.
Bytes Form(const char* type, const Bytes& chunks) {
    return "FORM" + Be32(static_cast<uint32_t>(4 + chunks.size())) + Bytes(type, 4) + chunks;
}

// The fields add up to 20 bytes: four 16-bit values, four single bytes, a 16-bit value, two single
// bytes and two more 16-bit values. The length is even, so Chunk adds no pad.
Bytes Bmhd(uint16_t width, uint16_t height) {
    Bytes data = Be16(width) + Be16(height) + Be16(0) + Be16(0);
    data += Bytes{8, 0, 1, 0};  // planes, masking, ByteRun1, pad
    data += Be16(0) + Bytes{1, 1} + Be16(width) + Be16(height);
    return Chunk("BMHD", data);
}

Bytes Cmap(const Image& palette) {
    return Chunk("CMAP", Bytes(palette.begin(), palette.end()));
}

// ByteRun1: repeat runs for three or more equal bytes, literal runs
// otherwise, neither longer than 128.
Bytes PackRow(const uint8_t* row, int count) {
    Bytes out;
    int i = 0;
    while (i < count) {
        int same = 1;
        // Looks no further than 128 equal bytes or the end of the row, so a longer stretch is
        // split: 200 equal bytes give runs of 128 and 72.
        while (i + same < count && same < 128 && row[i + same] == row[i]) {
            ++same;
        }
        if (same >= 3) {
            // A repeat of n is stored as 1 - n in a signed byte: 3 gives -2 (0xFE) and 128 gives
            // -127 (0x81). The value -128 is never produced, as it is the no-op control.
            out += static_cast<char>(1 - same);
            out += static_cast<char>(row[i]);
            i += same;
            continue;
        }
        int start = i;
        while (i < count && i - start < 128) {
            // Ends the literal where three equal bytes begin, leaving them to the repeat branch.
            // This cannot happen at start itself, because same would have been 3 or more there, so
            // a literal holds at least one byte and the outer loop moves on.
            if (i + 2 < count && row[i] == row[i + 1] && row[i] == row[i + 2]) {
                break;
            }
            ++i;
        }
        // A literal of n bytes is stored as n - 1, so 1 to 128 bytes give controls 0 to 127.
        out += static_cast<char>(i - start - 1);
        out.append(reinterpret_cast<const char*>(row + start), i - start);
    }
    return out;
}

Bytes PackImage(const Image& image, int rows) {
    Bytes body;
    for (int y = 0; y < rows; ++y) {
        // Each row is packed on its own, so no run crosses a row end and tests can join or cut
        // bodies row by row.
        body += PackRow(&image[y * 640], 640);
    }
    return body;
}

// A picture with stripes, gradients and noise, so both run kinds appear.
Image TestImage() {
    Image image(640 * 480);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            // The left half of a row is one value, y / 8, which packs into three repeat runs; the
            // right half changes from pixel to pixel and comes out mainly as literals.
            uint8_t value = static_cast<uint8_t>(y / 8);
            if (x >= 320) {
                value = static_cast<uint8_t>((x * 7 + y * 13) ^ (x >> 3));
            }
            image[y * 640 + x] = value;
        }
    }
    return image;
}

Image TestPalette() {
    Image palette(768);
    for (int i = 0; i < 768; ++i) {
        // Wraps at 256. The bytes that tests later expect to be 0 are non-zero here: byte 3 is 16,
        // byte 9 is 46 and byte 767 is 252.
        palette[i] = static_cast<uint8_t>(i * 5 + 1);
    }
    return palette;
}

class PictureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The environment has to be set before ScreenInit runs; the two SDL drivers let the tests
        // run without a display or sound device.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("VANTOR_SCALE", "1", 1);
        dir_.emplace("vantor_picture_");
        ASSERT_EQ(ScreenInit(), 0);
    }
    void TearDown() override {
        ScreenShutdown();
        DataLibraryShutdown();
        // Released last, so the directory outlives the screen and the data library.
        dir_.reset();
    }

    // Replaces a file of the same name, so a loop can reuse one name. The stream closes on return,
    // which puts the bytes on disk before the loader opens the file.
    static void Put(const char* name, const Bytes& bytes) {
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    static uint8_t* Pixels(int buffer) { return GetDrawBuffer(buffer)->pixels; }
    // LoadImage, with the anomalies it counts itself in *own (opening a loose
    // file is counted by the data library; that share is left out).
    static int Load(int target, const char* name, int keep_palette, uint32_t* own) {
        uint32_t before = AnomalyCount;
        // A trial open and close measures what opening this file costs in anomalies. If that is 1
        // and LoadImage then raises the counter by 2, *own becomes 1. The sum holds as long as
        // LoadImage opens the file once and at the same cost.
        CloseStream(OpenStream(name, "rb", kDefaultStreamBuffer, 1));
        uint32_t opening = AnomalyCount - before;
        before = AnomalyCount;
        int result = LoadImage(target, name, keep_palette);
        *own = AnomalyCount - before - opening;
        return result;
    }
    static bool SurfaceIs(int buffer, const Image& image) {
        return std::memcmp(Pixels(buffer), image.data(), 640 * 480) == 0;
    }

    // Optional so that SetUp and TearDown decide when the directory is made and removed, not the
    // fixture's constructor and destructor.
    std::optional<TestDirectory> dir_;
};

TEST_F(PictureTest, PbmLoadsRowsAndPalette) {
    uint32_t own = 0;
    Image image = TestImage();
    Image palette = TestPalette();
    Put("TITLE.LBM",
        Form("PBM ", Bmhd(640, 480) + Cmap(palette) + Chunk("BODY", PackImage(image, 480))));
    // The file was written as TITLE.LBM, so this also shows that the name is found whatever its
    // case.
    EXPECT_EQ(Load(kBackgroundSurface, "title.lbm", 0, &own), kImageLoaded);
    EXPECT_EQ(own, 0u);
    EXPECT_TRUE(SurfaceIs(kBackgroundSurface, image));
    EXPECT_EQ(std::memcmp(ShadowPalette(), palette.data(), 768), 0);
    // Only the shadow: the display shows the colours after a fade.
    EXPECT_EQ(HardwarePalette()[3], 0);

    // Into the other surface, leaving the palette alone.
    SetPalette(nullptr, 0, 256);
    EXPECT_EQ(LoadImage(kComposeSurface, "TITLE.LBM", 1), kImageLoaded);
    EXPECT_TRUE(SurfaceIs(kComposeSurface, image));
    // The file's colour map has 16 at this byte, so 0 proves that keep_palette held it back.
    EXPECT_EQ(ShadowPalette()[3], 0);
}

TEST_F(PictureTest, HeaderSizesDoNotChangeTheRowWidth) {
    Image image = TestImage();
    // The header claims 320 by 200, but the body holds 200 rows of 640; a loader that trusted the
    // header would put the rows in the wrong places.
    Put("SMALL.LBM", Form("PBM ", Bmhd(320, 200) + Chunk("BODY", PackImage(image, 200))));
    ClearBuffer(kBackgroundSurface, 0xAA);
    EXPECT_EQ(LoadImage(kBackgroundSurface, "SMALL.LBM", 1), kImageLoaded);
    EXPECT_EQ(std::memcmp(Pixels(kBackgroundSurface), image.data(), 640 * 200), 0);
    EXPECT_EQ(Pixels(kBackgroundSurface)[640 * 200], 0xAA);  // rows below keep theirs
}

TEST_F(PictureTest, IlbmPlanesMakePixels) {
    // Plane 0 bytes 0x80, the rest 0: pixels 0, 8, 16, ... get colour 1.
    // Second row: plane 7 all set and plane 2 0x0F: 128 everywhere, +4 on
    // the last four pixels of every eight.
    Bytes body;
    // An ILBM row is eight planes of 80 bytes, one after the other, so plane p starts at byte 80 *
    // p: plane 2 at 160 and plane 7 at 560.
    Bytes row1(640, '\0');
    std::fill(row1.begin(), row1.begin() + 80, '\x80');
    Bytes row2(640, '\0');
    std::fill(row2.begin() + 160, row2.begin() + 240, '\x0F');
    std::fill(row2.begin() + 560, row2.end(), '\xFF');
    body += PackRow(reinterpret_cast<const uint8_t*>(row1.data()), 640);
    body += PackRow(reinterpret_cast<const uint8_t*>(row2.data()), 640);
    Put("PLANES.LBM", Form("ILBM", Bmhd(640, 2) + Chunk("BODY", body)));
    EXPECT_EQ(LoadImage(kComposeSurface, "PLANES.LBM", 1), kImageLoaded);
    for (int x = 0; x < 640; ++x) {
        EXPECT_EQ(Pixels(kComposeSurface)[x], x % 8 == 0 ? 1 : 0) << x;
        // The highest bit of a plane byte is the leftmost pixel, so 0x0F reaches pixels 4 to 7 of
        // each eight: 128 from plane 7 plus 4 from plane 2 makes 132.
        EXPECT_EQ(Pixels(kComposeSurface)[640 + x], x % 8 >= 4 ? 132 : 128) << x;
    }
}

TEST_F(PictureTest, RunsOfEveryKind) {
    uint32_t own = 0;
    // A literal run of 2, the no-op control -128, a repeat of 128, then
    // repeats and literals to the end of the row.
    Bytes row;
    row += Bytes{1, 10, 11};
    row += '\x80';
    row += Bytes{'\x81', 12};  // 128 x 12
    row += '\x80';
    for (int i = 0; i < 3; ++i) {
        row += Bytes{'\x81', static_cast<char>(13 + i)};  // 3 x 128
    }
    row += Bytes{'\x87', 20};  // 122 x 20
    row += Bytes{3, 1, 2, 3, 4};
    // The runs add up to exactly one row, 2 + 128 + 3 * 128 + 122 + 4 = 640, so the second copy
    // must start at pixel 0 of row 1. The pixels checked below lie at the edges of the runs.
    Put("RUNS.LBM", Form("PBM ", Chunk("BODY", row + row)));
    EXPECT_EQ(Load(kBackgroundSurface, "RUNS.LBM", 1, &own), kImageLoaded);
    EXPECT_EQ(own, 0u);
    for (int y = 0; y < 2; ++y) {
        const uint8_t* p = Pixels(kBackgroundSurface) + y * 640;
        EXPECT_EQ(p[0], 10);
        EXPECT_EQ(p[1], 11);
        EXPECT_EQ(p[2], 12);
        EXPECT_EQ(p[129], 12);
        EXPECT_EQ(p[130], 13);
        EXPECT_EQ(p[513], 15);
        EXPECT_EQ(p[514], 20);
        EXPECT_EQ(p[635], 20);
        EXPECT_EQ(p[636], 1);
        EXPECT_EQ(p[639], 4);
    }
}

TEST_F(PictureTest, RunPastTheRowEndIsDropped) {
    uint32_t own = 0;
    // 512 + 10 pixels, then a run of 128 that reaches 650: its last 10 bytes
    // belong to no row; they are dropped and the next row starts clean.
    Bytes row;
    for (int i = 0; i < 4; ++i) {
        row += Bytes{'\x81', 1};
    }
    row += Bytes{'\xF7', 2};  // 10 x 2
    row += Bytes{'\x81', 3};  // 128 x 3
    // The temporary image lives until the end of this statement, which is enough because PackRow
    // returns its own copy.
    Bytes next = PackRow(TestImage().data() + 640 * 100, 640);
    Put("OVER.LBM", Form("PBM ", Chunk("BODY", row + next)));
    EXPECT_EQ(Load(kBackgroundSurface, "OVER.LBM", 1, &own), kImageLoaded);
    // The whole overrun counts once, not once for each dropped byte.
    EXPECT_EQ(own, 1u);
    const uint8_t* p = Pixels(kBackgroundSurface);
    EXPECT_EQ(p[511], 1);
    EXPECT_EQ(p[512], 2);
    // Row 0 ends with 118 of the 128 threes, pixels 522 to 639.
    EXPECT_EQ(p[522], 3);
    EXPECT_EQ(p[639], 3);
    EXPECT_EQ(std::memcmp(p + 640, TestImage().data() + 640 * 100, 640), 0);
}

TEST_F(PictureTest, ScratchSurfaceHoldsTheBody) {
    Image image = TestImage();
    Bytes body = PackImage(image, 480);
    Put("TITLE.LBM", Form("PBM ", Chunk("BODY", body)));
    ClearBuffer(kComposeSurface, 0x55);
    EXPECT_EQ(LoadImage(kBackgroundSurface, "TITLE.LBM", 1), kImageLoaded);
    // The scratch surface keeps the body still packed, from its first byte on, which is why the
    // comparison is with body and not with image.
    EXPECT_EQ(std::memcmp(Pixels(kComposeSurface), body.data(), body.size()), 0);
    ClearBuffer(kBackgroundSurface, 0x55);
    EXPECT_EQ(LoadImage(kComposeSurface, "TITLE.LBM", 1), kImageLoaded);
    EXPECT_EQ(std::memcmp(Pixels(kBackgroundSurface), body.data(), body.size()), 0);
}

// The game's own screenshot layout: five literal runs of 128 a row, 309,600
// bytes of body, more than a surface holds.
Bytes ScreenshotBody(const Image& image) {
    Bytes body;
    for (int y = 0; y < 480; ++y) {
        for (int run = 0; run < 5; ++run) {
            // Control 0x7F announces 128 literal bytes, so a row takes 5 * 129 = 645 bytes and 480
            // rows take 309,600, against the 307,200 of a surface.
            body += '\x7F';
            body.append(reinterpret_cast<const char*>(&image[y * 640 + run * 128]), 128);
        }
    }
    return body;
}

TEST_F(PictureTest, ScreenshotSizedBodiesAreDecodedFromTheFile) {
    uint32_t own = 0;
    Image image = TestImage();
    Bytes body = ScreenshotBody(image);
    ASSERT_EQ(body.size(), 309600u);
    Put("SCREEN01.LBM", Form("PBM ", Bmhd(640, 480) + Cmap(TestPalette()) + Chunk("BODY", body)));
    ClearBuffer(kComposeSurface, 0x55);
    EXPECT_EQ(Load(kBackgroundSurface, "SCREEN01.LBM", 0, &own), kImageLoaded);
    EXPECT_EQ(own, 0u);
    EXPECT_TRUE(SurfaceIs(kBackgroundSurface, image));
    EXPECT_EQ(Pixels(kComposeSurface)[0], 0x55);  // not needed as scratch
    EXPECT_EQ(Pixels(kComposeSurface)[640 * 480 - 1], 0x55);
}

TEST_F(PictureTest, DecodingStopsAtRow480AndAtTheBodyEnd) {
    uint32_t own = 0;
    Image tall(640 * 490);
    for (size_t i = 0; i < tall.size(); ++i) {
        tall[i] = static_cast<uint8_t>(i / 640);
    }
    Bytes body;
    for (int y = 0; y < 490; ++y) {
        body += PackRow(&tall[y * 640], 640);
    }
    // A chunk after the body must not be read as pixels either.
    Put("TALL.LBM", Form("PBM ", Chunk("BODY", body) + Chunk("ANNO", "after")));
    EXPECT_EQ(Load(kBackgroundSurface, "TALL.LBM", 1, &own), kImageLoaded);
    EXPECT_EQ(own, 1u);  // the rows left over
    // Each row is filled with its own number modulo 256, so the last row shown must hold 223; a
    // decoder that ran on by one row would be writing 224.
    EXPECT_EQ(Pixels(kBackgroundSurface)[640 * 479], 479 & 255);

    // A body cut inside a row: the rest of that row is 0, later rows untouched.
    Image image = TestImage();
    Bytes cut = PackImage(image, 3);
    // The third row ends in literals, so losing 40 bytes cuts into that row alone. Its last pixel
    // would be 220 if whole, which makes the 0 expected below meaningful.
    cut.resize(cut.size() - 40);
    Put("CUT.LBM", Form("PBM ", Chunk("BODY", cut)));
    ClearBuffer(kBackgroundSurface, 0xAA);
    EXPECT_EQ(Load(kBackgroundSurface, "CUT.LBM", 1, &own), kImageLoaded);
    EXPECT_EQ(own, 1u);
    EXPECT_EQ(std::memcmp(Pixels(kBackgroundSurface), image.data(), 640 * 2), 0);
    EXPECT_EQ(Pixels(kBackgroundSurface)[640 * 3 - 1], 0);
    EXPECT_EQ(Pixels(kBackgroundSurface)[640 * 3], 0xAA);
}

TEST_F(PictureTest, LengthsAreHeldToTheFile) {
    uint32_t own = 0;
    Image image = TestImage();
    Bytes body = PackImage(image, 4);
    // A body claiming far more than the file holds.
    Put("LONG.LBM", Form("PBM ", "BODY" + Be32(0xFFFFFFF0u) + body));
    // The false length is cut down to what the file holds, so the four real rows still load and
    // the picture is not refused.
    EXPECT_EQ(Load(kBackgroundSurface, "LONG.LBM", 1, &own), kImageLoaded);
    EXPECT_GT(own, 0u);
    EXPECT_EQ(std::memcmp(Pixels(kBackgroundSurface), image.data(), 640 * 4), 0);

    // A skipped chunk whose length runs past the end, and a colour map that
    // does: no body is found.
    Put("SKIP.LBM", Form("PBM ", "ANNO" + Be32(0x80000000u) + "xx"));
    EXPECT_EQ(LoadImage(kBackgroundSurface, "SKIP.LBM", 1), kImageNoBody);
    Put("CMAP.LBM", Form("PBM ", "CMAP" + Be32(0xFFFFFFFFu) + Bytes(30, '\x11')));
    EXPECT_EQ(LoadImage(kBackgroundSurface, "CMAP.LBM", 0), kImageNoBody);
    // The colours are installed as the map is read, before the search for a body fails, so a
    // refused picture can still change the shadow palette. The 30 bytes present are used and the
    // rest become 0.
    EXPECT_EQ(ShadowPalette()[29], 0x11);
    EXPECT_EQ(ShadowPalette()[30], 0);
}

TEST_F(PictureTest, OddChunksArePaddedAndShortMapsLeaveBlack) {
    Image image = TestImage();
    Image palette(9);  // three entries: an odd length, padded
    for (int i = 0; i < 9; ++i) {
        palette[i] = static_cast<uint8_t>(200 + i);
    }
    // Fills all 256 entries first; otherwise the zeros expected after the short map could simply
    // be left over from before.
    SetPalette(TestPalette().data(), 0, 256);
    Put("ODD.LBM",
        Form("PBM ", Chunk("ANNO", "odd") + Cmap(palette) + Chunk("BODY", PackImage(image, 480))));
    EXPECT_EQ(LoadImage(kBackgroundSurface, "ODD.LBM", 0), kImageLoaded);
    EXPECT_TRUE(SurfaceIs(kBackgroundSurface, image));
    EXPECT_EQ(ShadowPalette()[8], 208);
    EXPECT_EQ(ShadowPalette()[9], 0);
    EXPECT_EQ(ShadowPalette()[767], 0);
}

TEST_F(PictureTest, MalformedPicturesAreRefusedWithTheirCode) {
    uint32_t own = 0;
    struct Case {
        const char* what;
        Bytes file;
        int result;
    };
    // One valid row, so the cases that use it can be refused only for what stands before the body.
    const Bytes body = Chunk("BODY", PackImage(TestImage(), 1));
    const Case cases[] = {
        {"empty file", "", kImageNoHeader},
        {"short header", "FORM\x00\x00", kImageNoHeader},
        {"not a FORM", "LIST" + Be32(12) + "PBM " + body, kImageNotForm},
        {"other form type", Form("8SVX", body), kImageBadType},
        {"no form type", "FORM" + Be32(0), kImageBadType},
        {"no body", Form("PBM ", Bmhd(640, 480)), kImageNoBody},
        {"chunk header cut", Form("PBM ", Bmhd(640, 480) + "BO"), kImageNoBody},
        {"empty body", Form("PBM ", Chunk("BODY", "")), kImageBadBody},
        {"only no-op controls", Form("PBM ", Chunk("BODY", Bytes(50, '\x80'))), kImageBadBody},
    };
    for (const Case& test : cases) {
        Put("BAD.LBM", test.file);
        ClearBuffer(kBackgroundSurface, 0xAA);
        EXPECT_EQ(Load(kBackgroundSurface, "BAD.LBM", 0, &own), test.result) << test.what;
        EXPECT_GE(own, 1u) << test.what;
        // The marker survives in each case, so a refused picture leaves the first pixel of the
        // target alone.
        EXPECT_EQ(Pixels(kBackgroundSurface)[0], 0xAA) << test.what;
    }
    Put("GOOD.LBM", Form("PBM ", body));
    for (int target : {0, 3, 4, -1, 5}) {
        uint32_t anomalies = AnomalyCount;
        EXPECT_EQ(LoadImage(target, "GOOD.LBM", 0), kImageBadTarget) << target;
        // Opening a loose file counts an anomaly too, so a rise of exactly one means that the
        // target was checked before the file.
        EXPECT_EQ(AnomalyCount, anomalies + 1);  // nothing opened
    }
}

// One line of the debug log per picture refused or repaired, naming it.
TEST_F(PictureTest, RefusedAndRepairedPicturesAreNamedInTheDebugLog) {
    // Set before DebugInit so that the log goes to a file, and removed again below so that later
    // tests do not inherit it.
    setenv("TWDEBUG", "FILE", 1);
    ASSERT_EQ(DebugInit(), 0);
    const Bytes body = PackImage(TestImage(), 4);
    Put("LIST.LBM", "LIST" + Be32(12) + "PBM " + Chunk("BODY", body));
    Put("LONG.LBM", Form("PBM ", "BODY" + Be32(0xFFFFFFF0u) + body));
    Put("GOOD.LBM", Form("PBM ", Chunk("BODY", PackImage(TestImage(), 480))));
    EXPECT_EQ(LoadImage(kBackgroundSurface, "LIST.LBM", 1), kImageNotForm);
    EXPECT_EQ(LoadImage(kBackgroundSurface, "LONG.LBM", 1), kImageLoaded);
    EXPECT_EQ(LoadImage(kBackgroundSurface, "GOOD.LBM", 1), kImageLoaded);
    DebugShutdown();
    unsetenv("TWDEBUG");
    std::ifstream in("v6.dbg");
    std::stringstream log;
    log << in.rdbuf();
    // The line breaks on both sides make this match a whole log line, not a part of a longer one.
    EXPECT_NE(log.str().find("\nLIST.LBM: not a FORM file\n"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("\nLONG.LBM: a chunk runs past the end of the file\n"),
              std::string::npos)
        << log.str();
    EXPECT_EQ(log.str().find("GOOD.LBM"), std::string::npos) << log.str();
}

TEST_F(PictureTest, ChunkHeaders) {
    // Twelve bytes: one full header of 8, then 4 that look like a tag but have no length after
    // them. The four different length bytes would expose a wrong byte order.
    Put("CHUNKS.BIN", "CMAP" + Be32(0x01020304u) + "BODY");
    DataStream* stream = OpenStream("CHUNKS.BIN", "rb", 4096, 0);
    ASSERT_NE(stream, nullptr);
    char tag[4];
    uint32_t length = 0;
    EXPECT_EQ(ReadChunkHeader(stream, tag, &length), 0);
    EXPECT_EQ(std::string(tag, 4), "CMAP");
    EXPECT_EQ(length, 0x01020304u);
    EXPECT_NE(ReadChunkHeader(stream, tag, &length), 0);  // only 4 bytes left
    CloseStream(stream);
}

// Reads a binary PPM (P6, maxval 255).
bool ReadPpm(const fs::path& path, int* width, int* height, std::vector<uint8_t>* rgb) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> *width >> *height >> maxval;
    // Exactly one whitespace byte separates maxval from the pixels. Skipping more could swallow
    // pixel bytes that happen to look like whitespace.
    in.get();
    if (!in || magic != "P6" || maxval != 255) {
        return false;
    }
    rgb->resize(static_cast<size_t>(*width) * *height * 3);
    in.read(reinterpret_cast<char*>(rgb->data()), static_cast<std::streamsize>(rgb->size()));
    // A file shorter than the header promises makes the read fail, so the result is false and not
    // a partly filled picture.
    return static_cast<bool>(in);
}

TEST_F(PictureTest, NetpbmReadsTheSamePixels) {
    // The shell returns non-zero when the tool is not found, and the test is then skipped, not
    // failed.
    if (std::system("command -v ilbmtoppm >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "ilbmtoppm is not installed";
    }
    Image image = TestImage();
    Image palette = TestPalette();
    Put("TITLE.LBM",
        Form("PBM ", Bmhd(640, 480) + Cmap(palette) + Chunk("BODY", PackImage(image, 480))));
    ASSERT_EQ(std::system("ilbmtoppm TITLE.LBM > title.ppm 2>/dev/null"), 0);
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(ReadPpm("title.ppm", &width, &height, &rgb));
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    ASSERT_EQ(LoadImage(kBackgroundSurface, "TITLE.LBM", 0), kImageLoaded);
    int differences = 0;
    for (int i = 0; i < 640 * 480; ++i) {
        // The PPM holds colours, not palette indices, so each pixel is looked up first: index 10
        // takes palette bytes 30 to 32.
        const uint8_t* colour = ShadowPalette() + Pixels(kBackgroundSurface)[i] * 3;
        // Adds 1 for each pixel that differs, so a mismatch is reported as one total and not as up
        // to 307,200 separate failures.
        differences += std::memcmp(colour, &rgb[i * 3], 3) != 0;
    }
    EXPECT_EQ(differences, 0);
}

}  // namespace
}  // namespace vantor
