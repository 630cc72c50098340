/*
 * Creates windows, routes mouse and key events to their controls, and moves, places, draws and
 * closes them. A window enters the manager's list in its constructor and leaves it in Retire,
 * which also passes modality on. Changes on the screen are only recorded as dirty rectangles here;
 * DrawWindow paints later, clipped to the area it is given. Closing has two stages: RequestClose
 * lets the callback object and then merely sets a flag, so the window still exists when the call
 * returns. Handlers and callbacks may retire the window they were called from, so the code checks
 * IsAlive before it touches members again.
 */
#include "ui/window.hpp"

#include <algorithm>
#include <new>

#include "base/drawing.hpp"
#include "base/guard.hpp"
#include "base/redraw.hpp"
#include "base/string_table.hpp"
#include "base/text.hpp"
#include "objects/thing_pool.hpp"
#include "ui/button.hpp"
#include "ui/choice_button.hpp"
#include "ui/edit_field.hpp"
#include "ui/label.hpp"
#include "ui/spin_box.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

constexpr int kTitleStyle = 46;
constexpr int kTitleY = 3;
// Where a modal dialog starts; it stays here when PlaceBeside has no owner or finds no room.
constexpr int kDialogX = 40;
constexpr int kDialogY = 40;
constexpr int kChainedDefaultY = 50;
// Handed through every creator, though the Window constructor ignores its colour argument.
constexpr uint8_t kDialogColour = kColourDisabled;

// The rectangle of a new window, kept on the screen.
Rect PlacedOnScreen(int x, int y, int width, int height) {
    const Rect& screen = *GetScreenRect();
    // The sums are done in 64 bits so that a large position plus a size cannot overflow. On a
    // screen 640 wide, x 600 with width 100 passes the edge and becomes 540. The right and bottom
    // edges are tested last, so a window larger than the screen ends with a negative start.
    int64_t x0 = std::max(x, 0);
    int64_t y0 = std::max(y, 0);
    if (x0 + width > screen.x1) x0 = int64_t{screen.x1} - width;
    if (y0 + height > screen.y1) y0 = int64_t{screen.y1} - height;
    return MakeRect(x0, y0, x0 + width, y0 + height);
}

// The close button: a small raised square with a cross on it.
class CloseButton : public Button {
  public:
    CloseButton(int x, int y, PressRoutine routine, int32_t value)
        : Button("", 0, 0, x, y, kCloseButtonSize, kCloseButtonSize, routine, value) {}
    // The base button is painted first, as the cross would otherwise be covered by it.
    void Draw(int surface, Point origin, const Rect* clip) override {
        Button::Draw(surface, origin, clip);
        const Rect r = OffsetRect(rect_, origin);
        const int shift = pressed_ ? 1 : 0;
        // The corners are inset by three pixels. Since x1 lies one past the last pixel, the far
        // side subtracts 4: a button spanning 2 to 12 gets line ends at 5 and 8. The shift moves
        // the cross one pixel down and right while the button is pressed.
        const Point a = MakePoint(r.x0 + 3 + shift, r.y0 + 3 + shift);
        const Point b = MakePoint(r.x1 - 4 + shift, r.y1 - 4 + shift);
        const Point c = MakePoint(r.x1 - 4 + shift, r.y0 + 3 + shift);
        const Point d = MakePoint(r.x0 + 3 + shift, r.y1 - 4 + shift);
        DrawLine(surface, &a, &b, kColourText, 0, clip);
        DrawLine(surface, &c, &d, kColourText, 0, clip);
    }
};

// Any element of a window will do as the starting point, since the search runs from its window. A
// null element, an element without a window and an unknown id all end in the same single count.
Element* FindControl(Element* element, int32_t id) {
    Window* window = element != nullptr ? element->GetWindow() : nullptr;
    Element* control = window != nullptr ? window->FindById(id) : nullptr;
    if (control == nullptr) CountAnomaly();
    return control;
}

