// The strategic map screen (screen state 4): what the frame redraw, the
// window manager and the game flow ask of it.
#pragma once

#include <cstdint>

#include "base/drawing.hpp"

namespace vantor {

// 1 while the strategic map is shown; set when the map screen is entered,
// cleared by every screen-state switch. Without it the frame redraw
// repaints nothing from the map.
extern int32_t MapViewShown;

// The enter and leave routines of screen state 4.
void EnterMapScreen();
void LeaveMapScreen();
// True while the map screen drags units of its own (the window manager then
// leaves the mouse to it).
bool IsMapUnitDragActive();
// True while a building placement waits for its click on the map.
bool IsBuildingPlacementArmed();
// The edge scrolling, run after every mouse event of the map (also those a
// window took).
void HandleMapEdgeScroll(int flags, Point point, int buttons);

// The unit passes' screen steps (installed for the model's unit orders):
// whether the turn clock has yet to start (units wait for the player's
// first key or click), and the display objects of units newly in sight.
bool MapTurnClockWaiting();
void ShowNewMapUnits();
// A line on the map telling the player something (null clears it).
void ShowMapNotice(const char* text);

}  // namespace vantor
