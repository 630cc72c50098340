// The colony panel: the colony's stock and next turn's change, the build
// choice, the labor and production breakdowns, trade agreements,
// abandonment, the colony manager switch, the contents tree, the centre's
// upgrade and the leader's recruitment. Every change goes through a
// two-mode request; the one direct write is the management-choice bit.
#include "screens/dialogs/colony_panel.hpp"

#include <string>

#include "ai/autocolony_report.hpp"
#include "base/format.hpp"
#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/building.hpp"
#include "objects/building_placement.hpp"
#include "objects/colony.hpp"
#include "objects/colony_commands.hpp"
#include "objects/game_data.hpp"
#include "objects/player_notices.hpp"
#include "objects/thing.hpp"
#include "objects/thing_kinds.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "rules/advisor_flags.hpp"
#include "rules/first_colony.hpp"
#include "rules/game_header.hpp"
#include "rules/players.hpp"
#include "screens/dialogs/building_dialog.hpp"
#include "screens/dialogs/dialog_common.hpp"
#include "screens/dialogs/founding_dialog.hpp"
#include "screens/dialogs/leader_dialog.hpp"
#include "screens/status_line.hpp"
#include "screens/thing_dialog.hpp"
#include "screens/trade_windows.hpp"
#include "ui/button.hpp"
#include "ui/label.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

// Panel buttons are centred on this width, and y moves by the step after each one, so the rows
// below close up when a button is left out.
constexpr int kButtonWidth = 110;
constexpr int kButtonStep = 17;
constexpr uint8_t kColonyCrownHeld = 0x10;
// The leader order sits above the low four bits of buildingFlags: 0x73 >> 4 is 7 and ticks the
// box, 0x83 >> 4 is 8 and does not.
constexpr int kLeaderOrderNibble = 7;
// Building types in the order the tutorial asks for them. The closing -1 is what stops the cursor,
// so it has to stay last.
constexpr int kTutorialPicks[] = {2, 8, 5, 10, -1};

// The panel is remembered by ids, not pointers: the thing may be gone by the next press, so the
// handlers look it up again and test for null.
int32_t g_panel_colony = kNoThing;
int32_t g_panel_building = kNoThing;
bool g_placement_pending = false;
int g_placement_type = 0;
int g_tutorial_cursor = 0;

Colony* PanelColony() {
    return AsColony(ThingOfKind(g_panel_colony, kKindColony));
}

Building* PanelBuilding() {
    return AsBuilding(ThingOfKind(g_panel_building, kKindBuilding));
}

// Null when no building dialog is open or it has no element with the panel's id. This lookup, not
// g_panel_colony, tells whether the panel is on screen.
Element* PanelElement() {
    Window* dialog = FindBuildingDialog();
    return dialog != nullptr ? dialog->FindById(kColonyPanelId) : nullptr;
}

// The button carries g_panel_colony as its value, so that must be set before the first call. y
// moves on even when no button could be made, which keeps the layout the same.
Button* PanelButton(Element* panel, const char* key, int x, int& y, PressRoutine routine,
                    int32_t help) {
    Button* button = NewTextButton(panel, TextOf(key), x, y, kButtonWidth, routine, g_panel_colony);
    if (button != nullptr) button->SetHelpId(help);
    y += kButtonStep;
    return button;
}

// Passing the button as opener skips the search for a selected thing and makes its window the
// owner of the popup.
int BuildChoicePressed(Button* button, int32_t) {
    OpenBuildChoiceFrom(button);
    return 0;
}

int LaborPressed(Button* button, int32_t) {
    OpenColonyLaborDialog(button);
    return 0;
}

int ProductionPressed(Button* button, int32_t) {
    OpenColonyProductionDialog(button);
    return 0;
}

// Works from the id stored in the button, so a colony that has gone since the panel was laid out
// is ignored.
int TradePressed(Button*, int32_t colony_id) {
    if (ThingOfKind(colony_id, kKindColony) != nullptr) OpenColonyTradeWindows(colony_id);
    return 0;
}

int ContentsPressed(Button*, int32_t colony_id) {
    OpenThingTree(colony_id);
    return 0;
}

int PanelUpgradePressed(Button*, int32_t) {
    UpgradeOpenBuilding();
    // The refresh sets the box from the building's own flag, so it shows whether the upgrade is
    // ordered and not what the click did to the box.
    RefreshColonyPanel();
    return 1;
}

