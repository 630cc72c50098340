// Placeholder until the computer players are built: every player is human,
// and a landmark handed to the computer stays unnamed.
#include "ai/computer_players.hpp"

namespace vantor {

int IsComputerPlayer(int) {
    return 0;
}

void AINameLandmark(int) {}

}  // namespace vantor
