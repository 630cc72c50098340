#include "screens/map_view.hpp"

#include <algorithm>
#include <cstdlib>

#include "base/display_objects.hpp"
#include "base/redraw.hpp"
#include "objects/tile_map.hpp"
#include "screens/map_animations.hpp"
#include "screens/map_messages.hpp"
#include "screens/map_tiles.hpp"

namespace vantor {

int32_t MapZoomLevel = kNoZoom;

namespace {

constexpr int32_t kMapExtent = kMapSide * kTileUnits;
// The highest terrain: a height byte of 255 and a plane rising two steps.
constexpr int32_t kMaxTerrainHeight = 257 * kTileUnits;

struct ViewState {
    int offset_x = 0;
    int offset_y = 0;
    ViewFollower follower = nullptr;
};

ViewState g_view;

// The zoom the arithmetic uses: an unset zoom projects as zoom 1.
int EffectiveZoom() {
    return std::clamp(MapZoomLevel, kMinZoom, kMaxZoom);
}

// The points (gx - t, gy + t) at height 2t lie on one line of sight: they
// project onto the screen point whose ground point is (gx, gy). Along it the
// terrain height less 2t never grows with t (a tile's planes rise at most 2
// map units for each unit of t), so the ground is the last t at which the
// terrain is not below the line, found by halving.
void FindGroundOnLineOfSight(int32_t gx, int32_t gy, int32_t* mx, int32_t* my) {
    auto above_ground = [gx, gy](int32_t t) { return GetTerrainHeightAt(gx - t, gy + t) >= 2 * t; };
    int32_t low = 0;                           // at or below the ground
    int32_t high = kMaxTerrainHeight / 2 + 1;  // above every hill
    if (!above_ground(low)) high = low;
    while (high - low > 1) {
        const int32_t mid = low + (high - low) / 2;
        if (above_ground(mid)) {
            low = mid;
        } else {
            high = mid;
        }
    }
    *mx = gx - low;
    *my = gy + low;
}

// c / 2^shift rounded half away from zero.
int RoundedShift(int32_t c, int shift) {
    const int32_t half = (1 << shift) >> 1;
    return c >= 0 ? (c + half) >> shift : -((-c + half) >> shift);
}

}  // namespace

int GetViewOffsetX() {
    return g_view.offset_x;
}

int GetViewOffsetY() {
    return g_view.offset_y;
}

void ProjectMapPoint(int32_t x, int32_t y, int32_t z, int* sx, int* sy) {
    const int shift = 9 - EffectiveZoom();
    *sx = RoundedShift(2 * x + 2 * y, shift) + g_view.offset_x;
    *sy = RoundedShift(-x + y - z, shift) + g_view.offset_y;
}

int MapToScreen(int* x, int* y) {
    ProjectMapPoint(*x, *y, GetTerrainHeightAt(*x, *y), x, y);
    return 0;
}

void ScreenToMapAtGround(int sx, int sy, int32_t* mx, int32_t* my) {
    const int shift = 8 - EffectiveZoom();
    const int32_t a = static_cast<int32_t>(sx - g_view.offset_x) * (1 << shift);
    const int32_t b = static_cast<int32_t>(sy - g_view.offset_y) * (1 << shift) * 2;
    *mx = (a - b) >> 1;
    *my = (a + b) >> 1;
}

int ScreenToMap(int* x, int* y) {
    int32_t mx = 0;
    int32_t my = 0;
    ScreenToMapAtGround(*x, *y, &mx, &my);
    const int32_t ground_x = mx;
    const int32_t ground_y = my;
    const int target_y = *y;
    int32_t d = 0;
    int rounds = 0;
    for (;;) {
        // Walk along the line of sight: up the screen is toward +y, -x.
        if (d > 0) d *= 4;
        mx -= d;
        my += d;
        int px = mx;
        int py = my;
        MapToScreen(&px, &py);
        ++rounds;
        d = target_y - py;
        if (d == 0 || rounds >= kMostScreenToMapRounds) break;
    }
    // The walk stalls where the line of sight runs along a slope seen
    // edge-on; the ground is then found by halving along the line of sight.
    if (d != 0) FindGroundOnLineOfSight(ground_x, ground_y, &mx, &my);
    *x = mx;
    *y = my;
    return rounds;
}

int ScreenToTile(int* x, int* y) {
    ScreenToMap(x, y);
    *x /= kTileUnits;
    *y /= kTileUnits;
    return 0;
}

int32_t TerrainHeightOffset(int shape, int fx, int fy) {
    switch (shape) {
        case 0:
            return 0;
        case 1:
            return std::max(-fx - fy, -128);
        case 2:
            return std::max(fx - fy, 0);
        case 3:
            return -fy;
        case 4:
            return std::max(fy - fx, 0);
        case 5:
            return -fx;
        case 6:
            // A ridge from (128, 0) to (0, 128), back down to the far corner.
            return fx + fy < 128 ? fx + fy : 256 - (fx + fy);
        case 7:
            return std::min(128 - fx - fy, 0);
        case 8:
            return std::max(fx + fy - 128, 0);
        case 9:
            return -std::abs(fx - fy);
        case 10:
            return fx;
        case 11:
            return std::min(fx - fy, 0);
        case 12:
            return fy;
        case 13:
            return std::min(fy - fx, 0);
        case 14:
            return std::min(fx + fy, 128);
        case 15:
        case 19:
            return fy - fx;
        case 16:
            return fx + fy;
        case 17:
            return fx - fy;
        case 18:
            return -fx - fy;
        default:
            return 0;
    }
}

int32_t GetTerrainHeightAt(int32_t x, int32_t y) {
    const MapTile* tiles = GetMapTiles();
    if (tiles == nullptr || x < 0 || y < 0 || x >= kMapExtent || y >= kMapExtent) return 0;
    const MapTile& tile = tiles[(y / kTileUnits) * kMapSide + x / kTileUnits];
    return kTileUnits * tile.height + TerrainHeightOffset(tile.slope & kTileSlopeMask,
                                                          x & (kTileUnits - 1),
                                                          y & (kTileUnits - 1));
}

int SetZoom(int zoom) {
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (zoom == MapZoomLevel) return 0;
    int32_t cx = 0;
    int32_t cy = 0;
    const bool had_zoom = MapZoomLevel != kNoZoom;
    if (had_zoom) ScreenToMapAtGround(kViewCentreX, kViewCentreY, &cx, &cy);
    MapZoomLevel = zoom;
    LoadZoomBlockForZoom(zoom);
    g_view.offset_x = 0;
    g_view.offset_y = 0;
    int px = 0;
    int py = 0;
    ProjectMapPoint(cx, cy, 0, &px, &py);
    g_view.offset_x = kViewCentreX - px;
    g_view.offset_y = kViewCentreY - py;
    RecentreMiniMap();
    RedrawAll();
    for (DisplayObject* object = ActiveObjs(); object != nullptr; object = object->next_active) {
        if (object->in_use && !object->dying) PostObjMsg(object, kObjMsgZoomChanged, 0);
    }
    return 1;
}

int ScrollViewBy(int dx, int dy) {
    g_view.offset_x += dx;
    g_view.offset_y += dy;
    int x = kViewCentreX;
    int y = kViewCentreY;
    ScreenToTile(&x, &y);
    if (x < 0 || y < 0 || x >= kMapSide || y >= kMapSide) {
        g_view.offset_x -= dx;
        g_view.offset_y -= dy;
        return 1;
    }
    ScrollView(dx, dy);
    RecentreMiniMap();
    return 0;
}

void SetViewOffset(int x, int y) {
    g_view.offset_x = x;
    g_view.offset_y = y;
    RecentreMiniMap();
    RedrawAll();
}

void CentreViewOn(int32_t map_x, int32_t map_y) {
    int px = 0;
    int py = 0;
    ProjectMapPoint(map_x, map_y, GetTerrainHeightAt(map_x, map_y), &px, &py);
    // ProjectMapPoint adds the offset; the point at offset zero is
    // px - offset.
    ScrollViewBy(kViewCentreX - px, kViewCentreY - py);
}

void CentreViewOnTile(int tile_x, int tile_y) {
    CentreViewOn(tile_x * kTileUnits + kTileUnits / 2, tile_y * kTileUnits + kTileUnits / 2);
}

void GetViewCentre(int16_t* x, int16_t* y) {
    int mx = kViewCentreX;
    int my = kViewCentreY;
    ScreenToMap(&mx, &my);
    if (x != nullptr) *x = static_cast<int16_t>(std::clamp(mx, -32768, 32767));
    if (y != nullptr) *y = static_cast<int16_t>(std::clamp(my, -32768, 32767));
}

void ResetMapView() {
    MapZoomLevel = kNoZoom;
    g_view.offset_x = 0;
    g_view.offset_y = 0;
}

SpriteLevels SpriteLevelsForZoom(int zoom) {
    SpriteLevels levels;
    levels.unit = std::min(kMaxZoom - std::clamp(zoom, kMinZoom, kMaxZoom), 3);
    levels.building = std::min(2, levels.unit);
    levels.flag = std::min(2, levels.unit);
    levels.sequence = std::min(1, levels.unit);
    return levels;
}

SpriteLevels GetSpriteLevels() {
    return SpriteLevelsForZoom(EffectiveZoom());
}

void SetViewFollower(ViewFollower follower) {
    g_view.follower = follower;
}

void RecentreMiniMap() {
    if (g_view.follower == nullptr) return;
    int16_t x = 0;
    int16_t y = 0;
    GetViewCentre(&x, &y);
    int32_t tx = x;
    int32_t ty = y;
    // Signed division toward zero, as the model's MapToTile.
    g_view.follower(tx / kTileUnits, ty / kTileUnits);
}

void StartMapRenderer() {
    MapTilesInit();
}

void StopMapRenderer() {
    ReleaseZoomBlock();
    MapTilesShutdown();
}

}  // namespace vantor
