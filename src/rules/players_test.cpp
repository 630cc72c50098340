/*
 * Exercises the player table, the running records and the rules built on them, with gtest and
 * against the real game object. The base fixture supplies that object and a directory for string
 * files; the fixture here clears the state the cases share (table, records, settings, variables,
 * command queue, random generator, landmark count), so each case starts from the same point. Cases
 * fill slots through AddPlayer or the direct setters, paint terrain, call a rule and read the
 * result back from the globals. Refusals are checked through the change of AnomalyCount, since a
 * rejected call leaves no other trace. The start position cases recover the number of attempts by
 * replaying the random generator.
 */
#include "rules/players.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "base/guard.hpp"
#include "base/random.hpp"
#include "base/string_table.hpp"
#include "objects/command_handlers.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/landmarks.hpp"
#include "objects/thing.hpp"
#include "objects/thing_test_support.hpp"
#include "objects/tile_map.hpp"
#include "rules/game_header.hpp"

namespace vantor {
namespace {

constexpr int kLand = kTerrainLand;
// The land type with the bits 0x30 set as well. The tests paint it where a walk must not end in a
// start.
constexpr int kFrozenLand = 0x30 | kTerrainLand;

// A game with a cleared map, the owner names loaded and an empty table.
class PlayersTest : public GameDataThingTest {
  protected:
    // The order matters: the base set-up comes first because the string files go into dir_, and
    // both files are written before StringsInit runs.
    void SetUp() override {
        GameDataThingTest::SetUp();
        std::ofstream(dir_ / "ENGLISH.STR", std::ios::binary)
            << "NNNMNatives\r\nMCNMCrown\r\nLNSNRelief\r\n";
        // This second string file is created without any content, so just the three strings above
        // are supplied.
        std::ofstream(dir_ / "FACTENG.STR", std::ios::binary).flush();
        StringsInit();
        game_ = GetGameData();
        game_->ClearMap();
        // The settings are kept for TearDown to put back, while the game variables are simply
        // reset at both ends.
        saved_settings_ = GetGameSettings();
        GetGameSettings() = GameSettings{};
        GetGameVariables() = GameVariables{};
        ResetPlayers();
        ClearCommandQueue();
        ResetRandom();
        game_->SetTurn(0);
        // The landmark count is cleared so that no earlier discovery counts towards the tutorial
        // rule. The table pointer may be null here; the tutorial test asserts it before use.
        if (LandmarkTable* table = GetLandmarkTable()) table->count = 0;
        SetCurrentPlayer(0);
    }
    // Undoes SetUp before the base fixture takes its own part down. The strings are shut down
    // while the base fixture is still standing.
    void TearDown() override {
        ClearCommandQueue();
        ResetPlayers();
        GetGameSettings() = saved_settings_;
        GetGameVariables() = GameVariables{};
        StringsShutdown();
        GameDataThingTest::TearDown();
    }

    // Builds an entry without putting it into the table. The name carries the slot number, so a
    // lookup that returned the wrong entry would show in the name. Slot 7 can be passed too, to
    // test that AddPlayer refuses it.
    static PlayerEntry Entry(int slot, int nation = 0, uint8_t controller = kControllerHuman) {
        PlayerEntry entry;
        entry.slotIndex = static_cast<uint8_t>(slot);
        entry.nationType = static_cast<uint8_t>(nation);
        entry.controllerType = controller;
        std::snprintf(entry.name, sizeof entry.name, "Player %d", slot);
        return entry;
    }
    // Tiles lie row by row, so (x, y) is at y * kMapSide + x. There is no bounds check: callers
    // must keep both coordinates on the map.
    void Paint(int x, int y, int terrain) {
        GetMapTiles()[y * kMapSide + x].terrain = static_cast<uint8_t>(terrain);
    }
    void PaintAll(int terrain) {
        for (int i = 0; i < kMapTiles; ++i)
            GetMapTiles()[i].terrain = static_cast<uint8_t>(terrain);
    }
    // Counts by owner and, unless unit_class is -1, by class. The list may contain holes, so its
    // length is no count of living things; things of other types, and null pointers, drop out
    // because dynamic_cast then gives null.
    int CountUnits(int owner, int unit_class = -1) {
        int n = 0;
        const ThingListEntry* list = GetThingList();
        for (int i = 0; i < GetThingCount(); ++i) {
            auto* unit = dynamic_cast<Unit*>(list[i].thing);
            if (list[i].id == kThingHole || unit == nullptr || unit->owner != owner) continue;
            if (unit_class == -1 || unit->unitClass == unit_class) ++n;
        }
        return n;
    }
    int CountStores(int owner) {
        int n = 0;
        const ThingListEntry* list = GetThingList();
        for (int i = 0; i < GetThingCount(); ++i) {
            if (list[i].id != kThingHole && list[i].thing != nullptr &&
                list[i].thing->kind == kKindStore && list[i].thing->owner == owner) {
                ++n;
            }
        }
        return n;
    }

