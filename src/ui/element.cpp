/*
 * Implements the element tree that windows and controls build on: coordinates, drawing, events,
 * focus and deletion. An element's rectangle is in its parent's frame; events and drawing go down
 * the child lists and change frame at each level, while invalidation and capture go up through the
 * parents. The child list runs from bottom to top, so it is drawn forwards and offered the mouse
 * backwards. Deletion has two steps: Retire detaches an element and empties the references to it
 * at once, and the memory is freed then or, inside a dispatch scope, when the outermost scope
 * ends.
 */
#include "ui/element.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

// Number of open dispatch scopes. While it is above 0, a deleted element may still be on the call
// stack, so DeleteElement puts off the freeing.
int g_dispatch_depth = 0;
// Retired elements whose memory waits for the end of the outermost scope.
std::vector<Element*>& Graveyard() {
    static std::vector<Element*> graveyard;
    return graveyard;
}

bool IsWindowElement(Element* element) {
    return element->GetWindow() == static_cast<Element*>(element);
}

}  // namespace

// Saturates instead of wrapping: 40000 becomes 32767, so a far coordinate keeps its side of the
// screen.
int16_t Clamp16(int64_t value) {
    return static_cast<int16_t>(std::clamp<int64_t>(value, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

Point MakePoint(int64_t x, int64_t y) {
    return Point{Clamp16(x), Clamp16(y)};
}

// x goes in the low half and y in the high half. The cast to uint16_t keeps a negative x from
// spreading its sign into y: (-1, 2) gives 0x0002FFFF.
uint32_t PackPoint(Point p) {
    return static_cast<uint32_t>(static_cast<uint16_t>(p.x)) |
           (static_cast<uint32_t>(static_cast<uint16_t>(p.y)) << 16);
}

Point UnpackPoint(uint32_t packed) {
    return Point{static_cast<int16_t>(packed & 0xFFFF), static_cast<int16_t>(packed >> 16)};
}

Point AddPoints(Point a, Point b) {
    return MakePoint(int64_t{a.x} + b.x, int64_t{a.y} + b.y);
}

Point SubtractPoints(Point a, Point b) {
    return MakePoint(int64_t{a.x} - b.x, int64_t{a.y} - b.y);
}

Point OffsetPoint(Point p, int n) {
    return MakePoint(int64_t{p.x} + n, int64_t{p.y} + n);
}

Rect MakeRect(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    return Rect{Clamp16(x0), Clamp16(y0), Clamp16(x1), Clamp16(y1)};
}

Rect OffsetRect(const Rect& r, Point by) {
    return MakeRect(int64_t{r.x0} + by.x, int64_t{r.y0} + by.y, int64_t{r.x1} + by.x,
                    int64_t{r.y1} + by.y);
}

Rect InsetRect(const Rect& r, int n) {
    return MakeRect(int64_t{r.x0} + n, int64_t{r.y0} + n, int64_t{r.x1} - n, int64_t{r.y1} - n);
}

int RectWidth(const Rect& r) {
    return r.x1 - r.x0;
}

int RectHeight(const Rect& r) {
    return r.y1 - r.y0;
}

// The right and bottom edges are outside, so two touching rectangles never share a point.
bool PointInRect(Point p, const Rect& r) {
    return p.x >= r.x0 && p.x < r.x1 && p.y >= r.y0 && p.y < r.y1;
}

// --- references ---

void ElementRefBase::Reset(Element* target) {
    if (target_ == target) return;
    if (target_ != nullptr) {
        // The references to an element form a doubly linked list headed by its refs_; a null prev_
        // marks the first entry, where the head itself must move on.
        if (prev_ != nullptr) {
            prev_->next_ = next_;
        } else {
            target_->refs_ = next_;
        }
        if (next_ != nullptr) next_->prev_ = prev_;
        prev_ = nullptr;
        next_ = nullptr;
        target_ = nullptr;
    }
    // A retired element has emptied its list or is about to, so a reference to it is refused and
    // stays null; otherwise it could dangle after the freeing.
    if (target == nullptr || !target->IsAlive()) return;
    target_ = target;
    next_ = target->refs_;
    if (next_ != nullptr) next_->prev_ = this;
    target->refs_ = this;
}

// --- dispatch scopes ---

DispatchScope::DispatchScope() {
    ++g_dispatch_depth;
}

DispatchScope::~DispatchScope() {
    if (--g_dispatch_depth > 0) return;
    // Freeing runs no teardown, so nothing new is retired meanwhile.
    std::vector<Element*> dead;
    dead.swap(Graveyard());
    for (Element* element : dead)
        delete element;
}

bool InDispatch() {
    return g_dispatch_depth > 0;
}

int PendingDeletions() {
    return static_cast<int>(Graveyard().size());
}

void DeleteElement(Element* element) {
    // A second delete of a retired element whose memory is still held, for example from within its
    // own Retire, does nothing.
    if (element == nullptr || !element->IsAlive()) return;
    // Called here and not from the destructor, where overrides of derived classes would no longer
    // run.
    element->Retire();
    if (g_dispatch_depth > 0) {
        Graveyard().push_back(element);
    } else {
        delete element;
    }
}

// --- the element ---

Element::Element() = default;

Element::Element(Element* parent, int x, int y, int width, int height) {
    rect_ = MakeRect(x, y, int64_t{x} + width, int64_t{y} + height);
    if (parent != nullptr) parent->AddChild(this);
}

Element::~Element() {
    // Retire ran first (DeleteElement); this only covers an element freed
    // without it, which must not leave references behind.
    ClearReferences();
}

void Element::Retire() {
    // Set first, so that AddChild refuses new children and a nested DeleteElement returns during
    // the teardown below.
    retired_ = true;
    DeleteChildElements();
    // RemoveChild gives 0 when only SetParent had made the link; the pointer is then cleared by
    // hand.
    if (parent_ != nullptr && parent_->RemoveChild(this) == 0) parent_ = nullptr;
    ClearReferences();
}

void Element::DeleteChildElements() {
    // Each child is unlinked before it is deleted and the head is read again on each turn, so
    // routines run by the deletion find a whole list.
    while (first_child_ != nullptr) {
        Element* child = first_child_;
        first_child_ = child->next_sibling_;
        child->next_sibling_ = nullptr;
        child->parent_ = nullptr;
        DeleteElement(child);
    }
}

void Element::ClearReferences() {
    while (refs_ != nullptr) {
        ElementRefBase* ref = refs_;
        refs_ = ref->next_;
        ref->target_ = nullptr;
        ref->prev_ = nullptr;
        ref->next_ = nullptr;
    }
}

void Element::SetFocused(bool on) {
    if (focused_ != on) dirty_ = true;
    focused_ = on;
}

void Element::OnTabFocus() {}

bool Element::IsEnabled() {
    if (!enabled_) return false;
    // While a modal window is open, elements of other windows count as disabled; enabled_ itself
    // does not change.
    Window* modal = ModalWindow();
    return modal == nullptr || GetWindow() == modal;
}

void Element::Enable(bool on) {
    dirty_ = true;
    enabled_ = on;
    if (!on) SetFocused(false);
    NormalizeFocus();
}

const char* Element::GetHint() {
    return has_hint_ ? hint_.c_str() : "";
}

void Element::InvalidateRect(const Rect&) {
    if (parent_ != nullptr) parent_->InvalidateRect(rect_);
}

Rect Element::TakeDirtyRect() {
    // A dirty child makes the whole element dirty. The search stops at the first one, so later
    // children keep their flags for the next call.
    if (first_child_ != nullptr && !dirty_) {
        for (Element* child = first_child_; child != nullptr; child = child->next_sibling_) {
            if (!IsRectEmpty(child->TakeDirtyRect())) {
                dirty_ = true;
                break;
            }
        }
    }
    if (!dirty_) return EmptyRect();
    dirty_ = false;
    return LocalToScreen(rect_);
}

int Element::AdjustChildRect(Element*, Rect*) {
    return 1;
}

void Element::SetRect(const Rect& rect) {
    Rect r = rect;
    if (parent_ != nullptr) parent_->AdjustChildRect(this, &r);
    if (r == rect_) return;
    Invalidate();
    rect_ = r;
    Invalidate();
}

Window* Element::GetWindow() {
    return parent_ != nullptr ? parent_->GetWindow() : nullptr;
}

void Element::Draw(int surface, Point origin, const Rect* clip) {
    if (first_child_ == nullptr) return;
    Rect area = OffsetRect(rect_, origin);
    if (clip != nullptr) area = IntersectRect(area, *clip);
    if (IsRectEmpty(area)) return;
    const Point child_origin = AddPoints(origin, GetOrigin());
    for (Element* child = first_child_; child != nullptr; child = child->next_sibling_)
        child->Draw(surface, child_origin, &area);
}

Element* Element::HandleMouse(int flags, Point point, Point previous) {
    if (!PointInRect(point, rect_)) return nullptr;
    if (first_child_ == nullptr) return nullptr;
    const Point origin = GetOrigin();
    const Point p = SubtractPoints(point, origin);
    const Point q = SubtractPoints(previous, origin);
    return OfferMouseToChildren(this, flags, p, q);
}

Element* OfferMouseToChildren(Element* parent, int flags, Point point, Point previous) {
    // The topmost child first: the last in the list. A child deleted by an
    // earlier one's routine is skipped.
    std::vector<ElementRef<Element>> children;
    // The references are collected beforehand, because a routine may add, move or delete children
    // while the loop runs.
    for (Element* c = parent->FirstChild(); c != nullptr; c = c->NextSibling())
        children.emplace_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        Element* child = it->get();
        if (child == nullptr || child->Parent() != parent) continue;
        if (Element* result = child->HandleMouse(flags, point, previous)) return result;
        // A child's routine may have deleted the parent. Reading it here requires an open dispatch
        // scope, which keeps its memory until later.
        if (!parent->IsAlive()) return nullptr;
    }
    return nullptr;
}

int Element::HandleKey(int, int) {
    return 0;
}

void Element::CaptureMouse(Element* element) {
    if (parent_ != nullptr) parent_->CaptureMouse(element);
}

int Element::AcceptDrop(Point point, Element* dragged, Point start) {
    if (!PointInRect(point, rect_)) return 0;
    const Point p = SubtractPoints(point, GetOrigin());
    for (Element* child = first_child_; child != nullptr; child = child->next_sibling_) {
        // The children's result only ends the search; a point inside this element gives 1 even
        // when no child accepts.
        if (child->AcceptDrop(p, dragged, start) != 0) break;
    }
    return 1;
}

void Element::DropUnclaimed(Point, Point) {}

Point Element::GetOrigin() {
    return Point{rect_.x0, rect_.y0};
}

// --- tree operations ---

bool Element::HasAncestorOrSelf(const Element* other) const {
    for (const Element* e = this; e != nullptr; e = e->parent_) {
        if (e == other) return true;
    }
    return false;
}

Element* Element::LastChild() const {
    Element* last = first_child_;
    while (last != nullptr && last->next_sibling_ != nullptr)
        last = last->next_sibling_;
    return last;
}

int Element::ChildCount() const {
    int n = 0;
    for (Element* c = first_child_; c != nullptr; c = c->next_sibling_)
        ++n;
    return n;
}

void Element::LinkLast(Element* child) {
    child->next_sibling_ = nullptr;
    if (first_child_ == nullptr) {
        first_child_ = child;
        return;
    }
    LastChild()->next_sibling_ = child;
}

bool Element::AddChild(Element* child) {
    // An ancestor as child would close a loop in the tree, and windows are not accepted as
    // children.
    if (child == nullptr || retired_ || !child->IsAlive() || HasAncestorOrSelf(child) ||
        IsWindowElement(child)) {
        CountAnomaly();
        return false;
    }
    if (child->parent_ != nullptr) {
        // Taken from its old parent first, so it is in one list only.
        CountAnomaly();
        if (child->parent_->RemoveChild(child) == 0) child->parent_ = nullptr;
    }
    LinkLast(child);
    child->parent_ = this;
    NormalizeFocus();
    return true;
}

// Sets only the upward link; the element does not enter the parent's list, so it gets no events or
// drawing from there. An existing parent is kept.
void Element::SetParent(Element* parent) {
    if (parent_ != nullptr) {
        CountAnomaly();
        return;
    }
    parent_ = parent;
}

int Element::RemoveChild(Element* child) {
    if (child == nullptr) return 0;
    Element* before = nullptr;
    Element* c = first_child_;
    while (c != nullptr && c != child) {
        before = c;
        c = c->next_sibling_;
    }
    if (c == nullptr) return 0;
    // Must come before parent_ is cleared, since the request goes up through the parent.
    child->Invalidate();
    if (before == nullptr) {
        first_child_ = child->next_sibling_;
    } else {
        before->next_sibling_ = child->next_sibling_;
    }
    child->next_sibling_ = nullptr;
    child->parent_ = nullptr;
    return 1;
}

Element* Element::FindById(int32_t id) {
    if (id_ == id) return this;
    for (Element* c = first_child_; c != nullptr; c = c->next_sibling_) {
        if (Element* found = c->FindById(id)) return found;
    }
    return nullptr;
}

Element* Element::FindChild(int32_t id) {
    for (Element* c = first_child_; c != nullptr; c = c->next_sibling_) {
        if (c->id_ == id) return c;
    }
    return nullptr;
}

void Element::StackChild(Element* child) {
    if (child == nullptr || retired_ || !child->IsAlive() || HasAncestorOrSelf(child) ||
        IsWindowElement(child)) {
        CountAnomaly();
        return;
    }
    if (child->parent_ != nullptr) {
        CountAnomaly();
        if (child->parent_->RemoveChild(child) == 0) child->parent_ = nullptr;
    }
    const int width = child->Width();
    const int height = child->Height();
    const int bottom = rect_.y1;
    // The child has no parent at this point, so AdjustChildRect and invalidation are skipped for
    // it; AddChild follows once the element has grown.
    child->SetRect(MakeRect(0, bottom, width, int64_t{bottom} + height));
    Rect grown = rect_;
    grown.y1 = Clamp16(int64_t{grown.y1} + height);
    if (width > Width()) grown.x1 = Clamp16(int64_t{grown.x0} + width);
    SetRect(grown);
    AddChild(child);
}

// In a focus group one child has the focus, or none if no child can take it. With zero or several
// focused, all are cleared and the first that can take it gets it.
void Element::NormalizeFocus() {
    if (!focus_group_) return;
    int focused = 0;
    for (Element* c = first_child_; c != nullptr; c = c->next_sibling_) {
        if (c->focused_) ++focused;
    }
    if (focused == 1) return;
    for (Element* c = first_child_; c != nullptr; c = c->next_sibling_)
        c->SetFocused(false);
    for (Element* c = first_child_; c != nullptr; c = c->next_sibling_) {
        if (c->CanTakeFocus()) {
            c->SetFocused(true);
            break;
        }
    }
}

void Element::SetHint(const char* text) {
    if (text == nullptr) return;
    hint_ = text;
    has_hint_ = true;
}

void Element::SetHintId(uint32_t key) {
    SetHint(GetString(key));
}

void Element::Invalidate() {
    if (parent_ != nullptr) parent_->InvalidateRect(rect_);
}

// The origin of the frame in which rect_ is given. For a plain root element at (100, 100) with a
// child at (20, 50), the child's offset is (100, 100) and its FrameOrigin is (120, 150).
Point Element::ScreenOffset() {
    return parent_ != nullptr ? parent_->FrameOrigin() : Point{0, 0};
}

Point Element::FrameOrigin() {
    return AddPoints(ScreenOffset(), GetOrigin());
}

// r is in the parent's frame, like rect_, and not relative to this element's corner.
Rect Element::LocalToScreen(const Rect& r) {
    return OffsetRect(r, ScreenOffset());
}

Point Element::PointToScreen(Point p) {
    return AddPoints(p, ScreenOffset());
}

Point Element::ScreenToLocal(Point p) {
    return SubtractPoints(p, ScreenOffset());
}

void Element::ForwardCapture() {
    if (parent_ != nullptr) parent_->CaptureMouse(this);
}

}  // namespace vantor
