// The frame redraw: once per frame, right after the update pass of the
// display objects, RedrawFrame brings the screen up to date without
// redrawing all of it. The areas that changed are collected as dirty Rects
// (objects that moved or changed, windows that changed, scrolled-in strips of
// the map); the background surface 1 is copied into the compose surface 2
// under each of them, the display objects and then the windows are drawn
// into surface 2, and only the dirty Rects are copied to the screen.
// Scrolling the map view shifts the background instead of redrawing it and
// repaints only the uncovered strips.
#pragma once

#include <cstdint>

#include "base/drawing.hpp"

namespace vantor {

constexpr int kMaxDirtyRects = 100;
// The map screen's state number (GetScreenState); only there the view
// scrolls.
constexpr int kMapScreenState = 4;

// The per-frame redraw. 0.
int RedrawFrame();
// The next RedrawFrame only counts this down (its dirty Rects are kept).
void SkipNextRedraw();

// Adds an area to redraw, merged with an entry it overlaps when the merge
// does not grow the covered area; a 101st separate Rect turns the list into
// the whole screen. An empty Rect is ignored. 0.
int AddDirtyRect(const Rect* rect);
void ClearDirtyRects();
// The part of rect that lies in the dirty areas (the union of its
// intersections with each entry), or null when it meets none. The answer
// stays valid until the next call.
const Rect* ClipToDirty(const Rect* rect);
// The dirty list (for the windows and tests).
int DirtyRectCount();
// Null outside 0 .. DirtyRectCount() - 1.
const Rect* GetDirtyRect(int index);
// The bounding Rect of the dirty list (empty when the list is).
Rect DirtyUnion();

// The whole view is repainted from the map at the next frame, and the
// pending scroll is dropped. 1.
int RedrawAll();
// Scrolls the game view by (dx, dy) at the next frame; only on the map
// screen: elsewhere an anomaly and RedrawAll. 1 when it became a full
// redraw, else 0.
int ScrollView(int dx, int dy);
// The scroll itself, without the screen-state test: adds to the pending
// scroll; a scroll of a screen's width or height becomes RedrawAll (1).
int AddPendingScroll(int dx, int dy);
// Forgets the pending scroll (the screen-state switch calls it).
void ClearPendingScroll();
int PendingScrollX();
int PendingScrollY();
// The map tiles named by the objects' map Rects are redrawn into the
// background at the next frame. 1.
int InvalidateMapObjs();

// The steps of RedrawFrame, in their order.
void ApplyScroll();
void AddOldObjRects();
void AddNewObjRects();
void CollectWindowRects();
// Copies the background under rect into the compose surface.
int CopyBackgroundRect(const Rect* rect);
void ValidateDraw();
void ValidateUpdate();

// Back to the initial state: no dirty Rects, no scroll, no flags.
void ResetRedraw();

}  // namespace vantor
