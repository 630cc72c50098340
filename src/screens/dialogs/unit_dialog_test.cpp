/*
 * Drives the unit dialog and the hover box through their real windows on the shared dialogs
 * fixture. A test makes units, opens a window, takes it from Slot() and presses its buttons or
 * edits its field. It then reads what changed: labels, bits and activity of the unit, or commands
 * in the queue. Closing is a request, so tests run Frame() after it before they look at the slot
 * or the queue. Founding tests follow the path on into the naming dialog, where the commands are
 * issued.
 */
#include "screens/dialogs/unit_dialog.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "base/guard.hpp"
#include "base/random.hpp"
#include "objects/colony_commands.hpp"
#include "objects/command_queue.hpp"
#include "rules/advisor_flags.hpp"
#include "rules/tutorial.hpp"
#include "screens/dialogs/dialog_common.hpp"
#include "screens/dialogs/dialogs_test_support.hpp"
#include "ui/edit_field.hpp"
#include "ui/label.hpp"
#include "ui/shapes.hpp"

namespace vantor {
namespace {

using UnitDialogTest = DialogsTest;

// Looks at the direct children of the window and needs the whole text to match, so a label nested
// in a box, or one with extra words, is not found.
bool HasLabel(Window* w, const char* text) {
    for (Element* e = w->FirstChild(); e != nullptr; e = e->NextSibling()) {
        auto* l = dynamic_cast<Label*>(e);
        if (l != nullptr && std::strcmp(l->Text(), text) == 0) return true;
    }
    return false;
}

TEST_F(UnitDialogTest, RightClickHelpNumbersByOwnerKindClassAndType) {
    struct Case {
        int kind;
        uint8_t owner;
        int value;  // unit class or building type
        int message;
    };
    // The owner is weighed along with the class or type: unit class 2 gives 15 for the local
    // player but 326 for owner 2, and building type 1 gives 27, 325 or 158 for the local player,
    // owner 2 and owner 10.
    const Case cases[] = {
        {kKindUnit, kLocal, 0, 11},      {kKindUnit, kLocal, 1, 13},
        {kKindUnit, kLocal, 2, 15},      {kKindUnit, kLocal, 3, 14},
        {kKindUnit, kLocal, 5, 14},      {kKindUnit, kLocal, 6, 12},
        {kKindUnit, 2, 2, 326},          {kKindBuilding, 2, 1, 325},
        {kKindBuilding, 10, 1, 158},     {kKindBuilding, kLocal, 0, 23},
        {kKindBuilding, kLocal, 1, 27},  {kKindBuilding, kLocal, 2, 24},
        {kKindBuilding, kLocal, 3, 25},  {kKindBuilding, kLocal, 4, 25},
        {kKindBuilding, kLocal, 5, 26},  {kKindBuilding, kLocal, 6, 30},
        {kKindBuilding, kLocal, 7, 31},  {kKindBuilding, kLocal, 8, 28},
        {kKindBuilding, kLocal, 9, 29},  {kKindBuilding, kLocal, 10, 32},
        {kKindBuilding, kLocal, 11, 18}, {kKindColony, kLocal, 0, -1},
    };
    for (const Case& c : cases) {
        int32_t id = -1;
        if (c.kind == kKindUnit) {
            id = MakeUnit(c.value, c.owner, 5, 5)->GetId();
        } else if (c.kind == kKindBuilding) {
            auto* b = MakeAt<Building>(kKindBuilding, c.owner, 5, 5);
            b->buildingType = static_cast<uint8_t>(c.value);
            id = b->GetId();
        } else {
            id = MakeAt<Colony>(kKindColony, c.owner, 5, 5)->GetId();
        }
        // The kind and value are streamed because all rows share this one line, and the ids alone
        // would not tell which row failed.
        EXPECT_EQ(RightClickHelpNumber(id), c.message) << c.kind << " " << c.value;
    }
}

TEST_F(UnitDialogTest, AColonistFoundsAColonyThroughTheFoundingDialog) {
    Unit* colonist = MakeColonist(30, 30);
    // A copy, not the pointer: GetGameRandom() hands out the live state, which would compare equal
    // to itself at the end whatever had happened.
    const RandomState before = *GetGameRandom();
    OpenUnitDialog(colonist->GetId());
    Window* dialog = Slot();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Id(), kUnitDialogId);
    EXPECT_EQ(dialog->GetRect().x0, 640 - 170);
    Button* found = ButtonIn(dialog, kFoundColonyButtonId);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->EnabledFlag()) << found->GetHint();
    found->Press();
    Window* naming = FindWindow(kFoundingDialogId);
    ASSERT_NE(naming, nullptr);
    EXPECT_EQ(ModalWindow(), naming);
    EXPECT_EQ(BuildRangeCentre(), PackTile(30, 30));
    EXPECT_EQ(BuildRangeLevel(), 1);  // 100 is read as 1
    auto* field = dynamic_cast<EditField*>(naming->FindById(kFoundingNameFieldId));
    ASSERT_NE(field, nullptr);
    EXPECT_NE(field->Text()[0], '\0');  // a proposed name
    field->SetText("Havenport");
    // Enter presses the default button.
    naming->HandleKey(13, 0);
    Frame();
    EXPECT_EQ(FindWindow(kFoundingDialogId), nullptr);
    // Founding is two commands, one that makes the colony and one build for its centre. The build
    // needs the colony's id, so it can come only after the first has succeeded.
    EXPECT_EQ(CountCommands(kCommandFoundColony), 1);
    EXPECT_EQ(CountCommands(kCommandBuild), 1);
    Colony* colony = nullptr;
    ForEachListedThing([&](Thing* t) {
        if (t->kind == kKindColony) colony = static_cast<Colony*>(t);
    });
    ASSERT_NE(colony, nullptr);
    EXPECT_STREQ(colony->name, "Havenport");
    EXPECT_EQ(colony->owner, kLocal);
    ASSERT_NE(colony->GetCenterBuilding(), nullptr);
    EXPECT_EQ(colony->GetCenterBuilding()->level, 0);
    // Proposing the name never moved the game's generator.
    EXPECT_EQ(std::memcmp(&before, GetGameRandom(), sizeof before), 0);
}