// The control of the class, or null (counted).
template <class T>
T* FindControlAs(Element* element, int32_t id) {
    Element* control = FindControl(element, id);
    auto* typed = dynamic_cast<T*>(control);
    // Counts only a control of the wrong class; a missing one was already counted by FindControl.
    if (control != nullptr && typed == nullptr) CountAnomaly();
    return typed;
}

}  // namespace

// --- Window ---

Window::Window() {
    // Every other constructor delegates to this one or builds on it, so the window is listed
    // before its rectangle and callback are set. At this moment the object is still a plain
    // Window, and virtual calls on it do not reach a derived class.
    PushWindow(this);
}

Window::Window(int x, int y, int width, int height, int, bool close_button, WindowCallback callback)
    : Window() {
    // Set directly and not through SetRect, so this step records no dirty area.
    rect_ = PlacedOnScreen(x, y, width, height);
    callback_ = callback;
    SetHintId(StringKey("Wn02"));
    if (close_button) AddCloseButton();
}

// Undoes the constructor. Modality is noted while the window is still listed, but HandModalityOn
// runs only after the window has left the list and the modal slot is empty. The rectangle is
// marked dirty so that whatever lay underneath is painted again.
void Window::Retire() {
    MarkRetired();
    DeleteChildElements();
    const bool was_modal = ModalWindow() == this;
    if (listed_) UnlinkWindow(this);
    if (was_modal) {
        SetModalWindow(nullptr);
        HandModalityOn();
    }
    AddDirtyRect(&rect_);
    Element::Retire();
}

// The area is relative to the window: with the window at (40, 40), an area starting at (5, 5) is
// recorded from (45, 45).
void Window::InvalidateRect(const Rect& area) {
    const Rect screen = OffsetRect(area, Point{rect_.x0, rect_.y0});
    AddDirtyRect(&screen);
}

void Window::SetRect(const Rect& rect) {
    if (rect == rect_) return;
    // Both the old and the new rectangle are needed: the first uncovers what was behind the
    // window, the second shows it in its new place.
    AddDirtyRect(&rect_);
    rect_ = rect;
    AddDirtyRect(&rect_);
    dirty_ = true;
}

// Takes screen coordinates and returns the element that took the event, or null when this window
// has no part in it. A running drag is handled before the modal test and the hit test, so the
// window keeps following the mouse even when the pointer gets ahead of it.
Element* Window::HandleMouse(int flags, Point point, Point previous) {
    // 1. Moving by the background.
    if (dragging_) {
        // The release only ends the drag; the distance since the previous event is not applied.
        if (MouseKind(flags) == kMouseEventLeftRelease) {
            dragging_ = false;
        } else {
            MoveBy(SubtractPoints(point, previous));
        }
        return this;
    }
    // 2. Another window is modal.
    Window* modal = ModalWindow();
    if (modal != nullptr && modal != this) return nullptr;
    // 3. Not over the window now or at the previous event.
    if (!PointInRect(point, rect_) && !PointInRect(previous, rect_)) return nullptr;
    // 4. The children, topmost first, unless this is a captured delivery.
    const Point origin = GetOrigin();
    // Children work in coordinates relative to the window's origin, so both points are converted
    // before they are offered.
    const Point p = SubtractPoints(point, origin);
    const Point q = SubtractPoints(previous, origin);
    Element* child = nullptr;
    if ((flags & kMouseFlagCaptured) == 0) child = OfferMouseToChildren(this, flags, p, q);
    // A child's handler may have retired this window, in which case focus and drag state must not
    // be touched any more.
    if (!IsAlive()) return child;
    // The child may have been deleted by its own handler, so it is tested for life before its
    // focus is read. The namespace qualifier is needed there because the member IsAlive would hide
    // the free function.
    if (MouseKind(flags) == kMouseEventLeftPress) {
        // 5. A press focuses the child that took it.
        if (vantor::IsAlive(child) && !child->IsFocused() && child->CanTakeFocus())
            FocusChild(child);
        // 6. A press on the background starts moving the window.
        if (child == nullptr && draggable_) dragging_ = true;
    }
    // 7.
    return child != nullptr ? child : this;
}

