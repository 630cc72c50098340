/*
 * Drives the map screen with made-up mouse and key events and checks what they leave behind in
 * selection, unit destinations, zoom, view offset, windows and the anomaly counter. The screen,
 * view, object and game state is global, so the fixture sets it up before each test and takes it
 * down in reverse. Tests place units on the map and, where a click must hit one, give it a display
 * object at its current screen point. A second fixture runs the same set-up with a finished game
 * on top, to see which keys a review still accepts.
 */
#include "screens/map_screen.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/display_objects.hpp"
#include "base/guard.hpp"
#include "base/options.hpp"
#include "base/pool.hpp"
#include "gameflow/screen_states.hpp"
#include "gameflow/setup_screens.hpp"
#include "objects/game_data.hpp"
#include "objects/tile_map.hpp"
#include "screens/game_menu.hpp"
#include "screens/map_objects.hpp"
#include "screens/map_screen_internal.hpp"
#include "screens/map_view.hpp"
#include "screens/screens_test_support.hpp"
#include "screens/thing_dialog.hpp"
#include "session/setup_record.hpp"
#include "session/unit_orders.hpp"
#include "ui/button.hpp"
#include "ui/tree_view.hpp"

namespace vantor {
namespace {

// Modifier bits for the last argument of MapMouseEvent and MapKeyHook.
constexpr int kShift = 0x02;
constexpr int kCtrl = 0x04;

// An update routine that does nothing, so a shown unit's object stays exactly where the test puts
// it.
void IgnoreUpdate(DisplayObject*) {}

class MapScreenTest : public ScreensGameTest {
  protected:
    void SetUp() override {
        // The base fixture, the pool and the object system come up first, because the steps below
        // them and every unit and display object need them. If ObjectsInit fails, the ASSERT ends
        // the set-up and gtest skips the test body, but TearDown still runs.
        ScreensGameTest::SetUp();
        PoolInit();
        ASSERT_EQ(ObjectsInit(), 0);
        ResetMapView();
        ResetMapObjects();
        ResetMapScreenState();
        SetCurrentPlayer(0);
        GetGameData()->ClearMap();
        // Player 0 has explored tiles 0 to 59 both ways, no further. The drag test counts on that
        // when it uses tile 70 as unexplored land.
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                GetGameData()->SetTileExplored(0, x, y);
        // Level 8 is the nearest zoom. Most tests put their units around tile (30, 30), so their
        // screen points fall near the middle of the view.
        SetZoom(8);
        CentreViewOnTile(30, 30);
        // Empty routines stand in for the start and map states, so a change to either one during a
        // test runs no real screen code.
        SetScreenStateRoutines(kStateStart, {[](int) {}, [] {}});
        SetScreenStateRoutines(kStateMap, {[](int) {}, [] {}});
        SetCurrentGame(nullptr);
    }
    void TearDown() override {
        // The current game is a bare pointer, and in the review tests it points into the fixture
        // itself. It has to be cleared here, before the fixture is destroyed.
        SetCurrentGame(nullptr);
        ResetScreenStateRoutines();
        ResetMapScreenState();
        ResetMapObjects();
        ResetMapView();
        ObjectsShutdown();
        PoolShutdown();
        ScreensGameTest::TearDown();
    }

    Unit* MakeUnit(int owner, int tile_x, int tile_y, int unit_class = 1, int moves = 100) {
        auto* unit = Make<Unit>(kKindUnit, static_cast<uint8_t>(owner));
        // Positions are 16.16 fixed point with 128 map units to a tile. Tile 30 gives 30 * 128 +
        // 64 = 3904, the tile's centre, moved into the upper 16 bits.
        unit->x = (tile_x * 128 + 64) << 16;
        unit->y = (tile_y * 128 + 64) << 16;
        unit->unitClass = static_cast<uint8_t>(unit_class);
        unit->movesLeft = moves;
        return unit;
    }

    // A unit object that does nothing by itself, covering a box around the
    // unit's screen point.
    DisplayObject* ShowUnit(Unit* unit, int half = 6) {
        DisplayObject* object = CreateObj(IgnoreUpdate);
        EXPECT_NE(object, nullptr);
        object->kind = kUnitObj;
        // The object carries the unit's id, which GetObjThingId reads back when a pick is checked.
        object->user_value = unit->GetId();
        object->user_value_kind = kUserValueThingId;
        // The position is in screen pixels and is worked out once. After a change of zoom or view
        // the object has to be moved by hand, as the drag test does.
        object->screen_anchored = 1;
        const Point p = ScreenPoint(unit);
        object->x = p.x;
        object->y = p.y;
        // The box is relative to the object's position; the default half of 6 reaches 6 pixels to
        // each side of the unit's point.
        const Rect box{static_cast<int16_t>(-half), static_cast<int16_t>(-half),
                       static_cast<int16_t>(half), static_cast<int16_t>(half)};
        AddObjCmd(object, NewBoxCmd(239, &box, 0x41));
        // The tests run no frame between showing a unit and clicking on it, so the active list is
        // brought up to date here.
        RebuildActiveList();
        return object;
    }

