/*
 * Grows one bounding box around the added tiles; its count tells whether the corners mean
 * anything.
 */
#include "objects/explored_area.hpp"

#include <algorithm>

namespace vantor {
namespace {

ExploredTileArea g_explored_area;
int32_t g_last_exploring_unit = -1;

}  // namespace

ExploredTileArea& ExploredArea() {
    return g_explored_area;
}

void ClearExploredArea() {
    g_explored_area = ExploredTileArea{};
}

void AddToExploredArea(int tile_x, int tile_y) {
    ExploredTileArea& area = g_explored_area;
    // The first tile sets both corners, since growing from the empty box would pull in tile 0.
    // Adding (5, 7), then (3, 9) gives 3..5 by 7..9.
    if (area.count == 0) {
        area.minX = area.maxX = tile_x;
        area.minY = area.maxY = tile_y;
    } else {
        area.minX = std::min(area.minX, tile_x);
        area.minY = std::min(area.minY, tile_y);
        area.maxX = std::max(area.maxX, tile_x);
        area.maxY = std::max(area.maxY, tile_y);
    }
    ++area.count;
}

int32_t& LastExploringUnit() {
    return g_last_exploring_unit;
}

void ResetExploredArea() {
    ClearExploredArea();
    g_last_exploring_unit = -1;
}

}  // namespace vantor
