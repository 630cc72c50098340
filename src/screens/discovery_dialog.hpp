// The dialog in which a player names a landmark it has explored.
#pragma once

namespace vantor {

// Opens the naming dialog for landmark index, found at tile (x, y); for a
// computer-run current player the computer names the landmark instead.
void ShowDiscoveryDialog(int index, int tile_x, int tile_y);

}  // namespace vantor
