// The game header and the game-wide blocks the turn rules keep beside the
// things and the map: the game's name, both turn counters, id, saved-game
// version, game-over flag and state checksum; the 52-byte settings of the
// game; the game-variables block (start positions and flag indexes); the
// per-player turn times and the turn-time budget. The accessors are methods
// of GameData (objects/game_data.hpp); this header holds the records, their
// file forms and the free functions of the same module.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

constexpr int kGameNameLength = 30;  // characters, without the terminator
constexpr int32_t kSavedGameVersion = 110;

// The settings of a game, a copy of the settings part of its set-up record.
// The in-memory layout is natural; EncodeGameSettings/DecodeGameSettings give
// the 52-byte little-endian file form (offsets in the comments).
struct GameSettings {
    uint8_t human_places = 0;      // +0 the game's number of player places
    uint8_t computer_players = 0;  // +1
    int16_t field_2 = 0;           // +2 (not read by the rules)
    int32_t turn_limit = 0;        // +4 0: none
    int32_t target_score = 0;      // +8 0: none
    int32_t native_villages = 0;   // +12 number of native villages
    int32_t native_attitude = 0;   // +16 0, 1 or 2
    int32_t land_seeds = 0;        // +20
    int32_t sea_seeds = 0;         // +24
    int16_t site_yield = 1;        // +28 0..2
    int16_t time_setting = 1;      // +30 0..2
    int16_t speed_setting = 1;     // +32 0..2
    int16_t difficulty = 2;        // +34 0..4
    int32_t mode = 0;              // +36 3: a game of this machine only
    int32_t field_40 = 0;          // +40 (not read by the rules)
    int32_t game_type = 0;         // +44 0 standard, 1 tutorial, 2..5
    int32_t map_seed = 0;          // +48 0: use the game id
};
constexpr size_t kGameSettingsSize = 52;
constexpr int32_t kGameModeLocal = 3;
constexpr int32_t kGameTypeTutorial = 1;

void EncodeGameSettings(const GameSettings& settings, uint8_t out[kGameSettingsSize]);
// Decodes size bytes (at most 52); the fields past them are zero.
void DecodeGameSettings(const uint8_t* in, size_t size, GameSettings* settings);

// The settings of the running game (the same record GameData::
// GetGameSettings gives).
GameSettings& GetGameSettings();

// The game-variables block (chunk GVAR, 35 bytes): seven start positions as
// signed 16-bit map coordinates (tile x 128 + 64), then seven per-player
// flag-sequence indexes.
constexpr int kGameVariablesSize = 35;
struct GameVariables {
    int16_t startX[7] = {};
    int16_t startY[7] = {};
    uint8_t flagIndex[7] = {};
};
void EncodeGameVariables(const GameVariables& vars, uint8_t out[kGameVariablesSize]);
void DecodeGameVariables(const uint8_t* in, size_t size, GameVariables* vars);
GameVariables& GetGameVariables();

// Turn times: seconds used per player in this turn (command 34) and the
// budget in seconds.
struct TurnTimes {
    int32_t used[7] = {};
    int32_t budget = 300;
};
TurnTimes& GetTurnTimes();
// Used times 0, budget 300.
void ResetTurnTimes();
// 0, 10 or 2 for time settings 0, 1, 2; 0 for any other value.
int GetTimeBonusDivisor(int setting);

// The text of a random key of name group 1..43 (0: a random group first),
// drawn from the game's generator; null (counted) outside 0..43 or when the
// key has no text.
const char* PickRandomName(int group);
// Name group n (1..43): its base key and its number of keys; false (and
// nothing written) outside 1..43.
constexpr int kNameGroups = 43;
bool GetNameGroupKeys(int group, const char** base_key, int* count);

}  // namespace vantor
