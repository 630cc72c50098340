#include "screens/map_view.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>

#include "base/display_objects.hpp"
#include "base/pool.hpp"
#include "objects/map_generation.hpp"
#include "objects/thing_test_support.hpp"
#include "objects/tile_map.hpp"
#include "screens/map_messages.hpp"

namespace vantor {
namespace {

class MapViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AllocateTileMap();
        ResetMapView();
    }
    void TearDown() override {
        ResetMapView();
        FreeTileMap();
    }
    static void SetHeight(int x, int y, int height) {
        GetMapTiles()[y * kMapSide + x].height = static_cast<uint8_t>(height);
    }
};

TEST_F(MapViewTest, ProjectsTileAndHeightSteps) {
    struct Step {
        int zoom, x_dx, x_dy, y_dx, y_dy, rise;
    };
    const Step steps[] = {{8, 128, -64, 128, 64, 64},
                          {7, 64, -32, 64, 32, 32},
                          {5, 16, -8, 16, 8, 8},
                          {2, 2, -1, 2, 1, 1}};
    for (const Step& s : steps) {
        SetZoom(s.zoom);
        SetViewOffset(0, 0);
        int x = 0, y = 0;
        ProjectMapPoint(128, 0, 0, &x, &y);
        EXPECT_EQ(x, s.x_dx);
        EXPECT_EQ(y, s.x_dy);
        ProjectMapPoint(0, 128, 0, &x, &y);
        EXPECT_EQ(x, s.y_dx);
        EXPECT_EQ(y, s.y_dy);
        ProjectMapPoint(0, 0, 128, &x, &y);
        EXPECT_EQ(y, -s.rise);
    }
    // Zoom 1: (1, -0.5) a tile, rounded half away from zero.
    SetZoom(1);
    SetViewOffset(10, 20);
    int x = 0, y = 0;
    ProjectMapPoint(128, 0, 0, &x, &y);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 19);
    ProjectMapPoint(0, 128, 0, &x, &y);
    EXPECT_EQ(y, 21);
    ProjectMapPoint(0, 127, 0, &x, &y);
    EXPECT_EQ(y, 20);
}

TEST_F(MapViewTest, ScreenToMapInvertsMapToScreenOnFlatGround) {
    for (int zoom = kMinZoom; zoom <= kMaxZoom; ++zoom) {
        SetZoom(zoom);
        SetViewOffset(-1000, 300);
        const int g = 1 << (9 - zoom);
        for (int32_t my = 0; my < 32768; my += 1237) {
            for (int32_t mx = 0; mx < 32768; mx += 1111) {
                int sx = mx, sy = my;
                MapToScreen(&sx, &sy);
                int x = sx, y = sy;
                EXPECT_EQ(ScreenToMap(&x, &y), 1) << "one round on flat ground";
                // Back within the pixel it came from...
                EXPECT_NEAR(x, mx, g);
                EXPECT_NEAR(y, my, g);
                // ... and onto the same screen row; at zoom 8 an odd column
                // loses its half pixel to the shift.
                MapToScreen(&x, &y);
                EXPECT_NEAR(x, sx, 1);
                EXPECT_EQ(y, sy);
            }
        }
    }
}

TEST_F(MapViewTest, ZoomKeepsTheGroundPointUnderTheCentre) {
    SetZoom(5);
    CentreViewOnTile(60, 70);
    int32_t before_x = 0, before_y = 0;
    ScreenToMapAtGround(kViewCentreX, kViewCentreY, &before_x, &before_y);
    EXPECT_EQ(SetZoom(8), 1);
    EXPECT_EQ(SetZoom(9), 0);  // already the nearest
    EXPECT_EQ(MapZoomLevel, 8);
    int32_t after_x = 0, after_y = 0;
    ScreenToMapAtGround(kViewCentreX, kViewCentreY, &after_x, &after_y);
    EXPECT_NEAR(after_x, before_x, 2);
    EXPECT_NEAR(after_y, before_y, 2);
    EXPECT_EQ(SetZoom(-4), 1);
    EXPECT_EQ(MapZoomLevel, 1);
    EXPECT_EQ(SetZoom(1), 0);
}