int SurplusToggled(Button*, int32_t) {
    Colony* colony = PanelColony();
    GameData* data = GetGameData();
    if (colony == nullptr || data == nullptr) return 0;
    // Sends the opposite of the present flag. The panel's net column depends on the same flag,
    // hence the refresh after it.
    data->SendColonyFlag2Command(2, colony->owner, colony->GetId(),
                                 (colony->colonyFlags & kColonySurplusScoring) ? 0 : 1);
    RefreshColonyPanel();
    return 1;
}

void CrownHeldLines(Element* panel, Colony& colony, int& y, int width) {
    TextLabel(panel, "CD12", colony.name, 139, 0, y, width);
    y += 22;
    for (const char* key : {"CD13", "CD14", "CD15"}) {
        KeyLabel(panel, key, 139, 0, y, width);
        y += 12;
    }
    y += 8;
}

// Lays out the goods rows with empty stock and net labels. Their ids run on from the two first
// ids, and RefreshColonyPanel finds them by id to fill in the numbers. At a width of 200 the stock
// column starts at 75 and the net column at 135, leaving 63 pixels for the latter.
void StoreRows(Element* panel, int& y, int width) {
    const int stock_x = width / 2 - 25;
    const int net_x = width / 2 + 35;
    KeyLabel(panel, "CD20", 139, stock_x, y, 58);
    KeyLabel(panel, "CD21", 139, net_x, y, width - net_x - 2);
    y += 14;
    for (int i = 0; i < kStoreCommodities; ++i) {
        char text[64];
        FormatText(text, sizeof text, "%6s:", TextOfFamily("CO00", i));
        NewLabel(panel, text, 3, kColourText, 10, y, stock_x - 12);
        Label* stock = NewLabel(panel, "", 66, kColourText, stock_x, y, 58);
        if (stock != nullptr) stock->SetId(kPanelStockLabelFirstId + i);
        Label* net = NewLabel(panel, "", 66, kColourText, net_x, y, width - net_x - 2);
        if (net != nullptr) net->SetId(kPanelNetLabelFirstId + i);
        y += 12;
    }
    y += 6;
}

// Mode 1 only asks, and 0 is the answer for allowed. No type or tile is named, so this tells
// whether the button is worth pressing, while the popup asks again for each type.
bool BuildChoiceAllowed(Colony& colony) {
    GameData* data = GetGameData();
    return data != nullptr &&
           data->RequestBuilding(1, nullptr, colony.owner, colony.GetId(), kAnyBuildingType,
                                 kNoTile, Notices().DetailedBuildReasons()) == 0;
}

// Sets boxes and buttons from the game's state. Each control is looked up by id and skipped when
// absent, so a panel laid out without one of them still refreshes.
void RefreshBoxes(Element* panel, Colony& colony, Building& centre) {
    GameData* data = GetGameData();
    if (data == nullptr) return;
    std::string reason;
    if (auto* up = dynamic_cast<CheckBox*>(panel->FindById(kPanelUpgradeBoxId))) {
        const bool allowed =
            data->RequestUpgradeBuilding(1, &reason, colony.owner, centre.GetId()) == 0;
        const bool ticked = (centre.buildingFlags & kBuildingUpgradeOrdered) != 0;
        up->SetState(ticked ? 1 : 0);
        // A ticked box stays enabled even when a new order would be refused; otherwise the player
        // could not press it again.
        up->Enable(allowed || ticked);
        up->SetHint(reason.c_str());
    }
    if (auto* leader = dynamic_cast<CheckBox*>(panel->FindById(kPanelLeaderBoxId))) {
        const bool allowed =
            data->RequestRecruitLeader(1, &reason, colony.owner, centre.GetId(), centre.GetLevel(),
                                       kNoTile, kNoThing, 5, 5, 5, 5, 5, 5, nullptr) == 0;
        const bool ticked = (centre.buildingFlags >> 4) == kLeaderOrderNibble;
        leader->SetState(ticked ? 1 : 0);
        leader->Enable(allowed || ticked);
        leader->SetHint(reason.c_str());
    }
    if (auto* build = dynamic_cast<Button*>(panel->FindById(kPanelBuildButtonId)))
        build->Enable(BuildChoiceAllowed(colony));
    if (auto* manage = dynamic_cast<Button*>(panel->FindById(kPanelManageButtonId))) {
        std::string caption = TextOf("A041");
        // Until a choice has been made the caption is the plain text; after that it also names the
        // current setting.
        if (colony.colonyFlags & kColonyManagementChosen)
            caption += TextOf((colony.colonyFlags & kColonyAutoManaged) ? "CTRA" : "CTRB");
        manage->SetText(caption.c_str());
    }
}

}  // namespace

