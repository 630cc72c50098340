// Placeholder until the computer players are built: every player is human.
#include "ai/computer_players.hpp"

namespace vantor {

int IsComputerPlayer(int) {
    return 0;
}

}  // namespace vantor
