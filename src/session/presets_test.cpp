/*
 * Checks the built-in presets against a second, written-out copy of their values, then the default
 * leaders and the adding of computer players. The preset records live in static storage, so the
 * tests that read them call SetUpGamePresets themselves and do not depend on another test having
 * run. Names are compared through GetString, which pins the key used and not the wording.
 */
#include "session/presets.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "base/string_table.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

struct SlotRow {
    int key;  // "SWC0" + key, -1 the default slot ("SWd0")
    uint8_t nationality;
    uint8_t controller;
    std::array<int8_t, 4> attributes;
    std::array<uint8_t, 2> traits;
};

struct PresetRow {
    uint8_t places, computers;
    int32_t limit, target;
    // The numbers equal kSettingsOffset (53) plus the offsets noted in PresetTable: f65 is 53 +
    // 12, the villages. The expectations below tie each one to its settings field.
    int32_t f65, f69, f73, f77;
    int16_t f81, f85, f87;
    int32_t mode, type, seed;
    std::vector<SlotRow> slots;
};

constexpr uint8_t H = kControllerHuman;
constexpr uint8_t C = kControllerComputer;

TEST(PresetsTest, TheSevenPresetsHoldTheirFields) {
    // Expected slot of the presets that bring no slots of their own: a human of nationality 0 with
    // 5 in each attribute.
    const SlotRow base{-1, 0, H, {5, 5, 5, 5}, {0, 0}};
    const PresetRow rows[kGamePresets] = {
        {1, 2, 100, 20000, 30, 1, 16, 5, 1, 1, 2, 3, 0, 0, {base}},
        {1,
         1,
         0,
         0,
         30,
         1,
         30,
         5,
         2,
         2,
         0,
         3,
         1,
         static_cast<int32_t>(3104700895u),
         {{0, 0, H, {20, 15, 5, 0}, {0, 0}}, {2, 2, C, {20, 15, 5, 0}, {0, 0}}}},
        {1,
         2,
         40,
         0,
         30,
         1,
         35,
         5,
         1,
         1,
         2,
         3,
         2,
         0,
         {{0, 3, H, {0, 30, 5, 5}, {6, 1}},
          {1, 4, C, {0, 30, 5, 5}, {7, 4}},
          {2, 2, C, {0, 30, 5, 5}, {5, 8}}}},
        {1,
         1,
         0,
         0,
         50,
         2,
         25,
         15,
         1,
         1,
         2,
         3,
         3,
         0,
         {{5, 5, H, {0, 0, 20, 0}, {7, 2}}, {4, 4, C, {0, 30, 5, 5}, {7, 4}}}},
        {1,
         3,
         0,
         0,
         40,
         1,
         20,
         20,
         2,
         2,
         2,
         3,
         4,
         0,
         {{4, 4, H, {5, 5, 5, 5}, {0, 0}},
          {2, 2, C, {0, 0, 0, 0}, {0, 0}},
          {0, 0, C, {0, 0, 0, 0}, {0, 0}},
          {3, 3, C, {0, 0, 0, 0}, {0, 0}}}},
        {1,
         5,
         100,
         0,
         40,
         1,
         25,
         15,
         1,
         1,
         2,
         3,
         5,
         0,
         {{0, 0, H, {10, 5, 0, 5}, {2, 10}},
          {2, 2, C, {10, 10, 0, 0}, {5, 8}},
          {1, 1, C, {10, 5, 0, 5}, {9, 3}},
          {3, 3, C, {5, 5, 0, 10}, {6, 1}},
          {4, 4, C, {0, 0, 20, 0}, {7, 4}},
          {5, 5, C, {0, 0, 20, 0}, {7, 2}}}},
        {1, 2, 100, 20000, 30, 1, 16, 5, 1, 1, 2, 4, 0, 0, {base}},
    };
    SetUpGamePresets();
    // The first index on either side of 0..6 must give null.
    EXPECT_EQ(GetGamePreset(-1), nullptr);
    EXPECT_EQ(GetGamePreset(kGamePresets), nullptr);
    const uint32_t name_keys[kGamePresets] = {
        StringKey("SWd1"),     StringKey("SWd5"),     StringKey("SWNa") + 2, StringKey("SWNa") + 3,
        StringKey("SWNa") + 4, StringKey("SWNa") + 5, StringKey("SWd1")};
    for (int p = 0; p < kGamePresets; ++p) {
        SCOPED_TRACE(p);
        const GameSetupRecord* record = GetGamePreset(p);
        ASSERT_NE(record, nullptr);
        const PresetRow& row = rows[p];
        // Stops at 30 characters, so text beyond the length of the name field cannot cause a
        // mismatch.
        EXPECT_EQ(std::strncmp(record->name, GetString(name_keys[p]), 30), 0);
        // No preset sets these four, so they show that the record was reset.
        EXPECT_EQ(record->originNode, 0);
        EXPECT_EQ(record->gameId, 0);
        EXPECT_EQ(record->turn, 0);
        EXPECT_EQ(record->stateCrc, 0);
        EXPECT_EQ(record->gameOver, 2);
        // Written out as a number, so this line has to follow when GetSaveVersion returns another
        // one.
        EXPECT_EQ(record->version, 110);
        const GameSettings& s = record->settings;
        EXPECT_EQ(s.human_places, row.places);
        EXPECT_EQ(s.computer_players, row.computers);
        EXPECT_EQ(s.field_2, 0);
        EXPECT_EQ(s.turn_limit, row.limit);
        EXPECT_EQ(s.target_score, row.target);
        EXPECT_EQ(s.native_villages, row.f65);
        EXPECT_EQ(s.native_attitude, row.f69);
        EXPECT_EQ(s.land_seeds, row.f73);
        EXPECT_EQ(s.sea_seeds, row.f77);
        EXPECT_EQ(s.site_yield, row.f81);
        EXPECT_EQ(s.time_setting, 1);
        EXPECT_EQ(s.speed_setting, row.f85);
        EXPECT_EQ(s.difficulty, row.f87);
        EXPECT_EQ(s.mode, row.mode);
        EXPECT_EQ(s.field_40, 0);
        EXPECT_EQ(s.game_type, row.type);
        EXPECT_EQ(s.map_seed, row.seed);
        // An ASSERT, because with a wrong count the slot checks below would compare players that
        // are not in use.
        ASSERT_EQ(record->playerCount, static_cast<int32_t>(row.slots.size()));
        for (size_t i = 0; i < row.slots.size(); ++i) {
            SCOPED_TRACE(i);
            const PlayerSlot& slot = record->slots[i];
            const SlotRow& want = row.slots[i];
            const uint32_t key = want.key < 0 ? StringKey("SWd0")
                                              : StringKey("SWC0") + static_cast<uint32_t>(want.key);
            EXPECT_EQ(std::strncmp(slot.name, GetString(key), 30), 0);
            EXPECT_EQ(slot.slotIndex, i);
            EXPECT_EQ(slot.turnState, kTurnStateOrdersIn);
            EXPECT_EQ(slot.nationality, want.nationality);
            EXPECT_EQ(slot.controller, want.controller);
            for (int a = 0; a < 4; ++a)
                EXPECT_EQ(slot.attributes[a], want.attributes[a]);
            EXPECT_EQ(slot.traits[0], want.traits[0]);
            EXPECT_EQ(slot.traits[1], want.traits[1]);
            // Presets fill two of the eight traits; the rest must stay clear.
            for (int t = 2; t < 8; ++t)
                EXPECT_EQ(slot.traits[t], 0);
            EXPECT_EQ(slot.mapZoom, -1);
        }
    }
}

