/*
 * Drives the map's display objects one frame at a time and checks the draw lists they build,
 * mostly against fixed sprite ids, sequence numbers, shades and positions. A typical test makes
 * units or buildings in the game data, creates their objects, changes the game state or the zoom,
 * calls UpdateObjs and then reads the object's draw_list. Creation, destruction and mouse messages
 * are followed by an UpdateObjs pass before their effect is checked. The fixture resets the global
 * state these tests share: the object pool, the map view, the game variables and the dirty flags.
 * Tests that also switch options, tile shapes or the screen put those back themselves.
 */
#include "screens/map_objects.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "base/display_objects.hpp"
#include "base/guard.hpp"
#include "base/options.hpp"
#include "base/pool.hpp"
#include "base/random.hpp"
#include "base/redraw.hpp"
#include "base/screen.hpp"
#include "objects/display_flags.hpp"
#include "objects/explored_area.hpp"
#include "objects/landmarks.hpp"
#include "objects/thing_test_support.hpp"
#include "objects/tile_map.hpp"
#include "rules/game_header.hpp"
#include "screens/map_animations.hpp"
#include "screens/map_display.hpp"
#include "screens/map_messages.hpp"
#include "screens/map_tiles.hpp"
#include "screens/map_view.hpp"
#include "screens/status_line.hpp"

namespace vantor {
namespace {

// Distance between the sprite groups of neighbouring building zoom levels: group 38 at zoom 8, 38
// + 43 = 81 at zoom 7 and 38 + 2 * 43 = 124 at zooms 6 to 4. Ships step the same way from group
// 40.
constexpr int kGroupStep = 43;

// The commands of an object's draw list, in order.
std::vector<const DrawCmd*> Commands(const DisplayObject* object) {
    // The pointers still belong to the object, and an update can replace its list, so take a new
    // vector after each UpdateObjs. An object that draws nothing has a null draw_list and gives an
    // empty vector.
    std::vector<const DrawCmd*> list;
    for (const DrawCmd* cmd = object->draw_list; cmd != nullptr; cmd = cmd->next)
        list.push_back(cmd);
    return list;
}

// Gives each test an empty map with player 0 as the local player, at zoom 8 and with no objects.
// TearDown undoes the setup in reverse: objects go before the pool, and the base fixture is closed
// last.
class MapObjectsTest : public GameDataThingTest {
  protected:
    void SetUp() override {
        GameDataThingTest::SetUp();
        PoolInit();
        ASSERT_EQ(ObjectsInit(), 0);
        ResetMapView();
        ResetMapObjects();
        SetCurrentPlayer(0);
        GetGameData()->ClearMap();
        // Only tiles 0..39 in both directions are explored, which is map units 0..5119 at 128 a
        // tile. Tests that need an unexplored place use tile 90 or 100.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                GetGameData()->SetTileExplored(0, x, y);
        GetGameVariables() = GameVariables{};
        SetZoom(8);
    }
    void TearDown() override {
        ResetMapObjects();
        ClearBuildingAnimations();
        ResetMapView();
        ObjectsShutdown();
        PoolShutdown();
        // These two are globals that request a rescan, so one left set would make the next test's
        // first UpdateMapObjects create objects it did not ask for.
        BuildingDisplayFlag = 0;
        MapLabelsDirty = 0;
        GameDataThingTest::TearDown();
    }

