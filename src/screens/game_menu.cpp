// Placeholder until the game menu is built: nothing ends a turn from here.
#include "screens/game_menu.hpp"

namespace vantor {

int EndTurnOrQuit(int) {
    return 0;
}

}  // namespace vantor
