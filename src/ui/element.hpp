// The element tree of the window toolkit. Every window, dialog and control is
// an Element: a rectangle in its parent's child frame, linked into a tree
// (parent, first child, next sibling), with an id, a help id, a hint for the
// status line, focus, enabled and dirty flags, and the virtual operations the
// window manager calls to draw it, offer it mouse and key events, collect
// its dirty areas and carry drag and drop.
//
// Ownership: an element belongs to its parent from the moment it is added;
// deleting an element (DeleteElement) deletes its whole subtree and unlinks
// it from its parent. Every pointer to an element that may outlive it is an
// ElementRef, which the element clears when it is deleted. While the window
// manager routes an event or runs its per-frame pass, deleted elements are
// only retired (unlinked, cleared, marked dead) and their memory is freed
// when the outermost pass ends, so code further up the call chain never
// touches freed memory; it tests IsAlive before using an element again.
#pragma once

#include <cstdint>
#include <string>

#include "base/drawing.hpp"

namespace vantor {

class Element;
class Window;

// Palette colours of the toolkit.
constexpr uint8_t kColourText = 239;       // text and frames
constexpr uint8_t kColourFace = 211;       // enabled faces, focus frames
constexpr uint8_t kColourDisabled = 215;   // disabled faces, window backgrounds
constexpr uint8_t kColourDimmed = 218;     // dimmed frames
constexpr uint8_t kColourHighlight = 224;  // highlights, marked rows
constexpr uint8_t kColourTitle = 52;       // titles, warnings, "on" marks
constexpr uint8_t kColourSecondary = 197;  // secondary buttons

// The toolkit's sprites (group 1, always in memory): the check mark and the
// up and down arrows, each with its hot spot at its centre.
constexpr uint32_t kSpriteCheckMark = (1u << 16) | 3;
constexpr uint32_t kSpriteArrowUp = (1u << 16) | 4;
constexpr uint32_t kSpriteArrowDown = (1u << 16) | 6;

// Mouse event flags: the kind in bits 0..2 (0 move or nothing, 1 left
// press, 2 left release, 3 right press, 4 right release), 8 a release that
// completes a double click; the router adds 0x20 while the left button is
// held, 0x40 while the right one is, 0x80 for a delivery to the captured
// element.
constexpr int kMouseKindMask = 0x07;
constexpr int kMouseEventMove = 0;
constexpr int kMouseEventLeftPress = 1;
constexpr int kMouseEventLeftRelease = 2;
constexpr int kMouseEventRightPress = 3;
constexpr int kMouseEventRightRelease = 4;
constexpr int kMouseFlagDoubleClick = 0x08;
constexpr int kMouseFlagLeftHeld = 0x20;
constexpr int kMouseFlagRightHeld = 0x40;
constexpr int kMouseFlagCaptured = 0x80;

inline int MouseKind(int flags) {
    return flags & kMouseKindMask;
}

// Keys as the windows see them: the character, or the scan code shifted
// left by 16 for a key without one.
constexpr int KeyFromScan(int scan) {
    return scan << 16;
}
constexpr int kKeyBackspace = 8;
constexpr int kKeyTab = 9;
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyShiftTab = KeyFromScan(15);
constexpr int kKeyHome = KeyFromScan(71);
constexpr int kKeyLeft = KeyFromScan(75);
constexpr int kKeyRight = KeyFromScan(77);
constexpr int kKeyEnd = KeyFromScan(79);
constexpr int kKeyDelete = KeyFromScan(83);

// Point and Rect helpers; results are held to 16-bit coordinates.
int16_t Clamp16(int64_t value);
Point MakePoint(int64_t x, int64_t y);
uint32_t PackPoint(Point p);
Point UnpackPoint(uint32_t packed);
Point AddPoints(Point a, Point b);
Point SubtractPoints(Point a, Point b);
Point OffsetPoint(Point p, int n);
Rect MakeRect(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
Rect OffsetRect(const Rect& r, Point by);
Rect InsetRect(const Rect& r, int n);
int RectWidth(const Rect& r);
int RectHeight(const Rect& r);
// x0 <= x < x1 and y0 <= y < y1.
bool PointInRect(Point p, const Rect& r);

// A reference to an element that becomes null when the element is deleted.
class ElementRefBase {
  public:
    Element* base() const { return target_; }

  protected:
    ElementRefBase() = default;
    ~ElementRefBase() { Reset(nullptr); }
    ElementRefBase(const ElementRefBase&) = delete;
    ElementRefBase& operator=(const ElementRefBase&) = delete;
    // Points the reference at target (null, or a retired element, clears it).
    void Reset(Element* target);

  private:
    friend class Element;
    Element* target_ = nullptr;
    ElementRefBase* prev_ = nullptr;
    ElementRefBase* next_ = nullptr;
};

template <class T>
class ElementRef : public ElementRefBase {
  public:
    ElementRef() = default;
    ElementRef(T* target) { Reset(target); }  // NOLINT: converts like a pointer
    ElementRef(const ElementRef& other) : ElementRefBase() { Reset(other.get()); }
    ElementRef& operator=(const ElementRef& other) {
        Reset(other.get());
        return *this;
    }
    ElementRef& operator=(T* target) {
        Reset(target);
        return *this;
    }
    T* get() const { return static_cast<T*>(base()); }
    T* operator->() const { return get(); }
    explicit operator bool() const { return base() != nullptr; }
};

class Element {
  public:
    // Id 0, help id 0, no links, no hint, empty rectangle, dirty, not
    // focused, not enabled, focus group on.
    Element();
    // The same with the rectangle (x, y, x + width, y + height), added to
    // the parent when one is given.
    Element(Element* parent, int x, int y, int width, int height);
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    // --- the virtual operations ---
    virtual void SetFocused(bool on);
    // Called on an element that Tab or Shift-Tab has just focused.
    virtual void OnTabFocus();
    // The enabled flag, but false while a modal window exists that is not
    // this element's window.
    virtual bool IsEnabled();
    virtual void Enable(bool on);
    // The hint text, "" when none.
    virtual const char* GetHint();
    // Asks for a repaint of an area given in this element's child frame.
    virtual void InvalidateRect(const Rect& area);
    // The screen area that must be repainted; clears the dirty flag.
    virtual Rect TakeDirtyRect();
    // Asked by a child's SetRect before the child moves; may change the new
    // rectangle. 1.
    virtual int AdjustChildRect(Element* child, Rect* rect);
    virtual void SetRect(const Rect& rect);
    virtual Window* GetWindow();
    // origin: the screen position of the frame the rectangle is given in.
    virtual void Draw(int surface, Point origin, const Rect* clip);
    // Points in the frame the rectangle is given in; the element that took
    // the event, or null.
    virtual Element* HandleMouse(int flags, Point point, Point previous);
    virtual int HandleKey(int key, int modifiers);
    virtual void CaptureMouse(Element* element);
    virtual int AcceptDrop(Point point, Element* dragged, Point start);
    virtual void DropUnclaimed(Point point, Point start);
    virtual Point GetOrigin();

    // --- the tree ---
    // Appends the child after the last child and normalises the focus. A
    // child that has a parent is taken from it first (counted); adding an
    // element under itself or one of its descendants, a window, or a
    // deleted element is refused (counted). True when added.
    bool AddChild(Element* child);
    // Sets the parent link; one that is set is kept and counted.
    void SetParent(Element* parent);
    // Unlinks a direct child (its area repainted, its parent cleared): 1,
    // or 0 when it is not a direct child.
    int RemoveChild(Element* child);
    // This element when its id matches, else the first match depth first.
    Element* FindById(int32_t id);
    // Only the direct children.
    Element* FindChild(int32_t id);
    // Places the child at x 0 under this element's bottom and grows this
    // element by it, then adds it.
    void StackChild(Element* child);
    // Exactly one enabled child focused in a focus group (or none).
    void NormalizeFocus();
    // True when other is this element or one of its ancestors.
    bool HasAncestorOrSelf(const Element* other) const;

    int32_t Id() const { return id_; }
    void SetId(int32_t id) { id_ = id; }
    int32_t HelpId() const { return help_id_; }
    void SetHelpId(int32_t id) { help_id_ = id; }
    Element* Parent() const { return parent_; }
    Element* FirstChild() const { return first_child_; }
    Element* NextSibling() const { return next_sibling_; }
    Element* LastChild() const;
    int ChildCount() const;
    bool IsFocused() const { return focused_; }
    bool FocusGroup() const { return focus_group_; }
    // Whether focus normalisation and Tab may give this element the focus
    // (the close button takes none).
    bool TakesFocus() const { return takes_focus_; }
    void SetTakesFocus(bool on) { takes_focus_ = on; }
    // IsEnabled and TakesFocus.
    bool CanTakeFocus() { return takes_focus_ && IsEnabled(); }
    void SetFocusGroup(bool on) { focus_group_ = on; }
    bool EnabledFlag() const { return enabled_; }
    const Rect& GetRect() const { return rect_; }
    int Width() const { return RectWidth(rect_); }
    int Height() const { return RectHeight(rect_); }
    bool IsDirty() const { return dirty_; }
    void MarkDirty() { dirty_ = true; }
    void ClearDirty() { dirty_ = false; }
    bool IsAlive() const { return !retired_; }

    // A copy of the text; null leaves the hint unchanged.
    void SetHint(const char* text);
    void SetHintId(uint32_t key);

    // Repaints the element's rectangle through the parent.
    void Invalidate();
    // The screen position of the frame the rectangle is given in, and of
    // the frame of the children.
    Point ScreenOffset();
    Point FrameOrigin();
    Rect LocalToScreen(const Rect& r);
    Point PointToScreen(Point p);
    Point ScreenToLocal(Point p);
    // Asks the parent to capture this element.
    void ForwardCapture();

  protected:
    virtual ~Element();
    // Run once when the element is deleted: the subtree is deleted, the
    // element unlinked from its parent and every reference to it cleared.
    // Classes add their own teardown and end with the base's.
    virtual void Retire();
    // Deletes every child (they are unlinked first, nothing is repainted).
    void DeleteChildElements();
    void MarkRetired() { retired_ = true; }
    void SetRectRaw(const Rect& r) { rect_ = r; }
    void SetEnabledFlag(bool on) { enabled_ = on; }
    void ClearParentLink() { parent_ = nullptr; }

    Rect rect_{};
    bool dirty_ = true;
    bool focused_ = false;

  private:
    friend void DeleteElement(Element* element);
    friend class DispatchScope;
    friend class ElementRefBase;

    void ClearReferences();
    void LinkLast(Element* child);

    int32_t id_ = 0;
    int32_t help_id_ = 0;
    Element* parent_ = nullptr;
    Element* next_sibling_ = nullptr;
    Element* first_child_ = nullptr;
    std::string hint_;
    bool has_hint_ = false;
    bool focus_group_ = true;
    bool takes_focus_ = true;
    bool enabled_ = false;
    bool retired_ = false;
    ElementRefBase* refs_ = nullptr;
};

// Deletes the element and its subtree (null does nothing). Inside a
// dispatch scope the memory is kept until the outermost scope ends.
void DeleteElement(Element* element);
// Offers a mouse event (points in parent's child frame) to its children,
// the last (topmost) first; the first non-null result. Children deleted by
// an earlier child's routine are skipped.
Element* OfferMouseToChildren(Element* parent, int flags, Point point, Point previous);
inline bool IsAlive(const Element* element) {
    return element != nullptr && element->IsAlive();
}

// Held by the window manager while it routes an event or runs the frame's
// pass: deleted elements stay allocated until the outermost scope ends.
class DispatchScope {
  public:
    DispatchScope();
    ~DispatchScope();
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
};
// True while a dispatch scope is open.
bool InDispatch();
// Retired elements waiting to be freed (for tests).
int PendingDeletions();

}  // namespace vantor