TEST_F(MapViewTest, AScrollOffTheMapIsRefused) {
    SetZoom(8);
    CentreViewOnTile(0, 0);
    const int x = GetViewOffsetX(), y = GetViewOffsetY();
    // Up by two steps: the point under the centre would lie a tile above the
    // map (one step stays on tile 0, as a signed division gives it).
    EXPECT_EQ(ScrollViewBy(0, 256), 1);
    EXPECT_EQ(GetViewOffsetX(), x);
    EXPECT_EQ(GetViewOffsetY(), y);
    EXPECT_EQ(ScrollViewBy(-128, 0), 0);  // right: into the map
    EXPECT_EQ(GetViewOffsetX(), x - 128);
    int16_t cx = 0, cy = 0;
    GetViewCentre(&cx, &cy);
    EXPECT_GE(cx, 0);
    EXPECT_GE(cy, 0);
}

TEST_F(MapViewTest, CentringPutsThePointUnderTheCentre) {
    SetZoom(7);
    CentreViewOn(40 * 128 + 10, 50 * 128 + 10);
    int x = 40 * 128 + 10, y = 50 * 128 + 10;
    MapToScreen(&x, &y);
    EXPECT_EQ(x, kViewCentreX);
    EXPECT_EQ(y, kViewCentreY);
    int tx = kViewCentreX, ty = kViewCentreY;
    ScreenToTile(&tx, &ty);
    EXPECT_EQ(tx, 40);
    EXPECT_EQ(ty, 50);
}

TEST_F(MapViewTest, SpriteLevelsByZoom) {
    struct Row {
        int zoom, unit, building, flag, sequence;
    };
    const Row rows[] = {{8, 0, 0, 0, 0}, {7, 1, 1, 1, 1}, {6, 2, 2, 2, 1},
                        {5, 3, 2, 2, 1}, {4, 3, 2, 2, 1}, {1, 3, 2, 2, 1}};
    for (const Row& r : rows) {
        const SpriteLevels levels = SpriteLevelsForZoom(r.zoom);
        EXPECT_EQ(levels.unit, r.unit) << r.zoom;
        EXPECT_EQ(levels.building, r.building) << r.zoom;
        EXPECT_EQ(levels.flag, r.flag) << r.zoom;
        EXPECT_EQ(levels.sequence, r.sequence) << r.zoom;
    }
}

// Every display object that is not dying hears of a zoom change.
TEST_F(MapViewTest, AZoomChangeTellsEveryObject) {
    PoolInit();
    ASSERT_EQ(ObjectsInit(), 0);
    static int heard = 0;
    heard = 0;
    auto listen = [](DisplayObject* object) {
        for (ObjMsg* msg = object->msg_head; msg != nullptr;) {
            ObjMsg* next = msg->next;
            if (msg->type == kObjMsgZoomChanged) ++heard;
            PoolFree(msg);
            msg = next;
        }
        object->msg_head = object->msg_tail = nullptr;
    };
    CreateObj(listen);
    DisplayObject* dying = CreateObj(listen);
    UpdateObjs();
    DestroyObj(dying);
    SetZoom(3);
    UpdateObjs();
    EXPECT_EQ(heard, 1);
    ObjectsShutdown();
    PoolShutdown();
}

// The heights at a tile's corners, as its own planes give them, are the
// heights of the four tiles that meet there, for every shape the map
// generator's slope step makes from heights a real map can have.
class TerrainHeightTest : public GameDataThingTest {};