// Returns 1 when the key is used up and 0 when it may go on elsewhere. The order matters: Tab is
// taken before the focused child sees it, while Enter and Escape reach the buttons only if that
// child declined them.
int Window::HandleKey(int key, int modifiers) {
    // 1. Another window is modal: the key is swallowed.
    Window* modal = ModalWindow();
    if (modal != nullptr && modal != this) return 1;
    // 2. The focused child: the last focused one in list order.
    Element* focused = nullptr;
    for (Element* c = FirstChild(); c != nullptr; c = c->NextSibling()) {
        if (c->IsFocused()) focused = c;
    }
    // 3. Tab and Shift-Tab move the focus among the enabled children.
    if ((key == kKeyTab || key == kKeyShiftTab) && FocusGroup() && focused != nullptr) {
        dirty_ = true;
        Element* first = nullptr;
        Element* last = nullptr;
        Element* before = nullptr;
        Element* after = nullptr;
        bool passed = false;
        // One pass finds all four candidates. "before" is overwritten until the focused child is
        // met, so it ends as the nearest one ahead of it, while "after" is set once. With children
        // A, B, C and the focus on C, "after" stays null and Tab wraps round to A; Shift-Tab goes
        // to B.
        for (Element* c = FirstChild(); c != nullptr; c = c->NextSibling()) {
            if (c == focused) {
                passed = true;
                continue;
            }
            if (!c->CanTakeFocus()) continue;
            if (first == nullptr) first = c;
            last = c;
            if (!passed) before = c;
            if (passed && after == nullptr) after = c;
        }
        Element* next = key == kKeyTab ? (after != nullptr ? after : first)
                                       : (before != nullptr ? before : last);
        // Null when no other child can take the focus; the focus then stays put, but the key still
        // counts as used.
        if (next != nullptr) {
            focused->SetFocused(false);
            next->SetFocused(true);
            next->OnTabFocus();
        }
        return 1;
    }
    // 4. The focused child.
    if (focused != nullptr && focused->HandleKey(key, modifiers) != 0) return 1;
    // The child declined the key but may have retired the window meanwhile; the key is reported as
    // used and no member is read again.
    if (!IsAlive()) return 1;
    // 5. Enter and Escape press the default and cancel buttons.
    if (key == kKeyEnter && default_button_) {
        // The routine behind the button may do anything to the window, so nothing is read after
        // the press.
        default_button_->Press();
        return 1;
    }
    if (key == kKeyEscape && cancel_button_) {
        cancel_button_->Press();
        return 1;
    }
    // 6.
    return ModalWindow() != nullptr ? 1 : 0;
}

void Window::CaptureMouse(Element* element) {
    SetMouseCapture(element);
}

// Virtual, so a derived window can add to it, as ChainedWindow does. The deletion itself is not
// done here.
int Window::RequestClose() {
    if (CallUserCallback(kWindowEventCloseRequested) != 0) return 0;
    // A callback may retire the window without objecting; that counts as closed, and the flag is
    // left alone.
    if (!IsAlive()) return 1;
    ScheduleClose();
    return 1;
}

// Without a callback the answer is 0, which for a close request means no objection.
int Window::CallUserCallback(int event) {
    return callback_ != nullptr ? callback_(this, event) : 0;
}

