/*
 * Runs the landmark code on small hand-painted maps and checks the resulting records, marks,
 * messages and labels. The tests either paint terrain and call a finder, or append records by hand
 * and call the code that reads them, so claiming, naming, awards and labels are checked without
 * the finders. The table, labels, map, players, command queue and posted messages are globals,
 * which is why the fixture resets them around a test. Rejected or bounded input is often checked
 * by comparing AnomalyCount before and after. The last test runs real map generation and the
 * finders in game order, twice.
 */
#include "objects/landmarks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/guard.hpp"
#include "base/random.hpp"
#include "base/string_table.hpp"
#include "objects/building.hpp"
#include "objects/command_handlers.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/map_generation.hpp"
#include "objects/thing.hpp"
#include "objects/thing_test_support.hpp"
#include "objects/tile_map.hpp"
#include "rules/messages.hpp"
#include "rules/players.hpp"
#include "session/setup_record.hpp"

namespace vantor {
namespace {

// Terrain bytes are built as class plus sub-type, with sub-types in steps of 8: kInland is 4 + 8 =
// 12 and kColdLand is 4 + 48 = 52.
constexpr int kLand = kTerrainLand;  // sub-type 0
constexpr int kMountain = kTerrainMountains;
constexpr int kInland = 12;     // land, sub-type 8
constexpr int kCoast = 20;      // land, sub-type 16
constexpr int kFarInland = 44;  // land, sub-type 40
constexpr int kColdLand = 52;   // land, sub-type 48
// The flow bytes share class 3 and carry the direction in the sub-type: north 3 + 0, east 3 + 8,
// south 3 + 16, west 3 + 24.
constexpr int kFlowEast = 11;   // flowing water towards x + 1
constexpr int kFlowSouth = 19;
constexpr int kFlowWest = 27;
constexpr int kFlowNorth = 3;

// A game with a cleared map (all plain land, height 0), an empty landmark
// table, the label texts loaded and the players reset.
class LandmarksTest : public GameDataThingTest {
  protected:
    // The base set-up comes first, because the directory and the game data used below belong to
    // it. The string files are written before StringsInit so that the label formats are there to
    // load.
    void SetUp() override {
        GameDataThingTest::SetUp();
        // The first four characters of a line are its key and the rest is the text: "AM19%d ft"
        // later shows up as the label "30000 ft".
        std::ofstream(dir_ / "ENGLISH.STR", std::ios::binary)
            << "AM19%d ft\r\nAM20%d mi\r\nAM21pop %d\r\nNNNMNatives\r\nMCNMCrown\r\n"
            << "Acllcolony\r\n";
        std::ofstream(dir_ / "FACTENG.STR", std::ios::binary).flush();
        StringsInit();
        game_ = GetGameData();
        game_->ClearMap();
        ResetPlayers();
        // Messages and queued commands live outside the game data, so leftovers from an earlier
        // test would upset the exact counts expected below.
        ClearPostedMessages();
        ClearCommandQueue();
        SetCurrentPlayer(0);
    }
    // Undoes the set-up in reverse: strings, messages and players go before the base fixture takes
    // down the game data.
    void TearDown() override {
        StringsShutdown();
        ClearPostedMessages();
        ResetPlayers();
        GameDataThingTest::TearDown();
    }

    // Sets terrain and height together, so leaving out the height flattens the tile to 0.
    void Paint(int x, int y, int terrain, int height = 0) {
        game_->SetTerrainAndHeight(x, y, terrain, height);
    }
    // Both corners are included: (98, 98) to (102, 102) paints 5 x 5 tiles.
    void PaintRect(int x0, int y0, int x1, int y1, int terrain, int height = 0) {
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y)
                Paint(x, y, terrain, height);
    }
    bool Marked(int x, int y) { return (game_->GetTile(x, y)->slope & kTileLandmarkArea) != 0; }

    // Appends a record by hand.
    int AddRecord(uint8_t type, std::vector<std::pair<int, int>> tiles, int32_t value = 0,
                  uint8_t discoverer = kLandmarkUnclaimed, const char* name = "") {
        // Writes only the table, not the tile marks; a test that needs marks calls
        // MarkLandmarkAreas afterwards. The caller keeps the table below 100 records and the list
        // at 50 tiles or fewer, as neither is checked here.
        LandmarkTable* table = GetLandmarkTable();
        Landmark& record = table->records[table->count];
        record = Landmark{};
        record.type = type;
        record.discoverer = discoverer;
        record.value = value;
        // Copies at most 29 characters into the freshly zeroed record, so the last byte stays zero
        // and the name is terminated.
        std::strncpy(record.name, name, kLandmarkNameLength - 1);
        record.tileCount = static_cast<int32_t>(tiles.size());
        for (size_t i = 0; i < tiles.size(); ++i) {
            record.tileX[i] = static_cast<uint8_t>(tiles[i].first);
            record.tileY[i] = static_cast<uint8_t>(tiles[i].second);
        }
        // The old count is the new record's index, which the tests use as the landmark index in
        // commands.
        return table->count++;
    }

