// The strategic map screen (screen state 4): what the frame redraw, the
// window manager and the game flow ask of it, and the screen's own commands
// (keys, cycling, scrolling and zooming, the turn clock, picking).
#pragma once

#include <cstdint>

#include "base/drawing.hpp"

namespace vantor {

class Thing;
class Button;
class DisplayObjectRef;
struct DisplayObject;

// 1 while the strategic map is shown; set when the map screen is entered,
// cleared by every screen-state switch. Without it the frame redraw
// repaints nothing from the map.
extern int32_t MapViewShown;

// The menu bar and its controls.
constexpr int32_t kMenuBarId = 10101;
constexpr int32_t kTurnTimerLabelId = 10102;
constexpr int32_t kZoomInButtonId = 10103;
constexpr int32_t kZoomOutButtonId = 10104;
constexpr int32_t kNextUnitButtonId = 10105;

// The enter and leave routines of screen state 4.
void EnterMapScreen();
void LeaveMapScreen();
// The four hooks of the state.
void MapFrameHook();
int MapIdleHook(int iteration);
void MapKeyHook(int key, int scan, int flags);
void MapMouseHook(int event, Point point, int buttons);

// True while the map screen drags units of its own (the window manager then
// leaves the mouse to it).
bool IsMapUnitDragActive();
// True while a building placement waits for its click on the map.
bool IsBuildingPlacementArmed();
// Arms a building placement for the open colony (type 0: a colony's
// founding tile); the next left press on the map takes it.
void ArmBuildingPlacement(int building_type);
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

// The turn clock: started by the first key or held button after entering.
void StartTurnClock();
bool IsTurnClockRunning();
// Seconds of turn time the local player has used this turn.
int32_t GetTurnTimeUsed();

// Scroll and zoom steps of ScrollOrZoomMap.
constexpr int kStepUp = 0;
constexpr int kStepRight = 1;
constexpr int kStepDown = 2;
constexpr int kStepLeft = 3;
constexpr int kStepZoomIn = 4;
constexpr int kStepZoomOut = 5;
// Scrolls one step (128 pixels from a key, 32 from the screen edge) or
// zooms by one (by 10 with a Shift key held).
void ScrollOrZoomMap(int step, bool from_key);
// After a zoom change: the menu bar's zoom buttons follow the zoom.
void UpdateZoomButtons();

// The next unit of the local player on the map after the one with the id
// (-1: from the start), with moves left when asked, of the class (-1 any);
// wraps to the start. Its id, or -1.
int32_t FindNextUnit(int32_t after_id, bool need_moves, int unit_class);
int32_t FindNextColony(int32_t after_id);
// Kinds of CycleToNext: 0 colony, 1 leader, 2 ship, 3 unit with moves, 4
// class-1 unit.
void CycleToNext(int kind);
// The id last reached by the cycling keys (-1 none).
int32_t LastCycledId();
// Selects the unit alone, centres the view on it and opens its dialog.
void SelectAndShowUnit(Thing* unit);

// The display object under a screen point (map units and buildings only),
// preferring the local player's things when asked; null when none.
DisplayObject* PickMapObjectAt(Point point, bool prefer_own);
// Orders the selected units of the local player to the screen point.
void OrderSelectedUnitsTo(Point point);

// The next-unit button's frame check (on once EnableNextUnitCheck ran).
void CheckNextUnitButton();
void SetNextUnitCheck(bool on);

// The blink level of the selected units (0..128).
int GetMapBlinkLevel();

// Back to the state at load (tests).
void ResetMapScreenState();

}  // namespace vantor
