// Placeholder until the map's display objects are built: no thing has a
// display object yet, so a selection change has nobody to tell. The map
// screen will find the thing's object (FindThingObj) and post it an object
// message of type 3 without payload.
#include "screens/map_objects.hpp"

namespace vantor {

void NotifyThingSelectionChanged(Thing*) {}

}  // namespace vantor
