// Placeholder until the game menu is built: the end of a turn without its
// menus and windows. A file transfer never runs yet, so nothing holds a
// turn back.
#include "screens/game_menu.hpp"

#include "base/string_table.hpp"
#include "gameflow/screen_states.hpp"
#include "gameflow/setup_screens.hpp"
#include "objects/current_player.hpp"
#include "objects/unit_commands.hpp"
#include "rules/players.hpp"
#include "screens/map_screen.hpp"
#include "screens/map_view.hpp"
#include "session/turn_machine.hpp"

namespace vantor {

int EndTurnOrQuit(int mode) {
    const int argument = mode == 0 && GetSetupScreen() == kSetupToGame ? 1 : 0;
    int16_t x = 0;
    int16_t y = 0;
    GetViewCentre(&x, &y);
    SetLocalMapView(MapZoomLevel, x, y);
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

}  // namespace vantor
