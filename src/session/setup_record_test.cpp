/*
 * Pins down the set-up record's file form, its decision rules and its trip through the game
 * object. Two helpers build known slots and records; each test changes a few fields, calls one or
 * two functions and checks the result, often with AnomalyCount, which must rise when input is
 * refused. The current record and the pending checksum notice outlive a single call, so the first
 * fixture clears both around each test. The last test uses a different fixture because it needs a
 * live game object.
 */
#include "session/setup_record.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "objects/thing_test_support.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

// The fields get distinct values, some of them negative, so that a swapped offset or a lost sign
// shows up in the encoded bytes. In the comparison cases further down, turn state 3 counts as
// orders in and 2 as not yet in, so a default slot has its orders in.
PlayerSlot MakeSlot(const char* name, uint8_t nationality, uint8_t turn_state = 3) {
    PlayerSlot slot;
    // Copies at most 30 characters; the 31st byte stays zero from the struct's initialiser, so the
    // name is terminated even when it is cut.
    std::strncpy(slot.name, name, 30);
    slot.value = 0x01020304;
    slot.turnState = turn_state;
    slot.nationality = nationality;
    slot.controller = kControllerHuman;
    slot.attributes[0] = 5;
    slot.attributes[3] = -2;
    slot.traits[0] = 7;
    slot.mapZoom = -1;
    slot.viewX = 1000;
    slot.viewY = -3;
    return slot;
}

// The players argument must not exceed 7, the size of the slot array. Slot i gets nationality i,
// so a fresh record has no nationality clash, and slots beyond the count keep their zero defaults.
GameSetupRecord MakeRecord(int players, int32_t id = 77, int32_t turn = 0) {
    GameSetupRecord record;
    std::strcpy(record.name, "Atlas");
    record.gameId = id;
    record.turn = turn;
    record.stateCrc = 1234;
    record.gameOver = 2;
    record.version = 110;
    record.settings.human_places = 6;
    record.settings.mode = 3;
    record.settings.map_seed = -5;
    for (int i = 0; i < players; ++i) {
        record.slots[i] = MakeSlot("Player", static_cast<uint8_t>(i));
        record.slots[i].slotIndex = static_cast<uint8_t>(i);
    }
    record.playerCount = players;
    return record;
}

class SetupRecordTest : public ::testing::Test {
  protected:
    // Both pieces of state are shared by the whole process. A record left as current would change
    // what IsNationalityFree returns and whether a checksum difference leaves a notice.
    void SetUp() override {
        SetCurrentGame(nullptr);
        ClearPendingCrcMismatch();
    }
    void TearDown() override {
        SetCurrentGame(nullptr);
        ClearPendingCrcMismatch();
    }
};

// The offsets are written out as numbers instead of being taken from the struct, whose in-memory
// layout may contain padding. The header ends at 109 and slot i starts at 109 + 59 * i, so seven
// slots end at 109 + 413 = 522.
TEST_F(SetupRecordTest, EncodesAtTheOffsetsOfTheFileForm) {
    GameSetupRecord record = MakeRecord(2);
    record.originNode = 9;
    uint8_t bytes[kSetupRecordSize];
    EncodeSetupRecord(record, bytes);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes), "Atlas");
    EXPECT_EQ(LoadS32(bytes + 31), 9);
    EXPECT_EQ(LoadS32(bytes + 35), 77);
    EXPECT_EQ(LoadS32(bytes + 43), 1234);
    EXPECT_EQ(LoadS16(bytes + 47), 2);
    EXPECT_EQ(LoadS32(bytes + 49), 110);
    EXPECT_EQ(bytes[53], 6);                  // places
    EXPECT_EQ(LoadS32(bytes + 53 + 36), 3);   // mode
    EXPECT_EQ(LoadS32(bytes + 53 + 48), -5);  // map seed
    EXPECT_EQ(LoadS32(bytes + 105), 2);
    // Slot 1 is checked rather than slot 0 so that the 59-byte stride is tested too; it starts at
    // byte 168.
    const uint8_t* slot1 = bytes + 109 + 59;
    EXPECT_STREQ(reinterpret_cast<const char*>(slot1), "Player");
    EXPECT_EQ(LoadS32(slot1 + 31), 0x01020304);
    EXPECT_EQ(slot1[35], 1);
    EXPECT_EQ(slot1[36], 3);
    EXPECT_EQ(slot1[37], 1);
    EXPECT_EQ(slot1[38], kControllerHuman);
    EXPECT_EQ(static_cast<int8_t>(slot1[42]), -2);
    EXPECT_EQ(slot1[43], 7);
    EXPECT_EQ(LoadS32(slot1 + 51), -1);
    EXPECT_EQ(LoadS16(slot1 + 55), 1000);
    EXPECT_EQ(LoadS16(slot1 + 57), -3);
    // Slots beyond the count are as in memory: cleared.
    for (size_t i = 109 + 2 * 59; i < kSetupRecordSize; ++i)
        ASSERT_EQ(bytes[i], 0) << i;

    // The round trip is compared in encoded form, because comparing the structs with memcmp would
    // also compare their padding bytes, which have no defined value.
    GameSetupRecord decoded;
    ASSERT_TRUE(DecodeSetupRecord(bytes, &decoded));
    uint8_t again[kSetupRecordSize];
    EncodeSetupRecord(decoded, again);
    EXPECT_EQ(std::memcmp(bytes, again, kSetupRecordSize), 0);
}