    // Takes its position in map units, while MakeBuilding takes tiles. The moves are set above 0
    // because a unit without moves is drawn in the dark shade 32.
    Unit* MakeUnit(int unit_class, int level, int owner, int x, int y) {
        Unit* unit = Make<Unit>(kKindUnit, static_cast<uint8_t>(owner), x, y);
        unit->unitClass = static_cast<uint8_t>(unit_class);
        unit->level = static_cast<uint8_t>(level);
        unit->movesLeft = 1000;
        return unit;
    }
    Building* MakeBuilding(int type, int level, int owner, int tile_x, int tile_y) {
        // A building's position is the corner of its tile, so tile (10, 12) becomes map point
        // (1280, 1536).
        Building* b =
            Make<Building>(kKindBuilding, static_cast<uint8_t>(owner), tile_x * 128, tile_y * 128);
        b->buildingType = static_cast<uint8_t>(type);
        b->level = static_cast<uint8_t>(level);
        return b;
    }
};

TEST(MapObjectFacings, HeadingsFallIntoTheTablesSegments) {
    struct Row {
        int table, heading, facing;
    };
    // Neighbouring headings pin the borders, since the segments are not equally wide: in table 3
    // facing 0 covers only 0x18..0x2A, 19 headings, while facing 2 covers at least 0x3F..0x7E,
    // which is 64. Facing 7 wraps through north, from 0xFC over 0x00 to 0x17, so a plain division
    // of the heading would not give these results.
    const Row rows[] = {
        {3, 0x18, 0}, {3, 0x2A, 0}, {3, 0x2B, 1},  {3, 0x3F, 2},  {3, 0x7E, 2}, {3, 0x7F, 3},
        {3, 0x99, 4}, {3, 0xAB, 4}, {3, 0xAC, 5},  {3, 0xC2, 6},  {3, 0xFB, 6}, {3, 0xFC, 7},
        {3, 0x00, 7}, {3, 0x17, 7}, {1, 0x20, 1},  {1, 0x21, 0},  {1, 0xA1, 1}, {2, 0x0E, 0},
        {2, 0xB3, 3}, {2, 0x0D, 3}, {4, 0x08, 14}, {4, 0x1B, 15}, {4, 0x1C, 0}, {0, 0x77, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(FacingOfHeading(r.table, r.heading), r.facing)
            << "table " << r.table << " heading " << r.heading;
}

TEST(MapObjectFacings, TurnOneStepTowardTheTarget) {
    struct Row {
        int stored, target, next;
    };
    // The turn takes the shorter way round the eight facings, so 0 to 6 goes down to 7; a tie such
    // as 0 to 4 also goes down. Standing still is reached only by way of 4: from 5 a target of
    // none gives 4 first, and the next step gives none. A unit already at 4 goes to none at once.
    const Row rows[] = {{0, 2, 1},
                        {0, 6, 7},
                        {0, 4, 7},
                        {3, 3, 3},
                        {kNoFacing, 6, 5},
                        {kNoFacing, 2, 3},
                        {4, kNoFacing, kNoFacing},
                        {5, kNoFacing, 4},
                        {1, kNoFacing, 2},
                        {kNoFacing, kNoFacing, kNoFacing},
                        {7, 0, 0}};
    for (const Row& r : rows)
        EXPECT_EQ(TurnFacingToward(r.stored, r.target), r.next) << r.stored << " to " << r.target;
}

TEST_F(MapObjectsTest, SpriteIdsPerZoomAreTheTablesOnes) {
    struct Row {
        int zoom, type, level, nation;
        SpriteId id;
    };
    // The group follows the zoom and the index follows type, level and nation type. Nation type 5
    // has its own picture for only some levels: type 0 gives 43 at level 2, but at level 3 it
    // gives 3, which lies between the 1 and 4 that nation type 0 gets at levels 1 and 4. The last
    // two rows show that levels 0 and 9 still yield a sprite.
    const Row rows[] = {
        {8, 0, 1, 0, MakeSpriteId(38, 1)},   {8, 0, 4, 0, MakeSpriteId(38, 4)},
        {7, 10, 2, 0, MakeSpriteId(81, 6)},  {6, 3, 3, 0, MakeSpriteId(124, 35)},
        {5, 4, 1, 0, MakeSpriteId(124, 33)}, {8, 0, 2, 5, MakeSpriteId(38, 43)},
        {8, 0, 3, 5, MakeSpriteId(38, 3)},   {8, 11, 3, 0, MakeSpriteId(38, 41)},
        {8, 11, 4, 5, MakeSpriteId(38, 62)}, {8, 12, 2, 5, MakeSpriteId(38, 63)},
        {8, 8, 0, 0, MakeSpriteId(38, 37)},  {7, 1, 9, 0, MakeSpriteId(81, 16)},
    };
    for (const Row& r : rows) {
        // BuildingSpriteId reads the current zoom instead of taking it as an argument, so the zoom
        // has to be set before each call.
        SetZoom(r.zoom);
        EXPECT_EQ(BuildingSpriteId(r.type, r.level, r.nation), r.id)
            << "zoom " << r.zoom << " type " << r.type << " level " << r.level;
    }
    // A non-native ship has eight sprites per level, one for each facing, so the base is 1 + 8 *
    // (level - 1): level 4 gives 25. Native ships start at 33 and do not step by 8 per level, as
    // level 3 is at 41.
    EXPECT_EQ(ShipSpriteBase(1, false), 1);
    EXPECT_EQ(ShipSpriteBase(4, false), 25);
    EXPECT_EQ(ShipSpriteBase(1, true), 33);
    EXPECT_EQ(ShipSpriteBase(3, true), 41);
    struct Seq {
        int unit_class;
        bool native;
        int facing, sequence;
    };
    // A sequence is the class's base + 1 + facing, so kNoFacing (-1) yields the base itself, the
    // standing sequence. Class 2 has base 519, and facing 7 gives 519 + 1 + 7 = 527. The bases do
    // not follow class order, and classes 3 and 5 share 509.
    const Seq seqs[] = {{1, false, kNoFacing, 499}, {1, false, 0, 500}, {2, false, 7, 527},
                        {3, false, 3, 513},         {5, false, 3, 513}, {6, false, 4, 534},
                        {1, true, kNoFacing, 539},  {6, true, 7, 577},  {4, true, 0, 550}};
    for (const Seq& s : seqs)
        EXPECT_EQ(UnitSequence(s.unit_class, s.native, s.facing), s.sequence);
    // AnomalyCount is a running total, so the tests compare it with a value taken just before the
    // call. A class outside 0..6 still returns a number, 498, and is counted once.
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(UnitSequence(9, false, kNoFacing), 498);
    EXPECT_EQ(AnomalyCount, before + 1);
}

TEST_F(MapObjectsTest, AFifthLevelShipShowsTheFourthLevelsShip) {
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(ShipSpriteBase(5, false), 25);
    EXPECT_EQ(AnomalyCount, before + 1);
    // Level 0 falls back to the base of level 1. The count was compared before this call.
    EXPECT_EQ(ShipSpriteBase(0, false), 1);
}

TEST_F(MapObjectsTest, OwnersBeyondThePlayersFlyFlagNine) {
    // 10 is the highest index that is accepted as stored; 12 lies past it and is replaced by 9.
    GetGameVariables().flagIndex[2] = 10;
    GetGameVariables().flagIndex[3] = 12;
    EXPECT_EQ(OwnerFlagIndex(2), 10);
    EXPECT_EQ(OwnerFlagIndex(kOwnerNatives), 9);
    EXPECT_EQ(OwnerFlagIndex(kOwnerCrown), 9);
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(OwnerFlagIndex(3), 9);  // a stored index outside 0..10
    EXPECT_EQ(AnomalyCount, before + 1);
}

// The order in the list matters: the flag is command 0 and the figure command 1, and the other
// unit tests index the list that way.
TEST_F(MapObjectsTest, AUnitObjectDrawsItsFlagThenItsSequence) {
    GetGameVariables().flagIndex[1] = 5;
    Unit* unit = MakeUnit(3, 2, 1, 1000, 1200);
    unit->heading = 0x90;  // facing 3
    DisplayObject* object = NewUnitObj(unit->GetId());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(unit->displayFlags & kHasDisplayObject, kHasDisplayObject);
    EXPECT_EQ(GetObjThingId(object), unit->GetId());
    UpdateObjs();  // the active list holds it from the update pass on
    EXPECT_EQ(FindThingObj(unit->GetId()), object);
    // The zoom changes between updates to show that the object rebuilds its commands for the new
    // zoom. Flag and figure take their zoom from separate fields of SpriteLevels, so they need not
    // be the same.
    for (int zoom : {8, 7, 3}) {
        SetZoom(zoom);
        UpdateObjs();
        const std::vector<const DrawCmd*> list = Commands(object);
        ASSERT_EQ(list.size(), 2u);
        const SpriteLevels levels = SpriteLevelsForZoom(zoom);
        EXPECT_EQ(list[0]->kind, kCmdSequence);
        // Each flag index takes three sequence numbers, so index 5 starts at 579 + 15 = 594.
        EXPECT_EQ(list[0]->seq.sequence, 579u + 3 * 5);
        EXPECT_EQ(list[0]->seq.zoom, levels.flag);
        EXPECT_EQ(list[0]->seq.x, 8);
        EXPECT_EQ(list[0]->seq.ticks_per_frame, 4);
        EXPECT_EQ(list[1]->kind, kCmdSequence);
        EXPECT_EQ(list[1]->seq.zoom, levels.sequence);
        EXPECT_EQ(list[1]->seq.ticks_per_frame, 2);
    }
    // Standing since it was made: no facing. It walks (facing 3 from its
    // heading), stops, turns one step toward the viewer (4) and stands.
    std::vector<uint32_t> seen{Commands(object)[1]->seq.sequence};
    // Unit positions carry 16 fraction bits, so this moves the unit by 3 map units. The change of
    // position between two updates is what makes it count as walking.
    unit->x += 3 << 16;
    UpdateObjs();
    seen.push_back(Commands(object)[1]->seq.sequence);
    for (int i = 0; i < 2; ++i) {
        UpdateObjs();
        seen.push_back(Commands(object)[1]->seq.sequence);
    }
    // Base 509 plus 1 plus the facing: 513 is facing 3, 514 is facing 4, and 509 alone is
    // standing. The first step reaches 3 at once because none counts as 4.
    EXPECT_EQ(seen, (std::vector<uint32_t>{509, 509 + 4, 509 + 5, 509}));
}

// Contrasts the two kinds: a ship turns to its heading even while it lies still, whereas other
// units take their heading only while they move and turn back toward the viewer when they stop.
TEST_F(MapObjectsTest, AShipKeepsItsHeadingAndAMovingUnitFacesIt) {
    Unit* ship = MakeUnit(0, 2, 0, 2000, 2000);
    ship->heading = 0xC5;  // facing 6
    DisplayObject* object = NewUnitObj(ship->GetId());
    for (int i = 0; i < 4; ++i)
        UpdateObjs();
    // From none (counted as 4) it turns 5, then 6 and stays.
    ASSERT_EQ(Commands(object).size(), 2u);
    EXPECT_EQ(Commands(object)[1]->kind, kCmdSprite);
    EXPECT_EQ(Commands(object)[1]->sprite.sprite, MakeSpriteId(40, 9 + 6));
    SetZoom(6);
    UpdateObjs();
    // The zoom moves the group by two steps and leaves the index alone: 9 is the base of a level 2
    // ship and 6 its facing.
    EXPECT_EQ(Commands(object)[1]->sprite.sprite, MakeSpriteId(40 + 2 * kGroupStep, 9 + 6));

    Unit* scout = MakeUnit(1, 1, 0, 3000, 3000);
    scout->heading = 0x40;  // facing 2
    DisplayObject* walker = NewUnitObj(scout->GetId());
    UpdateObjs();
    for (int step = 0; step < 3; ++step) {
        scout->x += 5 << 16;
        UpdateObjs();
    }
    // None (4) -> 3 -> 2 -> 2: walking east on the screen.
    EXPECT_EQ(Commands(walker)[1]->seq.sequence, 499u + 2 + 1);
    // The object's x is in whole map units, without the fraction bits of the unit: 3000 plus three
    // steps of 5.
    EXPECT_EQ(walker->x, 3015);
}

TEST_F(MapObjectsTest, ShadesFollowSelectionDropTargetAndMoves) {
    // The flags are added one after another and never cleared, so each expectation shows which
    // state wins: selection over drop target, drop target over no moves, and no moves over normal.
    Unit* unit = MakeUnit(2, 1, 0, 500, 500);
    EXPECT_EQ(UnitShade(unit, 0), 64);
    unit->movesLeft = 0;
    EXPECT_EQ(UnitShade(unit, 0), 32);
    unit->turnFlags |= kDropTargetFlag;
    EXPECT_EQ(UnitShade(unit, 0), 96);
    unit->turnFlags |= kTurnSelected;
    EXPECT_EQ(UnitShade(unit, 0), 80);
    // A selected unit alternates as the blink level rises, bright at 0, normal at 8 and bright
    // again at 16, so the level works as a timer here and not as a brightness.
    EXPECT_EQ(UnitShade(unit, 8), 64);
    // The blink level runs 0..128 and back as the phase steps by 4.
    MapDisplay() = MapDisplayInput{};
    // Entry n is taken after n + 1 steps, at phase 4 * (n + 1). Entry 31 has phase 128 and level
    // 256 - 128 = 128; entry 32 has phase 132 and level 124; at entry 63 the phase wraps to 0.
    std::vector<int> levels;
    for (int frame = 0; frame < 64; ++frame) {
        StepMapBlink();
        levels.push_back(MapDisplay().blink_level);
    }
    EXPECT_EQ(levels[0], 4);
    EXPECT_EQ(levels[30], 124);
    EXPECT_EQ(levels[31], 128);
    EXPECT_EQ(levels[32], 124);
    EXPECT_EQ(levels[63], 0);
    // A selected unit object blinks between 64 and 80.
    DisplayObject* object = NewUnitObj(unit->GetId());
    MapDisplay().blink_level = 8;
    UpdateObjs();
    // Flag and figure share one shade, so either command can be checked. The unit still has no
    // moves and is a drop target, but selection overrides both.
    EXPECT_EQ(Commands(object)[0]->seq.shade, 64);
    MapDisplay().blink_level = 16;
    UpdateObjs();
    EXPECT_EQ(Commands(object)[1]->seq.shade, 80);
}

TEST_F(MapObjectsTest, BuildingsShowAboveZoomThreeWithTheirOwnersSprites) {
    Building* farm = MakeBuilding(2, 3, 0, 10, 12);
    Building* village = MakeBuilding(0, 1, kOwnerNatives, 20, 22);
    DisplayObject* object = NewBuildingObj(farm->GetId());
    DisplayObject* lodge = NewBuildingObj(village->GetId());
    EXPECT_EQ(object->x, 1280);
    EXPECT_EQ(object->y, 1536);
    UpdateObjs();
    ASSERT_EQ(Commands(object).size(), 1u);
    EXPECT_EQ(Commands(object)[0]->sprite.sprite, MakeSpriteId(38, 19));
    // A type 0 building of the natives is drawn as display type 12, so it shows index 63 and not
    // the type 0 sprite.
    EXPECT_EQ(Commands(lodge)[0]->sprite.sprite, MakeSpriteId(38, 63));
    EXPECT_EQ(object->redraw_state, kRedrawStatic);
    SetZoom(3);
    UpdateObjs();
    EXPECT_TRUE(Commands(object).empty());
    SetZoom(4);
    UpdateObjs();
    EXPECT_EQ(Commands(object)[0]->sprite.sprite, MakeSpriteId(38 + 2 * kGroupStep, 19));
    // Selected: it blinks between 64 and 72 and is updated every frame.
    SetThingSelected(farm, 1);
    NotifyThingSelectionChanged(farm);
    MapDisplay().blink_level = 0;
    UpdateObjs();
    EXPECT_EQ(Commands(object)[0]->sprite.shade, 72);
    EXPECT_EQ(object->redraw_state, kRedrawChanging);
    MapDisplay().blink_level = 8;
    UpdateObjs();
    EXPECT_EQ(Commands(object)[0]->sprite.shade, 64);
    // Gone from the game: the object goes too.
    UnregisterThing(farm->GetId());
    unregistered_.push_back(farm);
    // The object looks its building up by id at each update, so it finds out by itself that the
    // building is gone. Two passes are run before its record is expected to be free.
    UpdateObjs();
    UpdateObjs();
    EXPECT_EQ(object->in_use, 0);
}

TEST_F(MapObjectsTest, LabelsShowFromZoomFourWithTheSmallerStyles) {
    MapLabel* labels = GetMapLabels();
    ASSERT_NE(labels, nullptr);
    std::snprintf(labels[7].name, sizeof labels[7].name, "Blue Hills");
    std::snprintf(labels[7].value, sizeof labels[7].value, "12");
    labels[7].x = 600;
    labels[7].y = 700;
    labels[7].colour = 224;
    labels[7].shade = 211;
    labels[8].x = 100 * 128;  // unexplored
    std::snprintf(labels[8].name, sizeof labels[8].name, "Far Lake");
    // UpdateMapObjects rescans the labels only when asked through this flag, and clears it
    // afterwards. Label 8 has a name but lies on tile 100, which is unexplored, so it stays
    // unmade.
    MapLabelsDirty = 1;
    UpdateMapObjects();
    EXPECT_EQ(MapLabelsDirty, 0);
    EXPECT_EQ(labels[7].made, 1);
    EXPECT_EQ(labels[8].made, 0);
    // A new object joins the active list only when that list is rebuilt, so without this call the
    // loop below would not find the label.
    RebuildActiveList();
    DisplayObject* object = nullptr;
    for (DisplayObject* o = ActiveObjs(); o != nullptr; o = o->next_active)
        if (o->kind == kMapLabelObj) object = o;
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->user_value, 7);
    EXPECT_EQ(object->user_value_kind, kUserValueLabelIndex);
    struct Row {
        int zoom;
        size_t commands;
        int style0, style1, y1;
    };
    // The name comes first and the value second, in the smaller style and y1 further down. The
    // label's colour field colours the name and its shade field the value. At zoom 3 the object
    // stays but draws nothing.
    const Row rows[] = {{8, 2, 14, 12, 20},
                        {6, 2, 14, 12, 20},
                        {5, 2, 12, 11, 14},
                        {4, 2, 12, 11, 14},
                        {3, 0, 0, 0, 0}};
    for (const Row& r : rows) {
        SetZoom(r.zoom);
        UpdateObjs();
        const std::vector<const DrawCmd*> list = Commands(object);
        ASSERT_EQ(list.size(), r.commands) << r.zoom;
        if (r.commands == 0) continue;
        EXPECT_EQ(list[0]->text.style, r.style0);
        EXPECT_EQ(list[0]->text.colour, 224);
        EXPECT_EQ(list[0]->text.x, -100);
        EXPECT_EQ(list[0]->text.width, 300);
        EXPECT_EQ(list[1]->text.style, r.style1);
        EXPECT_EQ(list[1]->text.colour, 211);
        EXPECT_EQ(list[1]->text.y, r.y1);
    }
    // The message is only queued here and acted on in the next update. That update also clears the
    // made flag, without which a later rescan would take the label as already shown.
    PostObjMsg(object, kObjMsgDestroy, 0);
    UpdateObjs();
    EXPECT_EQ(labels[7].made, 0);
}

TEST_F(MapObjectsTest, ARescanMakesObjectsForExploredBuildingsOnly) {
    Building* near = MakeBuilding(5, 1, 0, 5, 5);
    Building* far = MakeBuilding(5, 1, 0, 90, 90);
    // This flag asks for buildings only. Tile (5, 5) lies inside the explored area and tile (90,
    // 90) outside it.
    BuildingDisplayFlag = 1;
    UpdateMapObjects();
    EXPECT_EQ(BuildingDisplayFlag, 0);
    UpdateObjs();
    EXPECT_NE(FindThingObj(near->GetId()), nullptr);
    EXPECT_EQ(FindThingObj(far->GetId()), nullptr);
    // A unit on an explored tile gets its object from the unit pass; one
    // aboard a ship does not.
    Unit* walker = MakeUnit(1, 1, 0, 1000, 1000);
    Unit* aboard = MakeUnit(1, 1, 0, 1000, 1000);
    aboard->containerId = walker->GetId();
    // Units have a pass of their own that needs no dirty flag. The second unit is left out because
    // its containerId names a holder, even though it stands at the same explored point.
    CreateMissingUnitObjects();
    UpdateObjs();
    EXPECT_NE(FindThingObj(walker->GetId()), nullptr);
    EXPECT_EQ(FindThingObj(aboard->GetId()), nullptr);
}

// Both units are selected, so only the owner check separates them: two commands mean one pair of
// lines for one unit.
TEST_F(MapObjectsTest, DragLinesRunFromThePointerToEachSelectedOwnUnit) {
    DisplayObject* lines = NewDragLineObj();
    Unit* mine = MakeUnit(3, 1, 0, 640, 640);
    Unit* theirs = MakeUnit(3, 1, 1, 800, 640);
    NewUnitObj(mine->GetId());
    NewUnitObj(theirs->GetId());
    mine->turnFlags |= kTurnSelected;
    theirs->turnFlags |= kTurnSelected;
    UpdateObjs();
    // The drag position is still (-1, -1), which stands for no drag, so the object exists but has
    // an empty list.
    EXPECT_TRUE(Commands(lines).empty());
    MapDisplay().drag = Point{100, 200};
    MapDisplay().drag_pattern = 255;
    MapDisplay().drag_colour = 224;
    UpdateObjs();
    const std::vector<const DrawCmd*> list = Commands(lines);
    ASSERT_EQ(list.size(), 2u);
    int x = 640, y = 640;
    MapToScreen(&x, &y);
    EXPECT_EQ(list[0]->line.colour, 218);
    EXPECT_EQ(list[0]->line.x0, 100);
    EXPECT_EQ(list[0]->line.x1, x);
    EXPECT_EQ(list[0]->line.y1, y);
    EXPECT_EQ(list[1]->line.colour, 224);
    // The second line starts one pixel from the first so that both can be seen: one pixel sideways
    // toward the unit and one up, from y 200 to 199.
    EXPECT_EQ(list[1]->line.x0, x > 100 ? 101 : 99);
    EXPECT_EQ(list[1]->line.y0, 199);
    EXPECT_EQ(list[1]->line.pattern, 255);
}

TEST_F(MapObjectsTest, ARefusedPlacementBlinksAndTellsWhy) {
    DisplayObject* cursor = NewPlacementObj();
    UpdateObjs();
    EXPECT_EQ(MapMouseReceiver(), cursor);
    MapDisplay().placement_armed = true;
    // A type 0 placement takes its tile from founding_x and founding_y, so no mouse message is
    // needed to position it. Other types follow the pointer.
    MapDisplay().placement_type = 0;
    MapDisplay().founding_x = 3;  // sea: no colony stands there
    MapDisplay().founding_y = 4;
    GetGameData()->SetTileTerrain(kTerrainSea, 3, 4);
    std::vector<bool> shown;
    for (int frame = 0; frame < 8; ++frame) {
        UpdateObjs();
        shown.push_back(cursor->draw_list != nullptr);
    }
    EXPECT_EQ(cursor->x, 3 * 128);
    EXPECT_EQ(cursor->y, 4 * 128);
    // Two frames on, two off.
    EXPECT_EQ(shown, (std::vector<bool>{false, true, true, false, false, true, true, false}));
    EXPECT_STRNE(GetStatusLineText(), "");
    // A mouse message moves the cursor of a building placement.
    MapDisplay().placement_type = 2;
    // The point is in screen pixels and is handled in the next update, which snaps the cursor to
    // the corner of the tile below it.
    PostMapMouseMessage(Point{320, 240}, 0);
    UpdateObjs();
    int tx = 320, ty = 240;
    ScreenToTile(&tx, &ty);
    EXPECT_EQ(cursor->x, tx * 128);
    PostObjMsg(cursor, kObjMsgDestroy, 0);
    UpdateObjs();
    EXPECT_EQ(MapMouseReceiver(), nullptr);
}

// Animations draw from the side generator only.
TEST_F(MapObjectsTest, AnimationsLeaveTheGamesGeneratorUntouched) {
    SetOption(kOptAnimations, 1);
    // The zoom is already 8 from SetUp, with animations off. Resetting the view and releasing the
    // zoom block makes the next SetZoom load the block again, this time with its animations.
    ResetMapView();
    ReleaseZoomBlock();
    SetZoom(8);
    ASSERT_EQ(AreAnimationsLoaded(), 1);
    CentreViewOnTile(6, 6);
    for (int i = 0; i < 4; ++i)
        MakeBuilding(i == 0 ? 0 : 6, 2, 0, 4 + i, 5);
    // These are copies of the states. The game's generator must not move, or watching the map
    // would change later game results; the side generator has to have moved, which proves that the
    // animations did draw numbers.
    const RandomState game_before = *GetGameRandom();
    const RandomState side_before = *GetSideRandom();
    int started = 0;
    for (int frame = 0; frame < 400; ++frame) {
        StepBuildingAnimations();
        UpdateObjs();
        int now = 0;
        for (int i = 0; i < kMostAnimatingBuildings; ++i)
            now += AnimatingBuildings()[i] != -1;
        // Keeps the highest number of buildings animating in one frame. Without the check that it
        // is above 0, the test would also pass if no animation ever started.
        started = std::max(started, now);
    }
    EXPECT_GT(started, 0);
    EXPECT_EQ(GetGameRandom()->w0, game_before.w0);
    EXPECT_EQ(GetGameRandom()->w1, game_before.w1);
    EXPECT_NE(GetSideRandom()->w0, side_before.w0);
    ReleaseZoomBlock();
    // Options outlive the fixture, so the test switches this one off itself.
    SetOption(kOptAnimations, 0);
}

TEST_F(MapObjectsTest, AnAnimationPicksOneOfItsSequences) {
    SetOption(kOptAnimations, 1);
    ResetMapView();
    ReleaseZoomBlock();
    SetZoom(8);
    std::vector<int> seen(600, 0);
    // The picked sequence number is the index into seen, and 0 means no animation. The sum of 200
    // shows that type 7 at level 3 picks nothing besides 444 and 445.
    for (int i = 0; i < 200; ++i)
        ++seen[static_cast<size_t>(PickBuildingAnimation(7, 3, 0))];
    EXPECT_GT(seen[444], 0);
    EXPECT_GT(seen[445], 0);
    EXPECT_EQ(seen[444] + seen[445], 200);
    EXPECT_EQ(PickBuildingAnimation(11, 1, 0), 472);
    EXPECT_EQ(PickBuildingAnimation(11, 3, 0), 0);  // the academy's one level
    EXPECT_EQ(PickBuildingAnimation(2, 4, kNativeNationType), 482);
    // The native type 10 animation depends on a second option: with kOptBlood off the result is 0
    // although animations are on.
    SetOption(kOptBlood, 0);
    EXPECT_EQ(PickBuildingAnimation(10, 2, kNativeNationType), 0);
    SetOption(kOptBlood, 1);
    EXPECT_EQ(PickBuildingAnimation(10, 2, kNativeNationType), 476);
    SetOption(kOptBlood, 0);
    SetOption(kOptAnimations, 0);
    EXPECT_EQ(PickBuildingAnimation(7, 3, 0), 0);
    ReleaseZoomBlock();
}

// A draw list that cannot reach its object (message 6 refused) is freed.
TEST_F(MapObjectsTest, ADrawListThatCannotBePostedIsFreed) {
    // Both lists below are refused, one for a null object and one for an object already destroyed.
    // PostDrawList frees them itself, so the caller must not touch a list after a result of 1, and
    // the free share ends where it began.
    const int free_before = PoolFreePercent();
    EXPECT_EQ(PostDrawList(nullptr, NewBoxCmd(3, GetScreenRect(), 0x41)), 1);
    DisplayObject* object = NewDragLineObj();
    DestroyObj(object);
    EXPECT_EQ(PostDrawList(object, NewBoxCmd(3, GetScreenRect(), 0x41)), 1);
    UpdateObjs();
    EXPECT_EQ(PoolFreePercent(), free_before);
    // Posted, it replaces the object's list.
    MapLabel* labels = GetMapLabels();
    std::snprintf(labels[3].name, sizeof labels[3].name, "Cape Storm");
    DisplayObject* label = NewMapLabelObj(3);
    UpdateObjs();
    DrawCmd* list = NewBoxCmd(5, GetScreenRect(), 0x41);
    EXPECT_EQ(PostDrawList(label, list), 0);
    UpdateObjs();
    // After a result of 0 the object owns the list. The same pointer is in place after the update,
    // so it was taken over and not copied.
    EXPECT_EQ(label->draw_list, list);
}

// Holders are followed 16 deep at most; a loop is counted and left out.
TEST_F(MapObjectsTest, CentringFollowsTheHoldersAShortWay) {
    Unit* ship = MakeUnit(0, 1, 0, 2000, 2100);
    // The leader and the soldier stand at (0, 0), so the view can reach (2000, 2100) only by going
    // through both holders to the ship.
    Unit* leader = MakeUnit(6, 1, 0, 0, 0);
    Unit* soldier = MakeUnit(3, 1, 0, 0, 0);
    leader->containerId = ship->GetId();
    soldier->containerId = leader->GetId();
    EXPECT_EQ(OutermostHolder(soldier), ship);
    CentreViewOnThing(soldier);
    int x = 2000, y = 2100;
    MapToScreen(&x, &y);
    EXPECT_EQ(x, kViewCentreX);
    EXPECT_EQ(y, kViewCentreY);
    ship->containerId = soldier->GetId();  // a loop
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(OutermostHolder(soldier), soldier);
    EXPECT_EQ(AnomalyCount, before + 1);
    // Breaks the loop before the ship serves as the end of the chain; otherwise no walk from the
    // units below would end.
    ship->containerId = kNoThing;
    std::vector<Unit*> chain{ship};
    for (int i = 0; i < 20; ++i) {
        chain.push_back(MakeUnit(3, 1, 0, 0, 0));
        chain.back()->containerId = chain[chain.size() - 2]->GetId();
    }
    // chain[n] is n holders away from the ship. 16 is the last depth that is followed, so
    // chain[20] is returned as its own holder.
    EXPECT_EQ(OutermostHolder(chain[16]), ship);
    EXPECT_EQ(OutermostHolder(chain[20]), chain[20]);  // deeper than 16
    // A building: the middle of its footprint.
    Building* fort = MakeBuilding(7, 1, 0, 8, 9);
    CentreViewOnThing(fort);
    // The footprint adds 64 map units for each tile of its width, so the two tiles of this
    // building put the middle 128 units past its corner.
    x = 8 * 128 + 128;
    y = 9 * 128 + 128;
    MapToScreen(&x, &y);
    EXPECT_EQ(x, kViewCentreX);
}

TEST_F(MapObjectsTest, EnteringAndLeavingTheMapMakeAndDropTheObjects) {
    Unit* unit = MakeUnit(3, 1, 0, 500, 500);
    // With this bit left set, CreateMissingUnitObjects would take the unit as already shown and it
    // would never appear, so entering the map has to clear it.
    unit->displayFlags = kHasDisplayObject;  // left over from an earlier map
    EnterMapDisplay();
    EXPECT_EQ(unit->displayFlags & kHasDisplayObject, 0);
    EXPECT_EQ(MapZoomLevel, kNoZoom);
    EXPECT_EQ(MapLabelsDirty, 1);
    SetZoom(5);
    CreateMissingUnitObjects();
    UpdateMapObjects();
    UpdateObjs();
    int kinds = 0;
    for (DisplayObject* o = ActiveObjs(); o != nullptr; o = o->next_active)
        kinds |= 1 << o->kind;
    EXPECT_EQ(kinds, 1 << kDragLineObj | 1 << kPlacementObj | 1 << kUnitObj);
    LeaveMapDisplay();
    UpdateObjs();
    UpdateObjs();
    RebuildActiveList();
    EXPECT_EQ(ActiveObjs(), nullptr);
    EXPECT_EQ(unit->displayFlags & kHasDisplayObject, 0);
    EXPECT_EQ(LoadedZoomBlock(), 0);
}

TEST_F(MapObjectsTest, TheUnitsExploredTilesAreRedrawnOnceAFrame) {
    ASSERT_EQ(ScreenInit(), 0);
    // Every tile a flat two-pixel shape.
    TileShapes shapes;
    shapes.rows.push_back(TileShapeRow{0, 1, 0});
    shapes.rows.push_back(TileShapeRow{0, 1, 1});
    shapes.texels = {0, 0};
    for (TileShape& shape : shapes.shapes)
        shape = TileShape{1, 2, 0, 0, 0, 0, 0};
    InstallTileShapes(std::move(shapes));
    CentreViewOnTile(11, 10);
    // Centring the view may itself mark parts of the screen, so the list is emptied to leave only
    // what the explored tiles cause.
    ClearDirtyRects();
    AddToExploredArea(10, 10);
    AddToExploredArea(12, 11);
    UpdateMapObjects();
    EXPECT_EQ(ExploredArea().count, 0);
    EXPECT_GT(DirtyRectCount(), 0);
    ClearDirtyRects();
    // The first pass emptied the explored area, so a second one has nothing to redraw and leaves
    // the dirty list empty.
    UpdateMapObjects();
    EXPECT_EQ(DirtyRectCount(), 0);
    // The shapes are global, so empty ones replace them before the next test.
    InstallTileShapes(TileShapes{});
    ScreenShutdown();
}

}  // namespace
}  // namespace vantor
