// The strategic map screen: entering and leaving, the frame and idle hooks,
// the menu bar, the turn clock, the keys, scrolling, zooming and cycling.
// The mouse on the map is map_input.cpp; the terrain is the tile
// renderer's and the things on it the map display objects'.
#include "screens/map_screen.hpp"

#include <cstdio>
#include <cstring>

#include "ai/ai_turn.hpp"
#include "base/clock.hpp"
#include "base/cursor.hpp"
#include "base/display_objects.hpp"
#include "base/format.hpp"
#include "base/guard.hpp"
#include "base/redraw.hpp"
#include "base/screen.hpp"
#include "base/string_table.hpp"
#include "gameflow/credits.hpp"
#include "gameflow/replay.hpp"
#include "gameflow/screen_states.hpp"
#include "media/sound/sound_streams.hpp"
#include "objects/building.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/path_search.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "objects/unit_commands.hpp"
#include "platform/events.hpp"
#include "rules/advisor_flags.hpp"
#include "rules/game_header.hpp"
#include "rules/players.hpp"
#include "rules/tutorial.hpp"
#include "screens/dialogs/building_dialog.hpp"
#include "screens/dialogs/colony_panel.hpp"
#include "screens/dialogs/founding_dialog.hpp"
#include "screens/dialogs/unit_dialog.hpp"
#include "screens/diplomacy_window.hpp"
#include "screens/game_menu.hpp"
#include "screens/map_dialog_calls.hpp"
#include "screens/map_display.hpp"
#include "screens/map_objects.hpp"
#include "screens/map_screen_internal.hpp"
#include "screens/map_sound.hpp"
#include "screens/map_view.hpp"
#include "screens/message_windows.hpp"
#include "screens/newspaper_pages.hpp"
#include "screens/options_window.hpp"
#include "screens/score_windows.hpp"
#include "screens/status_line.hpp"
#include "screens/thing_dialog.hpp"
#include "screens/trade_windows.hpp"
#include "session/setup_record.hpp"
#include "session/unit_orders.hpp"
#include "ui/button.hpp"
#include "ui/label.hpp"
#include "ui/mini_map.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {

// Raised once EnterMapDisplay has run and dropped as the last step of LeaveMapScreen, so inside
// those two routines it is 1 only while the map display is set up.
int32_t MapViewShown = 0;

