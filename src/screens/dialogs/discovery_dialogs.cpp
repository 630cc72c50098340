/*
 * Shows the dialogs for a discovered landmark, a unit without a path and a meeting with a native
 * village. Where a computer plays the local side no window appears: the landmark is named or the
 * unit replanned at once, and an encounter is only remembered. For a human, the buttons carry an
 * index, id or plan as their value, and the press routines work from that. A chosen landmark name
 * leaves as a command through GameData.
 */
#include "screens/dialogs/discovery_dialogs.hpp"

#include <string>

#include "ai/ai_driver.hpp"
#include "ai/computer_players.hpp"
#include "base/format.hpp"
#include "base/guard.hpp"
#include "base/random.hpp"
#include "objects/game_data.hpp"
#include "objects/landmarks.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "rules/name_generators.hpp"
#include "rules/players.hpp"
#include "screens/dialogs/attack_dialog.hpp"
#include "screens/dialogs/dialog_common.hpp"
#include "screens/map_sound.hpp"
#include "screens/map_view.hpp"
#include "ui/button.hpp"
#include "ui/edit_field.hpp"
#include "ui/label.hpp"
#include "ui/window.hpp"

namespace vantor {
namespace {

constexpr int32_t kVictoryLoop = 0x1303;
// The tile of the latest discovery. A press routine receives a single integer, so the two
// coordinates are kept here for CentreOnFoundTile.
int g_found_x = 0;
int g_found_y = 0;

// Picks the name list for landmark types 1 to 4. For another type the returned list is only a
// placeholder, and callers must look at known first.
NameList ListOfType(int type, bool* known) {
    *known = true;
    switch (type) {
        case 1:
            return NameList::kMountainRange;
        case 2:
            return NameList::kPeak;
        case 3:
            return NameList::kRegion;
        case 4:
            return NameList::kRiver;
        default:
            *known = false;
            return NameList::kPeak;
    }
}

int CentreOnFoundTile(Button*, int32_t) {
    CentreViewOnTile(g_found_x, g_found_y);
    return 0;
}

// The player is tested first, because LocalPlayer can give -1, which is no player to ask about.
bool LocalIsComputer() {
    const int local = LocalPlayer();
    return local >= 0 && IsComputerPlayer(local) != 0;
}

// Moves only the bottom edge; the position and width stay.
void SetHeight(Window* w, int height) {
    Rect r = w->GetRect();
    r.y1 = static_cast<int16_t>(r.y0 + height);
    w->SetRect(r);
}

}  // namespace

void ShowDiscoveryDialog(int index, int tile_x, int tile_y) {
    Landmark* landmark = GetLandmark(index);
    if (landmark == nullptr) {
        CountAnomaly();
        return;
    }
    if (LocalIsComputer()) {
        AINameLandmark(index);
        return;
    }
    // DiscoveryDialogEvent is attached here; it controls the OK button and ends the sound loop.
    Window* w = NewModalDialog(150, 150, TextOf("MC02"), nullptr, DiscoveryDialogEvent, false);
    if (w == nullptr) return;
    w->SetId(kDiscoveryDialogId);
    g_found_x = tile_x;
    g_found_y = tile_y;
    // Started only once the window exists, since the window's event routine is what stops the
    // loop.
    SetAmbientLoop(kVictoryLoop, 1);
    KeyLabel(w, "MC03", 139, 0, 30, 150);
    NewLabel(w, TextOfFamily("DSTA", landmark->type), 139, kColourText, 0, 45, 150);
    // The value is shown in tenths, rounded down: 870 appears as 87 and 875 as 87 too.
    IntLabel(w, "MC04", landmark->value / 10, 139, 0, 60, 150);
    KeyLabel(w, "MC05", 139, 0, 80, 150);
    std::string name;
    bool known = false;
    const NameList list = ListOfType(landmark->type, &known);
    const int local = LocalPlayer();
    // Without a known type or a local player the suggested name stays empty, and the player has to
    // type one before OK is enabled.
    if (known && local >= 0) PickListNameWith(GetSideRandom(), list, &name, local);
    // One character less than the name field holds, which leaves room for the closing zero.
    EditField* field = NewEditField(w, name.c_str(), 3, kColourText, kThingNameLength - 1, 10, 95,
                                    130, nullptr, 0);
    if (field != nullptr) {
        field->SetId(kDiscoveryNameFieldId);
        field->SetHelpId(161);
    }
    // The landmark's index travels as the button's value, so NameLandmarkPressed knows which one
    // to name.
    Button* ok = NewTextButton(w, TextOf("MC06"), 10, 120, 60, NameLandmarkPressed, index);
    if (ok != nullptr) {
        ok->SetId(kDiscoveryOkId);
        ok->SetHint(TextOf("MC07"));
        ok->SetHelpId(160);
        w->SetDefaultButton(ok);
    }
    Button* show = NewTextButton(w, TextOf("MC08"), 80, 120, 60, CentreOnFoundTile, 0);
    if (show != nullptr) show->SetHelpId(159);
    if (field != nullptr) w->FocusChild(field);
}

int DiscoveryDialogEvent(Window* window, int event) {
    if (window == nullptr) return 0;
    // Ends the loop that ShowDiscoveryDialog started; the code here stops it nowhere else.
    if (event == kWindowEventCloseRequested) SetAmbientLoop(kVictoryLoop, 0);
    if (event == kWindowEventFrame) {
        auto* field = dynamic_cast<EditField*>(window->FindById(kDiscoveryNameFieldId));
        Element* ok = window->FindById(kDiscoveryOkId);
        // Checked on each frame event, so OK follows the typing: it is disabled as soon as the
        // field is empty.
        if (ok != nullptr) ok->Enable(field != nullptr && field->Text()[0] != '\0');
    }
    return 0;
}

int NameLandmarkPressed(Button* button, int32_t index) {
    Window* w = button != nullptr ? button->GetWindow() : nullptr;
    GameData* data = GetGameData();
    const int local = LocalPlayer();
    // With no local player, as while a turn is processed, nothing is sent and the dialog stays
    // open for another press.
    if (w == nullptr || data == nullptr || local < 0) return 0;
    auto* field = dynamic_cast<EditField*>(w->FindById(kDiscoveryNameFieldId));
    // Repeats the check for an empty name, because the button's state is only brought up to date
    // by frame events.
    if (field != nullptr && field->Text()[0] == '\0') return 0;
    // A missing field is an anomaly but does not block the player: the text MC01 is sent as the
    // name.
    if (field == nullptr) CountAnomaly();
    data->SendNameLandmarkCommand(local, 0, index,
                                  field != nullptr ? field->Text() : TextOf("MC01"));
    w->RequestClose();
    return 0;
}

// The unit's id becomes the value of the button, which centres the map on the unit when pressed.
void ShowNoPathNotice(int32_t unit_id) {
    if (LocalIsComputer()) {
        ReplanBlockedUnit(unit_id);
        return;
    }
    Window* w = NewModalDialog(190, 150, TextOf("MC09"), nullptr, nullptr, true);
    if (w == nullptr) return;
    w->SetId(kNoPathDialogId);
    KeyLabel(w, "MC10", 139, 0, 30, 190);
    NewTextButton(w, TextOf("MC08"), 65, 110, 60, CentreOnThingButton, unit_id);
}

void ShowVillageEncounter(int32_t unit_id, int32_t village_id) {
    // The rules have already stopped the unit, taken its moves and shown
    // the village; here the player answers.
    Unit* unit = UnitById(unit_id);
    // Null when the id names no native village. That ends the routine quietly further down, while
    // a missing unit is counted as an anomaly.
    auto* village = dynamic_cast<NativeVillage*>(AsColony(ThingOfKind(village_id, kKindColony)));
    if (unit == nullptr) {
        CountAnomaly();
        return;
    }
    // Remembered before the early return, so the pair is set for a computer player as well. The
    // order is attacker first, then target.
    RememberAttack(RememberedAttack{unit_id, village_id, kNoThing});
    if (LocalIsComputer() || village == nullptr || village->owner != kOwnerNatives) return;
    Window* w = NewModalDialog(260, 100, TextOf("MC11"), nullptr, nullptr, false);
    if (w == nullptr) return;
    w->SetId(kEncounterDialogId);
    KeyLabel(w, "MC12", 139, 0, 30, 260);
    int row = 50;
    // A unit exactly at the limit counts as inside. The limit is the village's largest building
    // distance in map units, less 255.
    const bool outside =
        unit->DistanceTo(village) > village->GetMaxBuildingDist() * kTileUnits - 255;
    if (outside) {
        Button* back = NewTextButton(w, TextOf("MC13"), 10, row, 60, CloseOwnWindowButton, 0);
        if (back != nullptr) {
            back->SetId(kEncounterWithdrawId);
            back->SetHint(TextOf("MC15"));
            back->SetHelpId(168);
        }
        Button* attack =
            NewTextButton(w, TextOf("MC14"), 190, row, 60, AttackChoicePressed, kPlanRaid);
        if (attack != nullptr) {
            attack->SetId(kEncounterAttackId);
            attack->SetHelpId(167);
            // Leaders may attack as well as military units. For others the button stays visible
            // but disabled, and its hint changes to MC17.
            const bool fighter = unit->IsMilitary() || unit->unitClass == kUnitClassLeader;
            attack->SetHint(TextOf(fighter ? "MC16" : "MC17"));
            if (!fighter) attack->Enable(false);
        }
    } else {
        KeyLabel(w, "MC18", 139, 0, 50, 260);
        // The extra line MC18 occupies y 50, so the buttons move down by 15.
        row = 65;
        Button* back = NewTextButton(w, TextOf("MC13"), 10, row, 60, CloseOwnWindowButton, 0);
        if (back != nullptr) {
            back->SetId(kEncounterWithdrawId);
            // Withdrawing is shown but cannot be chosen inside the village's land.
            back->Enable(false);
            back->SetHint(TextOf("MC19"));
            back->SetHelpId(168);
        }
        // Inside the village's land the village attacks.
        RememberAttack(RememberedAttack{village_id, unit_id, kNoThing});
        // The button passes the plan but no ids, so the swapped pair has to be remembered before
        // it can be pressed.
        Button* ok = NewTextButton(w, TextOf("OKOK"), 190, row, 60, AttackChoicePressed, kPlanRaid);
        if (ok != nullptr) {
            ok->SetId(kEncounterAttackId);
            ok->SetHint(TextOf("Wn01"));
            ok->SetHelpId(169);
        }
    }
    Button* show =
        NewTextButton(w, TextOf("MC20"), 55, row + 25, 150, CentreOnThingButton, unit_id);
    if (show != nullptr) {
        show->SetHint(TextOf("MC21"));
        show->SetHelpId(171);
    }
    // Fits the window to the branch taken: row 50 gives a height of 100, and row 65 gives 115.
    SetHeight(w, row + 50);
}

}  // namespace vantor
