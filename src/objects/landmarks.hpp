// Landmarks: the named geography of the map (peaks, mountain ranges, terrain
// regions, rivers). They are found once from the finished map while a new
// game is set up; a player who has explored every recorded tile of an
// unclaimed landmark may name it (game command 23), which shows the name on
// the map and earns exploration points. The map labels (named landmarks and
// colonies) are built here too.
//
// The table and the labels are module globals allocated with the game data.
// Every read of a record bounds its count (0..100) and tile count (0..50),
// so a table loaded from a damaged saved game never leads outside a record.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

constexpr int kMaxLandmarks = 100;
constexpr int kLandmarkMaxTiles = 50;
constexpr int kLandmarkNameLength = 30;
// Bytes of one landmark in the saved game, and of the table (count first).
constexpr size_t kLandmarkRecordSize = 140;
constexpr size_t kLandmarkTableSize = 4 + kMaxLandmarks * kLandmarkRecordSize;

// Landmark types.
constexpr uint8_t kLandmarkRange = 1;
constexpr uint8_t kLandmarkPeak = 2;
constexpr uint8_t kLandmarkRegion = 3;
constexpr uint8_t kLandmarkRiver = 4;

// Discoverer values beside the players 0..6.
constexpr uint8_t kLandmarkUnclaimed = 255;
constexpr uint8_t kLandmarkNaming = 10;  // claimed, its name being chosen

// Game command 23, name a landmark: +4 int32 landmark index, +8 int32 0,
// +12 char[30] the proposed name.
constexpr size_t kNameLandmarkIndexOffset = 4;
constexpr size_t kNameLandmarkZeroOffset = 8;
constexpr size_t kNameLandmarkNameOffset = 12;

// Message kinds and the news item of a naming.
constexpr int32_t kMessageLandmarkNamed = 5102;
constexpr int32_t kMessageLandmarkTaken = 5103;
constexpr int32_t kNewsLandmarkNamed = 100100;

struct Landmark {
    uint8_t type = 0;
    uint8_t discoverer = kLandmarkUnclaimed;
    // peak: height x 10; range: sum of its peaks' heights x 10; region:
    // 100 x (members - 1); river: length in steps x 10.
    int32_t value = 0;
    char name[kLandmarkNameLength] = {};  // zero-padded; empty until named
    int32_t tileCount = 0;                // 1..50; tile 0 is the anchor
    uint8_t tileX[kLandmarkMaxTiles] = {};
    uint8_t tileY[kLandmarkMaxTiles] = {};
};

// The usable tile count of a record: its count held to 0..50 (counted when
// outside).
int LandmarkTiles(const Landmark& landmark);

class LandmarkTable {
  public:
    Landmark records[kMaxLandmarks];
    int32_t count = 0;  // records 0..count-1 are in use

    // The records in use: count held to 0..100 (counted when outside).
    int InUse() const;

    // The finders, called in this order by the game start after it set the
    // count to 0. Each works on the one table and the tile map.
    static void FindMountains();
    static void FindTerrainRegions();
    static void FindRivers();
    static void PutCentreTileFirst();

    // Called when player p explores tile (x, y) of a landmark area: every
    // unclaimed landmark listing the tile whose tiles p has now all explored
    // is claimed and its naming dialog opened. An owner outside 0..6 is
    // skipped (counted).
    static void ClaimIfExplored(int player, int x, int y);

    // The discoverer of the highest named peak (tile 0's height now) and of
    // the named river with the most tiles; -1 when there is none.
    static int GetHighestPeakOwner();
    static int GetLongestRiverOwner();
    // The number of landmarks in use whose discoverer is the player.
    static int CountDiscoveredBy(int player);
};

// The one table; null before the game data allocated it.
LandmarkTable* GetLandmarkTable();
// Record index of the table in use, or null (the table missing or the index
// outside 0..count-1).
Landmark* GetLandmark(int index);

// One text label of the map screen.
constexpr int kMapLabelCount = 200;
constexpr int kMapLabelTextLength = 30;
struct MapLabel {
    int16_t x = 0;  // map units
    int16_t y = 0;
    uint8_t kind = 0;                      // always 2
    char name[kMapLabelTextLength] = {};   // first line; empty: free label
    char value[kMapLabelTextLength] = {};  // second line
    int32_t styleA = 0;                    // always 4
    int32_t styleB = 0;                    // always 3
    uint8_t colour = 0;                    // 215 on cold ground, else 224
    uint8_t shade = 0;                     // 215 cold, 211 landmark, 224 colony
    uint8_t made = 0;                      // set by the map display
};

// The 200 labels; null before the game data allocated them.
MapLabel* GetMapLabels();

// Allocates the landmark table (count 0) and the map labels (all free);
// a second call only resets them. Freeing when nothing is allocated does
// nothing.
void AllocateLandmarkTables();
void FreeLandmarkTables();

// Terrain rays from tile (x, y): a ray in one of the eight directions goes
// on while the tile's terrain byte is key or its class is flowing water, up
// to the map's edge; its run counts the matching tiles, its length is the
// run + 1.
// The sum of the eight runs.
int CountTerrainRays(int key, int x, int y);
// How unevenly the rays stretch: small when the region reaches about
// equally far in every direction.
int RayBalance(int key, int x, int y);
// The shortest length, a ray also ending at a tile of a landmark area.
int ShortestTerrainRay(int key, int x, int y);

// Climbs from tile (x, y) to its local peak: y << 16 | x, or 0 when the
// climb ran into a landmark area.
int32_t FindLocalPeak(int x, int y);

}  // namespace vantor
