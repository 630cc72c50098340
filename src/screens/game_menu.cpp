/*
 * Turns button presses on the map screen into ending a turn, leaving with the orders kept, saving
 * a copy or closing a prompt, and builds the player panel that most of these presses come from. A
 * press carries a type number through OnGameMenuButton into GameMenu, which handles it or hands it
 * on to EndTurnOrQuit. The two prompts feed back into the same path: their buttons send a further
 * type to GameMenu. Windows are recognised by their ids, which keeps a prompt from opening twice
 * and spares the menu bar and mini map when the rest are closed.
 */
#include "screens/game_menu.hpp"

#include <cstdio>
#include <cstring>

#include "base/clock.hpp"
#include "base/guard.hpp"
#include "base/options.hpp"
#include "base/string_table.hpp"
#include "gameflow/screen_states.hpp"
#include "gameflow/setup_screens.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/thing_pool.hpp"
#include "objects/unit_commands.hpp"
#include "rules/advisor_flags.hpp"
#include "rules/game_header.hpp"
#include "rules/players.hpp"
#include "screens/diplomacy_window.hpp"
#include "screens/map_dialog_calls.hpp"
#include "screens/map_screen.hpp"
#include "screens/map_screen_internal.hpp"
#include "screens/map_view.hpp"
#include "screens/message_windows.hpp"
#include "screens/options_window.hpp"
#include "screens/score_windows.hpp"
#include "screens/status_line.hpp"
#include "screens/thing_dialog.hpp"
#include "screens/trade_windows.hpp"
#include "session/game_files.hpp"
#include "session/turn_machine.hpp"
#include "session/unit_orders.hpp"
#include "ui/button.hpp"
#include "ui/label.hpp"
#include "ui/mini_map.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

constexpr int kPromptLeft = 200;
constexpr int kPromptTop = 300;
constexpr int kPromptWidth = 240;
constexpr int kPromptHeight = 100;
constexpr int kPanelWidth = 150;
constexpr int kPanelTop = 34;
constexpr int kPanelHeight = 321;
constexpr int kPanelButtonTop = 121;
constexpr int kPanelButtonStep = 19;
constexpr int kMiniMapBottomMargin = 50;
constexpr int kPlayerPanelAdvice = 5;

// The match is on the first four characters and is case-sensitive: "Sys.A" passes, "System" and
// "sys.A" do not. A player with such a name ends the turn without being asked.
bool IsSysName(int player) {
    const char* name = GetPlayerName(player);
    return name != nullptr && std::strncmp(name, "Sys.", 4) == 0;
}

// The two buttons of the prompt and the save-as window.
void AddPromptButtons(Window* window, const char* ok_key, int ok_type, int32_t ok_help,
                      int32_t cancel_help) {
    // Two 80-wide buttons at 30 and 130 span 30 to 110 and 130 to 210, which leaves equal margins
    // of 30 in the 240-wide prompt.
    Button* ok = NewButton(window, GetString(TextKey(ok_key)), 11, kColourText, 30, 75, 80, 18,
                           OnGameMenuButton, ok_type);
    Button* cancel = NewButton(window, GetString(StringKey("CANC")), 11, kColourText, 130, 75, 80,
                               18, OnGameMenuButton, kMenuCloseWindow);
    if (ok != nullptr) {
        // A help id of 0 means none, as the end-turn prompt passes for both buttons.
        if (ok_help != 0) ok->SetHelpId(ok_help);
        window->SetDefaultButton(ok);
    }
    if (cancel != nullptr) {
        if (cancel_help != 0) cancel->SetHelpId(cancel_help);
        window->SetCancelButton(cancel);
    }
}

Window* NewPromptWindow(int32_t id) {
    Window* window = NewWindow(kPromptLeft, kPromptTop, kPromptWidth, kPromptHeight,
                               kColourDisabled, false, nullptr);
    if (window == nullptr) return nullptr;
    // The callers look for this id with FindWindow before opening a prompt, so without it a second
    // press would stack another one.
    window->SetId(id);
    window->SetModal();
    return window;
}

void OpenEndTurnPrompt() {
    if (FindWindow(kEndTurnPromptId) != nullptr) return;
    Window* window = NewPromptWindow(kEndTurnPromptId);
    if (window == nullptr) return;
    NewLabelFromId(window, StringKey("MC35"), 11, kColourText, 0, 10, kPromptWidth);
    // The confirming button sends kMenuEndTurn, not kMenuEndTurnAsk, which would only lead back to
    // this prompt.
    AddPromptButtons(window, "DD21", kMenuEndTurn, 0, 0);
}

void OpenSaveAsWindow() {
    if (FindWindow(kSaveAsWindowId) != nullptr) return;
    Window* window = NewPromptWindow(kSaveAsWindowId);
    if (window == nullptr) return;
    window->SetHelpId(337);
    NewLabelFromId(window, StringKey("A330"), 46, kColourText, 0, 5, kPromptWidth);
    GameData* game = GetGameData();
    AddGameNameField(window, 5, 35, game != nullptr ? game->GetGameName() : "");
    AddPromptButtons(window, "SPD6", kMenuSaveAs, 335, 336);
}

