// The colony founding dialog and the building-range highlight.
#pragma once

#include <cstdint>

namespace vantor {

// The tile (y << 16 | x) a colony is to be founded on: opens the dialog.
void SetFoundingTile(uint32_t packed_tile);
// Steps the building-range highlight (the "Z" key).
void CycleBuildRangeHighlight();
// Shows the building range of a level; -1 clears it.
void SetBuildRangeHighlight(int level);

}  // namespace vantor
