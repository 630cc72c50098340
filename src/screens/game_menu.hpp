// The map screen's game menu: ending the turn (with its confirmation),
// keeping the orders and leaving, saving the game under a new name, and the
// player panel that gathers these and the game-wide windows.
#pragma once

#include <cstdint>

namespace vantor {

class Button;
class Element;

// Game menu actions.
constexpr int kMenuEndTurn = 0;
constexpr int kMenuKeepOrders = 1;
constexpr int kMenuEndTurnAsk = 2;
constexpr int kMenuCloseWindow = 3;
constexpr int kMenuSaveAsWindow = 4;
constexpr int kMenuSaveAs = 5;

// Element ids of the menu's windows.
constexpr int32_t kPlayerPanelId = 31040;
constexpr int32_t kPlayerNameLabelId = 31057;
constexpr int32_t kEndTurnPromptId = 31041;
constexpr int32_t kSaveAsWindowId = 31042;

// Carries out an action (element: the pressed button, or null). In a
// finished game's review every action returns to the main menu and nothing
// is submitted. What EndTurnOrQuit answers for actions 0 and 1, else 0.
int GameMenu(Element* element, int type);
// The press routine of the menu's buttons: the button's value is the type.
int OnGameMenuButton(Button* button, int32_t type);

// Mode 0 ends the turn (the player's end-of-orders step, the orders
// submitted as final, then the start screen, which processes the turn);
// mode 1 keeps the orders and goes back to the main menu. Returns the
// mode, or 0 when nothing happened (a transfer under way, or orders that
// could not be kept: the player then stays on the map).
int EndTurnOrQuit(int mode);

// The player panel at the screen's right edge.
void OpenPlayerPanel();
// Asks every window to close but the thing-window slot's, the menu bar and
// the mini-map.
void CloseOtherWindows();
// The open mini-map, or a new one at the bottom left, centred on the view.
int OpenMiniMapButton(Button* button, int32_t value);

}  // namespace vantor
