// Placeholder until the map screen is built: the map is never shown, there
// is no unit drag, no armed placement and no edge scrolling.
#include "screens/map_screen.hpp"

namespace vantor {

int32_t MapViewShown = 0;

void EnterMapScreen() {}

void LeaveMapScreen() {}

bool IsMapUnitDragActive() {
    return false;
}

bool IsBuildingPlacementArmed() {
    return false;
}

void HandleMapEdgeScroll(int, Point, int) {}

}  // namespace vantor