    // Returns pointers into the global table in record order; they show whatever the table holds
    // later, not a snapshot.
    std::vector<const Landmark*> OfType(uint8_t type) {
        std::vector<const Landmark*> found;
        LandmarkTable* table = GetLandmarkTable();
        for (int i = 0; i < table->count; ++i)
            if (table->records[i].type == type) found.push_back(&table->records[i]);
        return found;
    }

    // Game command 23 as a peer would send it.
    static CommandBuilder NameCommand(int player, int32_t index, const char* name) {
        CommandBuilder builder(kCommandNameLandmark, player);
        builder.S32(kNameLandmarkIndexOffset, index);
        // Copies no terminator and at most 30 bytes, so a 30-character name fills the whole field
        // and the receiver has to end it.
        builder.Bytes(kNameLandmarkNameOffset, name, std::min<size_t>(std::strlen(name), 30));
        return builder;
    }

    GameData* game_ = nullptr;
};

TEST_F(LandmarksTest, TablesComeAndGoWithTheGameData) {
    ASSERT_NE(GetLandmarkTable(), nullptr);
    ASSERT_NE(GetMapLabels(), nullptr);
    EXPECT_EQ(GetLandmarkTable()->count, 0);
    EXPECT_EQ(GetMapLabels()[0].name[0], '\0');
    // 4 + 100 x 140 bytes. The 140 are the fields packed without padding: 1 + 1 + 4 + 30 + 4 + 50
    // + 50. The struct in memory may be larger through alignment, so its sizeof is no substitute.
    EXPECT_EQ(kLandmarkTableSize, 14004u);
    EXPECT_EQ(kCommandSizeNameLandmark, 42);
    EXPECT_EQ(kNameLandmarkNameOffset + kLandmarkNameLength, 42u);
}

TEST_F(LandmarksTest, TerrainRays) {
    PaintRect(98, 98, 102, 102, kInland);
    // Two matching tiles in every direction: runs 2, lengths 3, mean 2.
    EXPECT_EQ(CountTerrainRays(kInland, 100, 100), 16);
    EXPECT_EQ(ShortestTerrainRay(kInland, 100, 100), 3);
    EXPECT_EQ(RayBalance(kInland, 100, 100), 9);  // 8 directions + the centre's repeat
    // Flowing water continues a ray; a landmark area ends only the shortest.
    Paint(103, 100, kFlowEast);
    // The east ray now runs three tiles and the other seven still two: 3 + 7 x 2 = 17.
    EXPECT_EQ(CountTerrainRays(kInland, 100, 100), 17);
    // Marks the first tile to the north, so that ray has run 0 and length 1, which becomes the
    // shortest. The plain count ignores marks and stays at 17.
    game_->GetTile(100, 99)->slope |= kTileLandmarkArea;
    EXPECT_EQ(ShortestTerrainRay(kInland, 100, 100), 1);
    EXPECT_EQ(CountTerrainRays(kInland, 100, 100), 17);
    // A ray ends at the map's edge.
    EXPECT_EQ(CountTerrainRays(kInland, 0, 0), 0);
}

// The highest tile is 5 columns from the start, outside a 9 x 9 scan around (50, 50), so the climb
// has to pass over (52, 51). The expected value packs y = 54 into the high half and x = 55 into
// the low half.
TEST_F(LandmarksTest, LocalPeakClimbsAndStopsAtTakenAreas) {
    Paint(50, 50, kMountain, 10);
    Paint(52, 51, kMountain, 20);
    Paint(55, 54, kMountain, 30);  // 3 away from (52, 51): only the 9 x 9 scan sees it
    EXPECT_EQ(FindLocalPeak(50, 50), (54 << 16) | 55);
    EXPECT_EQ(FindLocalPeak(55, 54), (54 << 16) | 55);
    game_->GetTile(55, 54)->slope |= kTileLandmarkArea;
    EXPECT_EQ(FindLocalPeak(50, 50), 0);
    // Tiles beyond the edge count as height 0, with an anomaly each.
    const uint32_t before = AnomalyCount;
    // The corner packs to 0 as well, so this result looks the same as a climb that ran into a
    // landmark area.
    EXPECT_EQ(FindLocalPeak(0, 0), 0);  // flat: the corner itself
    EXPECT_GT(AnomalyCount, before);
}

// Peaks on a plain of height 10; each is a mountain of height 30.
struct MountainCase {
    const char* name;
    std::vector<std::pair<int, int>> peaks;
    // Expected record counts; the expected range tiles and value are derived from the peak count.
    size_t peakRecords;
    size_t rangeRecords;
};

class MountainTest : public LandmarksTest, public testing::WithParamInterface<MountainCase> {};

TEST_P(MountainTest, PeaksAndRanges) {
    // The raised plain gives the peaks surroundings of height 10 to stand out from; a mountain at
    // the plain's own height is tested separately and yields no record.
    PaintRect(5, 5, 250, 250, kLand, 10);
    for (auto [x, y] : GetParam().peaks)
        Paint(x, y, kMountain, 30);
    LandmarkTable::FindMountains();
    const auto peaks = OfType(kLandmarkPeak);
    const auto ranges = OfType(kLandmarkRange);
    ASSERT_EQ(peaks.size(), GetParam().peakRecords);
    ASSERT_EQ(ranges.size(), GetParam().rangeRecords);
    for (const Landmark* peak : peaks) {
        EXPECT_EQ(peak->discoverer, kLandmarkUnclaimed);
        EXPECT_EQ(peak->tileCount, 1);
        // Height 30 x 10.
        EXPECT_EQ(peak->value, 300);
    }
    // Where a range is expected it lists one tile for each peak record; the chain of three gives 3
    // tiles and a value of 900.
    if (!ranges.empty()) {
        EXPECT_EQ(ranges[0]->tileCount, static_cast<int32_t>(GetParam().peakRecords));
        EXPECT_EQ(ranges[0]->value, 300 * ranges[0]->tileCount);
        // Joining order: the chain from the first peak found.
        EXPECT_EQ(ranges[0]->tileX[0], GetParam().peaks[0].first);
    }
}

// The cases pin the joining rules from both sides: three peaks 12 tiles apart form a range, two at
// the same spacing do not, and three peaks 20 apart stay single.
INSTANTIATE_TEST_SUITE_P(
    Maps, MountainTest,
    testing::Values(MountainCase{"Chain", {{51, 51}, {63, 51}, {75, 51}}, 3, 1},
                    MountainCase{"TwoPeaks", {{51, 51}, {63, 51}}, 2, 0},
                    MountainCase{"TooFarApart", {{51, 51}, {71, 51}, {91, 51}}, 3, 0},
                    // Peaks within one 11 x 11 area: only the highest-found one.
                    MountainCase{"Crowded", {{51, 51}, {54, 51}}, 1, 0}),
    [](const testing::TestParamInfo<MountainCase>& info) { return info.param.name; });

// Each tile fails one condition only: the first is high enough but has the wrong terrain, the
// second is a mountain level with the plain around it.
TEST_F(LandmarksTest, LowOrNonMountainPeaksAreNoLandmarks) {
    PaintRect(5, 5, 250, 250, kLand, 10);
    Paint(51, 51, kLand, 30);  // high, but not mountains
    Paint(81, 81, kMountain, 10);
    LandmarkTable::FindMountains();
    EXPECT_EQ(GetLandmarkTable()->count, 0);
}

// Regions: a large patch of one land terrain.
struct RegionCase {
    const char* name;
    int terrain;
    bool recorded;
};

class RegionTest : public LandmarksTest, public testing::WithParamInterface<RegionCase> {};

// The patch is 40 x 40 tiles, so a terrain that yields no record is refused for its type and not
// for lack of room.
TEST_P(RegionTest, LargePatch) {
    PaintRect(20, 20, 59, 59, GetParam().terrain);
    LandmarkTable::FindTerrainRegions();
    const auto regions = OfType(kLandmarkRegion);
    if (!GetParam().recorded) {
        EXPECT_TRUE(regions.empty());
        return;
    }
    ASSERT_FALSE(regions.empty());
    const Landmark* region = regions[0];
    // Inland regions need at least six members, the other recorded terrain at least four; the
    // smallest values are therefore 500 and 300.
    EXPECT_GE(region->tileCount, GetParam().terrain == kInland ? 6 : 4);
    EXPECT_LE(region->tileCount, kLandmarkMaxTiles);
    EXPECT_EQ(region->value, 100 * (region->tileCount - 1));
    // Members must lie on the patch's own terrain byte, not merely on the same class of land.
    for (int i = 0; i < region->tileCount; ++i)
        EXPECT_EQ(game_->GetTileTerrain(region->tileX[i], region->tileY[i]), GetParam().terrain);
}

INSTANTIATE_TEST_SUITE_P(Maps, RegionTest,
                         testing::Values(RegionCase{"Inland", kInland, true},
                                         RegionCase{"Coast", kCoast, true},
                                         RegionCase{"FarInlandNever", kFarInland, false},
                                         RegionCase{"PlainLandNever", kLand, false}),
                         [](const testing::TestParamInfo<RegionCase>& info) {
                             return info.param.name;
                         });

// The patch and the 21-tile river would each qualify on an empty table, so the unchanged count
// shows that the finders stop at the limit. One more record would be written past the end of the
// array.
TEST_F(LandmarksTest, FindersAddNothingToAFullTable) {
    PaintRect(20, 20, 59, 59, kInland);
    for (int x = 100; x <= 120; ++x)
        Paint(x, 100, kFlowEast);
    GetLandmarkTable()->count = kMaxLandmarks;
    LandmarkTable::FindTerrainRegions();
    LandmarkTable::FindRivers();
    EXPECT_EQ(GetLandmarkTable()->count, kMaxLandmarks);
}

TEST_F(LandmarksTest, RiversLongerThanTenSteps) {
    // Eleven tiles flowing east from (50, 100): 11 steps.
    for (int x = 50; x <= 60; ++x)
        Paint(x, 100, kFlowEast);
    // Ten tiles flowing south from (150, 50): 10 steps, too short.
    for (int y = 50; y <= 59; ++y)
        Paint(150, y, kFlowSouth);
    LandmarkTable::FindRivers();
    const auto rivers = OfType(kLandmarkRiver);
    ASSERT_EQ(rivers.size(), 1u);
    const Landmark* river = rivers[0];
    // 11 steps x 10. The southward river has exactly ten steps, which is not longer than ten, so
    // it leaves no record.
    EXPECT_EQ(river->value, 110);
    ASSERT_EQ(river->tileCount, 3);
    EXPECT_EQ(river->tileX[0], 50);  // the source, then the tiles of steps 5 and 10
    EXPECT_EQ(river->tileX[1], 55);
    EXPECT_EQ(river->tileX[2], 60);
    EXPECT_EQ(river->tileY[2], 100);
}

// The flow runs (98, 100), (99, 100), (100, 100), (100, 101), (99, 101) and back to (99, 100), so
// following it has no natural end. Only (98, 100) is fed by no other tile, which is why a single
// river is found.
TEST_F(LandmarksTest, RiverIntoACircleIsCutOff) {
    // A source flowing east into a ring of four tiles that flow round.
    Paint(98, 100, kFlowEast);
    Paint(99, 100, kFlowEast);
    Paint(100, 100, kFlowSouth);
    Paint(100, 101, kFlowWest);
    Paint(99, 101, kFlowNorth);
    // (99, 100) is fed by (99, 101) as well; the source is (98, 100).
    const uint32_t before = AnomalyCount;
    LandmarkTable::FindRivers();
    EXPECT_GT(AnomalyCount, before);
    const auto rivers = OfType(kLandmarkRiver);
    ASSERT_EQ(rivers.size(), 1u);
    // 5001 steps x 10: the walk is broken off once it passes 5000 steps and the river is still
    // recorded.
    EXPECT_EQ(rivers[0]->value, 50010);
    // One tile for every five steps would give about a thousand, so the list stops at its capacity
    // while the length goes on counting.
    EXPECT_EQ(rivers[0]->tileCount, kLandmarkMaxTiles);
    EXPECT_EQ(rivers[0]->tileX[0], 98);
}

// Byte 51 is the flowing-water class 3 with sub-type 48, the sub-type of cold land. The strip is
// 21 tiles long, so its length is not what rules it out.
TEST_F(LandmarksTest, FrozenWaterIsNoRiver) {
    for (int x = 50; x <= 70; ++x)
        Paint(x, 100, 51);
    LandmarkTable::FindRivers();
    EXPECT_EQ(GetLandmarkTable()->count, 0);
}

TEST_F(LandmarksTest, CentreTileComesFirst) {
    AddRecord(kLandmarkRange, {{10, 10}, {30, 10}, {20, 10}});
    AddRecord(kLandmarkRiver, {{10, 10}, {30, 10}});  // two tiles: unchanged
    // Ties: the first nearest tile wins (here the anchor itself).
    AddRecord(kLandmarkRegion, {{19, 10}, {21, 10}, {20, 20}, {20, 0}});
    LandmarkTable::PutCentreTileFirst();
    const LandmarkTable* table = GetLandmarkTable();
    // The tiles average to (20, 10), which is the third tile. It trades places with the anchor, so
    // 10 ends up in slot 2; shifting the list along would have left 30 there.
    EXPECT_EQ(table->records[0].tileX[0], 20);
    EXPECT_EQ(table->records[0].tileX[2], 10);
    EXPECT_EQ(table->records[1].tileX[0], 10);
    EXPECT_EQ(table->records[2].tileX[0], 19);
}

// Both counts are broken at once, so each reader has to bound the table to 100 records and the
// tile list to 50 before it walks them.
TEST_F(LandmarksTest, DamagedCountsAreBounded) {
    const int index = AddRecord(kLandmarkRange, {{10, 10}, {30, 10}, {20, 10}});
    GetLandmarkTable()->records[index].tileCount = 5000;
    GetLandmarkTable()->count = 5000;
    const uint32_t before = AnomalyCount;
    LandmarkTable::PutCentreTileFirst();
    game_->MarkLandmarkAreas();
    LandmarkTable::ClaimIfExplored(0, 10, 10);
    EXPECT_GT(AnomalyCount, before);
    // A negative count means no records in use: index 0 gives null although its data is still in
    // the array.
    GetLandmarkTable()->count = -3;
    game_->MarkLandmarkAreas();
    EXPECT_EQ(GetLandmark(0), nullptr);
    EXPECT_EQ(LandmarkTable::GetLongestRiverOwner(), -1);
}

TEST_F(LandmarksTest, MarksCoverExactlyTheRecordedTiles) {
    AddRecord(kLandmarkRiver, {{10, 10}, {15, 10}});
    AddRecord(kLandmarkPeak, {{40, 41}});
    // A stale mark that no record lists; marking has to clear the old marks first, or this one
    // would survive.
    game_->GetTile(100, 100)->slope |= kTileLandmarkArea;
    game_->MarkLandmarkAreas();
    EXPECT_TRUE(Marked(10, 10));
    EXPECT_TRUE(Marked(15, 10));
    EXPECT_TRUE(Marked(40, 41));
    // River tiles are recorded with gaps, and the tiles between them are not marked.
    EXPECT_FALSE(Marked(11, 10));
    EXPECT_FALSE(Marked(100, 100));
    game_->ClearLandmarkAreas();
    EXPECT_FALSE(Marked(10, 10));
}

// The two records share tile (20, 10), so one exploration reaches both: the river is claimed on
// its last tile, and the peak, already being named, must stay as it is.
TEST_F(LandmarksTest, ExploringTheLastTileClaims) {
    const int river = AddRecord(kLandmarkRiver, {{10, 10}, {20, 10}});
    const int peak = AddRecord(kLandmarkPeak, {{20, 10}}, 300, kLandmarkNaming);
    game_->MarkLandmarkAreas();
    game_->SetTileExplored(1, 10, 10);
    LandmarkTable::ClaimIfExplored(1, 10, 10);
    EXPECT_EQ(GetLandmark(river)->discoverer, kLandmarkUnclaimed);  // (20, 10) not explored yet
    // The exploration command explores (20, 10) and around, then claims.
    CommandBuilder explore(kCommandExplore, 1);
    explore.U8(4, 20).U8(5, 10);
    SetCurrentPlayer(1);
    ASSERT_EQ(AppendCommand(explore.data()), 0);
    // A claim stores the naming value and not the player; the player's number is entered when the
    // naming command is carried out.
    EXPECT_EQ(GetLandmark(river)->discoverer, kLandmarkNaming);
    EXPECT_EQ(GetLandmark(peak)->discoverer, kLandmarkNaming);  // already claimed: unchanged
    // Owners outside the player slots are skipped.
    const uint32_t before = AnomalyCount;
    LandmarkTable::ClaimIfExplored(7, 10, 10);
    LandmarkTable::ClaimIfExplored(-1, 10, 10);
    // Each of the two bad owners, 7 and -1, is counted once.
    EXPECT_EQ(AnomalyCount, before + 2);
}

// Player 2's command is queued first, yet player 1 gets the landmark, so the outcome depends on
// player order and not on arrival order.
TEST_F(LandmarksTest, NamingInTheEndOfTurnRun) {
    const int peak = AddRecord(kLandmarkPeak, {{20, 10}}, 300);
    SetPlayerAbility(2, 3, 4, 7);
    SetPlayerName(1, "Orla");
    // Mode 1 (issue and replay) changes nothing.
    CommandBuilder first = NameCommand(2, peak, "Mount Bell");
    ApplyNameLandmarkCommand(1, first.data());
    EXPECT_EQ(GetLandmark(peak)->discoverer, kLandmarkUnclaimed);
    // Two players name it in one turn: sorted by player, player 1 wins.
    ASSERT_EQ(AppendRawCommands(first.data(), first.size()), 0);
    CommandBuilder second = NameCommand(1, peak, "Orla Peak");
    ASSERT_EQ(AppendRawCommands(second.data(), second.size()), 0);
    // The argument 2 is the mode that really applies a naming, in contrast to the mode 1 call
    // above.
    game_->RunCommands(2);
    const Landmark* named = GetLandmark(peak);
    EXPECT_EQ(named->discoverer, 1);
    EXPECT_STREQ(named->name, "Orla Peak");
    EXPECT_EQ(GetExplorationPoints(1), 300);
    EXPECT_EQ(GetExplorationPoints(2), 0);
    // The loser gains neither points nor ability; 7 is the value set at the start.
    EXPECT_EQ(GetPlayerAbilityValue(2, 3), 7);
    const auto& posted = GetPostedMessages();
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[0].player, 1);
    EXPECT_EQ(posted[0].kind, kMessageLandmarkNamed);
    EXPECT_EQ(posted[0].texts, std::vector<std::string>{"Orla Peak"});
    EXPECT_EQ(posted[1].player, 2);
    EXPECT_EQ(posted[1].kind, kMessageLandmarkTaken);
    // The loser's message carries its own proposal, the winner's player name and the name the
    // landmark now has, in that order.
    EXPECT_EQ(posted[1].texts, (std::vector<std::string>{"Mount Bell", "Orla", "Orla Peak"}));
    EXPECT_EQ(posted[2].player, -1);
    EXPECT_EQ(posted[2].kind, kNewsLandmarkNamed);
    // The news item goes to player -1 rather than to one slot, and carries the landmark index.
    EXPECT_EQ(posted[2].ints, std::vector<int32_t>{peak});
}

