#include "platform/video.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace vantor::platform {

// Defined in video.cpp for these tests.
uint8_t ExpandDacComponent(uint8_t value);
void ComputeLayout(int width, int height, int* scale, int* x, int* y);
bool ReadPresentedPixel(int x, int y, uint32_t* rgb);
void UseStagingSurface(bool on);

namespace {

class VideoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("VANTOR_SCALE", "1", 1);
        ASSERT_TRUE(StartVideoSystem());
    }
    void TearDown() override {
        CloseWindow();
        uint8_t black[kPaletteEntries * 3] = {};
        WriteDacEntries(black, 0, kPaletteEntries);
        std::memset(FrameBuffer(), 0, kFramePitch * kFrameHeight);
        setenv("VANTOR_SCALE", "1", 1);
    }
};

TEST_F(VideoTest, DacComponentsSpreadOverEightBits) {
    struct Case {
        uint8_t six;
        uint8_t eight;
    };
    const Case cases[] = {{0, 0},    {1, 4},    {16, 65},      {32, 130},
                          {62, 251}, {63, 255}, {64 + 63, 255}};  // the bits above 6 are ignored
    for (const Case& test : cases) {
        EXPECT_EQ(ExpandDacComponent(test.six), test.eight) << int{test.six};
    }
}

TEST_F(VideoTest, LayoutUsesWholeScalesCentredOnBlack) {
    struct Case {
        int width, height;
        int scale, x, y;
    };
    const Case cases[] = {
        {640, 480, 1, 0, 0},       {1280, 960, 2, 0, 0},    {1300, 1000, 2, 10, 20},
        {1920, 1080, 2, 320, 60},  {2560, 1440, 3, 320, 0}, {1279, 959, 1, 319, 239},
        {320, 200, 1, -160, -140},  // smaller than the frame: scale 1, cut evenly
    };
    for (const Case& test : cases) {
        int scale = 0, x = 0, y = 0;
        ComputeLayout(test.width, test.height, &scale, &x, &y);
        EXPECT_EQ(scale, test.scale) << test.width << "x" << test.height;
        EXPECT_EQ(x, test.x) << test.width << "x" << test.height;
        EXPECT_EQ(y, test.y) << test.width << "x" << test.height;
    }
}

TEST_F(VideoTest, DacEntriesAreKeptInRange) {
    uint8_t rgb[6] = {63, 64 + 1, 200, 1, 2, 3};
    WriteDacEntries(rgb, 255, 2);  // the second entry lies past the end
    uint8_t back[3] = {};
    ReadDacEntries(back, 255, 1);
    EXPECT_EQ(back[0], 63);
    EXPECT_EQ(back[1], 1);
    EXPECT_EQ(back[2], 200 & 63);
    WriteDacEntries(rgb, -1, 2);  // refused
    ReadDacEntries(back, 0, 1);
    EXPECT_EQ(back[0], 0);
}

TEST_F(VideoTest, PresentShowsTheFrameThroughTheDac) {
    ASSERT_TRUE(OpenWindow("Vantor"));
    EXPECT_TRUE(IsWindowOpen());
    EXPECT_TRUE(OpenWindow("Vantor"));  // already open
    uint8_t rgb[6] = {63, 0, 32, 1, 2, 3};
    WriteDacEntries(rgb, 7, 2);
    FrameBuffer()[10 * kFramePitch + 20] = 7;
    FrameBuffer()[479 * kFramePitch + 639] = 8;
    MarkFrameDirty(20, 10, 21, 11);
    MarkFrameDirty(639, 479, 640, 480);
    PresentFrame();
    uint32_t pixel = 0;
    ASSERT_TRUE(ReadPresentedPixel(20, 10, &pixel));
    EXPECT_EQ(pixel, 0xFF0082u);
    ASSERT_TRUE(ReadPresentedPixel(639, 479, &pixel));
    EXPECT_EQ(pixel, 0x04080Cu);
    ASSERT_TRUE(ReadPresentedPixel(0, 0, &pixel));
    EXPECT_EQ(pixel, 0u);

    WaitForRetrace();
    CloseWindow();
    EXPECT_FALSE(IsWindowOpen());
    EXPECT_FALSE(ReadPresentedPixel(0, 0, &pixel));
}