namespace {

// Palette index of the cleared background. It sits just below the six water colours (240 to 245),
// so cycling the water leaves the ground colour alone.
constexpr uint8_t kMapGround = 239;
constexpr int kWaterFirst = 240;
constexpr int kWaterColours = 6;
constexpr int kWaterStepsPerSecond = 3;
constexpr int kMenuBarTop = 15;
constexpr int kMenuBarHeight = 15;
constexpr int kMenuFont = 11;
constexpr int32_t kMenuBarHelpId = 316;
constexpr int kDefaultZoom = 5;
constexpr int kShiftZoomStep = 10;
// A unit-order pass this long is counted as an anomaly. At the fallback rate of 18 ticks a second
// it is a little over half a second.
constexpr uint32_t kSlowPassTicks = 10;
constexpr int kNoNextUnitAdvice = 175;
constexpr int kZoomAdvice = 36;

// Scan codes of the keys the map takes.
constexpr int kScanF1 = 59;
constexpr int kScanF10 = 68;
constexpr int kScanHome = 71;
constexpr int kScanUp = 72;
constexpr int kScanPageUp = 73;
constexpr int kScanLeft = 75;
constexpr int kScanRight = 77;
constexpr int kScanEnd = 79;
constexpr int kScanDown = 80;
constexpr int kScanPageDown = 81;
constexpr int kScanShot = 134;  // F12: the dispatcher writes the screenshot

MapScreenState g_screen;

// Matches the first four characters, case included; a missing name counts as no match.
// StartTurnOrReview uses it to decide whether the local player's turn is handed to StartAITurn.
bool IsSysName(int player) {
    const char* name = GetPlayerName(player);
    return name != nullptr && std::strncmp(name, "Sys.", 4) == 0;
}

bool ShiftHeld(int flags) {
    return (flags & (platform::kShiftLeft | platform::kShiftRight)) != 0;
}

int GameType() {
    return GetGameSettings().game_type;
}

// Game types 1 to 5 have no clock whatever the time setting; type 0 and those above 5 have one
// when the setting is not 0. The menu bar and UpdateTurnTimer both ask here, so the label exists
// exactly when the timer expects it.
bool TimedGame() {
    const int type = GameType();
    return !(type >= 1 && type <= 5) && !IsGameOver() && GetGameSettings().time_setting != 0;
}

// Looked up by id at each use instead of being kept as a pointer, so callers must cope with null
// when the bar is not there.
Window* MenuBar() {
    return FindWindow(kMenuBarId);
}

// --- the menu bar ---

int OnEndTurnButton(Button* button, int32_t) {
    GameMenu(button, kMenuEndTurnAsk);
    return 0;
}

int OnThingListButton(Button*, int32_t) {
    OpenThingTree(-1);
    return 0;
}

int OnDiplomacyButton(Button*, int32_t) {
    OpenDiplomacyScreen();
    return 0;
}

int OnScoreButton(Button* button, int32_t value) {
    ShowScoreWindow(button, value);
    return 0;
}

int OnGoalsButton(Button*, int32_t) {
    CheckTutorialGoals();
    return 0;
}

// The button's own value is the search position: the id of the unit it reached last. The search
// goes on after that unit and wraps, so a sole unit with moves left is found again on each press.
// When nothing is found the button goes grey and keeps its old value.
int OnNextUnitButton(Button* button, int32_t) {
    if (button == nullptr) return 0;
    const int32_t id = FindNextUnit(button->Value(), true, -1);
    if (id < 0) {
        button->Enable(false);
        return 0;
    }
    // Stored before the unit is shown, so the next press continues after this one.
    button->SetValue(id);
    SelectAndShowUnit(LookupThing(id));
    return 0;
}

int OnZoomButton(Button*, int32_t step) {
    ScrollOrZoomMap(step, true);
    ShowAdvisorMessage(kZoomAdvice);
    return 0;
}

int OnPlayerPanelButton(Button*, int32_t) {
    OpenPlayerPanel();
    return 0;
}

// The bar's frame event drives the next-unit check, which therefore runs only while the bar exists
// and after SetNextUnitCheck has switched it on.
int OnMenuBarEvent(Window*, int event) {
    if (event == kWindowEventFrame && g_screen.next_unit_check) CheckNextUnitButton();
    return 0;
}

// One row of the menu bar, laid out from left to right in table order.
struct MenuEntry {
    const char* key;  // null: the timer label
    int width;
    PressRoutine routine;
    // Handed to the button at creation: the step for the zoom buttons, and for the next-unit
    // button the id to search after (-1 starts at the head of the list).
    int32_t value;
    int32_t help;
    // 0 leaves the control without an id; only controls that are looked up later need one.
    int32_t id;
    // Disabled once the game is over. The entries left on are end turn, zoom and the player panel.
    bool off_in_review;
};

// Used by both the measuring and the placing loop of BuildMenuBar. The two must skip the same
// entries, or the bar's width would not fit its contents.
bool EntryShown(const MenuEntry& entry) {
    if (entry.key == nullptr) return TimedGame();
    if (std::strcmp(entry.key, "Map4") == 0) return GameType() == kGameTypeTutorial;
    return true;
}

// Measures the shown entries first, because the bar is set against the right edge of the screen
// and its left side depends on the total width. The controls are then placed from x 0 in the same
// order.
void BuildMenuBar() {
    static const MenuEntry kEntries[] = {
        {"MC42", 90, OnEndTurnButton, 0, 315, 0, false},
        {nullptr, 80, nullptr, 0, 0, kTurnTimerLabelId, false},
        {"MC44", 100, OnThingListButton, 0, 60, 0, true},
        {"MC45", 100, OnDiplomacyButton, 0, 61, 0, true},
        {"MC47", 100, OnScoreButton, 0, 63, 0, true},
        {"Map4", 52, OnGoalsButton, 0, 157, 0, true},
        {"Map0", 60, OnNextUnitButton, -1, 35, kNextUnitButtonId, true},
        {"Map1", 30, OnZoomButton, kStepZoomIn, 122, kZoomInButtonId, false},
        {"Map2", 30, OnZoomButton, kStepZoomOut, 122, kZoomOutButtonId, false},
        {"Map3", 70, OnPlayerPanelButton, 0, 105, 0, false},
    };
    int width = 0;
    // Neighbours overlap by two pixels to share a border, so each adds its width less 2. Without
    // timer and goals the eight widths sum to 580, and the bar is 580 - 16 = 564 wide.
    for (const MenuEntry& entry : kEntries)
        if (EntryShown(entry)) width += entry.width - 2;
    Window* bar = NewWindow(kScreenWidth - width, kMenuBarTop, width, kMenuBarHeight,
                            kColourDisabled, false, OnMenuBarEvent);
    if (bar == nullptr) return;
    bar->SetId(kMenuBarId);
    bar->SetHelpId(kMenuBarHelpId);
    bar->SetDraggable(false);
    const bool review = IsGameOver();
    int x = 0;
    for (const MenuEntry& entry : kEntries) {
        if (!EntryShown(entry)) continue;
        if (entry.key == nullptr) {
            // The timer label starts empty; UpdateTurnTimer fills it once the clock runs.
            if (Label* label = NewLabel(bar, "", kMenuFont, kColourText, x, 2, entry.width))
                label->SetId(entry.id);
        } else if (Button* button =
                       NewButton(bar, GetString(TextKey(entry.key)), kMenuFont, kColourText, x, 0,
                                 entry.width, kMenuBarHeight, entry.routine, entry.value)) {
            button->SetHelpId(entry.help);
            if (entry.id != 0) button->SetId(entry.id);
            if (review && entry.off_in_review) button->Enable(false);
        }
        x += entry.width - 2;
    }
    // With this flag set, the next-unit button starts enabled only if the local player has a
    // listed unit that is not a ship. Moves left and containers are not looked at here;
    // CheckNextUnitButton weighs those later, when its check is on.
    if (!review && TestAdvisorFlag(0)) {
        bool has_unit = false;
        const int local = GetCurrentPlayer();
        ForEachListedThing([&](Thing* thing) {
            // Leaves the lambda for this thing only; the walk over the list goes on.
            if (thing->kind != kKindUnit || thing->owner != local) return;
            if (static_cast<Unit*>(thing)->unitClass != kUnitClassShip) has_unit = true;
        });
        if (Element* next = bar->FindById(kNextUnitButtonId)) next->Enable(has_unit);
    }
    UpdateZoomButtons();
}

// --- the turn clock ---

void UpdateTurnTimer() {
    if (!g_screen.clock_running || !TimedGame()) return;
    const int32_t used = GetTurnTimeUsed();
    // The used time is in whole seconds, so the text is rebuilt at most once a second. last_shown
    // starts at -1, which makes the first frame with a running clock write the label.
    if (used == g_screen.last_shown) return;
    g_screen.last_shown = used;
    Window* bar = MenuBar();
    auto* label = bar != nullptr ? dynamic_cast<Label*>(bar->FindById(kTurnTimerLabelId)) : nullptr;
    if (label == nullptr) {
        // A timed game should have the label. As last_shown is already updated, a missing one is
        // counted once per second, not once per frame.
        CountAnomaly();
        return;
    }
    const int32_t remaining = GetTurnTimes().budget - used;
    const int divisor = GetTimeBonusDivisor(GetGameSettings().time_setting);
    // The player sees the remaining seconds divided by the setting's divisor: a budget of 120 with
    // 30 used and a divisor of 3 shows 30. A divisor of 0 shows 0 instead of dividing.
    const int32_t shown = divisor != 0 ? remaining / divisor : 0;
    char text[64];
    FormatText(text, sizeof text, GetString(StringKey("MST2")), shown);
    label->SetText(text);
    // Tests the undivided seconds, so the colour changes as soon as the budget is passed: with 1
    // second over and a divisor of 3 the number is still 0 but the colour is already the title
    // colour.
    label->SetColour(remaining < 0 ? kColourTitle : kColourText);
}

// The view and the time the turn's sync command carries.
void KeepTurnSyncCurrent() {
    // Without a zoom there is no view to record; both the view and the time last stored are then
    // left as they are.
    if (MapZoomLevel == kNoZoom) return;
    int16_t x = 0;
    int16_t y = 0;
    GetViewCentre(&x, &y);
    SetLocalMapView(MapZoomLevel, x, y);
    SetLocalTurnTimeUsed(GetTurnTimeUsed());
}

// --- entering ---

void PlaceInitialView() {
    const PlayerMapView& saved = GetLocalMapView();
    // A stored zoom outside the valid range means there is no usable saved view, and the position
    // stored with it is ignored too.
    if (saved.zoom >= kMinZoom && saved.zoom <= kMaxZoom) {
        SetZoom(saved.zoom);
        CentreViewOn(saved.x, saved.y);
        return;
    }
    SetZoom(kDefaultZoom);
    const int local = GetCurrentPlayer();
    Thing* last = nullptr;
    ForEachListedThing([&](Thing* thing) {
        // Each match overwrites the one before, so the unit listed last wins. Units inside a
        // container are passed over.
        if (thing->kind == kKindUnit && thing->owner == local && thing->containerId == kNoThing)
            last = thing;
    });
    // Colonies count only when the player has no unit standing on the map; again the last one
    // listed is taken.
    if (last == nullptr) {
        ForEachListedThing([&](Thing* thing) {
            if (thing->kind == kKindColony && thing->owner == local) last = thing;
        });
    }
    if (last != nullptr) {
        CentreViewOn(last->MapX(), last->MapY());
    } else {
        // With neither unit nor colony the view goes to the middle of the map, given in tiles and
        // not in the map coordinates used above.
        CentreViewOnTile(kMapSide / 2, kMapSide / 2);
    }
}

// Marks each tile explored for the local player alone, so that the review of a finished game shows
// the entire map.
void ExploreWholeMap() {
    GameData* game = GetGameData();
    if (game == nullptr) return;
    const int local = GetCurrentPlayer();
    for (int y = 0; y < kMapSide; ++y)
        for (int x = 0; x < kMapSide; ++x)
            game->SetTileExplored(local, x, y);
}

void StartTurnOrReview() {
    const int local = GetCurrentPlayer();
    // A finished game starts no turn: no computer turn and no goal check, just the opened map, the
    // credits and the reports.
    if (IsGameOver()) {
        ExploreWholeMap();
        ShowCredits();
        ShowTurnStartReports();
        return;
    }
    if (IsSysName(local)) StartAITurn(local);
    const int type = GameType();
    bool raised = false;
    // Types 0 to 5 check their goals first, and a nonzero result holds back the turn-start
    // reports. Other types go straight to the reports.
    if (type >= 0 && type <= 5) raised = CheckTutorialGoals() != 0;
    if (!raised) ShowTurnStartReports();
}

// --- keys ---

bool PassesInReview(int key, int scan) {
    // The test for 0 is needed because strchr would match the string's closing zero and let key 0
    // through. Capitals are enough, as MapKeyHook has already raised the letters.
    if (key != 0) return std::strchr("+-1=AEGOS_", key) != nullptr;
    if (scan >= kScanF1 && scan <= kScanF10) {
        // Of the function keys only this one, the score window, works in a review; the others are
        // refused and counted. Scan codes outside F1 to F10, such as the arrows, pass.
        if (scan == kScanF1 + 6) return true;  // F7
        CountAnomaly();
        return false;
    }
    return true;
}

// Serves the keys and, through ScrollOrZoomMap, the zoom buttons. The sum is not clamped here:
// from level 5 with Shift held SetZoom is asked for 15. The buttons are refreshed only when
// SetZoom reports a nonzero result.
void ZoomByKey(int step, int flags) {
    const int by = ShiftHeld(flags) ? kShiftZoomStep : 1;
    SkipNextRedraw();
    if (SetZoom(MapZoomLevel + (step == kStepZoomIn ? by : -by)) != 0) UpdateZoomButtons();
}

void OpenMiniMapNearView() {
    OpenMiniMapButton(nullptr, 0);
}

void CharacterKey(int key, int flags) {
    switch (key) {
        case '+':
        // Accepting both characters lets the key work with and without Shift where they share one
        // key; the shifted one then zooms by 10 and the plain one by 1. The minus and underscore
        // pair works the same way.
        case '=':
            ZoomByKey(kStepZoomIn, flags);
            break;
        case '-':
        case '_':
            ZoomByKey(kStepZoomOut, flags);
            break;
        case '1':
            OpenPlayerPanel();
            break;
        case '2':
            OpenUnitDialog(-1);
            break;
        case 'A':
            OpenMiniMapNearView();
            break;
        case 'B':
            OpenBuildChoice();
            break;
        case 'D':
            UnloadUnit(kNoThing);
            break;
        case 'E':
            GameMenu(nullptr, kMenuEndTurnAsk);
            break;
        case 'G':
            ShowNewspaper();
            break;
        case 'L':
            OpenThingTree(-1);
            break;
        case 'N':
            CycleToNext(3);
            break;
        case 'O':
            OpenOptionsWindow();
            break;
        case 'S':
            GameMenu(nullptr, kMenuKeepOrders);
            break;
        case 'U':
            UpgradeOpenBuilding();
            break;
        case 'X':
            if (Thing* unit = GetSelectedUnit()) ToggleExploreOrFound(unit->GetId(), 6);
            break;
        case 'Z':
            CycleBuildRangeHighlight();
            break;
        // Unknown characters are ignored without a count, unlike unknown scan codes in ScanKey.
        default:
            break;
    }
}

void FunctionKey(int scan) {
    // The ten scan codes are consecutive, so the key's number falls out of the subtraction: 65 -
    // 59 + 1 = 7 for F7.
    switch (scan - kScanF1 + 1) {
        case 1:
            CycleToNext(0);
            break;
        case 2:
            CycleToNext(1);
            break;
        case 3:
            CycleToNext(2);
            break;
        case 4:
            // F4 takes kind 4, not 3: units with moves left (kind 3) are cycled with the letter N.
            CycleToNext(4);
            break;
        case 5:
            OpenDiplomacyScreen();
            break;
        case 6:
            OpenColonyTradeWindows(OpenColonyId());
            break;
        case 7:
            ShowScoreWindow(nullptr, 0);
            break;
        case 8:
            RefreshMessageWindow();
            break;
        case 9:
            ExploreAllOfClass(kUnitClassShip);
            break;
        case 10:
            ExploreAllOfClass(1);
            break;
        default:
            break;
    }
}

// A screenshot written since the last frame (F12, whoever took the key):
// one line on the standard output, for the runs that check the map's
// pictures.
void ReportScreenshot() {
    const int32_t counter = ScreenshotCounter();
    // Any change of the counter gives one line, even if several pictures were written since the
    // last frame; the line then names the latest.
    if (counter == g_screen.shots_seen) return;
    g_screen.shots_seen = counter;
    std::printf("SCREEN%02d.LBM zoom %d offset %d %d\n", static_cast<int>(ScreenshotCounter()),
                MapZoomLevel, GetViewOffsetX(), GetViewOffsetY());
    // Output to a pipe or file is buffered, so without the flush a watching program would see the
    // line late.
    std::fflush(stdout);
}

void ScanKey(int scan) {
    if (scan >= kScanF1 && scan <= kScanF10) {
        FunctionKey(scan);
        return;
    }
    switch (scan) {
        // Taken here only so that the key is not counted as unknown; ReportScreenshot picks the
        // picture up from the frame hook.
        case kScanShot:
            break;
        case kScanUp:
            ScrollOrZoomMap(kStepUp, true);
            break;
        case kScanDown:
            ScrollOrZoomMap(kStepDown, true);
            break;
        case kScanLeft:
            ScrollOrZoomMap(kStepLeft, true);
            break;
        case kScanRight:
            ScrollOrZoomMap(kStepRight, true);
            break;
        // The corner keys scroll diagonally by making two straight steps, one on each axis.
        case kScanHome:
            ScrollOrZoomMap(kStepUp, true);
            ScrollOrZoomMap(kStepLeft, true);
            break;
        case kScanPageUp:
            ScrollOrZoomMap(kStepUp, true);
            ScrollOrZoomMap(kStepRight, true);
            break;
        case kScanEnd:
            ScrollOrZoomMap(kStepDown, true);
            ScrollOrZoomMap(kStepLeft, true);
            break;
        case kScanPageDown:
            ScrollOrZoomMap(kStepDown, true);
            ScrollOrZoomMap(kStepRight, true);
            break;
        default:
            CountAnomaly();
            break;
    }
}

Thing* CityCentreOf(Thing* colony) {
    Thing* found = nullptr;
    const int32_t id = colony->GetId();
    ForEachListedThing([&](Thing* thing) {
        // The visitor cannot stop the walk, so later things are skipped once a match is held. The
        // first city centre contained in the colony wins; null means it has none.
        if (found != nullptr || thing->kind != kKindBuilding || thing->containerId != id) return;
        if (static_cast<Building*>(thing)->buildingType == kCityCenter) found = thing;
    });
    return found;
}

// The old selection is cleared first so that the city centre ends up selected alone. A colony
// without one is still brought into view, but nothing is selected and no dialog opens.
void ShowColony(Thing* colony) {
    DeselectThings(0);
    CentreViewOnThing(colony);
    if (Thing* centre = CityCentreOf(colony)) {
        SetThingSelected(centre, 1);
        OpenBuildingDialog(centre->GetId());
    }
}

}  // namespace

