/*
 * Runs the founding and abandonment requests against a small prepared map. Mode 1 calls are judged
 * by their 0 or 1 and by the code left in the reason string; mode 2 calls by the value returned,
 * the command produced and the marks left on the unit or colony. The fixture installs recording
 * handlers that count commands and, for a founding, keep the bytes, so a test can read fields back
 * at their offsets. The counters are globals, so SetUp must zero them before a test issues
 * anything.
 */
#include "objects/colony_founding.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/building.hpp"
#include "objects/building_placement.hpp"
#include "objects/command_queue.hpp"
#include "objects/explored_area.hpp"
#include "objects/game_data.hpp"
#include "objects/recording_notices.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/thing_test_support.hpp"
#include "objects/tile_map.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

// Each line holds one four-character code twice, so a reason that reads CB03 tells exactly which
// entry the request chose.
constexpr const char* kTestStrings =
    "Afc2Afc2\r\nCB02CB02\r\nACB1ACB1\r\nAfc1Afc1\r\nCB03CB03\r\nCB00CB00\r\nCB01CB01\r\n";

int g_founds = 0;
uint8_t g_last_found[kCommandSizeFoundColony] = {};
// Only mode 1 is recorded, so calls in another mode leave the count alone. The destination is an
// array, so sizeof covers the whole command, not a pointer.
int RecordFound(int mode, uint8_t* command) {
    if (mode == 1) {
        ++g_founds;
        std::memcpy(g_last_found, command, sizeof(g_last_found));
    }
    return 0;
}

int g_abandons = 0;
int RecordAbandon(int mode, uint8_t*) {
    if (mode == 1) ++g_abandons;
    return 0;
}

// Little-endian. The top byte is widened to unsigned before the shift because a byte of 128 or
// more would not fit a signed int when shifted by 24.
int32_t ReadS32(const uint8_t* p) {
    return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) |
                                (static_cast<uint32_t>(p[3]) << 24));
}
// Little-endian and unsigned: the bytes 0x00 0x14 give 5120, which is tile 40 at 128 map units a
// tile.
int ReadU16(const uint8_t* p) {
    return p[0] | (p[1] << 8);
}

// Land in rows and columns 1..60, flat and explored by player 0; player 0
// has a colony on (20, 20) with a level-1 City Center (radius 4) and a
// colonist on (40, 40).
class FoundingTest : public GameDataThingTest {
  protected:
    RecordingNotices notices_;
    void SetUp() override {
        GameDataThingTest::SetUp();
        // Both files must exist before StringsInit. Each temporary stream closes at the end of its
        // statement, so the text is on disk by then, and binary mode keeps the \r\n as written.
        // The second file is left empty.
        std::ofstream("ENGLISH.STR", std::ios::binary) << kTestStrings;
        std::ofstream("FACTENG.STR", std::ios::binary).flush();
        StringsInit();
        ResetPlayers();
        ResetExploredArea();
        ClearCommandQueue();
        game_ = GetGameData();
        game_->ClearMap();
        // Row and column 0 stay as ClearMap left them; a later test relies on (0, 0) being
        // refused.
        for (int x = 1; x <= 60; ++x) {
            for (int y = 1; y <= 60; ++y) {
                game_->SetTerrainAndHeight(x, y, kTerrainLand, 10);
                game_->SetTileSlope(0, x, y);
                game_->SetTileExplored(0, x, y);
            }
        }
        // The colony comes first because the City Center needs its id as container.
        colony_ = Make<Colony>(kKindColony, 0, 20 * kTileUnits, 20 * kTileUnits);
        Building* center =
            Make<Building>(kKindBuilding, 0, 20 * kTileUnits, 20 * kTileUnits, colony_->GetId());
        center->buildingType = kCityCenter;
        center->level = 1;
        unit_ = Make<Unit>(kKindUnit, 0, 40 * kTileUnits, 40 * kTileUnits);
        unit_->unitClass = kUnitClassColonist;
        // The mode 2 test looks for this 77 in the command.
        unit_->movesLeft = 77;
        // g_last_found is not cleared here, so its bytes mean something only after a test has seen
        // g_founds rise.
        g_founds = 0;
        g_abandons = 0;
        SetCommandHandlerForTest(kCommandFoundColony, RecordFound);
        SetCommandHandlerForTest(kCommandAbandonColony, RecordAbandon);
    }
    void TearDown() override {
        ResetCommandHandlersForTest();
        ClearCommandQueue();
        StringsShutdown();
        ResetPlayers();
        GameDataThingTest::TearDown();
    }

    int Found(int32_t unit, int x, int y, std::string* reason) {
        return game_->RequestFoundColony(1, reason, 0, unit, "New", PackTile(x, y));
    }