// Lays out the page and then has RefreshColonyPanel fill it. The order matters: the container's id
// lets the refresh find the panel, and the two globals must be set before PanelButton copies the
// colony id into the buttons. On a bad id or a centre outside a colony it counts an anomaly and
// returns y unchanged.
int BuildColonyPanel(Element* container, int32_t building_id, int y, int width) {
    Building* centre = AsBuilding(ThingOfKind(building_id, kKindBuilding));
    Colony* colony = centre != nullptr ? AsColony(LookupThing(centre->containerId)) : nullptr;
    if (container == nullptr || colony == nullptr) {
        CountAnomaly();
        return y;
    }
    container->SetId(kColonyPanelId);
    g_panel_building = building_id;
    g_panel_colony = colony->GetId();
    // Such a colony gets text and no controls. RefreshColonyPanel leaves on the same flag, so it
    // does not look for labels that were not made.
    if (colony->colonyFlags & kColonyCrownHeld) {
        CrownHeldLines(container, *colony, y, width);
        return y;
    }
    // The owner's first colony is headed as the capital, the others with the second text.
    const bool capital = FindFirstColony(colony->owner) == colony->GetId();
    TextLabel(container, capital ? "CD16" : "CD17", colony->name, 140, 0, y, width);
    y += 18;
    IntLabel(container, "CD18", centre->level, 139, 10, y, width - 40);
    // The box shares the line of the level text, whose width stops short of it, so y moves on only
    // after both.
    CheckBox* up =
        NewCheckBox(container, kColourText, width - 30, y, 15, 15, PanelUpgradePressed, 0);
    if (up != nullptr) {
        up->SetId(kPanelUpgradeBoxId);
        up->SetHelpId(67);
        up->SetCheckedHintId(StringKey("CD19"));
    }
    y += 22;
    StoreRows(container, y, width);
    // Centres the button column: a width of 200 gives 100 - 55 = 45.
    const int x = width / 2 - kButtonWidth / 2;
    if (Button* b = PanelButton(container, "MM8b", x, y, BuildChoicePressed, 68))
        b->SetId(kPanelBuildButtonId);
    PanelButton(container, "CD01", x, y, LaborPressed, 37);
    PanelButton(container, "CD04", x, y, ProductionPressed, 38);
    PanelButton(container, "CD08", x, y, TradePressed, 39);
    // Abandoning is offered at level 0 only. For higher levels the button is not created and the
    // next ones move up by one step.
    if (colony->GetLevel() == 0) {
        if (Button* b = PanelButton(container, "CD22", x, y, AbandonColonyPressed, 40))
            b->SetId(kPanelAbandonButtonId);
    }
    if (Button* b = PanelButton(container, "CD23", x, y, AutoManagePressed, 41))
        b->SetId(kPanelManageButtonId);
    PanelButton(container, "MC59", x, y, ContentsPressed, 320);
    y += 4;
    KeyLabel(container, "CD24", 139, 10, y, width - 40);
    CheckBox* leader =
        NewCheckBox(container, kColourText, width - 30, y, 15, 15, LeaderCheckPressed, 0);
    if (leader != nullptr) {
        leader->SetId(kPanelLeaderBoxId);
        leader->SetHelpId(69);
        leader->SetCheckedHintId(StringKey("CD25"));
    }
    y += 22;
    // The panel's controls are the window's children: the refresh finds
    // them through the window when the container is the window itself.
    RefreshColonyPanel();
    return y;
}

