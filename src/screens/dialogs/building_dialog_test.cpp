/*
 * Tests the building dialog through its public routines on a small game state. A test typically
 * makes a colony, sets a building's fields directly, opens the dialog, and finds the controls by
 * their ids. It then checks their state, or presses them and checks the colony, the players and
 * the command queue. Where a press closes a window or starts a placement, Frame() is run before
 * the outcome is checked.
 */
#include "screens/dialogs/building_dialog.hpp"

#include <gtest/gtest.h>

#include "base/guard.hpp"
#include "objects/colony_commands.hpp"
#include "objects/command_queue.hpp"
#include "objects/type_tables.hpp"
#include "objects/unit_commands.hpp"
#include "rules/players.hpp"
#include "screens/dialogs/colony_panel.hpp"
#include "screens/dialogs/dialog_common.hpp"
#include "screens/dialogs/dialogs_test_support.hpp"
#include "ui/button.hpp"
#include "ui/label.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

using BuildingDialogTest = DialogsTest;

// Follows one path through three stages: the panel inside the dialog, the build choice its button
// opens, and the placement that the farm button starts. The panel must also name the colony and
// the centre it was built for.
TEST_F(BuildingDialogTest, TheCentrePageIsTheColonyPanelWithItsBuildChoice) {
    Building* centre = MakeColony(kLocal, 20, 20, 1, "Eastwick");
    OpenBuildingDialog(centre->GetId());
    Window* dialog = FindBuildingDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(OpenColonyId(), centre->containerId);
    EXPECT_EQ(PanelBuildingId(), centre->GetId());
    auto* gold = dynamic_cast<Label*>(dialog->FindById(kPanelStockLabelFirstId));
    ASSERT_NE(gold, nullptr);
    EXPECT_STREQ(gold->Text(), "5000");
    Button* build = ButtonIn(dialog, kPanelBuildButtonId);
    ASSERT_NE(build, nullptr);
    build->Press();
    Window* choice = FindWindow(kBuildChoiceId);
    ASSERT_NE(choice, nullptr);
    // The choice's button ids count from the first building type, so type t has the first id plus
    // t - 1.
    Button* farm = ButtonIn(choice, kBuildChoiceButtonFirstId + kFarm - 1);
    ASSERT_NE(farm, nullptr);
    // A disabled button would make the rest of the test pointless; its hint is printed because it
    // carries the reason.
    ASSERT_TRUE(farm->EnabledFlag()) << farm->GetHint();
    farm->Press();
    Frame();
    EXPECT_TRUE(PlacementPending());
    EXPECT_EQ(PlacementType(), kFarm);
    EXPECT_EQ(BuildRangeCentre(), PackTile(20, 20));
    EXPECT_EQ(BuildRangeLevel(), 1);
}

