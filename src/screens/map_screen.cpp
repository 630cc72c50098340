// Placeholder until the map screen is built: the map is never shown, so
// there is no view to centre.
#include "screens/map_screen.hpp"

namespace vantor {

int32_t MapViewShown = 0;

void CentreViewOn(int32_t, int32_t) {}

}  // namespace vantor
