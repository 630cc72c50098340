/*
 * Checks the mini-map's projection, image, stepwise rendering and mouse handling on a generated
 * map. The fixture seeds the generator, explores a band for player 2 and installs hooks that
 * answer from g_view and record centring calls there. Images are compared with Expected, which
 * repeats the projection and colour choice in its own arithmetic instead of calling the code under
 * test.
 */
#include "ui/mini_map.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "base/guard.hpp"
#include "base/random.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/map_generation.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_table_test_support.hpp"
#include "rules/game_header.hpp"
#include "ui/ui_test_support.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

// The map view as the test sees it: a zoom, the tile under the screen's
// corner, and the centring calls.
struct FakeView {
    int zoom = 5;
    int corner_x = 100;
    int corner_y = 100;
    std::vector<Point> centred;
};
// Global because the hooks are plain function pointers and have nowhere to carry state. SetUp
// resets it for each test.
FakeView g_view;

int FakeZoom() {
    return g_view.zoom;
}
int FakeScreenToTile(int* x, int* y) {
    *x = g_view.corner_x;
    *y = g_view.corner_y;
    // Zero tells ViewFrame that the tile is valid; another value would give an empty frame.
    return 0;
}
void FakeCentre(int x, int y) {
    g_view.centred.push_back(MakePoint(x, y));
}
const MiniMapViewHooks kFakeHooks = {FakeZoom, FakeScreenToTile, FakeCentre};

// A clock that moves 60 ms on at every reading: a step renders one row.
uint64_t g_slow_nanos = 1;
uint64_t SlowClock() {
    // 60 ms is well over the 10 ms a step may take, so the time check ends each step after its
    // first row.
    g_slow_nanos += 60'000'000;
    return g_slow_nanos;
}

class MiniMapTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        CopyTypeTables(std::filesystem::current_path());
        CreateGameData();
        GameSettings& settings = GetGameSettings();
        settings.game_type = 0;
        settings.sea_seeds = 30;
        settings.land_seeds = 40;
        // A fixed seed gives the generator the same starting point in each test.
        SeedRandom(GetGameRandom(), 1234);
        GetGameData()->ClearMap();
        GetGameData()->StartMapGeneration();
        // The cap keeps the test from hanging if generation does not report its end.
        for (int steps = 0; steps < 100000 && GetGameData()->StepMapGeneration() == 0; ++steps) {
        }
        SetCurrentPlayer(2);
        // Player 2 has explored a band of the map with a few buildings in it;
        // one tile carries a terrain byte a saved game might hold.
        for (int y = 60; y < 140; ++y) {
            // The band's left edge slants: it starts at x = 60 in row 60 and at x = 80 in row 120.
            for (int x = 40 + y / 3; x < 200; ++x)
                GetGameData()->SetTileExplored(2, x, y);
        }
        // Tiles (90, 100) to (109, 100) lie inside the band, which starts at x = 73 in that row,
        // so the buildings are visible to player 2.
        for (int i = 0; i < 20; ++i)
            SetTileOccupied(90 + i, 100);
        // Terrain 200 goes on the explored tile (120, 90). It does not fit in six bits and is read
        // as 200 & 63 = 8.
        GetGameData()->SetTileTerrain(200, 120, 90);
        g_view = FakeView{};
        SetMiniMapViewHooks(&kFakeHooks);
    }
    void TearDown() override {
        // Null brings back the map screen's own hooks, so the fakes do not outlast the test.
        SetMiniMapViewHooks(nullptr);
        UiTest::TearDown();
        DestroyGameData();
        ResetMapGeneration();
        SetCurrentPlayer(kNoCurrentPlayer);
    }

    // The image an independent reading of the map gives.
    static std::vector<uint8_t> Expected(const MiniMapView& view, Point origin) {
        std::vector<uint8_t> image;
        const MapTile* tiles = GetMapTiles();
        for (int y = 0; y < view.ImageHeight(); ++y) {
            for (int x = 0; x < view.ImageWidth(); ++x) {
                // Plain division matches the shifts in MiniMapPixelToTile because x is not
                // negative here.
                const int tx = origin.x + (x + 1) / 2 - y;
                const int ty = origin.y + y + x / 2;
                int index = 0;
                if (tx >= 0 && tx < 256 && ty >= 0 && ty < 256) {
                    const MapTile& t = tiles[ty * 256 + tx];
                    // 4 is player 2's bit, so the result holds for that current player alone.
                    // Literal masks are used so that a changed constant in the code shows up as a
                    // mismatch.
                    if ((t.explored & 4) != 0) index = (t.slope & 0x40) != 0 ? 63 : t.terrain % 64;
                }
                image.push_back(kMiniMapColours[index]);
            }
        }
        return image;
    }
};

