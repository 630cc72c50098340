// Placeholder until the tile renderer is built: the map view is the whole
// screen and shows no tiles, and a map position is its own screen position.
#include "screens/map_area.hpp"

#include <algorithm>
#include <cstdint>

#include "base/guard.hpp"

namespace vantor {

int MapToScreen(int*, int*) {
    return 0;
}

Rect DrawMapArea(int, const Rect*, const Rect*) {
    return EmptyRect();
}

int RedrawMapArea(int buffer, const Rect* rect) {
    Rect area = *GetScreenRect();
    if (rect != nullptr) {
        area = IntersectRect(area, *rect);
    }
    if (IsRectEmpty(area)) {
        return 0;
    }
    FillRect(buffer, &area, kMapGroundColour, nullptr);
    DrawMapArea(buffer, &area, nullptr);
    return 0;
}

}  // namespace vantor
