/*
 * Checks the training dialog from its layout to the command it sends, mostly through the real
 * widgets. The tests share one pattern: choose the current player, make an academy in a colony
 * with a given gold stock, preset its investments, then open the dialog. The order matters, since
 * the dialog copies the gold and the investments when it opens. Widgets are then fetched by track
 * number, and the expected maximums follow from the gold minus the sum of the amounts.
 */
#include "screens/training_dialog.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "objects/command_queue.hpp"
#include "screens/screens_test_support.hpp"
#include "ui/button.hpp"
#include "ui/choice_button.hpp"
#include "ui/label.hpp"
#include "ui/spin_box.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

class TrainingDialogTest : public ScreensGameTest {
  protected:
    // Looks the dialog up afresh on each call, so it also works after a reopening. Null means no
    // dialog, no element with that id or one of another type, which is how the tests prove a row
    // absent.
    SpinBox* Field(int track) {
        Window* d = FindTrainingDialog();
        return d != nullptr ? dynamic_cast<SpinBox*>(d->FindById(TrainingAmountId(track)))
                            : nullptr;
    }
    ChoiceButton* Choice(int track) {
        Window* d = FindTrainingDialog();
        return d != nullptr ? dynamic_cast<ChoiceButton*>(d->FindById(TrainingChoiceId(track)))
                            : nullptr;
    }
    // Unpacks the command bytes by hand: one byte per state and four per amount, so slot 2's
    // amount starts 8 bytes after the amounts offset.
    static TrainingState Decode(const uint8_t* command) {
        TrainingState state;
        for (int i = 0; i < kTrainingSlots; ++i) {
            state.states[i] = command[kTrainingStatesOffset + i];
            state.amounts[i] = LoadS32(command + kTrainingAmountsOffset + 4 * i);
        }
        return state;
    }
};

TEST_F(TrainingDialogTest, TheDialogHoldsOneRowPerTrackWithItsIds) {
    SetCurrentPlayer(1);
    TrainingBuilding* academy = MakeAcademy(1, 5000);
    academy->investAmount[4] = 120;
    academy->investState[4] = kTrainingPayEveryTurn;
    SetTrackLevel(1, 0, 2);
    SetTrackPoints(1, 0, 1234);
    OpenTrainingDialog(academy->GetId());
    Window* d = FindTrainingDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Id(), 0x3B00);
    // The far corner is the position plus the size: 20 + 390 = 410 and 30 + 336 = 366.
    EXPECT_EQ(d->GetRect(), MakeRect(20, 30, 410, 366));
    EXPECT_EQ(ModalWindow(), d);
    const int32_t amount_ids[7] = {15120, 15121, 15122, 15152, 15153, 15154, 15184};
    const int32_t choice_ids[7] = {15136, 15137, 15138, 15168, 15169, 15170, 15200};
    for (int t = 0; t < 7; ++t) {
        EXPECT_EQ(TrainingAmountId(t), amount_ids[t]);
        EXPECT_EQ(TrainingChoiceId(t), choice_ids[t]);
        ASSERT_NE(Field(t), nullptr) << t;
        ASSERT_NE(Choice(t), nullptr) << t;
        EXPECT_EQ(Choice(t)->ItemCount(), 3);
        EXPECT_EQ(Field(t)->Step(), 10);
        EXPECT_EQ(Field(t)->PageStep(), 1000);
    }
    EXPECT_EQ(Field(4)->Value(), 120);
    EXPECT_EQ(Choice(4)->SelectedKey(), kTrainingPayEveryTurn);
    EXPECT_EQ(Choice(0)->SelectedKey(), kTrainingIdle);
    // Rows 20 apart, the headings 30 below the rows before them.
    EXPECT_EQ(Field(0)->GetRect().y0 + 20, Field(1)->GetRect().y0);
    // A group change costs the 30 down to the heading plus the 20 from there to the next row.
    EXPECT_EQ(Field(2)->GetRect().y0 + 50, Field(3)->GetRect().y0);
    EXPECT_EQ(Field(5)->GetRect().y0 + 50, Field(6)->GetRect().y0);
    // The first row shows level 2 and its points towards level 3.
    bool level = false;
    bool points = false;
    // The labels have no ids to ask for, so the row is found by its y of 80. The column headers
    // sit at 50 and 62 and are passed over.
    for (Element* e = d->FirstChild(); e != nullptr; e = e->NextSibling()) {
        auto* label = dynamic_cast<Label*>(e);
        if (label == nullptr || label->GetRect().y0 != 80) continue;
        level |= std::string(label->Text()) == "2";
        points |= std::string(label->Text()) == "1234/7000";
    }
    EXPECT_TRUE(level);
    EXPECT_TRUE(points);
    Frame();
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
}

