// Placeholder until the map's unit and building display is built: it holds
// the flag the building rules set; nothing reads or clears it yet.
#include "screens/building_display.hpp"

namespace vantor {

int32_t BuildingDisplayFlag = 0;

}  // namespace vantor
