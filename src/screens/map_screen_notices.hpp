// The map screen's side of the game model's notices to the player: each
// notice goes to the screen part that shows it.
#pragma once

namespace vantor {

// Installs the map screen's notices behind the model's port.
void InstallMapScreenNotices();

// Asks the map screen's menu bar to look for the next unit waiting for
// orders every frame from now on.
void EnableNextUnitCheck();

}  // namespace vantor
