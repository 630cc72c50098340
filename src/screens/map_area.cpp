// Placeholder until the tile renderer is built: the map view is the whole
// screen and shows no tiles, and a map position is its own screen position.
// The texture square is complete.
#include "screens/map_area.hpp"

#include <algorithm>
#include <cstdint>

#include "base/guard.hpp"
#include "screens/tile_renderer.hpp"

namespace vantor {

namespace {

int16_t Clamp16(int v) {
    return static_cast<int16_t>(std::clamp(v, int{INT16_MIN}, int{INT16_MAX}));
}

}  // namespace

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

int DrawTextureSquare(int buffer, int texture, int x, int y, const Rect* clip) {
    LastDrawRect = EmptyRect();
    if (clip != nullptr) {
        CountAnomaly();
        return 0;
    }
    const uint8_t* texels = GetTerrainTexture(texture);
    for (int row = 0; row < kTerrainTextureSize; ++row) {
        for (int column = 0; column < kTerrainTextureSize; ++column) {
            PutPixel(buffer, x + column, y + row, texels[row * kTerrainTextureSize + column]);
        }
    }
    LastDrawRect = Rect{Clamp16(x), Clamp16(y), Clamp16(x + kTerrainTextureSize),
                        Clamp16(y + kTerrainTextureSize)};
    return 0;
}

}  // namespace vantor