TEST_F(MiniMapTest, TheProjectionGoesBothWays) {
    // The range covers odd and even columns, which round differently, and negative tile offsets:
    // pixel (0, 19) is tile offset (-19, 19).
    for (int x = 0; x < 20; ++x) {
        for (int y = 0; y < 20; ++y) {
            const Point t = MiniMapPixelToTile(x, y);
            const Point p = MiniMapTileToPixel(t.x, t.y);
            EXPECT_EQ(p.x, x);
            EXPECT_EQ(p.y, y);
        }
    }
}

TEST_F(MiniMapTest, TheImageEqualsAnIndependentReadingOfTheMap) {
    MiniMapWindow* w = OpenMiniMapWindow(400, 300);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(FindMiniMapWindow(), w);
    MiniMapView* view = w->View();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->ImageWidth(), 128);
    EXPECT_EQ(view->ImageHeight(), 94);
    EXPECT_EQ(view->HelpId(), 329);
    w->SetCentre(110, 95);
    EXPECT_EQ(view->RenderOrigin().x, 126);
    // 110 is even and 95 odd, so the parity term adds 1 and the origin is y = 15.
    EXPECT_EQ(view->RenderOrigin().y, 95 - 81 + 1);
    while (w->Render() != 0) {
    }
    const std::vector<uint8_t> expected = Expected(*view, view->RenderOrigin());
    ASSERT_EQ(std::vector<uint8_t>(view->DisplayBuffer(), view->DisplayBuffer() + expected.size()),
              expected);
    // The image shows buildings, explored land and the unexplored rest.
    int buildings = 0;
    // 52 stands in the colour table at index 63 and nowhere else. From this origin the occupied
    // tiles fall in columns 49 to 68, well inside the image.
    for (uint8_t c : expected)
        buildings += c == 52 ? 1 : 0;
    EXPECT_GT(buildings, 0);
    // The screen shows it, with the frame of the map view at zoom 5.
    Frame();
    EXPECT_EQ(DifferenceFromFullRedraw(), 0u);
    const Rect frame = view->ViewFrame();
    // ViewFrame does not clip its result, so the full table size for zoom 5 is expected wherever
    // the frame lies.
    EXPECT_EQ(RectWidth(frame), 40);
    EXPECT_EQ(RectHeight(frame), 31);
}

TEST_F(MiniMapTest, AHalfRenderedImageIsNeverShown) {
    platform::SetClockSource(SlowClock);
    ResetGameClock();
    MiniMapWindow* w = OpenMiniMapWindow(400, 300);
    MiniMapView* view = w->View();
    w->SetCentre(110, 95);
    while (w->Render() != 0) {
    }
    const std::vector<uint8_t> first(view->DisplayBuffer(), view->DisplayBuffer() + 128 * 94);
    // A different centre makes the new image differ from the first, so a row shown too early would
    // be noticed.
    w->SetCentre(60, 140);
    // The first step of a new image renders one row and shows nothing new.
    EXPECT_EQ(w->Render(), 1);
    EXPECT_EQ(view->RowsDone(), 1);
    int steps = 1;
    while (view->RowsDone() < view->ImageHeight()) {
        // Cleared before each step, so the flag checked after the loop must come from the step
        // that completed the image.
        view->ClearDirty();
        const std::vector<uint8_t> shown(view->DisplayBuffer(), view->DisplayBuffer() + 128 * 94);
        // Compared before the step runs, so the last step, which does replace the image, is not
        // held against the old one.
        ASSERT_EQ(shown, first);
        w->Render();
        ++steps;
    }
    // At one row a step the 94 rows take 94 steps; the loose bound just asks that the work be
    // spread out.
    EXPECT_GT(steps, 10);
    EXPECT_TRUE(view->IsDirty());
    const std::vector<uint8_t> expected = Expected(*view, view->RenderOrigin());
    EXPECT_EQ(std::vector<uint8_t>(view->DisplayBuffer(), view->DisplayBuffer() + expected.size()),
              expected);
}

