// The attack dialog: the choices an attacker has against a thing of another
// owner, each enabled by the attack request's check and issued by it.
#include "screens/dialogs/attack_dialog.hpp"

#include <string>

#include "base/guard.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "objects/thing_pool.hpp"
#include "rules/players.hpp"
#include "screens/dialogs/dialog_common.hpp"
#include "ui/button.hpp"
#include "ui/label.hpp"
#include "ui/window.hpp"

namespace vantor {
namespace {

constexpr int kWidth = 200;
constexpr int kConfederationAbility = 12;

// The one attack in progress, shared by the dialogs, their checks and the button callback. It must
// be set before a dialog is built, since the checks read it.
RememberedAttack g_attack;

Label* Line(Window* w, const char* key, int y) {
    return KeyLabel(w, key, 139, 0, y, kWidth);
}

// Sets the final height relative to the window's top, after the lines and buttons have been
// placed.
void SetHeight(Window* w, int height) {
    Rect r = w->GetRect();
    r.y1 = static_cast<int16_t>(r.y0 + height);
    w->SetRect(r);
}

// The attack request in check mode for the remembered attack: true when
// allowed, else the refusal in reason.
bool Check(int plan, std::string* reason) {
    GameData* data = GetGameData();
    reason->clear();
    // Mode 1 only asks and 0 means allowed. Missing game data counts as a refusal with an empty
    // reason.
    return data != nullptr && data->RequestAttack(1, reason, LocalPlayer(), plan, g_attack.attacker,
                                                  g_attack.target) == 0;
}

// The plan travels as the button's value, so AttackChoicePressed receives it when the button is
// pressed.
Button* Choice(Window* w, const char* key, int x, int y, int width, int plan, int32_t id) {
    Button* b = NewTextButton(w, TextOf(key), x, y, width, AttackChoicePressed, plan);
    if (b != nullptr) b->SetId(id);
    return b;
}

// A refused choice stays visible but disabled, with the reason as its hint.
void Refuse(Button* b, const char* hint) {
    if (b == nullptr) return;
    b->Enable(false);
    b->SetHint(hint);
}

// Looks for a military unit whose outermost id is the attacker's, so units nested several levels
// deep count too. The scan visits the whole list; once one is found, the remaining things are
// merely skipped.
bool HasMilitaryTroops(int32_t attacker_id) {
    bool troops = false;
    ForEachListedThing([&](Thing* thing) {
        Unit* unit = AsUnit(thing);
        if (!troops && unit != nullptr && unit->IsMilitary() &&
            unit->GetOutermostId() == attacker_id)
            troops = true;
    });
    return troops;
}

void LandDialog(Unit& attacker, Thing& target) {
    const bool troops = HasMilitaryTroops(attacker.GetId());
    Window* w = NewModalDialog(kWidth, 150, TextOf("MC22"), nullptr, nullptr, false);
    if (w == nullptr) return;
    w->SetId(kAttackDialogId);
    Line(w, "MC23", 30);
    Line(w, "MC24", 55);
    Line(w, "MC25", 75);
    const bool natives = target.owner == kOwnerNatives;
    const bool place = target.kind == kKindColony || target.kind == kKindBuilding;
    std::string reason;
    // The label depends on the target: a colony or building not owned by natives gets MSC1,
    // everything else MC26. The plan is the same for both.
    Button* raid =
        Choice(w, place && !natives ? "MSC1" : "MC26", 10, 75, 70, kPlanRaid, kRaidChoiceId);
    if (raid != nullptr) {
        raid->SetHelpId(165);
        // Two conditions must hold: the request allows a raid and the attacker has troops. The
        // request's own refusal comes first, so the missing-troops hint appears only when nothing
        // else forbids it.
        if (!Check(kPlanRaid, &reason)) {
            Refuse(raid, reason.c_str());
        } else if (troops) {
            raid->SetHint(TextOf("MC27"));
        } else {
            Refuse(raid, TextOf("MC28"));
        }
    }
    const int local = LocalPlayer();
    // Changes only the label of the capture button. The ability is looked up just for native
    // targets, and a negative result means the player lacks it.
    const bool federate = natives && FindPlayerAbility(local, kConfederationAbility) >= 0;
    Button* capture =
        Choice(w, federate ? "MSC2" : "MC29", 120, 75, 70, kPlanCapture, kCaptureChoiceId);
    if (capture != nullptr) {
        capture->SetHelpId(166);
        // Checked separately from the raid, so one choice can be open while the other is refused;
        // troops are not asked about here.
        if (!Check(kPlanCapture, &reason)) {
            Refuse(capture, reason.c_str());
        } else if (!natives) {
            capture->SetHint(TextOf("MC31"));
        }
    }
    Line(w, "MC32", 95);
    Button* back = NewTextButton(w, TextOf("MC33"), 50, 120, 100, CloseOwnWindowButton, 0);
    if (back != nullptr) {
        back->SetHint(TextOf("MC34"));
        back->SetHelpId(170);
        w->SetCancelButton(back);
    }
    SetHeight(w, 140);
}

void NavalDialog(Unit& attacker) {
    Window* w = NewModalDialog(kWidth, 150, TextOf("MC22"), nullptr, nullptr, true);
    if (w == nullptr) return;
    w->SetId(kAttackDialogId);
    Line(w, "MC23", 30);
    Line(w, "MSC3", 50);
    Button* close = Choice(w, "MSC4", 10, 70, 70, kPlanRaid, kRaidChoiceId);
    Button* board = Choice(w, "MC29", 125, 70, 70, kPlanCapture, kCaptureChoiceId);
    for (Button* b : {close, board}) {
        if (b == nullptr) continue;
        std::string reason;
        // Tested before the request, so a ship at level 1 gets the MSC5 hint for both choices
        // whatever the request would say; from level 2 on, each plan is checked by itself.
        if (attacker.level < 2) {
            Refuse(b, TextOf("MSC5"));
        } else if (!Check(static_cast<int>(b->Value()), &reason)) {
            Refuse(b, reason.c_str());
        }
    }
    Button* back = NewTextButton(w, TextOf("MC33"), 50, 95, 100, CloseOwnWindowButton, 0);
    if (back != nullptr) {
        back->SetHint(TextOf("MC34"));
        back->SetHelpId(170);
    }
    SetHeight(w, 115);
}

void InformationDialog() {
    Window* w = NewModalDialog(kWidth, 150, TextOf("MC22"), nullptr, nullptr, true);
    if (w == nullptr) return;
    w->SetId(kAttackDialogId);
    Line(w, "MC23", 30);
    Line(w, "MC17", 55);
    SetHeight(w, 85);
}

}  // namespace

void RememberAttack(const RememberedAttack& attack) {
    g_attack = attack;
}

RememberedAttack GetRememberedAttack() {
    return g_attack;
}

void ShowAttackDialog(int32_t unit_id, int32_t target_id) {
    Unit* attacker = UnitById(unit_id);
    // A negative id means no target and is never looked up.
    Thing* target = target_id >= 0 ? LookupThing(target_id) : nullptr;
    // Only the local player's own unit may open the dialog; otherwise nothing is remembered and an
    // earlier attack stays in place.
    if (attacker == nullptr || target == nullptr || attacker->owner != LocalPlayer()) {
        CountAnomaly();
        return;
    }
    // Must come before the dialogs below, whose checks read the ids from here. The unit serves
    // both as the attacker and as the unit whose activity changes.
    g_attack = RememberedAttack{unit_id, target_id, unit_id};
    Unit* target_unit = AsUnit(target);
    // The order decides: a leader or military unit gets the land dialog even against a ship. Only
    // then does ship against ship lead to the naval one, and any other pairing gets the text
    // without choices.
    if (attacker->unitClass == kUnitClassLeader || attacker->IsMilitary()) {
        LandDialog(*attacker, *target);
    } else if (attacker->unitClass == kUnitClassShip && target_unit != nullptr &&
               target_unit->unitClass == kUnitClassShip) {
        NavalDialog(*attacker);
    } else {
        InformationDialog();
    }
}

int AttackChoicePressed(Button* button, int32_t plan) {
    GameData* data = GetGameData();
    const int local = LocalPlayer();
    // The remembered ids are looked up again: either may be gone by now.
    if (data != nullptr && local >= 0 && LookupThing(g_attack.attacker) != nullptr &&
        LookupThing(g_attack.target) != nullptr) {
        // Mode 2 issues the attack that mode 1 only checked; no reason text is collected this
        // time.
        data->RequestAttack(2, nullptr, local, plan, g_attack.attacker, g_attack.target);
        if (Unit* unit = UnitById(g_attack.attacker_unit)) unit->SetActivity(plan);
    } else {
        CountAnomaly();
    }
    // Closes the dialog on both paths, so a vanished attacker or target does not leave it open.
    CloseOwnWindowButton(button, 0);
    return 0;
}

}  // namespace vantor