TEST_F(UnitDialogTest, CancellingTheFoundingDialogIssuesNothingAndClearsTheHighlight) {
    Unit* colonist = MakeColonist(30, 30);
    OpenUnitDialog(colonist->GetId());
    ButtonIn(Slot(), kFoundColonyButtonId)->Press();
    Window* naming = FindWindow(kFoundingDialogId);
    ASSERT_NE(naming, nullptr);
    // Key 27 is Escape, the counterpart of the Enter (13) that confirms the name.
    naming->HandleKey(27, 0);
    Frame();
    EXPECT_EQ(FindWindow(kFoundingDialogId), nullptr);
    // Zero bytes in the queue is stricter than counting one kind of command: nothing at all was
    // issued. The highlight level, 1 while the naming dialog is open, must be back at -1.
    EXPECT_EQ(GetCommandBytesUsed(), 0u);
    EXPECT_EQ(BuildRangeLevel(), -1);
}

int RefuseFounding(int, uint8_t*) {
    return 0;  // the handler refuses: no colony is made
}

TEST_F(UnitDialogTest, FoundingIsCheckedAgainAndTheCentreOnlyFollowsARealColony) {
    Unit* colonist = MakeColonist(30, 30);
    // The rules refuse by now (the colonist went to sea): nothing is issued.
    SetFoundingTile(PackTile(30, 30));
    OpenUnitDialog(colonist->GetId());
    ButtonIn(Slot(), kFoundColonyButtonId)->Press();
    // The tile under the colonist changes after the button was pressed, so the check made for the
    // dialog is out of date. FoundColonyWithName has to test the rules itself and return kNoThing
    // before anything is queued.
    GetGameData()->SetTerrainAndHeight(30, 30, 0, 0);
    EXPECT_EQ(FoundColonyWithName("Lost"), kNoThing);
    EXPECT_EQ(GetCommandBytesUsed(), 0u);
    // Mode 2 hands back an id even when its handler refused: no centre.
    GetGameData()->SetTerrainAndHeight(30, 30, kTerrainLand, 10);
    SetCommandHandlerForTest(kCommandFoundColony, RefuseFounding);
    // The anomaly counter runs on across calls, so the test compares against its value just before
    // the call and not against zero.
    const uint32_t anomalies = AnomalyCount;
    EXPECT_EQ(FoundColonyWithName("Ghost"), kNoThing);
    // The handlers are put back before the expectations, so a failing check cannot leave the
    // refusing handler in place for a later test.
    ResetCommandHandlersForTest();
    EXPECT_EQ(CountCommands(kCommandFoundColony), 1);
    EXPECT_EQ(CountCommands(kCommandBuild), 0);
    EXPECT_GT(AnomalyCount, anomalies);
}

