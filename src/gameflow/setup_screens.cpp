// Placeholder until the set-up screens are built: stand-ins for the three
// screens a game of this machine needs, drawn on the start picture.
//
// - The main menu: the first time it shows it enters the first game of this
//   machine in the directory, or builds a new one from preset 0 with its
//   computer players; afterwards Enter enters that game again.
// - Turn processing (screen 8): the title ("SWP0" while the game is built,
//   "SWP1" with its name and turn) and the status line, one step a frame.
// - Going to the game (screen 9): the map screen.
// A network game cannot be entered yet: the player stays in the main menu.
#include "gameflow/setup_screens.hpp"

#include <cstring>

#include "base/clock.hpp"
#include "base/cursor.hpp"
#include "base/display_objects.hpp"
#include "base/font.hpp"
#include "base/format.hpp"
#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "gameflow/net/net_player.hpp"
#include "gameflow/rising_text.hpp"
#include "gameflow/screen_states.hpp"
#include "rules/players.hpp"
#include "session/game_files.hpp"
#include "session/known_games.hpp"
#include "session/presets.hpp"
#include "session/setup_record.hpp"
#include "session/status_text.hpp"
#include "session/turn_machine.hpp"

namespace vantor {
namespace {

constexpr uint8_t kTitleColour = 52;
constexpr uint8_t kTextColour = 239;
constexpr uint8_t kPanelColour = 215;
constexpr uint8_t kPanelStyle = 0x81;  // bevelled
constexpr uint8_t kPanelFont = 11;     // size 3, centred
constexpr Rect kPanelArea = {180, 340, 460, 475};

constexpr size_t kTitleSize = 160;

struct SetupScreens {
    int screen = kSetupNone;
    bool menu_shown = false;  // the main menu has done its first entry
    int own_slot = -1;
    int steps = 0;   // of the processing screen
    int panel = -1;  // record number of the panel object
    char title[kTitleSize] = {};
    char status[kStatusTextSize] = {};
    int returns = 0;
};

SetupScreens g_setup;

// The panel goes away when told to (leaving the start screen).
void PanelFrame(DisplayObject* object) {
    if (TakeDestroyMessage(object)) {
        FreeObjCmds(object);
        DestroyObj(object);
    }
}

DisplayObject* Panel() {
    DisplayObject* object = GetObj(g_setup.panel);
    if (object == nullptr || !object->in_use || object->dying || object->update != PanelFrame)
        return nullptr;
    return object;
}

void RemovePanel() {
    if (DisplayObject* object = Panel()) {
        FreeObjCmds(object);
        DestroyObj(object);
    }
    g_setup.panel = -1;
    g_setup.title[0] = '\0';
    g_setup.status[0] = '\0';
}

// The panel with a title and a line below it (either may be empty).
void ShowPanel(const char* title, const char* line) {
    DisplayObject* object = Panel();
    if (object == nullptr) {
        object = CreateObj(PanelFrame);
        if (object == nullptr) return;
        object->screen_anchored = 1;
        object->x = kPanelArea.x0;
        object->y = kPanelArea.y0;
        g_setup.panel = object->number;
    }
    FreeObjCmds(object);
    const int width = kPanelArea.x1 - kPanelArea.x0;
    const Rect box = {0, 0, static_cast<int16_t>(width),
                      static_cast<int16_t>(kPanelArea.y1 - kPanelArea.y0)};
    AddObjCmd(object, NewBoxCmd(kPanelColour, &box, kPanelStyle));
    AddObjCmd(object, NewTextBoxCmd(title, 0, 5, width, kTitleColour, kPanelFont));
    const int below = 5 + 4 * GetFontHeight(kPanelFont);
    AddObjCmd(object, NewTextBoxCmd(line, 0, below, width, kTextColour, kPanelFont));
    object->redraw_state = kRedrawChanging;
}

void ShowMainMenu() {
    SetCurrentGame(nullptr);
    g_setup.own_slot = -1;
    SetOwnGame(kNetStateMenus, 0, kNoNetSlot);
    if (g_setup.menu_shown) ShowPanel("", GetString(StringKey("Vgs0")));
}

void ShowProcessingScreen() {
    const GameSetupRecord* record = GetCurrentGame();
    if (record == nullptr) {
        CountAnomaly();
        return;
    }
    if (record->turn == 0) {
        FormatText(g_setup.title, sizeof g_setup.title, GetString(StringKey("SWP0")));
    } else {
        FormatText(g_setup.title, sizeof g_setup.title, GetString(StringKey("SWP1")), record->name,
                   record->turn);
    }
    std::strncpy(g_setup.status, GetStatusText(), sizeof g_setup.status - 1);
    ShowPanel(g_setup.title, g_setup.status);
}

// The first human slot of a game of this machine, or -1.
int FirstHumanSlot(const GameSetupRecord& record) {
    int found = -1;
    for (int s = 0; s < record.playerCount && s < kSetupSlots; ++s) {
        if (record.slots[s].controller != kControllerHuman) continue;
        if (found < 0) {
            found = s;
        } else {
            CountAnomaly();
        }
    }
    return found;
}

}  // namespace

void ShowSetupScreen(int n) {
    if (GetScreenState() != kStateStart || n < 0 || n >= kSetupScreens) {
        CountAnomaly();
        return;
    }
    RemovePanel();
    g_setup.screen = n;
    ForceBusyCursor(0);
    switch (n) {
        case kSetupLeave:
            SetScreenState(kStateExit, 0);
            break;
        case kSetupMainMenu:
            ShowMainMenu();
            break;
        case kSetupProcessing:
            ShowProcessingScreen();
            break;
        case kSetupToGame:
            SetScreenState(kStateMap, 0);
            break;
        default:
            // Not built yet: nothing shows.
            CountAnomaly();
            break;
    }
}

int GetSetupScreen() {
    return g_setup.screen;
}

void ForgetSetupScreen() {
    // The panel object goes with every other display object.
    g_setup.panel = -1;
}

void StepSetupScreens() {
    switch (g_setup.screen) {
        case kSetupMainMenu:
            if (!g_setup.menu_shown) {
                g_setup.menu_shown = true;
                EnterGame(PickOrMakeLocalGame());
            }
            break;
        case kSetupProcessing:
        case kSetupBattleSides:
            StepProcessingScreen();
            break;
        default:
            break;
    }
}

void SetupScreenKey(int key) {
    if (g_setup.screen == kSetupMainMenu && key == '\r') EnterGame(PickOrMakeLocalGame());
}

int ReturnToMainMenu(const char* message) {
    if (message != nullptr) CountAnomaly();
    ++g_setup.returns;
    SetOwnGame(kNetStateMenus, 0, kNoNetSlot);
    if (GetScreenState() != kStateStart) SetScreenState(kStateStart, 0);
    ShowSetupScreen(kSetupMainMenu);
    return 1;
}

const char* NoMenuMessage() {
    return nullptr;
}

int CountReturnsToMainMenu() {
    return g_setup.returns;
}

void EnterGame(int32_t game_id) {
    if (IsProcessingTurn()) {
        CountAnomaly();
        return;
    }
    const GameSetupRecord* known = FindKnownGame(game_id);
    if (known == nullptr) {
        ReturnToMainMenu(nullptr);
        return;
    }
    SetCurrentGame(known);
    const GameSetupRecord& record = *GetCurrentGame();
    if (!IsLocalGame(record)) {
        // Network games wait for the network's screens.
        CountAnomaly();
        ReturnToMainMenu(nullptr);
        return;
    }
    const int slot = FirstHumanSlot(record);
    if (slot < 0) {
        ReturnToMainMenu(nullptr);
        return;
    }
    g_setup.own_slot = slot;
    SetOwnGameAndName(game_id, record.slots[slot].name, slot);
    if (record.slots[slot].turnState == kTurnStateOrdersIn) {
        StartProcessingCurrentGame();
    } else {
        LoadAndPlayCurrentGame();
    }
}

int GetOwnSlot() {
    return g_setup.own_slot;
}

int LoadAndPlayCurrentGame() {
    const GameSetupRecord* record = GetCurrentGame();
    if (record == nullptr || g_setup.own_slot < 0 || LoadGameAsPlayer(g_setup.own_slot) != 0) {
        ReturnToMainMenu(nullptr);
        return 1;
    }
    SetOwnGame(kNetStateGivingOrders, record->gameId, g_setup.own_slot);
    OwnNetPlayer().turn = record->turn;
    ShowSetupScreen(kSetupToGame);
    return 0;
}

void StartProcessingCurrentGame() {
    GameSetupRecord* record = GetCurrentGame();
    if (record == nullptr) {
        CountAnomaly();
        return;
    }
    SetOwnGame(kNetStateProcessing, record->gameId, g_setup.own_slot);
    if (StartTurnProcessing(record) == 1) {
        ShowSetupScreen(kSetupProcessing);
    } else {
        CountAnomaly();
    }
    g_setup.steps = 0;
}

int StepProcessingScreen() {
    if (!IsProcessingTurn()) return 0;
    ForceBusyCursor(OwnNetPlayer().state == kNetStateChoosingSides ? 0 : 1);
    if (ContinueTurnProcessing() != 0) {
        ++g_setup.steps;
        ShowProcessingStatus();
        return 1;
    }
    ForceBusyCursor(0);
    RebuildCurrentRecord();
    EnterGame(GetCurrentGame()->gameId);
    return 0;
}

void ShowProcessingStatus() {
    if (Panel() == nullptr || std::strcmp(g_setup.status, GetStatusText()) == 0) return;
    std::strncpy(g_setup.status, GetStatusText(), sizeof g_setup.status - 1);
    ShowPanel(g_setup.title, g_setup.status);
}

int32_t PickOrMakeLocalGame() {
    for (int i = 0; i < KnownGameCount(); ++i) {
        const GameSetupRecord* record = KnownGameAt(i);
        if (IsLocalGame(*record)) return record->gameId;
    }
    const GameSetupRecord* preset = GetGamePreset(0);
    if (preset == nullptr) {
        CountAnomaly();
        return 0;
    }
    GameSetupRecord record = *preset;
    record.playerCount = 1;
    AddComputerPlayers(&record);
    record.gameId = NewGameId(GetGameTicks(), GetBiosTicks());
    MergeKnownGame(record);
    return record.gameId;
}

}  // namespace vantor