TEST_F(TerrainHeightTest, CornersOfEveryShapeMatchTheirTiles) {
    GameData* game = GetGameData();
    ASSERT_NE(game, nullptr);
    std::set<int> shapes;
    for (int h0 = 0; h0 < 3; ++h0)
        for (int h1 = 0; h1 < 4; ++h1)
            for (int h2 = 0; h2 < 4; ++h2)
                for (int h3 = 0; h3 < 4; ++h3) {
                    if (std::abs(h0 - h1) > 1 || std::abs(h0 - h2) > 1 || std::abs(h1 - h3) > 1 ||
                        std::abs(h2 - h3) > 1)
                        continue;
                    ResetMapGeneration();
                    game->ClearMap();
                    game->SetTileHeight(h0, 10, 10);
                    game->SetTileHeight(h1, 11, 10);
                    game->SetTileHeight(h2, 10, 11);
                    game->SetTileHeight(h3, 11, 11);
                    for (int calls = 0; game->ComputeTileSlopes() != 0; ++calls)
                        ASSERT_LT(calls, 10);
                    const int shape = game->GetTileSlope(10, 10);
                    shapes.insert(shape);
                    SCOPED_TRACE(testing::Message()
                                 << "shape " << shape << " heights " << h0 << h1 << h2 << h3);
                    const int corners[4][3] = {
                        {0, 0, h0}, {128, 0, h1}, {0, 128, h2}, {128, 128, h3}};
                    for (const auto& c : corners) {
                        EXPECT_EQ(TerrainHeightOffset(shape, c[0], c[1]), 128 * (c[2] - h0));
                        // The tile's own points next to the corner, and the
                        // corner tile itself.
                        const int32_t inside = GetTerrainHeightAt(10 * 128 + std::min(c[0], 127),
                                                                  10 * 128 + std::min(c[1], 127));
                        EXPECT_NEAR(inside, 128 * c[2], 2);
                        EXPECT_EQ(GetTerrainHeightAt(10 * 128 + c[0], 10 * 128 + c[1]), 128 * c[2]);
                    }
                }
    // Every shape but the edge-on 15 (never made) shows up.
    EXPECT_EQ(shapes.size(), 19u);
    EXPECT_EQ(shapes.count(15), 0u);
}

// A round hill: ScreenToMap finds the ground under every pixel (MapToScreen
// takes it back to that pixel), also where the walk of 41 projections
// stalls on the slopes seen edge-on.
TEST_F(TerrainHeightTest, ScreenToMapFindsTheGroundOnHills) {
    GameData* game = GetGameData();
    ResetMapGeneration();
    game->ClearMap();
    for (int y = 0; y < kMapSide; ++y)
        for (int x = 0; x < kMapSide; ++x)
            game->SetTileHeight(std::max(0, 8 - std::max(std::abs(x - 100), std::abs(y - 100)) / 3),
                                x, y);
    for (int calls = 0; game->ComputeTileSlopes() != 0; ++calls)
        ASSERT_LT(calls, 10);
    for (int zoom = 3; zoom <= kMaxZoom; ++zoom) {
        SetZoom(zoom);
        CentreViewOnTile(100, 100);
        int found = 0, tried = 0;
        for (int sy = 0; sy < 480; sy += 31) {
            for (int sx = 0; sx < 640; sx += 29) {
                int x = sx, y = sy;
                const int rounds = ScreenToMap(&x, &y);
                EXPECT_LE(rounds, kMostScreenToMapRounds);
                MapToScreen(&x, &y);
                ++tried;
                // Where the walk stalls, the halving lands within the
                // rounding of a pixel or two.
                EXPECT_NEAR(y, sy, 2) << sx << "," << sy << " at zoom " << zoom;
                EXPECT_NEAR(x, sx, 1);
                found += y == sy;
            }
        }
        EXPECT_GT(found * 5, tried * 4) << "zoom " << zoom;
    }
    ResetMapView();
}

TEST(TerrainHeight, OffTheMapAndUnknownShapesAreLevel) {
    EXPECT_EQ(GetTerrainHeightAt(-1, 10), 0);
    EXPECT_EQ(TerrainHeightOffset(20, 50, 60), 0);
    EXPECT_EQ(TerrainHeightOffset(31, 50, 60), 0);
    EXPECT_EQ(TerrainHeightOffset(19, 10, 60), 50);
}

}  // namespace
}  // namespace vantor
