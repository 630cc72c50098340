// The leader dialog. Every skill point bought costs a fixed number of the
// budget's points; the spin boxes' maxima always leave the budget unspent
// or exactly spent, so no choice can overspend it.
#include "screens/dialogs/leader_dialog.hpp"

#include <string>

#include "base/format.hpp"
#include "base/guard.hpp"
#include "base/random.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "objects/thing_pool.hpp"
#include "objects/unit_levels.hpp"
#include "rules/name_generators.hpp"
#include "rules/players.hpp"
#include "screens/dialogs/colony_panel.hpp"
#include "screens/dialogs/dialog_common.hpp"
#include "ui/button.hpp"
#include "ui/edit_field.hpp"
#include "ui/label.hpp"
#include "ui/spin_box.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

// Lets the local player spread a budget of points over four skill rows and turns the outcome into
// a recruit request or a set-skills request. OpenLeaderDialog works out the starting values and
// the free points, ShowLeaderDialog stores the budget and builds the rows, and LeaderPointsChanged
// recomputes the remainder and the maxima as the boxes change. The two OK handlers read the boxes
// again instead of trusting a stored total. g_budget and g_building outlive the calls that set
// them, so both must describe the open dialog before its OK button is pressed.
constexpr int kRows = 4;
// Indexed by row: army, command, fourth, steadiness. kRowKeys, the start values and the ids from
// kLeaderSkillFirstId on use the same index, so a reordered row has to move in all of them.
constexpr int kCosts[kRows] = {2, 5, 3, 2};
constexpr const char* kRowKeys[kRows] = {"MSCB", "MSCC", "MSCD", "MSCE"};
constexpr int kNativeNationType = 5;

// Includes the cost of the starting values, not just the free points: 10 points with starts 5, 3,
// 0, 0 give 10 + 2*5 + 5*3 = 35.
int g_budget = 0;
// Kept as an id and looked up again on OK, because the building may be gone by then. Only the
// recruiting path sets it.
int32_t g_building = kNoThing;
bool g_filling = false;  // the rows are being made: nothing to check yet

int Spent(const int values[kRows]) {
    int spent = 0;
    for (int i = 0; i < kRows; ++i)
        spent += kCosts[i] * values[i];
    return spent;
}

// The four spin boxes of the open dialog; false when one is missing.
bool ReadRows(Window* dialog, SpinBox* boxes[kRows], int values[kRows]) {
    // Stops at the first missing box, so after false both arrays are only partly filled and must
    // not be used. A null dialog also ends here, which spares the callers a check of their own.
    for (int i = 0; i < kRows; ++i) {
        boxes[i] = dialog != nullptr
                       ? dynamic_cast<SpinBox*>(dialog->FindById(kLeaderSkillFirstId + i))
                       : nullptr;
        if (boxes[i] == nullptr) return false;
        values[i] = boxes[i]->Value();
    }
    return true;
}

void SetRemainingLabel(Window* dialog, int remaining) {
    auto* label = dynamic_cast<Label*>(dialog->FindById(kLeaderRemainingId));
    if (label == nullptr) return;
    char text[128];
    FormatText(text, sizeof text, TextOf("MSC8"), remaining);
    label->SetText(text);
}

}  // namespace

void OpenLeaderDialog(int32_t leader_id) {
    if (leader_id == kNoThing) {
        Building* building = AsBuilding(ThingOfKind(PanelBuildingId(), kKindBuilding));
        // The owner is taken from the colony around the building; recruiting goes on only when
        // that is the local player.
        Colony* colony =
            building != nullptr ? AsColony(LookupThing(building->containerId)) : nullptr;
        if (building == nullptr || colony == nullptr || colony->owner != LocalPlayer()) {
            CountAnomaly();
            return;
        }
        const int level = colony->GetLevel();
        const bool native = GetPlayerNationType(colony->owner) == kNativeNationType;
        // Class level 3 and colony level 2 give 2*3 + 8*2 = 22 points, or 2*3 + 16*2 = 38 for the
        // native nation type.
        const int points =
            2 * GetLeaderClassLevel(colony->owner, kUnitClassLeader) + (native ? 16 : 8) * level;
        g_building = building->GetId();
        ShowLeaderDialog(kNoThing, points, native ? 8 : 5, native ? 4 : 3, 0, 0);
        return;
    }
    auto* leader = dynamic_cast<Leader*>(UnitById(leader_id));
    if (leader == nullptr || leader->unitClass != kUnitClassLeader ||
        leader->owner != LocalPlayer()) {
        CountAnomaly();
        return;
    }
    // The skills array is not in row order: skills[2] feeds the army row and skills[1] the command
    // row, raised by 3. skills[0] holds the points still to spend.
    ShowLeaderDialog(leader_id, leader->skills[0], leader->skills[2], leader->skills[1] + 3,
                     leader->skills[3], leader->skills[4]);
}

