// The building dialog and its pages. Every control that stands for a game
// request asks it in mode 1 when it is made (a refusal disables it with the
// reason as hint) and in mode 2 when pressed. The building is looked up by
// id at every use.
#include "screens/dialogs/building_dialog.hpp"

#include <string>

#include "base/format.hpp"
#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/building.hpp"
#include "objects/building_placement.hpp"
#include "objects/colony_commands.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "objects/unit_commands.hpp"
#include "rules/advisor_flags.hpp"
#include "rules/players.hpp"
#include "screens/dialogs/colony_panel.hpp"
#include "screens/dialogs/dialog_common.hpp"
#include "screens/dialogs/unit_dialog.hpp"
#include "screens/map_objects.hpp"
#include "screens/map_sound.hpp"
#include "screens/thing_dialog.hpp"
#include "screens/training_dialog.hpp"
#include "ui/button.hpp"
#include "ui/choice_button.hpp"
#include "ui/label.hpp"
#include "ui/window.hpp"

namespace vantor {
namespace {

// The position here fixes the box id: the fort page gives entry i the id kOrderBoxFirstId + i, and
// RefreshOrderBoxes maps the id back through this table. Id 82 is entry 1, class 5. Reordering the
// entries changes which class each id stands for, and the comment in the header with it.
constexpr int kFortClasses[3] = {3, 5, 4};
constexpr int kWorkshop = 6;
constexpr int kTavern = 9;
// The colony is held by the mother country's forces.
constexpr uint8_t kColonyCrownHeld = 0x10;
// Compared with the owner's nation type when the dialog opens, to choose the second argument of
// the building sound.
constexpr int kNativeNationType = 5;

// Kept as an id and not a pointer, so a press that comes after the building is gone finds null.
// Closing the window does not clear it, which is why OpenBuildingId also asks whether the dialog
// is still there.
int32_t g_open_building = kNoThing;

// Null when the remembered id no longer names a building. The press routines below depend on this
// and test the result before they use it.
Building* OpenBuilding() {
    return AsBuilding(ThingOfKind(g_open_building, kKindBuilding));
}

// The building's container is its colony. OpenBuildingDialog refuses a building for which this
// gives null, so the page functions can take the colony by reference.
Colony* ColonyOf(Building& building) {
    return AsColony(LookupThing(building.containerId));
}

// The flags store the ordered class plus one, so that zero can mean no order. A nibble of 4 gives
// class 3, and a nibble of 0 gives -1, which matches no class.
int OrderedClass(const Building& building) {
    return BuildingOrderNibble(building.buildingFlags) - 1;
}

// The level a unit ordered in the building gets: the fort's chosen level,
// else the building's level.
int OrderLevel(const Building& building) {
    // An orderLevel of 0 means that no level was chosen. A level 2 fort then orders at level 2,
    // and at level 1 once 1 has been chosen.
    if (building.buildingType == kFort && building.orderLevel != 0) return building.orderLevel;
    return building.level;
}

// The request answers 0 when it would accept. It is asked with the same OrderLevel that OrderUnit
// sends later, so the box is judged for the unit it would really order. Without game data the
// answer is no and the reason stays as it was.
bool MayOrder(Building& building, int unit_class, std::string* reason) {
    GameData* data = GetGameData();
    return data != nullptr &&
           data->RequestBuildUnit(1, reason, building.owner, building.GetId(), unit_class,
                                  OrderLevel(building), kNoTile, kNoThing) == 0;
}

// A checked box stays enabled even when a new order would be refused, because pressing it again is
// how the player withdraws the order. The refusal's text still becomes the hint.
void SetBoxState(CheckBox* box, Building& building, int unit_class) {
    if (box == nullptr) return;
    const bool checked = OrderedClass(building) == unit_class;
    box->SetState(checked ? 1 : 0);
    std::string reason;
    const bool allowed = MayOrder(building, unit_class, &reason);
    box->Enable(allowed || checked);
    box->SetHint(reason.c_str());
}

// With a null key the box is a bare 15 by 15 square and the width is not used; the fort table
// needs this, as it draws its own labels. The class travels as the press value to OrderUnit, while
// the id is what RefreshOrderBoxes searches for. Callers must allow for a null result.
CheckBox* AddOrderBox(Window* w, const char* key, int x, int y, int width, int unit_class,
                      int32_t id, int32_t help) {
    CheckBox* box = key != nullptr
                        ? NewLabelledCheckBox(w, TextOf(key), x, y, width, OrderUnit, unit_class)
                        : NewCheckBox(w, kColourText, x, y, 15, 15, OrderUnit, unit_class);
    if (box == nullptr) return nullptr;
    box->SetId(id);
    box->SetHelpId(help);
    return box;
}

void ModifierLine(Window* w, Building& building, int commodity, int y) {
    const int m = building.GetSiteModifier(commodity);
    const int b = GetResourceFocusBonus(&building);
    char text[128];
    // The sum is tested, so a modifier of -10 with a bonus of 10 gives the neutral text just as
    // two zeros do.
    if (m + b == 0) {
        FormatText(text, sizeof text, TextOf("TM26"));
    } else if (b != 0) {
        // The Tm texts receive both numbers and the TM texts below only the modifier, so the case
        // of the letter matters. A modifier of 0 with a bonus takes the Tm28 text.
        FormatText(text, sizeof text, TextOf(m < 1 ? "Tm28" : "Tm27"), m, b);
    } else {
        FormatText(text, sizeof text, TextOf(m < 1 ? "TM28" : "TM27"), m);
    }
    NewLabel(w, text, 139, kColourText, 0, y, w->Width());
}

// Crops (type 2) and Woods (type 5): three figures and the modifier line.
int ResourcePage(Window* w, Building& building, Colony& colony, int y, int commodity,
                 const char* const keys[4]) {
    const int width = w->Width();
    KeyLabel(w, keys[0], 140, 0, y, width);
    y += 18;
    char text[128];
    // Production comes in hundredths: 1250 is passed on as 12 and 50.
    const int32_t h = building.GetProductionHundredths(commodity);
    FormatText(text, sizeof text, TextOf(keys[1]), h / 100, h % 100);
    NewLabel(w, text, 66, kColourText, 48, y, width - 48);
    y += 12;
    // The colony's production is in hundredths too, but its fraction is dropped, so 1290 shows as
    // 12. The stock below is already in whole units and must not be divided.
    IntLabel(w, keys[2], colony.GetProduction(commodity) / 100, 66, 48, y, width - 48);
    y += 12;
    IntLabel(w, keys[3], colony.GetStock(commodity), 66, 48, y, width - 48);
    y += 20;
    ModifierLine(w, building, commodity, y);
    return y + 18;
}

// Either kind of mine shows metal and gold side by side, for the building, the colony and the
// stock. The mine's own type matters only for the modifier line. Like the other pages it returns
// the y below its last line, from which the window's height is set.
int MinePage(Window* w, Building& building, Colony& colony, int y) {
    const int width = w->Width();
    KeyLabel(w, "TM47", 140, 0, y, width);
    y += 18;
    KeyLabel(w, "TM48", 194, 30, y, width - 30);
    y += 12;
    char text[160];
    const int32_t metal = building.GetProductionHundredths(kMetal);
    const int32_t gold = building.GetProductionHundredths(kGold);
    FormatText(text, sizeof text, TextOf("TM49"), metal / 100, metal % 100, gold / 100, gold % 100);
    NewLabel(w, text, 66, kColourText, 30, y, width - 30);
    y += 12;
    FormatText(text, sizeof text, TextOf("TM50"), colony.GetProduction(kMetal) / 100,
               colony.GetProduction(kGold) / 100);
    NewLabel(w, text, 66, kColourText, 30, y, width - 30);
    y += 12;
    FormatText(text, sizeof text, TextOf("TM51"), colony.GetStock(kMetal), colony.GetStock(kGold));
    NewLabel(w, text, 66, kColourText, 30, y, width - 30);
    y += 20;
    // A metal mine shows the modifier for metal. The one other type that Page sends here is the
    // gold mine, so the else branch needs no further test.
    ModifierLine(w, building, building.buildingType == kMetalMine ? kMetal : kGold, y);
    return y + 18;
}

int DockPage(Window* w, Building& building, int y) {
    const int width = w->Width();
    char text[128];
    FormatText(text, sizeof text, TextOf("TOM7"), CountShips(building.owner),
               GetShipLimit(building.owner));
    NewLabel(w, text, 139, kColourText, 0, y, width);
    y += 30;
    CheckBox* box = AddOrderBox(w, "TM54", 10, y, width - 15, kUnitClassShip, kOrderBoxId, 86);
    if (box != nullptr) {
        // An unfinished dock does not go through SetBoxState, which would replace the fixed hint
        // by the request's reason. Both hints get the same text, so it shows whether or not the
        // box is checked. RefreshOrderBoxes skips such a dock to keep this state.
        if (building.level < 1) {
            box->Enable(false);
            box->SetHintId(StringKey("TM56"));
            box->SetCheckedHintId(StringKey("TM56"));
        } else {
            SetBoxState(box, building, kUnitClassShip);
            box->SetCheckedHintId(StringKey("TM55"));
        }
    }
    return y + 20;
}

// The three figures are the building's own capacity, the colony's capacity and the colony's total
// labor. The order box shares kOrderBoxId with the dock and tavern pages, which is possible
// because a dialog holds one page.
int LaborPage(Window* w, Building& building, Colony& colony, int y) {
    const int width = w->Width();
    KeyLabel(w, "TM38", 140, 0, y, width);
    y += 18;
    IntLabel(w, "TM39", building.GetLaborCapacity(), 66, 42, y, width - 42);
    y += 12;
    IntLabel(w, "TM40", colony.GetLaborCapacity(), 66, 42, y, width - 42);
    y += 12;
    IntLabel(w, "TM41", colony.GetTotalLabor(), 66, 42, y, width - 42);
    y += 25;
    CheckBox* box = AddOrderBox(w, "TM42", 10, y, width - 15, kUnitClassColonist, kOrderBoxId, 83);
    if (box != nullptr) {
        SetBoxState(box, building, kUnitClassColonist);
        box->SetCheckedHintId(StringKey("TM43"));
    }
    return y + 20;
}

int Class1Page(Window* w, Building& building, int y) {
    const int width = w->Width();
    char text[128];
    FormatText(text, sizeof text, TextOf("TOM6"), CountClass1Units(building.owner),
               GetClass1UnitLimit(building.owner));
    NewLabel(w, text, 139, kColourText, 0, y, width);
    y += 25;
    // The class number 1 is given twice, here as the press value and below for the box's state.
    // The two must agree, or the box would show one class and order another.
    CheckBox* box = AddOrderBox(w, "TM52", 10, y, width - 15, 1, kOrderBoxId, 85);
    if (box != nullptr) {
        SetBoxState(box, building, 1);
        box->SetCheckedHintId(StringKey("TM53"));
    }
    return y + 20;
}

int FortPage(Window* w, Building& building, Colony& colony, int y) {
    const int width = w->Width();
    char text[160];
    FormatText(text, sizeof text, TextOf("TOM3"), CountPlayerMilitaryUnits(building.owner),
               GetMilitaryUnitLimit(building.owner));
    NewLabel(w, text, 140, kColourText, 0, y, width);
    y += 25;
    KeyLabel(w, "TOM4", 139, 0, y, width);
    y += 14;
    ChoiceButton* choice =
        NewChoiceButton(w, 11, kColourText, width / 2 - 35, y, 70, 17, SetFortUnitLevel);
    if (choice != nullptr) {
        choice->SetId(kFortLevelChoiceId);
        // A fort still at level 0 has no level to offer, so the list holds a placeholder with key
        // 0. SetFortUnitLevel ignores that key because it accepts nothing below 1.
        if (building.level < 1) {
            choice->AddItemHint("--", 0, NoChoiceItemHint());
        } else {
            for (int level = 1; level <= building.level; ++level) {
                FormatText(text, sizeof text, TextOf("TOM5"), level);
                choice->AddItemHint(text, level, NoChoiceItemHint());
            }
            // With nothing chosen yet OrderLevel gives the fort's own level, so a level 3 fort
            // starts with 3 selected, the highest entry of the list.
            choice->SelectKeyQuiet(OrderLevel(building));
        }
    }
    y += 24;
    KeyLabel(w, "TM44", 140, 0, y, width);
    y += 18;
    KeyLabel(w, "TM45", 66, 10, y, width - 10);
    y += 15;
    for (int i = 0; i < 3; ++i) {
        const int unit_class = kFortClasses[i];
        NewLabel(w, TextOfFamily("Aula", unit_class), 66, kColourText, 13, y, 60);
        // One column for each unit level from 1 to 4, counted over the colony and padded to two
        // digits so that the rows line up.
        FormatText(text, sizeof text, "%2d  %2d  %2d  %2d",
                   colony.CountUnitsOfClassLevel(unit_class, 1),
                   colony.CountUnitsOfClassLevel(unit_class, 2),
                   colony.CountUnitsOfClassLevel(unit_class, 3),
                   colony.CountUnitsOfClassLevel(unit_class, 4));
        NewLabel(w, text, 66, kColourText, 73, y, width - 115);
        CheckBox* box =
            AddOrderBox(w, nullptr, width - 40, y, 15, unit_class, kOrderBoxFirstId + i, 84);
        if (box != nullptr) {
            SetBoxState(box, building, unit_class);
            FormatText(text, sizeof text, TextOf("TM46"), TextOfFamily("Aula", unit_class));
            box->SetCheckedHint(text);
        }
        y += 20;
    }
    // This must come after the loop, since it finds the level choice and the three boxes by id. It
    // locks the other boxes and the choice when one class is already on order. The -1 stands for
    // the single-box class, which a fort page does not have.
    RefreshOrderBoxes(w, -1);
    return y;
}

int OpenTrainingPressed(Button*, int32_t building_id) {
    OpenTrainingDialog(building_id);
    return 0;
}

// Draws the part that depends on the building's type, starting at y, and returns the y below it.
// The caller uses that value as the window's height, so a new page must return its true end.
int Page(Window* w, Building& building, Colony& colony, int y) {
    const int width = w->Width();
    static constexpr const char* kCropsKeys[4] = {"TM22", "TM23", "TM24", "TM25"};
    static constexpr const char* kWoodsKeys[4] = {"TM32", "TM33", "TM34", "TM25"};
    switch (building.buildingType) {
        case kCityCenter: {
            // The panel is a section of its own, so its id does not replace
            // the dialog's.
            auto* panel = new Element(w, 0, y, width, 480 - y);
            // The panel is first given all the room down to 480, because its height is known only
            // once it is built. Its rectangle is then cut to the height reported here.
            const int height = BuildColonyPanel(panel, building.GetId(), 0, width);
            panel->SetRect(MakeRect(0, y, width, y + height));
            return y + height;
        }
        case kDock:
            return DockPage(w, building, y);
        case kFarm:
            return ResourcePage(w, building, colony, y, kCrops, kCropsKeys);
        case kGoldMine:
        case kMetalMine:
            return MinePage(w, building, colony, y);
        case kSawmill:
            return ResourcePage(w, building, colony, y, kWoods, kWoodsKeys);
        case kWorkshop: {
            KeyLabel(w, "TM35", 140, 0, y, width);
            y += 18;
            IntLabel(w, "TM36", building.GetProduction(kGoods) / 100, 66, 48, y, width - 48);
            y += 12;
            IntLabel(w, "TM37", colony.GetProduction(kGoods) / 100, 66, 48, y, width - 48);
            y += 12;
            IntLabel(w, "TM25", colony.GetStock(kGoods), 66, 48, y, width - 48);
            return y + 20;
        }
        case kFort:
            return FortPage(w, building, colony, y);
        case kCommerceWithCapacity:
            return LaborPage(w, building, colony, y);
        case kTavern:
            return Class1Page(w, building, y);
        case kChurch: {
            KeyLabel(w, "TM29", 140, 0, y, width);
            y += 18;
            // Each level counts for ten: a level 3 church shows 30. The next line applies the same
            // factor to the colony's churches.
            IntLabel(w, "TM30", building.level * 10, 66, 40, y, width - 40);
            y += 12;
            IntLabel(w, "TM31", colony.SumTypeLevels(kChurch) * 10, 66, 40, y, width - 40);
            return y + 20;
        }
        case kAcademy: {
            Button* train = NewTextButton(w, TextOf("TOM8"), width / 2 - 60, y + 20, 120,
                                          OpenTrainingPressed, building.GetId());
            // The button is made at level 0 too, but disabled with a hint, so the player sees why
            // training is not yet possible.
            if (train != nullptr && building.level == 0) {
                train->Enable(false);
                train->SetHintId(StringKey("TOM9"));
            }
            return y + 40;
        }
        // A type without a page is counted and leaves y unchanged, so the dialog ends right below
        // the header.
        default:
            CountAnomaly();
            return y;
    }
}

// The header of a building other than the centre: colony, level, and the
// upgrade and demolish boxes or the cancel button.
int Header(Window* w, Building& building, Colony& colony, int y) {
    const int width = w->Width();
    const int half = width / 2;
    TextLabel(w, "CD12", colony.name, 140, 0, y, width);
    y += 15;
    IntLabel(w, "TM57", building.level, 139, 0, y, width);
    y += 18;
    GameData* data = GetGameData();
    // Level 0 means that the building is still under construction, so there is nothing to upgrade
    // or demolish and the cancel button takes the place of the boxes. Missing game data leads
    // there as well, since the boxes could not ask their requests.
    if (building.level > 0 && data != nullptr) {
        KeyLabel(w, "TM59", 139, half, y, half);
        KeyLabel(w, "TM60", 139, 0, y, half);
        y += 16;
        std::string reason;
        // Centres the box in the right half: in a window 200 wide, half is 100 and x is 50 + 100 -
        // 8 = 142. The demolish box gets 42 in the left half.
        CheckBox* up =
            NewCheckBox(w, kColourText, half / 2 + half - 8, y, 15, 15, UpgradeBoxPressed, 0);
        if (up != nullptr) {
            const bool ordered = (building.buildingFlags & kBuildingUpgradeOrdered) != 0;
            const bool allowed =
                data->RequestUpgradeBuilding(1, &reason, building.owner, building.GetId()) == 0;
            up->SetState(ordered ? 1 : 0);
            // An order already given keeps the box enabled even if a new request would be refused;
            // otherwise the player could not take it back. The demolish box follows the same rule.
            up->Enable(allowed || ordered);
            up->SetHint(reason.c_str());
            up->SetCheckedHintId(StringKey("TM61"));
            up->SetId(kUpgradeBoxId);
            up->SetHelpId(87);
        }
        CheckBox* down =
            NewCheckBox(w, kColourText, half / 2 - 8, y, 15, 15, DemolishOpenBuilding, 0);
        if (down != nullptr) {
            const bool ordered = (building.buildingFlags & kBuildingDemolishOrdered) != 0;
            const bool allowed =
                data->RequestDemolishBuilding(1, &reason, building.owner, building.GetId()) == 0;
            down->SetState(ordered ? 1 : 0);
            down->Enable(allowed || ordered);
            down->SetHint(reason.c_str());
            down->SetCheckedHintId(StringKey("TM62"));
            down->SetId(kDemolishBoxId);
            down->SetHelpId(88);
        }
    } else {
        Button* cancel =
            NewTextButton(w, TextOf("TM58"), half - 80, y + 2, 160, CancelConstruction, 0);
        if (cancel != nullptr) {
            cancel->SetId(kCancelConstructionId);
            cancel->SetHelpId(81);
        }
    }
    return y + 25;
}

// Stands in for both header and page, so a colony in this state offers no control that could send
// a request.
int CrownHeldNotice(Window* w, Colony& colony, int y) {
    const int width = w->Width();
    y += 18;
    TextLabel(w, "CD12", colony.name, 139, 0, y, width);
    y += 22;
    KeyLabel(w, "CD13", 139, 0, y, width);
    y += 12;
    KeyLabel(w, "CD14", 139, 0, y, width);
    y += 12;
    KeyLabel(w, "CD15", 139, 0, y, width);
    return y + 20;
}

}  // namespace

void OpenBuildingDialog(int32_t building_id) {
    Building* building = AsBuilding(ThingOfKind(building_id, kKindBuilding));
    Colony* colony = building != nullptr ? ColonyOf(*building) : nullptr;
    if (building == nullptr || colony == nullptr) {
        CountAnomaly();
        return;
    }
    // Another player's building is not an error: it gets the hover box, and the window that is
    // open now stays as it is.
    if (building->owner != LocalPlayer()) {
        ShowThingHoverBox(building_id);
        return;
    }
    const int help = ShowRightClickHelp(building_id);
    CloseThingWindow(nullptr, nullptr);
    const int type = building->buildingType;
    // The right edge stays at 640 whatever the width, because x is 640 - width: a fort 230 wide
    // starts at 410. The City Center gets an empty title.
    int width = 200;
    if (type == kGoldMine || type == kMetalMine) width = 210;
    if (type == kFort) width = 230;
    ThingWindow* w = OpenThingWindow(640 - width, 50, width, 300,
                                     type == kCityCenter ? "" : building->GetTypeName(),
                                     building_id, 0, ThingWindowSlot(), BuildingDialogCallback);
    if (w == nullptr) return;
    w->SetId(kBuildingDialogId);
    w->SetHelpId(help);
    // Must be set before the page is built. FortPage calls RefreshOrderBoxes, which finds its
    // building through this id and would otherwise use the one opened before.
    g_open_building = building_id;
    int y = 30;
    if (colony->colonyFlags & kColonyCrownHeld) {
        y = CrownHeldNotice(w, *colony, y);
    } else {
        if (type != kCityCenter) y = Header(w, *building, *colony, y);
        y = Page(w, *building, *colony, y);
    }
    StartBuildingSound(type, GetPlayerNationType(building->owner) == kNativeNationType ? 1 : 0);
    Rect r = w->GetRect();
    // The 300 given at opening is provisional. For an academy above level 0, y runs from 30
    // through the header to 104 and through the page to 144, so a window whose top is at 50 ends
    // at 194.
    r.y1 = static_cast<int16_t>(r.y0 + y);
    w->SetRect(r);
}

// Builds the dialog anew from the remembered id. If that building is gone, OpenBuildingDialog
// counts it and opens nothing.
void OpenOpenBuilding() {
    OpenBuildingDialog(g_open_building);
}

int32_t OpenBuildingId() {
    return FindBuildingDialog() != nullptr ? g_open_building : kNoThing;
}

// The slot is the one OpenThingWindow was given, and it may hold some other thing's window, hence
// the test of the id. A window that is already closing counts as absent, so nobody refreshes
// controls that are about to go.
Window* FindBuildingDialog() {
    Window* w = *ThingWindowSlot();
    return w != nullptr && w->IsAlive() && w->Id() == kBuildingDialogId && !w->IsClosing()
               ? w
               : nullptr;
}

int UpgradeBoxPressed(Button*, int32_t) {
    UpgradeOpenBuilding();
    return 1;
}

void UpgradeOpenBuilding() {
    if (FindBuildingDialog() == nullptr) {
        // The "U" key: the last selected building of the local player.
        const int local = LocalPlayer();
        // Every match overwrites the id, so the last one in the list wins. With no match the
        // former id stays, and the checks below decide whether it can still be used.
        ForEachListedThing([&](Thing* thing) {
            if (thing->kind == kKindBuilding && thing->owner == local &&
                (thing->turnFlags & kTurnSelected))
                g_open_building = thing->GetId();
        });
    }
    Building* building = OpenBuilding();
    GameData* data = GetGameData();
    if (building == nullptr || data == nullptr || building->owner != LocalPlayer()) {
        CountAnomaly();
        return;
    }
    // The answer is not looked at. The box below is set from the building's flag, so it shows what
    // the request really left, whether it was accepted or refused.
    data->RequestUpgradeBuilding(2, nullptr, building->owner, building->GetId());
    RefreshColonyPanel();
    if (Window* w = FindBuildingDialog()) {
        if (auto* box = dynamic_cast<CheckBox*>(w->FindById(kUpgradeBoxId)))
            box->SetState((building->buildingFlags & kBuildingUpgradeOrdered) ? 1 : 0);
        // The class on order is passed for the single box of a dock, tavern or labor page. Without
        // an order this is -1, and RefreshOrderBoxes then unchecks that box but leaves its enabled
        // state and hint alone.
        RefreshOrderBoxes(w, OrderedClass(*building));
    }
}

// Both the box and the returned value are taken from the flag after the request, so a refusal
// leaves the box as the building stands. The order boxes are refreshed because the request may
// change which units can be ordered.
int DemolishOpenBuilding(Button* box, int32_t) {
    Building* building = OpenBuilding();
    GameData* data = GetGameData();
    if (building == nullptr || data == nullptr) {
        CountAnomaly();
        return 0;
    }
    data->RequestDemolishBuilding(2, nullptr, building->owner, building->GetId());
    if (auto* check = dynamic_cast<CheckBox*>(box))
        check->SetState((building->buildingFlags & kBuildingDemolishOrdered) ? 1 : 0);
    if (Window* w = FindBuildingDialog()) RefreshOrderBoxes(w, OrderedClass(*building));
    return (building->buildingFlags & kBuildingDemolishOrdered) ? 1 : 0;
}

int CancelConstruction(Button* button, int32_t) {
    Building* building = OpenBuilding();
    if (building == nullptr || building->owner != LocalPlayer()) {
        CountAnomaly();
        return 0;
    }
    // A nonzero answer means that nothing was withdrawn, so the id and the dialog are kept.
    if (CancelQueuedConstruction(building->GetId()) != 0) return 0;
    // The building no longer exists from here on. The id is cleared before the map is rescanned
    // and the window closed, so that nothing looks it up again.
    g_open_building = kNoThing;
    RescanMapObjects(false);
    // Without a button the window is looked up instead. That still works with the id cleared,
    // because FindBuildingDialog goes by the window slot.
    Window* w = button != nullptr ? button->GetWindow() : FindBuildingDialog();
    if (w != nullptr) w->RequestClose();
    return 0;
}

int OrderUnit(Button* box, int32_t unit_class) {
    Building* building = OpenBuilding();
    GameData* data = GetGameData();
    if (building == nullptr || data == nullptr) {
        CountAnomaly();
        return 0;
    }
    data->RequestBuildUnit(2, nullptr, building->owner, building->GetId(), unit_class,
                           OrderLevel(*building), kNoTile, kNoThing);
    if (building->buildingType == kFort) ShowAdvisorMessage(190);
    Window* w = box != nullptr ? box->GetWindow() : FindBuildingDialog();
    // The pressed class is passed so that the single box, which has no entry in the fort table, is
    // compared with the right class.
    RefreshOrderBoxes(w, unit_class);
    // Read from the flags after the request, so a refused or withdrawn order gives 0.
    return OrderedClass(*building) == unit_class ? 1 : 0;
}

// Works in two passes, because one checked box locks all the others and may come after them in id
// order. The first sets the states and notes whether any is checked; the second sets what may be
// pressed. With class 3 on order in a fort, box 81 is checked, and 82, 83 and the level choice are
// disabled.
void RefreshOrderBoxes(Element* page, int unit_class) {
    Building* building = OpenBuilding();
    if (page == nullptr || building == nullptr) return;
    const int ordered = OrderedClass(*building);
    bool any_checked = false;
    for (int id = kOrderBoxFirstId; id <= kOrderBoxId; ++id) {
        auto* box = dynamic_cast<CheckBox*>(page->FindById(id));
        if (box == nullptr) continue;
        const int box_class = id < kOrderBoxId ? kFortClasses[id - kOrderBoxFirstId] : unit_class;
        // The test for ordered >= 0 is needed because unit_class may be -1 as well; without it, no
        // order and no class would match and check the box.
        box->SetState(box_class == ordered && ordered >= 0 ? 1 : 0);
        any_checked |= box->IsChecked();
    }
    if (auto* choice = dynamic_cast<ChoiceButton*>(page->FindById(kFortLevelChoiceId)))
        choice->Enable(!any_checked && building->level > 0);
    for (int id = kOrderBoxFirstId; id <= kOrderBoxId; ++id) {
        auto* box = dynamic_cast<CheckBox*>(page->FindById(id));
        if (box == nullptr || box->IsChecked()) continue;
        if (any_checked) {
            box->Enable(false);
            continue;
        }
        const int box_class = id < kOrderBoxId ? kFortClasses[id - kOrderBoxFirstId] : unit_class;
        // A negative class cannot be asked about. An unfinished dock must keep the disabled box
        // and the fixed hint that DockPage gave it.
        if (box_class < 0 || (building->buildingType == kDock && building->level < 1)) continue;
        std::string reason;
        box->Enable(MayOrder(*building, box_class, &reason));
        box->SetHint(reason.c_str());
    }
}

void SetFortUnitLevel(ChoiceButton* choice, int) {
    Building* building = OpenBuilding();
    if (choice == nullptr || building == nullptr) return;
    const int32_t key = choice->SelectedKey();
    // The range test rejects the placeholder's key 0 and any level above the fort's own. The boxes
    // are refreshed afterwards because MayOrder asks for the chosen level, so another level can
    // change the answer and the hint.
    if (key >= 1 && key <= building->level) building->orderLevel = static_cast<uint8_t>(key);
    RefreshOrderBoxes(choice->GetWindow(), -1);
}

// Ends the sound that OpenBuildingDialog started, as soon as the window is asked to close.
int BuildingDialogCallback(Window*, int event) {
    if (event == kWindowEventCloseRequested) FadeBuildingSounds();
    return 0;
}

}  // namespace vantor
