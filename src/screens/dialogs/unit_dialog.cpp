// The unit dialog: name, level, cargo or army, a live gauge of the moves
// left, combat figures, a leader's skills, orders and the buttons to found,
// explore, unload and list contents. Everything it shows is read through
// the unit's id each time, never kept by address, so a game reloaded under
// an open dialog is never read through freed memory.
#include "screens/dialogs/unit_dialog.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/format.hpp"
#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/building_placement.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "objects/unit.hpp"
#include "rules/advisor_flags.hpp"
#include "rules/game_header.hpp"
#include "rules/players.hpp"
#include "rules/tutorial.hpp"
#include "screens/dialogs/dialog_common.hpp"
#include "screens/dialogs/founding_dialog.hpp"
#include "screens/dialogs/leader_dialog.hpp"
#include "screens/thing_dialog.hpp"
#include "ui/button.hpp"
#include "ui/edit_field.hpp"
#include "ui/label.hpp"
#include "ui/shapes.hpp"
#include "ui/window.hpp"

namespace vantor {
namespace {

// Builds and keeps up to date the dialog of one unit, a bare count line for a larger selection,
// and the hover box used for things of other owners. OpenUnitDialog picks the unit and FillOneUnit
// stacks the sections, each Add function taking a y and returning the y below what it drew. After
// that UnitDialogCallback drives the window: frame events refresh the gauge and buttons, a close
// request sends a rename, and the closing event forgets the ids. The explore, found, unload and
// order box routines find their unit through g_dialog_unit, so it must name the unit on show
// whenever they can be pressed.
constexpr int kWidth = 170;
constexpr int kHeight = 200;
constexpr int kTop = 50;
constexpr int kHoverWidth = 180;
constexpr int kHoverHeight = 90;
constexpr int kButtonX = 20;
constexpr int kButtonWidth = 130;
constexpr int kGaugeCentre = 85;
constexpr int kGaugeId = 60177;

// kNoThing while the count line is shown and after the dialog has closed.
int32_t g_dialog_unit = kNoThing;
// Goes with g_last_x and g_last_y: only the same unit reopens at the remembered position, another
// starts at the default one.
int32_t g_last_unit = kNoThing;
int g_last_x = -1;
int g_last_y = -1;
// One carried thing, used as a sample to decide whether the unload button is enabled. UnloadUnit
// does not use it; it tries everything inside.
int32_t g_unload_target = kNoThing;
// Raised by UnloadUnit and SetContentsChanged; the next frame that refreshes the unload button
// picks a new sample and lowers it.
bool g_contents_changed = false;

bool IsMilitaryClass(int unit_class) {
    return unit_class >= 3 && unit_class <= 5;
}

// The tile under the unit's centre.
uint32_t TileUnder(const Thing& thing) {
    return PackTile((thing.MapX() - 64) / kTileUnits, (thing.MapY() - 64) / kTileUnits);
}

// The slot also holds the hover box, so the window's id is checked before searching it. Null means
// that no unit dialog is open or that it lacks this control.
Element* Control(int32_t id) {
    Window* window = *ThingWindowSlot();
    if (window == nullptr || window->Id() != kUnitDialogId) return nullptr;
    return window->FindById(id);
}

// The first thing directly inside the unit, or -1.
int32_t FirstCarried(int32_t unit_id) {
    int32_t first = kNoThing;
    // The walk has no early exit, so the test on first keeps the first match from being
    // overwritten by later ones.
    ForEachListedThing([&](Thing* thing) {
        if (first == kNoThing && thing->containerId == unit_id &&
            (thing->kind == kKindUnit || thing->kind == kKindStore))
            first = thing->GetId();
    });
    return first;
}

// Accepts null because ToggleExploreOrFound passes null when the unit it changes is not the one on
// show.
void SetExploreCaption(Button* button, bool exploring) {
    if (button == nullptr) return;
    button->SetText(TextOf(exploring ? "TM65" : "TM63"));
    button->SetHint(TextOf(exploring ? "TM66" : "TM64"));
}

// The half-width of the moves gauge: moves / 100, scaled by the speed
// setting, held to 10..60 pixels.
int GaugeHalfWidth(int32_t moves_per_turn) {
    // 3500 moves give 35; speed setting 0 makes that 35*10/7 = 50, setting 2 makes it 35*10/15 =
    // 23, and other settings leave it at 35. The limits then keep the whole gauge between 20 and
    // 120 pixels wide.
    int w = moves_per_turn / 100;
    const int scale = GetGameSettings().speed_setting;
    if (scale == 0) w = w * 10 / 7;
    if (scale == 2) w = w * 10 / 15;
    return std::clamp(w, 10, 60);
}

// Flips the bit instead of copying the box's state, so box and flag stay in step only because
// AddFlagBoxes starts the box from the flag.
int FlipFlagBit(Button* button, int32_t bit) {
    Unit* unit = UnitById(g_dialog_unit);
    if (unit == nullptr || button == nullptr) {
        CountAnomaly();
        return 0;
    }
    unit->unitFlags = static_cast<uint8_t>(unit->unitFlags ^ bit);
    return 1;
}

int ExplorePressed(Button*, int32_t) {
    // kNoThing stands for the dialog's unit, which ToggleExploreOrFound fills in from
    // g_dialog_unit.
    ToggleExploreOrFound(kNoThing, kActivityExplore);
    return 0;
}

int FoundPressed(Button*, int32_t) {
    ToggleExploreOrFound(kNoThing, 5);
    return 0;
}

int UnloadPressed(Button*, int32_t) {
    UnloadUnit(kNoThing);
    return 0;
}

int ContentsPressed(Button*, int32_t unit_id) {
    OpenThingTree(unit_id);
    return 0;
}

int LeaderSkillsPressed(Button*, int32_t unit_id) {
    OpenLeaderDialog(unit_id);
    return 0;
}

// The fallback for orders given without a unit id while no unit dialog is showing one.
int32_t FirstSelectedUnit() {
    const int local = LocalPlayer();
    int32_t first = kNoThing;
    ForEachListedThing([&](Thing* thing) {
        if (first == kNoThing && thing->kind == kKindUnit && thing->owner == local &&
            (thing->turnFlags & kTurnSelected))
            first = thing->GetId();
    });
    return first;
}

// The name line and the level; the y below them.
int AddNameAndLevel(Window* w, Unit& unit, int y) {
    // Only ships and leaders get the name field; for other classes RenameOnClose finds no field
    // and sends nothing.
    if (unit.unitClass == kUnitClassShip || unit.unitClass == kUnitClassLeader) {
        NewLabel(w, TextOf("TM72"), 147, kColourText, 5, y + 2, 40);
        EditField* name = NewEditField(w, unit.name, 3, kColourText, kThingNameLength - 1, 45, y,
                                       120, nullptr, 0);
        if (name != nullptr) {
            name->SetId(kUnitNameFieldId);
            name->SetHelpId(unit.unitClass == kUnitClassLeader ? 91 : 107);
        }
        y += 15;
    }
    y += 5;
    IntLabel(w, "TM57", unit.level, 139, 0, y, kWidth);
    return y + 20;
}

int AddLoadLines(Window* w, Unit& unit, int y) {
    char text[128];
    if (unit.unitClass == kUnitClassLeader) {
        FormatText(text, sizeof text, TextOf("TM73"), unit.CountContents(), unit.GetMaxCarried());
        NewLabel(w, text, 139, kColourText, 0, y, kWidth);
        y += 20;
    } else if (unit.unitClass == kUnitClassShip) {
        FormatText(text, sizeof text, TextOf("TM74"), unit.GetCargoLoad(), unit.GetCapacity());
        NewLabel(w, text, 139, kColourText, 0, y, kWidth);
        y += 20;
        // Damage is set against level + 1: a level 2 ship with 1 damage passes 1 and 3.
        FormatText(text, sizeof text, TextOf("TOMA"), unit.damage, unit.level + 1);
        NewLabel(w, text, 139, kColourText, 0, y, kWidth);
        y += 20;
    }
    return y;
}

int AddMovesGauge(Window* w, Unit& unit, int y) {
    KeyLabel(w, "TM75", 139, 0, y, kWidth);
    y += 15;
    // Held to at least 1 so that the gauge has a positive maximum even for a unit without moves;
    // the clamps here and in RefreshEachFrame need an upper bound that is not below 0.
    const int32_t per_turn = std::max<int32_t>(1, unit.GetMovesPerTurn());
    const int half = GaugeHalfWidth(per_turn);
    Gauge* gauge = NewGauge(w, kGaugeCentre - half, y, 2 * half, 12, kColourTitle);
    if (gauge != nullptr) {
        gauge->SetId(kGaugeId);
        gauge->SetMaximum(per_turn);
        gauge->SetValue(std::clamp<int32_t>(unit.movesLeft, 0, per_turn));
    }
    NewLabel(w, "0%", 3, kColourText, kGaugeCentre - half - 20, y, 20);
    NewLabel(w, "100", 3, kColourText, kGaugeCentre + half + 5, y, 25);
    return y + 20;
}

int AddCombatAndSkills(Window* w, Unit& unit, int y) {
    char text[64];
    if (IsMilitaryClass(unit.unitClass)) {
        KeyLabel(w, "TM76", 139, 0, y, kWidth);
        y += 15;
        KeyLabel(w, "TM77", 19, 30, y, 90);
        // The first figure is the full value, level + 1, and the second takes the damage off:
        // level 2 with 1 damage shows 3 and 2.
        FormatText(text, sizeof text, "%d", unit.level + 1);
        NewLabel(w, text, 66, kColourText, 120, y, 40);
        y += 15;
        KeyLabel(w, "TM78", 19, 30, y, 90);
        FormatText(text, sizeof text, "%d", unit.level - unit.damage + 1);
        NewLabel(w, text, 66, kColourText, 120, y, 40);
        y += 20;
    }
    // The class number alone does not prove the object's type, so the cast is tested as well
    // before the skills are read.
    auto* leader = dynamic_cast<Leader*>(&unit);
    if (unit.unitClass == kUnitClassLeader && leader != nullptr) {
        const char* keys[4] = {"TM79", "TOMC", "TOMD", "TOME"};
        // The 3 added to skills[1] matches the command row of the leader dialog, so both show the
        // same number. The order differs from the array's, and skills[0] and skills[2] are not
        // listed here.
        const int values[4] = {leader->skills[1] + 3, leader->skills[3], leader->skills[4],
                               leader->skills[5]};
        for (int i = 0; i < 4; ++i) {
            KeyLabel(w, keys[i], 19, 0, y, 120);
            FormatText(text, sizeof text, TextOf("TOMB"), values[i]);
            NewLabel(w, text, 66, kColourText, 122, y, 45);
            y += 15;
        }
        y += 10;
    }
    return y;
}

int AddOrderLine(Window* w, Unit& unit, int y) {
    const int activity = unit.GetActivity();
    // Only one line is shown; an attack order wins over the engaged flag.
    if (activity == kActivityAttack || activity == kActivityAttackPlan) {
        KeyLabel(w, "TM80", 139, 0, y, kWidth);
        y += 20;
    } else if (unit.unitFlags & kUnitEngaged) {
        KeyLabel(w, "TM81", 139, 0, y, kWidth);
        y += 20;
    }
    return y;
}

Button* AddButton(Window* w, const char* key, int y, PressRoutine routine, int32_t value,
                  int32_t help) {
    Button* button = NewTextButton(w, TextOf(key), kButtonX, y, kButtonWidth, routine, value);
    if (button != nullptr) button->SetHelpId(help);
    return button;
}

// Asks the rules with mode 1, which only tests, and an empty name; 0 means allowed. The text
// written to reason becomes the hint, so the player can see why the button is disabled. Without
// game data the button is disabled and the hint is empty.
void RecheckFoundButton(Button* button, Unit& unit) {
    if (button == nullptr) return;
    GameData* data = GetGameData();
    std::string reason;
    const uint32_t tile = TileUnder(unit);
    const bool allowed = data != nullptr && data->RequestFoundColony(1, &reason, unit.owner,
                                                                     unit.GetId(), "", tile) == 0;
    button->Enable(allowed);
    button->SetHint(reason.c_str());
}

int AddButtons(Window* w, Unit& unit, int y) {
    const int32_t id = unit.GetId();
    if (unit.unitClass == kUnitClassLeader || unit.unitClass == kUnitClassShip) {
        const bool leader = unit.unitClass == kUnitClassLeader;
        AddButton(w, leader ? "MC51" : "MC50", y, ContentsPressed, id, leader ? 104 : 103);
        y += 17;
        // Must come before the unload button further down, which is enabled or disabled by this
        // id.
        g_unload_target = FirstCarried(id);
    }
    if (unit.unitClass == kUnitClassColonist) {
        Button* found = AddButton(w, "TM67", y, FoundPressed, id, 82);
        if (found != nullptr) {
            found->SetId(kFoundColonyButtonId);
            RecheckFoundButton(found, unit);
            // Keeps the founding tile on the unit's own tile from the moment the button appears;
            // RefreshEachFrame moves it along with the unit.
            SetFoundingTile(TileUnder(unit));
        }
        y += 17;
    }
    // Help ids 19 and 20 are the same numbers ToggleExploreOrFound shows as advisor messages for
    // these classes.
    if (unit.unitClass == 0 || unit.unitClass == 1) {
        Button* explore =
            AddButton(w, "TM63", y, ExplorePressed, id, unit.unitClass == 1 ? 20 : 19);
        if (explore != nullptr) {
            explore->SetId(kExploreButtonId);
            // A unit that is already exploring has to open with the other caption, since pressing
            // the button would then stop it.
            SetExploreCaption(explore, unit.GetActivity() == kActivityExplore);
        }
        y += 17;
    }
    auto* leader = dynamic_cast<Leader*>(&unit);
    // Offered only while skills[0], the unspent points, is not zero.
    if (unit.unitClass == kUnitClassLeader && leader != nullptr && leader->skills[0] != 0) {
        Button* skills = AddButton(w, "TOMF", y, LeaderSkillsPressed, id, 318);
        if (skills != nullptr) skills->SetId(kLeaderSkillsButtonId);
        y += 17;
    }
    if (unit.unitClass == kUnitClassShip || unit.unitClass == kUnitClassLeader) {
        Button* unload = AddButton(w, unit.unitClass == kUnitClassShip ? "TM87" : "TM88", y,
                                   UnloadPressed, id, unit.unitClass == kUnitClassShip ? 21 : 22);
        if (unload != nullptr) {
            unload->SetId(kUnloadButtonId);
            // This first state looks only at whether something is inside; from the next frame on
            // the rules are asked as well.
            unload->Enable(g_unload_target != kNoThing);
        }
        y += 17;
    }
    return y;
}

// The two order boxes, one row each: the labels need the width in every
// language.
int AddFlagBoxes(Window* w, Unit& unit, int y) {
    y += 8;
    struct Row {
        const char* key;
        uint8_t bit;
        int32_t id;
        int32_t help;
    };
    const Row rows[2] = {{"TOMG", kUnitRemove, kDisbandBoxId, 409},
                         {"TR54", kUnitKeepOrders, kKeepExploringBoxId, 410}};
    for (const Row& row : rows) {
        KeyLabel(w, row.key, 19, 25, y, kWidth - 30);
        // The row's bit is the box's value and arrives as the second argument of FlipFlagBit.
        CheckBox* box = NewCheckBox(w, kColourText, 5, y, 15, 15, FlipFlagBit, row.bit);
        if (box != nullptr) {
            box->SetId(row.id);
            box->SetState((unit.unitFlags & row.bit) ? 1 : 0);
            box->SetHelpId(row.help);
        }
        y += 18;
    }
    return y + 7;
}

// Moves only the bottom edge, so the window stays where it was opened. The height is known only
// after the sections are laid out, and despite the name it may also exceed the height the window
// was made with.
void ShrinkTo(Window* w, int height) {
    Rect r = w->GetRect();
    r.y1 = static_cast<int16_t>(r.y0 + height);
    w->SetRect(r);
}

void FillOneUnit(Window* w, Unit& unit) {
    // Set before the sections are built, because the controls they add act on this id.
    g_dialog_unit = unit.GetId();
    // Shows the advisor message and also yields its number, which becomes the window's help id; -1
    // when there is none.
    w->SetHelpId(ShowRightClickHelp(unit.GetId()));
    int y = 35;
    y = AddNameAndLevel(w, unit, y);
    y = AddLoadLines(w, unit, y);
    y = AddMovesGauge(w, unit, y);
    y = AddCombatAndSkills(w, unit, y);
    y = AddOrderLine(w, unit, y);
    y = AddButtons(w, unit, y);
    y = AddFlagBoxes(w, unit, y);
    ShrinkTo(w, y);
}

// Event 3: what changes while the dialog is open.
void RefreshEachFrame(Window* window, int32_t unit_id) {
    Unit* unit = UnitById(unit_id);
    if (unit == nullptr) {
        // The unit is gone (moved into a colony, lost, a game loaded).
        window->RequestClose();
        return;
    }
    auto* gauge = dynamic_cast<Gauge*>(window->FindById(kGaugeId));
    if (gauge == nullptr) {
        CountAnomaly();
        return;
    }
    // The maximum stays the one set when the dialog opened, so a later change in moves per turn
    // cannot push the value past the gauge's end.
    gauge->SetValue(std::clamp<int32_t>(unit->movesLeft, 0, gauge->Maximum()));
    // The unit can move while the dialog is open, so permission, hint and founding tile are worked
    // out again each frame.
    if (auto* found = dynamic_cast<Button*>(window->FindById(kFoundColonyButtonId))) {
        RecheckFoundButton(found, *unit);
        SetFoundingTile(TileUnder(*unit));
    }
    // Exploring can end without a press of this button, and the caption then has to fall back.
    // Comparing the text first avoids setting the same caption every frame.
    auto* explore = dynamic_cast<Button*>(window->FindById(kExploreButtonId));
    if (explore != nullptr && unit->GetActivity() == kActivityNone &&
        std::strcmp(explore->Text(), TextOf("TM63")) != 0)
        SetExploreCaption(explore, false);
    auto* unload = dynamic_cast<Button*>(window->FindById(kUnloadButtonId));
    if (unload == nullptr) return;
    Thing* target = LookupThing(g_unload_target);
    // The sample is replaced when the contents were reported changed, or when it no longer exists
    // or has left the unit. Otherwise it is kept, which saves a walk over all things in every
    // frame.
    if (g_contents_changed || target == nullptr || target->containerId != unit->GetId()) {
        g_unload_target = FirstCarried(unit->GetId());
        g_contents_changed = false;
    }
    GameData* data = GetGameData();
    // Mode 1 only asks whether the transfer out is allowed; UnloadUnit makes the same test before
    // it issues mode 2.
    unload->Enable(g_unload_target != kNoThing && data != nullptr &&
                   data->RequestTransfer(1, nullptr, unit->owner, kNoThing, g_unload_target) == 0);
}

void RenameOnClose(Window* window, int32_t unit_id) {
    // Stored before the early returns, so units without a name field also reopen where they were
    // left.
    g_last_x = window->GetRect().x0;
    g_last_y = window->GetRect().y0;
    auto* field = dynamic_cast<EditField*>(window->FindById(kUnitNameFieldId));
    Unit* unit = UnitById(unit_id);
    if (field == nullptr || unit == nullptr) return;
    // An unchanged or emptied name is not sent, so clearing the field keeps the old name.
    if (std::strncmp(field->Text(), unit->name, kThingNameLength) == 0) return;
    if (field->Text()[0] == '\0') return;
    GameData* data = GetGameData();
    if (data != nullptr) data->SendRenameUnitCommand(unit->owner, unit->GetId(), field->Text());
}

}  // namespace

// Gives the advisor message number for a thing, or -1 for none. Things of other owners are settled
// first, so the class and type numbers below apply only to the local player's own.
int RightClickHelpNumber(int32_t thing_id) {
    Thing* thing = thing_id >= 0 ? LookupThing(thing_id) : nullptr;
    if (thing == nullptr) return -1;
    if (thing->owner != LocalPlayer()) {
        if (thing->kind == kKindUnit) return 326;
        if (thing->kind == kKindBuilding) return thing->owner == kOwnerNatives ? 158 : 325;
        return -1;
    }
    if (Unit* unit = AsUnit(thing)) {
        switch (unit->unitClass) {
            case 0:
                return 11;
            case 1:
                return 13;
            case 2:
                return 15;
            case 6:
                return 12;
            default:
                return IsMilitaryClass(unit->unitClass) ? 14 : -1;
        }
    }
    if (Building* building = AsBuilding(thing)) {
        // Indexed by building type 0 to 10; types 3 and 4 share message 25, and a type above 10
        // gets 18.
        static constexpr int kByType[11] = {23, 27, 24, 25, 25, 26, 30, 31, 28, 29, 32};
        return building->buildingType <= 10 ? kByType[building->buildingType] : 18;
    }
    return -1;
}

int ShowRightClickHelp(int32_t thing_id) {
    const int message = RightClickHelpNumber(thing_id);
    if (message >= 0) {
        ShowAdvisorMessage(message);
    } else {
        // The caller forced this request: one that asks for no message
        // must not force the next, unrelated one.
        AdvisorOverride() = 0;
    }
    return message;
}

void ShowThingHoverBox(int32_t thing_id) {
    Thing* thing = thing_id >= 0 ? LookupThing(thing_id) : nullptr;
    if (thing == nullptr) {
        CountAnomaly();
        return;
    }
    // The hover box and the unit dialog share one slot, so whatever is open there is closed first.
    CloseThingWindow(nullptr, nullptr);
    const bool natives = thing->owner == kOwnerNatives;
    Window* w = OpenSingletonWindow(640 - kHoverWidth, 70, kHoverWidth, kHoverHeight,
                                    natives ? TextOf("TOM1") : thing->GetTypeName(),
                                    ThingWindowSlot(), nullptr);
    if (w == nullptr) return;
    int y = 25;
    if (natives) {
        // A native thing may be inside a village or be the village itself: the container is tried
        // first, then the thing. If neither fits, the box keeps only its title.
        auto* village = dynamic_cast<NativeVillage*>(AsColony(LookupThing(thing->containerId)));
        if (village == nullptr && thing->kind == kKindColony)
            village = dynamic_cast<NativeVillage*>(thing);
        if (village != nullptr) {
            y = 35;
            NewLabel(w, village->name, 140, kColourText, 0, y, kHoverWidth);
            w->SetHelpId(327);
            if (village->villageFlags & kVillageFederated) {
                y += 20;
                KeyLabel(w, "TOM2", 139, 0, y, kHoverWidth);
            }
            const int local = LocalPlayer();
            // Guards the index into attitude, which has one entry for each of kVillagePlayers;
            // with no local player the mood line is left out.
            if (local >= 0 && local < kVillagePlayers) {
                y += 20;
                const int mood = village->attitude[local];
                // Three bands: below 100, 100 to 119, and 120 upward. A mood of 119 still gives
                // TM03, while 120 gives TM02.
                KeyLabel(w, mood < 100 ? "TM01" : (mood < 120 ? "TM03" : "TM02"), 139, 0, y,
                         kHoverWidth);
            }
            y += 20;
        }
    } else {
        const char* owner = GetPlayerName(thing->owner);
        if (thing->kind == kKindUnit) {
            TextLabel(w, "TM14", owner, 140, 0, y, kHoverWidth);
            y += 30;
            w->SetHelpId(326);
        } else if (thing->kind == kKindBuilding) {
            Colony* colony = AsColony(LookupThing(thing->containerId));
            TextLabel(w, "TM15", colony != nullptr ? colony->name : "", 140, 0, y, kHoverWidth);
            y += 30;
            TextLabel(w, "TM16", owner, 140, 0, y, kHoverWidth);
            y += 30;
            w->SetHelpId(325);
        }
        Unit* unit = AsUnit(thing);
        // Units of class 0 and leaders are included because military units may be travelling
        // inside them.
        if (unit != nullptr && (IsMilitaryClass(unit->unitClass) ||
                                unit->unitClass == kUnitClassLeader || unit->unitClass == 0)) {
            int c3 = 0;
            int c4 = 0;
            int c5 = 0;
            const int total = CountMilitaryUnitsIn(unit, &c3, &c4, &c5);
            IntLabel(w, "TM17", total, 139, 0, y, kHoverWidth);
            y += 15;
            if (total != 0) {
                char text[256];
                // The format takes three strings whatever the unit holds, so a class that is
                // absent passes an empty one.
                FormatText(text, sizeof text, TextOf("TM21"), c3 ? TextOf("TM18") : "",
                           c4 ? TextOf("TM19") : "", c5 ? TextOf("TM20") : "");
                NewLabel(w, text, 139, kColourText, 0, y, kHoverWidth);
                y += 30;
            }
        }
    }
    // Height follows the lines drawn but is never below 40, which keeps a box with few or no lines
    // usable.
    ShrinkTo(w, std::max(y + 5, 40));
}

void OpenUnitDialog(int32_t unit_id) {
    int count = 1;
    // With no id given, the local player's selected units are counted and unit_id ends up as the
    // last one found. That id matters for the content only when the count is 1.
    if (unit_id == kNoThing) {
        count = 0;
        const int local = LocalPlayer();
        ForEachListedThing([&](Thing* thing) {
            if (thing->kind == kKindUnit && thing->owner == local &&
                (thing->turnFlags & kTurnSelected)) {
                ++count;
                unit_id = thing->GetId();
            }
        });
        if (count == 0) {
            CountAnomaly();
            return;
        }
    }
    Unit* unit = UnitById(unit_id);
    if (unit == nullptr) {
        CountAnomaly();
        return;
    }
    // Units of other owners get the hover box, which has no orders. A larger selection needs no
    // such test, as the walk above took only the local player's units.
    if (count == 1 && unit->owner != LocalPlayer()) {
        ShowThingHoverBox(unit_id);
        return;
    }
    // Closed before the shared ids are set below, so the old dialog is dealt with first. Its close
    // request can also store the position that the next lines read.
    CloseThingWindow(nullptr, nullptr);
    int x = 640 - kWidth;
    int y = kTop;
    // The old position is reused only if it still fits the 640 by 480 screen: x from 0 to 470, and
    // y from 0 to 440 so that at least the top 40 pixels stay in view.
    if (count == 1 && unit_id == g_last_unit && g_last_x >= 0 && g_last_x <= 640 - kWidth &&
        g_last_y >= 0 && g_last_y <= 480 - 40) {
        x = g_last_x;
        y = g_last_y;
    }
    ThingWindow* w = OpenThingWindow(x, y, kWidth, kHeight, count == 1 ? unit->GetTypeName() : "",
                                     unit_id, 0, ThingWindowSlot(), UnitDialogCallback);
    if (w == nullptr) return;
    w->SetId(kUnitDialogId);
    // Cleared for both kinds of dialog; FillOneUnit sets the ids again for a single unit, while
    // the count line leaves them empty.
    g_contents_changed = false;
    g_dialog_unit = kNoThing;
    g_unload_target = kNoThing;
    if (count > 1) {
        IntLabel(w, "MM2a", count, 139, 0, 25, kWidth);
        ShrinkTo(w, 45);
        return;
    }
    g_last_unit = unit_id;
    // Has to be set for the callback to treat the window as showing a unit; without it there would
    // be no refresh and no rename.
    w->SetValue(1);
    FillOneUnit(w, *unit);
}

int UnitDialogCallback(Window* window, int event) {
    auto* dialog = dynamic_cast<ThingWindow*>(window);
    if (dialog == nullptr) return 0;
    // Value 1 marks the dialog of one unit (the count line has none).
    const int32_t unit_id = dialog->Value() == 1 ? dialog->ThingId() : kNoThing;
    if (event == kWindowEventCloseRequested) {
        RenameOnClose(window, unit_id);
    } else if (event == kWindowEventFrame) {
        // A window that is already closing is left alone, so its unit is no longer polled and no
        // second close is requested.
        if (unit_id != kNoThing && !window->IsClosing()) RefreshEachFrame(window, unit_id);
    } else if (event == kWindowEventClosing) {
        Window* open = *ThingWindowSlot();
        // When another window has already taken the slot, the ids belong to that one, and clearing
        // them would cut its buttons off from their unit.
        if (open == nullptr || open == window) {
            g_dialog_unit = kNoThing;
            g_unload_target = kNoThing;
        }
    }
    return 0;
}

void ToggleExploreOrFound(int32_t unit_id, int action) {
    if (unit_id == kNoThing)
        unit_id = g_dialog_unit != kNoThing ? g_dialog_unit : FirstSelectedUnit();
    Unit* unit = UnitById(unit_id);
    if (unit == nullptr) {
        CountAnomaly();
        return;
    }
    // The button is touched only if the dialog shows this very unit; an order for another unit
    // must not change its caption.
    auto* explore =
        dynamic_cast<Button*>(unit_id == g_dialog_unit ? Control(kExploreButtonId) : nullptr);
    if (action == kActivityExplore) {
        ShowAdvisorMessage(unit->unitClass == 1 ? 20 : 19);
        // The order works as a toggle: a unit that is exploring is stopped, any other starts.
        if (unit->GetActivity() == kActivityExplore) {
            StopUnit(unit);
            SetExploreCaption(explore, false);
        } else {
            unit->SetActivity(kActivityExplore);
            SetExploreCaption(explore, true);
        }
        return;
    }
    if (action == 5) {
        const uint32_t tile = TileUnder(*unit);
        SetFoundingTile(tile);
        GameData* data = GetGameData();
        std::string reason;
        // The rules are asked again here because the order can come from outside the dialog, where
        // no disabled button holds it back. On refusal nothing opens, though the founding tile has
        // already been set.
        if (data == nullptr ||
            data->RequestFoundColony(1, &reason, unit->owner, unit_id, "", tile) != 0)
            return;
        auto* button = dynamic_cast<Button*>(
            unit_id == g_dialog_unit ? Control(kFoundColonyButtonId) : nullptr);
        OpenFoundingDialog(button, unit_id);
        if (button != nullptr) button->Enable(false);
        return;
    }
    // Any other action number is given to the unit directly as its activity, without a toggle or a
    // check with the rules.
    unit->SetActivity(action);
}

void UnloadUnit(int32_t unit_id) {
    // Worked out before unit_id is filled in, since afterwards a dialog's unit could not be told
    // from one named by the caller.
    const bool from_dialog = unit_id == kNoThing && g_dialog_unit != kNoThing;
    if (unit_id == kNoThing) unit_id = from_dialog ? g_dialog_unit : FirstSelectedUnit();
    Unit* unit = UnitById(unit_id);
    GameData* data = GetGameData();
    if (unit == nullptr || data == nullptr) {
        CountAnomaly();
        return;
    }
    ShowAdvisorMessage(unit->unitClass == kUnitClassShip ? 21 : 22);
    // The ids are gathered first because the transfers change what is inside the unit, and that
    // should not happen during the walk.
    std::vector<int32_t> inside;
    ForEachListedThing([&](Thing* thing) {
        if (thing->containerId == unit_id) inside.push_back(thing->GetId());
    });
    auto* button = dynamic_cast<Button*>(from_dialog ? Control(kUnloadButtonId) : nullptr);
    for (int32_t id : inside) {
        // Each thing is tested on its own, so one refusal leaves that thing aboard and the rest
        // still go.
        if (data->RequestTransfer(1, nullptr, unit->owner, kNoThing, id) != 0) continue;
        data->RequestTransfer(2, nullptr, unit->owner, kNoThing, id);
        if (button != nullptr) button->Enable(false);
    }
    g_contents_changed = true;
}

// Sets the activity outright, so units of the class that are already exploring carry on, unlike
// the toggle for a single unit.
void ExploreAllOfClass(int unit_class) {
    const int local = LocalPlayer();
    ForEachListedThing([&](Thing* thing) {
        Unit* unit = AsUnit(thing);
        if (unit != nullptr && unit->owner == local && unit->unitClass == unit_class)
            unit->SetActivity(kActivityExplore);
    });
}

void SetContentsChanged() {
    g_contents_changed = true;
}

// An empty window slot gives kNoThing even if g_dialog_unit still holds an id.
int32_t DialogUnitId() {
    return *ThingWindowSlot() != nullptr ? g_dialog_unit : kNoThing;
}

// Ids from one game can name other things in the next, so none of this may be carried over.
void ResetUnitDialog() {
    g_dialog_unit = kNoThing;
    g_last_unit = kNoThing;
    g_last_x = -1;
    g_last_y = -1;
    g_unload_target = kNoThing;
    g_contents_changed = false;
}

}  // namespace vantor