TEST_F(SetupRecordTest, DecodeRefusesCountsOutsideTheSlotsAndTerminatesTexts) {
    uint8_t bytes[kSetupRecordSize];
    EncodeSetupRecord(MakeRecord(1), bytes);
    // Only the count field of an otherwise valid encoding is changed, so the refusal can come from
    // nothing else. The value 8 is the first one above the range and -1 the first one below it.
    for (int32_t count : {8, -1, 1000000}) {
        StoreS32(bytes + 105, count);
        GameSetupRecord record = MakeRecord(3, 5);
        const uint32_t before = AnomalyCount;
        EXPECT_FALSE(DecodeSetupRecord(bytes, &record)) << count;
        EXPECT_GT(AnomalyCount, before);
        EXPECT_EQ(record.gameId, 5);  // untouched
        EXPECT_EQ(record.playerCount, 3);
    }
    // Seven is the highest count accepted, which makes slot 6 the last one in use. Both 31-byte
    // name fields are filled completely, leaving no terminator in the file form, so decoding has
    // to cut each to 30 characters.
    StoreS32(bytes + 105, 7);
    std::memset(bytes, 'A', 31);
    std::memset(bytes + 109 + 6 * 59, 'B', 31);
    GameSetupRecord record;
    ASSERT_TRUE(DecodeSetupRecord(bytes, &record));
    EXPECT_EQ(std::strlen(record.name), 30u);
    EXPECT_EQ(std::strlen(record.slots[6].name), 30u);
}

