/*
 * Opens the attack, village encounter, landmark naming and leader dialogs and steps the build
 * range highlight, then checks what each shows and what it sends. The fixture puts RecordAttack in
 * place of the real attack request, so a test reads from g_calls what a dialog asked for and can
 * make the answer a refusal through g_refuse. Both are globals that SetUp resets before each test.
 * Dialogs and buttons are looked up by their ids and pressed directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/guard.hpp"
#include "battle/attack_requests.hpp"
#include "objects/landmarks.hpp"
#include "objects/unit.hpp"
#include "screens/dialogs/attack_dialog.hpp"
#include "screens/dialogs/dialog_common.hpp"
#include "screens/dialogs/dialogs_test_support.hpp"
#include "screens/dialogs/discovery_dialogs.hpp"
#include "screens/dialogs/founding_dialog.hpp"
#include "screens/dialogs/leader_dialog.hpp"
#include "ui/edit_field.hpp"
#include "ui/spin_box.hpp"

namespace vantor {
namespace {

// One request as the hook received it; the unnamed int argument between the reason and the plan is
// not kept.
struct AttackCall {
    int mode;
    int plan;
    int32_t attacker;
    int32_t target;
};
// Opening the attack dialog can already add entries, so a test that counts the attacks issued
// clears this after the dialog is open.
std::vector<AttackCall> g_calls;
bool g_refuse = false;

// Stands in for the attack rules: 0 accepts and nonzero refuses. Mode 1 asks whether an attack may
// be made and mode 2 issues it.
int RecordAttack(int mode, std::string* reason, int, int plan, int32_t attacker, int32_t target) {
    g_calls.push_back({mode, plan, attacker, target});
    // Just the question can be refused. A mode 2 call is recorded and accepted even while g_refuse
    // is set.
    if (mode == 1 && g_refuse) {
        if (reason != nullptr) *reason = "Too far away";
        return 1;
    }
    return 0;
}

class EncounterTest : public DialogsTest {
  protected:
    void SetUp() override {
        DialogsTest::SetUp();
        g_calls.clear();
        g_refuse = false;
        SetAttackRequestHook(RecordAttack);
    }
    // The hook is global and would outlast the test, so it is taken out before the base fixture
    // shuts down.
    void TearDown() override {
        SetAttackRequestHook(nullptr);
        DialogsTest::TearDown();
    }
    // Searches anew on each call, so the result is null when no attack dialog is open.
    Window* Attack() { return FindWindow(kAttackDialogId); }
};

TEST_F(EncounterTest, AttackChoicesByClassTargetLevelTroopsAndRequest) {
    struct Case {
        int attacker_class;
        int attacker_level;
        bool target_ship;
        bool troops;  // a military unit under the leader
        bool refuse;
        bool raid_enabled;
        bool capture_enabled;
        const char* raid_hint;
        bool information;
    };
    // A leader (class 6) alone may capture but not raid, while one unit under it enables both.
    // Class 0 at level 1 can do neither against a ship, and level 2 opens both choices. The
    // refused row has the same units as the first, so the hook's answer alone makes the
    // difference. A null raid_hint leaves the hint unchecked.
    const Case cases[] = {
        {3, 1, false, true, false, true, true, "MC27", false},
        {3, 1, false, true, true, false, false, nullptr, false},
        {6, 1, false, false, false, false, true, "MC28", false},
        {6, 1, false, true, false, true, true, "MC27", false},
        {0, 1, true, false, false, false, false, "MSC5", false},
        {0, 2, true, false, false, true, true, nullptr, false},
        {2, 1, false, false, false, false, false, nullptr, true},
    };
    for (const Case& c : cases) {
        // Otherwise the lookup by id could find the dialog of the row before.
        CloseAllWindows();
        g_refuse = c.refuse;
        Unit* attacker = MakeUnit(c.attacker_class, kLocal, 10, 10, c.attacker_level);
        if (c.attacker_class == kUnitClassLeader && c.troops)
            MakeUnit(4, kLocal, 10, 10)->containerId = attacker->GetId();
        Unit* target = MakeUnit(c.target_ship ? 0 : 3, 2, 11, 10);
        ShowAttackDialog(attacker->GetId(), target->GetId());
        ASSERT_NE(Attack(), nullptr);
        Button* raid = ButtonIn(Attack(), kRaidChoiceId);
        Button* capture = ButtonIn(Attack(), kCaptureChoiceId);
        // The class 2 row gets a dialog without choices, so the checks below would have no buttons
        // to read.
        if (c.information) {
            EXPECT_EQ(raid, nullptr);
            EXPECT_EQ(capture, nullptr);
            continue;
        }
        ASSERT_TRUE(raid && capture);
        EXPECT_EQ(raid->EnabledFlag(), c.raid_enabled) << c.attacker_class;
        EXPECT_EQ(capture->EnabledFlag(), c.capture_enabled) << c.attacker_class;
        if (c.raid_hint != nullptr) {
            EXPECT_STREQ(raid->GetHint(), TextOf(c.raid_hint));
        }
        // The reason written by the hook has to reach the player as the hint of the disabled
        // button.
        if (c.refuse) {
            EXPECT_STREQ(raid->GetHint(), "Too far away");
        }
    }
}

TEST_F(EncounterTest, AChoiceIssuesTheRememberedAttackAndMarksTheUnit) {
    Unit* soldier = MakeUnit(3, kLocal, 10, 10);
    Unit* target = MakeUnit(3, 2, 11, 10);
    ShowAttackDialog(soldier->GetId(), target->GetId());
    // Drops the questions asked while opening, so the count of one below belongs to the press.
    g_calls.clear();
    ButtonIn(Attack(), kRaidChoiceId)->Press();
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].mode, 2);
    EXPECT_EQ(g_calls[0].plan, kPlanRaid);
    EXPECT_EQ(g_calls[0].attacker, soldier->GetId());
    EXPECT_EQ(g_calls[0].target, target->GetId());
    // The press also sets the unit's activity to the chosen plan, beyond sending the request.
    EXPECT_EQ(soldier->GetActivity(), kPlanRaid);
}

TEST_F(EncounterTest, AnAttackOnAThingGoneOpensNothing) {
    Unit* soldier = MakeUnit(3, kLocal, 10, 10);
    // The counter keeps running across tests, so it is compared with its value before the call and
    // not with zero.
    const uint32_t anomalies = AnomalyCount;
    ShowAttackDialog(soldier->GetId(), 987654);
    EXPECT_EQ(Attack(), nullptr);
    EXPECT_GT(AnomalyCount, anomalies);
    // A remembered target removed before the choice: nothing issued.
    Unit* target = MakeUnit(3, 2, 11, 10);
    ShowAttackDialog(soldier->GetId(), target->GetId());
    Button* raid = ButtonIn(Attack(), kRaidChoiceId);
    // The dialog stays open with the ids it remembered, and the press has to notice that the
    // target's id no longer leads to a unit.
    target->Destroy();
    g_calls.clear();
    raid->Press();
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(EncounterTest, EncounterOutsideMayWithdrawInsideOnlyConfirms) {
    auto* village = MakeAt<NativeVillage>(kKindColony, kOwnerNatives, 30, 30);
    struct Case {
        int unit_class;
        int tile_x;
        bool outside;
        bool attack_enabled;
    };
    // The village stands at column 30, so a unit at column 40 is outside and one at column 30 is
    // inside. The class 2 unit cannot attack from outside, yet inside it gets the attack button
    // enabled, as the village is then the attacker.
    const Case cases[] = {{3, 40, true, true}, {2, 40, true, false}, {2, 30, false, true}};
    for (const Case& c : cases) {
        CloseAllWindows();
        Unit* unit = MakeUnit(c.unit_class, kLocal, c.tile_x, 30);
        ShowVillageEncounter(unit->GetId(), village->GetId());
        Window* w = FindWindow(kEncounterDialogId);
        ASSERT_NE(w, nullptr);
        Button* back = ButtonIn(w, kEncounterWithdrawId);
        Button* attack = ButtonIn(w, kEncounterAttackId);
        ASSERT_TRUE(back && attack);
        EXPECT_EQ(back->EnabledFlag(), c.outside);
        EXPECT_EQ(attack->EnabledFlag(), c.attack_enabled);
        // The roles swap with the position: outside, the unit attacks the village; inside, the
        // village attacks the unit.
        const RememberedAttack a = GetRememberedAttack();
        EXPECT_EQ(a.attacker, c.outside ? unit->GetId() : village->GetId());
        EXPECT_EQ(a.target, c.outside ? village->GetId() : unit->GetId());
    }
}

TEST_F(EncounterTest, AComputerRunPlayerSeesNoDialog) {
    // The name is what makes the local player computer-run here; the units and village are set up
    // as in the encounter test.
    SetPlayerName(kLocal, "Sys.Anna");
    auto* village = MakeAt<NativeVillage>(kKindColony, kOwnerNatives, 30, 30);
    Unit* unit = MakeUnit(3, kLocal, 40, 30);
    ShowVillageEncounter(unit->GetId(), village->GetId());
    ShowNoPathNotice(unit->GetId());
    ShowAttackDialog(unit->GetId(), village->GetId());
    EXPECT_EQ(FindWindow(kEncounterDialogId), nullptr);
    EXPECT_EQ(FindWindow(kNoPathDialogId), nullptr);
}

TEST_F(EncounterTest, ANamedLandmarkIsSentAsCommand23) {
    LandmarkTable* table = GetLandmarkTable();
    ASSERT_NE(table, nullptr);
    table->count = 1;
    table->records[0] = Landmark{};
    table->records[0].type = 2;
    table->records[0].value = 1230;
    ShowDiscoveryDialog(0, 12, 13);
    Window* w = FindWindow(kDiscoveryDialogId);
    ASSERT_NE(w, nullptr);
    auto* field = dynamic_cast<EditField*>(w->FindById(kDiscoveryNameFieldId));
    ASSERT_NE(field, nullptr);
    // Clears whatever name the dialog proposed, to reach the case of an empty one.
    field->SetText("");
    // The OK button is checked after a frame has run, so that the window can react to the changed
    // text.
    Frame();
    EXPECT_FALSE(w->FindById(kDiscoveryOkId)->EnabledFlag());
    // Pressed although disabled: an empty name must not produce a command by this path either.
    ButtonIn(w, kDiscoveryOkId)->Press();
    EXPECT_EQ(CountCommands(kCommandNameLandmark), 0);
    field->SetText("Mount Clear");
    ButtonIn(w, kDiscoveryOkId)->Press();
    EXPECT_EQ(CountCommands(kCommandNameLandmark), 1);
    table->count = 0;
}

TEST_F(EncounterTest, LeaderBudgetsAndSpinLimits) {
    struct Case {
        int points, army, command, fourth, steadiness;
        int max_army, max_command, max_fourth, max_steadiness;
    };
    // Each limit is the present value plus the steps the points can pay for. In the last row 7
    // points take army from 2 to 5, which fits two points a step, and command from 3 to 4. With 0
    // points each limit equals the present value.
    const Case cases[] = {
        {10, 5, 3, 0, 0, 10, 5, 3, 5}, {0, 8, 4, 0, 0, 8, 4, 0, 0}, {7, 2, 3, 1, 1, 5, 4, 3, 4}};
    for (const Case& c : cases) {
        CloseAllWindows();
        Unit* leader = MakeUnit(kUnitClassLeader, kLocal, 10, 10);
        ShowLeaderDialog(leader->GetId(), c.points, c.army, c.command, c.fourth, c.steadiness);
        Window* w = FindWindow(kLeaderDialogId);
        ASSERT_NE(w, nullptr);
        const int maxima[4] = {c.max_army, c.max_command, c.max_fourth, c.max_steadiness};
        for (int i = 0; i < 4; ++i) {
            auto* box = dynamic_cast<SpinBox*>(w->FindById(kLeaderSkillFirstId + i));
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->Maximum(), maxima[i]) << i;
        }
        EXPECT_EQ(LeaderPointsRemaining(), c.points);
    }
    // Spending on command lowers every other limit.
    auto* command =
        dynamic_cast<SpinBox*>(FindWindow(kLeaderDialogId)->FindById(kLeaderSkillFirstId + 1));
    // The dialog of the last row is still open. Raising command from 3 to 4 costs 5 of its 7
    // points; the 2 left pay for one army step, from 2 to 3.
    command->SetValue(command->Value() + 1);
    EXPECT_EQ(LeaderPointsRemaining(), 2);
    auto* army = dynamic_cast<SpinBox*>(FindWindow(kLeaderDialogId)->FindById(kLeaderSkillFirstId));
    EXPECT_EQ(army->Maximum(), 3);
}

TEST_F(EncounterTest, TheZKeyCyclesTheRangeLevels) {
    // Four levels, then off, then the first level again; at level 0 the centre must be kNoTile.
    const int expected[] = {1, 2, 3, 4, 0, 1};
    for (int level : expected) {
        CycleBuildRangeHighlightAt(PackTile(5, 6));
        EXPECT_EQ(BuildRangeCycleCounter(), level);
        EXPECT_EQ(BuildRangeLevel(), level);
        EXPECT_EQ(BuildRangeCentre(), level > 0 ? PackTile(5, 6) : kNoTile);
    }
    // The first loop ends with the counter at 1, so without the reset the native sequence would
    // start at 2.
    ResetFoundingState();
    SetPlayerNationType(kLocal, 5);
    const int native[] = {1, 2, 0, 1};
    for (int level : native) {
        CycleBuildRangeHighlightAt(PackTile(5, 6));
        EXPECT_EQ(BuildRangeCycleCounter(), level);
    }
}

}  // namespace
}  // namespace vantor
