// The local player's standing orders, one pass per call: the map screen runs
// a pass every frame, turn processing runs passes for each computer player
// whose orders are not in. A pass also steps the player's computer driver.
#pragma once

namespace vantor {

// What the pass needs of the screen that runs it, as a port. The map screen
// installs its own; without one (turn processing on the start screen, tools)
// nothing waits, nothing is modal, no key is held and no unit is shown.
class UnitOrderScreen {
  public:
    virtual ~UnitOrderScreen() = default;
    // True while the map screen waits for the player's first key or click
    // of the turn (its turn clock is not running yet).
    virtual bool WaitingForTurnClock() { return false; }
    // True while a Shift key is held (units then move further per pass).
    virtual bool ShiftHeld() { return false; }
    // True while a modal window is open.
    virtual bool ModalWindowOpen() { return false; }
    // A computer-run local player: the next frame need not wait.
    virtual void SkipNextFrameWait() {}
    // Gives every unit on a tile the local player has explored a display
    // object when it has none (passes from the map screen only).
    virtual void ShowNewUnits() {}
};

// The installed screen (the do-nothing default until one is installed).
UnitOrderScreen& GetUnitOrderScreen();
// Installs a screen (not owned); null restores the default.
void SetUnitOrderScreen(UnitOrderScreen* screen);

// Movement budgets of one pass.
constexpr int kUnitPassBudget = 50;
constexpr int kUnitPassFastBudget = 300;

// One pass; from_map_screen is 1 on the map screen, 0 in turn processing.
// The largest movement any unit used (non-zero while units still move).
int StepUnitOrders(int from_map_screen);

// True when the current game has ended and is only reviewed.
bool IsGameOver();

}  // namespace vantor