// Can be called at any time: it does nothing unless the panel is on screen, its building is still
// a City Center and its colony still exists and is not crown-held. It writes new text into the
// existing labels, so the layout stays as it was built.
void RefreshColonyPanel() {
    Element* panel = PanelElement();
    Building* centre = PanelBuilding();
    Colony* colony = PanelColony();
    if (panel == nullptr || centre == nullptr || centre->buildingType != kCityCenter ||
        colony == nullptr || (colony->colonyFlags & kColonyCrownHeld))
        return;
    CommodityStore net;
    // The net yield goes into a local store, which is only read for the display.
    ComputeColonyNetYield(colony->GetId(), &net);
    CommodityStore* store = colony->GetStore();
    for (int i = 0; i < kStoreCommodities; ++i) {
        char text[32];
        // A colony without a store shows zeros instead of stopping the refresh.
        FormatText(text, sizeof text, "%d", store != nullptr ? store->amounts[i] : 0);
        if (auto* l = dynamic_cast<Label*>(panel->FindById(kPanelStockLabelFirstId + i)))
            l->SetText(text);
        const int32_t change = net.amounts[i];
        // Losses are shown whatever the surplus setting; only gains and zero give way to the
        // dashes. So -3 gives "(-3)", 4 gives "(+4)" or "--", and 0 gives "(+0)" or "--". The
        // minus is part of the format, which is why the value is negated.
        if (change < 0) {
            FormatText(text, sizeof text, "(-%d)", -change);
        } else if (colony->colonyFlags & kColonySurplusScoring) {
            FormatText(text, sizeof text, "--  ");
        } else {
            FormatText(text, sizeof text, "(+%d)", change);
        }
        if (auto* l = dynamic_cast<Label*>(panel->FindById(kPanelNetLabelFirstId + i)))
            l->SetText(text);
    }
    RefreshBoxes(panel, *colony, *centre);
}

int32_t OpenColonyId() {
    // The stored id outlives the panel, so the element has to be found before the id counts as an
    // open colony.
    return PanelElement() != nullptr ? g_panel_colony : kNoThing;
}

int32_t PanelColonyId() {
    return g_panel_colony;
}

int32_t PanelBuildingId() {
    return g_panel_building;
}

void SetPanelColonyId(int32_t colony_id) {
    // Changes the colony alone. g_panel_building keeps its old value, so after this call the two
    // ids need not belong together.
    g_panel_colony = colony_id;
}

bool PlacementPending() {
    return g_placement_pending;
}

int PlacementType() {
    return g_placement_type;
}

void ClearPlacementPending() {
    // The type is left as it was; it has a meaning only while the pending flag is set.
    g_placement_pending = false;
}

// Tells whether the local player already has what this tutorial step asks for. One building of the
// type is enough, except for farms, which are weighed by the crops modifier of their site.
bool TutorialPickDone(int type) {
    const int local = LocalPlayer();
    int farms = 0;
    bool found = false;
    ForEachListedThing([&](Thing* thing) {
        Building* b = AsBuilding(thing);
        if (b == nullptr || b->owner != local || b->buildingType != type) return;
        if (type == kFarm) {
            // Integer division turns the modifier into a weight: 0 gives 150 / 100 = 1, 50 gives
            // 2, and -60 gives 90 / 100 = 0. Two plain farms or a single one at +50 reach the 2
            // needed below.
            farms += (b->GetCropsSiteModifier() + 150) / 100;
        } else {
            found = true;
        }
    });
    if (type != kFarm) return found;
    if (farms >= 2) return true;
    // Reached with a weight of 1: the player has begun on farms but needs more, so the advisor
    // says so. Asking for the next pick can therefore show a message.
    if (farms > 0) ShowAdvisorMessage(147);
    return false;
}

// The cursor keeps its place between calls and only moves forward, so a finished step is not asked
// for again even if its building is lost later. With types 2 and 8 done and 5 not, it goes from 0
// to 2 and 5 is returned.
int NextTutorialBuildPick() {
    while (kTutorialPicks[g_tutorial_cursor] != -1 &&
           TutorialPickDone(kTutorialPicks[g_tutorial_cursor]))
        ++g_tutorial_cursor;
    return kTutorialPicks[g_tutorial_cursor];
}

void OpenBuildChoice() {
    OpenBuildChoiceFrom(nullptr);
}

