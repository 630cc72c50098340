// Long content: a scroll pane shows its first child (the content) scrolled
// vertically by whole lines inside a 2-pixel sunken border, driven by the
// vertical scroll bar beside it (up arrow, track with a 16-pixel thumb, down
// arrow; holding a part repeats its step once per frame).
#pragma once

#include <cstdint>

#include "ui/element.hpp"

namespace vantor {

class ScrollBar;

// Told the new position after it changed.
using PositionRoutine = void (*)(Element* client, int32_t position);

constexpr int kScrollBarWidth = 16;
constexpr int kScrollArrowSize = 16;
constexpr int kScrollThumbSize = 16;

class ScrollPane : public Element {
  public:
    ScrollPane();
    // The pane is the rectangle less 16 pixels at the right, where its
    // scroll bar goes (created by NewScrollPane).
    ScrollPane(int x, int y, int width, int height);

    int AdjustChildRect(Element* child, Rect* rect) override;
    void Draw(int surface, Point origin, const Rect* clip) override;
    Element* HandleMouse(int flags, Point point, Point previous) override;
    int HandleKey(int key, int modifiers) override;
    void CaptureMouse(Element* element) override;
    Point GetOrigin() override;

    // At least 1; the scroll bar's page step follows.
    void SetLineHeight(int height);
    int LineHeight() const { return line_height_; }
    // Held to 0 .. the scroll bar's maximum.
    void ScrollToLine(int line);
    int Line() const { return line_height_ > 0 ? offset_.y / line_height_ : 0; }
    Point Offset() const { return offset_; }
    Element* Content() const { return FirstChild(); }
    ScrollBar* Bar() const;
    void SetBar(ScrollBar* bar);
    Element* CapturedChild() const { return captured_.get(); }

  private:
    int PageLines() const;

    ElementRef<Element> captured_;
    Point offset_{};
    int line_height_ = 1;
    bool held_ = false;
    ElementRef<ScrollBar> bar_;
};

class ScrollBar : public Element {
  public:
    // Range 0..0, position 0, page 1, no client, no routine.
    ScrollBar();
    ScrollBar(int x, int y, int width, int height, int32_t minimum, int32_t maximum,
              int32_t position, int32_t page, Element* client, PositionRoutine routine);

    void Draw(int surface, Point origin, const Rect* clip) override;
    Element* HandleMouse(int flags, Point point, Point previous) override;
    int HandleKey(int key, int modifiers) override;

    // m is lowered to the maximum; the position follows.
    void SetMinimum(int32_t minimum);
    // m is raised to the minimum; the position follows.
    void SetMaximum(int32_t maximum);
    void SetPage(int32_t page);
    // Held to the range; stored, then the routine is told and the bar and
    // client repainted.
    void SetPosition(int32_t position);
    int32_t Position() const { return position_; }
    int32_t Maximum() const { return maximum_; }
    int32_t Minimum() const { return minimum_; }
    int32_t Page() const { return page_; }
    // In the bar's parent frame; empty when there is no track or no range.
    Rect ThumbRect() const;
    // 0 none, 1 up arrow, 2 track above the thumb, 3 thumb, 4 track below,
    // 5 down arrow.
    int HitPart(Point point) const;
    int PressedPart() const { return pressed_part_; }
    int TrackLength() const { return Height() - 2 * kScrollArrowSize - kScrollThumbSize; }

  private:
    int32_t maximum_ = 0;
    int32_t minimum_ = 0;
    int32_t position_ = 0;
    int32_t page_ = 1;
    ElementRef<Element> client_;
    PositionRoutine routine_ = nullptr;
    int pressed_part_ = 0;
    Rect drag_{};
};

// A pane with its scroll bar beside it in the same parent; null (counted)
// when it cannot be made.
ScrollPane* NewScrollPane(Element* parent, int x, int y, int width, int height);
ScrollBar* NewScrollBar(Element* parent, int x, int y, int width, int height, int32_t minimum,
                        int32_t maximum, int32_t position, int32_t page, Element* client,
                        PositionRoutine routine);
// The pane's scroll bar routine: scrolls the pane to the line.
void ScrollPaneScrolled(Element* client, int32_t position);

}  // namespace vantor
