// The map's display objects for units and buildings.
#pragma once

namespace vantor {

class Thing;

// Tells the display object that shows the thing (if any) that its selection
// changed, so it redraws with or without its selection mark.
void NotifyThingSelectionChanged(Thing* thing);

}  // namespace vantor