TEST_F(TrainingDialogTest, ANativeNationHasNoRowsForClassFour) {
    SetCurrentPlayer(2);
    SetPlayerNationType(2, 5);
    TrainingBuilding* academy = MakeAcademy(2, 500);
    OpenTrainingDialog(academy->GetId());
    EXPECT_EQ(Field(1), nullptr);
    EXPECT_EQ(Field(4), nullptr);
    EXPECT_EQ(Choice(1), nullptr);
    EXPECT_EQ(Choice(4), nullptr);
    EXPECT_NE(Field(0), nullptr);
    EXPECT_NE(Field(6), nullptr);
    TrainingState state;
    // The read succeeds although four widgets are absent, because tracks 1 and 4 are filled with 0
    // and idle instead of being looked up.
    ASSERT_TRUE(ReadTrainingDialog(FindTrainingDialog(), &state));
    EXPECT_EQ(state.amounts[1], 0);
    EXPECT_EQ(state.states[4], kTrainingIdle);
}

TEST_F(TrainingDialogTest, AmountsAboveTheGoldFreezeTheFieldsAndStopThePayments) {
    SetCurrentPlayer(0);
    TrainingBuilding* academy = MakeAcademy(0, 500);
    // 300 + 300 = 600 is above the 500 in stock, while either amount alone would fit.
    academy->investAmount[0] = 300;
    academy->investAmount[6] = 300;
    academy->investState[0] = kTrainingPayEveryTurn;
    OpenTrainingDialog(academy->GetId());
    for (int t = 0; t < 7; ++t) {
        EXPECT_EQ(Field(t)->Maximum(), Field(t)->Value()) << t;
        EXPECT_EQ(Choice(t)->SelectedKey(), kTrainingIdle) << t;
        EXPECT_FALSE(Choice(t)->EnabledFlag()) << t;
    }
    EXPECT_EQ(Field(0)->Value(), 300);
}

TEST_F(TrainingDialogTest, WithinTheGoldEveryFieldMayTakeWhatIsLeft) {
    SetCurrentPlayer(0);
    TrainingBuilding* academy = MakeAcademy(0, 1000);
    academy->investAmount[0] = 100;
    academy->investAmount[3] = 200;
    OpenTrainingDialog(academy->GetId());
    // 1000 - 300 leaves 700. A field may take that plus what it already holds: 700 + 100, 700 +
    // 200 and 700 + 0.
    EXPECT_EQ(Field(0)->Maximum(), 800);
    EXPECT_EQ(Field(3)->Maximum(), 900);
    EXPECT_EQ(Field(6)->Maximum(), 700);
    // Raising one field lowers what the others may take.
    Field(6)->SetValue(650);
    // The sum is now 950, so 50 is left: 50 + 100 = 150 and 50 + 200 = 250.
    EXPECT_EQ(Field(0)->Maximum(), 150);
    EXPECT_EQ(Field(3)->Maximum(), 250);
    // A value above the maximum is cut to it, here 50 left plus the 650 already held.
    Field(6)->SetValue(5000);
    EXPECT_EQ(Field(6)->Value(), 700);
    EXPECT_TRUE(Choice(0)->EnabledFlag());
}

TEST_F(TrainingDialogTest, TheSumOfTheAmountsDoesNotOverflow) {
    SetCurrentPlayer(0);
    TrainingBuilding* academy = MakeAcademy(0, 1000);
    // One below the limit, so the row's starting maximum of amount + 1 still fits. Seven of them
    // make 15032385522, which a 32-bit sum could not hold.
    for (int t = 0; t < 7; ++t)
        academy->investAmount[t] = std::numeric_limits<int32_t>::max() - 1;
    OpenTrainingDialog(academy->GetId());
    for (int t = 0; t < 7; ++t)
        EXPECT_EQ(Field(t)->Maximum(), Field(t)->Value()) << t;
    EXPECT_FALSE(Choice(0)->EnabledFlag());
}

TEST_F(TrainingDialogTest, ATrackAtItsLastLevelShowsItsPointsAndAFieldFixedAtZero) {
    SetCurrentPlayer(0);
    TrainingBuilding* academy = MakeAcademy(0, 1000);
    // A stored amount on a track that is at its last level, so the zero checked below comes from
    // the lock and not from an empty track.
    academy->investAmount[1] = 40;
    SetTrackLevel(0, 1, 10);
    SetTrackPoints(0, 1, 77);
    OpenTrainingDialog(academy->GetId());
    EXPECT_EQ(Field(1)->Value(), 0);
    EXPECT_EQ(Field(1)->Maximum(), 0);
    EXPECT_TRUE(Field(1)->IsLocked());
    char text[64];
    snprintf(text, sizeof text, GetString(StringKey("ATHi")), 77, 999999);
    bool found = false;
    for (Element* e = FindTrainingDialog()->FirstChild(); e != nullptr; e = e->NextSibling()) {
        if (auto* label = dynamic_cast<Label*>(e)) found |= std::string(label->Text()) == text;
    }
    EXPECT_TRUE(found) << text;
}

