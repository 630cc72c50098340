// The strategic map screen: what the base library's frame redraw reads of it.
#pragma once

#include <cstdint>

namespace vantor {

// 1 while the strategic map is shown; set when the map screen is entered,
// cleared by every screen-state switch. Without it the frame redraw
// repaints nothing from the map.
extern int32_t MapViewShown;

// Centres the local player's map view on a map position (map units).
void CentreViewOn(int32_t map_x, int32_t map_y);

}  // namespace vantor
