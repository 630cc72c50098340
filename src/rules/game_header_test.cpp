/*
 * Checks the two file forms at fixed offsets and by round trip, then the turn-time command, the
 * header accessors and the random names. The state under test is global and outlives a test, so
 * the tests that change it put it back, in their last lines or in TearDown. Refusals are checked
 * by comparing AnomalyCount with a value taken just before, as it is a running total. The name
 * tests predict a result by making the same draws on a copy of the generator.
 */
#include "rules/game_header.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "base/random.hpp"
#include "base/string_table.hpp"
#include "objects/command_handlers.hpp"
#include "objects/game_data.hpp"
#include "objects/thing_test_support.hpp"
#include "platform/test_directory_support.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

// Puts the high byte first, so adding 1 to a key moves its last letter on: DCNA becomes DCNB.
std::string KeyText(uint32_t key) {
    return {static_cast<char>(key >> 24), static_cast<char>(key >> 16), static_cast<char>(key >> 8),
            static_cast<char>(key)};
}

TEST(GameSettingsTest, FileFormIs52LittleEndianBytes) {
    GameSettings s;
    s.human_places = 3;
    s.computer_players = 2;
    s.field_2 = -2;
    // Four different bytes, so that finding 0x04 at offset 4 proves the low byte comes first.
    s.turn_limit = 0x01020304;
    s.target_score = 5000;
    s.native_villages = 12;
    s.native_attitude = 2;
    s.land_seeds = 7;
    s.sea_seeds = 8;
    s.site_yield = 0;
    s.time_setting = 2;
    s.speed_setting = 1;
    s.difficulty = 4;
    s.mode = kGameModeLocal;
    s.field_40 = -9;
    s.game_type = 5;
    s.map_seed = -123456;
    uint8_t bytes[kGameSettingsSize];
    EncodeGameSettings(s, bytes);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[1], 2);
    EXPECT_EQ(LoadS32(bytes + 4), 0x01020304);
    EXPECT_EQ(bytes[4], 0x04);
    EXPECT_EQ(LoadS16(bytes + 30), 2);  // the upper half of the field at +28
    EXPECT_EQ(LoadS32(bytes + 44), 5);
    EXPECT_EQ(LoadS32(bytes + 48), -123456);

    // Comparing the encoded bytes instead of the structs covers the fields in one step and leaves
    // out any padding in memory.
    GameSettings back;
    DecodeGameSettings(bytes, sizeof bytes, &back);
    uint8_t again[kGameSettingsSize];
    EncodeGameSettings(back, again);
    EXPECT_EQ(std::memcmp(bytes, again, kGameSettingsSize), 0);

    // A short block: the fields it does not hold wholly read as zero.
    GameSettings partial;
    // Ten bytes end in the middle of target_score. time_setting starts at 1 in a new record, so
    // reading 0 shows that missing fields are overwritten.
    DecodeGameSettings(bytes, 10, &partial);
    EXPECT_EQ(partial.turn_limit, 0x01020304);
    EXPECT_EQ(partial.target_score, 0);  // +8..11, only two bytes present
    EXPECT_EQ(partial.time_setting, 0);
    EXPECT_EQ(partial.game_type, 0);
    // turn_limit still holds 0x01020304 from the call before, so the 0 shows that a null block
    // clears it whatever size is given.
    DecodeGameSettings(nullptr, 52, &partial);
    EXPECT_EQ(partial.turn_limit, 0);
}

