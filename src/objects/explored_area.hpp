// The tiles units explored since the map display last redrew them, and the
// unit that explored last. Unit::MoveStep widens the area; once a frame the
// map display redraws those tiles and empties it.
#pragma once

#include <cstdint>

namespace vantor {

struct ExploredTileArea {
    int count = 0;  // tiles added since the last clear
    int minX = 0;
    int minY = 0;
    int maxX = -1;
    int maxY = -1;
};

ExploredTileArea& ExploredArea();
void ClearExploredArea();
// Widens the area to hold the tile.
void AddToExploredArea(int tile_x, int tile_y);
// The id of the unit that explored last, or -1.
int32_t& LastExploringUnit();
// Both back to empty.
void ResetExploredArea();

}  // namespace vantor
