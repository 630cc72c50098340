// The map display's flag that asks it to remake its label and building
// display objects.
#pragma once

#include <cstdint>

namespace vantor {

// Set to 1 to make the map display's next pass remake its display objects
// for the map labels and the buildings; the display clears it.
extern int32_t MapLabelsDirty;

// Tells the map display to remake its label and building display objects on
// its next pass (sets MapLabelsDirty). Called after labels or village marks
// change.
void InvalidateMapLabels();

}  // namespace vantor
