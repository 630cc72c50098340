// The map's unit and building display: the flag that asks it to make the
// display objects of buildings that have none yet.
#pragma once

#include <cstdint>

namespace vantor {

// Set to 1 to make the display's next pass create a display object for every
// building that has none yet and stands on a tile the current player has
// explored; the display clears it after that pass.
extern int32_t BuildingDisplayFlag;

}  // namespace vantor