// Finds the colony, then opens the popup with one button per building type. With an opener or an
// open panel the panel's colony is used; otherwise the selection decides. Returns null when there
// is no colony, it is not the local player's, or no window could be made.
Window* OpenBuildChoiceFrom(Element* opener) {
    if (opener == nullptr && PanelElement() == nullptr) {
        // The "B" key: the colony of the local player's selection.
        const int local = LocalPlayer();
        int32_t colony_id = kNoThing;
        ForEachListedThing([&](Thing* thing) {
            // The first selected colony or building of the player wins, and a building stands for
            // the colony that contains it. Other selected kinds leave the id unset and the search
            // goes on.
            if (colony_id != kNoThing || thing->owner != local ||
                !(thing->turnFlags & kTurnSelected))
                return;
            if (thing->kind == kKindColony) colony_id = thing->GetId();
            if (thing->kind == kKindBuilding) colony_id = thing->containerId;
        });
        if (colony_id == kNoThing) return nullptr;
        // Stored for later, because BuildChoicePicked reads the colony from here and not from its
        // button.
        g_panel_colony = colony_id;
    }
    Colony* colony = PanelColony();
    GameData* data = GetGameData();
    // LocalPlayer gives -1 while a turn is processed, so a player's colony is refused then too.
    if (colony == nullptr || data == nullptr || colony->owner != LocalPlayer()) {
        CountAnomaly();
        return nullptr;
    }
    Window* owner = opener != nullptr ? opener->GetWindow() : nullptr;
    // The height of 100 is provisional; it is set again once the buttons are laid out.
    Window* w = NewModalDialog(240, 100, TextOf("MM9d"), owner, nullptr, true);
    if (w == nullptr) return nullptr;
    w->SetId(kBuildChoiceId);
    ShowAdvisorMessage(146);
    const bool tutorial = GetGameSettings().game_type == kGameTypeTutorial;
    const int pick = tutorial ? NextTutorialBuildPick() : -1;
    // Steering holds only while the list has a step left and advisor flag 0 is set. Otherwise the
    // tutorial offers the same choice as a normal game.
    const bool steer = tutorial && pick != -1 && TestAdvisorFlag(0);
    int y = 25;
    // Buttons are 18 high at a step of 17, so neighbours share a row of pixels. After eleven of
    // them y is 25 + 11 * 17 = 212, which puts the window's bottom 216 below its top.
    for (int type = 1; type <= 11; ++type) {
        Button* b = NewButton(w, TextOfFamily("BU0a", type), 11, kColourText, 20, y, 200, 18,
                              BuildChoicePicked, type);
        if (b != nullptr) {
            std::string reason;
            const bool allowed = data->RequestBuilding(1, &reason, colony->owner, colony->GetId(),
                                                       type, kNoTile, 0) == 0;
            // While steering, only the suggested type can be pressed, and only if the request
            // allows it. The hint still carries the request's reason.
            b->Enable(allowed && (!steer || type == pick));
            b->SetHint(reason.c_str());
            b->SetHelpId(124 + type);
            b->SetId(kBuildChoiceButtonFirstId + type - 1);
        }
        y += 17;
    }
    Rect r = w->GetRect();
    r.y1 = static_cast<int16_t>(r.y0 + y + 1 + 3);
    w->SetRect(r);
    return w;
}

// Builds nothing yet: it records the type, closes the popup and highlights the tiles in range. The
// range check matches the types the popup offers.
int BuildChoicePicked(Button* button, int32_t type) {
    Colony* colony = PanelColony();
    if (colony == nullptr || type < 1 || type > 11) {
        CountAnomaly();
        return 0;
    }
    g_placement_pending = true;
    g_placement_type = type;
    if (Window* w = button != nullptr ? button->GetWindow() : nullptr) w->RequestClose();
    // The colony's position is in map units; the highlight wants a tile, so both coordinates are
    // divided down first.
    const int tx = colony->MapX() / kTileUnits;
    const int ty = colony->MapY() / kTileUnits;
    SetBuildRangeHighlightAt(PackTile(tx, ty), colony->GetLevel());
    return 0;
}

// The owner is tested again at the press, since the button may have been laid out under other
// conditions.
int AbandonColonyPressed(Button*, int32_t colony_id) {
    Colony* colony = AsColony(ThingOfKind(colony_id, kKindColony));
    GameData* data = GetGameData();
    if (colony == nullptr || data == nullptr || colony->owner != LocalPlayer()) {
        CountAnomaly();
        return 0;
    }
    data->RequestAbandonColony(2, nullptr, colony->owner, colony_id);
    CloseThingWindow(nullptr, nullptr);
    // A placement armed from this panel is dropped with it, so the next map click does not try to
    // build for the abandoned colony.
    g_placement_pending = false;
    return 0;
}