MapScreenState& MapScreen() {
    return g_screen;
}

// Clears the next-unit check as well, which EnterMapScreen takes care to keep.
void ResetMapScreenState() {
    g_screen = MapScreenState{};
}

// --- entering and leaving ---

void EnterMapScreen() {
    // 1.
    SetFrameHook(MapFrameHook);
    SetIdleHook(MapIdleHook);
    SetKeyHook(MapKeyHook);
    SetMouseHook(MapMouseHook);
    SetCursorSprite(kStandardPointer);
    ClearBuffer(kBackgroundSurface, kMapGround);
    RedrawAll();
    // 2.
    EnterMapDisplay();
    MapViewShown = 1;
    // 3.
    const bool check = g_screen.next_unit_check;
    g_screen = MapScreenState{};
    g_screen.next_unit_check = check;
    // Pictures taken before the map was entered would otherwise be reported on the first frame.
    g_screen.shots_seen = ScreenshotCounter();
    // Must come before the menu bar is built: BuildMenuBar ends by setting the zoom buttons from
    // the current zoom level.
    PlaceInitialView();
    // 4.
    BuildMenuBar();
    ShowStatusLine(" ");
    // 5.
    StartTurnOrReview();
    // 6.
    StepAmbientSurvey(1);
}

void LeaveMapScreen() {
    // Runs first, while the view is still up, so the turn's sync gets the last position and time.
    KeepTurnSyncCurrent();
    SetFrameHook(nullptr);
    FadeOutAllStreams();
    CloseAllWindows();
    LeaveMapDisplay();
    ForgetStatusLine();
    // If edge scrolling had put up its own pointer, the one it replaced comes back; otherwise the
    // pointer is left alone.
    if (g_screen.cursor_saved) SetCursorSprite(g_screen.saved_cursor);
    g_screen.cursor_saved = false;
    // A drag under way ends with the screen; its ids must not be taken up again on the next visit.
    g_screen.dragged_id = kNoThing;
    g_screen.drop_target_id = kNoThing;
    MapViewShown = 0;
}