    // MapToScreen converts in place: x and y go in as map units and come out as pixels. The result
    // holds only for the zoom and view offset at the time of the call.
    static Point ScreenPoint(const Thing* thing) {
        int x = thing->MapX();
        int y = thing->MapY();
        MapToScreen(&x, &y);
        return Point{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    }

    // Event 1 is the press, with button bit 1 held, and event 2 the release, with no button held.
    // Both come at the same point, so the pointer has not moved and no order is given.
    void Click(Point p, int flags) {
        MapMouseEvent(1, p, 1, flags);
        MapMouseEvent(2, p, 0, flags);
    }
};

// FindNextUnit takes the id to go on from (-1 starts at the head), whether the unit must have
// moves left, and a class, with -1 for any class. Units come back in the order they were made.
TEST_F(MapScreenTest, NextUnitCyclesInListOrderAndWraps) {
    EXPECT_EQ(FindNextUnit(-1, true, -1), -1) << "no unit at all";
    Unit* a = MakeUnit(0, 10, 10);
    Unit* other = MakeUnit(1, 11, 10);
    Unit* tired = MakeUnit(0, 12, 10, 1, 0);
    Unit* ship = MakeUnit(0, 13, 10, kUnitClassShip);
    Unit* inside = MakeUnit(0, 13, 10);
    // A unit inside a ship is passed over although it has moves left, which is why the search that
    // goes on from the ship wraps round to a.
    inside->containerId = ship->GetId();
    (void)other;
    EXPECT_EQ(FindNextUnit(-1, true, -1), a->GetId());
    EXPECT_EQ(FindNextUnit(a->GetId(), true, -1), ship->GetId()) << "skips the tired and others";
    EXPECT_EQ(FindNextUnit(ship->GetId(), true, -1), a->GetId()) << "wraps";
    // Without the demand for moves the tired unit counts, while the other player's unit, made
    // before it, is still skipped.
    EXPECT_EQ(FindNextUnit(a->GetId(), false, -1), tired->GetId());
    EXPECT_EQ(FindNextUnit(-1, false, kUnitClassShip), ship->GetId());
    EXPECT_EQ(FindNextUnit(ship->GetId(), false, kUnitClassShip), ship->GetId())
        << "a single match comes back each time";
    // With no unit of the class the search goes round once and gives up with -1.
    EXPECT_EQ(FindNextUnit(-1, true, kUnitClassLeader), -1);
    // The cycling keys share the last id.
    CycleToNext(3);
    // Nothing has been cycled yet, so the first call lands on the head unit; the second goes on
    // from there to the ship.
    EXPECT_EQ(LastCycledId(), a->GetId());
    EXPECT_TRUE(IsThingSelected(a));
    CycleToNext(3);
    EXPECT_EQ(LastCycledId(), ship->GetId());
    EXPECT_FALSE(IsThingSelected(a)) << "selected alone";
}

// Both units stand on one tile, so their boxes cover the same pixels and distance cannot decide
// between them.
TEST_F(MapScreenTest, PickingPrefersTheLocalPlayersThings) {
    Unit* own = MakeUnit(0, 30, 30);
    Unit* foreign = MakeUnit(1, 30, 30);
    ShowUnit(own);
    ShowUnit(foreign);
    const Point p = ScreenPoint(own);
    EXPECT_EQ(GetObjThingId(PickMapObjectAt(p, true)), own->GetId());
    // Without the preference the nearer, or the first at the same
    // distance, wins.
    EXPECT_EQ(GetObjThingId(PickMapObjectAt(p, false)), own->GetId());
    // A point 100 pixels to the right is far outside the 6-pixel reach of either box, so the pick
    // finds nothing.
    const Point off{static_cast<int16_t>(p.x + 100), p.y};
    EXPECT_EQ(PickMapObjectAt(off, true), nullptr);
}

TEST_F(MapScreenTest, ClicksSelectShiftDeselectsAndStopsNothingWithoutMoves) {
    Unit* a = MakeUnit(0, 30, 30);
    Unit* b = MakeUnit(0, 31, 30);
    ShowUnit(a);
    ShowUnit(b);
    Click(ScreenPoint(a), 0);
    EXPECT_TRUE(IsThingSelected(a));
    Click(ScreenPoint(b), kShift);
    EXPECT_TRUE(IsThingSelected(a)) << "Shift adds";
    EXPECT_TRUE(IsThingSelected(b));
    Click(ScreenPoint(b), kShift);
    EXPECT_FALSE(IsThingSelected(b)) << "Shift on a selected one deselects it";
    // At this point a is still selected and b is not, so the plain click has to do two things:
    // select b and drop a.
    Click(ScreenPoint(b), 0);
    EXPECT_TRUE(IsThingSelected(b));
    EXPECT_FALSE(IsThingSelected(a)) << "a plain click selects alone";
    EXPECT_FALSE(IsMapUnitDragActive());
}

TEST_F(MapScreenTest, ADragOrdersTheSelectedUnitsAShortOneDoesNot) {
    Unit* a = MakeUnit(0, 30, 30);
    DisplayObject* object = ShowUnit(a);
    const Point p = ScreenPoint(a);
    // Two pixels: no order, the unit keeps its destination.
    const int16_t dest_x = a->destX;
    MapMouseEvent(1, p, 1, 0);
    const Point near{static_cast<int16_t>(p.x + 2), static_cast<int16_t>(p.y + 2)};
    // Event 0 is a pointer move. The drag is active after two pixels already; the length is judged
    // at the release, which gives no order for so short a one.
    MapMouseEvent(0, near, 1, 0);
    EXPECT_TRUE(IsMapUnitDragActive());
    MapMouseEvent(2, near, 0, 0);
    EXPECT_EQ(a->destX, dest_x);
    EXPECT_FALSE(IsMapUnitDragActive());
    // Far onto unexplored land: stopped and moved there at once.
    GameData* game = GetGameData();
    ASSERT_EQ(game->IsTileExplored(0, 70, 30), 0);
    // Centring on tile 50 puts the unit on tile 30 and the target on tile 70 at 20 tiles to either
    // side, and the smaller zoom brings them closer together on screen.
    SetZoom(5);
    CentreViewOnTile(50, 30);
    const Point from = ScreenPoint(a);
    // The object is anchored to the screen, so it has to follow the new view by hand or the press
    // would miss the unit.
    object->x = from.x;
    object->y = from.y;
    int tx = 70 * 128 + 64, ty = 30 * 128 + 64;
    MapToScreen(&tx, &ty);
    const Point to{static_cast<int16_t>(tx), static_cast<int16_t>(ty)};
    MapMouseEvent(1, from, 1, 0);
    MapMouseEvent(0, to, 1, 0);
    // While the drag lasts, its point follows the pointer; an x of -1 means that there is no drag.
    EXPECT_EQ(MapDisplay().drag.x, to.x);
    MapMouseEvent(2, to, 0, 0);
    // The target's centre is 70 * 128 + 64 = 9024 map units. Dividing by 128 compares tiles, so a
    // few units lost in the trip through whole pixels do not matter.
    EXPECT_EQ(a->destX / 128, 70);
    EXPECT_EQ(a->destY / 128, 30);
    EXPECT_EQ(MapDisplay().drag.x, -1) << "the drag ends with the release";
}

TEST_F(MapScreenTest, CtrlOrdersEveryOwnSelectedUnitOnAnyRelease) {
    Unit* a = MakeUnit(0, 30, 30);
    Unit* b = MakeUnit(0, 31, 30);
    ShowUnit(a);
    ShowUnit(b);
    SetThingSelected(a, 1);
    SetThingSelected(b, 1);
    int tx = 80 * 128 + 64, ty = 30 * 128 + 64;
    MapToScreen(&tx, &ty);
    const Point to{static_cast<int16_t>(tx), static_cast<int16_t>(ty)};
    // The press lands on bare land, not on a unit, and the pointer does not move before the
    // release. Without Ctrl such a drag would be too short to order anything.
    MapMouseEvent(1, to, 1, kCtrl);
    EXPECT_EQ(MapScreen().group_drag, 2);
    MapMouseEvent(0, to, 1, kCtrl);
    MapMouseEvent(2, to, 0, kCtrl);
    EXPECT_EQ(a->destX / 128, 80);
    EXPECT_EQ(b->destX / 128, 80);
}

TEST_F(MapScreenTest, ADropPointOffTheMapOrdersNothing) {
    Unit* a = MakeUnit(0, 30, 30);
    SetThingSelected(a, 1);
    ShowUnit(a);
    const int16_t dest = a->destX;
    const uint32_t before = AnomalyCount;
    // The far zoom and the large offset move the map away from the middle of the screen, so (320,
    // 240) matches no tile. The order is then counted as an anomaly and the destination stays as
    // it was.
    SetZoom(1);
    SetViewOffset(2000, 2000);
    OrderSelectedUnitsTo(Point{320, 240});
    EXPECT_GT(AnomalyCount, before);
    EXPECT_EQ(a->destX, dest);
}

TEST_F(MapScreenTest, ZoomKeysClampAndScrollKeysMoveByAStep) {
    MapKeyHook('=', 0, 0);
    EXPECT_EQ(MapZoomLevel, 8) << "already the nearest";
    // Ten steps down from 8 would be -2, which is held at 1; ten steps up from 1 would be 11,
    // which is held at 8.
    MapKeyHook('-', 0, kShift);
    EXPECT_EQ(MapZoomLevel, 1) << "Shift: ten steps, clamped";
    MapKeyHook('+', 0, kShift);
    EXPECT_EQ(MapZoomLevel, 8);
    MapKeyHook('_', 0, 0);
    EXPECT_EQ(MapZoomLevel, 7);
    const int x = GetViewOffsetX(), y = GetViewOffsetY();
    // A character of 0 means that the second argument, the scan code, tells the key. Scrolling
    // right lowers the offset, because the offset moves the map and not the viewer.
    MapKeyHook(0, 77, 0);  // Right
    EXPECT_EQ(GetViewOffsetX(), x - 128);
    MapKeyHook(0, 81, 0);  // PgDn: down and right
    EXPECT_EQ(GetViewOffsetX(), x - 256);
    EXPECT_EQ(GetViewOffsetY(), y - 128);
    // The edge: 32 pixels a call.
    HandleMapEdgeScroll(0, Point{0, 240}, 0);
    // A pointer at x = 0 scrolls left, so the offset rises again: x - 256 + 32 = x - 224.
    EXPECT_EQ(GetViewOffsetX(), x - 256 + 32);
    EXPECT_TRUE(IsTurnClockRunning()) << "a key starts the clock";
}

TEST_F(MapScreenTest, TheTurnClockWaitsForTheFirstKeyOrHeldButton) {
    EXPECT_TRUE(MapTurnClockWaiting());
    MapMouseEvent(0, Point{300, 300}, 0, 0);
    EXPECT_TRUE(MapTurnClockWaiting()) << "a move without a button";
    // The second button, held as bit 2, ends the wait just as a key would.
    MapMouseEvent(3, Point{300, 300}, 2, 0);
    EXPECT_FALSE(MapTurnClockWaiting());
}

// The map screen with a finished game loaded, which puts it into review.
class MapReviewTest : public MapScreenTest {
  protected:
    void SetUp() override {
        MapScreenTest::SetUp();
        // The record goes in after the base set-up, which ends by clearing the current game and
        // would otherwise throw it out again.
        record_.gameOver = 1;
        SetCurrentGame(&record_);
        ASSERT_TRUE(IsGameOver());
    }
    // Only a pointer to the record is installed, so it must live as long as the fixture; the base
    // TearDown clears the pointer first.
    GameSetupRecord record_{};
};

TEST_F(MapReviewTest, ReviewKeysLeaveWithoutWritingAndFunctionKeysAreRefused) {
    const int returns = CountReturnsToMainMenu();
    MapKeyHook('S', 0, 0);
    EXPECT_EQ(CountReturnsToMainMenu(), returns + 1);
    // The main menu forgets the game; the review goes on with it.
    SetCurrentGame(&record_);
    MapKeyHook('e', 0, 0);
    EXPECT_EQ(CountReturnsToMainMenu(), returns + 2) << "every menu action leaves";
    // A save would leave a .TV6 or .GV6 file in the working directory, so after both exits the
    // test looks for either kind.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path())) {
        const std::string ext = entry.path().extension().string();
        EXPECT_NE(ext, ".TV6") << entry.path();
        EXPECT_NE(ext, ".GV6") << entry.path();
    }
    SetCurrentGame(&record_);
    const uint32_t anomalies = AnomalyCount;
    MapKeyHook(0, 63, 0);  // F5
    // The refused function key is reported as exactly one anomaly.
    EXPECT_EQ(AnomalyCount, anomalies + 1);
    MapKeyHook('L', 0, 0);
    EXPECT_EQ(FindThingTree(), nullptr) << "the thing list is closed to a review";
    // Zoom and scrolling still work.
    MapKeyHook('-', 0, 0);
    EXPECT_EQ(MapZoomLevel, 7);
}

TEST_F(MapScreenTest, TheEndTurnPromptOpensAndCancelClosesOnlyIt) {
    SetOption(kOptEndTurnPrompt, 1);
    EXPECT_EQ(GameMenu(nullptr, kMenuEndTurnAsk), 0);
    Window* prompt = FindWindow(kEndTurnPromptId);
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(prompt->IsModal());
    ASSERT_NE(prompt->CancelButton(), nullptr);
    prompt->CancelButton()->Press();
    // Cancel marks the prompt as closing, so the test asks for that mark and not for the window to
    // be gone.
    EXPECT_TRUE(prompt->IsClosing());
}

TEST_F(MapScreenTest, TheThingTreeFollowsContainersAndFilters) {
    // The settler is in the ship and the ship in the colony, so the tree has to nest them three
    // deep.
    auto* colony = Make<Colony>(kKindColony, 0);
    Unit* ship = MakeUnit(0, 30, 30, kUnitClassShip);
    ship->containerId = colony->GetId();
    Unit* settler = MakeUnit(0, 30, 30, kUnitClassColonist);
    settler->containerId = ship->GetId();
    Unit* foreign = MakeUnit(1, 30, 30, kUnitClassColonist);
    (void)foreign;
    OpenThingTree(-1);
    Window* window = FindThingTree();
    ASSERT_NE(window, nullptr);
    auto* tree = dynamic_cast<TreeView*>(window->FindById(kThingTreeViewId));
    ASSERT_NE(tree, nullptr);
    TreeNode* settler_node = FindNodeByKey(tree->Root(), settler->GetId());
    ASSERT_NE(settler_node, nullptr);
    ASSERT_NE(settler_node->ParentNode(), nullptr);
    EXPECT_EQ(settler_node->ParentNode()->Key(), ship->GetId());
    ASSERT_NE(settler_node->ParentNode()->ParentNode(), nullptr);
    EXPECT_EQ(settler_node->ParentNode()->ParentNode()->Key(), colony->GetId());
    // The list holds the local player's things, so the other player's colonist has no node.
    EXPECT_EQ(FindNodeByKey(tree->Root(), foreign->GetId()), nullptr);
    // Only colonies: the settler goes, the colony stays.
    for (int i = 1; i < kThingTreeFilters; ++i) {
        auto* box = dynamic_cast<CheckBox*>(window->FindById(kThingTreeFirstFilterId + i));
        ASSERT_NE(box, nullptr);
        box->SetState(0);
    }
    FillThingTree(window, -1);
    // Nodes are looked up again by key, because the refill may have replaced those found before.
    EXPECT_EQ(FindNodeByKey(tree->Root(), settler->GetId()), nullptr);
    EXPECT_NE(FindNodeByKey(tree->Root(), colony->GetId()), nullptr);
    // The filter settings outlast this window, so they are put back for the tests that follow.
    ResetThingTreeFilters();
}

TEST_F(MapScreenTest, AContainerCycleIsCountedAndLeftOut) {
    Unit* a = MakeUnit(0, 30, 30, kUnitClassShip);
    Unit* b = MakeUnit(0, 30, 30, kUnitClassShip);
    // Each ship names the other as its container, so a walk up the containers would never reach a
    // top.
    a->containerId = b->GetId();
    b->containerId = a->GetId();
    OpenThingTree(-1);
    Window* window = FindThingTree();
    ASSERT_NE(window, nullptr);
    auto* tree = dynamic_cast<TreeView*>(window->FindById(kThingTreeViewId));
    ASSERT_NE(tree, nullptr);
    // The count is taken after the window has opened, so the rise comes from the direct call below
    // and not from the filling.
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(AddThingTreeNode(tree, a, tree->Root()), nullptr);
    EXPECT_GT(AnomalyCount, before);
}

TEST_F(MapScreenTest, AMilitaryRowShowsItsStrengthAndDamage) {
    Unit* unit = MakeUnit(0, 30, 30, 3);
    unit->level = 2;
    unit->damage = 1;
    char text[64];
    ThingRowText(unit, text, sizeof text);
    char expected[64];
    // The name is right-aligned in ten columns, followed by the level, 2, and a star for the
    // damage.
    std::snprintf(expected, sizeof expected, "%10s  2*", unit->GetName());
    EXPECT_STREQ(text, expected);
}

}  // namespace
}  // namespace vantor
