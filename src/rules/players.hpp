// What the game objects need of the player table.
#pragma once

#include <cstdint>

namespace vantor {

// The nation type of a player slot 0..6 (5: a native nation); 0 for others.
int GetPlayerNationType(int player);
// The exploration points of a player slot 0..6.
void AddExplorationPoints(int player, int32_t points);
int32_t GetExplorationPoints(int player);
// The slot 0..7 of the player's first ability slot whose key is key, or -1
// when none is or the player is outside 0..6.
int FindPlayerAbility(int player, int key);
// The value of ability slot 0..7 of a player slot; adding wraps at 32 bits.
int32_t GetPlayerAbilityValue(int player, int slot);
void AddPlayerAbilityValue(int player, int slot, int32_t amount);
// The name of an owner: 10 the natives ("NNNM"), 11 the mother country
// ("MCNM"), a player slot its name; null for anything else.
const char* GetPlayerName(int owner);
// The start position of a player slot in map units; 0 and the position, or
// -1 outside 0..6.
int GetPlayerStartPosition(int player, int32_t* x, int32_t* y);
// For tests until the player table is built.
void SetPlayerNationType(int player, int nation_type);
void SetPlayerAbility(int player, int slot, int key, int32_t value);
void SetPlayerName(int player, const char* name);
void SetPlayerStartPosition(int player, int32_t x, int32_t y);
void ResetPlayers();

}  // namespace vantor