// --- the hooks ---

void MapFrameHook() {
    // Ends the frame at once: with the exit state requested, no unit orders or drawing follow.
    if (HeadlessRunShouldEnd()) {
        SetScreenState(kStateExit, 0);
        return;
    }
    // 1. Water: three steps a second.
    const uint32_t rate = GetTickRate() != 0 ? GetTickRate() : 18;
    // Multiplying before dividing keeps the thirds of a second. At 18 ticks a second the step
    // changes every 6 ticks: tick 17 gives 51 / 18 = 2, tick 18 gives 3. After a slow frame the
    // palette still moves only once, as the step is compared for change and not for distance.
    const uint32_t water = GetGameTicks() * kWaterStepsPerSecond / rate;
    if (water != g_screen.water_step) {
        g_screen.water_step = water;
        CyclePalette(kWaterFirst, kWaterColours);
    }
    ReportScreenshot();
    // 2., 3., 4.
    UpdateTurnTimer();
    ShowCrcMismatch();
    StepAmbientSurvey(0);
    // 5.
    StepMapBlink();
    // 6.
    const uint32_t before = GetGameTicks();
    StepUnitOrders(1);
    // The unsigned difference stays right even if the tick counter wraps during the pass.
    if (GetGameTicks() - before >= kSlowPassTicks) CountAnomaly();
    // Unit orders can switch to another screen. The map's objects must then be neither updated nor
    // drawn.
    if (GetScreenState() != kStateMap) return;
    // 7.
    UpdateMapObjects();
    UpdateObjs();
    // The order matters: objects are brought up to date, then sorted, and only then does the
    // redraw use them.
    SortObjs();
    KeepTurnSyncCurrent();
    RedrawFrame();
}

