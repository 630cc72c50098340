/*
 * Fills a static array of ready-made game records from constant tables and supplies computer
 * players with leaders. SetUpGamePresets has to run before GetGamePreset can hand out filled
 * records: it writes a common base into each record, which also resets it, and then lays the
 * preset's table row over it. AddComputerPlayers works on a caller's record instead and gets
 * traits and attributes from MakeDefaultLeader.
 */
#include "session/presets.hpp"

#include <cstring>

#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "rules/players.hpp"
#include "session/game_files.hpp"

namespace vantor {
namespace {

// GetGamePreset returns pointers into this array, so an edit made through one stays until
// SetUpGamePresets rebuilds the records.
GameSetupRecord g_presets[kGamePresets];

constexpr int kLeaderBudget = 40;
constexpr int kTraitCount = 12;
// The cost of traits 1..12.
constexpr int kTraitCosts[kTraitCount] = {5, 10, 5, 5, 15, 10, 15, 15, 10, 10, 0, 0};

// One entry of a default leader: a trait (attribute < 0), or the share in
// percent of the points left that goes to an attribute.
struct LeaderEntry {
    // Numbered from 1, so its cost is kTraitCosts[trait - 1]; 0 in entries that are not traits.
    int trait;
    int attribute;
    int share;
};
constexpr LeaderEntry Trait(int trait) {
    return {trait, -1, 0};
}
constexpr LeaderEntry Share(int attribute, int percent) {
    return {0, attribute, percent};
}
constexpr int kDefaultLeaders = 6;
constexpr int kLeaderEntries = 5;
// Traits stand first in each row because a share is taken from the points left when it is reached;
// a trait placed after a share would not shrink that share.
constexpr LeaderEntry kDefaultLeader[kDefaultLeaders][kLeaderEntries] = {
    {Trait(2), Trait(10), Share(0, 50), Share(1, 25), Share(3, 25)},
    {Trait(9), Trait(2), Share(0, 50), Share(1, 25), Share(3, 25)},
    {Trait(5), Trait(4), Share(0, 50), Share(1, 50), {0, -2, 0}},
    {Trait(6), Trait(10), Share(3, 50), Share(0, 25), Share(1, 25)},
    {Trait(7), Trait(4), Share(2, 50), Share(1, 25), Share(0, 25)},
    {Trait(7), Trait(8), Share(2, 100), {0, -2, 0}, {0, -2, 0}},
};

// The text of a key family member, cut to a name field.
void SetNameFromKey(char* name, uint32_t key) {
    const char* text = GetString(key);
    // Clearing one byte more than can be copied keeps a full-length name terminated, and leaves
    // the name empty when the key has no text.
    std::memset(name, 0, kGameNameLength + 1);
    if (text != nullptr) std::memcpy(name, text, strnlen(text, kGameNameLength));
}

struct PresetSlot {
    int key;  // "SWC0" + key names the player
    uint8_t nationality;
    uint8_t controller;
    int8_t attributes[4];
    uint8_t traits[2];
};

struct PresetTable {
    uint8_t places;
    uint8_t computers;
    int32_t turnLimit;
    int32_t targetScore;
    int32_t villages;    // +12
    int32_t attitude;    // +16
    int32_t landSeeds;   // +20
    int32_t seaSeeds;    // +24
    int16_t siteYield;   // +28
    int16_t speed;       // +32
    int16_t difficulty;  // +34
    int slotCount;       // 0: the default slot 0
    PresetSlot slots[kSetupSlots];
};

constexpr uint8_t H = kControllerHuman;
constexpr uint8_t C = kControllerComputer;

// Indexed by preset number. In the scenario rows 1..5 places plus computers equals slotCount, e.g.
// 1 + 5 = 6 in row 5, so their computer players are already in the slots.
const PresetTable kPresetTables[kGamePresets] = {
    {1, 2, 100, 20000, 30, 1, 16, 5, 1, 1, 2, 0, {}},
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
     2,
     {{0, 0, H, {20, 15, 5, 0}, {}}, {2, 2, C, {20, 15, 5, 0}, {}}}},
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
     2,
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
     4,
     {{4, 4, H, {5, 5, 5, 5}, {}},
      {2, 2, C, {0, 0, 0, 0}, {}},
      {0, 0, C, {0, 0, 0, 0}, {}},
      {3, 3, C, {0, 0, 0, 0}, {}}}},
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
     6,
     {{0, 0, H, {10, 5, 0, 5}, {2, 10}},
      {2, 2, C, {10, 10, 0, 0}, {5, 8}},
      {1, 1, C, {10, 5, 0, 5}, {9, 3}},
      {3, 3, C, {5, 5, 0, 10}, {6, 1}},
      {4, 4, C, {0, 0, 20, 0}, {7, 4}},
      {5, 5, C, {0, 0, 20, 0}, {7, 2}}}},
    {1, 2, 100, 20000, 30, 1, 16, 5, 1, 1, 2, 0, {}},
};

