// The map's sprites from the data set on a game built by vantor-sim: the
// zoom block loads within the sprite heap, and units, ships, buildings,
// flags and villages draw at every zoom. With VANTOR_SHOT_DIR set the views
// are saved there as screenshots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/display_objects.hpp"
#include "base/frame_hooks.hpp"
#include "base/options.hpp"
#include "base/redraw.hpp"
#include "base/sprite_bank.hpp"
#include "map_game_support.hpp"
#include "objects/building.hpp"
#include "objects/display_flags.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "rules/game_header.hpp"
#include "screens/map_animations.hpp"
#include "screens/map_area.hpp"
#include "screens/map_display.hpp"
#include "screens/map_frame_hooks.hpp"
#include "screens/map_objects.hpp"

namespace vantor {
namespace {

// Builds on the loaded game of the base fixture: Place and its callers put things straight into
// the model, and Frames then steps the display by hand, so a test decides how many frames pass
// between a change and its check.
class MapArtTest : public test::MapGameTest {
  protected:
    void SetUp() override {
        test::MapGameTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the lines below would run on a game that never loaded.
        if (HasFatalFailure()) return;
        SetFrameHooks(&hooks_);
        ExploreAll(0);
    }
    void TearDown() override {
        // The display is left and its objects updated while the hooks and the engine are still up.
        // The hooks are cleared before the base shuts down, since hooks_ dies with the fixture.
        LeaveMapDisplay();
        UpdateObjs();
        SetFrameHooks(nullptr);
        test::MapGameTest::TearDown();
    }

    template <class T>
    T* Place(uint8_t kind, int owner, int32_t x, int32_t y) {
        T* thing = NewThing<T>();
        thing->owner = static_cast<uint8_t>(owner);
        // Map units go in the upper 16 bits, so x and y must stay below 32768: tile 255 at 128
        // units a tile is 32640 and still fits.
        thing->x = x << 16;
        thing->y = y << 16;
        // Owners from 7 up, such as the natives here, take their id from player 0's, while the
        // owner field keeps the real value.
        RegisterThing(thing, NewThingId(owner < 7 ? owner : 0), kind);
        return thing;
    }
    Unit* PlaceUnit(int unit_class, int level, int owner, int32_t x, int32_t y, int heading) {
        Unit* unit = Place<Unit>(kKindUnit, owner, x, y);
        unit->unitClass = static_cast<uint8_t>(unit_class);
        unit->level = static_cast<uint8_t>(level);
        unit->heading = static_cast<uint8_t>(heading);
        unit->movesLeft = 1000;
        return unit;
    }
    void PlaceBuilding(int type, int level, int owner, int tx, int ty) {
        Building* b = Place<Building>(kKindBuilding, owner, tx * 128, ty * 128);
        b->buildingType = static_cast<uint8_t>(type);
        b->level = static_cast<uint8_t>(level);
    }
    // Finds a dry flat square of side tiles, its corner in (tx, ty).
    static bool FindLand(int side, int* tx, int* ty) {
        const MapTile* tiles = GetMapTiles();
        // The margin leaves room beyond the square: with side 4 the corner is at most 225, so the
        // test's levelling up to corner + 10 ends at 235, inside the 256-tile row.
        for (int y = 20; y < 230 - side; ++y)
            for (int x = 20; x < 230 - side; ++x) {
                bool ok = true;
                for (int j = 0; j < side && ok; ++j)
                    for (int i = 0; i < side && ok; ++i) {
                        const MapTile& t = tiles[(y + j) * 256 + x + i];
                        // Only the low three bits of terrain and the low five of slope count here;
                        // other bits may be set on a tile that passes.
                        ok = (t.terrain & 7) == kTerrainLand && (t.slope & 31) == 0;
                    }
                if (ok) {
                    *tx = x;
                    *ty = y;
                    return true;
                }
            }
        // On failure tx and ty keep the caller's values.
        return false;
    }
    // Runs frames of the map display and draws them onto the screen.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            StepMapBlink();
            // Objects must exist before they are updated, and the sort comes after the updates so
            // that the redraw uses this frame's order.
            CreateMissingUnitObjects();
            UpdateMapObjects();
            UpdateObjs();
            SortObjs();
            RedrawFrame();
        }
    }