    GameData* game_ = nullptr;
    Colony* colony_ = nullptr;
    Unit* unit_ = nullptr;
};

TEST_F(FoundingTest, EveryFoundingRefusalIsReachable) {
    std::string reason;
    EXPECT_EQ(Found(unit_->GetId(), 40, 40, &reason), 0);
    EXPECT_EQ(reason, "CB03");

    // Not a unit, not a colonist, not the player's.
    EXPECT_EQ(Found(colony_->GetId(), 40, 40, &reason), 1);
    EXPECT_EQ(reason, "Afc2");
    EXPECT_EQ(Found(987654, 40, 40, &reason), 1);
    EXPECT_EQ(reason, "Afc2");
    // The id now names player 0's own unit, so only the class can cause the refusal. The class is
    // restored before the next case, which varies the player alone.
    unit_->unitClass = 1;
    EXPECT_EQ(Found(unit_->GetId(), 40, 40, &reason), 1);
    EXPECT_EQ(reason, "Afc2");
    unit_->unitClass = kUnitClassColonist;
    EXPECT_EQ(game_->RequestFoundColony(1, &reason, 1, unit_->GetId(), "X", PackTile(40, 40)), 1);
    EXPECT_EQ(reason, "Afc2");

    // Already founding.
    unit_->unitFlags |= kUnitFounding;
    EXPECT_EQ(Found(unit_->GetId(), 40, 40, &reason), 1);
    EXPECT_EQ(reason, "CB02");
    unit_->unitFlags = 0;

    // Inside the colony's radius: 4 east is inside, 5 east not.
    EXPECT_EQ(Found(unit_->GetId(), 24, 20, &reason), 1);
    EXPECT_EQ(reason, "ACB1");
    EXPECT_EQ(Found(unit_->GetId(), 25, 20, &reason), 0);

    // The City Center could not stand there.
    game_->SetTileSlope(5, 41, 41);
    // The slope lies on (41, 41), not on the requested (40, 40), so the placement check reaches
    // beyond the named tile.
    EXPECT_EQ(Found(unit_->GetId(), 40, 40, &reason), 1);
    EXPECT_EQ(reason, "Afc1");
}

TEST_F(FoundingTest, VillagesAndMissingUnitsAndTiles) {
    // A native village's radius does not keep colonies away.
    NativeVillage* village =
        Make<NativeVillage>(kKindColony, kOwnerNatives, 40 * kTileUnits, 30 * kTileUnits);
    village->population = 9;  // radius 5
    // Shows that the tile really is inside the village's radius; otherwise the accepted founding
    // below would prove nothing.
    EXPECT_EQ(village->IsWithinBuildingDist(42, 32), 1);
    std::string reason;
    EXPECT_EQ(Found(kNoThing, 42, 32, &reason), 0);
    EXPECT_EQ(reason, "CB03");
    // Without a tile only the unit is checked.
    EXPECT_EQ(Found(unit_->GetId(), 0, 0, &reason), 1);  // (0, 0) is not flat land
    // The same unit passes with kNoTile but fails with (0, 0): the first skips the tile checks,
    // the second is an ordinary tile.
    EXPECT_EQ(game_->RequestFoundColony(1, &reason, 0, unit_->GetId(), "New", kNoTile), 0);
    EXPECT_EQ(game_->RequestFoundColony(1, nullptr, 0, kNoThing, nullptr, kNoTile), 0);
}

TEST_F(FoundingTest, ModeTwoCarriesTheUnitsStoreAndMoves) {
    CommodityStore* first = Make<CommodityStore>(kKindStore, 0, 0, 0, unit_->GetId());
    // With two stores in the unit, the command is expected to name the later one.
    CommodityStore* last = Make<CommodityStore>(kKindStore, 0, 0, 0, unit_->GetId());
    ASSERT_NE(first, nullptr);
    size_t size = 0;
    // The counter is read before the request, since issuing the founding draws the new colony's id
    // from it.
    const int32_t next = game_->GetThingIdCounters(&size)[0];
    const int32_t id =
        game_->RequestFoundColony(2, nullptr, 0, unit_->GetId(), "Avalon", PackTile(40, 41));
    EXPECT_EQ(id, next);
    ASSERT_EQ(g_founds, 1);
    EXPECT_EQ(g_last_found[0], kCommandFoundColony);
    // The name starts at byte 4 and takes 30 bytes, 29 characters and a terminator, which puts the
    // next field at 34.
    EXPECT_STREQ(reinterpret_cast<const char*>(g_last_found + 4), "Avalon");
    EXPECT_EQ(ReadS32(g_last_found + 34), id);
    EXPECT_EQ(ReadS32(g_last_found + 38), last->GetId());
    EXPECT_EQ(ReadS32(g_last_found + 42), unit_->GetId());
    EXPECT_EQ(ReadS32(g_last_found + 46), 77);
    EXPECT_EQ(ReadU16(g_last_found + 50), 40 * kTileUnits);
    EXPECT_EQ(ReadU16(g_last_found + 52), 41 * kTileUnits);
    // The command carries the old 77 while the unit itself drops to 0, so the moves must be copied
    // before they are cleared.
    EXPECT_EQ(unit_->movesLeft, 0);
    EXPECT_EQ(notices_.nextUnitChecks, 1);
}

