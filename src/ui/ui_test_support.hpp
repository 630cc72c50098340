// Test fixtures for the windows: the data set's strings, fonts and sprites,
// the screen on the offscreen driver, the mouse, and the engine's frame
// hooks forwarding the windows' share of a frame to the window manager; a
// frame is RedrawFrame, as in the game. Everything is taken down again
// afterwards. Header-only, for the front's unit tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "base/data_library.hpp"
#include "base/drawing.hpp"
#include "base/font.hpp"
#include "base/frame_hooks.hpp"
#include "base/input.hpp"
#include "base/options.hpp"
#include "base/picture.hpp"
#include "base/redraw.hpp"
#include "base/screen.hpp"
#include "base/shading.hpp"
#include "base/sprite_bank.hpp"
#include "base/string_table.hpp"
#include "platform/clock.hpp"
#include "platform/events.hpp"
#include "platform/test_directory_support.hpp"
#include "rules/advisor_flags.hpp"
#include "rules/tutorial.hpp"
#include "screens/status_line.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {

// The windows' share of a frame, as the front installs it in the game, in
// a screen state the test chooses.
class TestFrameHooks : public WindowFrameHooks {
  public:
    int ScreenState() override { return screen_state; }
    int screen_state = 0;
};

// A clock the test moves by hand (nanoseconds).
inline uint64_t& TestClockNanos() {
    static uint64_t nanos = 1;
    return nanos;
}
inline uint64_t TestClock() {
    return TestClockNanos();
}
// Moves the test clock on by a number of BIOS ticks (about 54.9 ms each).
inline void AdvanceTestClockTicks(int ticks) {
    TestClockNanos() += static_cast<uint64_t>(ticks) * 54925494ull + 1;
}

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("VANTOR_SCALE", "1", 1);
        setenv("V6DATA", VANTOR_DATA_DIR, 1);
        directory_.emplace("vantor_ui_");
        TestClockNanos() = 1;
        platform::SetClockSource(TestClock);
        ResetGameClock();
        ResetOptions();
        ResetRedraw();
        ResetWindowManager();
        ClearShownAdvisorMessages();
        AdvisorOverride() = 0;
        ShowStatusLine("");
        ASSERT_EQ(DataLibraryInit(), 0);
        UseLanguage(0);
        ASSERT_EQ(SpritesInit(), 0);
        ASSERT_EQ(FontInit(), 0);
        platform::StopInput();
        ResetInput();
        ASSERT_EQ(MouseInit(), 0);
        ASSERT_EQ(ScreenInit(), 0);
        SetFrameHooks(&hooks_);
        // The screen's background: a pattern, so that a window drawn in the
        // wrong place shows.
        uint8_t* background = GetDrawBuffer(kBackgroundSurface)->pixels;
        for (int i = 0; i < kScreenWidth * kScreenHeight; ++i)
            background[i] = static_cast<uint8_t>(16 + (i / 7 + i / 640) % 200);
        CopyBuffer(kComposeSurface, kBackgroundSurface, nullptr);
        CopyBuffer(kScreenSurface, kBackgroundSurface, nullptr);
    }

    void TearDown() override {
        ResetWindowManager();
        SetFrameHooks(nullptr);
        ScreenShutdown();
        MouseShutdown();
        platform::StopInput();
        ResetInput();
        FontShutdown();
        SpritesShutdown();
        StringsShutdown();
        DataLibraryShutdown();
        InstallShadeTables(nullptr);
        InstallTerrainTextures(nullptr);
        ResetRedraw();
        ResetOptions();
        AdvisorOverride() = 0;
        ClearShownAdvisorMessages();
        platform::SetClockSource(nullptr);
        ResetGameClock();
        directory_.reset();
    }

    // Loads the string table of a language (0 English, 1 French, 2 German).
    void UseLanguage(int language) {
        StringsShutdown();
        const std::string config = "Language=" + std::to_string(language) + "\r\n";
        ParseConfigText(config.c_str(), config.size());
        ASSERT_EQ(GetLanguage(), language);
        ASSERT_EQ(StringsInit(), 0);
    }

    // The terrain textures and shade tables of the data set's texture
    // picture, as the map renderer installs them at game start.
    void InstallDataSetTextures() {
        ASSERT_EQ(LoadImage(kBackgroundSurface, "STexture.LBM", 1), kImageLoaded);
        const uint8_t* pixels = GetDrawBuffer(kBackgroundSurface)->pixels;
        std::vector<uint8_t> textures(kTerrainTextures * 64 * 64);
        for (int n = 0; n < kTerrainTextures; ++n) {
            for (int y = 0; y < 64; ++y) {
                const uint8_t* row = pixels + (n / 8 * 64 + y) * kScreenWidth + (n % 8) * 64;
                std::memcpy(&textures[static_cast<size_t>((n * 64 + y) * 64)], row, 64);
            }
        }
        std::vector<uint8_t> shades(kShadeTables * 256);
        for (int i = 0; i < kShadeTables; ++i)
            std::memcpy(&shades[static_cast<size_t>(i * 256)], pixels + (256 + i) * kScreenWidth,
                        256);
        InstallTerrainTextures(textures.data());
        InstallShadeTables(shades.data());
        // The background again, under the windows.
        uint8_t* background = GetDrawBuffer(kBackgroundSurface)->pixels;
        for (int i = 0; i < kScreenWidth * kScreenHeight; ++i)
            background[i] = static_cast<uint8_t>(16 + (i / 7 + i / 640) % 200);
        CopyBuffer(kComposeSurface, kBackgroundSurface, nullptr);
        CopyBuffer(kScreenSurface, kBackgroundSurface, nullptr);
    }

    // One frame as the game runs it: the windows' pass, dirty areas, drawing.
    void Frame() { RedrawFrame(); }

    // The screen as a full redraw would show it: the background with every
    // window drawn whole, bottom to top (and the drag outline).
    std::vector<uint8_t> FullRedraw() {
        std::vector<uint8_t> saved(
            GetDrawBuffer(kComposeSurface)->pixels,
            GetDrawBuffer(kComposeSurface)->pixels + kScreenWidth * kScreenHeight);
        CopyBuffer(kComposeSurface, kBackgroundSurface, nullptr);
        std::vector<Window*> windows;
        for (Window* w = TopWindow(); w != nullptr; w = w->NextWindow())
            windows.push_back(w);
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            (*it)->DrawWindow(kComposeSurface, nullptr);
        if (IsDragging()) {
            const Rect outline = DragOutline();
            FrameRect(kComposeSurface, &outline, kColourTitle, nullptr);
        }
        std::vector<uint8_t> full(
            GetDrawBuffer(kComposeSurface)->pixels,
            GetDrawBuffer(kComposeSurface)->pixels + kScreenWidth * kScreenHeight);
        std::memcpy(GetDrawBuffer(kComposeSurface)->pixels, saved.data(), saved.size());
        return full;
    }

    std::vector<uint8_t> ScreenPixels() {
        std::vector<uint8_t> pixels(static_cast<size_t>(kScreenWidth) * kScreenHeight);
        for (int y = 0; y < kScreenHeight; ++y)
            ScreenGetRow(&pixels[static_cast<size_t>(y) * kScreenWidth], y, 0, kScreenWidth);
        return pixels;
    }

    std::vector<uint8_t> BackgroundPixels() {
        const uint8_t* p = GetDrawBuffer(kBackgroundSurface)->pixels;
        return std::vector<uint8_t>(p, p + kScreenWidth * kScreenHeight);
    }

    // The number of pixels where the screen differs from a full redraw.
    size_t DifferenceFromFullRedraw() {
        const std::vector<uint8_t> full = FullRedraw();
        const std::vector<uint8_t> shown = ScreenPixels();
        size_t differ = 0;
        for (size_t i = 0; i < full.size(); ++i) {
            if (full[i] == shown[i]) continue;
            if (differ < 5)
                ADD_FAILURE() << "pixel (" << i % kScreenWidth << ", " << i / kScreenWidth
                              << ") is " << int{shown[i]} << ", a full redraw has " << int{full[i]};
            ++differ;
        }
        return differ;
    }

    // Routed events, as DispatchMouse would hand them over.
    int Mouse(int kind, int x, int y, int buttons) {
        return RouteMouseEvent(kind, Point{static_cast<int16_t>(x), static_cast<int16_t>(y)},
                               buttons);
    }
    int Move(int x, int y, int buttons = 0) { return Mouse(kMouseEventMove, x, y, buttons); }
    int Press(int x, int y) { return Mouse(kMouseEventLeftPress, x, y, 1); }
    int Release(int x, int y) { return Mouse(kMouseEventLeftRelease, x, y, 0); }
    // A press and a release at one point, each followed by a frame.
    void Click(int x, int y) {
        Press(x, y);
        Frame();
        Release(x, y);
        Frame();
    }
    int Key(int character, int scan = 0, int modifiers = 0) {
        return RouteKeyEvent(character, scan, modifiers);
    }

    TestFrameHooks hooks_;
    std::optional<TestDirectory> directory_;
};

}  // namespace vantor
