// The map screen's game menu and the end of a turn.
#pragma once

namespace vantor {

// Mode 0 ends the turn, 1 keeps the orders and leaves; returns the mode, or
// 0 when a transfer is under way.
int EndTurnOrQuit(int mode);

}  // namespace vantor