// The values every preset starts from.
void MakeBasePreset(GameSetupRecord* record, int preset) {
    *record = GameSetupRecord{};
    SetNameFromKey(record->name, StringKey("STW2"));
    record->gameOver = 2;
    record->version = GetSaveVersion();
    GameSettings& s = record->settings;
    s.human_places = 1;
    s.computer_players = 2;
    s.field_2 = 0;
    s.turn_limit = 100;
    s.target_score = 20000;
    s.native_villages = 30;
    s.native_attitude = 1;
    s.land_seeds = 16;
    s.sea_seeds = 5;
    s.site_yield = 1;
    s.time_setting = 1;
    s.speed_setting = 1;
    s.difficulty = 2;
    s.mode = kGameModeLocal;
    s.field_40 = 0;
    // Preset 6 is stored as type 0, the same as the custom game; the two differ in the mode that
    // SetUpGamePresets sets.
    s.game_type = preset == kPresetNone ? 0 : preset;
    s.map_seed = 0;
    record->playerCount = 1;
    PlayerSlot& slot = record->slots[0];
    SetNameFromKey(slot.name, StringKey("SWd0"));
    slot.slotIndex = 0;
    slot.turnState = kTurnStateOrdersIn;
    slot.nationality = 0;
    slot.controller = kControllerHuman;
    for (int8_t& a : slot.attributes)
        a = 5;
    slot.mapZoom = -1;
}

// Presets 0 and 6 share one name and 1 has its own; for 2..5 the number is added to the key, so
// preset 3 reads "SWNa" + 3.
uint32_t PresetNameKey(int preset) {
    if (preset == 0 || preset == kPresetNone) return StringKey("SWd1");
    if (preset == 1) return StringKey("SWd5");
    return StringKey("SWNa") + static_cast<uint32_t>(preset);
}

}  // namespace

void SetUpGamePresets() {
    for (int p = 0; p < kGamePresets; ++p) {
        GameSetupRecord& record = g_presets[p];
        const PresetTable& t = kPresetTables[p];
        MakeBasePreset(&record, p);
        SetNameFromKey(record.name, PresetNameKey(p));
        GameSettings& s = record.settings;
        s.human_places = t.places;
        s.computer_players = t.computers;
        s.turn_limit = t.turnLimit;
        s.target_score = t.targetScore;
        s.native_villages = t.villages;
        s.native_attitude = t.attitude;
        s.land_seeds = t.landSeeds;
        s.sea_seeds = t.seaSeeds;
        s.site_yield = t.siteYield;
        s.speed_setting = t.speed;
        s.difficulty = t.difficulty;
        // The seed is above the signed 32-bit maximum, so the cast keeps its bits and the field
        // reads -1190266401. The other presets keep the base's 0.
        if (p == 1) s.map_seed = static_cast<int32_t>(3104700895u);
        if (p == kPresetNone) s.mode = 4;
        // Presets 0 and 6 keep the single human slot of the base.
        if (t.slotCount == 0) continue;
        record.playerCount = t.slotCount;
        for (int i = 0; i < t.slotCount; ++i) {
            const PresetSlot& from = t.slots[i];
            PlayerSlot& slot = record.slots[i];
            slot = PlayerSlot{};
            SetNameFromKey(slot.name, StringKey("SWC0") + static_cast<uint32_t>(from.key));
            slot.slotIndex = static_cast<uint8_t>(i);
            slot.turnState = kTurnStateOrdersIn;
            slot.nationality = from.nationality;
            slot.controller = from.controller;
            std::memcpy(slot.attributes, from.attributes, 4);
            slot.traits[0] = from.traits[0];
            slot.traits[1] = from.traits[1];
            slot.mapZoom = -1;
        }
    }
}

