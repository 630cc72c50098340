// What the game rules need of the computer players.
#pragma once

namespace vantor {

// 1 when the player slot is played by the computer.
int IsComputerPlayer(int player);

// Names landmark index from the name template of its type and issues the
// naming command for the current player.
void AINameLandmark(int index);

}  // namespace vantor
