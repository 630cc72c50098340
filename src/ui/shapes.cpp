/*
 * Builds and draws four passive controls: gauge, box, icon and line. Each constructor sets the
 * element's rectangle, and each Draw shifts its stored geometry by the origin before painting
 * within the clip. The gauge also keeps 0 <= value <= maximum and maximum >= 1, and marks itself
 * dirty only when a change would show. The creators allocate without exceptions and pass the
 * result through Attach, which counts a failed allocation and otherwise adds the control to its
 * parent.
 */
#include "ui/shapes.hpp"

#include <algorithm>
#include <new>

#include "base/drawing.hpp"
#include "base/guard.hpp"
#include "base/sprite_bank.hpp"
#include "base/sprite_groups.hpp"
#include "ui/button.hpp"

namespace vantor {
namespace {

constexpr int kIconWidth = 10;
constexpr int kIconHeight = 20;

// Takes the result of a non-throwing new, so null means that memory ran out. The cast gives the
// caller back the control's own type.
template <class T>
T* Attach(Element* parent, T* control) {
    if (control == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    return static_cast<T*>(AttachControl(parent, control, false));
}

}  // namespace

// --- Gauge ---

Gauge::Gauge() = default;

Gauge::Gauge(int x, int y, int width, int height, int colour)
    : colour_(static_cast<uint8_t>(colour)) {
    rect_ = MakeRect(x, y, int64_t{x} + width, int64_t{y} + height);
}

// The division is defined because maximum_ is never below 1. It rounds down: width 10, value 150
// and maximum 1000 give 1 pixel.
int Gauge::FilledWidth() const {
    return static_cast<int>(int64_t{Width()} * value_ / maximum_);
}

void Gauge::SetValue(int32_t value) {
    value = std::clamp(value, 0, maximum_);
    if (value == value_) return;
    // Measured before the field changes, to compare with the width after it. With width 10 and
    // maximum 1000, going from 0 to 50 keeps 0 pixels and needs no repaint.
    const int before = FilledWidth();
    value_ = value;
    if (FilledWidth() != before) dirty_ = true;
}

void Gauge::SetMaximum(int32_t maximum) {
    // Including value_ keeps the value within range without changing it: at value 70, a maximum of
    // 5 becomes 70. To go lower, lower the value first.
    maximum = std::max({maximum, int32_t{1}, value_});
    if (maximum == maximum_) return;
    const int before = FilledWidth();
    maximum_ = maximum;
    if (FilledWidth() != before) dirty_ = true;
}

void Gauge::Draw(int surface, Point origin, const Rect* clip) {
    const Rect r = OffsetRect(rect_, origin);
    const Rect filled = MakeRect(r.x0, r.y0, int64_t{r.x0} + FilledWidth(), r.y1);
    if (!IsRectEmpty(filled)) FillRect(surface, &filled, colour_, clip);
    // Drawn after the fill, which would otherwise cover the left, top and bottom edges of the
    // frame.
    FrameRect(surface, &r, kColourText, clip);
}

// --- Box ---

Box::Box() = default;

Box::Box(const Rect& rect, int colour, int style)
    : colour_(static_cast<uint8_t>(colour)), style_(static_cast<uint8_t>(style)) {
    rect_ = rect;
}

void Box::Enable(bool) {}

void Box::Draw(int surface, Point origin, const Rect* clip) {
    const Rect r = OffsetRect(rect_, origin);
    // Only the box's own shape is skipped when it is empty or outside the clip; Element::Draw
    // below runs in either case.
    if (!IsRectEmpty(r) && (clip == nullptr || !IsRectEmpty(IntersectRect(r, *clip)))) {
        if ((style_ & 0x07) != 1) {
            // Counted at each draw that reaches the clip, not when the box is made.
            CountAnomaly();
        } else if ((style_ & 0x80) != 0) {
            DrawBevelBox(surface, &r, colour_, (style_ & 0x40) != 0 ? 1 : 0, clip);
        } else if ((style_ & 0x40) != 0) {
            FillRect(surface, &r, colour_, clip);
        } else {
            FrameRect(surface, &r, colour_, clip);
        }
    }
    Element::Draw(surface, origin, clip);
}

// --- Icon ---

Icon::Icon(int x, int y, uint32_t sprite) : sprite_(sprite) {
    rect_ = MakeRect(x, y, int64_t{x} + kIconWidth, int64_t{y} + kIconHeight);
}

// Gives back the request made in NewIcon. The constructor requests nothing, so code that
// constructs an Icon directly must request the sprite itself.
Icon::~Icon() {
    if (sprite_ != kNoSprite) ReleaseSprite(sprite_);
}

void Icon::Draw(int surface, Point origin, const Rect* clip) {
    if (sprite_ == kNoSprite) return;
    DrawSpriteIfLoaded(surface, sprite_, int{rect_.x0} + origin.x, int{rect_.y0} + origin.y, clip,
                       kNoShade);
}

// --- Line ---

Line::Line() {
    EndpointsFromRect();
}

Line::Line(int x0, int y0, int x1, int y1, int colour)
    : first_(MakePoint(x0, y0)), second_(MakePoint(x1, y1)), colour_(static_cast<uint8_t>(colour)) {
    // The bounding box, at least one pixel wide and high.
    int64_t left = std::min(x0, x1);
    int64_t top = std::min(y0, y1);
    int64_t right = std::max(x0, x1);
    int64_t bottom = std::max(y0, y1);
    // The sums are in 64 bits, so adding one is defined even at the largest int.
    if (right == left) ++right;
    if (bottom == top) ++bottom;
    rect_ = MakeRect(left, top, right, bottom);
}

// Draw uses the end points, not rect_, so call this when the line must follow a changed rectangle.
// The result runs from top left to bottom right: a line from (0, 10) to (10, 0) becomes (0, 0) to
// (10, 10).
void Line::EndpointsFromRect() {
    first_ = Point{rect_.x0, rect_.y0};
    second_ = Point{rect_.x1, rect_.y1};
}

void Line::Enable(bool) {}

void Line::Draw(int surface, Point origin, const Rect* clip) {
    const Point a = AddPoints(first_, origin);
    const Point b = AddPoints(second_, origin);
    DrawLine(surface, &a, &b, colour_, 0, clip);
}

// --- creators ---

Gauge* NewGauge(Element* parent, int x, int y, int width, int height, int colour) {
    return Attach(parent, new (std::nothrow) Gauge(x, y, width, height, colour));
}

Box* NewBox(Element* parent, const Rect& rect, int colour, int style) {
    return Attach(parent, new (std::nothrow) Box(rect, colour, style));
}

Icon* NewIcon(Element* parent, int x, int y, uint32_t sprite) {
    // kNoSprite is allowed and gives an icon that draws and releases nothing.
    if (sprite != kNoSprite) {
        RequestSprite(sprite);
        LoadSpr(1);
    }
    return Attach(parent, new (std::nothrow) Icon(x, y, sprite));
}

Line* NewLine(Element* parent, int x0, int y0, int x1, int y1, int colour) {
    return Attach(parent, new (std::nothrow) Line(x0, y0, x1, y1, colour));
}

}  // namespace vantor
