/*
 * Drives a choice button and its popup through direct calls and through simulated mouse and keys.
 * The fixture gives each test a fresh window with an empty button, whose change routine records
 * index pairs in a list shared by the fixture. A test adds items, acts on the button and compares
 * selection, pairs or popup state. Where a popup closes, a frame is run before the windows are
 * counted, because a closing popup may still be present until then.
 */
#include "ui/choice_button.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "screens/status_line.hpp"
#include "ui/ui_test_support.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

// The layout rests on fixed numbers: the window stands at (100, 100) and the button at (20, 50)
// inside it, 100 wide and 18 high, so it covers x 120 to 219 and y 150 to 167 on the screen. The
// presses at (130, 155) and (130, 159) rely on this.
class ChoiceButtonTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        changes_.clear();
        window_ = NewWindow(100, 100, 300, 200, 215, false, nullptr);
        choice_ = NewChoiceButton(window_, 11, 239, 20, 50, 100, 18, Changed);
    }
    static void Changed(ChoiceButton* button, int previous) {
        changes_.push_back({button->SelectedIndex(), previous});
    }
    void AddThree() {
        choice_->AddItem("One", 1, true, "first", nullptr);
        choice_->AddItem("Two", 2, true, "second", nullptr);
        choice_->AddItem("Three", 3, true, "third", nullptr);
    }
    struct Change {
        int now;
        int previous;
        bool operator==(const Change&) const = default;
    };
    // Static because ChangeRoutine is a plain function pointer and cannot carry the fixture; SetUp
    // must empty it, or pairs from an earlier test would leak into the next.
    static std::vector<Change> changes_;
    Window* window_ = nullptr;
    ChoiceButton* choice_ = nullptr;
};
std::vector<ChoiceButtonTest::Change> ChoiceButtonTest::changes_;

TEST_F(ChoiceButtonTest, TheFirstEnabledItemIsSelectedWithoutNotice) {
    choice_->AddItem("off", 9, false, nullptr, nullptr);
    EXPECT_EQ(choice_->SelectedIndex(), -1);
    // Nothing selected: -1 and "".
    EXPECT_EQ(choice_->SelectedKey(), -1);
    EXPECT_STREQ(choice_->SelectedText(), "");
    choice_->AddItemHint("on", 4, nullptr);
    EXPECT_EQ(choice_->SelectedIndex(), 1);
    EXPECT_STREQ(choice_->Text(), "on");
    EXPECT_TRUE(changes_.empty());
}

TEST_F(ChoiceButtonTest, SelectingNotifiesWithThePreviousIndexAndRefusesBadIndexes) {
    // Item 0 becomes the selection as it is added, which is why the first recorded pair has 0 as
    // its previous index.
    AddThree();
    choice_->SelectIndex(2);
    EXPECT_EQ(changes_, (std::vector<Change>{{2, 0}}));
    choice_->SelectIndex(2);
    choice_->SelectIndex(7);
    choice_->SelectIndex(-1);
    EXPECT_EQ(changes_.size(), 1u);
    choice_->SetFlags(kChoiceReselectNotifies);
    choice_->SelectIndex(2);
    EXPECT_EQ(changes_.size(), 2u);
    // The 1 returned means that an item was found; it is not the key, which happens to be 1 as
    // well.
    EXPECT_EQ(choice_->SelectKeyQuiet(1), 1);
    EXPECT_EQ(choice_->SelectedKey(), 1);
    EXPECT_EQ(choice_->SelectKey(42), 0);
    EXPECT_EQ(changes_.size(), 2u);
}

TEST_F(ChoiceButtonTest, DisablingTheSelectedKeyMovesTheSelectionToTheFirstEnabledItem) {
    AddThree();
    choice_->DisableKey(1);
    EXPECT_EQ(choice_->SelectedKey(), 2);
    EXPECT_EQ(changes_, (std::vector<Change>{{1, 0}}));
    // Item 0 is still disabled, so this request is ignored and key 2 stays selected.
    choice_->SelectIndex(0);
    EXPECT_EQ(choice_->SelectedKey(), 2);
    choice_->EnableAllItems();
    choice_->SelectIndex(0);
    EXPECT_EQ(choice_->SelectedKey(), 1);
}

TEST_F(ChoiceButtonTest, TheEleventhItemGrowsTheArrayAndKeepsEveryText) {
    // The longest text, item10, takes 7 bytes with its terminator. The buffer is overwritten on
    // every pass, so the later comparison also shows that AddItem copied the text.
    char text[8];
    for (int i = 0; i < 11; ++i) {
        snprintf(text, sizeof text, "item%d", i);
        choice_->AddItem(text, i, true, text, "off");
        EXPECT_EQ(choice_->ItemCapacity(), i < 10 ? 10 : 20);
    }
    for (int i = 0; i < 11; ++i) {
        snprintf(text, sizeof text, "item%d", i);
        EXPECT_EQ(choice_->Item(i)->text, text);
        EXPECT_EQ(choice_->Item(i)->hint, text);
        EXPECT_EQ(choice_->Item(i)->disabled_hint, "off");
    }
}

TEST_F(ChoiceButtonTest, ThePopupOfThreeItemsPutsTheSelectedRowOverTheButton) {
    AddThree();
    choice_->SelectIndexQuiet(1);
    ChoicePopup* popup = choice_->OpenPopup(nullptr);
    ASSERT_NE(popup, nullptr);
    const int row = choice_->RowHeight();
    const Rect button = choice_->LocalToScreen(choice_->GetRect());
    // With row 1 of 3 selected, one row lies above the button and one below it.
    EXPECT_EQ(popup->GetRect(), MakeRect(button.x0, button.y0 - row, button.x1, button.y1 + row));
    EXPECT_EQ(popup->MarkedRow(), 1);
    EXPECT_EQ(popup->RowAt(button.y0 + 5), 1);
}