int MapIdleHook(int) {
    int more = PathFinder::Step();
    // Both jobs get their step on each call, since the combined assignment does not short-circuit.
    // The result is nonzero while either one reports work left.
    if (MiniMapWindow* mini = FindMiniMapWindow()) more |= mini->Render();
    return more;
}

void MapKeyHook(int key, int scan, int flags) {
    // Comes before any filtering, so even a key that does nothing starts the player's time.
    StartTurnClock();
    // The key tables list capitals only. Shift is read from the flags, not from the letter's case.
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    if (IsGameOver() && !PassesInReview(key, scan)) return;
    // A character takes precedence; key 0 means the press has none and is known by its scan code
    // alone.
    if (key != 0) {
        CharacterKey(key, flags);
    } else {
        ScanKey(scan);
    }
}

bool MapTurnClockWaiting() {
    return !g_screen.clock_running;
}

void ShowNewMapUnits() {
    CreateMissingUnitObjects();
}

void ShowMapNotice(const char* text) {
    ShowStatusLine(text);
}

// --- the turn clock ---

void StartTurnClock() {
    // Called for each key, so later calls must not move the start, or the time used would keep
    // falling back.
    if (g_screen.clock_running) return;
    g_screen.clock_running = true;
    g_screen.clock_start = GetGameTicks();
}

