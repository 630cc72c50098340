// Native village attitudes after attacks and other area effects, and the
// question a moving unit asks after every step: does a village confront it?
#pragma once

#include <cstdint>

namespace vantor {

class Thing;

// Attitude lines: below 100 hostile, from 120 close friends.
constexpr int kAttitudeFriendly = 100;
constexpr int kAttitudeClose = 120;
constexpr int kAttitudeMax = 200;
// A village that falls below this toward a federating player doubles its
// people and warriors, once.
constexpr int kAttitudeDoubling = 60;
// The player ability of federating native tribes.
constexpr int kAbilityFederation = 12;

// Messages on crossing the lines (numbers: old band, new band, village id).
constexpr int32_t kMessageHostileToClose = 5028;
constexpr int32_t kMessageFriendlyToClose = 5027;
constexpr int32_t kMessageHostileToFriendly = 5025;
constexpr int32_t kMessageCloseToFriendly = 5026;
constexpr int32_t kMessageCloseToHostile = 5023;
constexpr int32_t kMessageFriendlyToHostile = 5024;

// 0 below 100, 1 from 100 to 119, 2 from 120.
int AttitudeBand(int attitude);

// Changes the attitude toward player 0..6 of every native village within
// radius tiles of tile (x, y) by amount, less with distance (nothing at the
// radius itself); filter, when not null, limits it to villages of that
// name (one tribe). A federated village is left alone toward a player that
// federates tribes. The player hears of every village crossing a line.
void SpreadVillageInfluence(int tile_x, int tile_y, int player, int amount, int radius,
                            const char* filter);

// The id of the first colony or village of another owner, in thing-list
// order, that confronts the unit at tile (x, y) (0, 0: its own tile); -1
// when none, and always for a unit of a computer-run player.
int32_t FindConfrontingVillage(Thing* unit, int tile_x, int tile_y);

}  // namespace vantor