TEST_F(LandmarksTest, NamingGrowsTheExplorationAbility) {
    const int river = AddRecord(kLandmarkRiver, {{20, 10}}, 250);
    SetPlayerAbility(3, 5, 4, 7);
    CommandBuilder name = NameCommand(3, river, "Long Water");
    ApplyNameLandmarkCommand(2, name.data());
    // The ability grows by a tenth of the landmark's value, 7 + 250 / 10 = 32, while the
    // exploration points receive the full 250.
    EXPECT_EQ(GetPlayerAbilityValue(3, 5), 32);
    EXPECT_EQ(GetExplorationPoints(3), 250);
}

TEST_F(LandmarksTest, NamingCommandsThatDoNotFitAreSkipped) {
    AddRecord(kLandmarkPeak, {{20, 10}}, 300);
    // A 30-character name is cut to 29 characters.
    CommandBuilder long_name = NameCommand(0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    // Bad indices, an unused record, a player beyond the slots.
    CommandBuilder negative = NameCommand(0, -1, "x");
    CommandBuilder beyond = NameCommand(0, 100, "x");
    CommandBuilder unused = NameCommand(0, 5, "x");
    CommandBuilder stranger = NameCommand(7, 0, "x");
    const uint32_t before = AnomalyCount;
    for (CommandBuilder* command : {&negative, &beyond, &unused, &stranger})
        ApplyNameLandmarkCommand(2, command->data());
    // Indices -1 and 100 lie outside the table and are skipped without a count, so four bad
    // commands raise the counter by only two.
    EXPECT_EQ(AnomalyCount, before + 2);  // the unused record and the stranger
    EXPECT_EQ(GetLandmark(0)->discoverer, kLandmarkUnclaimed);
    EXPECT_TRUE(GetPostedMessages().empty());
    // Runs last because the record must still be unclaimed for it to succeed, which also shows
    // that the skipped commands left no trace. The cut keeps the 30th byte as terminator: 26
    // letters and three digits remain.
    ApplyNameLandmarkCommand(2, long_name.data());
    EXPECT_STREQ(GetLandmark(0)->name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012");
}

TEST_F(LandmarksTest, SendingReplacesAQueuedNaming) {
    AddRecord(kLandmarkPeak, {{20, 10}}, 300);
    AddRecord(kLandmarkPeak, {{30, 10}}, 300);
    game_->SendNameLandmarkCommand(0, 0, 0, "First");
    game_->SendNameLandmarkCommand(0, 0, 1, "Other");
    game_->SendNameLandmarkCommand(0, 0, 0, "Second");
    std::vector<std::string> names;
    for (uint8_t* command = GetCommandBuffer(); command != nullptr; command = NextCommand(command))
        names.emplace_back(reinterpret_cast<const char*>(command + kNameLandmarkNameOffset));
    // The second naming of landmark 0 removes the first and is appended at the end, so it now
    // follows the command for landmark 1, which is untouched. The queue holds 2 x 42 = 84 bytes.
    EXPECT_EQ(names, (std::vector<std::string>{"Other", "Second"}));
    EXPECT_EQ(GetCommandBytesUsed(), 2u * kCommandSizeNameLandmark);
    game_->RunCommands(2);
    EXPECT_STREQ(GetLandmark(0)->name, "Second");
    EXPECT_STREQ(GetLandmark(1)->name, "Other");
}

// These records have discoverers but mostly no names, so the awards go by the discoverer field and
// not by the name text.
TEST_F(LandmarksTest, AwardsForHighestPeakAndLongestRiver) {
    EXPECT_EQ(LandmarkTable::GetHighestPeakOwner(), -1);
    EXPECT_EQ(LandmarkTable::GetLongestRiverOwner(), -1);
    Paint(10, 10, kMountain, 40);
    Paint(20, 10, kMountain, 50);
    Paint(30, 10, kMountain, 60);
    AddRecord(kLandmarkPeak, {{10, 10}}, 400, 3);
    // The highest peak of all, at height 60, is passed over because nobody owns it; player 4 wins
    // with 50.
    AddRecord(kLandmarkPeak, {{30, 10}}, 600, kLandmarkUnclaimed);  // unnamed: no award
    AddRecord(kLandmarkPeak, {{20, 10}}, 500, 4);
    AddRecord(kLandmarkRiver, {{1, 1}, {2, 2}}, 200, 5);
    AddRecord(kLandmarkRiver, {{1, 1}, {2, 2}, {3, 3}}, 300, 6);
    AddRecord(kLandmarkRiver, {{1, 1}, {2, 2}, {3, 3}}, 300, 2);  // a tie: the first wins
    EXPECT_EQ(LandmarkTable::GetHighestPeakOwner(), 4);
    EXPECT_EQ(LandmarkTable::GetLongestRiverOwner(), 6);
    // The record still says 500, but the map height is now 0, so the award moves to player 3's
    // peak at height 40.
    Paint(20, 10, kMountain, 0);  // the height counts as the map has it now
    EXPECT_EQ(LandmarkTable::GetHighestPeakOwner(), 3);
}

// Labels are filled from the front, landmarks in record order and then colonies. The unnamed
// region takes no slot, so the colony follows directly at index 3.
TEST_F(LandmarksTest, MapLabelsForLandmarksAndColonies) {
    Paint(40, 40, kColdLand);
    AddRecord(kLandmarkPeak, {{40, 40}}, 300, 1, "Mount Bell");
    AddRecord(kLandmarkRange, {{80, 40}}, 900, 2, "Grey Hills");
    AddRecord(kLandmarkRiver, {{120, 40}}, 250, 3, "Long Water");
    AddRecord(kLandmarkRegion, {{160, 40}}, 250, kLandmarkUnclaimed);  // unnamed: no label
    auto* colony = Make<Colony>(kKindColony, 0, 6400, 12800);
    std::strcpy(colony->name, "Haven");
    colony->labor = 120;
    auto* center = Make<Building>(kKindBuilding, 0, 6400, 12800, colony->GetId());
    center->buildingType = kCityCenter;
    center->level = 1;
    // The village has a level 1 city center just like the colony, yet it gets no label: the slots
    // from 4 on must be empty.
    auto* village = Make<NativeVillage>(kKindColony, kOwnerNatives, 9000, 9000);
    auto* hut = Make<Building>(kKindBuilding, kOwnerNatives, 9000, 9000, village->GetId());
    hut->buildingType = kCityCenter;
    hut->level = 1;
    // Building the labels has to free old entries too, or this one would stay on the map.
    GetMapLabels()[10].name[0] = 'x';  // a stale label

    game_->BuildMapLabels();
    const MapLabel* labels = GetMapLabels();
    EXPECT_STREQ(labels[0].name, "Mount Bell");
    // The peak's value is shown times 100, so 300 gives 30000; the river's is divided by 10, so
    // 250 gives 25.
    EXPECT_STREQ(labels[0].value, "30000 ft");
    EXPECT_EQ(labels[0].x, 40 * 128);
    EXPECT_EQ(labels[0].colour, 215);
    EXPECT_EQ(labels[0].shade, 215);
    EXPECT_STREQ(labels[1].name, "Grey Hills");
    EXPECT_STREQ(labels[1].value, "");
    // One tile is 128 map units. The range label is shifted 280 units in both axes, while the peak
    // label above sits at the tile's own x.
    EXPECT_EQ(labels[1].x, 80 * 128 - 280);
    EXPECT_EQ(labels[1].y, 40 * 128 + 280);
    EXPECT_EQ(labels[1].colour, 224);
    EXPECT_EQ(labels[1].shade, 211);
    EXPECT_STREQ(labels[2].value, "25 mi");
    EXPECT_STREQ(labels[3].name, "Haven");
    EXPECT_STREQ(labels[3].value, "pop 120");
    // A colony label is placed relative to the colony's position: 6400 + 478 = 6878 and 12800 -
    // 222 = 12578.
    EXPECT_EQ(labels[3].x, 6400 + 478);
    EXPECT_EQ(labels[3].y, 12800 - 222);
    EXPECT_EQ(labels[3].shade, 224);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(labels[i].kind, 2);
        EXPECT_EQ(labels[i].styleA, 4);
        EXPECT_EQ(labels[i].styleB, 3);
        EXPECT_EQ(labels[i].made, 0);
    }
    for (int i = 4; i < kMapLabelCount; ++i)
        EXPECT_EQ(labels[i].name[0], '\0') << i;
}

// A and B lie two tiles, or 256 map units, apart and push each other along opposite diagonals by
// 64 units. The third label is about a hundred tiles away and must not move.
TEST_F(LandmarksTest, NearbyLandmarkLabelsSpreadApart) {
    AddRecord(kLandmarkPeak, {{100, 100}}, 300, 1, "A");
    AddRecord(kLandmarkPeak, {{102, 100}}, 300, 1, "B");
    AddRecord(kLandmarkPeak, {{200, 100}}, 300, 1, "Far");
    const uint32_t before = AnomalyCount;
    game_->BuildMapLabels();
    const MapLabel* labels = GetMapLabels();
    EXPECT_EQ(AnomalyCount, before + 2);
    // B moves away first, then A away from B's new place.
    EXPECT_EQ(labels[1].x, 102 * 128 + 64);
    EXPECT_EQ(labels[1].y, 100 * 128 - 64);
    EXPECT_EQ(labels[0].x, 100 * 128 - 64);
    EXPECT_EQ(labels[0].y, 100 * 128 + 64);
    EXPECT_EQ(labels[2].x, 200 * 128);
}

TEST_F(LandmarksTest, GeneratedMapLandmarksAreSoundAndRepeatable) {
    // Puts the global settings back when the test ends, including an early return from a failed
    // assertion. It is created before the settings are changed, so it saves the original ones.
    struct RestoreSettings {
        GameSettings saved = GetGameSettings();
        ~RestoreSettings() { GetGameSettings() = saved; }
    } restore;
    GetGameSettings().sea_seeds = 30;
    GetGameSettings().land_seeds = 40;
    auto generate = [&]() {
        // Reseeding with the same number is what makes both runs produce the same map.
        SeedRandom(GetGameRandom(), 12345);
        game_->ClearMap();
        game_->StartMapGeneration();
        int steps = 0;
        // The step limit turns a generation that never finishes into a failed test instead of a
        // hang.
        while (game_->StepMapGeneration() == 0 && steps < 100000)
            ++steps;
        ASSERT_LT(steps, 100000);
        // The finders append to the table, so the count has to be 0 before them. Putting the
        // centre tile first comes last, since it reorders the tiles of records already found.
        GetLandmarkTable()->count = 0;
        LandmarkTable::FindMountains();
        LandmarkTable::FindTerrainRegions();
        LandmarkTable::FindRivers();
        LandmarkTable::PutCentreTileFirst();
    };
    generate();
    // A copy, because the second run overwrites the one global table and a reference would compare
    // it with itself.
    const LandmarkTable first = *GetLandmarkTable();
    ASSERT_GT(first.count, 0);
    ASSERT_LE(first.count, kMaxLandmarks);
    for (int i = 0; i < first.count; ++i) {
        const Landmark& record = first.records[i];
        EXPECT_GE(record.type, kLandmarkRange);
        EXPECT_LE(record.type, kLandmarkRiver);
        EXPECT_EQ(record.discoverer, kLandmarkUnclaimed);
        EXPECT_GE(record.tileCount, 1);
        EXPECT_LE(record.tileCount, kLandmarkMaxTiles);
        if (record.type == kLandmarkPeak) {
            EXPECT_EQ(TerrainClass(game_->GetTileTerrain(record.tileX[0], record.tileY[0])),
                      kTerrainMountains);
        }
        if (record.type == kLandmarkRegion) {
            for (int t = 0; t < record.tileCount; ++t) {
                EXPECT_EQ(game_->GetTileTerrain(record.tileX[t], record.tileY[t]),
                          game_->GetTileTerrain(record.tileX[0], record.tileY[0]));
            }
        }
    }
    generate();
    const LandmarkTable& second = *GetLandmarkTable();
    ASSERT_EQ(second.count, first.count);
    for (int i = 0; i < first.count; ++i) {
        EXPECT_EQ(second.records[i].type, first.records[i].type);
        EXPECT_EQ(second.records[i].value, first.records[i].value);
        // Compares all 50 entries, so the slots beyond the tile count have to match as well.
        EXPECT_EQ(0, std::memcmp(second.records[i].tileX, first.records[i].tileX,
                                 sizeof first.records[i].tileX));
    }
}

}  // namespace
}  // namespace vantor
