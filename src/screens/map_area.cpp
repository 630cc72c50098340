/*
 * Works out which tiles lie behind a screen rectangle and paints them. RedrawMapArea fills the
 * ground first and then calls DrawMapArea, which asks MapAreaTileRange for the tile bounds and
 * walks them within one tile pass. A clip or range that comes out empty ends the work early.
 */
#include "screens/map_area.hpp"

#include <algorithm>

#include "base/heartbeat.hpp"
#include "objects/tile_map.hpp"

namespace vantor {

// All four corners are projected, since each may supply a different extreme on the map.
bool MapAreaTileRange(const Rect& clip, const Rect* limit, int* x0, int* y0, int* x1, int* y1) {
    const int corner_x[4] = {clip.x0, clip.x1, clip.x1, clip.x0};
    const int corner_y[4] = {clip.y0, clip.y0, clip.y1, clip.y1};
    int min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    for (int i = 0; i < 4; ++i) {
        int x = corner_x[i];
        int y = corner_y[i];
        ScreenToMap(&x, &y);
        x /= kTileUnits;
        y /= kTileUnits;
        min_x = i == 0 ? x : std::min(min_x, x);
        min_y = i == 0 ? y : std::min(min_y, y);
        max_x = i == 0 ? x : std::max(max_x, x);
        max_y = i == 0 ? y : std::max(max_y, y);
    }
    min_x = std::max(min_x - 1, 0);
    min_y = std::max(min_y - 1, 0);
    max_x = std::min(max_x + 1, kLastDrawnTile);
    max_y = std::min(max_y + 1, kLastDrawnTile);
    if (limit != nullptr) {
        min_x = std::max(min_x, limit->x0 - 1);
        min_y = std::max(min_y, limit->y0 - 1);
        // The limit's x1 is exclusive, so used as an inclusive bound it already adds the extra
        // tile: a limit of 10 to 12 walks tiles 9 to 12.
        max_x = std::min(max_x, int{limit->x1});
        max_y = std::min(max_y, int{limit->y1});
    }
    *x0 = min_x;
    *y0 = min_y;
    *x1 = max_x;
    *y1 = max_y;
    return min_x <= max_x && min_y <= max_y;
}

Rect DrawMapArea(int buffer, const Rect* rect, const Rect* tiles) {
    Rect clip = kMapViewRect;
    if (rect != nullptr) clip = IntersectRect(clip, *rect);
    if (IsRectEmpty(clip)) return EmptyRect();
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!MapAreaTileRange(clip, tiles, &x0, &y0, &x1, &y1)) return EmptyRect();
    TilePass pass;
    if (!BeginTilePass(buffer, clip, &pass)) return EmptyRect();
    for (int y = y0; y <= y1; ++y) {
        for (int x = x1; x >= x0; --x)
            DrawTile(&pass, x, y);
        // Once a row of tiles rather than after every layer: often enough
        // for the pointer and the sound, and cheap at the far zooms.
        Heartbeat("GRID");
    }
    return pass.drawn;
}

int RedrawMapArea(int buffer, const Rect* rect) {
    Rect area = kMapViewRect;
    if (rect != nullptr) area = IntersectRect(area, *rect);
    if (IsRectEmpty(area)) return 0;
    // DrawMapArea lays tiles only, so the fill must come first or it would cover them.
    FillRect(buffer, &area, kMapGroundColour, nullptr);
    DrawMapArea(buffer, &area, nullptr);
    return 0;
}

}  // namespace vantor
