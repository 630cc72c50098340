// The colony founding dialog: a proposed name, the new colony's building
// range highlighted on the map, and on OK the founding and the City
// Center's construction. The highlight also shows a colony's range while a
// building is being placed, and the "Z" key cycles it.
#include "screens/dialogs/founding_dialog.hpp"

#include <string>

#include "base/guard.hpp"
#include "base/input.hpp"
#include "base/random.hpp"
#include "base/redraw.hpp"
#include "objects/building_placement.hpp"
#include "objects/game_data.hpp"
#include "objects/player_notices.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "rules/advisor_flags.hpp"
#include "rules/name_generators.hpp"
#include "rules/players.hpp"
#include "screens/dialogs/dialog_common.hpp"
#include "screens/map_objects.hpp"
#include "screens/map_view.hpp"
#include "ui/button.hpp"
#include "ui/edit_field.hpp"
#include "ui/label.hpp"
#include "ui/window.hpp"

namespace vantor {
namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 90;
// Marks a highlight set by the founding dialog. It lies outside the levels 0 to 4 of the cycle,
// and BuildRangeLevel turns it into 1.
constexpr int kFoundingLevel = 100;
constexpr int kNativeNationType = 5;

// Must be set before the dialog opens. It is read for the highlight and again when OK is pressed,
// so changing it in between moves the founding too.
uint32_t g_founding_tile = kNoTile;
int32_t g_founding_unit = kNoThing;
uint32_t g_range_centre = kNoTile;
// -1 means that no highlight was asked for, while the off step of the cycle stores 0; both go with
// kNoTile as the centre.
int g_range_level = -1;
// Moved by the cycle alone. The other highlight setters leave it, so the next key press goes on
// from the last step.
int g_cycle = 0;

// The highlight is cleared here because the button routine does no more than request the close.
int FoundingDialogEvent(Window*, int event) {
    if (event == kWindowEventCloseRequested) SetBuildRangeHighlightAt(kNoTile, -1);
    return 0;
}

}  // namespace

void SetFoundingTile(uint32_t packed_tile) {
    g_founding_tile = packed_tile;
}

// The division drops toward zero: map_x 64 gives column 0, and so does a point less than one tile
// below 64, where rounding down would give -1.
void SetFoundingTileFromPoint(int32_t map_x, int32_t map_y) {
    // Signed division, as the tile under the point's centre.
    g_founding_tile = PackTile(static_cast<int>((map_x - 64) / kTileUnits),
                               static_cast<int>((map_y - 64) / kTileUnits));
}

uint32_t FoundingTile() {
    return g_founding_tile;
}

void SetBuildRangeHighlightAt(uint32_t centre_tile, int level) {
    g_range_centre = centre_tile;
    g_range_level = level;
    RedrawAll();
}

// A negative level removes the highlight; any other is centred on the founding tile, which must
// already be set.
void SetBuildRangeHighlight(int level) {
    SetBuildRangeHighlightAt(level < 0 ? kNoTile : g_founding_tile, level);
}

uint32_t BuildRangeCentre() {
    return g_range_centre;
}

// Reading changes the state: the first read after the dialog opens turns 100 into 1 for good.
int BuildRangeLevel() {
    if (g_range_level == kFoundingLevel) g_range_level = 1;
    return g_range_level;
}

int BuildRangeCycleCounter() {
    return g_cycle;
}

void CycleBuildRangeHighlightAt(uint32_t packed_tile) {
    const int local = LocalPlayer();
    // The nation is looked up just for a valid local player; without one the cycle has five steps.
    const int wrap = local >= 0 && GetPlayerNationType(local) == kNativeNationType ? 3 : 5;
    // Gives 1, 2, 3, 4, 0 with five steps and 1, 2, 0 with three. A counter left at 4 by the
    // longer cycle still lands in range: (4 + 1) % 3 is 2.
    g_cycle = (g_cycle + 1) % wrap;
    if (g_cycle > 0) {
        SetBuildRangeHighlightAt(packed_tile, g_cycle);
    } else {
        SetBuildRangeHighlightAt(kNoTile, 0);
    }
}

void CycleBuildRangeHighlight() {
    const Point mouse = GetMousePosition();
    int x = mouse.x;
    int y = mouse.y;
    ScreenToTile(&x, &y);
    CycleBuildRangeHighlightAt(PackTile(x, y));
}