void Window::DrawWindow(int surface, const Rect* clip) {
    // Children are kept inside the window, so nothing of a window is drawn
    // where its own rectangle is not repainted.
    const Rect area = clip != nullptr ? IntersectRect(rect_, *clip) : rect_;
    if (IsRectEmpty(area)) return;
    // The whole rectangle is passed with the area as clip, so the frame lies on the window's real
    // edges and not round the part being repainted.
    FillTexture(surface, &rect_, 0, &area);
    FrameRect(surface, &rect_, kColourText, &area);
    // Children are drawn in list order, so a later one covers an earlier one where they overlap.
    const Point origin = GetOrigin();
    for (Element* c = FirstChild(); c != nullptr; c = c->NextSibling())
        c->Draw(surface, origin, &area);
}

void Window::AddCloseButton() {
    // Does nothing once a cancel button is set, whether it is a close button or one the caller
    // chose. Call this after SetCancelButton and the window gets no close button.
    if (cancel_button_) return;
    Button* button = NewCloseButton(this, 2, 2, CloseButtonPressed, 0);
    if (button == nullptr) return;
    cancel_button_ = button;
}

// The close button is a child like the others and goes with them.
void Window::DeleteChildren() {
    DeleteChildElements();
    AddDirtyRect(&rect_);
    dirty_ = true;
}

void Window::DeleteChild(int32_t id) {
    // Recorded before the search, so the window is repainted even if no child has the id.
    AddDirtyRect(&rect_);
    Element* child = FindChild(id);
    if (child == nullptr) {
        CountAnomaly();
        return;
    }
    DeleteElement(child);
}

// Setting the flag on every child, true for one and false for the rest, leaves exactly one
// focused. A child of another window is refused, since the loop would then only clear the focus.
void Window::FocusChild(Element* child) {
    if (child == nullptr || child->Parent() != this || !FocusGroup()) return;
    for (Element* c = FirstChild(); c != nullptr; c = c->NextSibling())
        c->SetFocused(c == child);
}

void Window::MoveBy(Point delta) {
    if (delta.x == 0 && delta.y == 0) return;
    AddDirtyRect(&rect_);
    rect_ = OffsetRect(rect_, delta);
    // The top bound is lower than the one used at creation: a window may be created at y 0, but
    // its first real move brings it down to 15. Likewise a window at y 20 moved up by 10 ends at
    // 15, not 10.
    Rect bound = *GetScreenRect();
    bound.y0 = kWindowTopLimit;
    KeepRectInside(&rect_, &bound);
    AddDirtyRect(&rect_);
    dirty_ = true;
}

// Every child is asked, even when the whole window is dirty. Their rectangles are passed on
// without adding the window's origin.
void Window::FlushDirtyRects() {
    for (Element* c = FirstChild(); c != nullptr; c = c->NextSibling()) {
        const Rect r = c->TakeDirtyRect();
        AddDirtyRect(&r);
    }
    if (dirty_) AddDirtyRect(&rect_);
}

namespace {

// Placement along one axis beside an owner spanning lo..hi on a screen of
// the given extent: the side with more room (after the owner when they are
// equal), if the size fits there. The window's start, or -1.
int64_t PlaceOnAxis(int lo, int hi, int extent, int size) {
    // Only the roomier side is tried, because a size that fails there cannot fit on the other. An
    // owner spanning 100 to 300 of 640 has 340 after it, so size 200 starts at 300 and size 400
    // gives -1. An owner spanning 400 to 600 has more room before it, so size 150 starts at 250.
    const int after = extent - hi;
    const int before = lo;
    if (after >= before) return size <= after ? hi : -1;
    return size <= before ? int64_t{lo} - size : -1;
}

// Aligned with the owner's start on the other axis, held on the screen.
int64_t AlignOnAxis(int lo, int extent, int size) {
    // With a start of 400, an extent of 480 and a size of 200 the result is 280. A size beyond the
    // extent gives 0.
    return std::max<int64_t>(0, std::min<int64_t>(lo, int64_t{extent} - size));
}

}  // namespace