// Closes whichever window holds the pressed element: the prompt, or the player panel itself when
// its button acts without a prompt. A null element or one without a window is ignored.
void CloseElementWindow(Element* element) {
    Window* window = element != nullptr ? element->GetWindow() : nullptr;
    if (window != nullptr) window->ScheduleClose();
}

void SaveGameAs(Element* element) {
    GameData* game = GetGameData();
    if (game == nullptr) {
        CountAnomaly();
        return;
    }
    // Without a name field the copy takes the current game's name; a field left empty gives an
    // empty name. Names longer than kGameNameLength are cut by snprintf.
    const char* name = GetGameNameField(element);
    char copy[kGameNameLength + 1] = {};
    std::snprintf(copy, sizeof copy, "%s", name != nullptr ? name : game->GetGameName());
    CopyGameAs(game->GetGameId(), NewGameId(GetGameTicks(), GetBiosTicks()), copy);
    CloseElementWindow(element);
}

// The panel's buttons.
int OnThingList(Button*, int32_t) {
    OpenThingTree(-1);
    return 0;
}
int OnDiplomacy(Button*, int32_t) {
    OpenDiplomacyScreen();
    return 0;
}
int OnMessages(Button*, int32_t) {
    RefreshMessageWindow();
    return 0;
}

// Looks the mini map up on each call instead of keeping a pointer, so it does nothing once that
// window is gone.
void FollowView(int tile_x, int tile_y) {
    if (MiniMapWindow* mini = FindMiniMapWindow()) mini->SetCentre(tile_x, tile_y);
}

}  // namespace

int OnGameMenuButton(Button* button, int32_t type) {
    GameMenu(button, type);
    return 0;
}

int GameMenu(Element* element, int type) {
    // 1. A finished game is only looked at: back to the main menu, nothing
    // submitted and nothing written.
    if (IsGameOver()) {
        ReturnToMainMenu(NoMenuMessage());
        return 0;
    }
    // 2.
    if (type == kMenuEndTurnAsk &&
        (IsSysName(GetCurrentPlayer()) || GetOption(kOptEndTurnPrompt) == 0))
        type = kMenuEndTurn;
    // The ask type gets this far only when the prompt option is on and the player's name lacks the
    // "Sys." prefix; otherwise it has already become kMenuEndTurn.
    switch (type) {
        case kMenuEndTurnAsk:
            OpenEndTurnPrompt();
            return 0;
        case kMenuSaveAsWindow:
            OpenSaveAsWindow();
            return 0;
        case kMenuSaveAs:
            SaveGameAs(element);
            return 0;
        case kMenuCloseWindow:
            CloseElementWindow(element);
            return 0;
        case kMenuEndTurn:
        case kMenuKeepOrders:
            CloseElementWindow(element);
            // The type doubles as the mode, so the constants' values matter: 0 takes the branch
            // that submits the turn, anything else the one that keeps the orders.
            return EndTurnOrQuit(type);
        default:
            CountAnomaly();
            return 0;
    }
}

// Returns the mode on success and 0 on failure, so for mode 0 the result does not tell the two
// apart.
int EndTurnOrQuit(int mode) {
    const bool to_game = GetSetupScreen() == kSetupToGame;
    if (mode == 0 && !to_game) CountAnomaly();
    const int argument = mode == 0 && to_game ? 1 : 0;
    // Nothing is stored or submitted while a transfer is running; the player stays on the map and
    // can press again.
    if (!IsTransferIdle()) {
        CountAnomaly();
        return 0;
    }
    int16_t x = 0;
    int16_t y = 0;
    // View and time used are recorded before SubmitOrders, while the map is still on screen.
    GetViewCentre(&x, &y);
    SetLocalMapView(MapZoomLevel, x, y);
    SetLocalTurnTimeUsed(GetTurnTimeUsed());
    // A deal window closed with the screen would propose its modification
    // after the orders were kept: close it first, so they carry it.
    CloseDealWindow();
    if (mode == 0) {
        CreateStartingUnits(GetCurrentPlayer());
        if (SubmitOrders(1) != 0) {
            // The game is as it was: the player goes on giving orders.
            ShowMapNotice(GetString(StringKey("Vgm2")));
            return 0;
        }
        SetScreenState(kStateStart, argument);
        return mode;
    }
    if (SubmitOrders(0) != 0) {
        ShowMapNotice(GetString(StringKey("Vgm2")));
        return 0;
    }
    ReturnToMainMenu(NoMenuMessage());
    return mode;
}

