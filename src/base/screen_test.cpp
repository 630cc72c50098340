/*
 * Runs the screen layer through its public calls and then inspects what reached the frame buffer,
 * the DAC, the two palettes and the anomaly counter. The fixture starts the screen before each
 * case and stops it afterwards, so each case begins with a cleared screen and a filled surface
 * table. The anomaly counter is global and keeps running, which is why the cases save its value
 * first and compare differences. Where it matters, results are read through the platform layer as
 * well, so that an error in the screen's own read functions cannot hide one in its writes.
 */
#include "base/screen.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "base/data_library.hpp"
#include "base/drawing.hpp"
#include "base/guard.hpp"
#include "platform/test_directory_support.hpp"
#include "platform/video.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // SDL chooses its drivers from the environment when it starts, so these have to be set
        // before ScreenInit opens the window. The offscreen and dummy drivers let the cases run
        // without a display or a sound device.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("VANTOR_SCALE", "1", 1);
        dir_.emplace("vantor_screen_");
        ASSERT_EQ(ScreenInit(), 0);
    }
    void TearDown() override {
        ScreenShutdown();
        DataLibraryShutdown();
        // The directory is destroyed last, once the screen and the data library have been shut
        // down.
        dir_.reset();
    }

    // The DAC's 6-bit entry.
    static std::vector<uint8_t> Dac(int first, int count) {
        // Reads the platform's entries directly instead of calling ReadDac, which would return
        // them scaled back to 8 bits.
        std::vector<uint8_t> rgb(static_cast<size_t>(count) * 3);
        platform::ReadDacEntries(rgb.data(), first, count);
        return rgb;
    }
    // count entries whose components are base + entry * 4 (8-bit scale).
    static std::vector<uint8_t> Ramp(int count, int base) {
        // Entry 5 of a ramp with base 20 is {40, 41, 42}. Values wrap at 256, so in a 256-entry
        // ramp with base 0 entry 64 starts again at 0.
        std::vector<uint8_t> colours(static_cast<size_t>(count) * 3);
        for (int i = 0; i < count; ++i) {
            colours[i * 3] = static_cast<uint8_t>(base + i * 4);
            colours[i * 3 + 1] = static_cast<uint8_t>(base + i * 4 + 1);
            colours[i * 3 + 2] = static_cast<uint8_t>(base + i * 4 + 2);
        }
        return colours;
    }

    std::optional<TestDirectory> dir_;
};

TEST_F(ScreenTest, InitFillsTheSurfaceTableAndShutdownEmptiesIt) {
    EXPECT_EQ(TextScreenActive, 0);
    EXPECT_TRUE(ScreenInitialised());
    EXPECT_TRUE(platform::IsWindowOpen());
    DrawBuffer* screen = GetDrawBuffer(kScreenSurface);
    EXPECT_EQ(screen->pixels, platform::FrameBuffer());
    EXPECT_EQ(screen->extent, (Rect{0, 0, 640, 480}));
    EXPECT_EQ(screen->pitch, 640);
    for (int i : {kBackgroundSurface, kComposeSurface}) {
        DrawBuffer* surface = GetDrawBuffer(i);
        ASSERT_NE(surface->pixels, nullptr);
        EXPECT_EQ(surface->extent, (Rect{0, 0, 640, 480}));
        EXPECT_EQ(surface->width, 640);
        EXPECT_EQ(surface->height, 480);
        EXPECT_EQ(surface->pitch, 640);
    }
    // The cursor surfaces own memory from the start but cover nothing until someone gives them an
    // extent and a size.
    for (int i : {kCursorSaveSurface, kCursorComposeSurface}) {
        DrawBuffer* surface = GetDrawBuffer(i);
        EXPECT_NE(surface->pixels, nullptr);
        EXPECT_TRUE(IsRectEmpty(surface->extent));
        EXPECT_EQ(surface->width, 0);
    }
    // The screen starts black.
    for (int i = 0; i < 640 * 480; i += 997) {
        // A step of 997 moves one row down and 357 columns on, so the 309 samples spread over the
        // whole width instead of staying in one column.
        ASSERT_EQ(platform::FrameBuffer()[i], 0);
    }
    EXPECT_EQ(ScreenInit(), 0);  // a second start changes nothing

    ScreenShutdown();
    EXPECT_EQ(TextScreenActive, 1);
    EXPECT_FALSE(ScreenInitialised());
    EXPECT_FALSE(platform::IsWindowOpen());
    EXPECT_EQ(GetDrawBuffer(kComposeSurface)->pixels, nullptr);
    EXPECT_EQ(ScreenShutdown(), 0);  // a stop without a start is harmless

    // A new start works, and clears the screen again.
    platform::FrameBuffer()[1234] = 9;
    // The 9 was planted while the window was closed. Finding 0 there afterwards proves that the
    // new start clears the frame itself and does not just inherit a black one.
    ASSERT_EQ(ScreenInit(), 0);
    EXPECT_EQ(platform::FrameBuffer()[1234], 0);
    EXPECT_EQ(RestoreScreenMode(), 0);
}