int Window::PlaceLeftOrRight(Window* owner) {
    if (owner == nullptr) return 0;
    const Rect& o = owner->GetRect();
    const Rect& screen = *GetScreenRect();
    const int64_t x0 = PlaceOnAxis(o.x0, o.x1, screen.x1, Width());
    // Nothing has been changed yet, so the caller can try the other axis.
    if (x0 < 0) return 0;
    const int64_t y0 = AlignOnAxis(o.y0, screen.y1, Height());
    SetRect(MakeRect(x0, y0, x0 + Width(), y0 + Height()));
    return 1;
}

int Window::PlaceAboveOrBelow(Window* owner) {
    if (owner == nullptr) return 0;
    const Rect& o = owner->GetRect();
    const Rect& screen = *GetScreenRect();
    const int64_t y0 = PlaceOnAxis(o.y0, o.y1, screen.y1, Height());
    if (y0 < 0) return 0;
    const int64_t x0 = AlignOnAxis(o.x0, screen.x1, Width());
    SetRect(MakeRect(x0, y0, x0 + Width(), y0 + Height()));
    return 1;
}

void Window::PlaceBeside(Window* owner) {
    // Left or right is preferred. If neither axis has room, or the owner is null, the window stays
    // where it is.
    if (PlaceLeftOrRight(owner) == 0) PlaceAboveOrBelow(owner);
}

// Displaces any window that was modal before without touching that window's own flag. This is why
// Retire compares ModalWindow() with itself and does not rely on modal_.
void Window::SetModal() {
    modal_ = true;
    SetModalWindow(this);
    InvalidateAllWindows();
}

Button* Window::DefaultButton() const {
    return default_button_.get();
}

Button* Window::CancelButton() const {
    return cancel_button_.get();
}

void Window::SetDefaultButton(Button* button) {
    // HandleKey presses this button on Enter when the focused child has no use for the key.
    default_button_ = button;
}

void Window::SetCancelButton(Button* button) {
    cancel_button_ = button;
}

// --- variants ---

SingletonWindow::SingletonWindow(int x, int y, int width, int height, int colour, Window** slot,
                                 WindowCallback callback)
    : Window(x, y, width, height, colour, false, callback), slot_(slot) {
    // Overwrites whatever the slot held; OpenSingletonWindowWith is what checks first that it is
    // empty.
    if (slot_ != nullptr) *slot_ = this;
}

void SingletonWindow::Retire() {
    // Only while the slot still holds this window: another may hold it now.
    if (slot_ != nullptr && *slot_ == this) *slot_ = nullptr;
    Window::Retire();
}

int SingletonWindow::Close() {
    // Cleared before the request, so the callback already sees an empty slot and the owner can
    // open a new window there. Retire then leaves that newer window's entry alone.
    if (slot_ != nullptr && *slot_ == this) *slot_ = nullptr;
    return RequestClose();
}

ThingWindow::ThingWindow(int x, int y, int width, int height, int colour, Window** slot,
                         WindowCallback callback)
    : SingletonWindow(x, y, width, height, colour, slot, callback) {}

Thing* ThingWindow::GetThing() const {
    // Looked up by id on each call, so the window never keeps a pointer to a thing that may go
    // away. The id -1 stands for no thing and is not looked up.
    return thing_id_ == -1 ? nullptr : FindThingById(thing_id_);
}

ModalDialog::ModalDialog(int x, int y, int width, int height, int colour, bool close_button,
                         WindowCallback callback, Window* owner)
    : Window(x, y, width, height, colour, close_button, callback), owner_(owner) {
    // The base constructor has already listed and placed the window. From here on the other
    // windows refuse mouse events and swallow keys.
    SetModal();
}

ChainedWindow::ChainedWindow(int x, int y, int width, int height, int colour, bool close_button,
                             WindowCallback callback, ReturnRoutine return_routine)
    : Window(x, y, width, height, colour, close_button, callback),
      return_routine_(return_routine) {}

