// The window manager. Routing and the frame's pass run inside a dispatch
// scope: whatever a press routine or a callback deletes (its own window,
// every window) stays allocated, retired, until the outermost scope ends, and
// every step after a call tests that the elements it goes on with are alive.
#include "ui/window_manager.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/drawing.hpp"
#include "base/frame_hooks.hpp"
#include "base/guard.hpp"
#include "base/redraw.hpp"
#include "rules/advisor_flags.hpp"
#include "rules/tutorial.hpp"
#include "screens/map_screen.hpp"
#include "screens/status_line.hpp"
#include "ui/element.hpp"
#include "ui/window.hpp"

namespace vantor {
namespace {

// A drag starts once the pointer is more than this far from the press.
constexpr int kDragThreshold = 2;
constexpr uint8_t kDragOutlineColour = kColourTitle;
// A callback that keeps opening windows cannot hold the frame forever.
constexpr int kMaxPassSteps = 10000;

struct ManagerState {
    Window* head = nullptr;
    ElementRef<Window> modal;
    ElementRef<Element> captured;
    ElementRef<Element> hint;
    bool hint_shown = false;
    Point previous{-1, -1};
    ElementRef<Element> drag_candidate;
    Rect drag_outline{};
    Point drag_start{};
    Point last_outline_point{};
    bool dragging = false;
    bool processing = false;
};

ManagerState& State() {
    static ManagerState state;
    return state;
}

// The windows, topmost first, as references that a deletion clears.
std::vector<ElementRef<Window>> SnapshotWindows() {
    std::vector<ElementRef<Window>> windows;
    for (Window* w = State().head; w != nullptr; w = w->NextWindow())
        windows.emplace_back(w);
    return windows;
}

bool IsListed(const Window* window) {
    for (Window* w = State().head; w != nullptr; w = w->NextWindow()) {
        if (w == window) return true;
    }
    return false;
}

// Step 3 of the mouse routing: the drag candidate becomes a drag once the
// pointer has moved far enough from the press.
void StartDragWhenMoved(int flags, Point point) {
    ManagerState& m = State();
    if (!m.drag_candidate || m.dragging) return;
    if (MouseKind(flags) == kMouseEventLeftRelease) {
        EndDrag(m.drag_candidate.get());
        return;
    }
    if (std::abs(point.x - m.drag_start.x) > kDragThreshold ||
        std::abs(point.y - m.drag_start.y) > kDragThreshold) {
        m.dragging = true;
        MoveDragOutline(m.drag_start, point);
    }
}

// Step 4: a release while dragging drops; true when it was a drop.
bool CarryDrag(int flags, Point point) {
    ManagerState& m = State();
    if (!m.dragging) return false;
    if (MouseKind(flags) != kMouseEventLeftRelease) {
        if (point.x != m.last_outline_point.x || point.y != m.last_outline_point.y)
            MoveDragOutline(m.last_outline_point, point);
        return false;
    }
    Element* dragged = m.drag_candidate.get();
    const Point start = m.drag_start;
    bool taken = false;
    for (ElementRef<Window>& ref : SnapshotWindows()) {
        Window* w = ref.get();
        if (w == nullptr || !IsAlive(dragged)) continue;
        if (w->AcceptDrop(point, dragged, start) != 0) {
            taken = true;
            break;
        }
    }
    if (!taken && IsAlive(dragged)) dragged->DropUnclaimed(point, start);
    EndDrag(nullptr);
    return true;
}

// Step 5: the captured element, or the windows topmost first.
Element* OfferToWindows(int flags, Point point, int buttons, bool* taken) {
    ManagerState& m = State();
    Element* result = nullptr;
    if (Element* captured = m.captured.get()) {
        result = captured->HandleMouse(flags | kMouseFlagCaptured, captured->ScreenToLocal(point),
                                       captured->ScreenToLocal(m.previous));
        *taken = result != nullptr;
        m.captured = IsAlive(result) ? result : nullptr;
        return IsAlive(result) ? result : nullptr;
    }
    for (ElementRef<Window>& ref : SnapshotWindows()) {
        Window* w = ref.get();
        if (w == nullptr || !IsListed(w)) continue;
        result = w->HandleMouse(flags, point, m.previous);
        if (result != nullptr) break;
    }
    *taken = result != nullptr;
    if (!IsAlive(result)) return nullptr;
    m.captured = result;
    if (buttons != 0) {
        if (Window* holder = result->GetWindow()) BringWindowToFront(holder);
    }
    return result;
}

// Step 6: the status line shows the hint of the element under the pointer.
void UpdateHint(Element* result) {
    ManagerState& m = State();
    if (result == nullptr) {
        if (m.hint_shown) ShowStatusLine("");
        m.hint_shown = false;
        m.hint = nullptr;
        return;
    }
    if (result != m.hint.get() || !m.hint_shown) {
        ShowStatusLine(result->GetHint());
        m.hint = result;
        m.hint_shown = true;
    }
}

}  // namespace

// --- the window list ---

void PushWindow(Window* window) {
    if (window == nullptr || window->listed_) {
        CountAnomaly();
        return;
    }
    window->next_window_ = State().head;
    State().head = window;
    window->listed_ = true;
}

void UnlinkWindow(Window* window) {
    ManagerState& m = State();
    Window* before = nullptr;
    Window* w = m.head;
    while (w != nullptr && w != window) {
        before = w;
        w = w->next_window_;
    }
    if (w == nullptr) {
        CountAnomaly();
        return;
    }
    if (before == nullptr) {
        m.head = w->next_window_;
    } else {
        before->next_window_ = w->next_window_;
    }
    w->next_window_ = nullptr;
    w->listed_ = false;
}

void BringWindowToFront(Window* window) {
    if (!IsAlive(window)) return;
    if (State().head != window) {
        UnlinkWindow(window);
        PushWindow(window);
    }
    window->MarkDirty();
}

Window* TopWindow() {
    return State().head;
}

Window* FindWindow(int32_t id) {
    for (Window* w = State().head; w != nullptr; w = w->NextWindow()) {
        if (w->Id() == id) return w;
    }
    return nullptr;
}

Element* FindElement(int32_t element_id, int32_t window_id) {
    Window* window = FindWindow(window_id);
    return window != nullptr ? window->FindById(element_id) : nullptr;
}

int WindowCount() {
    int n = 0;
    for (Window* w = State().head; w != nullptr; w = w->NextWindow())
        ++n;
    return n;
}

// --- modal, capture, hint ---

Window* ModalWindow() {
    return State().modal.get();
}

void SetModalWindow(Window* window) {
    State().modal = window;
}

bool IsModalWindowOpen() {
    return ModalWindow() != nullptr;
}

void HandModalityOn() {
    Window* next = nullptr;
    for (Window* w = State().head; w != nullptr; w = w->NextWindow()) {
        if (w->IsModal() && w->IsAlive()) {
            next = w;
            break;
        }
    }
    State().modal = next;
    InvalidateAllWindows();
}

void SetMouseCapture(Element* element) {
    State().captured = element;
}

Element* CapturedElement() {
    return State().captured.get();
}

Element* HintElement() {
    return State().hint.get();
}

// --- routing ---

int RouteMouseEvent(int flags, Point point, int buttons) {
    ManagerState& m = State();
    // 1. The map screen's own drags and the armed building placement.
    if (!m.drag_candidate && IsMapUnitDragActive()) return 0;
    if (IsBuildingPlacementArmed()) return 0;
    DispatchScope scope;
    // 2.
    if ((buttons & 1) != 0) flags |= kMouseFlagLeftHeld;
    if ((buttons & 2) != 0) flags |= kMouseFlagRightHeld;
    if (m.previous.x == -1) m.previous = point;
    int result = 1;
    // 3. and 4.
    StartDragWhenMoved(flags, point);
    if (!CarryDrag(flags, point)) {
        // 5.
        bool taken = false;
        Element* element = OfferToWindows(flags, point, buttons, &taken);
        // 6.
        UpdateHint(element);
        if (!taken && !IsModalWindowOpen()) result = 0;
        // 7. Help on a right-button release.
        if (MouseKind(flags) == kMouseEventRightRelease && element != nullptr)
            ShowElementHelp(element);
        // 8.
        if (buttons == 0) m.captured = nullptr;
    }
    // 9.
    m.previous = point;
    if (result != 0 && GetFrameHooks().ScreenState() == kMapScreenState)
        HandleMapEdgeScroll(flags, point, buttons);
    return result;
}

int RouteKeyEvent(int character, int scan, int modifiers) {
    const int key = character != 0 ? character : KeyFromScan(scan);
    DispatchScope scope;
    for (ElementRef<Window>& ref : SnapshotWindows()) {
        Window* w = ref.get();
        if (w == nullptr || !IsListed(w)) continue;
        // The menu bar along the top of the map screen takes no keys.
        if (w->GetRect().y1 <= 18) continue;
        const int used = w->HandleKey(key, modifiers);
        if (used != 0) return used;
    }
    return 0;
}

// --- drag and drop ---

void BeginDrag(Element* element, Point start, const Rect& outline) {
    ManagerState& m = State();
    m.drag_candidate = element;
    m.drag_outline = outline;
    m.drag_start = start;
    m.last_outline_point = start;
    m.dragging = false;
}

void MoveDragOutline(Point old_point, Point new_point) {
    ManagerState& m = State();
    InvalidateDragOutline();
    m.drag_outline = OffsetRect(m.drag_outline, SubtractPoints(new_point, old_point));
    m.last_outline_point = new_point;
    InvalidateDragOutline();
}

void InvalidateDragOutline() {
    AddDirtyRect(&State().drag_outline);
}

void EndDrag(Element* element) {
    ManagerState& m = State();
    if (element != nullptr && element != m.drag_candidate.get()) return;
    if (m.dragging) InvalidateDragOutline();
    m.dragging = false;
    m.drag_candidate = nullptr;
}

bool IsDragging() {
    return State().dragging;
}

Element* DragCandidate() {
    return State().drag_candidate.get();
}

Rect DragOutline() {
    return State().drag_outline;
}

// --- help ---

int ShowElementHelp(Element* element) {
    if (element == nullptr) return 0;
    // An element without a help topic shows nothing and forces nothing.
    if (element->HelpId() == 0) return 1;
    AdvisorOverride() = 1;
    ShowAdvisorMessage(element->HelpId());
    return 1;
}

// --- per frame ---

int ProcessWindows() {
    ManagerState& m = State();
    if (m.processing || InDispatch()) return 0;
    m.processing = true;
    {
        DispatchScope scope;
        // Each window receives event 3 at most once per pass.
        std::vector<Window*> seen;
        for (int step = 0; step < kMaxPassSteps; ++step) {
            // The first window from the top that is closing or has not had
            // its event 3 in this pass.
            Window* next = nullptr;
            for (Window* w = m.head; w != nullptr; w = w->NextWindow()) {
                if (w->IsClosing() || std::find(seen.begin(), seen.end(), w) == seen.end()) {
                    next = w;
                    break;
                }
            }
            if (next == nullptr) break;
            if (next->IsClosing()) {
                next->CallUserCallback(kWindowEventClosing);
                DeleteElement(next);
                // The pass starts again from the top.
                seen.clear();
                continue;
            }
            seen.push_back(next);
            next->CallUserCallback(kWindowEventFrame);
            if (step + 1 == kMaxPassSteps) CountAnomaly();
        }
    }
    m.processing = false;
    return 0;
}

void CloseAllWindows() {
    for (Window* w = State().head; w != nullptr; w = w->NextWindow())
        w->ScheduleClose();
    if (!InDispatch() && !State().processing) ProcessWindows();
}

void InvalidateAllWindows() {
    for (Window* w = State().head; w != nullptr; w = w->NextWindow())
        w->MarkDirty();
}

void FlushAllDirtyRects() {
    for (Window* w = State().head; w != nullptr; w = w->NextWindow())
        w->FlushDirtyRects();
}

void RedrawWindows(int surface) {
    std::vector<Window*> bottom_up;
    for (Window* w = State().head; w != nullptr; w = w->NextWindow())
        bottom_up.push_back(w);
    for (auto it = bottom_up.rbegin(); it != bottom_up.rend(); ++it) {
        Window* w = *it;
        if (w->IsDirty()) {
            w->DrawWindow(surface, nullptr);
        } else {
            const Rect* part = ClipToDirty(&w->GetRect());
            if (part == nullptr) continue;
            const Rect clip = *part;
            w->DrawWindow(surface, &clip);
        }
        w->ClearDirty();
    }
    ManagerState& m = State();
    if (m.dragging) {
        if (const Rect* part = ClipToDirty(&m.drag_outline)) {
            const Rect clip = *part;
            FrameRect(surface, &m.drag_outline, kDragOutlineColour, &clip);
        }
    }
}

void ResetWindowManager() {
    ManagerState& m = State();
    while (m.head != nullptr)
        DeleteElement(m.head);
    m.modal = nullptr;
    m.captured = nullptr;
    m.hint = nullptr;
    m.hint_shown = false;
    m.previous = Point{-1, -1};
    m.drag_candidate = nullptr;
    m.drag_outline = Rect{};
    m.dragging = false;
    m.processing = false;
}

}  // namespace vantor
