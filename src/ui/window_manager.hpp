// The window manager: the list of open windows, the routing of key and
// mouse events to them before the screen state sees them, drag and drop,
// hints and help, and their share of every frame.
#pragma once

#include <cstdint>

#include "base/drawing.hpp"
#include "base/frame_hooks.hpp"

namespace vantor {

class Element;
class Window;

// Offers a mouse event (kind in bits 0..2, 8 a double click; buttons bit 0
// left, bit 1 right) to the windows: non-zero when a window took it, it was
// a drop, or a modal window is open; 0 leaves it to the screen state.
int RouteMouseEvent(int flags, Point point, int buttons);
// Offers a key to the windows: the first non-zero result of a window, else 0.
int RouteKeyEvent(int character, int scan, int modifiers);
// The windows' pass of a frame: callbacks, closing. 0. A nested call (from a
// callback or a routed event) does nothing.
int ProcessWindows();
// Asks every window to close: marks them closing and runs the pass; a call
// made while an event is routed or the pass runs only marks them.
void CloseAllWindows();
// Marks every window for redrawing.
void InvalidateAllWindows();
// True while a modal window is open.
bool IsModalWindowOpen();
// Hands the windows' changed areas to the frame's dirty list.
void FlushAllDirtyRects();
// Draws the windows into the surface, bottom to top, then the drag outline.
void RedrawWindows(int surface);

// The window list: the head is the topmost window.
void PushWindow(Window* window);
// A window that is not in the list counts an anomaly.
void UnlinkWindow(Window* window);
void BringWindowToFront(Window* window);
Window* TopWindow();
Window* FindWindow(int32_t id);
Element* FindElement(int32_t element_id, int32_t window_id);
int WindowCount();

// The modal window, or null.
Window* ModalWindow();
void SetModalWindow(Window* window);
// The topmost remaining window marked modal becomes the modal window (or
// none); every window is repainted.
void HandModalityOn();

void SetMouseCapture(Element* element);
Element* CapturedElement();
Element* HintElement();

// Drag and drop: only the tree view offers itself.
void BeginDrag(Element* element, Point start, const Rect& outline);
void MoveDragOutline(Point old_point, Point new_point);
void InvalidateDragOutline();
// Null ends any drag; another element than the candidate changes nothing.
void EndDrag(Element* element);
bool IsDragging();
Element* DragCandidate();
Rect DragOutline();

// Sets the advisor's force flag and shows the advisor message of the
// element's help id. 0 for a null element, else 1.
int ShowElementHelp(Element* element);

// Frame hooks that give the frame redraw the windows' share and nothing
// else (no map): for tests, tools and benchmarks that show windows alone.
class WindowFrameHooks : public FrameHooks {
  public:
    int ProcessWindows() override { return vantor::ProcessWindows(); }
    void FlushAllDirtyRects() override { vantor::FlushAllDirtyRects(); }
    void RedrawWindows(int surface) override { vantor::RedrawWindows(surface); }
};

// Back to the state at start: every window deleted (without callbacks),
// nothing captured, no drag, no previous point. For tests and shutdown.
void ResetWindowManager();

}  // namespace vantor
