// The player table and the players' running records. A game has at most
// seven players, numbered 0..6 by their slot; each has a PlayerEntry (its
// identity: name, controller, nationality, the traits chosen at set-up, its
// saved map view) and a PlayerState (points of the score categories,
// abilities, unit-class levels, federation setting). Owners 10 (the native
// tribes) and 11 (the mother country's forces) are not in the table.
//
// The table and the records are module globals of the game object; the
// GameData methods that use them are declared in objects/game_data.hpp.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

constexpr int kPlayerSlots = 7;
constexpr int kAbilitySlots = 8;
constexpr int kClassLevelEntries = 7;
constexpr int kPlayerNameLength = 30;  // characters, without the terminator
constexpr uint8_t kNoPlayerSlot = 255;
constexpr int kOwnerNativeTribes = 10;
constexpr int kOwnerMotherCountry = 11;
constexpr uint8_t kControllerHuman = 2;
constexpr uint8_t kControllerComputer = 3;
// The native nation type is kNativeNationType (objects/type_tables.hpp).
constexpr uint8_t kTurnStateWaiting = 2;
constexpr uint8_t kTurnStateOrdersIn = 3;

struct PlayerEntry {
    uint8_t turnState = 0;
    char name[kPlayerNameLength + 1] = {};
    int32_t setupValue = 0;
    uint8_t slotIndex = kNoPlayerSlot;
    uint8_t controllerType = 0;
    uint8_t nationType = 0;
    int8_t bonusPercents[4] = {};  // colony, exploration, battle, diplomacy
    uint8_t abilityKeys[kAbilitySlots] = {};
    int32_t mapZoom = -1;
    int16_t viewX = 0;
    int16_t viewY = 0;
};
// The file form of an entry (chunk PLYR), fields in the order above,
// little-endian.
constexpr size_t kPlayerEntrySize = 59;
void EncodePlayerEntry(const PlayerEntry& entry, uint8_t out[kPlayerEntrySize]);
void DecodePlayerEntry(const uint8_t in[kPlayerEntrySize], PlayerEntry* entry);

struct PlayerState {
    int32_t colonyPoints = 0;
    int32_t explorationPoints = 0;
    int32_t battlePoints = 0;
    int32_t diplomacyPoints = 0;
    int32_t timeBonusPoints = 0;
    int8_t bonusPercents[4] = {};
    uint8_t abilityKeys[kAbilitySlots] = {};
    uint8_t abilityGranted[kAbilitySlots] = {};
    int32_t abilityValues[kAbilitySlots] = {};
    // 0..2 first track of classes 3..5, 3..5 second track, 6 leaders.
    uint8_t classLevels[kClassLevelEntries] = {};
    int32_t classPoints[kClassLevelEntries] = {};
    int32_t federation = 0;
    int32_t reserved = 0;
};
// One record in chunk SCOR (big-endian, see the section writers).
constexpr size_t kPlayerStateSize = 115;

// The table: count (one more than the highest slot filled) and the entries
// by slot; the seven records.
struct PlayerTable {
    uint8_t count = 0;
    PlayerEntry entries[kPlayerSlots];
};
PlayerTable& GetPlayerTable();
// The record of slot 0..6, or null.
PlayerState* GetPlayerState(int player);
// Every entry's slot index 255 and the count 0 (the entries' other fields
// stay); the records are left alone.
void EmptyPlayerTable();
// Every record to its initial (zero) state; for a new game and for tests.
void ClearPlayerStates();

// Commands 41 (player name, 34 bytes: +4 char[30]) and 43 (federation,
// 8 bytes: +4 int32 setting).
constexpr size_t kPlayerNameCommandNameOffset = 4;
constexpr size_t kFederationCommandSettingOffset = 4;

// The twelve walking directions of WalkToCoast.
extern const int8_t kCoastWalkDx[12];
extern const int8_t kCoastWalkDy[12];
// Walks from (x, y) in the direction over the sea to the coast. When the
// landing lies on the right side of the map, *x, *y become the last sea
// tile before it and the answer is 1 when mountains lie inland of it, else
// 0; otherwise 0 with x, y unchanged.
int WalkToCoast(int* x, int* y, int direction);
// The starting units of a player at the end of its orders.
void CreateStartingUnits(int player);
// The end-of-turn federation rule of a native nation.
void UpdateNativeFederation(int player);

// --- accessors the other rules use ---
// The nation type of a player slot 0..6 (its entry, found by slot index);
// 0 for others.
int GetPlayerNationType(int player);
// The exploration points of a player slot 0..6 (adding wraps at 32 bits).
void AddExplorationPoints(int player, int32_t points);
int32_t GetExplorationPoints(int player);
// The slot 0..7 of the player's first ability slot whose key is key, or -1
// when none is or the player is outside 0..6.
int FindPlayerAbility(int player, int key);
// The value of ability slot 0..7 of a player slot; adding wraps at 32 bits.
int32_t GetPlayerAbilityValue(int player, int slot);
void AddPlayerAbilityValue(int player, int slot, int32_t amount);
// The name of an owner: 10 the natives ("NNNM"), 11 the mother country
// ("MCNM"), a filled player slot its name; null for anything else.
const char* GetPlayerName(int owner);
// The start position of a player slot in map units (the game-variables
// block); 0 and the position, or -1 outside 0..6.
int GetPlayerStartPosition(int player, int32_t* x, int32_t* y);
// The controller type of a player slot's entry (0 when it has none).
int GetPlayerController(int player);
// 1 when a player slot is run by the computer: its entry's controller type
// is 3, or its name begins with "Sys."; else 0.
int IsComputerPlayer(int player);
// Whether the player owns a colony (kind 1), or a colonist (a unit of
// class 2).
bool PlayerOwnsColony(int player);
bool PlayerOwnsColonist(int player);

// For tests: fill a slot's entry (slot index set, count raised) and its
// record directly.
void SetPlayerNationType(int player, int nation_type);
void SetPlayerAbility(int player, int slot, int key, int32_t value);
void SetPlayerName(int player, const char* name);
void SetPlayerStartPosition(int player, int32_t x, int32_t y);
// The table emptied and the records cleared.
void ResetPlayers();

}  // namespace vantor
