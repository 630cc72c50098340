// The map screen's side of the game model's notices to the player: each
// notice goes to the screen part that shows it.
#pragma once

namespace vantor {

// Installs the map screen's notices behind the model's port.
void InstallMapScreenNotices();

// Asks the map screen's next pass to look for the next unit waiting for
// orders. Placeholder until the map screen is built: nothing looks yet.
void EnableNextUnitCheck();

}  // namespace vantor