TEST(GameVariablesTest, StartPositionsThenFlagIndexes) {
    GameVariables vars;
    for (int i = 0; i < 7; ++i) {
        vars.startX[i] = static_cast<int16_t>(i * 128 + 64);
        // Negative values check the sign, and also make an exchange of X and Y show up.
        vars.startY[i] = static_cast<int16_t>(-i - 1);
        vars.flagIndex[i] = static_cast<uint8_t>(10 + i);
    }
    uint8_t bytes[kGameVariablesSize];
    EncodeGameVariables(vars, bytes);
    EXPECT_EQ(LoadS16(bytes + 0), 64);
    EXPECT_EQ(LoadS16(bytes + 2), -1);
    // The last player's X: 6 * 4 = 24 is the offset and 832 the value.
    EXPECT_EQ(LoadS16(bytes + 24), 6 * 128 + 64);
    EXPECT_EQ(LoadS16(bytes + 26), -7);
    EXPECT_EQ(bytes[28], 10);
    EXPECT_EQ(bytes[34], 16);
    GameVariables back;
    DecodeGameVariables(bytes, sizeof bytes, &back);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(back.startX[i], vars.startX[i]);
        EXPECT_EQ(back.startY[i], vars.startY[i]);
        EXPECT_EQ(back.flagIndex[i], vars.flagIndex[i]);
    }
    // The 29th byte is flagIndex[0]. The next entry held 11 from the full decode, so it has to be
    // set to 0 here.
    DecodeGameVariables(bytes, 29, &back);
    EXPECT_EQ(back.flagIndex[0], 10);
    EXPECT_EQ(back.flagIndex[1], 0);
}

TEST(TurnTimesTest, DivisorResetAndCommand34) {
    EXPECT_EQ(GetTimeBonusDivisor(0), 0);
    EXPECT_EQ(GetTimeBonusDivisor(1), 10);
    EXPECT_EQ(GetTimeBonusDivisor(2), 2);
    EXPECT_EQ(GetTimeBonusDivisor(3), 0);
    EXPECT_EQ(GetTimeBonusDivisor(-1), 0);

    // Both values are moved off their defaults first, or the reset could do nothing and still
    // pass.
    GetTurnTimes().budget = 17;
    GetTurnTimes().used[3] = 5;
    ResetTurnTimes();
    EXPECT_EQ(GetTurnTimes().budget, 300);
    EXPECT_EQ(GetTurnTimes().used[3], 0);

    // Byte 1 is the player, here 4, and the seconds go into bytes 4..7. The handler does not look
    // at the 34 or the 9.
    uint8_t command[8] = {34, 4, 9, 0};
    StoreS32(command + 4, 123);
    EXPECT_EQ(ApplyTurnTimeCommand(2, command), -1);
    EXPECT_EQ(ApplyTurnTimeCommand(0, command), -1);
    // The reset above left this at 0, so it shows that the two refused modes wrote nothing.
    EXPECT_EQ(GetTurnTimes().used[4], 0);
    EXPECT_EQ(ApplyTurnTimeCommand(1, command), 0);
    EXPECT_EQ(GetTurnTimes().used[4], 123);
    // A player outside 0..6 changes nothing.
    const uint32_t anomalies = AnomalyCount;
    // 7 is one past the last player and tests the upper bound; 0xFF below is read as -1 and tests
    // the lower one.
    command[1] = 7;
    EXPECT_EQ(ApplyTurnTimeCommand(1, command), -1);
    command[1] = 0xFF;
    EXPECT_EQ(ApplyTurnTimeCommand(1, command), -1);
    EXPECT_EQ(AnomalyCount, anomalies + 2);
    ResetTurnTimes();
}

class GameHeaderTest : public GameDataThingTest {
  protected:
    // The header values are not part of the fixture, so without this the next test would start
    // with whatever the last one stored.
    void TearDown() override {
        GameData* game = GetGameData();
        game->SetGameName("");
        game->SetTurn(0);
        game->SetProcessedTurn(0);
        game->SetGameOver(0);
        game->SetGameId(0);
        game->SetGameVersion(0);
        game->SetStateCrc(0);
        GameDataThingTest::TearDown();
    }
};

