// Placeholder until the map display is built: the flag is kept, nothing
// reads it.
#include "screens/map_display.hpp"

namespace vantor {

int32_t MapLabelsDirty = 0;

void InvalidateMapLabels() {
    MapLabelsDirty = 1;
}

}  // namespace vantor