TEST_F(ScreenTest, PixelAccess) {
    ScreenPutPixel(639, 479, 12);
    EXPECT_EQ(ScreenGetPixel(639, 479), 12);
    // Row 479, column 639 is byte 479 * 640 + 639 = 307199, the last one of the frame.
    EXPECT_EQ(platform::FrameBuffer()[640 * 480 - 1], 12);
    EXPECT_EQ(ScreenPutPixel(640, 0, 1), 1);  // off the frame: ignored
    EXPECT_EQ(ScreenGetPixel(-1, 0), 0);

    uint8_t row[8];
    // The 0xEE filling tells a 0 that was written from a byte that was left alone. The read starts
    // at column 636, so row[0..3] are columns 636..639 and row[4..7] lie past the right edge.
    std::memset(row, 0xEE, sizeof row);
    ScreenGetRow(row, 479, 636, 8);
    EXPECT_EQ(row[3], 12);
    EXPECT_EQ(row[4], 0);  // off the frame reads 0
    ScreenClear(7);
    EXPECT_EQ(ScreenGetPixel(0, 0), 7);
    EXPECT_EQ(ScreenGetPixel(639, 479), 7);
}

TEST_F(ScreenTest, PutRectCopiesTheClippedPart) {
    DrawBuffer* background = GetDrawBuffer(kBackgroundSurface);
    for (int i = 0; i < 640 * 480; ++i) {
        // The values run from 1 to 251 and so differ from the black screen. Since 640 is no
        // multiple of 251, a copy that is off by one row also shows up as a wrong value.
        background->pixels[i] = static_cast<uint8_t>(i % 251 + 1);
    }
    Rect clip{10, 20, 30, 25};
    EXPECT_EQ(ScreenPutRect(kBackgroundSurface, &clip), 0);
    EXPECT_EQ(ScreenGetPixel(10, 20), background->pixels[20 * 640 + 10]);
    EXPECT_EQ(ScreenGetPixel(29, 24), background->pixels[24 * 640 + 29]);
    // The right and bottom edges of a Rect are exclusive: column 30 and row 25 stay black.
    EXPECT_EQ(ScreenGetPixel(30, 24), 0);
    EXPECT_EQ(ScreenGetPixel(10, 25), 0);

    // A clip outside the screen draws nothing and answers 1.
    Rect away{700, 0, 800, 10};
    EXPECT_EQ(ScreenPutRect(kBackgroundSurface, &away), 1);
    EXPECT_EQ(ScreenGetPixel(639, 0), 0);

    // A surface covers its extent in screen coordinates.
    DrawBuffer* save = GetDrawBuffer(kCursorSaveSurface);
    // The surface is 15 x 15 but only its first 10 columns and 10 rows are on the screen. Screen
    // pixel (639, 479) is therefore column 9 of row 9 in the surface, byte 9 * 15 + 9 = 144.
    save->extent = Rect{630, 470, 640 + 5, 480 + 5};  // partly off the screen
    save->width = save->pitch = 15;
    save->height = 15;
    for (int i = 0; i < 225; ++i) {
        // 225 pixels fit the range of a byte, so every pixel has its own value and a shifted copy
        // is noticed.
        save->pixels[i] = static_cast<uint8_t>(i);
    }
    EXPECT_EQ(ScreenPutRect(kCursorSaveSurface, nullptr), 0);
    EXPECT_EQ(ScreenGetPixel(630, 470), 0);
    EXPECT_EQ(ScreenGetPixel(631, 470), 1);
    EXPECT_EQ(ScreenGetPixel(639, 479), 9 * 15 + 9);

    // And back: the screen into the surface.
    ScreenClear(3);
    EXPECT_EQ(ScreenGetRect(kCursorSaveSurface, nullptr), 0);
    EXPECT_EQ(save->pixels[0], 3);
    EXPECT_EQ(save->pixels[9 * 15 + 9], 3);
    EXPECT_EQ(save->pixels[10], 10);  // off the screen: untouched
    uint32_t anomalies = AnomalyCount;
    // An empty part returns 1 in both directions, but only the copy from the screen counts it as
    // an anomaly.
    EXPECT_EQ(ScreenGetRect(kCursorSaveSurface, &away), 1);
    EXPECT_EQ(AnomalyCount, anomalies + 1);
}

