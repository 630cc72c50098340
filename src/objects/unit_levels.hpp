// Unit-class levels: every player improves its military unit classes 3, 4
// and 5 along a first and a second track, and its leaders along a third,
// by investing gold in training buildings (building type 11). Points bought
// at the end of each turn raise a track's level whenever they reach the
// threshold of its next level.
//
// Tracks, by index: 0, 1, 2 the first track of classes 3, 4, 5; 3, 4, 5 the
// second track of classes 3, 4, 5; 6 the leaders (class 6). A training
// building keeps one investment state and one gold amount per track; game
// command 40 copies them between machines.
#pragma once

#include <cstdint>

#include "objects/thing.hpp"

namespace vantor {

constexpr int kClassTracks = kTrainingSlots;  // 7
constexpr int kLeaderTrack = 6;
// The cost of every level beyond the table.
constexpr int32_t kLevelCostBeyondTable = 999999;
// The ability key that halves the second-track thresholds.
constexpr int kHalvedSecondTrackAbility = 3;
// The highest level a track can hold.
constexpr int kMaxClassLevel = 255;

// Command 40, training state: +4 int32 id of a training building, +8 the
// seven uint8 states, +15 the seven int32 amounts (35 bytes of state).
constexpr size_t kTrainingIdOffset = 4;
constexpr size_t kTrainingStatesOffset = 8;
constexpr size_t kTrainingAmountsOffset = kTrainingStatesOffset + kTrainingSlots;
constexpr size_t kTrainingStateBytes = kTrainingSlots + 4 * kTrainingSlots;  // 35

// A training building's investments as the command carries them.
struct TrainingState {
    uint8_t states[kTrainingSlots] = {kTrainingIdle, kTrainingIdle, kTrainingIdle, kTrainingIdle,
                                      kTrainingIdle, kTrainingIdle, kTrainingIdle};
    int32_t amounts[kTrainingSlots] = {};
};

// Levels of a class: the first or second track of class 3, 4 or 5, the
// leaders' level for class 6; 0 for any other class or a player outside
// 0..6.
int GetClassLevelA(int player, int unit_class);
int GetClassLevelB(int player, int unit_class);
int GetLeaderClassLevel(int player, int unit_class);

// The points needed to reach level n from level n - 1: the table for n
// 0..9, 999,999 for any other n. The second track's figures are halved for
// a player holding ability 3.
int32_t GetClassLevelThresholdA(int player, int n);
int32_t GetClassLevelThresholdB(int player, int n);
int32_t GetLeaderLevelThreshold(int player, int n);

// The threshold of the class's next level on its track.
int32_t GetNextClassLevelCostA(int player, int unit_class);
int32_t GetNextClassLevelCostB(int player, int unit_class);
int32_t GetNextLeaderLevelCost(int player, int unit_class);

// The points invested towards the next level; 0 outside the track.
int32_t GetClassPointsA(int player, int unit_class);
int32_t GetClassPointsB(int player, int unit_class);
int32_t GetLeaderClassPoints(int player, int unit_class);

// Raw access by track for the saved player states and for tests: the level
// is held to 0..255, the points to 0 and above. Players outside 0..6 and
// tracks outside 0..6 are ignored (counted) and read as 0.
int GetTrackLevel(int player, int track);
int32_t GetTrackPoints(int player, int track);
void SetTrackLevel(int player, int track, int level);
void SetTrackPoints(int player, int track, int32_t points);
// Every level and every point counter back to 0.
void ResetClassLevels();

// The end-of-turn step: every training building in thing-list order pays
// its tracks 0..6 from its colony's gold and raises the levels its owner's
// points now reach.
void ProcessTrainingBuildings();

// The building's investments when the id is a registered training building
// (kind 2, type 11); false otherwise.
bool GetTrainingState(int32_t building_id, TrainingState* out);
// Whether a state is acceptable from outside: states 0..2, amounts 0 or
// more.
bool IsValidTrainingState(const TrainingState& state);

}  // namespace vantor