GameSetupRecord* GetGamePreset(int preset) {
    if (preset < 0 || preset >= kGamePresets) return nullptr;
    return &g_presets[preset];
}

// Appends after the players already there and counts just its own additions; computers present in
// the record are not deducted from the setting.
void AddComputerPlayers(GameSetupRecord* record) {
    if (record == nullptr) return;
    if (record->playerCount < 0 || record->playerCount > kSetupSlots) {
        CountAnomaly();
        return;
    }
    // Also keeps i at 5 or less, so each added player has a row in kDefaultLeader.
    constexpr int kMostSlots = 6;
    for (int i = 0; i < record->settings.computer_players && record->playerCount < kMostSlots;
         ++i) {
        const int index = record->playerCount++;
        PlayerSlot& slot = record->slots[index];
        slot = PlayerSlot{};
        SetNameFromKey(slot.name, StringKey("SWC0") + static_cast<uint32_t>(i));
        slot.slotIndex = static_cast<uint8_t>(index);
        slot.turnState = kTurnStateOrdersIn;
        // Follows i and not index: with one human the first computer sits in slot 1 but has
        // nationality 0. ResolveNationClashes is the routine that separates equal nationalities.
        slot.nationality = static_cast<uint8_t>(i);
        slot.controller = kControllerComputer;
        MakeDefaultLeader(&slot, i);
        slot.mapZoom = -1;
    }
    for (int i = 0; i < record->playerCount; ++i)
        record->slots[i].turnState = kTurnStateOrdersIn;
}

// Pays for the traits out of 40 points and splits the rest by percentage. For nationality 0,
// traits 2 and 10 cost 10 each and leave 20, so shares of 50, 25 and 25 percent give 10, 5 and 5.
// A nationality outside 0..5 leaves the slot unchanged.
void MakeDefaultLeader(PlayerSlot* slot, int nationality) {
    if (slot == nullptr || nationality < 0 || nationality >= kDefaultLeaders) return;
    // The traits are rebuilt too, so that no earlier trait overdraws the
    // budget of the new leader.
    std::memset(slot->attributes, 0, sizeof slot->attributes);
    std::memset(slot->traits, 0, sizeof slot->traits);
    int points = kLeaderBudget;
    int next_trait = 0;
    for (const LeaderEntry& entry : kDefaultLeader[nationality]) {
        if (points <= 0) break;
        // Tested before the trait branch, because -2 is negative too and its trait 0 would index
        // kTraitCosts at -1.
        if (entry.attribute == -2) break;
        if (entry.attribute < 0) {
            slot->traits[next_trait++] = static_cast<uint8_t>(entry.trait);
            points -= kTraitCosts[entry.trait - 1];
        } else {
            // points is not lowered here, so the shares of a row all refer to the same remainder;
            // the division drops fractions.
            slot->attributes[entry.attribute] = static_cast<int8_t>(points * entry.share / 100);
        }
    }
}

}  // namespace vantor