TEST_F(FoundingTest, ModeTwoWithoutAUnitDrawsTheStoreIdFirst) {
    size_t size = 0;
    // Both new ids come from counter 6, with 6 in the top byte: the store takes the first value
    // and the colony the one after it.
    const int32_t next = game_->GetThingIdCounters(&size)[6] + (6 << 24);
    const std::string long_name(40, 'n');
    const uint32_t before = AnomalyCount;
    const int32_t id = game_->RequestFoundColony(2, nullptr, kOwnerNatives, kNoThing,
                                                 long_name.c_str(), PackTile(50, 50));
    EXPECT_EQ(AnomalyCount, before + 1);  // the name was cut
    ASSERT_EQ(g_founds, 1);
    EXPECT_EQ(g_last_found[1], kOwnerNatives);
    EXPECT_EQ(ReadS32(g_last_found + 38), next);
    EXPECT_EQ(id, next + 1);
    EXPECT_EQ(ReadS32(g_last_found + 42), kNoThing);
    EXPECT_EQ(ReadS32(g_last_found + 46), 0);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(g_last_found + 4)),
              static_cast<size_t>(kMaxColonyNameLength));
    EXPECT_EQ(notices_.nextUnitChecks, 0);
    // No tile, or a unit id that names no unit: nothing is issued.
    EXPECT_EQ(game_->RequestFoundColony(2, nullptr, 0, kNoThing, "A", kNoTile), kNoThing);
    // The id exists but belongs to a colony, so the request must not fall back to a founding
    // without a unit.
    EXPECT_EQ(game_->RequestFoundColony(2, nullptr, 0, colony_->GetId(), "A", PackTile(9, 9)),
              kNoThing);
    EXPECT_EQ(g_founds, 1);
}

TEST_F(FoundingTest, AbandonRefusals) {
    std::string reason;
    // 40 is the last labor value that is allowed; 41 is refused.
    colony_->labor = 40;
    EXPECT_EQ(game_->RequestAbandonColony(1, &reason, 0, colony_->GetId()), 0);
    colony_->labor = 41;
    EXPECT_EQ(game_->RequestAbandonColony(1, &reason, 0, colony_->GetId()), 1);
    EXPECT_EQ(reason, "CB01");
    colony_->labor = 0;
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(game_->RequestAbandonColony(1, &reason, 0, unit_->GetId()), 1);
    EXPECT_EQ(reason, "CB00");
    EXPECT_EQ(game_->RequestAbandonColony(1, &reason, 1, colony_->GetId()), 1);
    EXPECT_EQ(reason, "CB00");
    // A wrong kind of thing and a foreign colony each count one anomaly.
    EXPECT_EQ(AnomalyCount, before + 2);
}

TEST_F(FoundingTest, AbandonModeTwoQueuesThenWithdraws) {
    EXPECT_EQ(game_->RequestAbandonColony(2, nullptr, 0, colony_->GetId()), 2);
    EXPECT_EQ(g_abandons, 1);
    EXPECT_TRUE(colony_->turnFlags & kTurnAbandonPending);
    // The handler has already run once, yet the command also stays queued, which is what makes a
    // withdrawal possible.
    EXPECT_EQ(GetCommandBytesUsed(), static_cast<uint32_t>(kCommandSizeAbandonColony));
    EXPECT_EQ(ReadS32(GetCommandBuffer() + 4), colony_->GetId());

    // The same call works as a toggle: with the pending mark set it takes the command out of the
    // queue and clears the mark, again returning 2.
    EXPECT_EQ(game_->RequestAbandonColony(2, nullptr, 0, colony_->GetId()), 2);
    EXPECT_FALSE(colony_->turnFlags & kTurnAbandonPending);
    EXPECT_EQ(GetCommandBytesUsed(), 0u);

    // A mark without its command: counted, the mark stays.
    colony_->turnFlags |= kTurnAbandonPending;
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(game_->RequestAbandonColony(2, nullptr, 0, colony_->GetId()), 0);
    EXPECT_EQ(AnomalyCount, before + 1);
    EXPECT_TRUE(colony_->turnFlags & kTurnAbandonPending);
}

}  // namespace
}  // namespace vantor
