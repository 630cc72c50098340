/*
 * Drives the options window through the fixture's mouse and key helpers and checks its layout, its
 * effect on the options and its drawing. The expected rectangles are worked out from the row
 * constants in options_window.cpp, so a change there has to be followed here. Where drawing is
 * checked, Frame runs first and DifferenceFromFullRedraw must then be 0. Several tests rely on the
 * options the base fixture leaves in place: sound 2, animations and the end turn prompt on.
 */
#include "screens/options_window.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/options.hpp"
#include "ui/button.hpp"
#include "ui/choice_button.hpp"
#include "ui/label.hpp"
#include "ui/ui_test_support.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

class OptionsWindowTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // The remembered place is static and would otherwise carry over from a test that dragged
        // the window.
        ResetOptionsWindowState();
    }
    void TearDown() override {
        // The filter outlives the test that sets it and would go on changing the values other
        // tests store.
        SetOptionFilter(nullptr);
        ResetOptionsWindowState();
        UiTest::TearDown();
    }
    // Looks the control up afresh on each call, so no test holds a pointer into a window that has
    // closed. Null when there is no window or no such row.
    Element* Control(int index) {
        Window* w = FindOptionsWindow();
        return w != nullptr ? w->FindById(kOptionsControlBase + index) : nullptr;
    }
    CheckBox* Box(int index) { return dynamic_cast<CheckBox*>(Control(index)); }
    // The screen centre of a control.
    Point Centre(Element* e) {
        // The rectangle is relative to the parent, while the mouse helpers take screen
        // coordinates.
        const Rect r = e->LocalToScreen(e->GetRect());
        return Point{static_cast<int16_t>((r.x0 + r.x1) / 2),
                     static_cast<int16_t>((r.y0 + r.y1) / 2)};
    }
    void ClickOn(Element* e) {
        const Point c = Centre(e);
        Move(c.x, c.y);
        Click(c.x, c.y);
    }
};

TEST_F(OptionsWindowTest, TheWindowHasItsRowsIdsAndHelpTopics) {
    OpenOptionsWindow();
    Window* w = FindOptionsWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Id(), 0x5900);
    EXPECT_EQ(w->HelpId(), 237);
    // The height is 93 for three rows, then 35 + 18 + 14, so 160: from 200 to 360.
    EXPECT_EQ(w->GetRect(), MakeRect(300, 200, 540, 360));
    ASSERT_NE(w->CancelButton(), nullptr);
    auto* sound = dynamic_cast<ChoiceButton*>(Control(kOptSound));
    ASSERT_NE(sound, nullptr);
    // The first row is at 30 and the choice starts 4 above it.
    EXPECT_EQ(sound->GetRect(), MakeRect(140, 26, 220, 44));
    EXPECT_EQ(sound->ItemCount(), 3);
    EXPECT_EQ(sound->SelectedKey(), 2);
    EXPECT_STREQ(sound->SelectedText(), GetString(StringKey("oPt8")));
    EXPECT_EQ(sound->HelpId(), 226);
    CheckBox* animations = Box(kOptAnimations);
    ASSERT_NE(animations, nullptr);
    // The second row is one step of 21 below the first, at 51, and the box is 14 high.
    EXPECT_EQ(animations->GetRect(), MakeRect(170, 51, 184, 65));
    EXPECT_TRUE(animations->IsChecked());
    EXPECT_EQ(animations->HelpId(), 227);
    CheckBox* prompt = Box(kOptEndTurnPrompt);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->GetRect().y0, 72);
    EXPECT_EQ(prompt->HelpId(), 231);
    // Without the reserved video value there is no Blood row.
    EXPECT_EQ(Control(kOptBlood), nullptr);
    Element* network = w->FindById(kOptionsNetworkButtonId);
    ASSERT_NE(network, nullptr);
    // After three rows y is 93, and the button sits 35 below that.
    EXPECT_EQ(network->GetRect(), MakeRect(80, 128, 160, 146));
    EXPECT_EQ(network->HelpId(), 235);
    // The sound choice has the focus, not the close button.
    EXPECT_TRUE(sound->IsFocused());
}

TEST_F(OptionsWindowTest, TheBloodRowComesOnlyWithVideoValueSeven) {
    const char config[] = "EnhanceVideo=7\r\nBlood=1\r\n";
    // Parsed before the window opens because the rows are chosen while it is built. The length
    // leaves out the closing zero of the array.
    ParseConfigText(config, sizeof config - 1);
    OpenOptionsWindow();
    CheckBox* blood = Box(kOptBlood);
    ASSERT_NE(blood, nullptr);
    EXPECT_TRUE(blood->IsChecked());
    EXPECT_EQ(blood->HelpId(), 232);
    // Blood is the fourth row, at 30 + 3 * 21 = 93. It moves the network button down by one step,
    // from 128 to 149.
    EXPECT_EQ(blood->GetRect().y0, 93);
    EXPECT_EQ(FindOptionsWindow()->FindById(kOptionsNetworkButtonId)->GetRect().y0, 149);
    Frame();
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
}

TEST_F(OptionsWindowTest, CheckBoxesToggleTheirOptions) {
    OpenOptionsWindow();
    Frame();
    // The prompt starts switched on, so the first click stores 0 and the second brings back 1.
    ClickOn(Box(kOptEndTurnPrompt));
    EXPECT_EQ(GetOption(kOptEndTurnPrompt), 0);
    EXPECT_FALSE(Box(kOptEndTurnPrompt)->IsChecked());
    EXPECT_EQ(OptionsDirty, 1);
    ClickOn(Box(kOptEndTurnPrompt));
    EXPECT_EQ(GetOption(kOptEndTurnPrompt), 1);
    Frame();
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
}