TEST_F(GameHeaderTest, NameDropsOneFullStopAndRefusesLongNames) {
    GameData* game = GetGameData();
    struct Case {
        const char* name;
        const char* stored;
    };
    // The limits are 30 characters kept whole, 29 and a stop, and a lone stop, which leaves an
    // empty name.
    const Case cases[] = {
        {"Atlantis.", "Atlantis"},
        {"Two stops..", "Two stops."},
        {"Plain", "Plain"},
        {"123456789012345678901234567890", "123456789012345678901234567890"},
        {"12345678901234567890123456789.", "12345678901234567890123456789"},
        {".", ""},
    };
    for (const Case& c : cases) {
        // The same 31 bytes as the set-up record's field. The zero fill supplies the terminator,
        // and the min keeps the copy inside the field.
        char field[31] = {};
        std::memcpy(field, c.name, std::min(std::strlen(c.name), sizeof field));
        game->SetGameName(field);
        EXPECT_STREQ(game->GetGameName(), c.stored) << c.name;
    }
    // A known name, so that the refusal below can be seen to leave it in place.
    game->SetGameName("Kept");
    // 31 characters fill the whole field without a terminator: too long.
    char field[31];
    std::memset(field, 'a', sizeof field);
    const uint32_t anomalies = AnomalyCount;
    game->SetGameName(field);
    EXPECT_STREQ(game->GetGameName(), "Kept");
    EXPECT_EQ(AnomalyCount, anomalies + 1);
    // Only the field is read; its last character a full stop, the stop is
    // dropped first and the 30 characters before it fit.
    field[30] = '.';
    game->SetGameName(field);
    EXPECT_EQ(std::string(game->GetGameName()), std::string(30, 'a'));
}

TEST_F(GameHeaderTest, TurnCountersAreSixteenBit) {
    GameData* game = GetGameData();
    // 0x10005 is 65541, and 65541 - 65536 = 5.
    game->SetTurn(0x10005);
    EXPECT_EQ(game->GetTurn(), 5);
    game->SetTurn(65535);
    EXPECT_EQ(game->GetTurn(), -1);
    // Above 32767 the value reads back negative: 40000 becomes -25536.
    game->SetProcessedTurn(40000);
    EXPECT_EQ(game->GetProcessedTurn(), 40000 - 65536);
    game->SetProcessedTurn(101);
    EXPECT_EQ(game->GetProcessedTurn(), 101);

    game->SetGameOver(1);
    EXPECT_EQ(game->IsGameOver(), 1);
    game->SetGameId(-5);
    EXPECT_EQ(game->GetGameId(), -5);
    game->SetGameVersion(kSavedGameVersion);
    EXPECT_EQ(game->GetGameVersion(), 110);
    game->SetStateCrc(0x7ABCDEF0);
    EXPECT_EQ(game->GetStateCrc(), 0x7ABCDEF0);

    // TearDown does not restore the settings, so this test keeps a copy and writes it back at its
    // end.
    const GameSettings saved = GetGameSettings();
    GameSettings s;
    s.turn_limit = 44;
    game->SetGameSettings(s);
    // Compares addresses: the method and the free function must give one record, not two equal
    // ones.
    EXPECT_EQ(game->GetGameSettings(), &GetGameSettings());
    EXPECT_EQ(game->GetGameSettings()->turn_limit, 44);
    GetGameSettings() = saved;
}

