// The colony founding dialog and the building-range highlight.
#pragma once

#include <cstdint>

namespace vantor {

class Button;
class Window;

constexpr int32_t kFoundingNameFieldId = 901;
constexpr int32_t kFoundingDialogId = 23041;

// The tile (y << 16 | x) a colony is to be founded on.
void SetFoundingTile(uint32_t packed_tile);
// The same from a map point: the tile of (x - 64, y - 64).
void SetFoundingTileFromPoint(int32_t map_x, int32_t map_y);
uint32_t FoundingTile();
// Steps the building-range highlight (the "Z" key) around the tile under
// the pointer.
void CycleBuildRangeHighlight();
// The same around a given tile (y << 16 | x).
void CycleBuildRangeHighlightAt(uint32_t packed_tile);
// Shows the building range of a level around the founding tile; -1 clears
// it.
void SetBuildRangeHighlight(int level);
// Shows the building range of a centre level around a tile; level -1 off.
void SetBuildRangeHighlightAt(uint32_t centre_tile, int level);
// What the renderer brightens: the centre tile and the level (-1 off). The
// founding dialog's level 100 is read as 1 from the first read on.
uint32_t BuildRangeCentre();
int BuildRangeLevel();
int BuildRangeCycleCounter();

// The naming dialog for the unit founding a colony at the founding tile;
// placed beside the button's window (null: none).
Window* OpenFoundingDialog(Button* button, int32_t unit_id);
// OK (1) or Cancel (0).
int FoundingButtonPressed(Button* button, int32_t ok);
// Founds the colony with the name for the founding unit at the founding
// tile, and queues its City Center. The new colony's id, or -1 when the
// rules refused (nothing issued) or the founding did not make a colony of
// the local player (no centre queued).
int32_t FoundColonyWithName(const char* name);
// Forgets the founding unit, tile, highlight and counter (a new game).
void ResetFoundingState();

}  // namespace vantor