TEST_F(ScreenTest, RectCopiesKeepToTheSurfaceMemory) {
    // An extent larger than the surface's declared size: only width x
    // height pixels are touched.
    DrawBuffer* save = GetDrawBuffer(kCursorSaveSurface);
    save->extent = Rect{0, 0, 640, 480};
    save->width = save->pitch = 10;
    save->height = 10;
    std::memset(save->pixels, 5, 100);
    EXPECT_EQ(ScreenPutRect(kCursorSaveSurface, nullptr), 0);
    EXPECT_EQ(ScreenGetPixel(9, 9), 5);
    EXPECT_EQ(ScreenGetPixel(10, 9), 0);
    EXPECT_EQ(ScreenGetPixel(0, 10), 0);
    uint32_t anomalies = AnomalyCount;
    // Surface 0 is the screen itself and 5 is past the last surface; both are refused as a source,
    // with one anomaly each.
    EXPECT_EQ(ScreenPutRect(kScreenSurface, nullptr), 1);
    EXPECT_EQ(ScreenPutRect(5, nullptr), 1);
    EXPECT_EQ(AnomalyCount, anomalies + 2);
}

TEST_F(ScreenTest, PutBlockTakesWholeRows) {
    std::vector<uint8_t> block(640 * 3, 8);
    Rect rows{0, 100, 640, 103};
    EXPECT_EQ(ScreenPutBlock(block.data(), &rows), 0);
    EXPECT_EQ(ScreenGetPixel(0, 100), 8);
    EXPECT_EQ(ScreenGetPixel(639, 102), 8);
    EXPECT_EQ(ScreenGetPixel(0, 103), 0);
    uint32_t anomalies = AnomalyCount;
    Rect narrow{0, 200, 320, 201};
    // The refusal also returns 0, so the counter and the untouched pixel are the signs that
    // nothing was copied.
    EXPECT_EQ(ScreenPutBlock(block.data(), &narrow), 0);
    EXPECT_EQ(AnomalyCount, anomalies + 1);
    EXPECT_EQ(ScreenGetPixel(0, 200), 0);
    Rect empty{0, 300, 640, 300};
    EXPECT_EQ(ScreenPutBlock(block.data(), &empty), 1);
}

TEST_F(ScreenTest, WriteDacCutsAndCounts) {
    std::vector<uint8_t> colours = Ramp(10, 20);
    uint32_t anomalies = AnomalyCount;
    // Entries 250..259 are asked for and cut to 250..255, which leaves 6 entries or 18 bytes. The
    // hardware palette keeps their 8-bit values while the DAC holds them shifted right by 2: 20
    // becomes 5, and the last blue, 42, becomes 10.
    EXPECT_EQ(WriteDac(colours.data(), 250, 10), 0);
    EXPECT_EQ(AnomalyCount, anomalies + 1);
    EXPECT_EQ(std::memcmp(HardwarePalette() + 250 * 3, colours.data(), 18), 0);
    std::vector<uint8_t> dac = Dac(250, 6);
    EXPECT_EQ(dac[0], 20 >> 2);
    EXPECT_EQ(dac[17], (20 + 5 * 4 + 2) >> 2);

    std::vector<uint8_t> before = Dac(0, 256);
    // A range that is empty, or empty after clamping, returns 1, counts an anomaly and leaves the
    // DAC as it was.
    EXPECT_EQ(WriteDac(colours.data(), 256, 1), 1);
    EXPECT_EQ(WriteDac(colours.data(), 0, 0), 1);
    EXPECT_EQ(AnomalyCount, anomalies + 3);
    EXPECT_EQ(Dac(0, 256), before);

    // A negative first entry drops the entries before 0.
    EXPECT_EQ(WriteDac(colours.data(), -2, 4), 0);
    // Source entries 0 and 1 would land on -2 and -1 and are dropped. Source entry 2, which begins
    // at byte 6, becomes entry 0.
    EXPECT_EQ(HardwarePalette()[0], colours[6]);
    EXPECT_EQ(HardwarePalette()[5], colours[11]);
}

