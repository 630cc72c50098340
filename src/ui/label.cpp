/*
 * Turns strings into text items that the text layer draws or measures, and wraps them in two
 * controls. Drawing goes through DrawText, while TextWidth and TextExtent hand a similar item to
 * MeasureTextItem. The constructor settles wrap_width_ and rect_ together; the creators then pass
 * the new control to AttachControl and return its result.
 */
#include "ui/label.hpp"

#include <new>

#include "base/font.hpp"
#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "ui/button.hpp"

namespace vantor {

void DrawText(int surface, const char* text, int style, int colour, int x, int y, int width,
              const Rect* clip) {
    if (text == nullptr || *text == '\0') return;
    TextItem item;
    item.x = Clamp16(x);
    item.y = Clamp16(y);
    item.width = width;
    item.colour = static_cast<uint8_t>(colour);
    item.style = static_cast<uint8_t>(style);
    item.text = text;
    DrawTextItem(surface, &item, clip);
}

int TextWidth(const char* text, int style) {
    if (text == nullptr || *text == '\0') return 0;
    TextItem item;
    item.width = 32767;
    // Without the alignment bits the text is not placed relative to the 32767-wide item, so the
    // edges used below depend on the text itself.
    item.style = static_cast<uint8_t>(style & ~kStyleAlignMask);
    item.text = text;
    const Rect* r = MeasureTextItem(&item);
    return r->x1 > r->x0 ? r->x1 - r->x0 : 0;
}

Label::Label() = default;

Label::Label(Element* parent, const char* text, int style, int colour, int x, int y, int width)
    : text_(text != nullptr ? text : ""),
      colour_(static_cast<uint8_t>(colour)),
      style_(static_cast<uint8_t>(style)) {
    // With x = 30 in a parent 200 wide, -1 becomes 170; without a parent it becomes 0.
    if (width == -1) width = parent != nullptr ? parent->Width() - x : 0;
    wrap_width_ = width;
    const int height = GetFontHeight(style_);
    rect_ = MakeRect(x, y, int64_t{x} + width, int64_t{y} + height);
}

void Label::Enable(bool) {}

void Label::Draw(int surface, Point origin, const Rect* clip) {
    const Rect r = OffsetRect(rect_, origin);
    // The clip is the caller's, not rect_, so wrapped lines may run below the one-line rectangle.
    DrawText(surface, text_.c_str(), style_, colour_, r.x0, r.y0, wrap_width_, clip);
    Element::Draw(surface, origin, clip);
}

void Label::SetText(const char* text) {
    if (text == nullptr) {
        // Null is counted here, whereas the constructor quietly takes it as empty text.
        CountAnomaly();
        text_.clear();
    } else {
        text_ = text;
    }
    dirty_ = true;
}

Rect Label::TextExtent() {
    TextItem item;
    item.x = rect_.x0;
    item.y = rect_.y0;
    item.width = wrap_width_;
    item.colour = colour_;
    item.style = style_;
    item.text = text_.c_str();
    return *MeasureTextItem(&item);
}

void Label::DrawIn(int surface, const Rect& area, const Rect* clip) {
    const Rect bounded = clip != nullptr ? IntersectRect(area, *clip) : area;
    if (IsRectEmpty(bounded)) return;
    // Text starts at the corner of area even where clip cuts that corner off, so clipping hides
    // text without moving or rewrapping it.
    DrawText(surface, text_.c_str(), style_, colour_, area.x0, area.y0, RectWidth(area), &bounded);
}

TextBlock::TextBlock(Element* parent, const char* text, int style, int colour, int x, int y,
                     int width, int height)
    : Label(parent, text, style, colour, x, y, width) {
    // Replaces the one-line bottom set by the Label constructor: y = 10 and height = 50 give a
    // bottom of 60.
    rect_.y1 = Clamp16(int64_t{rect_.y0} + height);
}

void TextBlock::Draw(int surface, Point origin, const Rect* clip) {
    const Rect r = OffsetRect(rect_, origin);
    const Rect bounded = clip != nullptr ? IntersectRect(r, *clip) : r;
    if (IsRectEmpty(bounded)) return;
    // Passing the bounded rectangle cuts off lines that wrap past the block's height.
    DrawText(surface, text_.c_str(), style_, colour_, r.x0, r.y0, wrap_width_, &bounded);
}

Label* NewLabel(Element* parent, const char* text, int style, int colour, int x, int y, int width) {
    auto* label = new (std::nothrow) Label(parent, text, style, colour, x, y, width);
    if (label == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    return static_cast<Label*>(AttachControl(parent, label, false));
}

Label* NewLabelFromId(Element* parent, uint32_t key, int style, int colour, int x, int y,
                      int width) {
    // The label copies the string, so it does not follow a later change in the table.
    return NewLabel(parent, GetString(key), style, colour, x, y, width);
}

TextBlock* NewTextBlock(Element* parent, const char* text, int style, int colour, int x, int y,
                        int width, int height) {
    auto* block = new (std::nothrow) TextBlock(parent, text, style, colour, x, y, width, height);
    if (block == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    return static_cast<TextBlock*>(AttachControl(parent, block, false));
}

}  // namespace vantor