TEST_F(MiniMapTest, DraggingPausesRenderingAndCentresTheMapView) {
    MiniMapWindow* w = OpenMiniMapWindow(400, 300);
    MiniMapView* view = w->View();
    w->SetCentre(110, 95);
    while (w->Render() != 0) {
    }
    Frame();
    // Leaves an image unfinished so that the pause has something to hold back. ShownOrigin still
    // belongs to the image around (110, 95).
    w->SetCentre(50, 50);
    // The view's pixel (30, 20) lies at screen (402 + 30, 316 + 20).
    Move(432, 336);
    Press(432, 336);
    EXPECT_TRUE(view->IsPaused());
    // Rows remain, yet a paused step reports 0 and renders nothing.
    EXPECT_EQ(w->Render(), 0);
    EXPECT_EQ(view->RowsDone(), 0);
    Mouse(kMouseEventMove, 440, 336, 1);
    // One call from the press and one from the move with the button held.
    ASSERT_EQ(g_view.centred.size(), 2u);
    const Point t = MiniMapPixelToTile(30, 20);
    // Pixel (30, 20) is offset (-5, 35); with shown origin (126, 15) the expected tile is (121,
    // 50).
    EXPECT_EQ(g_view.centred[0].x, t.x + view->ShownOrigin().x);
    EXPECT_EQ(g_view.centred[0].y, t.y + view->ShownOrigin().y);
    Release(440, 336);
    // The release centres once more, and since the button is no longer held it also ends the
    // pause.
    EXPECT_EQ(g_view.centred.size(), 3u);
    EXPECT_FALSE(view->IsPaused());
    EXPECT_EQ(w->Render(), 1);
    // A press released outside every window does not keep it paused.
    Press(432, 336);
    Mouse(kMouseEventMove, 100, 100, 1);
    Release(100, 100);
    // The step itself compares the capture with the view, so it must run before the pause is
    // checked.
    w->Render();
    EXPECT_FALSE(view->IsPaused());
}

TEST_F(MiniMapTest, NoFrameIsDrawnBelowZoomFour) {
    MiniMapWindow* w = OpenMiniMapWindow(400, 300);
    g_view.zoom = 3;
    EXPECT_TRUE(IsRectEmpty(w->View()->ViewFrame()));
    g_view.zoom = 4;
    // No image is needed for this: the origin moves the frame, but its size comes from the zoom.
    EXPECT_EQ(RectWidth(w->View()->ViewFrame()), 80);
}

TEST_F(MiniMapTest, TilesOffTheMapOrUnexploredTakeColourZeroAndAnyTerrainByteIsSafe) {
    EXPECT_EQ(MiniMapTileColour(-1, 5), kMiniMapColours[0]);
    EXPECT_EQ(MiniMapTileColour(5, 256), kMiniMapColours[0]);
    // On the map but outside the explored band, unlike the two calls above, which fail the bounds
    // test.
    EXPECT_EQ(MiniMapTileColour(10, 10), kMiniMapColours[0]);
    EXPECT_EQ(MiniMapTileColour(120, 90), kMiniMapColours[200 & 63]);
    EXPECT_EQ(MiniMapTileColour(95, 100), 52);
}

TEST_F(MiniMapTest, AViewWithoutAreaHasNoBuffersAndOnlyCounts) {
    // The left and right edges are equal, so the width is 0 and the area is 0 despite the height
    // of 35.
    MiniMapView* view = NewMiniMapView(nullptr, MakeRect(5, 5, 5, 40));
    EXPECT_EQ(view->DisplayBuffer(), nullptr);
    // The counter is global, so the test compares it with its value just before the call.
    const uint32_t before = AnomalyCount;
    view->SetCentre(10, 10);
    EXPECT_EQ(AnomalyCount, before + 1);
    EXPECT_EQ(view->RenderStep(), 0);
    // The view was created without a parent, so the test deletes it itself.
    DeleteElement(view);
}

}  // namespace
}  // namespace vantor