    GameData* game_ = nullptr;
    GameSettings saved_settings_;
};

// Slots 0 and 3 give a count of 4 although two entries are filled, so code that loops up to the
// count must expect gaps.
TEST_F(PlayersTest, CountIsOneAboveTheHighestSlotAndGapsAreNotFound) {
    EXPECT_EQ(game_->AddPlayer(Entry(0)), 0);
    EXPECT_EQ(game_->AddPlayer(Entry(3, 2)), 3);
    EXPECT_EQ(game_->GetPlayerCount(), 4);
    // The counter is compared with its value before the call, as earlier steps may have raised it
    // already.
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(game_->FindPlayer(1), nullptr);
    EXPECT_EQ(AnomalyCount, before + 1);
    ASSERT_NE(game_->FindPlayer(3), nullptr);
    EXPECT_EQ(game_->FindPlayer(3), &GetPlayerTable().entries[3]);
    EXPECT_EQ(GetPlayerNationType(3), 2);
    EXPECT_STREQ(game_->GetPlayerName(3), "Player 3");
    EXPECT_EQ(game_->GetPlayerName(1), nullptr);

    // Outside 0..6 is refused; a full table still takes an entry for one of
    // its slots, replacing it.
    EXPECT_EQ(game_->AddPlayer(Entry(7)), -1);
    // Filling slot 6 raises the count to its maximum of 7. Slot 1, filled next, lies below the
    // highest slot and so leaves the count alone.
    EXPECT_EQ(game_->AddPlayer(Entry(6)), 6);
    EXPECT_EQ(game_->GetPlayerCount(), 7);
    EXPECT_EQ(game_->AddPlayer(Entry(1, 4)), 1);
    EXPECT_EQ(GetPlayerNationType(1), 4);
    EXPECT_EQ(game_->GetPlayerCount(), 7);

    EmptyPlayerTable();
    EXPECT_EQ(game_->GetPlayerCount(), 0);
    EXPECT_EQ(GetPlayerTable().entries[3].slotIndex, kNoPlayerSlot);
}

TEST_F(PlayersTest, OwnersTenAndElevenAreNamedWithoutTheTable) {
    // Entries that hold slot indexes 10 and 11 would be refused anyway; the
    // names come from the strings in every case.
    EXPECT_STREQ(game_->GetPlayerName(kOwnerNativeTribes), "Natives");
    EXPECT_STREQ(game_->GetPlayerName(kOwnerMotherCountry), "Crown");
    EXPECT_EQ(game_->GetPlayerName(9), nullptr);
    EXPECT_EQ(game_->GetPlayerName(-1), nullptr);
}

// The offsets checked follow from the field sizes: turn state 0, name 1..31, set-up value 32..35,
// slot 36, controller 37, nation 38, bonuses 39..42, ability keys 43..50, zoom 51..54, viewX
// 55..56, viewY 57..58. Changing a field's size or place moves all that follow it and breaks
// existing files.
TEST_F(PlayersTest, EntryFileFormIsFiftyNineLittleEndianBytes) {
    PlayerEntry entry = Entry(4, 5, kControllerComputer);
    entry.turnState = kTurnStateOrdersIn;
    // Fills the 30 characters and leaves the zero in the last element of the array, which must
    // arrive as byte 31.
    std::memset(entry.name, 'N', kPlayerNameLength);
    entry.setupValue = 0x01020304;
    entry.bonusPercents[0] = -5;
    entry.bonusPercents[3] = 20;
    entry.abilityKeys[7] = 13;
    entry.mapZoom = -1;
    entry.viewX = 0x1234;
    entry.viewY = -2;
    uint8_t bytes[kPlayerEntrySize];
    EncodePlayerEntry(entry, bytes);
    EXPECT_EQ(bytes[0], kTurnStateOrdersIn);
    EXPECT_EQ(bytes[1], 'N');
    EXPECT_EQ(bytes[31], 0);  // terminator
    EXPECT_EQ(bytes[32], 0x04);
    EXPECT_EQ(bytes[35], 0x01);
    EXPECT_EQ(bytes[36], 4);
    EXPECT_EQ(bytes[37], kControllerComputer);
    EXPECT_EQ(bytes[38], 5);
    // Signed fields are stored as two's complement: -5 becomes 0xFB here, and viewY = -2 becomes
    // 0xFFFE, low byte first.
    EXPECT_EQ(bytes[39], 0xFB);
    EXPECT_EQ(bytes[50], 13);
    EXPECT_EQ(bytes[51], 0xFF);
    EXPECT_EQ(bytes[55], 0x34);
    EXPECT_EQ(bytes[56], 0x12);
    EXPECT_EQ(bytes[57], 0xFE);
    EXPECT_EQ(bytes[58], 0xFF);

    // The round trip compares encoded bytes instead of the structs, whose padding need not match.
    PlayerEntry back;
    DecodePlayerEntry(bytes, &back);
    uint8_t again[kPlayerEntrySize];
    EncodePlayerEntry(back, again);
    EXPECT_EQ(std::memcmp(bytes, again, kPlayerEntrySize), 0);
    EXPECT_EQ(back.viewY, -2);

    // A name without its terminator in the file is cut at 30 characters.
    bytes[31] = 'X';
    DecodePlayerEntry(bytes, &back);
    EXPECT_EQ(std::strlen(back.name), static_cast<size_t>(kPlayerNameLength));
}

TEST_F(PlayersTest, NameCommandCutsTo29CharactersAndRenamesThePlayer) {
    ASSERT_EQ(game_->AddPlayer(Entry(0)), 0);
    // The name field of the command has 30 bytes and the last is kept for the terminator, so 40
    // characters shrink to 29 although an entry could hold 30. The terminator then sits at offset
    // 4 + 29 = 33, the last byte of the 34.
    const std::string long_name(40, 'q');
    ASSERT_EQ(game_->SendPlayerNameCommand(0, long_name.c_str()), 0);
    // The new name can be read straight after sending; no RunCommands call is needed. The record
    // stays in the buffer, where it comes first because SetUp emptied the queue.
    EXPECT_EQ(std::string(game_->GetPlayerName(0)), std::string(29, 'q'));
    const uint8_t* command = GetCommandBuffer();
    EXPECT_EQ(GetCommandKind(command), kCommandPlayerName);
    EXPECT_EQ(command[kPlayerNameCommandNameOffset + 29], 0);

    // A record naming a slot nobody holds changes nothing.
    uint8_t record[kCommandSizePlayerName] = {kCommandPlayerName, 2};
    std::memcpy(record + kPlayerNameCommandNameOffset, "Ghost", 5);
    const uint32_t before = AnomalyCount;
    ApplyPlayerNameCommand(2, record);
    EXPECT_GT(AnomalyCount, before);
    EXPECT_EQ(game_->GetPlayerName(2), nullptr);
}

TEST_F(PlayersTest, FederationCommandStoresTheSettingForPlayersOnly) {
    ASSERT_EQ(game_->SendFederationCommand(1, nullptr, 0, 1), 0);
    EXPECT_EQ(GetPlayerState(0)->federation, 1);
    // The setting is bytes 4..7 in little-endian order, so 00 00 00 80 reads as 0x80000000, which
    // is INT32_MIN. It is stored as it comes, without being limited to 0 and 1.
    uint8_t record[kCommandSizeFederation] = {kCommandFederation, 0, 0, 0, 0, 0, 0, 0x80};
    ApplyFederationCommand(2, record);
    EXPECT_EQ(GetPlayerState(0)->federation, INT32_MIN);

    // Owner 10 has no record and the second try has the wrong kind byte. Each adds exactly one
    // anomaly and leaves the setting of player 0 as it was.
    const uint32_t before = AnomalyCount;
    record[kCommandPlayerOffset] = 10;
    ApplyFederationCommand(1, record);
    record[kCommandPlayerOffset] = 0;
    record[kCommandKindOffset] = kCommandPlayerName;  // not a federation record
    ApplyFederationCommand(1, record);
    EXPECT_EQ(AnomalyCount, before + 2);
    EXPECT_EQ(GetPlayerState(0)->federation, INT32_MIN);
}

// Runs once with free ability slots and once with none. Slot 0 is taken in both passes, so key 12
// goes to slot 1 when there is room; with slots 1..7 filled by keys 1..7 it is not found, yet the
// influence still spreads.
TEST_F(PlayersTest, NativeFederationTakesAbilityTwelveAndSpreadsInfluence) {
    for (bool full : {false, true}) {
        SCOPED_TRACE(full);
        ResetPlayers();
        SetPlayerNationType(2, 5);
        GetPlayerState(2)->federation = 1;
        SetPlayerAbility(2, 0, 4, 9);
        if (full) {
            for (int slot = 1; slot < kAbilitySlots; ++slot)
                SetPlayerAbility(2, slot, slot, 0);
        }
        // Positions are in map units of 128 to a tile, so the two villages stand ten tiles apart
        // in the same row.
        auto* federated = Make<NativeVillage>(kKindColony, kOwnerNatives, 50 * 128, 50 * 128);
        federated->villageFlags = kVillageFederated;
        auto* neighbour = Make<NativeVillage>(kKindColony, kOwnerNatives, 60 * 128, 50 * 128);
        neighbour->attitude[2] = 100;
        neighbour->attitude[3] = 100;

        UpdateNativeFederation(2);
        EXPECT_EQ(FindPlayerAbility(2, 12), full ? -1 : 1);
        // Attitudes are kept per player: the one towards player 2 must fall while the one towards
        // player 3 stays.
        EXPECT_LT(neighbour->attitude[2], 100);
        EXPECT_EQ(neighbour->attitude[3], 100);

        // Off, or not a native nation: nothing at all.
        const uint8_t attitude = neighbour->attitude[2];
        GetPlayerState(2)->federation = 0;
        UpdateNativeFederation(2);
        SetPlayerNationType(2, 1);
        GetPlayerState(2)->federation = 1;
        UpdateNativeFederation(2);
        EXPECT_EQ(neighbour->attitude[2], attitude);
        // The villages must go before the second pass, or they would take part in it beside the
        // new pair.
        game_->DestroyAllThings();
    }
}

// Land fills x = 0..199 with a mountain column at 190, so a walk west from x = 250 crosses the sea
// and stops at 200, the last sea tile before the shore.
TEST_F(PlayersTest, WalkToCoastLandsBeforeMountains) {
    PaintAll(kTerrainSea);
    for (int y = 0; y < kMapSide; ++y) {
        for (int x = 0; x < 200; ++x)
            Paint(x, y, kLand);
        Paint(190, y, kTerrainMountains);
    }
    int x = 250;
    int y = 100;
    EXPECT_EQ(WalkToCoast(&x, &y, 1), 1);  // west
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 100);