// The first press only records that a choice was made and sends 0; from then on each press sends
// the opposite of the current setting. Every accepted press then runs the manager's report and
// shows it.
int AutoManagePressed(Button* button, int32_t colony_id) {
    Colony* colony = AsColony(ThingOfKind(colony_id, kKindColony));
    GameData* data = GetGameData();
    if (colony == nullptr || data == nullptr || colony->owner != LocalPlayer()) {
        CountAnomaly();
        return 0;
    }
    if (colony->colonyFlags & kColonyManagementChosen) {
        data->SendAutoManageCommand(2, colony->owner, colony_id,
                                    (colony->colonyFlags & kColonyAutoManaged) ? 0 : 1);
    } else {
        // Marked at once, so a second press before the command is applied
        // toggles.
        colony->colonyFlags |= kColonyManagementChosen;
        data->SendAutoManageCommand(2, colony->owner, colony_id, 0);
    }
    std::string report;
    RunAutocolonyWithReport(colony_id, &report);
    // The button is tested for life as well as null, because the steps before this may have closed
    // its window. The status line shows the report in either case.
    if (button != nullptr && button->IsAlive()) button->SetHint(report.c_str());
    ShowStatusLine(report.c_str());
    RefreshColonyPanel();
    return 0;
}

int LeaderCheckPressed(Button*, int32_t) {
    Building* centre = PanelBuilding();
    GameData* data = GetGameData();
    if (centre == nullptr || data == nullptr) {
        CountAnomaly();
        return 0;
    }
    // Below 16 nothing is set above the low four bits, so there is no order yet and the dialog
    // asks for one. This is wider than the box's tick, which needs exactly 7 there: 15 opens the
    // dialog, 16 goes on to the request.
    if (centre->buildingFlags < 16) {
        OpenLeaderDialog(kNoThing);
        return 0;
    }
    // Sent with level 0 and zeros for all six figures, unlike the question in RefreshBoxes, which
    // passes the centre's level and fives.
    data->RequestRecruitLeader(2, nullptr, centre->owner, centre->GetId(), 0, kNoTile, kNoThing, 0,
                               0, 0, 0, 0, 0, nullptr);
    RefreshColonyPanel();
    return 0;
}

// --- the federation line of a native player's labor dialog ---

namespace {

// These two ids lie between those of the labor dialog, 58176, and the production dialog, 58179, so
// there is no room for a third.
constexpr int32_t kFederationCaptionId = 58177;
constexpr int32_t kFederationBoxId = 58178;
constexpr int kFederationHelpId = 343;
constexpr int kFederationAbility = 12;

// Asks for the other setting (nothing once it is fixed); the box shows the
// setting the command leaves, not the click.
int FederationTogglePressed(Button*, int32_t) {
    const int player = LocalPlayer();
    const PlayerState* state = GetPlayerState(player);
    GameData* data = GetGameData();
    if (state == nullptr || data == nullptr) return 0;
    if (state->federation == 0 || state->federation == 1)
        data->SendFederationCommand(2, nullptr, player, state->federation == 0 ? 1 : 0);
    UpdateFederationControls(player);
    return 1;
}

// Step 10 of the labor dialog, for a native nation only.
int AddFederationLine(Window* w, int y) {
    const int player = LocalPlayer();
    // Other nations get no line, and the unchanged y keeps the dialog from growing.
    if (GetPlayerNationType(player) != kNativeNationType) return y;
    Label* caption = KeyLabel(w, "CTR1", 147, 30, y, 215);
    if (caption != nullptr) caption->SetId(kFederationCaptionId);
    CheckBox* box = NewCheckBox(w, kColourText, 10, y, 12, 12, FederationTogglePressed, 0);
    if (box != nullptr) {
        box->SetId(kFederationBoxId);
        box->SetHelpId(kFederationHelpId);
    }
    // This finds the controls through the labor dialog's id, so the window must have its id before
    // the line is added.
    UpdateFederationControls(player);
    return y + 16;
}

}  // namespace

