// Scripted sessions through the platform's event injection: every event is
// read by the input poll and handed to the windows as the game's
// dispatchers do, and every pass ends in the frame redraw. After each step
// the screen equals a full redraw, and once every window is closed it is
// the background again, byte for byte.
#include <gtest/gtest.h>

#include <vector>

#include "base/cursor.hpp"
#include "base/input.hpp"
#include "base/options.hpp"
#include "platform/events.hpp"
#include "screens/options_window.hpp"
#include "ui/choice_button.hpp"
#include "ui/edit_field.hpp"
#include "ui/label.hpp"
#include "ui/ui_test_support.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

// As the start screen: the windows first; 'O' opens the options window.
int SessionKey(int key, int scan, int flags) {
    if (RouteKeyEvent(key, scan, flags) != 0) return 0;
    if (key == 'o' || key == 'O') OpenOptionsWindow();
    return 0;
}

int SessionMouse(int event, Point point, int buttons) {
    RouteMouseEvent(event, point, buttons);
    return 0;
}

class WindowSessionTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        ResetOptionsWindowState();
        InstallDataSetTextures();
        SetInputSink(SessionKey, SessionMouse);
        // The pointer at rest in a corner no window reaches.
        Inject(630, 470);
    }
    void TearDown() override {
        SetInputSink(nullptr, nullptr);
        ResetOptionsWindowState();
        UiTest::TearDown();
    }
    // One main-loop pass of the game: input, then the frame.
    void Pass() {
        PollInput();
        Frame();
    }
    void Inject(int x, int y) {
        platform::InjectMouseMove(x, y);
        Pass();
    }
    void Button(bool down, int x, int y) {
        platform::InjectMouseButton(0, down, x, y);
        Pass();
    }
    void Type(const char* key) {
        platform::InjectKey(key, 0);
        Pass();
    }
    // The screen equals a full redraw, apart from the pointer.
    void ExpectWhole(const char* step) {
        const std::vector<uint8_t> full = FullRedraw();
        const std::vector<uint8_t> shown = ScreenPixels();
        const Rect cursor = GetCursorRect();
        size_t differ = 0;
        for (size_t i = 0; i < full.size(); ++i) {
            const Point p{static_cast<int16_t>(i % kScreenWidth),
                          static_cast<int16_t>(i / kScreenWidth)};
            if (PointInRect(p, cursor)) continue;
            differ += full[i] != shown[i] ? 1 : 0;
        }
        EXPECT_EQ(differ, 0u) << step;
    }
    void ExpectBackground(const char* step) {
        const std::vector<uint8_t> background = BackgroundPixels();
        const std::vector<uint8_t> shown = ScreenPixels();
        const Rect cursor = GetCursorRect();
        size_t differ = 0;
        for (size_t i = 0; i < background.size(); ++i) {
            const Point p{static_cast<int16_t>(i % kScreenWidth),
                          static_cast<int16_t>(i / kScreenWidth)};
            if (PointInRect(p, cursor)) continue;
            differ += background[i] != shown[i] ? 1 : 0;
        }
        EXPECT_EQ(differ, 0u) << step;
    }
};

TEST_F(WindowSessionTest, OpenDragPopupDialogAndClose) {
    // Open.
    Type("O");
    Window* options = FindOptionsWindow();
    ASSERT_NE(options, nullptr);
    ExpectWhole("open");
    // Drag by the background, up against the top limit.
    const Rect start = options->GetRect();
    Inject(start.x0 + 120, start.y1 - 8);
    Button(true, start.x0 + 120, start.y1 - 8);
    Inject(start.x0 + 20, start.y1 - 60);
    ExpectWhole("drag");
    Inject(start.x0 + 20, 0);
    ExpectWhole("drag to the top");
    Button(false, start.x0 + 20, 0);
    EXPECT_EQ(options->GetRect().y0, 15);
    ExpectWhole("dropped");
    // The Sound popup: press, move to the first row, release.
    auto* sound = dynamic_cast<ChoiceButton*>(options->FindById(kOptionsControlBase + kOptSound));
    const Rect choice = sound->LocalToScreen(sound->GetRect());
    const int cx = (choice.x0 + choice.x1) / 2;
    const int cy = (choice.y0 + choice.y1) / 2;
    Inject(cx, cy);
    Button(true, cx, cy);
    ASSERT_NE(sound->Popup(), nullptr);
    ExpectWhole("popup");
    Inject(cx, cy + sound->RowHeight());
    ExpectWhole("popup row");
    Button(false, cx, cy + sound->RowHeight());
    Pass();
    ExpectWhole("popup closed");
    // The popup was clamped to the screen's top: the row under the pointer
    // is whichever the popup shows there.
    EXPECT_EQ(GetOption(kOptSound), sound->SelectedKey());
    // Tab moves the focus.
    Type("Tab");
    EXPECT_TRUE(options->FindById(kOptionsControlBase + kOptAnimations)->IsFocused());
    ExpectWhole("tab");
    // A modal dialog with an edit field: type, then Esc closes it.
    Window* dialog = NewModalDialog(220, 90, "Name", options, nullptr, true);
    ASSERT_NE(dialog, nullptr);
    EditField* field = NewEditField(dialog, "Vantor", 3, 239, 20, 10, 40, 180, nullptr, 0);
    Pass();
    ExpectWhole("dialog");
    Type("Backspace");
    platform::InjectText("ia");
    Pass();
    Pass();
    EXPECT_STREQ(field->Text(), "ia");
    ExpectWhole("typed");
    // A click on the options window changes nothing while the dialog is up.
    const Rect box = options->FindById(kOptionsControlBase + kOptEndTurnPrompt)->GetRect();
    const int bx = options->GetRect().x0 + (box.x0 + box.x1) / 2;
    const int by = options->GetRect().y0 + (box.y0 + box.y1) / 2;
    Inject(bx, by);
    Button(true, bx, by);
    Button(false, bx, by);
    EXPECT_EQ(GetOption(kOptEndTurnPrompt), 1);
    Type("Escape");
    Pass();
    EXPECT_FALSE(IsModalWindowOpen());
    ExpectWhole("dialog closed");
    // Now the click counts.
    Button(true, bx, by);
    Button(false, bx, by);
    EXPECT_EQ(GetOption(kOptEndTurnPrompt), 0);
    ExpectWhole("toggled");
    // Close with the close button: the picture is whole again.
    const Rect close = options->CancelButton()->LocalToScreen(options->CancelButton()->GetRect());
    Inject(close.x0 + 4, close.y0 + 4);
    Button(true, close.x0 + 4, close.y0 + 4);
    Button(false, close.x0 + 4, close.y0 + 4);
    Pass();
    EXPECT_EQ(WindowCount(), 0);
    Inject(630, 470);
    ExpectBackground("closed");
    // It reopens where it was.
    Type("O");
    EXPECT_EQ(FindOptionsWindow()->GetRect().y0, 15);
    Type("Escape");
    Pass();
    ExpectBackground("closed again");
}

}  // namespace
}  // namespace vantor