int ChainedWindow::RequestClose() {
    // Copied first because the callback run by the base request may retire this window; no member
    // is read afterwards. The routine runs even when the callback objected and the result is 0,
    // and it gets a null button, so it must not use that argument unchecked.
    const ReturnRoutine routine = return_routine_;
    const int result = Window::RequestClose();
    if (routine != nullptr) routine(nullptr, 0);
    return result;
}

// --- creators ---

Window* NewWindow(int x, int y, int width, int height, int colour, bool close_button,
                  WindowCallback callback) {
    // The nothrow form gives null when memory runs out, which is counted and passed on instead of
    // throwing.
    Window* window = new (std::nothrow) Window(x, y, width, height, colour, close_button, callback);
    if (window == nullptr) CountAnomaly();
    return window;
}

void AddWindowTitle(Window* window, const char* title) {
    if (window == nullptr || title == nullptr) return;
    // The label gets the width the window has now; a later resize does not come through here.
    NewLabel(window, title, kTitleStyle, kColourText, 0, kTitleY, window->Width());
}

Window* NewModalDialog(int width, int height, const char* title, Window* owner,
                       WindowCallback callback, bool close_button) {
    Window* dialog = new (std::nothrow) ModalDialog(kDialogX, kDialogY, width, height,
                                                    kDialogColour, close_button, callback, owner);
    if (dialog == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    AddWindowTitle(dialog, title);
    // Done last, once the dialog has its size; it replaces the starting position only if there is
    // room beside the owner.
    dialog->PlaceBeside(owner);
    return dialog;
}

Window* NewSingletonWindow(int x, int y, int width, int height, int colour, Window** slot,
                           WindowCallback callback) {
    Window* window =
        new (std::nothrow) SingletonWindow(x, y, width, height, colour, slot, callback);
    if (window == nullptr) CountAnomaly();
    return window;
}

Window* NewThingWindow(int x, int y, int width, int height, int colour, Window** slot,
                       WindowCallback callback) {
    Window* window = new (std::nothrow) ThingWindow(x, y, width, height, colour, slot, callback);
    if (window == nullptr) CountAnomaly();
    return window;
}

Window* OpenSingletonWindowWith(WindowFactory factory, int x, int y, int width, int height,
                                const char* title, Window** slot, WindowCallback callback) {
    // Tested before anything is created, since the constructor would overwrite the slot. The null
    // result tells the caller that no new window was made, not that none is open.
    if (slot != nullptr && *slot != nullptr) {
        BringWindowToFront(*slot);
        CountAnomaly();
        return nullptr;
    }
    if (factory == nullptr) factory = NewSingletonWindow;
    Window* window = factory(x, y, width, height, kDialogColour, slot, callback);
    // Not counted here, as the creators in this file count their own failures.
    if (window == nullptr) return nullptr;
    window->AddCloseButton();
    AddWindowTitle(window, title);
    return window;
}

Window* OpenSingletonWindow(int x, int y, int width, int height, const char* title, Window** slot,
                            WindowCallback callback) {
    return OpenSingletonWindowWith(NewSingletonWindow, x, y, width, height, title, slot, callback);
}

ThingWindow* OpenThingWindow(int x, int y, int width, int height, const char* title,
                             int32_t thing_id, int32_t value, Window** slot,
                             WindowCallback callback) {
    // The cast holds because NewThingWindow makes nothing but a ThingWindow. If the slot was
    // taken, the window already open is raised and keeps its own thing and value.
    auto* window = static_cast<ThingWindow*>(
        OpenSingletonWindowWith(NewThingWindow, x, y, width, height, title, slot, callback));
    if (window == nullptr) return nullptr;
    window->SetThingId(thing_id);
    window->SetValue(value);
    return window;
}

ChainedWindow* OpenChainedWindow(Element* opener, int width, int height, const char* title,
                                 ReturnRoutine return_routine, WindowCallback callback) {
    Window* opener_window = opener != nullptr ? opener->GetWindow() : nullptr;
    // Marks the opener directly instead of calling RequestClose, so its callback cannot object
    // and, if it is itself a chained window, its return routine does not run. The opener still
    // exists, so its rectangle can be read next.
    if (opener_window != nullptr) opener_window->ScheduleClose();
    const int y = opener_window != nullptr ? opener_window->GetRect().y0 : kChainedDefaultY;
    // Flush with the right edge: on a screen 640 wide, a width of 200 starts at 440.
    auto* window = new (std::nothrow) ChainedWindow(GetScreenRect()->x1 - width, y, width, height,
                                                    kDialogColour, true, callback, return_routine);
    if (window == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    AddWindowTitle(window, title);
    return window;
}

Button* NewCloseButton(Window* window, int x, int y, PressRoutine routine, int32_t value) {
    auto* button = new (std::nothrow) CloseButton(x, y, routine, value);
    if (button == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    button->SetHintId(StringKey("Wn01"));
    button->SetHelpId(kCloseButtonHelpId);
    // Escape works it; it takes no focus, so Enter and Tab stay with the
    // window's controls.
    button->SetTakesFocus(false);
    button->Enable(true);
    // Until a window accepts the button nobody owns it, so it has to be deleted here.
    if (window == nullptr || !window->AddChild(button)) {
        DeleteElement(button);
        return nullptr;
    }
    return button;
}

int CloseButtonPressed(Button* button, int32_t) {
    Window* window = button != nullptr ? button->GetWindow() : nullptr;
    // A virtual call, so closing a chained window this way also runs its return routine.
    if (window != nullptr) window->RequestClose();
    return 0;
}

int NoPopupCallback(Window*, int) {
    // Never objects, so a close request goes through.
    return 0;
}

// --- controls by id ---

const char* WindowFieldText(Element* element, int32_t id) {
    Element* control = FindControl(element, id);
    // A cast of null gives null, so a missing control falls through both tests to the empty string
    // and was counted by FindControl. The count below is for a control that is neither class.
    if (auto* field = dynamic_cast<EditField*>(control)) return field->Text();
    if (auto* button = dynamic_cast<Button*>(control)) return button->Text();
    if (control != nullptr) CountAnomaly();
    return "";
}

void CopyWindowFieldText(Element* element, int32_t id, char* destination, size_t size) {
    if (destination == nullptr || size == 0) {
        CountAnomaly();
        return;
    }
    const char* text = WindowFieldText(element, id);
    // A size of 0 was turned away above, since size - 1 would wrap round to a huge number. With
    // size 4 the text "Hello" is cut to "Hel" plus the terminator.
    const size_t n = std::min(size - 1, std::char_traits<char>::length(text));
    std::copy(text, text + n, destination);
    destination[n] = '\0';
}

int32_t WindowSpinValue(Element* element, int32_t id) {
    auto* spin = FindControlAs<SpinBox>(element, id);
    // A missing control gives 0, which the caller cannot tell from a spin box standing at 0.
    if (spin == nullptr) return 0;
    return spin->Value();
}

int SetWindowSpinValue(Element* element, int32_t id, int32_t value) {
    auto* spin = FindControlAs<SpinBox>(element, id);
    if (spin == nullptr) return 0;
    spin->SetValue(value);
    return 1;
}

int32_t WindowChoiceKey(Element* element, int32_t id) {
    auto* choice = FindControlAs<ChoiceButton>(element, id);
    if (choice == nullptr) return 0;
    return choice->SelectedKey();
}

int SelectWindowChoiceKey(Element* element, int32_t id, int32_t key) {
    auto* choice = FindControlAs<ChoiceButton>(element, id);
    if (choice == nullptr) return 0;
    // The result is whatever the control reports for the key; 0 also stands for a missing control.
    return choice->SelectKey(key);
}

}  // namespace vantor
