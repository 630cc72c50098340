// Flood fills over the 256 x 256 tile map: how large a land mass is,
// whether a tile can be reached overland or through tiles a player knows,
// which water a player has seen and can sail to, and where the nearest
// unexplored tile is. All of them are one scan-line seed fill with test and
// mark callbacks over a shared visited bitmap; none is re-entrant (a
// callback must not start another fill).
//
// Packed tiles hold x in the low 16 bits and y in the high 16 bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "objects/building_placement.hpp"  // PackTile, PackedTileX, PackedTileY

namespace vantor {

// The visited bitmap: one bit per tile, bit (x % 8) of byte (x / 8) * 256 + y.
constexpr size_t kTileBitmapBytes = 8192;

// test(x, y): whether the tile belongs to the region and is not filled yet;
// mark(x, y): records it as filled.
using FillTest = bool (*)(int x, int y);
using FillMark = void (*)(int x, int y);

// Fills the region around (x, y) inside the box low..high (packed corners,
// inclusive) run by run along x. The segment stack grows as the region
// needs, so no part of a ragged region is left out.
void ScanlineFill(int x, int y, int32_t low, int32_t high, FillTest test, FillMark mark);

// From (x, y) inside the box 4..251: over water through sea tiles (class
// 1), over land through tiles of class 3 or above that are not unfriendly
// native land. Tiles the current player has explored are crossed; the first
// passable tile it has not explored is answered (packed), 0 when none.
int32_t FindUnexploredReachable(int x, int y, bool over_water);

// The number of tiles of class 3 or above connected to (x, y); with
// skip_unfriendly, unfriendly native land is not part of the region. A
// nonzero limit caps the count.
int LandRegionSize(int x, int y, int limit, bool skip_unfriendly);

// Whether the fill over tiles of class 3 or above from from_tile never
// touches to_tile (the target counts as touched whatever its class).
bool IsUnreachableByLand(int32_t from_tile, int32_t to_tile);
// The same fill toward no target, marking in touched (kTileBitmapBytes,
// the visited layout) every tile it tests: a target is reached exactly
// when the fill toward it touches it, and until then that fill is this
// one, so IsUnreachableByLand(from_tile, t) is !TestTileBitmap(t) for
// every t. Without a map nothing is touched.
void MarkTouchedByLandFill(int32_t from_tile, uint8_t* touched);

// Reachability modes.
constexpr int kReachOverLand = 0;   // explored tiles of class 3 or above
constexpr int kReachOverWater = 1;  // explored tiles without the land bit
// Whether the fill from from_tile over the tiles the player has explored
// (of the mode's kind) touches to_tile.
bool IsReachableThroughKnown(int32_t from_tile, int32_t to_tile, int player, int mode);

// Marks every explored water tile connected to from_tile for the player in
// the visited bitmap, then copies the bitmap (kTileBitmapBytes) to out when
// out is not null.
void MarkKnownWaterFrom(int player, int32_t from_tile, uint8_t* out);

// The tile's bit in a bitmap of the visited layout; true when bitmap is
// null; false for a tile off the map.
bool TestTileBitmap(int x, int y, const uint8_t* bitmap);

// The shared visited bitmap, and the most segments any fill has held at
// once (for tests and measuring).
const uint8_t* GetFloodVisited();
size_t GetFloodStackHighWater();

}  // namespace vantor
