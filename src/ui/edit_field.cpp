/*
 * Keeps one line of text with a selection and a cursor, edits it by key and paints it. HandleKey
 * passes extended keys and Backspace to HandleEditingKey, inserts printable characters itself, and
 * then calls the change routine. Throughout, 0 <= start <= end <= text length holds and the cursor
 * equals the selection's end; Select, RemoveSelection and the key handlers restore this before
 * they return. The erase and insert calls depend on it.
 */
#include "ui/edit_field.hpp"

#include <algorithm>
#include <new>

#include "base/clock.hpp"
#include "base/drawing.hpp"
#include "base/font.hpp"
#include "base/guard.hpp"
#include "ui/button.hpp"
#include "ui/label.hpp"

namespace vantor {
namespace {

// Bit 2 of the BIOS tick count: 4 ticks on, 4 off.
constexpr uint32_t kBlinkBit = 4;

bool IsIdentifierCharacter(int key) {
    return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z') || (key >= '0' && key <= '9') ||
           key == '_';
}

}  // namespace

// The maximum length stays 0, so a field made this way takes no typed characters: HandleKey finds
// no room, yet reports a printable key as used.
EditField::EditField() {
    SetEnabledFlag(true);
}

// The alignment bits are dropped because the cursor and the selection are measured from the left
// edge. The rectangle adds 2 pixels at the sides and 1 above and below: x 10 and width 200 give 8
// to 212.
EditField::EditField(const char* text, int style, int colour, int max_length, int x, int y,
                     int width, EditRoutine change, int32_t value)
    : colour_(static_cast<uint8_t>(colour)),
      style_(static_cast<uint8_t>(style & ~kStyleAlignMask)),
      max_length_(std::clamp(max_length, 0, kMaxEditLength)),
      width_(width),
      change_(change),
      value_(value) {
    SetEnabledFlag(true);
    const int line = GetFontHeight(style_);
    rect_ = MakeRect(int64_t{x} - 2, int64_t{y} - 1, int64_t{x} + width + 2, int64_t{y} + line + 1);
    SetText(text);
}

// Null counts as an empty text. The change routine is not called from here.
void EditField::SetText(const char* text) {
    text_ = text != nullptr ? text : "";
    if (static_cast<int>(text_.size()) > max_length_)
        text_.resize(static_cast<size_t>(max_length_));
    Select(0, static_cast<int>(text_.size()));
    dirty_ = true;
}

// The ends may come in either order and out of range: Select(5, 2) on a text of 3 characters gives
// 2 to 3 with the cursor at 3.
void EditField::Select(int start, int end) {
    const int length = static_cast<int>(text_.size());
    sel_start_ = std::clamp(std::min(start, end), 0, length);
    sel_end_ = std::clamp(std::max(start, end), 0, length);
    cursor_ = sel_end_;
    dirty_ = true;
}

int EditField::TextWidthUpTo(int n) const {
    n = std::clamp(n, 0, static_cast<int>(text_.size()));
    const std::string part = text_.substr(0, static_cast<size_t>(n));
    return TextWidth(part.c_str(), style_);
}

bool EditField::IsPrintable(int key) const {
    if (identifier_) return IsIdentifierCharacter(key);
    return key >= 32 && key <= 126;
}

void EditField::RemoveSelection() {
    text_.erase(static_cast<size_t>(sel_start_), static_cast<size_t>(sel_end_ - sel_start_));
    cursor_ = sel_start_;
    sel_end_ = sel_start_;
}

// Measured on the text with the new character already in it. A field 40 wide accepts at most 38
// pixels.
bool EditField::Fits() const {
    if (text_.empty()) return true;
    TextItem item;
    item.width = width_;
    item.style = style_;
    item.text = text_.c_str();
    const Rect* r = MeasureTextItem(&item);
    return RectWidth(*r) <= width_ - 2 && RectHeight(*r) <= Height() + 2;
}

void EditField::HandleEditingKey(int key) {
    const int length = static_cast<int>(text_.size());
    const bool movement = key == kKeyLeft || key == kKeyRight || key == kKeyHome || key == kKeyEnd;
    if (sel_start_ != sel_end_) {
        if (key == kKeyDelete || key == kKeyBackspace) {
            RemoveSelection();
            return;
        }
        // A movement key first collapses the selection to its end and then moves from there: with
        // 2 to 5 selected, Left ends at 4.
        if (movement) {
            cursor_ = sel_end_;
            sel_start_ = sel_end_;
        }
    }
    if (key == kKeyLeft && cursor_ > 0) --cursor_;
    if (key == kKeyRight && cursor_ < length) ++cursor_;
    if (key == kKeyHome) cursor_ = 0;
    if (key == kKeyEnd) cursor_ = length;
    if (key == kKeyDelete && cursor_ < length) text_.erase(static_cast<size_t>(cursor_), 1);
    if (key == kKeyBackspace && cursor_ > 0) {
        --cursor_;
        text_.erase(static_cast<size_t>(cursor_), 1);
    }
    // Other extended keys, such as function keys, skip this and leave a selection as it was.
    if (movement || key == kKeyDelete || key == kKeyBackspace) {
        sel_start_ = cursor_;
        sel_end_ = cursor_;
    }
}

int EditField::HandleKey(int key, int) {
    dirty_ = true;
    bool used = false;
    if ((key != 0 && (key & 0xFFFF) == 0) || key == kKeyBackspace) {
        // Every extended key counts as used: a focused field swallows them.
        HandleEditingKey(key);
        used = true;
    } else if (IsPrintable(key)) {
        // Room is judged before the selection is removed. In a full field, typing over a selection
        // therefore only deletes it: abcd with 1 to 3 selected becomes ad.
        const bool room = static_cast<int>(text_.size()) < max_length_;
        if (sel_start_ != sel_end_) RemoveSelection();
        if (room) {
            text_.insert(text_.begin() + cursor_, static_cast<char>(key));
            ++cursor_;
            // The width is known only once the character is in, so one that does not fit is taken
            // out again; the key still counts as used.
            if (!Fits()) {
                --cursor_;
                text_.erase(static_cast<size_t>(cursor_), 1);
            }
        }
        sel_start_ = cursor_;
        sel_end_ = cursor_;
        used = true;
    }
    if (!used) return 0;
    if (change_ != nullptr) change_(this, value_);
    return 1;
}

void EditField::OnTabFocus() {
    Select(0, static_cast<int>(text_.size()));
}

Element* EditField::HandleMouse(int flags, Point point, Point) {
    if (PointInRect(point, rect_) || (flags & kMouseFlagCaptured) != 0) return this;
    return nullptr;
}

void EditField::Draw(int surface, Point origin, const Rect* clip) {
    const Rect r = OffsetRect(rect_, origin);
    if (IsEnabled()) FillRect(surface, &r, kColourFace, clip);
    const int text_x = r.x0 + 2;
    if (IsFocused() && sel_start_ != sel_end_) {
        // A text in the highlight colour would vanish on a band of the same colour, so the band
        // changes for it.
        const uint8_t band = colour_ == kColourHighlight || colour_ == 96 || colour_ == kColourFace
                                 ? kColourText
                                 : kColourHighlight;
        const Rect selection = MakeRect(text_x + TextWidthUpTo(sel_start_), r.y0 + 1,
                                        text_x + TextWidthUpTo(sel_end_), r.y1 - 1);
        FillRect(surface, &selection, band, clip);
    }
    // A work copy of at most 299 characters.
    const std::string copy = text_.substr(0, kMaxEditLength);
    DrawText(surface, copy.c_str(), style_, colour_, text_x, r.y0 + 2, width_, clip);
    if (IsFocused()) {
        FrameRect(surface, &r, kColourHighlight, clip);
        if (sel_start_ == sel_end_ && static_cast<int>(text_.size()) < kCursorBlinkLimit &&
            (GetBiosTicks() & kBlinkBit) != 0) {
            DrawText(surface, "|", style_, colour_, text_x + TextWidthUpTo(cursor_) - 3, r.y0 + 2,
                     width_, clip);
        }
    }
    // Repainted in every frame, so the cursor blinks.
    dirty_ = true;
}

EditField* NewEditField(Element* parent, const char* text, int style, int colour, int max_length,
                        int x, int y, int width, EditRoutine change, int32_t value) {
    auto* field =
        new (std::nothrow) EditField(text, style, colour, max_length, x, y, width, change, value);
    if (field == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    if (AttachControl(parent, field, true) == nullptr) return nullptr;
    // Called only after the field is attached, so the routine can already use its parent.
    if (change != nullptr) change(field, value);
    return field;
}

}  // namespace vantor