TEST_F(ScreenTest, ReadDacGivesEightBitValues) {
    std::vector<uint8_t> colours = Ramp(4, 0);
    colours[0] = 255;
    WriteDac(colours.data(), 10, 4);
    uint8_t out[12];
    // The low two bits are lost on the way through the DAC: 255 is stored as 63 and read as 252,
    // and the last blue, 14, is stored as 3 and read as 12.
    EXPECT_EQ(ReadDac(out, 10, 4), 0);
    EXPECT_EQ(out[0], 252);  // 63 x 4
    EXPECT_EQ(out[3], 4);
    EXPECT_EQ(out[11], 12);

    uint32_t anomalies = AnomalyCount;
    uint8_t tail[6];
    std::memset(tail, 0xEE, sizeof tail);
    ReadDac(tail, 255, 2);
    EXPECT_EQ(AnomalyCount, anomalies + 1);
    EXPECT_EQ(tail[3], 0);  // past the last entry: black

    uint8_t r = 0, g = 0, b = 0;
    // GetDacColour answers with the full 8-bit components. 255, 1 and 2 could not come back from
    // 6-bit entries.
    GetDacColour(10, &r, &g, &b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 1);
    EXPECT_EQ(b, 2);
}

TEST_F(ScreenTest, SetPaletteFillsOnlyTheShadow) {
    std::vector<uint8_t> colours = Ramp(256, 0);
    std::vector<uint8_t> dac = Dac(0, 256);
    EXPECT_EQ(GetPaletteStart(), 0);
    EXPECT_EQ(GetPaletteCount(), 256);
    EXPECT_EQ(SetPalette(colours.data(), GetPaletteStart(), GetPaletteCount()), 0);
    EXPECT_EQ(std::memcmp(ShadowPalette(), colours.data(), 768), 0);
    EXPECT_EQ(Dac(0, 256), dac);  // nothing shows yet

    // A null source means black. Entries 4 and 5 are bytes 12..17, so byte 18 must keep its old
    // value.
    SetPalette(nullptr, 4, 2);
    EXPECT_EQ(ShadowPalette()[12], 0);
    EXPECT_EQ(ShadowPalette()[17], 0);
    EXPECT_EQ(ShadowPalette()[18], colours[18]);
    uint32_t anomalies = AnomalyCount;
    SetPalette(colours.data(), 250, 10);
    SetPalette(colours.data(), 300, 1);
    EXPECT_EQ(AnomalyCount, anomalies + 2);
    // A cut range still reads its source from the beginning: entry 250 receives colours[0], not
    // the colour at index 250 of the source.
    EXPECT_EQ(ShadowPalette()[250 * 3], colours[0]);
}

TEST_F(ScreenTest, FadeEndsOnTheShadowPalette) {
    std::vector<uint8_t> colours = Ramp(256, 0);
    for (int i = 0; i < 768; ++i) {
        colours[i] = static_cast<uint8_t>(255 - i % 256);
    }
    SetPalette(colours.data(), 0, 256);
    EXPECT_EQ(FadePalette(0), 0);
    EXPECT_EQ(std::memcmp(HardwarePalette(), colours.data(), 768), 0);
    EXPECT_EQ(Dac(0, 1)[0], 255 >> 2);

    // From there back to black over a short time.
    SetPalette(nullptr, 0, 256);
    // The case checks the end state alone: however many steps the fade took, both the hardware
    // palette and the DAC must match the shadow palette exactly.
    EXPECT_EQ(FadePalette(120), 0);
    std::vector<uint8_t> black(768, 0);
    EXPECT_EQ(std::memcmp(HardwarePalette(), black.data(), 768), 0);
    EXPECT_EQ(Dac(0, 256), std::vector<uint8_t>(768, 0));
}

