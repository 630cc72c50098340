// The map of a game built by vantor-sim, drawn by the tile renderer from the
// generated data set at every zoom.
#include <gtest/gtest.h>

#include <string>

#include "base/drawing.hpp"
#include "map_game_support.hpp"
#include "screens/map_area.hpp"

namespace vantor {
namespace {

class MapViewTest : public test::MapGameTest {};

TEST_F(MapViewTest, DrawsTheExploredMapAtEveryZoom) {
    ExploreAll(0);
    for (int zoom = kMinZoom; zoom <= kMaxZoom; ++zoom) {
        SetZoom(zoom);
        CentreViewOnTile(128, 128);
        RedrawMapArea(kBackgroundSurface, nullptr);
        int ground = 0;
        for (int y = 0; y < kScreenHeight; y += 4)
            for (int x = 0; x < kScreenWidth; x += 4)
                ground += GetPixel(kBackgroundSurface, x, y) == kMapGroundColour;
        if (zoom > 2) {
            EXPECT_LT(ground, 200) << "zoom " << zoom;
        }
        Shoot(kBackgroundSurface, "zoom" + std::to_string(zoom));
    }
}

}  // namespace
}  // namespace vantor