TEST_F(UnitDialogTest, RenamingAShipSendsOneCommandOnlyWhenTheNameChanged) {
    Unit* ship = MakeUnit(kUnitClassShip, kLocal, 10, 10);
    SetName(ship->name, "Swift");
    OpenUnitDialog(ship->GetId());
    ASSERT_NE(Slot(), nullptr);
    // First round: the field still holds "Swift", so closing queues no rename. The second round
    // changes it to "Gull", and the count of 1 at the end shows that the close sent exactly one
    // command.
    Slot()->RequestClose();
    Frame();
    EXPECT_EQ(CountCommands(kCommandRenameUnit), 0);
    OpenUnitDialog(ship->GetId());
    auto* field = dynamic_cast<EditField*>(Slot()->FindById(kUnitNameFieldId));
    ASSERT_NE(field, nullptr);
    EXPECT_STREQ(field->Text(), "Swift");
    field->SetText("Gull");
    Slot()->RequestClose();
    Frame();
    EXPECT_EQ(CountCommands(kCommandRenameUnit), 1);
}

TEST_F(UnitDialogTest, TheSameUnitReopensWhereItWasLeftAnotherAtTheRightEdge) {
    Unit* a = MakeUnit(1, kLocal, 10, 10);
    Unit* b = MakeUnit(1, kLocal, 11, 10);
    OpenUnitDialog(a->GetId());
    // From the starting x of 470 (640 - 170) the move by -100 gives 370, and the expected y of 90
    // less the 40 moved means the dialog starts at 50.
    Slot()->MoveBy(MakePoint(-100, 40));
    Slot()->RequestClose();
    Frame();
    OpenUnitDialog(a->GetId());
    EXPECT_EQ(Slot()->GetRect().x0, 640 - 170 - 100);
    EXPECT_EQ(Slot()->GetRect().y0, 90);
    // This opens the dialog of b while that of a still holds the slot. The remembered place
    // belongs to a, so b must come up at 470 and not at 370.
    OpenUnitDialog(b->GetId());
    Frame();
    EXPECT_EQ(Slot()->GetRect().x0, 640 - 170);
}

TEST_F(UnitDialogTest, TwoSelectedUnitsShowTheCountOnly) {
    Unit* a = MakeUnit(3, kLocal, 10, 10);
    Unit* b = MakeUnit(4, kLocal, 11, 10);
    a->turnFlags |= kTurnSelected;
    b->turnFlags |= kTurnSelected;
    // With no unit named, the dialog works from the units that carry kTurnSelected. Two of them
    // leave no single name to edit, so the name field must be missing.
    OpenUnitDialog(kNoThing);
    ASSERT_NE(Slot(), nullptr);
    EXPECT_TRUE(HasLabel(Slot(), "2 units selected"));
    EXPECT_EQ(Slot()->FindById(kUnitNameFieldId), nullptr);
}

TEST_F(UnitDialogTest, ExploringShipStopsFromItsButton) {
    Unit* ship = MakeUnit(kUnitClassShip, kLocal, 10, 10);
    ship->SetActivity(6);
    OpenUnitDialog(ship->GetId());
    Button* explore = ButtonIn(Slot(), kExploreButtonId);
    ASSERT_NE(explore, nullptr);
    EXPECT_STREQ(explore->Text(), TextOf("TM65"));
    // Activity 6 is exploring. The first press leaves it for some other activity and the second
    // sets it again. The same button pointer is read throughout, so the caption has to change in
    // place, without rebuilding the dialog.
    explore->Press();
    EXPECT_NE(ship->GetActivity(), 6);
    EXPECT_STREQ(explore->Text(), TextOf("TM63"));
    explore->Press();
    EXPECT_EQ(ship->GetActivity(), 6);
}