Window* ShowLeaderDialog(int32_t leader_id, int points, int army, int command, int fourth,
                         int steadiness) {
    const int start[kRows] = {army, command, fourth, steadiness};
    // Spent() later counts the whole box values, so the starting values must be in the budget or
    // they would be charged to the player.
    g_budget = points + Spent(start);
    Window* w = NewWindow(20, 30, 250, 260, 0, false, nullptr);
    if (w == nullptr) return nullptr;
    w->SetModal();
    w->SetId(kLeaderDialogId);
    const bool recruit = leader_id == kNoThing;
    KeyLabel(w, recruit ? "MSC9" : "MSCA", 46, 0, 10, 250);
    int y = 55;
    if (recruit) {
        std::string name;
        const int local = LocalPlayer();
        if (local >= 0) PickListNameWith(GetSideRandom(), NameList::kLeader, &name, local);
        EditField* field = NewEditField(w, name.c_str(), 3, kColourText, kThingNameLength - 1, 75,
                                        40, 100, nullptr, 0);
        if (field != nullptr) field->SetId(kLeaderNameId);
        y = 65;
    }
    for (int i = 0; i < kRows; ++i) {
        // Without the flag, a change reported while the rows are being built would find later
        // boxes and the remaining label missing and count an anomaly.
        g_filling = true;
        SpinBox* box =
            NewSpinBox(w, 11, kColourText, 190, y - 3, 30, 17, kSpinClamp, LeaderPointsChanged, i);
        if (box != nullptr) {
            // The start plus the whole steps the points can pay for: start 3, cost 5 and 12 points
            // give 3 + 12/5 = 5. The minimum is the start, so skill already held cannot be sold
            // back for points.
            box->SetMaximum(start[i] + points / kCosts[i]);
            box->SetValue(start[i]);
            box->SetMinimum(start[i]);
            box->SetId(kLeaderSkillFirstId + i);
        }
        g_filling = false;
        char text[128];
        FormatText(text, sizeof text, TextOf(kRowKeys[i]), kCosts[i]);
        NewLabel(w, text, 147, kColourText, 0, y, 150);
        if (i < kRows - 1) y += 35;
    }
    y += 50;
    char text[128];
    FormatText(text, sizeof text, TextOf("MSC8"), points);
    Label* remaining = NewLabel(w, text, 139, kColourText, 50, y, 150);
    if (remaining != nullptr) remaining->SetId(kLeaderRemainingId);
    y += 20;
    // The leader's id travels as the button's value; the recruit handler ignores its value and
    // uses g_building.
    Button* ok = recruit ? NewTextButton(w, "OK", 85, y, 80, RecruitLeaderPressed, 0)
                         : NewTextButton(w, "OK", 85, y, 80, SetLeaderSkillsPressed, leader_id);
    if (ok != nullptr) w->SetDefaultButton(ok);
    return w;
}

int LeaderPointsChanged(SpinBox*, int32_t) {
    if (g_filling) return 1;
    Window* dialog = FindWindow(kLeaderDialogId);
    if (dialog == nullptr) {
        CountAnomaly();
        return 0;
    }
    SpinBox* boxes[kRows];
    int values[kRows];
    if (!ReadRows(dialog, boxes, values) || dialog->FindById(kLeaderRemainingId) == nullptr) {
        CountAnomaly();
        return 1;
    }
    const int remaining = g_budget - Spent(values);
    // Each row may keep its value and add what the remainder buys. With budget 35 and values 5, 3,
    // 0, 0 the remainder is 10 and the maxima become 10, 5, 3 and 5. Once nothing is left, each
    // maximum equals its row's value, so rows can only go down.
    for (int i = 0; i < kRows; ++i)
        boxes[i]->SetMaximum(values[i] + (remaining > 0 ? remaining / kCosts[i] : 0));
    SetRemainingLabel(dialog, remaining);
    return 1;
}

// Gives 0 when no leader dialog is open, since ReadRows fails on the null window.
int LeaderPointsRemaining() {
    Window* dialog = FindWindow(kLeaderDialogId);
    SpinBox* boxes[kRows];
    int values[kRows];
    if (!ReadRows(dialog, boxes, values)) return 0;
    return g_budget - Spent(values);
}

int RecruitLeaderPressed(Button* button, int32_t) {
    Window* dialog = button != nullptr ? button->GetWindow() : nullptr;
    SpinBox* boxes[kRows];
    int values[kRows];
    GameData* data = GetGameData();
    Building* building = AsBuilding(ThingOfKind(g_building, kKindBuilding));
    const int local = LocalPlayer();
    // Everything is looked up afresh; if a part is missing the dialog closes and no request goes
    // out.
    if (!ReadRows(dialog, boxes, values) || data == nullptr || building == nullptr || local < 0) {
        CountAnomaly();
        if (dialog != nullptr) dialog->RequestClose();
        return 0;
    }
    auto* name = dynamic_cast<EditField*>(dialog->FindById(kLeaderNameId));
    const int remaining = g_budget - Spent(values);
    const int level = GetLeaderClassLevel(local, kUnitClassLeader);
    // Command (values[1]) goes before army (values[0]), unlike the row order. Points left over are
    // passed along too, and the class level is sent one lower, held at 0: level 3 goes as 2, level
    // 0 as 0.
    data->RequestRecruitLeader(2, nullptr, local, building->GetId(), building->GetLevel(), kNoTile,
                               kNoThing, values[1], values[0], values[2], values[3],
                               level > 0 ? level - 1 : 0, remaining,
                               name != nullptr ? name->Text() : "");
    RefreshColonyPanel();
    dialog->RequestClose();
    return 0;
}

int SetLeaderSkillsPressed(Button* button, int32_t leader_id) {
    Window* dialog = button != nullptr ? button->GetWindow() : nullptr;
    SpinBox* boxes[kRows];
    int values[kRows];
    GameData* data = GetGameData();
    if (!ReadRows(dialog, boxes, values) || data == nullptr) {
        CountAnomaly();
        if (dialog != nullptr) dialog->RequestClose();
        return 0;
    }
    // The leader may have vanished while the dialog was open; then nothing is sent, but the dialog
    // still closes.
    if (UnitById(leader_id) != nullptr) {
        data->RequestSetLeaderSkills(2, nullptr, leader_id, g_budget - Spent(values), values[1],
                                     values[0], values[2], values[3]);
    } else {
        CountAnomaly();
    }
    dialog->RequestClose();
    return 0;
}

}  // namespace vantor
