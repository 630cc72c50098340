// The map display as the map screen drives it: what it sets up on entering
// the map and takes down on leaving, and its share of every frame.
//
// The map screen calls, in its frame hook: StepMapBlink() (step 5), its unit
// pass with CreateMissingUnitObjects() (step 6), then UpdateMapObjects(),
// then the engine's UpdateObjs(), SortObjs() and RedrawFrame() (step 7).
// Zoom and scrolling are SetZoom, ScrollViewBy and CentreViewOn of
// map_view.hpp; the mouse goes to PostMapMouseMessage and the drag and
// placement state into MapDisplay() (map_objects.hpp).
#pragma once

namespace vantor {

// Entering the map: every has-object mark of the buildings, units and map
// labels cleared, the drag-line and placement-cursor objects made, no
// building animating, and the buildings and labels rescanned on the next
// pass. The zoom becomes unset (-1), so the map screen's SetZoom always
// takes effect and loads the unit sprites.
void EnterMapDisplay();
// Leaving the map: every active display object told to go (message 2), the
// unit sprite groups released, the placement disarmed.
void LeaveMapDisplay();
// The display's pass of a frame: the building animations, the rescan of
// buildings and labels when the model asked for it (BuildingDisplayFlag,
// MapLabelsDirty), and the redraw of the tiles the units explored (widened
// by one) into the background, whose area becomes dirty.
void UpdateMapObjects();
// Asks the display's next pass to make objects for newly visible buildings
// and labels (sets MapLabelsDirty). 1.
int InvalidateMapObjects();

}  // namespace vantor
