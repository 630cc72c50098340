// Removing units: what a unit that goes away does with the things it
// carries.
#pragma once

#include <cstdint>

namespace vantor {

// Everything the thing holds directly takes the thing's position and the
// thing's own holder (none when it has none); a ship keeps its contents.
// 0, or -1 (counted) when the id is not registered.
int ReleaseCarriedThings(int32_t thing_id);

}  // namespace vantor
