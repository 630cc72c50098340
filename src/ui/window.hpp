// Windows: top-level elements kept in the window manager's list, drawn as a
// textured rectangle framed in 239, owning their controls, with an optional
// close button, a default button (Enter) and a cancel button (Escape),
// dragged by their background, optionally modal, and reporting their life to
// their opener through a user callback: event 1 close requested (non-zero
// keeps the window open), 2 closing (just before it is deleted), 3 once per
// frame. Variants: a window that exists once per owner slot, the same
// showing a game thing, a modal dialog placed beside its owner, and a
// chained window that replaces the window it was opened from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui/element.hpp"

namespace vantor {

class Button;
class Thing;

using WindowCallback = int (*)(Window* window, int event);
constexpr int kWindowEventCloseRequested = 1;
constexpr int kWindowEventClosing = 2;
constexpr int kWindowEventFrame = 3;

// The highest top a window may be dragged to (the menu bar stays free).
constexpr int kWindowTopLimit = 15;
constexpr int kCloseButtonSize = 10;
constexpr int32_t kCloseButtonHelpId = 64;

class Window : public Element {
  public:
    // Element defaults, draggable, pushed on top of the window list.
    Window();
    // The same with the rectangle kept on the screen (negative x or y become
    // 0, a window passing the right or bottom edge is moved back), the close
    // button when asked for, the hint "Wn02". colour does not change the look.
    Window(int x, int y, int width, int height, int colour, bool close_button,
           WindowCallback callback);

    void InvalidateRect(const Rect& area) override;
    void SetRect(const Rect& rect) override;
    Window* GetWindow() override { return this; }
    Element* HandleMouse(int flags, Point point, Point previous) override;
    int HandleKey(int key, int modifiers) override;
    void CaptureMouse(Element* element) override;
    // Asks the callback with event 1; a veto keeps the window open (0),
    // otherwise it is marked closing (1).
    virtual int RequestClose();
    // The background texture, the frame, the children.
    virtual void DrawWindow(int surface, const Rect* clip);

    void AddCloseButton();
    // Deletes every child, forgets the default and cancel buttons and
    // repaints the window.
    void DeleteChildren();
    // Deletes the first direct child with the id (counted when none).
    void DeleteChild(int32_t id);
    void FocusChild(Element* child);
    void ScheduleClose() { closing_ = true; }
    bool IsClosing() const { return closing_; }
    void MoveBy(Point delta);
    // Hands the children's dirty areas, and the window's own rectangle when
    // it is dirty, to the frame's update list.
    void FlushDirtyRects();
    // Placement beside an owner window: 1 placed, 0 not.
    int PlaceLeftOrRight(Window* owner);
    int PlaceAboveOrBelow(Window* owner);
    void PlaceBeside(Window* owner);
    // Makes the window modal (every window is repainted).
    void SetModal();
    bool IsModal() const { return modal_; }
    int CallUserCallback(int event);

    Button* DefaultButton() const;
    Button* CancelButton() const;
    void SetDefaultButton(Button* button);
    void SetCancelButton(Button* button);
    WindowCallback Callback() const { return callback_; }
    void SetCallback(WindowCallback callback) { callback_ = callback; }
    bool IsDraggable() const { return draggable_; }
    void SetDraggable(bool on) { draggable_ = on; }
    bool IsBeingDragged() const { return dragging_; }
    Window* NextWindow() const { return next_window_; }

  protected:
    void Retire() override;

  private:
    friend void PushWindow(Window* window);
    friend void UnlinkWindow(Window* window);

    bool draggable_ = true;
    bool dragging_ = false;
    bool modal_ = false;
    bool closing_ = false;
    WindowCallback callback_ = nullptr;
    ElementRef<Button> default_button_;
    ElementRef<Button> cancel_button_;
    Window* next_window_ = nullptr;
    bool listed_ = false;
};

// A window that is recorded in an owner's slot while it lives.
class SingletonWindow : public Window {
  public:
    SingletonWindow(int x, int y, int width, int height, int colour, Window** slot,
                    WindowCallback callback);
    // Clears the slot, then asks to close.
    int Close();

