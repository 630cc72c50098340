// The tile map: one grid of 256 x 256 tiles held by the game-data object.
// Every tile carries its terrain, slope, height, three marks of the rules
// and one explored bit per player. Things keep their own positions in map
// units (128 per tile) and are placed on tiles by dividing by 128.
//
// Tile (x, y) is element y * 256 + x: rows one after another, x fastest.
// The map block is saved and restored byte for byte (GetMapBuffer).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

class Thing;

constexpr int kMapSide = 256;
constexpr int kMapTiles = kMapSide * kMapSide;
constexpr int kTileUnits = 128;  // map units per tile
constexpr size_t kMapBytes = 4 * static_cast<size_t>(kMapTiles);

// Terrain classes (bits 0-2 of the terrain byte).
constexpr int kTerrainUnset = 0;
constexpr int kTerrainSea = 1;
constexpr int kTerrainLake = 2;
constexpr int kTerrainFlowing = 3;
constexpr int kTerrainLand = 4;
constexpr int kTerrainMountains = 6;

// Byte 1: slope shape in bits 0-4, then three marks.
constexpr uint8_t kTileSlopeMask = 0x1F;
constexpr uint8_t kTileUnfriendlyNative = 0x20;
constexpr uint8_t kTileOccupied = 0x40;
constexpr uint8_t kTileLandmarkArea = 0x80;

// The result of an accessor given a tile outside the map.
constexpr int kOffMap = -2;

// One tile: 4 bytes. A local value starts with all four bytes cleared.
struct MapTile {
    uint8_t terrain = 0;   // class in bits 0-2, sub-type in bits 3-7
    uint8_t slope = 0;     // slope shape bits 0-4, marks bits 5-7
    uint8_t height = 0;    // 0..63 in a finished map
    uint8_t explored = 0;  // bit p: player p (0..6) has explored it

    MapTile() = default;
    ~MapTile() = default;
};
static_assert(sizeof(MapTile) == 4);

// Small conveniences over the terrain byte.
inline int TerrainClass(int terrain) {
    return terrain & 7;
}
inline int TerrainSubType(int terrain) {
    return terrain & ~7;
}
// Water (sea, lake, flowing) or unset: class below 4.
inline bool IsWaterOrUnset(int terrain) {
    return TerrainClass(terrain) < kTerrainLand;
}
inline bool IsOnMap(int x, int y) {
    return x >= 0 && x < kMapSide && y >= 0 && y < kMapSide;
}

// The map block: allocated by the game-data object, zero; a second
// allocation only clears it. Freeing when nothing is allocated does nothing.
// The map block (kMapTiles tiles, rows one after another), or null before
// the game-data object has made it.
MapTile* GetMapTiles();
void AllocateTileMap();
void FreeTileMap();

// Sets the building mark of a tile; x must be 0..255 and y 1..255, else an
// anomaly is counted and -2 returned; 0.
int SetTileOccupied(int x, int y);
int ClearTileOccupied(int x, int y);

// The handler of game command 8 (explore: +4 tile x, +5 tile y).
int ApplyExploreCommand(int mode, uint8_t* command);

// Marks the surroundings of a native village (kind 1, owner 10) as
// unfriendly native land; anything else is left alone.
void MarkVillageLand(Thing* village);

}  // namespace vantor