    MapViewFrameHooks hooks_;
};

TEST_F(MapArtTest, TheZoomBlockLoadsWithinTheHeapAndEverythingDraws) {
    int tx = 0, ty = 0;
    ASSERT_TRUE(FindLand(4, &tx, &ty));
    // A level stretch of meadow for the colony.
    MapTile* tiles = GetMapTiles();
    // Read before the loop, which overwrites this tile too. FindLand vouches for 4 by 4 tiles
    // only; the loop levels 12 by 12.
    const int height = tiles[ty * 256 + tx].height;
    for (int y = ty - 1; y < ty + 11; ++y)
        for (int x = tx - 1; x < tx + 11; ++x) {
            MapTile& t = tiles[y * 256 + x];
            t.terrain = 12;
            t.height = static_cast<uint8_t>(height);
            t.slope = 0;
        }
    // A colony of every building type of the nations, and one of the natives.
    const int types[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11};
    int n = 0;
    for (int type : types) {
        // Four to a row, two tiles apart, with levels cycling 1 to 4: n = 5 puts type 6 at level 2
        // on (tx + 2, ty + 2).
        PlaceBuilding(type, 1 + n % 4, 0, tx + 2 * (n % 4), ty + 2 * (n / 4));
        ++n;
    }
    for (int level = 1; level <= 4; ++level)
        PlaceBuilding(0, level, 1, tx + 2 * level - 2, ty + 7);
    PlaceBuilding(7, 4, 1, tx + 8, ty + 6);
    GetGameVariables().flagIndex[1] = 2;
    const int32_t cx = (tx + 4) * 128, cy = (ty + 4) * 128;
    // Odd classes go to player 1 and even ones to player 0, each turned 32 further than the last.
    for (int c = 1; c <= 6; ++c)
        PlaceUnit(c, 2, c % 2, cx + 60 * c - 200, cy + 40, 32 * c);
    PlaceUnit(3, 1, kOwnerNatives, cx - 100, cy + 150, 0x99);
    PlaceUnit(6, 1, kOwnerNatives, cx, cy + 150, 0x99);

    SetOption(kOptAnimations, 1);
    EnterMapDisplay();
    BuildingDisplayFlag = 1;
    // Taken after EnterMapDisplay, so the difference covers only what the change to zoom 8 loads.
    const size_t heap_before = SpriteHeapUsed();
    SetZoom(8);
    const size_t heap = SpriteHeapUsed() - heap_before;
    EXPECT_GT(heap, 500000u);
    EXPECT_LT(heap, 3600000u);
    EXPECT_EQ(AreAnimationsLoaded(), 1);
    for (int zoom : {8, 7, 6, 5, 4, 3}) {
        SetZoom(zoom);
        CentreViewOn(cx, cy);
        RedrawAll();
        Frames(3);
        int units = 0, drawn = 0;
        for (DisplayObject* o = ActiveObjs(); o != nullptr; o = o->next_active) {
            if (o->kind != kUnitObj && o->kind != kBuildingObj) continue;
            ++units;
            // An object counts as drawn once its drawn rectangle is not empty; units counts
            // buildings as well.
            drawn += !IsRectEmpty(o->drawn_rect);
        }
        EXPECT_GT(units, 10);
        EXPECT_GT(drawn, zoom > 3 ? 10 : 5) << "zoom " << zoom;
        Shoot(-1, "art" + std::to_string(zoom));
    }
    // The natives' villages of the new game.
    const ThingListEntry* list = GetThingList();
    for (int i = 0; i < GetThingCount(); ++i) {
        Thing* thing = list[i].thing;
        if (list[i].id == kThingHole || thing == nullptr || thing->kind != kKindBuilding ||
            thing->owner != kOwnerNatives)
            continue;
        SetZoom(7);
        // One tile is 128 units, so the view centres a tile right of and below the building's own
        // position.
        CentreViewOn(thing->MapX() + 128, thing->MapY() + 128);
        RedrawAll();
        Frames(2);
        Shoot(-1, "village");
        break;
    }
    SetOption(kOptAnimations, 0);
}

}  // namespace
}  // namespace vantor