  protected:
    void Retire() override;

  private:
    Window** slot_ = nullptr;
};

// A singleton window that shows a game thing, kept by id.
class ThingWindow : public SingletonWindow {
  public:
    ThingWindow(int x, int y, int width, int height, int colour, Window** slot,
                WindowCallback callback);
    int32_t ThingId() const { return thing_id_; }
    void SetThingId(int32_t id) { thing_id_ = id; }
    // The thing, looked up now; null when it is gone.
    Thing* GetThing() const;
    int32_t Value() const { return value_; }
    void SetValue(int32_t value) { value_ = value; }

  private:
    int32_t thing_id_ = -1;
    int32_t value_ = 0;
};

// A window made modal by its constructor.
class ModalDialog : public Window {
  public:
    ModalDialog(int x, int y, int width, int height, int colour, bool close_button,
                WindowCallback callback, Window* owner);
    Window* Owner() const { return owner_.get(); }

  private:
    ElementRef<Window> owner_;
};

// A window that calls its return routine after every close request.
using ReturnRoutine = int (*)(Button* button, int32_t value);
class ChainedWindow : public Window {
  public:
    ChainedWindow(int x, int y, int width, int height, int colour, bool close_button,
                  WindowCallback callback, ReturnRoutine return_routine);
    int RequestClose() override;

  private:
    ReturnRoutine return_routine_ = nullptr;
};

// Creators: null (counted) when the window cannot be made.
Window* NewWindow(int x, int y, int width, int height, int colour, bool close_button,
                  WindowCallback callback);
// A modal dialog at (40, 40), colour 215, with the title in style 46 across
// the top, placed beside the owner.
Window* NewModalDialog(int width, int height, const char* title, Window* owner,
                       WindowCallback callback, bool close_button);
using WindowFactory = Window* (*)(int x, int y, int width, int height, int colour, Window** slot,
                                  WindowCallback callback);
Window* NewSingletonWindow(int x, int y, int width, int height, int colour, Window** slot,
                           WindowCallback callback);
Window* NewThingWindow(int x, int y, int width, int height, int colour, Window** slot,
                       WindowCallback callback);
// When the slot holds a window it is brought to the front and null returned
// (counted); otherwise the factory's window (colour 215, close button) with
// a title label when one is given.
Window* OpenSingletonWindowWith(WindowFactory factory, int x, int y, int width, int height,
                                const char* title, Window** slot, WindowCallback callback);
Window* OpenSingletonWindow(int x, int y, int width, int height, const char* title, Window** slot,
                            WindowCallback callback);
ThingWindow* OpenThingWindow(int x, int y, int width, int height, const char* title,
                             int32_t thing_id, int32_t value, Window** slot,
                             WindowCallback callback);
// Marks the opener's window closing and opens a chained window at the right
// edge of the screen at the opener window's top (y 50 without one).
ChainedWindow* OpenChainedWindow(Element* opener, int width, int height, const char* title,
                                 ReturnRoutine return_routine, WindowCallback callback);
// A title label: style 46, colour 239, at (0, 3) across the window.
void AddWindowTitle(Window* window, const char* title);

// A 10 x 10 close button (hint "Wn01", help 64, taking no focus) with the
// press routine; the window's cancel button is left to the caller.
Button* NewCloseButton(Window* window, int x, int y, int (*routine)(Button*, int32_t),
                       int32_t value);
// The close button's press routine: asks the button's window to close.
int CloseButtonPressed(Button* button, int32_t value);
// A user callback that does nothing.
int NoPopupCallback(Window* window, int event);

// Controls of an element's window by id; each counts an anomaly and gives
// the default when the window or the control is missing.
const char* WindowFieldText(Element* element, int32_t id);
void CopyWindowFieldText(Element* element, int32_t id, char* destination, size_t size);
int32_t WindowSpinValue(Element* element, int32_t id);
int SetWindowSpinValue(Element* element, int32_t id, int32_t value);
int32_t WindowChoiceKey(Element* element, int32_t id);
int SelectWindowChoiceKey(Element* element, int32_t id, int32_t key);

}  // namespace vantor