TEST_F(VideoTest, ScaledWindowMapsPositionsBothWays) {
    setenv("VANTOR_SCALE", "2", 1);
    ASSERT_TRUE(OpenWindow("Vantor"));
    uint8_t white[3] = {63, 63, 63};
    WriteDacEntries(white, 1, 1);
    FrameBuffer()[5 * kFramePitch + 3] = 1;
    MarkFrameDirty(3, 5, 4, 6);
    PresentFrame();
    uint32_t pixel = 0;
    ASSERT_TRUE(ReadPresentedPixel(7, 11, &pixel));  // frame (3, 5) covers 6..7 x 10..11
    EXPECT_EQ(pixel, 0xFFFFFFu);
    ASSERT_TRUE(ReadPresentedPixel(8, 11, &pixel));
    EXPECT_EQ(pixel, 0u);

    int fx = 0, fy = 0;
    WindowToFrame(7, 11, &fx, &fy);
    EXPECT_EQ(fx, 3);
    EXPECT_EQ(fy, 5);
    WindowToFrame(-40, 5000, &fx, &fy);  // clamped to the frame
    EXPECT_EQ(fx, 0);
    EXPECT_EQ(fy, 479);
    int wx = 0, wy = 0;
    FrameToWindow(3, 5, &wx, &wy);
    EXPECT_EQ(wx, 7);
    EXPECT_EQ(wy, 11);
    for (int x : {0, 1, 320, 639}) {
        FrameToWindow(x, 479 - x / 2, &wx, &wy);
        WindowToFrame(wx, wy, &fx, &fy);
        EXPECT_EQ(fx, x);
        EXPECT_EQ(fy, 479 - x / 2);
    }
}

// The scale the window opened with, as the mapping shows it.
int OpenedScale() {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    FrameToWindow(0, 0, &x0, &y0);
    FrameToWindow(1, 0, &x1, &y1);
    return x1 - x0;
}

TEST_F(VideoTest, ScaleSettingTakesWholeFactorsOnly) {
    struct Case {
        const char* value;
        int scale;  // 0: the default, 1 or 2 as the desktop allows
    };
    const Case cases[] = {{"3", 3}, {"1", 1}, {"0", 0}, {"2.5", 0}, {"x", 0}, {"", 0}, {"99", 0}};
    for (const Case& test : cases) {
        setenv("VANTOR_SCALE", test.value, 1);
        ASSERT_TRUE(OpenWindow("Vantor"));
        if (test.scale != 0) {
            EXPECT_EQ(OpenedScale(), test.scale) << test.value;
        } else {
            EXPECT_GE(OpenedScale(), 1) << test.value;
            EXPECT_LE(OpenedScale(), 2) << test.value;
        }
        CloseWindow();
    }
}

TEST_F(VideoTest, WithoutAWindowDrawingStillWorks) {
    // The frame and the DAC exist before any window; presenting is harmless.
    FrameBuffer()[0] = 5;
    PresentFrame();
    PresentIfDue();
    ToggleFullscreen();
    int fx = -1, fy = -1;
    WindowToFrame(100, 50, &fx, &fy);
    EXPECT_EQ(fx, 100);
    EXPECT_EQ(fy, 50);
    EXPECT_EQ(FrameBuffer()[0], 5);
}

TEST_F(VideoTest, FullscreenTogglesAndComesBack) {
    ASSERT_TRUE(OpenWindow("Vantor"));
    ToggleFullscreen();
    ToggleFullscreen();
    FrameBuffer()[0] = 1;
    MarkFrameDirty(0, 0, 1, 1);
    uint8_t white[3] = {63, 63, 63};
    WriteDacEntries(white, 1, 1);
    PresentFrame();
    // Wherever the window ends up, the frame's corner is where the mapping
    // says it is.
    int wx = 0, wy = 0;
    FrameToWindow(0, 0, &wx, &wy);
    uint32_t pixel = 0;
    ASSERT_TRUE(ReadPresentedPixel(wx, wy, &pixel));
    EXPECT_EQ(pixel, 0xFFFFFFu);
}

// What a whole presentation shows: the frame through the DAC, scaled by
// the layout's whole factor and centred on black.
std::vector<uint32_t> WholePresentation(int width, int height) {
    int scale = 0, left = 0, top = 0;
    ComputeLayout(width, height, &scale, &left, &top);
    uint8_t rgb[kPaletteEntries * 3];
    ReadDacEntries(rgb, 0, kPaletteEntries);
    std::vector<uint32_t> image(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int fx = x - left;
            const int fy = y - top;
            if (fx < 0 || fy < 0 || fx >= kFrameWidth * scale || fy >= kFrameHeight * scale)
                continue;
            const uint8_t* entry = rgb + 3 * FrameBuffer()[fy / scale * kFramePitch + fx / scale];
            image[static_cast<size_t>(y) * width + x] =
                uint32_t{ExpandDacComponent(entry[0])} << 16 |
                uint32_t{ExpandDacComponent(entry[1])} << 8 | ExpandDacComponent(entry[2]);
        }
    }
    return image;
}