// Brings caption and box in line with the player's setting. It does nothing when the dialog is
// closed or was built without the line.
void UpdateFederationControls(int player) {
    Window* w = FindWindow(kLaborDialogId);
    const PlayerState* state = GetPlayerState(player);
    if (w == nullptr || state == nullptr) return;
    auto* caption = dynamic_cast<Label*>(w->FindById(kFederationCaptionId));
    auto* box = dynamic_cast<CheckBox*>(w->FindById(kFederationBoxId));
    if (caption == nullptr || box == nullptr) return;
    const int setting = state->federation;
    // Setting 1 alone is just the wish; the player counts as federated once the ability is held
    // too. Until then the caption stays at the first text and the box can still be pressed.
    const bool federated = setting == 1 && FindPlayerAbility(player, kFederationAbility) >= 0;
    caption->SetText(TextOf(federated ? "CTR2" : setting == 2 ? "CTR3" : "CTR1"));
    box->Enable(setting == 0 || (setting == 1 && !federated));
    // Toggle flips the box, so it is called only when box and setting differ. Setting 1 with an
    // empty box flips it; setting 2 with an empty box leaves it.
    if (box->IsChecked() != (setting == 1)) box->Toggle();
}

Window* OpenColonyLaborDialog(Element* opener) {
    Colony* colony = PanelColony();
    if (colony == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    Window* w = NewModalDialog(265, 200, TextOf("CD01"),
                               opener != nullptr ? opener->GetWindow() : nullptr, nullptr, true);
    if (w == nullptr) return nullptr;
    w->SetId(kLaborDialogId);
    w->SetHelpId(97);
    int y = 25;
    TextLabel(w, "CD02", colony->name, 140, 0, y, 265);
    y += 20;
    // Computed on copies: the colony is not changed.
    CommodityStore* store = colony->GetStore();
    int32_t crops = store != nullptr ? store->amounts[kCrops] : 0;
    char why[512] = {};
    // The growth calculation draws on the crops it is given, here a local number, and writes its
    // explanation into why, which is shown at the bottom of the dialog.
    const int32_t growth = colony->ComputeLaborGrowth(&crops, why, sizeof why);
    // Adds one line and moves y. A null change leaves the third column out.
    auto row = [&](const char* caption, int32_t value, const char* change) {
        NewLabel(w, caption, 3, kColourText, 10, y, 150);
        char text[32];
        FormatText(text, sizeof text, "%d", value);
        NewLabel(w, text, 19, kColourText, 160, y, 50);
        if (change != nullptr) NewLabel(w, change, 3, kColourText, 215, y, 50);
        y += 13;
    };
    // The sign is in the format and the number is passed without it: -7 gives "(-7)", 0 gives
    // "(+0)".
    auto signed_text = [](int32_t v, char* out, size_t size) {
        FormatText(out, size, v < 0 ? "(-%d)" : "(+%d)", v < 0 ? -v : v);
        return out;
    };
    char change[32];
    char caption[128];
    row(TextOf("Amlp"), colony->GetLabor(), signed_text(growth, change, sizeof change));
    // The text from the string table is itself the format and takes the unit count.
    FormatText(caption, sizeof caption, TextOf("Amup"), colony->CountUnits());
    row(caption, colony->GetUnitsLabor(), nullptr);
    NewLabel(w, "-----", 19, kColourText, 160, y - 4, 50);
    y += 4;
    row(TextOf("Amtp"), colony->GetTotalLabor(), nullptr);
    row(TextOf("Ammp"), colony->GetLaborCapacity(),
        signed_text(colony->GetCapacityIncrease(), change, sizeof change));
    row(TextOf("Amld"), colony->GetLaborDemand(),
        signed_text(colony->GetDemandIncrease(), change, sizeof change));
    // The units' labor is not in this difference; it uses the colony's own labor alone.
    row(TextOf("Amrl"), colony->GetLabor() - colony->GetLaborDemand(), nullptr);
    // Whole hundreds plus one: 0 to 99 gives 1, 250 gives 3.
    IntLabel(w, "CD03", colony->GetLabor() / 100 + 1, 3, 10, y, 245);
    y += 16;
    Label* text = NewLabel(w, why, 11, kColourText, 10, y, 245);
    // The explanation can wrap over several lines, so what follows is placed by its measured
    // height.
    if (text != nullptr) y += RectHeight(text->TextExtent()) + 4;
    y = AddFederationLine(w, y);
    Rect r = w->GetRect();
    r.y1 = static_cast<int16_t>(r.y0 + y + 8);
    w->SetRect(r);
    return w;
}

Window* OpenColonyProductionDialog(Element* opener) {
    Colony* colony = PanelColony();
    CommodityStore* store = colony != nullptr ? colony->GetStore() : nullptr;
    if (colony == nullptr || store == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    Window* w = NewModalDialog(455, 200, TextOf("CD04"),
                               opener != nullptr ? opener->GetWindow() : nullptr, nullptr, true);
    if (w == nullptr) return nullptr;
    w->SetId(kProductionDialogId);
    w->SetHelpId(98);
    int y = 25;
    TextLabel(w, "CD02", colony->name, 140, 0, y, 455);
    y += 20;
    // Every figure is computed on copies; the Crops amount is put back.
    CommodityStore net;
    // Must run before the crops amount is changed below, since it works from the colony itself.
    ComputeColonyNetYield(colony->GetId(), &net);
    const int32_t crops = store->amounts[kCrops];
    // This one writes to the colony's real store. The difference is what the people eat: 50 before
    // and 38 after gives 12. No return may be added between here and the line that puts the amount
    // back, or the colony would lose those crops.
    colony->ComputeLaborGrowth(&store->amounts[kCrops], nullptr, 0);
    const int32_t eaten = crops - store->amounts[kCrops];
    CommodityStore input;
    CommodityStore output;
    CommodityStore stock;
    // Copied after the growth step, so production is worked out with the crops that are left after
    // eating.
    for (int i = 0; i < kStoreCommodities; ++i)
        stock.amounts[i] = store->amounts[i];
    colony->ComputeProduction(&stock, &input, &output);
    store->amounts[kCrops] = crops;
    CommodityStore trade;
    colony->GetTradeNet(&trade);
    KeyLabel(w, "CD05", 139, 290, y, 80);
    y += 12;
    KeyLabel(w, "CD06", 139, 80, y, 130);
    KeyLabel(w, "CD07", 139, 215, y, 70);
    KeyLabel(w, "CD08", 139, 290, y, 80);
    KeyLabel(w, "CD09", 139, 375, y, 70);
    y += 16;
    for (int i = 0; i < kStoreCommodities; ++i) {
        char text[64];
        NewLabel(w, TextOfFamily("CO00", i), 3, kColourText, 10, y, 70);
        FormatText(text, sizeof text, "%d", output.amounts[i]);
        NewLabel(w, text, 19, kColourText, 80, y, 50);
        FormatText(text, sizeof text, TextOf("CD10"), colony->GetProduction(i));
        NewLabel(w, text, 3, kColourText, 135, y, 75);
        // Use is shown as a negative number, and for crops the eaten amount is added: an input of
        // 5 and 12 eaten give -17.
        FormatText(text, sizeof text, "%d", -input.amounts[i] - (i == kCrops ? eaten : 0));
        NewLabel(w, text, 19, kColourText, 215, y, 70);
        FormatText(text, sizeof text, "%d", trade.amounts[i]);
        NewLabel(w, text, 19, kColourText, 290, y, 80);
        // A negative number brings its own sign; zero and gains get a plus, so 0 reads "+0".
        FormatText(text, sizeof text, net.amounts[i] < 0 ? "%d" : "+%d", net.amounts[i]);
        NewLabel(w, text, 19, kColourText, 375, y, 70);
        y += 13;
    }
    y += 8;
    KeyLabel(w, "CTR5", 3, 10, y, 300);
    CheckBox* box = NewCheckBox(w, kColourText, 320, y, 15, 15, SurplusToggled, 0);
    if (box != nullptr) box->SetState((colony->colonyFlags & kColonySurplusScoring) ? 1 : 0);
    y += 18;
    IntLabel(w, "CTR6", ComputeColonySurplusValue(colony->GetId()), 3, 10, y, 435);
    y += 16;
    Rect r = w->GetRect();
    r.y1 = static_cast<int16_t>(r.y0 + y + 6);
    w->SetRect(r);
    return w;
}

// Without this the old ids could match things of the next game, and the tutorial would go on from
// the step the last one reached.
void ResetColonyPanel() {
    g_panel_colony = kNoThing;
    g_panel_building = kNoThing;
    g_placement_pending = false;
    g_placement_type = 0;
    g_tutorial_cursor = 0;
}

}  // namespace vantor