TEST(PresetsTest, DefaultLeadersSpendTheBudgetInOrder) {
    struct Case {
        int nationality;
        std::array<int8_t, 4> attributes;
        std::array<uint8_t, 2> traits;
    };
    // Nationality 4 as an example: traits 7 and 4 cost 15 + 5 and leave 20 of the 40 points;
    // attribute 2 takes half, 10, and attributes 1 and 0 a quarter each, 5. Nationality 5 spends
    // 30 on traits, so its one attribute gets the whole 10.
    const Case cases[] = {
        {0, {10, 5, 0, 5}, {2, 10}}, {1, {10, 5, 0, 5}, {9, 2}}, {2, {10, 10, 0, 0}, {5, 4}},
        {3, {5, 5, 0, 10}, {6, 10}}, {4, {5, 5, 10, 0}, {7, 4}}, {5, {0, 0, 10, 0}, {7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nationality);
        PlayerSlot slot;
        // Leftovers that must vanish: the row of nationality 5 does not write attribute 1, and no
        // row reaches trait index 5, so it takes the clearing in MakeDefaultLeader to remove them.
        slot.attributes[1] = 33;
        slot.traits[5] = 9;
        MakeDefaultLeader(&slot, c.nationality);
        for (int a = 0; a < 4; ++a)
            EXPECT_EQ(slot.attributes[a], c.attributes[a]);
        EXPECT_EQ(slot.traits[0], c.traits[0]);
        EXPECT_EQ(slot.traits[1], c.traits[1]);
        EXPECT_EQ(slot.traits[5], 0);
    }
    // Nationalities without a default leader keep the slot as it is.
    PlayerSlot slot;
    slot.attributes[1] = 33;
    slot.traits[0] = 3;
    // One slot serves all four calls, since none may write to it. 6 and 8 are below kNationalities
    // but have no default leader; -1 and 200 lie outside both ranges.
    for (int n : {6, 8, -1, 200}) {
        MakeDefaultLeader(&slot, n);
        EXPECT_EQ(slot.attributes[1], 33);
        EXPECT_EQ(slot.traits[0], 3);
    }
}

TEST(PresetsTest, AddComputerPlayersFillsUpToSixSlots) {
    SetUpGamePresets();
    // A copy, so the preset itself is unchanged when the second half of the test reads it again.
    GameSetupRecord record = *GetGamePreset(0);
    // Set to waiting so that the check below proves that a player already in the record is marked
    // too, not just the new ones.
    record.slots[0].turnState = kTurnStateWaiting;
    record.settings.computer_players = 2;
    AddComputerPlayers(&record);
    ASSERT_EQ(record.playerCount, 3);
    EXPECT_EQ(record.slots[0].controller, kControllerHuman);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(record.slots[i].turnState, kTurnStateOrdersIn) << i;
    // Slot 0 is the human, so slot i holds computer number i - 1: slot 1 has name and nationality
    // 0.
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        const PlayerSlot& slot = record.slots[i];
        EXPECT_EQ(std::strncmp(slot.name, GetString(StringKey("SWC0") + (i - 1)), 30), 0);
        EXPECT_EQ(slot.slotIndex, i);
        EXPECT_EQ(slot.nationality, i - 1);
        EXPECT_EQ(slot.controller, kControllerComputer);
        EXPECT_EQ(slot.mapZoom, -1);
        PlayerSlot leader;
        MakeDefaultLeader(&leader, i - 1);
        EXPECT_EQ(std::memcmp(slot.attributes, leader.attributes, 4), 0);
        EXPECT_EQ(std::memcmp(slot.traits, leader.traits, 8), 0);
    }

    record = *GetGamePreset(0);
    // Six are asked for, but one slot is taken and five fit: slots 1..5 with nationalities 0..4.
    // Slot 6 exists in the record but lies past the limit, so its controller must still be the
    // cleared 0.
    record.settings.computer_players = 6;
    AddComputerPlayers(&record);
    EXPECT_EQ(record.playerCount, 6);
    EXPECT_EQ(record.slots[5].nationality, 4);
    EXPECT_EQ(record.slots[6].controller, 0);
}

}  // namespace
}  // namespace vantor
