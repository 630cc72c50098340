/*
 * Scrolls a content element inside a bordered pane, driven by a bar that stands beside it. When
 * the bar's position changes, its routine, ScrollPaneScrolled, calls ScrollToLine, which moves
 * offset_ and sets the bar to the same line; both setters return early when nothing changes, and
 * that ends the loop. In the other direction, AdjustChildRect turns the content's height into the
 * bar's range. Either side may be missing its partner, so bar_ and client_ are fetched and tested
 * at each use.
 */
#include "ui/scroll_pane.hpp"

#include <algorithm>
#include <limits>
#include <new>

#include "base/drawing.hpp"
#include "base/guard.hpp"
#include "base/sprite_bank.hpp"
#include "ui/button.hpp"

namespace vantor {
namespace {

constexpr int kPaneBorder = 2;
// Holding the pointer this close above or below a pane scrolls it.
constexpr int kAutoScrollReach = 20;

// Steps and drags are computed in 64 bits and brought back here, so a page step near the end of
// the 32-bit range stops there instead of wrapping.
int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

// --- ScrollPane ---

ScrollPane::ScrollPane() = default;

ScrollPane::ScrollPane(int x, int y, int width, int height) {
    // The given width includes the bar, so the pane's own rectangle is narrower by
    // kScrollBarWidth. NewScrollPane puts the bar in the space left over.
    rect_ = MakeRect(x, y, int64_t{x} + width - kScrollBarWidth, int64_t{y} + height);
}

ScrollBar* ScrollPane::Bar() const {
    return bar_.get();
}

void ScrollPane::SetBar(ScrollBar* bar) {
    bar_ = bar;
}

int ScrollPane::PageLines() const {
    // One less than the lines that fit: height 104 and line height 10 give 100 / 10 - 1 = 9, so
    // paging leaves a line of overlap. A very low pane can give 0 or less, which SetPage raises to
    // 1.
    return (Height() - 2 * kPaneBorder) / line_height_ - 1;
}

// The place of the content's (0, 0), in the same coordinates as rect_. With the pane at (10, 20),
// no sideways offset and 30 pixels scrolled down, it is (12, -8).
Point ScrollPane::GetOrigin() {
    return MakePoint(int64_t{rect_.x0} - offset_.x + kPaneBorder,
                     int64_t{rect_.y0} - offset_.y + kPaneBorder);
}

int ScrollPane::AdjustChildRect(Element*, Rect* rect) {
    if (ScrollBar* bar = bar_.get()) {
        const int page = PageLines();
        // Content 300 high with line height 10 and page 9 gives a maximum of 21. If the bar stood
        // further down, SetMaximum pulls its position back, and the routine scrolls the pane with
        // it.
        bar->SetMaximum(std::max(0, RectHeight(*rect) / line_height_ - page));
        bar->SetPage(page);
    }
    return 1;
}

void ScrollPane::Draw(int surface, Point origin, const Rect* clip) {
    const Rect r = OffsetRect(rect_, origin);
    DrawBevelBox(surface, &r, kColourDisabled, 1, clip);
    Element* content = Content();
    if (content == nullptr) return;
    // Keeps scrolled content from painting over the border.
    Rect inside = InsetRect(r, kPaneBorder);
    if (clip != nullptr) inside = IntersectRect(inside, *clip);
    if (IsRectEmpty(inside)) return;
    content->Draw(surface, AddPoints(origin, GetOrigin()), &inside);
}

Element* ScrollPane::HandleMouse(int flags, Point point, Point previous) {
    // 1.
    const Point origin = GetOrigin();
    const Point p = SubtractPoints(point, origin);
    const Point q = SubtractPoints(previous, origin);
    // Handled before the bounds test, so a release outside the pane also ends the hold.
    if (MouseKind(flags) == kMouseEventLeftRelease) held_ = false;
    Element* content = Content();
    // 2. Outside: a held button just above or below scrolls by a line.
    if (!PointInRect(point, rect_)) {
        const bool beside = point.x >= rect_.x0 && point.x < rect_.x1;
        const bool above = point.y < rect_.y0 && point.y >= rect_.y0 - kAutoScrollReach;
        const bool below = point.y >= rect_.y1 && point.y < rect_.y1 + kAutoScrollReach;
        if (held_ && beside && (above || below)) {
            // Each such event moves one line. Going through the bar keeps its thumb and the pane's
            // offset in step.
            if (ScrollBar* bar = bar_.get()) bar->SetPosition(bar->Position() + (above ? -1 : 1));
            return this;
        }
        // Leaving the reach ends the hold, so coming back with the button still down does not
        // resume scrolling; that takes a new press inside.
        held_ = false;
        captured_ = nullptr;
        // When the pointer has just left the pane, the content gets one event at (-1, -1), outside
        // its area, so that it can notice the departure.
        if (PointInRect(previous, rect_) && content != nullptr)
            content->HandleMouse(flags, Point{-1, -1}, q);
        return nullptr;
    }
    // 3. Inside: the pane takes every event.
    if (MouseKind(flags) == kMouseEventLeftPress) held_ = true;
    Element* result = content != nullptr ? content->HandleMouse(flags, p, q) : nullptr;
    // The content's handler may have ended the pane's life, so captured_ must not be written
    // before this test.
    if (!IsAlive()) return nullptr;
    // The content's answer is kept here, while the caller is told that the pane itself took the
    // event.
    captured_ = result;
    return this;
}

int ScrollPane::HandleKey(int key, int modifiers) {
    Element* content = Content();
    return content != nullptr ? content->HandleKey(key, modifiers) : 0;
}

void ScrollPane::CaptureMouse(Element* element) {
    captured_ = element;
    ForwardCapture();
}

void ScrollPane::SetLineHeight(int height) {
    // PageLines divides by the line height, so it must stay at 1 or more.
    height = std::max(height, 1);
    if (height == line_height_) return;
    line_height_ = height;
    if (ScrollBar* bar = bar_.get()) bar->SetPage(PageLines());
}

void ScrollPane::ScrollToLine(int line) {
    ScrollBar* bar = bar_.get();
    const int maximum = bar != nullptr ? bar->Maximum() : 0;
    line = std::clamp(line, 0, std::max(maximum, 0));
    const int16_t y = Clamp16(int64_t{line} * line_height_);
    if (y == offset_.y) return;
    // Stored before the bar is told: SetPosition calls back here with the same line, finds the
    // offset already equal and returns.
    offset_.y = y;
    if (bar != nullptr) bar->SetPosition(line);
    dirty_ = true;
}

void ScrollPaneScrolled(Element* client, int32_t position) {
    // A client that is null or not a pane is ignored.
    if (auto* pane = dynamic_cast<ScrollPane*>(client)) pane->ScrollToLine(position);
}

// --- ScrollBar ---

ScrollBar::ScrollBar() = default;

// The minimum wins over a smaller maximum: 5 and 3 give a range of 5 to 5. The initialisers use
// the arguments, not the members, so they do not depend on the order in which the members are
// declared.
ScrollBar::ScrollBar(int x, int y, int width, int height, int32_t minimum, int32_t maximum,
                     int32_t position, int32_t page, Element* client, PositionRoutine routine)
    : maximum_(std::max(maximum, minimum)),
      minimum_(minimum),
      position_(std::clamp(position, minimum, std::max(maximum, minimum))),
      page_(std::max(page, int32_t{1})),
      client_(client),
      routine_(routine) {
    rect_ = MakeRect(x, y, int64_t{x} + width, int64_t{y} + height);
}

void ScrollBar::SetMinimum(int32_t minimum) {
    minimum = std::min(minimum, maximum_);
    if (minimum == minimum_) return;
    minimum_ = minimum;
    dirty_ = true;
    // Going through SetPosition tells the client about the move. The new minimum must already be
    // stored, because SetPosition clamps to it.
    if (position_ < minimum_) SetPosition(minimum_);
}

void ScrollBar::SetMaximum(int32_t maximum) {
    maximum = std::max(maximum, minimum_);
    if (maximum == maximum_) return;
    maximum_ = maximum;
    dirty_ = true;
    if (position_ > maximum_) SetPosition(maximum_);
}

void ScrollBar::SetPage(int32_t page) {
    page = std::max(page, int32_t{1});
    if (page == page_) return;
    page_ = page;
    dirty_ = true;
}

void ScrollBar::SetPosition(int32_t position) {
    position = std::clamp(position, minimum_, maximum_);
    if (position == position_) return;
    // Stored first, so a routine that sets the position again finds it set.
    position_ = position;
    if (routine_ != nullptr) routine_(client_.get(), position);
    // The routine may have ended the bar's life, in which case its members must be left alone.
    if (!IsAlive()) return;
    dirty_ = true;
    // Fetched again after the routine, which may have removed the client.
    if (Element* client = client_.get()) client->MarkDirty();
}

Rect ScrollBar::ThumbRect() const {
    // During a drag the thumb follows the pointer and not the position, which moves in whole
    // steps.
    if (pressed_part_ == 3) return drag_;
    const int track = TrackLength();
    // With nothing to scroll, or no room for a track, there is no thumb.
    if (track < 0 || maximum_ <= minimum_) return Rect{};
    const int64_t top =
        rect_.y0 + kScrollArrowSize +
        int64_t{track} * (int64_t{position_} - minimum_) / (int64_t{maximum_} - minimum_);
    // With a track of 100, a range of 0 to 20 and position 5, the thumb starts 25 pixels below the
    // up arrow.
    return MakeRect(rect_.x0, top, rect_.x1, top + kScrollThumbSize);
}

// Parts are numbered from top to bottom: 1 up arrow, 2 track above the thumb, 3 thumb, 4 track
// below it, 5 down arrow; 0 is none.
int ScrollBar::HitPart(Point point) const {
    if (point.y <= rect_.y0 + kScrollArrowSize) return 1;
    if (point.y >= rect_.y1 - kScrollArrowSize) return 5;
    // While the thumb is held, anything between the arrows counts as the thumb, so a fast pointer
    // does not lose it.
    if (pressed_part_ == 3) return 3;
    const Rect thumb = ThumbRect();
    if (IsRectEmpty(thumb)) return 0;
    if (PointInRect(point, thumb)) return 3;
    if (point.y < thumb.y0) return 2;
    if (point.y >= thumb.y1) return 4;
    return 0;
}

Element* ScrollBar::HandleMouse(int flags, Point point, Point previous) {
    // 1.
    if (!PointInRect(point, rect_)) {
        // Leaving the bar ends a press or drag; coming back with the button down does not take it
        // up again.
        pressed_part_ = 0;
        return nullptr;
    }
    // 2.
    const int kind = MouseKind(flags);
    if (kind == kMouseEventLeftPress) {
        // Must be read before pressed_part_ becomes 3, because from then on ThumbRect returns
        // drag_, which would still hold the previous drag.
        const Rect thumb = ThumbRect();
        pressed_part_ = HitPart(point);
        if (pressed_part_ == 3) drag_ = thumb;
        dirty_ = true;
    } else if (kind == kMouseEventLeftRelease) {
        pressed_part_ = 0;
        dirty_ = true;
    }
    // 3. Held: the pressed part repeats its step while the pointer stays on it.
    if ((flags & kMouseFlagLeftHeld) != 0 && pressed_part_ != 0) {
        // This also stops paging in time: once the thumb arrives under the pointer, the part is 3
        // instead of 2 or 4, and the press ends.
        if (HitPart(point) != pressed_part_) {
            pressed_part_ = 0;
            dirty_ = true;
            return this;
        }
        switch (pressed_part_) {
            case 1:
                SetPosition(Saturate(int64_t{position_} - 1));
                break;
            case 2:
                SetPosition(Saturate(int64_t{position_} - page_));
                break;
            case 4:
                SetPosition(Saturate(int64_t{position_} + page_));
                break;
            case 5:
                SetPosition(Saturate(int64_t{position_} + 1));
                break;
            case 3: {
                const int track = TrackLength();
                const int64_t first = int64_t{rect_.y0} + kScrollArrowSize;
                // The thumb moves by the pointer's travel since the previous event, so it keeps
                // its place under the pointer, and it is held within the track.
                const int64_t top = std::clamp<int64_t>(int64_t{drag_.y0} + point.y - previous.y,
                                                        first, first + std::max(track, 0));
                drag_ = MakeRect(drag_.x0, top, drag_.x1, top + kScrollThumbSize);
                dirty_ = true;
                // A track of length 0 has nothing to drag along.
                if (track > 0) {
                    // The reverse of ThumbRect: 57 pixels along a track of 100 with range 0 to 20
                    // gives 1140 / 100 = 11. On release the thumb settles at 55, the place of
                    // position 11.
                    SetPosition(Saturate((int64_t{maximum_} - minimum_) * (top - first) / track +
                                         minimum_));
                }
                break;
            }
            default:
                break;
        }
    }
    // 4.
    return this;
}

int ScrollBar::HandleKey(int, int) {
    return 0;
}

void ScrollBar::Draw(int surface, Point origin, const Rect* clip) {
    const Rect r = OffsetRect(rect_, origin);
    // Lies one pixel outside the bar, so clip must leave room for it if the focus frame is to
    // show.
    const Rect outer = InsetRect(r, -1);
    FrameRect(surface, &outer, IsFocused() ? kColourFace : kColourDimmed, clip);
    DrawBevelBox(surface, &r, kColourDisabled, 1, clip);
    const Rect up = MakeRect(r.x0, r.y0, r.x1, int64_t{r.y0} + kScrollArrowSize);
    const Rect down = MakeRect(r.x0, int64_t{r.y1} - kScrollArrowSize, r.x1, r.y1);
    DrawBevelBox(surface, &up, kColourDisabled, pressed_part_ == 1 ? 1 : 0, clip);
    DrawBevelBox(surface, &down, kColourDisabled, pressed_part_ == 5 ? 1 : 0, clip);
    DrawSpriteIfLoaded(surface, kSpriteArrowUp, (up.x0 + up.x1) / 2, (up.y0 + up.y1) / 2, clip,
                       kNoShade);
    DrawSpriteIfLoaded(surface, kSpriteArrowDown, (down.x0 + down.x1) / 2, (down.y0 + down.y1) / 2,
                       clip, kNoShade);
    const Rect thumb = ThumbRect();
    if (!IsRectEmpty(thumb)) {
        // ThumbRect uses the coordinates of rect_, so it needs the same shift as the bar.
        const Rect shown = OffsetRect(thumb, origin);
        DrawBevelBox(surface, &shown, kColourDisabled, 0, clip);
    }
}

// --- creators ---

ScrollBar* NewScrollBar(Element* parent, int x, int y, int width, int height, int32_t minimum,
                        int32_t maximum, int32_t position, int32_t page, Element* client,
                        PositionRoutine routine) {
    auto* bar = new (std::nothrow)
        ScrollBar(x, y, width, height, minimum, maximum, position, page, client, routine);
    if (bar == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    return static_cast<ScrollBar*>(AttachControl(parent, bar, false));
}

ScrollPane* NewScrollPane(Element* parent, int x, int y, int width, int height) {
    auto* pane = new (std::nothrow) ScrollPane(x, y, width, height);
    if (pane == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    if (AttachControl(parent, pane, false) == nullptr) return nullptr;
    // The bar is a sibling of the pane, not its child, and starts with the range 0 to 0. It
    // therefore shows no thumb until AdjustChildRect has seen the content.
    ScrollBar* bar = NewScrollBar(parent, pane->GetRect().x1, y, kScrollBarWidth, height, 0, 0, 0,
                                  1, pane, ScrollPaneScrolled);
    pane->SetBar(bar);
    return pane;
}

}  // namespace vantor