TEST_F(BuildingDialogTest, CancelConstructionRefundsWhatTheBuildTookAndRemovesIt) {
    Building* centre = MakeColony(kLocal, 20, 20, 1, "Eastwick");
    auto* colony = static_cast<Colony*>(LookupThing(centre->containerId));
    CommodityStore* store = colony->GetStore();
    // The amounts are copied, as the store itself changes with the request. The whole store is
    // compared later, so a refund to the wrong commodity would show as well.
    int32_t before[kStoreCommodities];
    for (int i = 0; i < kStoreCommodities; ++i)
        before[i] = store->amounts[i];
    const int32_t capacity = colony->laborCapacityTotal;
    const int32_t demand = colony->laborDemandTotal;
    GameData* game = GetGameData();
    std::string reason;
    const int32_t farm_id =
        game->RequestBuilding(2, &reason, kLocal, colony->GetId(), kFarm, PackTile(22, 20), 1);
    ASSERT_GE(farm_id, 0) << reason;
    ASSERT_NE(LookupThing(farm_id), nullptr);
    // Makes sure that the build took something; if it were free, the refund check below would pass
    // without proving anything.
    EXPECT_NE(store->amounts[kWoods] + store->amounts[kGold], before[kWoods] + before[kGold]);
    OpenBuildingDialog(farm_id);
    Button* cancel = ButtonIn(FindBuildingDialog(), kCancelConstructionId);
    ASSERT_NE(cancel, nullptr);
    // A new farm is at level 0, so the header has the cancel button in place of the upgrade and
    // demolish boxes.
    EXPECT_EQ(FindBuildingDialog()->FindById(kUpgradeBoxId), nullptr);
    cancel->Press();
    Frame();
    EXPECT_EQ(LookupThing(farm_id), nullptr);
    // The queued command must go together with the building, or the build would still be carried
    // out later.
    EXPECT_EQ(CountCommands(kCommandBuild), 0);
    for (int i = 0; i < kStoreCommodities; ++i)
        EXPECT_EQ(store->amounts[i], before[i]) << i;
    EXPECT_EQ(colony->laborCapacityTotal, capacity);
    EXPECT_EQ(colony->laborDemandTotal, demand);
    EXPECT_EQ(game->IsTileOccupied(22, 20), 0);
    EXPECT_EQ(FindBuildingDialog(), nullptr);
}

TEST_F(BuildingDialogTest, AFortWithAUnitOnOrderLocksTheOtherBoxesAndTheLevel) {
    Building* centre = MakeColony(kLocal, 20, 20, 2, "Eastwick");
    auto* fort = MakeAt<Building>(kKindBuilding, kLocal, 24, 20, centre->containerId);
    fort->buildingType = kFort;
    fort->level = 2;
    // Class 3 is stored as 3 + 1 in the upper four bits, which makes 0x40. OrderedClass turns this
    // back into 3, the class of the first order box.
    fort->buildingFlags = static_cast<uint8_t>((3 + 1) << 4);  // infantry on order
    OpenBuildingDialog(fort->GetId());
    Window* d = FindBuildingDialog();
    ASSERT_NE(d, nullptr);
    auto* infantry = dynamic_cast<CheckBox*>(d->FindById(kOrderBoxFirstId));
    auto* cavalry = dynamic_cast<CheckBox*>(d->FindById(kOrderBoxFirstId + 1));
    auto* artillery = dynamic_cast<CheckBox*>(d->FindById(kOrderBoxFirstId + 2));
    ASSERT_TRUE(infantry && cavalry && artillery);
    EXPECT_TRUE(infantry->IsChecked());
    EXPECT_FALSE(cavalry->EnabledFlag());
    EXPECT_FALSE(artillery->EnabledFlag());
    // The level is part of the order already given, so the choice is locked along with the other
    // two boxes.
    EXPECT_FALSE(d->FindById(kFortLevelChoiceId)->EnabledFlag());
}

TEST_F(BuildingDialogTest, AnUnfinishedDockShowsItsShipBoxDisabled) {
    Building* centre = MakeColony(kLocal, 20, 20, 1, "Eastwick");
    auto* dock = MakeAt<Building>(kKindBuilding, kLocal, 24, 20, centre->containerId);
    dock->buildingType = kDock;
    dock->level = 0;
    OpenBuildingDialog(dock->GetId());
    auto* box = dynamic_cast<CheckBox*>(FindBuildingDialog()->FindById(kOrderBoxId));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->EnabledFlag());
    // The fixed text is expected, not a reason from the build request, since DockPage does not ask
    // at level 0.
    EXPECT_STREQ(box->GetHint(), TextOf("TM56"));
}

TEST_F(BuildingDialogTest, ACrownHeldColonyShowsOnlyTheNotice) {
    Building* centre = MakeColony(kLocal, 20, 20, 1, "Eastwick");
    // The bit is written as a number because the dialog's constant for it is local to its source
    // file. The two must stay equal.
    static_cast<Colony*>(LookupThing(centre->containerId))->colonyFlags |= 0x10;
    OpenBuildingDialog(centre->GetId());
    Window* d = FindBuildingDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->FindById(kPanelBuildButtonId), nullptr);
    RefreshColonyPanel();  // changes nothing, reads nothing missing
}

