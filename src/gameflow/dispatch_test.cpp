#include "gameflow/dispatch.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/cursor.hpp"
#include "base/data_library.hpp"
#include "base/input.hpp"
#include "base/screen.hpp"
#include "base/startup.hpp"
#include "gameflow/screen_states.hpp"
#include "platform/events.hpp"
#include "platform/test_directory_support.hpp"
#include "platform/video.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

class StartPicturePassTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("VANTOR_SCALE", "1", 1);
        dir_.emplace("vantor_dispatch_");
        ResetDispatch();
        ResetCursor();
        ResetInput();
        ResetGameOptions();
        platform::StopInput();
        ASSERT_EQ(MouseInit(), 0);
        ASSERT_EQ(ScreenInit(), 0);
        SetInputSink(DispatchKey, DispatchMouse);
        QuitRequested = 0;
    }
    void TearDown() override {
        SetInputSink(nullptr, nullptr);
        ScreenShutdown();
        MouseShutdown();
        DataLibraryShutdown();
        platform::StopInput();
        ResetDispatch();
        ResetCursor();
        ResetInput();
        ResetGameOptions();
        QuitRequested = 0;
        dir_.reset();
    }

    // A start picture made from a patterned screen and palette; the screen
    // and the display are black again afterwards.
    void MakeStartPicture() {
        for (int i = 0; i < 256; ++i) {
            palette_[i * 3] = static_cast<uint8_t>(i % 64);
            palette_[i * 3 + 1] = static_cast<uint8_t>(63 - i % 64);
            palette_[i * 3 + 2] = static_cast<uint8_t>(i / 4);
        }
        platform::WriteDacEntries(palette_, 0, 256);
        picture_.resize(640 * 480);
        for (size_t i = 0; i < picture_.size(); ++i) {
            picture_[i] = static_cast<uint8_t>(i * 7 / 640 + i);
        }
        std::memcpy(platform::FrameBuffer(), picture_.data(), picture_.size());
        ASSERT_EQ(SaveScreenshot(), 0);
        fs::rename("SCREEN01.LBM", "SSTARTUP.LBM");
        std::memset(platform::FrameBuffer(), 0, picture_.size());
        uint8_t black[768] = {};
        platform::WriteDacEntries(black, 0, 256);
    }

    std::optional<TestDirectory> dir_;
    uint8_t palette_[768] = {};
    std::vector<uint8_t> picture_;
};

TEST_F(StartPicturePassTest, ThePassShowsTheStartPictureAndEndsAHeadlessRun) {
    MakeStartPicture();
    Main();
    EXPECT_EQ(std::memcmp(platform::FrameBuffer(), picture_.data(), picture_.size()), 0);
    uint8_t dac[768] = {};
    platform::ReadDacEntries(dac, 0, 256);
    EXPECT_EQ(std::memcmp(dac, palette_, sizeof dac), 0);  // faded in
    EXPECT_EQ(GetCursorSprite(), kStandardPointer);
    // Nobody can press a key on a headless driver.
    EXPECT_EQ(QuitRequested, 1);
}

TEST_F(StartPicturePassTest, F12SavesAScreenshotAndEscEndsTheLoop) {
    MakeStartPicture();
    platform::InjectKey("F12", 0);
    platform::InjectKey("Escape", 0);
    Main();
    // One key per pass: the screenshot is taken, Esc still waits.
    EXPECT_TRUE(fs::exists("SCREEN02.LBM"));
    EXPECT_EQ(QuitRequested, 0);
    Main();
    EXPECT_EQ(QuitRequested, 1);
}

TEST_F(StartPicturePassTest, TildeResetsTheMouse) {
    SetMousePosition(10, 10);
    EXPECT_EQ(DispatchKey('~', 0, 0), 0);
    EXPECT_EQ(GetMousePosition().x, 319);
    EXPECT_EQ(GetMousePosition().y, 239);
}

int hook_calls = 0;
void CountKey(int, int, int) {
    ++hook_calls;
}

TEST_F(StartPicturePassTest, AHookSeesTheKeysInsteadOfTheDispatcher) {
    hook_calls = 0;
    SetKeyDispatchHook(CountKey);
    EXPECT_EQ(DispatchKey(27, 0, 0), 0);
    EXPECT_EQ(DispatchKey(0, 134, 0), 0);
    EXPECT_EQ(hook_calls, 2);
    EXPECT_EQ(QuitRequested, 0);
    EXPECT_FALSE(fs::exists("SCREEN01.LBM"));
}

}  // namespace
}  // namespace vantor
