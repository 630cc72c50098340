// The map screen's game menu and the end of a turn.
#pragma once

namespace vantor {

// Mode 0 ends the turn (the player's end-of-orders step, the orders
// submitted as final, then the start screen, which processes the turn);
// mode 1 keeps the orders and goes back to the main menu. Returns the
// mode, or 0 when nothing happened (a transfer under way, or orders that
// could not be kept: the player then stays on the map).
int EndTurnOrQuit(int mode);

}  // namespace vantor
