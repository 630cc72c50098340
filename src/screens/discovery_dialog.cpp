// Placeholder until the map screen's dialogs are built: a computer-run
// current player names the landmark at once; for a human nothing opens, so
// the claim lapses with the next turn processing.
#include "screens/discovery_dialog.hpp"

#include "ai/computer_players.hpp"
#include "gameflow/current_player.hpp"

namespace vantor {

void ShowDiscoveryDialog(int index, int, int) {
    if (IsComputerPlayer(GetCurrentPlayer())) AINameLandmark(index);
}

}  // namespace vantor