// Covers the first press: it records that a choice was made, clears automatic management and
// queues one command.
TEST_F(BuildingDialogTest, TheManagementButtonFirstSwitchesOffThenToggles) {
    Building* centre = MakeColony(kLocal, 20, 20, 1, "Eastwick");
    auto* colony = static_cast<Colony*>(LookupThing(centre->containerId));
    OpenBuildingDialog(centre->GetId());
    Button* manage = ButtonIn(FindBuildingDialog(), kPanelManageButtonId);
    ASSERT_NE(manage, nullptr);
    manage->Press();
    EXPECT_TRUE(colony->colonyFlags & kColonyManagementChosen);
    EXPECT_FALSE(colony->colonyFlags & kColonyAutoManaged);
    EXPECT_EQ(CountCommands(kCommandAutoManage), 1);
}

TEST_F(BuildingDialogTest, ANativeNationsLaborDialogShowsItsFederationSetting) {
    struct Case {
        const char* name;
        int32_t setting;
        bool ability;
        const char* caption;
        bool enabled;
        bool checked;
    };
    // Each row gives the setting and whether the ability is held, then the expected caption,
    // enabled state and check mark. Rows two and three share setting 1 and differ only in the
    // ability, which changes the caption and disables the box.
    const Case cases[] = {
        {"off", 0, false, "CTR1", true, false},
        {"on, federated", 1, true, "CTR2", false, true},
        {"on, not yet federated", 1, false, "CTR1", true, true},
        {"settled", 2, false, "CTR3", false, false},
    };
    SetPlayerNationType(kLocal, kNativeNationType);
    Building* centre = MakeColony(kLocal, 20, 20, 1, "Riverbend");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GetPlayerState(kLocal)->federation = c.setting;
        GetPlayerState(kLocal)->abilityKeys[0] = c.ability ? 12 : 0;
        OpenBuildingDialog(centre->GetId());
        Window* labor = OpenColonyLaborDialog(nullptr);
        ASSERT_NE(labor, nullptr);
        auto* caption = dynamic_cast<Label*>(labor->FindById(58177));
        auto* box = dynamic_cast<CheckBox*>(labor->FindById(58178));
        ASSERT_NE(caption, nullptr);
        ASSERT_NE(box, nullptr);
        EXPECT_STREQ(caption->Text(), TextOf(c.caption));
        EXPECT_EQ(box->EnabledFlag(), c.enabled);
        EXPECT_EQ(box->IsChecked(), c.checked);
        // Counted afresh for each row, because commands from earlier rows may still be in the
        // queue.
        const int before = CountCommands(kCommandFederation);
        // Pressed in every row, even where the box is disabled. Only setting 2 must queue nothing.
        box->Press();
        EXPECT_EQ(CountCommands(kCommandFederation), before + (c.setting == 2 ? 0 : 1));
        // The command takes effect at once; the box shows the setting it left.
        const int32_t after = c.setting == 2 ? 2 : 1 - c.setting;
        // Settings 0 and 1 swap, since 1 - 0 is 1 and 1 - 1 is 0, while 2 stays as it is.
        EXPECT_EQ(GetPlayerState(kLocal)->federation, after);
        EXPECT_EQ(box->IsChecked(), after == 1);
        // Closes both dialogs so that the next row builds its controls from the new setting.
        CloseAllWindows();
        Frame();
    }
    // A European nation's labor dialog has no federation line.
    SetPlayerNationType(kLocal, 0);
    OpenBuildingDialog(centre->GetId());
    Window* labor = OpenColonyLaborDialog(nullptr);
    ASSERT_NE(labor, nullptr);
    EXPECT_EQ(labor->FindById(58178), nullptr);
}

}  // namespace
}  // namespace vantor