    // Frozen ground before the mountains: no start there.
    Paint(195, 120, kFrozenLand);
    x = 250;
    y = 120;
    EXPECT_EQ(WalkToCoast(&x, &y, 1), 0);

    // A coast too far into the map for the direction leaves x, y alone.
    x = 250;
    y = 100;
    EXPECT_EQ(WalkToCoast(&x, &y, 10), 0);  // x + y of the landing 299
    EXPECT_EQ(x, 250);
    // Leaving 3..250 over the sea finds nothing.
    x = 250;
    y = 100;
    EXPECT_EQ(WalkToCoast(&x, &y, 9), 0);
    EXPECT_EQ(x, 250);
    EXPECT_EQ(y, 100);
}

// Every start lands on the right edge next to mountains in x = 245, rows
// y0..y1 and (when z0 > 0) z0..z1: a row y gives the starts (251, y - 6),
// (251, y) and (251, y + 6), so the rows bound how far apart the two starts
// can be.
struct StartCase {
    int y0;
    int y1;
    // A second band of mountain rows; z0 = 0 means there is none.
    int z0;
    int z1;
    int max_counter;  // the attempts left when the second start was taken
    int min_counter;
    int min_distance;
    int max_distance;
    bool one_start = false;  // the diagonal walks blocked too
};

class StartPositionsTest : public PlayersTest, public testing::WithParamInterface<StartCase> {};

// Paints a map whose possible starts are known, lets the game choose two, then works out from the
// random generator how many attempts that took and which minimum distance was in force.
TEST_P(StartPositionsTest, MinimumDistanceShrinksAsTheAttemptsRunOut) {
    const StartCase c = GetParam();
    PaintAll(kLand);
    for (int x = 0; x < kMapSide; ++x)
        Paint(x, 249, kFrozenLand);  // no start from the bottom edge
    for (int y = c.y0; y <= c.y1; ++y)
        Paint(245, y, kTerrainMountains);
    // The z0 test sits in the loop condition, so a case without a second band paints nothing here.
    for (int y = c.z0; c.z0 > 0 && y <= c.z1; ++y)
        Paint(245, y, kTerrainMountains);
    // Closes the diagonal ways from the mountain row to the edge. With the row at 100, the way to
    // (251, 94) passes (246, 99) and the way to (251, 106) passes (246, 101), which leaves (251,
    // 100) alone.
    if (c.one_start) {
        Paint(246, c.y0 - 1, kFrozenLand);
        Paint(246, c.y1 + 1, kFrozenLand);
    }
    ASSERT_EQ(game_->AddPlayer(Entry(0)), 0);
    ASSERT_EQ(game_->AddPlayer(Entry(1)), 1);

    // A copy of the generator from before the choice. Stepping it until both state words match the
    // real one counts the draws made in between; the limit of 60000 ends the loop should they
    // never match.
    RandomState replay = *GetGameRandom();
    game_->ChooseStartPositions();
    int draws = 0;
    while ((replay.w0 != GetGameRandom()->w0 || replay.w1 != GetGameRandom()->w1) &&
           draws < 60000) {
        NextRandom(&replay);
        ++draws;
    }
    ASSERT_EQ(draws % 3, 0);
    // Three draws an attempt; every attempt but the two accepted ones took
    // one from the shared counter.
    const int counter = 5000 - (draws / 3 - 2);
    EXPECT_LE(counter, c.max_counter);
    EXPECT_GE(counter, c.min_counter);
    // Once the attempts ran out the last walk's tile is taken as it is.
    if (c.one_start) return;
    const GameVariables& vars = GetGameVariables();
    for (int p = 0; p < 2; ++p) {
        // A start is the middle of its tile, hence the added 64, half of 128.
        EXPECT_EQ(vars.startX[p], 251 * 128 + 64);
        EXPECT_EQ(vars.startY[p] % 128, 64);
    }
    // Both starts share the same x, so their distance in tiles is the difference in y alone.
    const int distance = std::abs(vars.startY[1] - vars.startY[0]) / 128;
    EXPECT_GE(distance, c.min_distance);
    EXPECT_LE(distance, c.max_distance);
}

// The largest distances follow from the rows, widened by 6 at both ends: 40..220 gives starts from
// 34 to 226, so 192; 100..104 with 130..134 gives 94 to 140, so 46; 100..114 gives 94 to 120, so
// 26; 100..102 gives 94 to 108, so 14. The counter ranges tell which distance step was reached.
INSTANTIATE_TEST_SUITE_P(Rows, StartPositionsTest,
                         testing::Values(
                             // Starts far apart: 50 holds.
                             StartCase{40, 220, 0, 0, 5000, 4000, 50, 192},
                             // At most 46 apart: 37 once fewer than 1,000 attempts are left.
                             StartCase{100, 104, 130, 134, 999, 500, 37, 46},
                             // At most 26 apart: 37 x 2 / 4 = 18 below 500.
                             StartCase{100, 114, 0, 0, 499, 100, 18, 26},
                             // At most 14 apart: 18 / 4 = 4 below 100.
                             StartCase{100, 102, 0, 0, 99, -1, 4, 14},
                             // One start only: accepted anyway once the counter ran out.
                             StartCase{100, 100, 0, 0, -1, -1, 0, 0, true}));

TEST_F(PlayersTest, StartingUnitsComeAtTurnFiveOfStandardGamesOnly) {
    ASSERT_EQ(game_->AddPlayer(Entry(0)), 0);
    PaintAll(kLand);
    SetPlayerStartPosition(0, 40 * 128 + 64, 50 * 128 + 64);
    struct Case {
        int game_type;
        int turn;
        int units;
        int stores;
    };
    // The first four cases must create nothing: type 0 one turn early, types 1 and 2 on the right
    // turn, and type 3 a turn late. Types 0 and 4 on turn 5 get the full set.
    for (const Case c : {Case{0, 4, 0, 0}, Case{1, 5, 0, 0}, Case{2, 5, 0, 0}, Case{3, 6, 0, 0},
                         Case{0, 5, 6, 1}, Case{4, 5, 6, 1}}) {
        SCOPED_TRACE(testing::Message() << c.game_type << " " << c.turn);
        // Things and queued commands of the case before would otherwise be counted in this one.
        game_->DestroyAllThings();
        ClearCommandQueue();
        GetGameSettings().game_type = c.game_type;
        game_->SetTurn(static_cast<uint16_t>(c.turn));
        CreateStartingUnits(0);
        // CreateStartingUnits works through queued commands here, so the units are counted after
        // the queue has run.
        game_->RunCommands(2);
        EXPECT_EQ(CountUnits(0), c.units);
        EXPECT_EQ(CountStores(0), c.stores);
        if (c.units == 0) continue;
        // These checks cover five of the six units by class; the sixth counts in the total alone.
        EXPECT_EQ(CountUnits(0, kUnitClassShip), 1);
        EXPECT_EQ(CountUnits(0, 5), 2);
        EXPECT_EQ(CountUnits(0, kUnitClassLeader), 1);
        EXPECT_EQ(CountUnits(0, kUnitClassColonist), 1);
        // The store rides in the colonist with the goods of a new colony.
        const ThingListEntry* list = GetThingList();
        for (int i = 0; i < GetThingCount(); ++i) {
            auto* store = dynamic_cast<CommodityStore*>(list[i].thing);
            if (list[i].id == kThingHole || store == nullptr) continue;
            // A store points to its holder by id through containerId, so the holder is looked up
            // and must be the colonist.
            auto* holder = dynamic_cast<Unit*>(FindThingById(store->containerId));
            ASSERT_NE(holder, nullptr);
            EXPECT_EQ(holder->unitClass, kUnitClassColonist);
            EXPECT_EQ(store->amounts[kGold], 100);
            EXPECT_EQ(store->amounts[kWoods], 40);
            EXPECT_EQ(store->amounts[kCrops], 10);
        }
    }
}

TEST_F(PlayersTest, TutorialShipReplacesLostColonists) {
    ASSERT_EQ(game_->AddPlayer(Entry(0)), 0);
    PaintAll(kLand);
    SetPlayerStartPosition(0, 40 * 128 + 64, 50 * 128 + 64);
    GetGameSettings().game_type = kGameTypeTutorial;
    LandmarkTable* table = GetLandmarkTable();
    ASSERT_NE(table, nullptr);
    table->count = 3;
    // Player 0 has found two of the three landmarks and player 1 the third, so the first call must
    // do nothing.
    for (int i = 0; i < 3; ++i)
        table->records[i].discoverer = i < 2 ? 0 : 1;

    CreateStartingUnits(0);  // two landmarks only
    EXPECT_EQ(CountUnits(0), 0);
    table->records[2].discoverer = 0;
    CreateStartingUnits(0);
    ASSERT_EQ(CountUnits(0, kUnitClassShip), 1);
    EXPECT_EQ(GetCommandBytesUsed(), 0u);  // made at once, not by command
    // With a colonist of its own on the map, the player gets no further ship.
    Make<Unit>(kKindUnit, 0, 10, 10)->unitClass = kUnitClassColonist;
    CreateStartingUnits(0);
    EXPECT_EQ(CountUnits(0, kUnitClassShip), 1);
}

}  // namespace
}  // namespace vantor