TEST_F(TrainingDialogTest, OkIssuesCommandFortyEqualToTheFieldsAndItReplaysAlike) {
    SetCurrentPlayer(3);
    TrainingBuilding* academy = MakeAcademy(3, 2000);
    OpenTrainingDialog(academy->GetId());
    Window* d = FindTrainingDialog();
    Frame();
    // The amount field's up arrow, stepped by the mouse.
    SpinBox* first = Field(0);
    const Rect up = first->LocalToScreen(first->UpperArrow());
    Move(up.x0 + 5, up.y0 + 3);
    Press(up.x0 + 5, up.y0 + 3);
    // The button stays down for four more passes. Together with the press the value reaches 50,
    // five steps of 10.
    for (int i = 0; i < 4; ++i) {
        Mouse(kMouseEventMove, up.x0 + 5, up.y0 + 3, 1);
        Frame();
    }
    Release(up.x0 + 5, up.y0 + 3);
    EXPECT_EQ(first->Value(), 50);
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
    SetWindowSpinValue(d, TrainingAmountId(5), 300);
    SetWindowSpinValue(d, TrainingAmountId(6), 1000);
    SelectWindowChoiceKey(d, TrainingChoiceId(0), kTrainingPayEveryTurn);
    SelectWindowChoiceKey(d, TrainingChoiceId(6), kTrainingPayOnce);
    TrainingState fields;
    ASSERT_TRUE(ReadTrainingDialog(d, &fields));
    // Enter presses OK.
    EXPECT_EQ(Key(13), 1);
    EXPECT_TRUE(d->IsClosing());
    const uint8_t* command =
        FindQueuedCommand(kCommandTrainingState, kTrainingIdOffset, academy->GetId());
    ASSERT_NE(command, nullptr);
    const TrainingState sent = Decode(command);
    for (int t = 0; t < 7; ++t) {
        EXPECT_EQ(sent.amounts[t], fields.amounts[t]) << t;
        EXPECT_EQ(sent.states[t], fields.states[t]) << t;
        // The building already holds the amounts here, before the test runs the queued commands.
        EXPECT_EQ(academy->investAmount[t], fields.amounts[t]) << t;
    }
    EXPECT_EQ(sent.amounts[0], 50);
    EXPECT_EQ(sent.states[6], kTrainingPayOnce);
    // Replayed on a reloaded state, the command sets the same investments.
    for (int t = 0; t < 7; ++t) {
        // Cleared first, so the values checked after RunCommands can come only from the replayed
        // command.
        academy->investAmount[t] = 0;
        academy->investState[t] = kTrainingIdle;
    }
    SetCurrentPlayer(kNoCurrentPlayer);
    GetGameData()->RunCommands(1);
    for (int t = 0; t < 7; ++t) {
        EXPECT_EQ(academy->investAmount[t], fields.amounts[t]) << t;
        EXPECT_EQ(academy->investState[t], fields.states[t]) << t;
    }
    Frame();
    // The close that OK requested takes effect by the end of this frame.
    EXPECT_EQ(FindTrainingDialog(), nullptr);
    EXPECT_FALSE(IsModalWindowOpen());
}

TEST_F(TrainingDialogTest, OkDoesNothingForAGoneBuildingOrAMissingField) {
    SetCurrentPlayer(0);
    TrainingBuilding* academy = MakeAcademy(0, 1000);
    const int32_t id = academy->GetId();
    OpenTrainingDialog(id);
    Window* d = FindTrainingDialog();
    auto* ok = dynamic_cast<Button*>(d->DefaultButton());
    ASSERT_NE(ok, nullptr);
    // No building has this id. The result is still 0, but no command is queued and the dialog
    // stays open.
    EXPECT_EQ(UpdateTrainingDialog(ok, id + 1000), 0);
    EXPECT_EQ(GetCommandBytesUsed(), 0u);
    EXPECT_FALSE(d->IsClosing());
    // With one amount field gone the read fails, so the same button now gives 1 and one more
    // anomaly.
    d->DeleteChild(TrainingAmountId(3));
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(UpdateTrainingDialog(ok, id), 1);
    EXPECT_EQ(AnomalyCount, before + 1);
    EXPECT_EQ(GetCommandBytesUsed(), 0u);
}

TEST_F(TrainingDialogTest, ABuildingOutsideAColonyOpensNothing) {
    // A valid academy that no colony holds, so the building is found but the colony lookup fails.
    auto* lone = Make<TrainingBuilding>(kKindBuilding, 0);
    lone->buildingType = kAcademy;
    const uint32_t before = AnomalyCount;
    OpenTrainingDialog(lone->GetId());
    EXPECT_EQ(FindTrainingDialog(), nullptr);
    EXPECT_EQ(AnomalyCount, before + 1);
    OpenTrainingDialog(-1);
    EXPECT_EQ(FindTrainingDialog(), nullptr);
}

TEST_F(TrainingDialogTest, OpeningAgainReplacesTheOpenDialog) {
    SetCurrentPlayer(0);
    TrainingBuilding* a = MakeAcademy(0, 1000);
    TrainingBuilding* b = MakeAcademy(0, 2000);
    OpenTrainingDialog(a->GetId());
    OpenTrainingDialog(b->GetId());
    EXPECT_EQ(WindowCount(), 1);
    // The limit is the second colony's gold, which shows that the remaining window belongs to b.
    EXPECT_EQ(Field(0)->Maximum(), 2000);
}

}  // namespace
}  // namespace vantor
