// Map generation: every machine of a game builds the same 256 x 256 map from
// the game's random generator, seeded alike, because it performs the same
// draws in the same order. The generator is a state machine advanced one
// step per GameData::StepMapGeneration call (the game start runs one step
// per frame behind a progress text); its passes are GameData methods
// (game_data.hpp). After the players' start positions exist, the same
// module places the native tribes and their villages.
//
// Order of the stages: land and sea regions grown from random seeds, a
// distance-from-water height field, a coast contour that decides mountains,
// a second randomised height field, raised mountains, sea separated from
// lakes, rivers traced down the slopes and levelled, land sub-types by
// distance to water, climate, the map edge, smoothed heights, slope shapes.
#pragma once

#include <cstdint>

namespace vantor {

// Generation states (5 and 10 are passed through, never stepped in).
constexpr int kGenNotStarted = 0;
constexpr int kGenGrowRegions = 1;
constexpr int kGenDistanceField = 2;
constexpr int kGenRegrowRegions = 3;
constexpr int kGenSkip = 4;
constexpr int kGenHeightField = 6;
constexpr int kGenFloodSea = 7;
constexpr int kGenRivers = 8;
constexpr int kGenSubTypes = 9;
constexpr int kGenClimate = 10;
constexpr int kGenStartSmoothing = 11;
constexpr int kGenSmoothing = 12;
constexpr int kGenSlopes = 13;
constexpr int kGenFinished = 14;

// Fixed parameters of the generator.
constexpr int kSeaBorderWidth = 7;
constexpr int kRivers = 85;
constexpr int kRiversHalfSea = 35;  // game types 1 and 2
constexpr int kTribes = 21;
constexpr int kTribePlayers = 7;

// The tribes of a new game: their centre tiles and their starting attitude
// towards each player. Read when a native village is founded.
struct TribeCentre {
    int16_t x = 0;
    int16_t y = 0;
};
TribeCentre* GetTribeCentres();               // kTribes entries
int32_t (*GetTribeBaseAttitudes())[kTribes];  // [player 0..6][tribe 0..20]

// The generator's state as the tests and the progress display see it.
struct MapGenerationStatus {
    int state = kGenNotStarted;
    int finished = 0;
    int level = 2;
    int riversLeft = kRivers;
    int riverSubState = 0;
};
MapGenerationStatus GetMapGenerationStatus();

// Rivers left: 35 in game types 1 and 2, else 85; river sub-state 0.
void SetRiverCount();
// Repairs invalid terrain bytes (64 or more, class 0, and in sub-type mode
// land without a sub-type) from the tile before in index order; each
// repaired tile counts an anomaly.
void RepairTerrainBytes(bool subtype_mode);

// Back to the program-start state: nothing generated, 85 rivers, tribe
// tables cleared.
void ResetMapGeneration();

// The tribe of a village at position (x, y) in map units: the centre
// nearest by IntSqrt distance, the lower index on equal distances.
int FindNearestTribe(int32_t x, int32_t y);

}  // namespace vantor
