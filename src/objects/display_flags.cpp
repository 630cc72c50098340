/*
 * Holds the display flags as plain integers that start cleared.
 */
#include "objects/display_flags.hpp"

namespace vantor {

int32_t MapLabelsDirty = 0;
int32_t BuildingDisplayFlag = 0;

void InvalidateMapLabels() {
    MapLabelsDirty = 1;
}

}  // namespace vantor
