// "MAPTILES.DAT" comes from the data set: any file must be refused with a
// reason or, once accepted, draw every shape at any zoom into a surface
// without writing outside it. The first byte picks the zoom and the view
// offset; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/drawing.hpp"
#include "objects/current_player.hpp"
#include "objects/tile_map.hpp"
#include "screens/map_area.hpp"
#include "screens/map_tiles.hpp"
#include "screens/map_view.hpp"

namespace {

using namespace vantor;

constexpr Rect kExtent{200, 150, 264, 198};
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr size_t kGuard = 256;
constexpr uint8_t kGuardByte = 0xA5;

std::vector<uint8_t> surface(kGuard + kWidth * kHeight + kGuard, kGuardByte);

void SetUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    *GetDrawBuffer(kBackgroundSurface) =
        DrawBuffer{surface.data() + kGuard, kExtent, kHeight, kWidth, kWidth};
    AllocateTileMap();
    MapTile* tiles = GetMapTiles();
    // Every slope byte, 0..31, on explored tiles around the middle of the map.
    for (int y = 120; y < 136; ++y)
        for (int x = 120; x < 136; ++x) {
            MapTile& t = tiles[y * kMapSide + x];
            t.terrain = static_cast<uint8_t>((x * 7 + y * 3) % 56);
            t.slope = static_cast<uint8_t>((x + 16 * y) & 31);
            t.height = static_cast<uint8_t>((x + y) % 5);
            t.explored = (x + y) % 7 == 0 ? 0 : 1;
        }
    SetCurrentPlayer(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    if (size < 1) return 0;
    TileShapes shapes;
    if (!ParseMapTiles(data + 1, size - 1, &shapes).empty()) return 0;
    InstallTileShapes(std::move(shapes));
    ResetMapView();
    SetZoom(1 + data[0] % 8);
    CentreViewOnTile(128, 128);
    SetViewOffset(GetViewOffsetX() + (data[0] >> 3) - 16, GetViewOffsetY());
    DrawMapArea(kBackgroundSurface, nullptr, nullptr);
    for (size_t i = 0; i < kGuard; ++i) {
        if (surface[i] != kGuardByte || surface[surface.size() - 1 - i] != kGuardByte) std::abort();
    }
    return 0;
}