TEST_F(ScreenTest, CyclingRotatesSixEntries) {
    std::vector<uint8_t> colours = Ramp(6, 8);
    // Neighbouring entries differ by 4, which is one step in 6 bits. The DAC values run from 2 to
    // 7, so all six entries can still be told apart.
    WriteDac(colours.data(), 240, 6);
    std::vector<uint8_t> start = Dac(240, 6);
    CyclePalette(240, 6);
    std::vector<uint8_t> once = Dac(240, 6);
    // Every colour moves one entry up; the top one wraps to the bottom.
    for (int k = 0; k < 6; ++k) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(once[((k + 1) % 6) * 3 + c], start[k * 3 + c]);
        }
    }
    // Together with the rotation above this makes six, which brings each colour back to where it
    // began.
    for (int i = 0; i < 5; ++i) {
        CyclePalette(240, 6);
    }
    EXPECT_EQ(Dac(240, 6), start);
    uint32_t anomalies = AnomalyCount;
    CyclePalette(240, 5);
    EXPECT_EQ(AnomalyCount, anomalies + 1);
    EXPECT_EQ(Dac(240, 6), start);
}

TEST_F(ScreenTest, FindNearestColourSearchesTheArtEntries) {
    std::vector<uint8_t> colours(768, 0);
    auto set = [&](int i, uint8_t r, uint8_t g, uint8_t b) {
        colours[i * 3] = r;
        colours[i * 3 + 1] = g;
        colours[i * 3 + 2] = b;
    };
    for (int i = 0; i < 256; ++i) {
        set(i, 250, 250, 250);  // far from everything asked below
    }
    set(3, 10, 20, 30);    // exact, but a system entry
    set(245, 10, 20, 30);  // exact, but a cycling entry
    set(40, 12, 20, 30);
    set(41, 10, 22, 30);  // as close as 40: the lower index wins
    set(60, 100, 0, 0);
    // The search uses the hardware palette, so edits to the local array have no effect until they
    // are sent to the DAC.
    WriteDac(colours.data(), 0, 256);
    EXPECT_EQ(FindNearestColour(10, 20, 30), 40);
    EXPECT_EQ(FindNearestColour(100, 0, 0), 60);
    // (0, 0, 0) is within brightness of 40 and 41 only.
    EXPECT_EQ(FindNearestColour(0, 0, 0), 40);
    // Nothing close in brightness: the closest entry answers.
    set(40, 200, 200, 200);
    set(41, 200, 200, 200);
    set(60, 200, 200, 200);
    WriteDac(colours.data(), 0, 256);
    int nearest = FindNearestColour(0, 0, 0);
    EXPECT_GE(nearest, 16);
    EXPECT_LE(nearest, 239);
    // Three entries now tie at 200, so the colour found is checked and not its index. The other
    // art entries are at 250 and further away.
    EXPECT_EQ(colours[nearest * 3], 200);
}

TEST_F(ScreenTest, NearestColourReadsTheTable) {
    std::vector<uint8_t> table(32768);
    for (size_t i = 0; i < table.size(); ++i) {
        table[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    {
        // The enclosing block closes the stream, so the whole table is on disk before the first
        // lookup loads it.
        std::ofstream out("nearest.DAT", std::ios::binary);  // any case
        out.write(reinterpret_cast<const char*>(table.data()),
                  static_cast<std::streamsize>(table.size()));
    }
    EXPECT_EQ(NearestColour(0, 0, 0), table[0]);
    EXPECT_EQ(NearestColour(255, 255, 255), table[32767]);
    // Each component is divided by 8 and gives 5 bits of the index: (8, 16, 31) becomes 1, 2, 3
    // and so entry 1024 + 64 + 3 = 1091.
    EXPECT_EQ(NearestColour(8, 16, 31), table[1 * 1024 + 2 * 32 + 3]);
    // Components are clamped to 0..255 first: 300 counts as 255 and gives 31, and -5 counts as 0.
    EXPECT_EQ(NearestColour(300, -5, 0), table[31 * 1024]);
    // Loaded once: the file may go.
    fs::remove("nearest.DAT");
    EXPECT_EQ(NearestColour(8, 16, 31), table[1 * 1024 + 2 * 32 + 3]);
    EXPECT_EQ(LoadNearestTable(), 0);
}

}  // namespace
}  // namespace vantor
