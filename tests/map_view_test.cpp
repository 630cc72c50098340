// The map of a game built by vantor-sim, drawn by the tile renderer from the
// generated data set at every zoom: inside every block of 3 x 3 explored,
// level tiles of one terrain the colours are that terrain's texture's in
// "STexture.LBM", and the tiles far from explored land stay colour 239.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "base/drawing.hpp"
#include "base/shading.hpp"
#include "map_game_support.hpp"
#include "screens/map_area.hpp"
#include "screens/tile_renderer.hpp"

namespace vantor {
namespace {

class MapViewTest : public test::MapGameTest {
  protected:
    // Explores round patches of the map for player 0.
    static void ExplorePatches() {
        MapTile* tiles = GetMapTiles();
        const int centres[][2] = {{128, 128}, {100, 140}, {150, 110}, {60, 60}, {190, 200}};
        for (const auto& c : centres)
            for (int y = c[1] - 14; y <= c[1] + 14; ++y)
                for (int x = c[0] - 14; x <= c[0] + 14; ++x)
                    if ((x - c[0]) * (x - c[0]) + (y - c[1]) * (y - c[1]) <= 14 * 14)
                        tiles[y * 256 + x].explored |= 1;
    }
    static bool Explored(int x, int y) {
        return x >= 0 && y >= 0 && x < 256 && y < 256 &&
               (GetMapTiles()[y * 256 + x].explored & 1) != 0;
    }
};

TEST_F(MapViewTest, TerrainShowsItsTextureAndTheUnknownStaysDark) {
    ExplorePatches();
    // The colours of each texture, as the renderer took them from the
    // texture picture.
    std::array<std::set<uint8_t>, 16> colours;
    for (int t = 0; t < 16; ++t)
        for (int i = 0; i < 64 * 64; ++i)
            colours[static_cast<size_t>(t)].insert(GetTerrainTexture(t)[i]);
    const MapTile* tiles = GetMapTiles();
    for (int zoom = 2; zoom <= kMaxZoom; ++zoom) {
        SetZoom(zoom);
        CentreViewOnTile(128, 128);
        RedrawMapArea(kBackgroundSurface, nullptr);
        Shoot(kBackgroundSurface, "terrain" + std::to_string(zoom));
        const int half = 1 << (zoom - 1);  // a tile's half width in pixels
        const int step = std::max(1, half / 4);
        int checked = 0, dark = 0;
        for (int y = 5; y < 251; ++y) {
            for (int x = 5; x < 251; ++x) {
                int sx = x * 128 + 64, sy = y * 128 + 64;
                MapToScreen(&sx, &sy);
                if (sx < 8 || sy < 8 || sx >= 632 || sy >= 472) continue;
                const MapTile& own = tiles[y * 256 + x];
                bool block = true, near_explored = false;
                for (int j = -2; j <= 2; ++j)
                    for (int i = -2; i <= 2; ++i) {
                        near_explored = near_explored || Explored(x + i, y + j);
                        if (std::abs(i) > 1 || std::abs(j) > 1) continue;
                        const MapTile& t = tiles[(y + j) * 256 + x + i];
                        block = block && Explored(x + i, y + j) && (t.slope & 31) == 0 &&
                                t.terrain == own.terrain && t.height == own.height;
                    }
                if (!near_explored) {
                    EXPECT_EQ(GetPixel(kBackgroundSurface, sx, sy), kMapGroundColour)
                        << "zoom " << zoom << " tile " << x << "," << y;
                    ++dark;
                }
                if (!block) continue;
                // A raised forest stands higher on the screen.
                const int texture = TerrainTexture(own.terrain);
                if (IsRaisedTexture(texture)) sy -= RaiseForZoom(zoom);
                const std::set<uint8_t>& allowed = colours[static_cast<size_t>(texture)];
                for (const auto& d : {std::array<int, 2>{0, 0},
                                      {step, 0},
                                      {-step, 0},
                                      {0, step / 2},
                                      {0, -step / 2}}) {
                    const int c = GetPixel(kBackgroundSurface, sx + d[0], sy + d[1]);
                    EXPECT_EQ(allowed.count(static_cast<uint8_t>(c)), 1u)
                        << "zoom " << zoom << " tile " << x << "," << y << " colour " << c;
                }
                ++checked;
            }
        }
        EXPECT_GT(checked, 0) << "zoom " << zoom;
        if (zoom <= 5) {
            EXPECT_GT(dark, 0) << "zoom " << zoom;
        }
    }
}

TEST_F(MapViewTest, DrawsTheWholeExploredMapAtZoomOne) {
    ExploreAll(0);
    SetZoom(1);
    CentreViewOnTile(128, 128);
    RedrawMapArea(kBackgroundSurface, nullptr);
    Shoot(kBackgroundSurface, "zoom1");
    // The map's diamond, 512 x 256 pixels around the centre, is drawn; the
    // corners of the screen lie outside it.
    int drawn = 0;
    for (int y = 120; y < 360; y += 4)
        for (int x = 100; x < 540; x += 4) {
            const int dx = std::abs(x - 320), dy = std::abs(y - 240);
            if (dx * 128 + dy * 256 > 250 * 256) continue;
            drawn += GetPixel(kBackgroundSurface, x, y) != kMapGroundColour;
        }
    EXPECT_GT(drawn, 3000);
    EXPECT_EQ(GetPixel(kBackgroundSurface, 5, 5), kMapGroundColour);
}

}  // namespace
}  // namespace vantor