Window* OpenFoundingDialog(Button* button, int32_t unit_id) {
    Window* owner = button != nullptr ? button->GetWindow() : nullptr;
    Window* w = NewModalDialog(kWidth, kHeight, TextOf("TM67"), owner, FoundingDialogEvent, true);
    if (w == nullptr) return nullptr;
    w->SetId(kFoundingDialogId);
    g_founding_unit = unit_id;
    std::string name;
    const int local = LocalPlayer();
    // Without a local player the name stays empty, and OK then refuses until one is typed.
    if (local >= 0) PickListNameWith(GetSideRandom(), NameList::kColony, &name, local);
    KeyLabel(w, "TM68", 139, 10, 30, 140);
    EditField* field = NewEditField(w, name.c_str(), 3, kColourText, kThingNameLength - 1, 25, 46,
                                    110, nullptr, 0);
    if (field != nullptr) {
        field->SetId(kFoundingNameFieldId);
        field->SetHelpId(92);
        // The whole proposal is selected, so typing replaces it.
        field->Select(0, static_cast<int>(name.size()));
        w->FocusChild(field);
    }
    const int y = 66;
    Button* ok = NewTextButton(w, TextOf("OKOK"), 10, y, 60, FoundingButtonPressed, 1);
    Button* cancel = NewTextButton(w, TextOf("CANC"), 80, y, 60, FoundingButtonPressed, 0);
    if (ok != nullptr) {
        ok->SetHelpId(93);
        w->SetDefaultButton(ok);
    }
    if (cancel != nullptr) {
        cancel->SetHelpId(94);
        w->SetCancelButton(cancel);
    }
    SetBuildRangeHighlightAt(g_founding_tile, kFoundingLevel);
    ShowAdvisorMessage(174);
    Rect r = w->GetRect();
    // The bottom edge follows from the button row: 66 + 18 + 18 puts it 102 below the top, in
    // place of the height given at creation.
    r.y1 = static_cast<int16_t>(r.y0 + y + 18 + 18);
    w->SetRect(r);
    return w;
}

int FoundingButtonPressed(Button* button, int32_t ok) {
    Window* w = button != nullptr ? button->GetWindow() : nullptr;
    if (w == nullptr) return 0;
    if (ok == 1) {
        auto* field = dynamic_cast<EditField*>(w->FindById(kFoundingNameFieldId));
        if (field == nullptr) {
            // Without the field there is no name to found with, so the case is counted and the
            // dialog closes.
            CountAnomaly();
        } else if (field->Text()[0] == '\0') {
            return 0;  // a colony needs a name: the dialog stays
        } else {
            // The result is not looked at, so the dialog closes even when the founding was
            // refused.
            FoundColonyWithName(field->Text());
        }
    }
    w->RequestClose();
    return 0;
}

int32_t FoundColonyWithName(const char* name) {
    GameData* data = GetGameData();
    const int local = LocalPlayer();
    if (data == nullptr || local < 0 || name == nullptr) {
        CountAnomaly();
        return kNoThing;
    }
    ShowAdvisorMessage(17);
    // The rules are asked again for this unit and tile: the dialog may have
    // stood open while things changed.
    std::string reason;
    // Mode 1 asks without founding, and a nonzero answer refuses. Mode 2 below carries it out and
    // returns the colony's id.
    if (data->RequestFoundColony(1, &reason, local, g_founding_unit, name, g_founding_tile) != 0)
        return kNoThing;
    const int32_t colony_id =
        data->RequestFoundColony(2, &reason, local, g_founding_unit, name, g_founding_tile);
    // Mode 2 gives an id even when its handler refused: only a colony of the
    // local player gets its centre.
    Colony* colony = AsColony(colony_id >= 0 ? LookupThing(colony_id) : nullptr);
    if (colony == nullptr || colony->owner != local) {
        CountAnomaly();
        return kNoThing;
    }
    data->RequestBuilding(2, &reason, local, colony_id, kCityCenter, g_founding_tile,
                          Notices().DetailedBuildReasons());
    // Runs after both requests, so the rescan can take in the colony and its first building.
    RescanMapObjects(true);
    return colony_id;
}

// Puts back the starting values directly, without the redraw that the highlight setters make.
void ResetFoundingState() {
    g_founding_tile = kNoTile;
    g_founding_unit = kNoThing;
    g_range_centre = kNoTile;
    g_range_level = -1;
    g_cycle = 0;
}

}  // namespace vantor
