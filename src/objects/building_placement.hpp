// Building placement: which building stands on a tile, whether a building of
// a type may stand with its corner on a tile for a colony, whether the colony
// can pay for it, and the explanation of a refused site. The requests
// themselves are GameData methods (RequestBuilding, CheckBuildingLocation,
// FindBuildingIdAt); the founding and abandonment requests live in
// colony_founding.
//
// Texts are looked up by string key and formatted into growing strings, so a
// cost list or an information text is never cut short.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/format.hpp"

namespace vantor {

class Building;
class Thing;

// A packed tile: (y << 16) | x, both 16-bit tile indices.
constexpr uint32_t kNoTile = 0xFFFFFFFFu;
constexpr uint32_t PackTile(int x, int y) {
    return (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
           static_cast<uint32_t>(static_cast<uint16_t>(x));
}
constexpr int PackedTileX(uint32_t tile) {
    return static_cast<int16_t>(tile & 0xFFFFu);
}
constexpr int PackedTileY(uint32_t tile) {
    return static_cast<int16_t>(tile >> 16);
}
// A tile whose x half is -1 skips every site check.
constexpr bool IsNoTile(uint32_t tile) {
    return PackedTileX(tile) == -1;
}

// The building type that stands for "any type the colony can pay for".
constexpr int kAnyBuildingType = 255;
// The terrain class of a terrain byte (kTerrain* in tile_map.hpp): 3 and
// below water, above 3 land and mountains.
constexpr int kTerrainClassMask = 7;

// The building radius of a centre level n for a player: n = 0 counts as 1;
// 3n + 2 for a player of the native nation type, n + 3 for every other.
int MaxBuildingDistForLevel(int player, int level);
// 1 when tile (x2, y2) lies within distance d of the centre tile (x1, y1),
// else 0. A centre east of (or south of) the tile counts one tile further
// east (south), so tiles west and north of a centre are one tile further
// away than those east and south of it.
int IsWithinDistance(int distance, int x1, int y1, int x2, int y2);

// The first building in thing-list order whose footprint (the width and
// height of the nations' row of its type and current level, at most 4 x 4
// from its corner tile) covers tile (x, y); null when none. A building
// whose row is missing covers nothing.
Building* FindBuildingAt(int x, int y);

// 1 when the colony's store holds every cost of (type, level) for the
// colony's owner, else 0. With missing given, it is emptied and receives the
// list of shortfalls ended by a full stop. A colony id that is not a colony
// with a store gives 0 (counted).
int CheckBuildingCosts(std::string* missing, int type, int level, int32_t colony_id);

// Explains why a site is or is not usable for the type: the lowest centre
// level whose radius covers the footprint, the first tile problem, or the
// level and site modifier. 1 when the text is in buffer; 0 (counted) without
// a colony or a row for the type.
int ExplainBuildingSite(std::string* buffer, Thing* colony, int type, uint32_t tile);

// The number of shore tiles (terrain class above 2) in the block one tile
// around a W x H footprint at (x, y), footprint included, the block's four
// corners left out. Tiles off the map do not count.
int CountShoreTiles(int x, int y, int width, int height);

// The text of a string key formatted with the arguments, into a string that
// grows as needed.
std::string FormatReasonArgs(const char* format, std::span<const FormatArg> args);
template <typename... Args>
std::string FormatReason(const char* format, Args... args) {
    if constexpr (sizeof...(Args) == 0) {
        return FormatReasonArgs(format, {});
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        return FormatReasonArgs(format, list);
    }
}

// The keyboard state the placement debug aids read (Ctrl: the site line,
// shift: the explanation); tests install their own, null restores the
// keyboard's.
using PlacementKeyState = uint8_t (*)();
void SetPlacementKeyStateForTest(PlacementKeyState reader);

}  // namespace vantor