TEST_F(UnitDialogTest, AUnitGoneUnderAnOpenDialogIsNeverReadAgain) {
    Unit* ship = MakeUnit(kUnitClassShip, kLocal, 10, 10);
    Unit* cargo = MakeUnit(3, kLocal, 10, 10);
    // Setting containerId is what puts the cargo in the ship, and the dialog then offers its
    // unload button.
    cargo->containerId = ship->GetId();
    OpenUnitDialog(ship->GetId());
    Frame();
    EXPECT_TRUE(ButtonIn(Slot(), kUnloadButtonId) != nullptr);
    // A game loaded under the dialog: the unit's memory is reused.
    const int32_t id = ship->GetId();
    DeleteListedThings();
    ResetThingTables();
    EXPECT_EQ(LookupThing(id), nullptr);
    // From here ship and cargo point to freed memory, so the test keeps to the saved id. The
    // dialog must find on its own that the id leads nowhere and be gone from the slot within two
    // frames.
    Frame();
    Frame();
    EXPECT_EQ(Slot(), nullptr);
}

TEST_F(UnitDialogTest, HoverBoxReadsAVillageOnlyThroughAVillage) {
    // A village is made with the same kind as a colony, so the kind alone does not tell the hover
    // box which fields it may read. The attitude is indexed by player, here the local one.
    auto* village = MakeAt<NativeVillage>(kKindColony, kOwnerNatives, 20, 20);
    SetName(village->name, "Tall Pines");
    village->attitude[kLocal] = 130;
    village->villageFlags = kVillageFederated;
    Unit* brave = MakeUnit(3, kOwnerNatives, 20, 20);
    brave->containerId = village->GetId();
    ShowThingHoverBox(brave->GetId());
    ASSERT_NE(Slot(), nullptr);
    EXPECT_TRUE(HasLabel(Slot(), "Tall Pines"));
    EXPECT_TRUE(HasLabel(Slot(), TextOf("TOM2")));
    EXPECT_TRUE(HasLabel(Slot(), TextOf("TM02")));
    // Held by something that is no village: only the title.
    Unit* canoe = MakeUnit(0, kOwnerNatives, 21, 20);
    Unit* rider = MakeUnit(5, kOwnerNatives, 21, 20);
    rider->containerId = canoe->GetId();
    ShowThingHoverBox(rider->GetId());
    Frame();
    ASSERT_NE(Slot(), nullptr);
    // Counting labels, where HasLabel would only look for one text, catches a stray line about the
    // canoe: the title alone makes 1.
    int labels = 0;
    for (Element* e = Slot()->FirstChild(); e != nullptr; e = e->NextSibling())
        labels += dynamic_cast<Label*>(e) != nullptr ? 1 : 0;
    EXPECT_EQ(labels, 1);
}

TEST_F(UnitDialogTest, HoverLinesOfAForeignArmy) {
    Unit* leader = MakeUnit(kUnitClassLeader, 2, 20, 20);
    // The troops are the units inside the leader, so the leader is not counted: classes 3 and 5
    // give "Troops: 2" and the names "infantry  cavalry", parted by two spaces.
    MakeUnit(3, 2, 20, 20)->containerId = leader->GetId();
    MakeUnit(5, 2, 20, 20)->containerId = leader->GetId();
    OpenUnitDialog(leader->GetId());  // another owner's: the hover box
    ASSERT_NE(Slot(), nullptr);
    EXPECT_TRUE(HasLabel(Slot(), "Owner: Bertrand"));
    EXPECT_TRUE(HasLabel(Slot(), "Troops: 2"));
    EXPECT_TRUE(HasLabel(Slot(), "infantry  cavalry"));
}

TEST_F(UnitDialogTest, FlagBoxesFlipTheUnitsBits) {
    Unit* scout = MakeUnit(1, kLocal, 10, 10);
    OpenUnitDialog(scout->GetId());
    // Each box flips its own bit on the unit at the press, with no frame in between. The second
    // press on the disband box clears kUnitRemove again, which shows a toggle and not a plain set.
    ButtonIn(Slot(), kDisbandBoxId)->Press();
    EXPECT_TRUE(scout->unitFlags & kUnitRemove);
    ButtonIn(Slot(), kKeepExploringBoxId)->Press();
    EXPECT_TRUE(scout->unitFlags & kUnitKeepOrders);
    ButtonIn(Slot(), kDisbandBoxId)->Press();
    EXPECT_FALSE(scout->unitFlags & kUnitRemove);
}

}  // namespace
}  // namespace vantor