// The first holder of a nationality keeps it and later holders move, the last of them first. For
// 2, 2, 2, 5, 0, 1, 3 the free values start with 4 and 6: slot 2 takes 4, then slot 1 takes 6.
// Working forwards would swap those two.
TEST_F(SetupRecordTest, ResolvesClashesFromTheLastDuplicateToTheLowestFreeNationality) {
    struct Case {
        std::vector<uint8_t> in;
        std::vector<uint8_t> out;
    };
    const Case cases[] = {
        {{2, 2, 2, 5, 0, 1, 3}, {2, 6, 4, 5, 0, 1, 3}},
        {{0, 0}, {0, 1}},
        {{4, 1, 4}, {4, 1, 0}},
        {{12, 12, 3}, {12, 12, 3}},  // outside 0..8: not counted
        {{0, 1, 2}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        GameSetupRecord record = MakeRecord(static_cast<int>(c.in.size()));
        for (size_t i = 0; i < c.in.size(); ++i)
            record.slots[i].nationality = c.in[i];
        ResolveNationClashes(&record);
        for (size_t i = 0; i < c.out.size(); ++i)
            EXPECT_EQ(record.slots[i].nationality, c.out[i]) << "slot " << i;
    }
}

TEST_F(SetupRecordTest, AddPlayerSlotRespectsTurnSevenSlotsAndPlaces) {
    GameSetupRecord record = MakeRecord(2);
    record.settings.human_places = 4;
    PlayerSlot slot = MakeSlot("New", 4);
    // The caller's index is deliberately wrong; the slot must be stored with its position in the
    // record, here 2.
    slot.slotIndex = 99;
    EXPECT_EQ(AddPlayerSlot(&record, slot), 0);
    EXPECT_EQ(record.playerCount, 3);
    EXPECT_EQ(record.slots[2].slotIndex, 2);
    EXPECT_STREQ(record.slots[2].name, "New");
    // The fourth player exactly fills the four places, which is still allowed. The slot has the
    // same nationality as the one before it, so adding does not refuse a clash.
    EXPECT_EQ(AddPlayerSlot(&record, slot), 0);

    struct Case {
        int players;
        int places;
        int turn;
    };
    // Each case breaks one condition alone: 4 players in 4 places, 7 players although 9 places are
    // offered, and a free place but turn 1. A refusal leaves the player count as it was.
    for (const Case c : {Case{4, 4, 0}, Case{7, 9, 0}, Case{1, 6, 1}}) {
        GameSetupRecord full = MakeRecord(c.players, 77, c.turn);
        full.settings.human_places = static_cast<uint8_t>(c.places);
        const uint32_t before = AnomalyCount;
        EXPECT_EQ(AddPlayerSlot(&full, slot), 1) << c.players << " " << c.places;
        EXPECT_EQ(full.playerCount, c.players);
        EXPECT_GT(AnomalyCount, before);
    }
}

// Without a current record any nationality counts as free. The record has to be changed before
// SetCurrentGame, which takes a copy; its two slots then hold nationalities 0 and 3.
TEST_F(SetupRecordTest, NationalityFreeAndAdjective) {
    EXPECT_EQ(IsNationalityFree(3), 1);  // no current record
    GameSetupRecord record = MakeRecord(2);
    record.slots[1].nationality = 3;
    SetCurrentGame(&record);
    EXPECT_EQ(IsNationalityFree(3), 0);
    EXPECT_EQ(IsNationalityFree(0), 0);
    EXPECT_EQ(IsNationalityFree(4), 1);
    const uint32_t before = AnomalyCount;
    const std::string zero = NationAdjective(0);
    const uint32_t after_zero = AnomalyCount;
    EXPECT_EQ(NationAdjective(9), zero);
    // Compares how much each call added to the count, so the test holds even if fetching the text
    // counts an anomaly itself: if the call with 0 added one, the call with 9 must add at least
    // two.
    EXPECT_GT(AnomalyCount - after_zero, after_zero - before);
}

// Both records start out equal, with three players at turn 0, and each case changes one or both. A
// later received turn gives 2. Within a turn, more orders in gives 1. During set-up, more players,
// the first slot's orders being in or a smaller last slot also give 1, while a difference in a
// middle slot alone keeps the known record.
TEST_F(SetupRecordTest, ComparesTurnsOrdersAndSlots) {
    struct Case {
        const char* what;
        void (*change_known)(GameSetupRecord&);
        void (*change_received)(GameSetupRecord&);
        int result;
    };
    const Case cases[] = {
        {"known turn later", [](GameSetupRecord& r) { r.turn = 5; },
         [](GameSetupRecord& r) { r.turn = 4; }, 0},
        {"received turn later", [](GameSetupRecord& r) { r.turn = 4; },
         [](GameSetupRecord& r) { r.turn = 5; }, 2},
        {"more orders in", [](GameSetupRecord& r) { r.turn = 3, r.slots[1].turnState = 2; },
         [](GameSetupRecord& r) { r.turn = 3; }, 1},
        {"fewer orders in", [](GameSetupRecord& r) { r.turn = 3; },
         [](GameSetupRecord& r) { r.turn = 3, r.slots[1].turnState = 2; }, 0},
        {"set-up: fewer players", [](GameSetupRecord&) {},
         [](GameSetupRecord& r) { r.playerCount = 2; }, 0},
        {"set-up: more players", [](GameSetupRecord& r) { r.playerCount = 2; },
         [](GameSetupRecord&) {}, 1},
        {"set-up: first slot's orders in", [](GameSetupRecord& r) { r.slots[0].turnState = 2; },
         [](GameSetupRecord&) {}, 1},
        {"set-up: known first slot's orders in", [](GameSetupRecord&) {},
         [](GameSetupRecord& r) { r.slots[0].turnState = 2; }, 0},
        {"set-up: last slot smaller", [](GameSetupRecord& r) { r.slots[2].name[0] = 'Z'; },
         [](GameSetupRecord&) {}, 1},
        {"set-up: last slot greater", [](GameSetupRecord&) {},
         [](GameSetupRecord& r) { r.slots[2].name[0] = 'Z'; }, 0},
        {"set-up: earlier slot differs", [](GameSetupRecord& r) { r.slots[1].name[0] = 'Z'; },
         [](GameSetupRecord&) {}, 0},
        {"another game", [](GameSetupRecord&) {}, [](GameSetupRecord& r) { r.gameId = 78; }, 0},
        {"equal", [](GameSetupRecord&) {}, [](GameSetupRecord&) {}, 0},
    };
    for (const Case& c : cases) {
        GameSetupRecord known = MakeRecord(3);
        GameSetupRecord received = MakeRecord(3);
        c.change_known(known);
        c.change_received(received);
        EXPECT_EQ(CompareSetupRecords(known, received), c.result) << c.what;
        // The two checksums are equal in each case, so no comparison here may leave a notice
        // behind.
        EXPECT_EQ(GetPendingCrcMismatch(nullptr), 0) << c.what;
    }
}

// The checksums are compared as unsigned numbers: -1 becomes 0xFFFFFFFF and is above 1234. The
// notice is kind 1 when the received checksum is the higher one and kind 2 when it is the lower.
TEST_F(SetupRecordTest, DifferentChecksumsOfOneTurnNoteAMismatchNotice) {
    GameSetupRecord known = MakeRecord(2, 77, 3);
    GameSetupRecord received = known;
    received.stateCrc = -1;  // unsigned: above 1234
    // Not the current game: counted only.
    uint32_t before = AnomalyCount;
    EXPECT_EQ(CompareSetupRecords(known, received), 0);
    EXPECT_GT(AnomalyCount, before);
    EXPECT_EQ(GetPendingCrcMismatch(nullptr), 0);

    // The same comparison now leaves a notice, because the game with id 77 has become the current
    // one.
    SetCurrentGame(&known);
    EXPECT_EQ(CompareSetupRecords(known, received), 0);
    int32_t id = 0;
    EXPECT_EQ(GetPendingCrcMismatch(&id), 1);
    EXPECT_EQ(id, 77);
    // A pending notice is kept.
    EXPECT_EQ(CompareSetupRecords(received, known), 0);
    EXPECT_EQ(GetPendingCrcMismatch(nullptr), 1);
    // Until the notice is cleared, the reversed comparison cannot replace kind 1; after clearing,
    // the same call records kind 2.
    ClearPendingCrcMismatch();
    EXPECT_EQ(CompareSetupRecords(received, known), 0);
    EXPECT_EQ(GetPendingCrcMismatch(nullptr), 2);
}

TEST_F(SetupRecordTest, ShowingTheNoticeBacksUpTheGameAndClearsIt) {
    const std::filesystem::path home = std::filesystem::current_path();
    const std::filesystem::path dir =
        std::filesystem::path(testing::TempDir()) / "vantor_setup_record_notice";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The backup goes to a CRC directory under the working directory, so the test moves to an
    // empty temporary one first.
    std::filesystem::current_path(dir);
    GameSetupRecord known = MakeRecord(2, 77, 3);
    GameSetupRecord received = known;
    received.stateCrc = 1;
    SetCurrentGame(&known);
    ASSERT_EQ(CompareSetupRecords(known, received), 0);
    ASSERT_EQ(GetPendingCrcMismatch(nullptr), 2);
    ShowCrcMismatch();
    EXPECT_EQ(GetPendingCrcMismatch(nullptr), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "CRC"));
    ShowCrcMismatch();  // nothing pending: nothing happens
    // Leaves the directory before deleting it, since some systems refuse to remove a process's
    // working directory.
    std::filesystem::current_path(home);
    std::filesystem::remove_all(dir);
}

