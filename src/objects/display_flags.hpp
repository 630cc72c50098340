// Flags the game model raises for the map display, which reads and clears
// them on its next pass: the model never calls the display itself.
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

// Set to 1 to make the display's next pass create a display object for every
// building that has none yet and stands on a tile the current player has
// explored; the display clears it after that pass.
extern int32_t BuildingDisplayFlag;

}  // namespace vantor