TEST_F(ChoiceButtonTest, WithItemsAllDisabledThePopupPutsTheFirstRowOverTheButton) {
    choice_->AddItem("a", 1, false, nullptr, nullptr);
    choice_->AddItem("b", 2, false, nullptr, nullptr);
    ChoicePopup* popup = choice_->OpenPopup(nullptr);
    const Rect button = choice_->LocalToScreen(choice_->GetRect());
    EXPECT_EQ(popup->GetRect(),
              MakeRect(button.x0, button.y0, button.x1, button.y1 + choice_->RowHeight()));
    EXPECT_EQ(popup->MarkedRow(), 0);
}

TEST_F(ChoiceButtonTest, AChoiceWithoutItemsOpensNoPopup) {
    Frame();
    EXPECT_EQ(choice_->OpenPopup(nullptr), nullptr);
    Press(130, 155);
    Release(130, 155);
    EXPECT_EQ(WindowCount(), 1);
    EXPECT_EQ(Key('n'), 1);
    EXPECT_EQ(Key('p'), 1);
    EXPECT_EQ(WindowCount(), 1);
}

TEST_F(ChoiceButtonTest, APopupRowNeverDividesByZeroAndStaysInRange) {
    for (int i = 0; i < 40; ++i)
        choice_->AddItemHint("x", i, nullptr);
    ChoicePopup* popup = choice_->OpenPopup(nullptr);
    // Forty rows squeezed into the screen's height: fewer pixels than rows.
    popup->SetRect(MakeRect(0, 0, 50, 20));
    // Whole-number division of 20 pixels by 40 rows gives 0. The expected row 19 at y 19 means one
    // pixel per row.
    EXPECT_EQ(popup->RowAt(19), 19);
    EXPECT_EQ(popup->RowAt(-50), 0);
    popup->SetRect(MakeRect(0, 0, 50, 2000));
    // At 2000 pixels each row is 50 high, so y 5000 would be row 100 and is held to the last, 39.
    EXPECT_EQ(popup->RowAt(5000), 39);
}

TEST_F(ChoiceButtonTest, DraggingOverThePopupAndReleasingSelectsTheRow) {
    AddThree();
    Frame();
    Move(130, 159);
    Press(130, 159);
    ChoicePopup* popup = choice_->Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(CapturedElement(), popup);
    Frame();
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
    const int row = choice_->RowHeight();
    // Row 0 is selected and so lies over the button; two row heights further down is row 2, whose
    // hint goes to the status line.
    Mouse(kMouseEventMove, 130, 159 + 2 * row, 1);
    EXPECT_EQ(popup->MarkedRow(), 2);
    EXPECT_STREQ(GetStatusLineText(), "third");
    Frame();
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
    Release(130, 159 + 2 * row);
    EXPECT_EQ(choice_->SelectedKey(), 3);
    EXPECT_EQ(changes_, (std::vector<Change>{{2, 0}}));
    Frame();
    EXPECT_EQ(WindowCount(), 1);
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
}

TEST_F(ChoiceButtonTest, ReleasingOutsideThePopupClosesItWithoutAChange) {
    AddThree();
    Frame();
    Press(130, 159);
    ASSERT_NE(choice_->Popup(), nullptr);
    Mouse(kMouseEventMove, 500, 400, 1);
    Release(500, 400);
    EXPECT_EQ(choice_->SelectedKey(), 1);
    EXPECT_TRUE(changes_.empty());
    Frame();
    EXPECT_EQ(WindowCount(), 1);
}

TEST_F(ChoiceButtonTest, PSelectsThePreviousEnabledItemWrappingThenOpensThePopup) {
    choice_->AddItemHint("a", 1, nullptr);
    choice_->AddItem("b", 2, false, nullptr, nullptr);
    choice_->AddItemHint("c", 3, nullptr);
    ASSERT_TRUE(choice_->IsFocused());
    EXPECT_EQ(Key('p'), 1);
    // From "a" back over the end, past the disabled "b"... to "c".
    EXPECT_EQ(choice_->SelectedKey(), 3);
    EXPECT_STREQ(choice_->Text(), "c");
    EXPECT_EQ(changes_, (std::vector<Change>{{2, 0}}));
    ASSERT_NE(choice_->Popup(), nullptr);
    EXPECT_EQ(choice_->Popup()->MarkedRow(), 2);
    // With the popup open, a second press steps back from index 2 over the disabled index 1 to
    // index 0.
    EXPECT_EQ(Key('p'), 1);
    EXPECT_EQ(choice_->SelectedKey(), 1);
    // One popup at a time.
    Frame();
    EXPECT_EQ(WindowCount(), 2);
    EXPECT_EQ(Key('n'), 1);
    EXPECT_EQ(choice_->SelectedKey(), 1);
    EXPECT_EQ(Key('x'), 0);
}

TEST_F(ChoiceButtonTest, DeletingTheButtonClosesItsPopupAndThePopupForgetsIt) {
    AddThree();
    ChoicePopup* popup = choice_->OpenPopup(nullptr);
    window_->DeleteChildren();
    // The owner reference empties itself when the button is deleted, while the popup is only
    // marked as closing and its pointer stays usable until the frame runs.
    EXPECT_EQ(popup->Owner(), nullptr);
    EXPECT_TRUE(popup->IsClosing());
    // A stray event to it is harmless.
    EXPECT_EQ(popup->HandleMouse(kMouseEventLeftRelease, Point{0, 0}, Point{0, 0}), nullptr);
    Frame();
    EXPECT_EQ(WindowCount(), 1);
}

}  // namespace
}  // namespace vantor