// Every key of every name group has the text "<key>!".
class RandomNameTest : public testing::Test {
  protected:
    void SetUp() override {
        dir_.emplace("vantor_random_name_");
        // Binary mode keeps the "\r\n" below as written on platforms that translate line ends in
        // text mode.
        std::ofstream strings(dir_->path() / "ENGLISH.STR", std::ios::binary);
        for (int group = 1; group <= kNameGroups; ++group) {
            const char* base = nullptr;
            int count = 0;
            ASSERT_TRUE(GetNameGroupKeys(group, &base, &count));
            // Builds the key with the first letter in the high byte, the reverse of KeyText: DCNA
            // becomes 0x44434E41.
            uint32_t key = 0;
            for (int i = 0; i < 4; ++i)
                key = (key << 8) | static_cast<uint8_t>(base[i]);
            // A line is the key followed directly by its text, such as DCNADCNA!, so a name that
            // comes back tells which key was used.
            for (int i = 0; i < count; ++i)
                strings << KeyText(key + i) << KeyText(key + i) << "!\r\n";
        }
        // Closed before StringsInit so that the buffered lines are in the file by then.
        strings.close();
        // Opening the stream for output creates the file, though nothing is written to it.
        std::ofstream(dir_->path() / "FACTENG.STR", std::ios::binary).flush();
        StringsInit();
        ResetRandom();
    }
    void TearDown() override {
        StringsShutdown();
        ResetRandom();
        dir_.reset();
    }

    // Optional so that the directory is made in SetUp and released in TearDown, after the strings
    // are shut down.
    std::optional<TestDirectory> dir_;
};

TEST_F(RandomNameTest, PicksAKeyOfTheGroupFromTheGameGenerator) {
    // A fixed seed makes the draws the same in each run.
    SeedRandom(GetGameRandom(), 0xC0FFEE);
    for (int draw = 0; draw < 40; ++draw) {
        // Copied before the call, so the test can make the coming draw itself without moving the
        // game's generator on. The 40 rounds cover groups 1 to 40.
        RandomState copy = *GetGameRandom();
        const int group = 1 + draw % kNameGroups;
        const char* base = nullptr;
        int count = 0;
        ASSERT_TRUE(GetNameGroupKeys(group, &base, &count));
        // StringKey gets an array of five characters here, so the letters behind the pointer are
        // put into one with a terminator.
        const uint32_t key = StringKey({base[0], base[1], base[2], base[3], 0}) +
                             NextRandom(&copy) % static_cast<uint32_t>(count);
        const char* name = PickRandomName(group);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(std::string(name), KeyText(key) + "!");
    }
}

TEST_F(RandomNameTest, GroupZeroPicksTheGroupFirst) {
    SeedRandom(GetGameRandom(), 99);
    for (int draw = 0; draw < 20; ++draw) {
        RandomState copy = *GetGameRandom();
        // Must be drawn before the key, in the same order as PickRandomName; the other order would
        // predict a different name.
        const int group = 1 + static_cast<int>(NextRandom(&copy) % kNameGroups);
        const char* base = nullptr;
        int count = 0;
        ASSERT_TRUE(GetNameGroupKeys(group, &base, &count));
        const uint32_t key = StringKey({base[0], base[1], base[2], base[3], 0}) +
                             NextRandom(&copy) % static_cast<uint32_t>(count);
        const char* name = PickRandomName(0);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(std::string(name), KeyText(key) + "!");
    }
}

TEST_F(RandomNameTest, GroupsOutsideTheTableGiveNothing) {
    // 44 is one past the last group. 0 is left out because it asks for a random group.
    for (int group : {44, -1, 1000}) {
        const RandomState before = *GetGameRandom();
        const uint32_t anomalies = AnomalyCount;
        EXPECT_EQ(PickRandomName(group), nullptr) << group;
        EXPECT_EQ(AnomalyCount, anomalies + 1);
        EXPECT_EQ(GetGameRandom()->w0, before.w0);  // no draw was made
    }
    // Here 0 is refused, unlike in PickRandomName, and null outputs are allowed.
    EXPECT_FALSE(GetNameGroupKeys(0, nullptr, nullptr));
    EXPECT_FALSE(GetNameGroupKeys(44, nullptr, nullptr));
    const char* base = nullptr;
    int count = 0;
    // Reading the last entry checks that groups count from 1 while the table counts from 0.
    ASSERT_TRUE(GetNameGroupKeys(43, &base, &count));
    EXPECT_STREQ(base, "PSNA");
    EXPECT_EQ(count, 12);
}

}  // namespace
}  // namespace vantor