// The map screen's rule while the animations are not loaded.
int RefuseAnimations(int index, int value) {
    // The result is what the option will hold: 0 for the animations whatever was asked, and the
    // asked value for the rest.
    return index == kOptAnimations ? 0 : value;
}

TEST_F(OptionsWindowTest, TheAnimationsRefusalDisablesTheBoxAndFlipsItBack) {
    // The option must be off before the window opens. The click then asks for 1, which the filter
    // refuses; from a checked box it would ask for 0, which the filter grants.
    SetOption(kOptAnimations, 0);
    OpenOptionsWindow();
    Frame();
    SetOptionFilter(RefuseAnimations);
    CheckBox* box = Box(kOptAnimations);
    ClickOn(box);
    EXPECT_FALSE(box->IsChecked());
    EXPECT_FALSE(box->IsEnabled());
    EXPECT_EQ(GetOption(kOptAnimations), 0);
    Frame();
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
}

TEST_F(OptionsWindowTest, TheSoundChoicePopsUpAndSelects) {
    OpenOptionsWindow();
    Frame();
    auto* sound = dynamic_cast<ChoiceButton*>(Control(kOptSound));
    const Point c = Centre(sound);
    Move(c.x, c.y);
    // A press without its release, so the popup stays open for the checks that follow.
    Press(c.x, c.y);
    ChoicePopup* popup = sound->Popup();
    ASSERT_NE(popup, nullptr);
    Frame();
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
    // Up two rows to "Off".
    const int y = c.y - 2 * sound->RowHeight();
    // The choice starts on key 2, the third item, so two rows up is key 0.
    Mouse(kMouseEventMove, c.x, y, 1);
    Frame();
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
    Release(c.x, y);
    EXPECT_EQ(sound->SelectedKey(), 0);
    EXPECT_EQ(GetOption(kOptSound), 0);
    Frame();
    // Only the options window is left, so the popup went away with the release.
    EXPECT_EQ(WindowCount(), 1);
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
}

TEST_F(OptionsWindowTest, ARefreshBringsTheControlsInLineWithTheOptions) {
    OpenOptionsWindow();
    // The options change without the window being told, which leaves its controls behind until a
    // refresh is asked for.
    SetOption(kOptEndTurnPrompt, 0);
    SetOption(kOptSound, 1);
    // Not asked for: nothing changes.
    RefreshOptionsWindow();
    EXPECT_TRUE(Box(kOptEndTurnPrompt)->IsChecked());
    EXPECT_EQ(InvalidateOptionsWindow(), 1);
    EXPECT_EQ(RefreshOptionsWindow(), 0);
    EXPECT_FALSE(Box(kOptEndTurnPrompt)->IsChecked());
    EXPECT_EQ(dynamic_cast<ChoiceButton*>(Control(kOptSound))->SelectedKey(), 1);
    // Opening again refreshes the open window and brings it to the front.
    Window* other = NewWindow(0, 300, 100, 100, 215, false, nullptr);
    SetOption(kOptEndTurnPrompt, 1);
    OpenOptionsWindow();
    EXPECT_EQ(WindowCount(), 2);
    EXPECT_EQ(TopWindow(), FindOptionsWindow());
    EXPECT_TRUE(Box(kOptEndTurnPrompt)->IsChecked());
    (void)other;
}

TEST_F(OptionsWindowTest, ItDragsClosesAndReopensWhereItWas) {
    OpenOptionsWindow();
    Frame();
    // The point lies inside the window but below the network button, which ends at 346 on the
    // screen, so the press takes hold of the window and not of a control.
    Move(450, 350);
    Press(450, 350);
    Mouse(kMouseEventMove, 350, 220, 1);
    Frame();
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
    Release(350, 220);
    // The pointer moved by -100 and -130, which takes the window from 300, 200 to 200, 70.
    EXPECT_EQ(FindOptionsWindow()->GetRect().y0, 70);
    // Key 27 is Escape.
    EXPECT_EQ(Key(27), 1);
    Frame();
    EXPECT_EQ(FindOptionsWindow(), nullptr);
    EXPECT_EQ(ScreenPixels(), BackgroundPixels());
    OpenOptionsWindow();
    // The new window starts at the stored place and has its usual 240 by 160 pixels.
    EXPECT_EQ(FindOptionsWindow()->GetRect(), MakeRect(200, 70, 440, 230));
}

TEST_F(OptionsWindowTest, TheChangesReachTheConfigurationFile) {
    OpenOptionsWindow();
    Frame();
    ClickOn(Box(kOptAnimations));
    ASSERT_EQ(WriteConfigFile(), 0);
    // Opened as binary so that the line ends are compared as written, with no translation of the
    // carriage return.
    std::ifstream file(kConfigFileName, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("Animations=0\r\n"), std::string::npos) << text.str();
}

TEST_F(OptionsWindowTest, TheOptionsButtonRoutineOpensTheWindow) {
    // The routine uses neither of its arguments, so a null button will do.
    EXPECT_EQ(OnOptionsButton(nullptr, 0), 0);
    EXPECT_NE(FindOptionsWindow(), nullptr);
    // The network button presses safely.
    Frame();
    ClickOn(FindOptionsWindow()->FindById(kOptionsNetworkButtonId));
    EXPECT_NE(FindOptionsWindow(), nullptr);
}

}  // namespace
}  // namespace vantor