// At turn 0 differing player counts are an ordinary outcome, but here, at turn 2, they end the
// process with exit code 11. EXPECT_EXIT runs the call in a child process, so the test program
// itself survives.
TEST_F(SetupRecordTest, PlayerCountsDisagreeingAfterTheFirstTurnAreFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GameSetupRecord known = MakeRecord(3, 77, 2);
    GameSetupRecord received = MakeRecord(2, 77, 2);
    EXPECT_EXIT(CompareSetupRecords(known, received), ::testing::ExitedWithCode(11), "");
}

using SetupRecordGameTest = GameDataThingTest;

// Two fields do not survive the trip through the game object: the name loses its final full stop
// and originNode comes back as 0. The expected record is adjusted for both after it has been
// applied, and everything else must match.
TEST_F(SetupRecordGameTest, ApplyThenBuildGivesTheSameRecord) {
    GameSetupRecord record = MakeRecord(3, 0x12345678, 4);
    std::strcpy(record.name, "Atlas.");
    record.originNode = 5;
    record.slots[2].controller = kControllerComputer;
    ApplySetupRecord(record);
    EXPECT_EQ(GetGameData()->GetPlayerCount(), 3);
    GameSetupRecord built;
    BuildSetupRecord(&built);

    uint8_t expected[kSetupRecordSize];
    uint8_t actual[kSetupRecordSize];
    record.originNode = 0;
    std::strcpy(record.name, "Atlas");
    EncodeSetupRecord(record, expected);
    EncodeSetupRecord(built, actual);
    // Comparing byte by byte makes a failure name the offset, which leads straight to the field in
    // the file form.
    for (size_t i = 0; i < kSetupRecordSize; ++i)
        ASSERT_EQ(actual[i], expected[i]) << "offset " << i;
}

}  // namespace
}  // namespace vantor