bool IsTurnClockRunning() {
    return g_screen.clock_running;
}

int32_t GetTurnTimeUsed() {
    const int local = GetCurrentPlayer();
    // A player number outside the slots has no stored time and must not index the array; it counts
    // from 0.
    int32_t used = local >= 0 && local < kPlayerSlots ? GetTurnTimes().used[local] : 0;
    if (g_screen.clock_running) {
        // The fallback rate guards the division when no tick rate is set. Only whole seconds
        // count: 45 ticks at 18 a second add 2.
        const uint32_t rate = GetTickRate() != 0 ? GetTickRate() : 18;
        used += static_cast<int32_t>((GetGameTicks() - g_screen.clock_start) / rate);
    }
    return used;
}

// --- scrolling and zooming ---

void ScrollOrZoomMap(int step, bool from_key) {
    // The shift is 4, 2 or 0 for scroll speeds 0, 1 and 2. A key therefore moves 32, 128 or 512
    // pixels and the screen edge a quarter of that: 8, 32 or 128. The speed must stay within 0 to
    // 2 for the shift count to be valid.
    const int d = (from_key ? 512 : 128) >> (4 - 2 * g_screen.scroll_speed);
    switch (step) {
        case kStepUp:
            // The amounts are those by which the picture moves, opposite to the way the player
            // looks: going up pushes the map down.
            ScrollViewBy(0, d);
            break;
        case kStepRight:
            ScrollViewBy(-d, 0);
            break;
        case kStepDown:
            ScrollViewBy(0, -d);
            break;
        case kStepLeft:
            ScrollViewBy(d, 0);
            break;
        case kStepZoomIn:
        case kStepZoomOut:
            // This path carries no key flags, so the Shift state is read at the moment of the
            // step.
            ZoomByKey(step, platform::ShiftFlags());
            break;
        default:
            CountAnomaly();
            break;
    }
}