// Changes a Rect of the frame and marks it (or, now and then, only the
// pixels it changes, one by one).
void ChangeArea(std::mt19937& random) {
    const int x0 = static_cast<int>(random() % kFrameWidth);
    const int y0 = static_cast<int>(random() % kFrameHeight);
    const int x1 = std::min(kFrameWidth, x0 + 1 + static_cast<int>(random() % 90));
    const int y1 = std::min(kFrameHeight, y0 + 1 + static_cast<int>(random() % 60));
    const uint8_t colour = static_cast<uint8_t>(random());
    const bool by_pixel = random() % 4 == 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            FrameBuffer()[y * kFramePitch + x] = static_cast<uint8_t>(colour + x - y);
            if (by_pixel) MarkFrameDirty(x, y, x + 1, y + 1);
        }
    }
    if (!by_pixel) MarkFrameDirty(x0, y0, x1, y1);
}

// Presentation after presentation of a few changed areas, with now and
// then a palette change, a flood of areas or a resized window: the window
// always shows exactly what presenting the whole frame would show.
// Both ways into the window's pixels are tried: straight, and through a
// staging surface (taken where the window's pixels are not four 8-bit
// channels).
TEST_F(VideoTest, PresentingChangedAreasShowsWhatAWholePresentationShows) {
    struct Case {
        const char* scale;
        bool staging;
    };
    for (const Case& c :
         {Case{"1", false}, Case{"2", false}, Case{"3", false}, Case{"1", true}, Case{"2", true}}) {
        const char* scale = c.scale;
        SCOPED_TRACE(std::string(scale) + (c.staging ? " staged" : ""));
        setenv("VANTOR_SCALE", scale, 1);
        UseStagingSurface(c.staging);
        ASSERT_TRUE(OpenWindow("Vantor"));
        std::mt19937 random(std::stoi(scale));
        uint8_t rgb[kPaletteEntries * 3];
        for (int i = 0; i < kPaletteEntries * 3; ++i)
            rgb[i] = static_cast<uint8_t>(random());
        WriteDacEntries(rgb, 0, kPaletteEntries);
        for (int present = 0; present < 24; ++present) {
            const int areas = present % 9 == 8 ? 300 : 1 + static_cast<int>(random() % 6);
            for (int k = 0; k < areas; ++k)
                ChangeArea(random);
            if (present % 7 == 3) {
                rgb[random() % (kPaletteEntries * 3)] = static_cast<uint8_t>(random());
                WriteDacEntries(rgb, 0, kPaletteEntries);
            }
            if (present == 12 || present == 18) ToggleFullscreen();
            PresentFrame();
            int width = 0, height = 0;
            ASSERT_TRUE(GetOutputSize(&width, &height));
            std::vector<uint32_t> shown(static_cast<size_t>(width) * height);
            ASSERT_TRUE(ReadPresentedImage(shown.data(), width, height));
            const std::vector<uint32_t> expected = WholePresentation(width, height);
            size_t wrong = 0;
            for (size_t i = 0; i < shown.size(); ++i)
                wrong += shown[i] != expected[i];
            ASSERT_EQ(wrong, 0u) << "presentation " << present << " at " << width << "x" << height;
        }
        CloseWindow();
    }
    UseStagingSurface(false);
}

// A presentation with nothing changed shows nothing new and costs nothing;
// the next change is shown.
TEST_F(VideoTest, NothingChangedMeansNothingToPresent) {
    ASSERT_TRUE(OpenWindow("Vantor"));
    uint8_t white[3] = {63, 63, 63};
    WriteDacEntries(white, 9, 1);
    PresentFrame();
    FrameBuffer()[100 * kFramePitch + 100] = 9;  // not marked
    PresentFrame();
    uint32_t pixel = 1;
    ASSERT_TRUE(ReadPresentedPixel(100, 100, &pixel));
    EXPECT_EQ(pixel, 0u);
    MarkFrameDirty(100, 100, 101, 101);
    PresentFrame();
    ASSERT_TRUE(ReadPresentedPixel(100, 100, &pixel));
    EXPECT_EQ(pixel, 0xFFFFFFu);
    // A repaint shows everything, marked or not.
    FrameBuffer()[0] = 9;
    RepaintWindow();
    ASSERT_TRUE(ReadPresentedPixel(0, 0, &pixel));
    EXPECT_EQ(pixel, 0xFFFFFFu);
}

}  // namespace
}  // namespace vantor::platform