void CloseOtherWindows() {
    Window* keep = *ThingWindowSlot();
    // The next window is read after ScheduleClose, which relies on closing being deferred: the
    // window must still be linked at that point.
    for (Window* window = TopWindow(); window != nullptr; window = window->NextWindow()) {
        const int32_t id = window->Id();
        if (window == keep || id == kMenuBarId || id == kMiniMapWindowId) continue;
        window->ScheduleClose();
    }
}

int OpenMiniMapButton(Button*, int32_t) {
    MiniMapWindow* mini = FindMiniMapWindow();
    if (mini == nullptr) mini = OpenMiniMapWindow(0, kScreenHeight - kMiniMapBottomMargin);
    if (mini == nullptr) return 0;
    mini->SetHelpId(kMiniMapHelpId);
    SetViewFollower(FollowView);
    RecentreMiniMap();
    BringWindowToFront(mini);
    return 0;
}

void OpenPlayerPanel() {
    // 1.
    CloseOtherWindows();
    // Comes after CloseOtherWindows, so that a window opened for the message would not be closed
    // along with the old ones.
    ShowAdvisorMessage(kPlayerPanelAdvice);
    DeselectThings(0);
    // 2.
    Window* window = OpenThingSlotWindow(kScreenWidth - kPanelWidth, kPanelTop, kPanelWidth,
                                         kPanelHeight, nullptr);
    if (window == nullptr) return;
    window->SetHelpId(kPlayerPanelAdvice);
    window->SetId(kPlayerPanelId);
    // 3.
    const int local = GetCurrentPlayer();
    NewLabelFromId(window, StringKey("MC36"), 46, kColourText, 3, 8, 147);
    // The small line and the headline below it are set 3 pixels further
    // apart than their fonts' heights ask, so that they do not touch.
    NewLabelFromId(window, StringKey("MC37"), 4, kColourText, 40, 27, 110);
    NewLabelFromId(window, StringKey("MC38"), 46, kColourText, 0, 41, kPanelWidth);
    GameData* game = GetGameData();
    const char* name = game != nullptr ? game->GetPlayerName(local) : nullptr;
    if (Label* label = NewLabel(window, name != nullptr ? name : "", 139, kColourText, 5, 66, 140))
        label->SetId(kPlayerNameLabelId);
    NewLabelFromId(window, StringKey("MC39"), 147, kColourText, 10, 81, 50);
    char turn[16];
    // Narrowed to 16 bits, the number takes at most six characters, as in -32768, and fits the
    // buffer.
    std::snprintf(turn, sizeof turn, "%d",
                  game != nullptr ? static_cast<int16_t>(game->GetTurn()) : 0);
    NewLabel(window, turn, 3, kColourText, 65, 81, 80);
    NewLabelFromId(window, StringKey("MC41"), 147, kColourText, 10, 96, 50);
    const int nation = GetPlayerNationType(local);
    // The nation number is added to the id of NS01, so 0 gives that string and 2 the second one
    // after it; the nations' strings must have consecutive ids in nation order.
    NewLabelFromId(window, StringKey("NS01") + static_cast<uint32_t>(nation), 3, kColourText, 65,
                   96, 80);
    // 4.
    struct Row {
        const char* key;
        PressRoutine routine;
        int32_t value;
        int32_t help;
        // Marks the rows disabled once the game is over. Ending the turn stays enabled because
        // GameMenu then turns that press into the way back to the main menu.
        bool off_in_review;
    };
    static const Row kRows[] = {
        {"MC42", OnGameMenuButton, kMenuEndTurnAsk, 58, false},
        {"MC43", OnGameMenuButton, kMenuKeepOrders, 59, true},
        {"A330", OnGameMenuButton, kMenuSaveAsWindow, 330, true},
        {"MC44", OnThingList, 0, 60, true},
        {"MC45", OnDiplomacy, 0, 61, true},
        {"MC46", OnMessages, 0, 62, true},
        {"MC47", ShowScoreWindow, 0, 63, false},
        {"A331", OpenMiniMapButton, 0, 331, false},
        {"A332", OnOptionsButton, 0, 332, false},
    };
    const bool review = IsGameOver();
    int y = kPanelButtonTop;
    int bottom = y;
    for (const Row& row : kRows) {
        Button* button =
            NewTextButtonFromId(window, TextKey(row.key), 15, y, 120, row.routine, row.value);
        if (button != nullptr) {
            button->SetHelpId(row.help);
            if (review && row.off_in_review) button->Enable(false);
            // Keeps the lower edge of the last button actually created. A failed button leaves a
            // gap, since y advances regardless: rows start at 121, 140, 159 and so on to 273 for
            // the ninth.
            bottom = button->GetRect().y1;
        }
        y += kPanelButtonStep;
    }
    // 5.
    const Rect& r = window->GetRect();
    // Button edges count from the window's top, so that top is added back: with the window at 34
    // and a last edge of 290, the panel ends at 329. The 64-bit sum cannot overflow before
    // MakeRect receives it.
    window->SetRect(MakeRect(r.x0, r.y0, r.x1, int64_t{r.y0} + bottom + 5));
}

}  // namespace vantor