void UpdateZoomButtons() {
    Window* bar = MenuBar();
    if (bar == nullptr) return;
    // Each button goes grey at its own end of the zoom range, so at most one is off when the range
    // has more than one level.
    if (Element* in = bar->FindById(kZoomInButtonId)) in->Enable(MapZoomLevel < kMaxZoom);
    if (Element* out = bar->FindById(kZoomOutButtonId)) out->Enable(MapZoomLevel > kMinZoom);
}

// --- next unit and cycling ---

namespace {

// The first listed thing after after_id that matches, wrapping round to the
// start of the list; null when none matches.
template <class Matches>
Thing* FindNextListed(int32_t after_id, Matches matches) {
    Thing* found = nullptr;
    // Without a starting id the first pass matches from the head of the list.
    bool skipping = after_id != kNoThing;
    ForEachListedThing([&](Thing* thing) {
        if (found != nullptr) return;
        if (skipping) {
            // The starting thing itself is skipped too. If it has left the list, skipping lasts to
            // the end and the second pass takes over from the head.
            if (thing->GetId() == after_id) skipping = false;
            return;
        }
        if (matches(thing)) found = thing;
    });
    // The second pass covers the full list, including the starting thing. With matches 3, 7, 9 the
    // search after 7 gives 9 and after 9 gives 3; if 7 is the only match, it is returned again.
    if (found == nullptr) {
        ForEachListedThing([&](Thing* thing) {
            if (found == nullptr && matches(thing)) found = thing;
        });
    }
    return found;
}

}  // namespace

