// What the game rules need of the computer players.
#pragma once

namespace vantor {

// 1 when the player slot is played by the computer.
int IsComputerPlayer(int player);

}  // namespace vantor
