// Placeholder until the map screen is built: the map is never shown.
#include "screens/map_screen.hpp"

namespace vantor {

int32_t MapViewShown = 0;

}  // namespace vantor