int32_t FindNextUnit(int32_t after_id, bool need_moves, int unit_class) {
    const int local = GetCurrentPlayer();
    auto matches = [&](Thing* thing) {
        if (thing->kind != kKindUnit || thing->owner != local) return false;
        // Units carried inside something are not on the map and cannot be cycled to.
        if (thing->containerId != kNoThing) return false;
        auto* unit = static_cast<Unit*>(thing);
        if (need_moves && unit->movesLeft <= 0) return false;
        return unit_class == -1 || unit->unitClass == unit_class;
    };
    Thing* found = FindNextListed(after_id, matches);
    // Remembered as a side effect of each search, whoever asked; a failed search overwrites the
    // earlier id with kNoThing.
    g_screen.next_unit_id = found != nullptr ? found->GetId() : kNoThing;
    return g_screen.next_unit_id;
}

int32_t FindNextColony(int32_t after_id) {
    const int local = GetCurrentPlayer();
    auto matches = [&](Thing* thing) {
        return thing->kind == kKindColony && thing->owner == local;
    };
    Thing* found = FindNextListed(after_id, matches);
    return found != nullptr ? found->GetId() : kNoThing;
}

void SelectAndShowUnit(Thing* unit) {
    // Callers pass LookupThing results straight in, so null and things that are not units are
    // dropped here without touching the selection.
    if (unit == nullptr || unit->kind != kKindUnit) return;
    DeselectThings(0);
    SetThingSelected(unit, 1);
    CentreViewOnThing(unit);
    g_screen.unit_dialog_id = unit->GetId();
    OpenUnitDialog(unit->GetId());
}

void CycleToNext(int kind) {
    if (kind == 0) {
        // One position serves all the cycling keys. Going from a colony to units, the search
        // continues after that colony in the list. A search that finds nothing resets it, so the
        // next press starts at the head.
        g_screen.last_cycled = FindNextColony(g_screen.last_cycled);
        if (Thing* colony = LookupThing(g_screen.last_cycled)) ShowColony(colony);
        return;
    }
    // Indexed by kind. Entry 0 is only filler, since colonies have already returned above, and -1
    // accepts any class.
    static const int kClasses[5] = {0, kUnitClassLeader, kUnitClassShip, -1, 1};
    if (kind < 1 || kind > 4) {
        CountAnomaly();
        return;
    }
    // Only kind 3 asks for moves left; leaders, ships and class-1 units are reached even when they
    // have none.
    g_screen.last_cycled = FindNextUnit(g_screen.last_cycled, kind == 3, kClasses[kind]);
    if (g_screen.last_cycled == kNoThing) return;
    SelectAndShowUnit(LookupThing(g_screen.last_cycled));
}

int32_t LastCycledId() {
    return g_screen.last_cycled;
}

void SetNextUnitCheck(bool on) {
    g_screen.next_unit_check = on;
}

void CheckNextUnitButton() {
    Window* bar = MenuBar();
    auto* button =
        bar != nullptr ? dynamic_cast<Button*>(bar->FindById(kNextUnitButtonId)) : nullptr;
    if (button == nullptr) return;
    const int32_t held = button->Value();
    Thing* thing = held != kNoThing ? LookupThing(held) : nullptr;
    int32_t result = held;
    // The held id may belong to something gone, to another kind or to another player. It is then
    // no use as a starting point, and the search begins at the head of the list.
    if (thing == nullptr || thing->kind != kKindUnit || thing->owner != GetCurrentPlayer()) {
        result = FindNextUnit(kNoThing, true, -1);
    } else if (static_cast<Unit*>(thing)->movesLeft <= 0 || thing->containerId != kNoThing) {
        // The unit still exists but is spent or aboard something, so the search moves on from its
        // place. A held unit that can still move is kept, and the button does not jump ahead by
        // itself.
        result = FindNextUnit(held, true, -1);
    }
    button->SetValue(result);
    if (result == kNoThing) {
        // The advice is given only on the change from enabled to disabled; without this test it
        // would come up on every frame with no unit left.
        if (button->IsEnabled()) {
            button->Enable(false);
            ShowAdvisorMessage(kNoNextUnitAdvice);
        }
    } else if (!IsGameOver()) {
        button->Enable(true);
    }
}

int GetMapBlinkLevel() {
    return MapDisplay().blink_level;
}

}  // namespace vantor
