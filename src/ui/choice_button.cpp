/*
 * Implements a drop-down choice: a button that shows the selected item and a popup window that
 * lists them all. A mouse press or the keys 'n' and 'p' open the popup, which lies so that the
 * selected row covers the button. The popup marks the row under the pointer and hands a release on
 * an enabled row back to its owner. In the button, state_ is the index of the selected item, or -1
 * for none, and Select keeps it, the shown text and the change routine in step. Each side refers
 * to the other and checks that it still exists, since either can go first.
 */
#include "ui/choice_button.hpp"

#include <new>

#include "base/drawing.hpp"
#include "base/font.hpp"
#include "base/guard.hpp"
#include "base/sprite_bank.hpp"
#include "screens/status_line.hpp"
#include "ui/label.hpp"

namespace vantor {
namespace {

constexpr int kTextChoiceStyle = 11;
// The arrow's hot spot from the right edge: the 15-pixel arrow stays inside.
constexpr int kArrowInset = 9;
// The text is centred in the part left of the arrow.
constexpr int kArrowColumn = 16;

const char* ItemHintText(const ChoiceItem* item) {
    if (item == nullptr) return "";
    // A disabled item without a hint of its own falls back to the ordinary hint. The result points
    // into the item, so it lasts no longer than the item's strings.
    if (!item->enabled && item->has_disabled_hint) return item->disabled_hint.c_str();
    return item->has_hint ? item->hint.c_str() : "";
}

}  // namespace

void ShowItemHint(const ChoiceItem* item) {
    if (item != nullptr) ShowStatusLine(ItemHintText(item));
}

// --- ChoiceButton ---

ChoiceButton::ChoiceButton(int style, int colour, int x, int y, int width, int height,
                           ChangeRoutine change)
    : ToggleButton("", style, colour, x, y, width, height, nullptr, 0, -1), change_(change) {}

void ChoiceButton::Retire() {
    // The popup closes with its button.
    if (ChoicePopup* popup = popup_.get()) popup->ScheduleClose();
    popup_ = nullptr;
    ToggleButton::Retire();
}

void ChoiceButton::Draw(int surface, Point origin, const Rect* clip) {
    hit_ = rect_;
    const Rect r = OffsetRect(rect_, origin);
    DrawBevelBox(surface, &r, IsEnabled() ? kColourFace : kColourDisabled, 1, clip);
    DrawSpriteIfLoaded(surface, kSpriteArrowDown, r.x1 - kArrowInset, (r.y0 + r.y1) / 2, clip,
                       kNoShade);
    if (!text_.empty()) {
        // The text stays left of the arrow, clipped to the face.
        const int line = GetFontHeight(style_);
        const int text_y = r.y0 + Height() / 2 - line / 2 + 1;
        // For a button from x 0 to 100 the text gets 1 to 84, and the arrow's hot spot lies at 91.
        const Rect face = MakeRect(int64_t{r.x0} + 1, r.y0, int64_t{r.x1} - kArrowColumn, r.y1);
        // The caller's clip is narrowed, not replaced, so long text stays off the arrow and the
        // drawing stays within the area being repainted.
        const Rect text_clip = clip != nullptr ? IntersectRect(face, *clip) : face;
        DrawText(surface, text_.c_str(), style_, colour_, face.x0, text_y, RectWidth(face),
                 &text_clip);
    }
    // The focus: a frame in the highlight colour (text in it would not read
    // on the face).
    if (IsFocused()) FrameRect(surface, &r, kColourHighlight, clip);
}

Element* ChoiceButton::HandleMouse(int flags, Point point, Point) {
    const bool inside = PointInRect(point, rect_);
    // Opens on the press, not on the release as Button does, and tests rect_ instead of the last
    // drawn rectangle.
    if (inside && MouseKind(flags) == kMouseEventLeftPress && IsEnabled()) {
        if (ChoicePopup* popup = OpenPopup(&point)) return popup;
    }
    return inside ? this : nullptr;
}

int ChoiceButton::HandleKey(int key, int) {
    if (key != 'n' && key != 'p') return 0;
    // The key is consumed even with no items, so it does not count as unhandled.
    if (items_.empty()) return 1;
    dirty_ = true;
    if (key == 'p') {
        // The previous enabled item, wrapping, selected as SelectIndex does.
        const int count = ItemCount();
        // With nothing selected the search starts one past the end, so the first candidate is the
        // last item.
        const int start = state_ >= 0 ? state_ : count;
        for (int k = 1; k <= count; ++k) {
            // The added count keeps the index positive: with 4 items and item 0 selected, step 1
            // gives -1, which becomes 3. The last step returns to the selected item itself, so the
            // loop ends even if no other item is enabled.
            const int i = ((start - k) % count + count) % count;
            if (items_[static_cast<size_t>(i)].enabled) {
                SelectIndex(i);
                break;
            }
        }
        // The selection can reach code that removes this button, and opening a popup for it would
        // then be wrong.
        if (!IsAlive()) return 1;
    }
    if (!pressed_) OpenPopup(nullptr);
    if (key == 'n' && IsAlive()) Press();
    return 1;
}

int ChoiceButton::Press() {
    // Leaves state_ alone, because here it is an item index and not an answer from a press
    // routine.
    return 0;
}

const ChoiceItem* ChoiceButton::AddItem(const char* text, int32_t key, bool enabled,
                                        const char* hint, const char* disabled_hint) {
    // Room grows by a block at a time. Growing moves the items, so pointers returned by earlier
    // calls are good only until then.
    if (static_cast<int>(items_.size()) >= capacity_) {
        capacity_ += kChoiceItemBlock;
        items_.reserve(static_cast<size_t>(capacity_));
    }
    ChoiceItem item;
    item.text = text != nullptr ? text : "";
    item.key = key;
    item.enabled = enabled;
    item.has_hint = hint != nullptr;
    if (hint != nullptr) item.hint = hint;
    item.has_disabled_hint = disabled_hint != nullptr;
    if (disabled_hint != nullptr) item.disabled_hint = disabled_hint;
    items_.push_back(std::move(item));
    // The first enabled item becomes the selection without notice to the change routine. If item 0
    // is added disabled and item 1 enabled, item 1 is selected.
    if (state_ < 0 && enabled) Select(ItemCount() - 1, false);
    return &items_.back();
}

const ChoiceItem* ChoiceButton::AddItemHint(const char* text, int32_t key, const char* hint) {
    return AddItem(text, key, true, hint, nullptr);
}

void ChoiceButton::Select(int index, bool notify) {
    // Choosing the same item again does nothing unless the flag asks for a notice each time.
    if (index == state_ && (flags_ & kChoiceReselectNotifies) == 0) return;
    if (index < 0 || index >= ItemCount()) return;
    const ChoiceItem& item = items_[static_cast<size_t>(index)];
    if (!item.enabled) return;
    const int previous = state_;
    state_ = index;
    text_ = item.text;
    dirty_ = true;
    // Called last, when state_ and text_ already show the new item; the routine gets the old
    // index, which is -1 if there was none.
    if (notify && change_ != nullptr) change_(this, previous);
}

int ChoiceButton::SelectByKey(int32_t key, bool notify) {
    for (int i = 0; i < ItemCount(); ++i) {
        if (items_[static_cast<size_t>(i)].key == key) {
            Select(i, notify);
            // The 1 means the key was found, not that the selection changed: a disabled item is
            // found but not selected. With duplicate keys the first one counts.
            return 1;
        }
    }
    return 0;
}

int32_t ChoiceButton::SelectedKey() const {
    const ChoiceItem* item = Item(state_);
    return item != nullptr ? item->key : -1;
}

const char* ChoiceButton::SelectedText() const {
    const ChoiceItem* item = Item(state_);
    return item != nullptr ? item->text.c_str() : "";
}

void ChoiceButton::EnableAllItems() {
    for (ChoiceItem& item : items_)
        item.enabled = true;
    dirty_ = true;
}

void ChoiceButton::DisableKey(int32_t key) {
    for (ChoiceItem& item : items_) {
        if (item.key == key) item.enabled = false;
    }
    dirty_ = true;
    // If the selected item was just disabled, the first enabled one takes over and the change
    // routine is told. With none enabled, the disabled item stays selected.
    const ChoiceItem* selected = Item(state_);
    if (selected == nullptr || selected->enabled) return;
    for (int i = 0; i < ItemCount(); ++i) {
        if (items_[static_cast<size_t>(i)].enabled) {
            Select(i, true);
            return;
        }
    }
}

void ChoiceButton::FreeItems() {
    items_.clear();
    capacity_ = 0;
    // Back to no selection, so the next enabled item added is selected again. The change routine
    // is not called.
    state_ = -1;
    text_.clear();
    dirty_ = true;
}

const ChoiceItem* ChoiceButton::Item(int index) const {
    // The range check turns a state_ of -1 into null, which SelectedKey and SelectedText rely on.
    if (index < 0 || index >= ItemCount()) return nullptr;
    return &items_[static_cast<size_t>(index)];
}

int ChoiceButton::RowHeight() const {
    return GetFontHeight(style_) + 2;
}

ChoicePopup* ChoiceButton::Popup() const {
    return popup_.get();
}

ChoicePopup* ChoiceButton::OpenPopup(const Point* pointer) {
    // Nothing to pick from: no popup.
    if (items_.empty()) return nullptr;
    if (ChoicePopup* old = popup_.get()) old->ScheduleClose();
    popup_ = nullptr;
    const int64_t row = RowHeight();
    const int64_t count = ItemCount();
    const Rect button = LocalToScreen(rect_);
    int64_t y0 = button.y0;
    int64_t y1 = button.y1;
    if (state_ >= 0) {
        // Rows before the selected one go above the button and the rest below. With row height 12,
        // a button from y 100 to 112 and item 1 of 4 selected, the popup runs from 88 to 136.
        y0 -= row * state_;
        y1 += row * (count - state_ - 1);
    } else {
        y1 += row * (count - 1);
    }
    const int marked = state_ >= 0 ? state_ : 0;
    auto* popup =
        new (std::nothrow) ChoicePopup(MakeRect(button.x0, y0, button.x1, y1), marked, this);
    if (popup == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    // Needs the popup's rectangle and owner in place, as RowAt uses both. The marked row then
    // follows the pointer instead of the selection.
    if (pointer != nullptr) popup->SetMarkedRow(popup->RowAt(PointToScreen(*pointer).y));
    popup_ = popup;
    return popup;
}

// --- ChoicePopup ---

ChoicePopup::ChoicePopup(const Rect& rect, int marked, ChoiceButton* owner)
    : Window(rect.x0, rect.y0, RectWidth(rect), RectHeight(rect), kColourFace, false, nullptr),
      marked_(marked),
      owner_(owner) {}

const char* ChoicePopup::GetHint() {
    ChoiceButton* owner = owner_.get();
    return owner != nullptr ? ItemHintText(owner->Item(marked_)) : "";
}

int ChoicePopup::RowAt(int y) const {
    ChoiceButton* owner = owner_.get();
    const int count = owner != nullptr ? owner->ItemCount() : 0;
    if (count <= 0) return 0;
    int per_row = RectHeight(rect_) / count;
    // With more items than pixels the division gives 0, which must not become the divisor below.
    if (per_row <= 0) per_row = 1;
    // In a popup from 88 to 136 with 4 items a row is 12 high, so y 113 gives 25 / 12 = row 2.
    // Positions above or below are clamped to the first or last row.
    const int row = (y - rect_.y0) / per_row;
    return row < 0 ? 0 : row >= count ? count - 1 : row;
}

Element* ChoicePopup::HandleMouse(int flags, Point point, Point) {
    ChoiceButton* owner = owner_.get();
    if (owner == nullptr || owner->ItemCount() == 0) {
        RequestClose();
        return nullptr;
    }
    if (!PointInRect(point, rect_)) {
        // Any mouse event outside closes the popup, a plain move included, and goes back to the
        // button.
        RequestClose();
        return owner;
    }
    const int row = RowAt(point.y);
    if (row != marked_) {
        marked_ = row;
        ShowItemHint(owner->Item(row));
        dirty_ = true;
    }
    if (MouseKind(flags) != kMouseEventLeftRelease) return this;
    const ChoiceItem* item = owner->Item(marked_);
    // A release on a disabled row selects nothing, but the popup still closes.
    if (item != nullptr && item->enabled) owner->SelectIndex(marked_);
    if (IsAlive()) RequestClose();
    // Read again instead of using the local pointer, because the selection may have removed the
    // button.
    return owner_.get();
}

int ChoicePopup::HandleKey(int, int) {
    return 0;
}

void ChoicePopup::DrawWindow(int surface, const Rect* clip) {
    const Rect area = clip != nullptr ? IntersectRect(rect_, *clip) : rect_;
    if (IsRectEmpty(area)) return;
    FillRect(surface, &rect_, kColourFace, &area);
    FrameRect(surface, &rect_, kColourText, &area);
    ChoiceButton* owner = owner_.get();
    if (owner == nullptr) return;
    const int style = owner->Style();
    const int line = GetFontHeight(static_cast<uint8_t>(style));
    // The same offset as in ChoiceButton::Draw, so the selected row's text lies exactly over the
    // button's text.
    const int first = rect_.y0 + owner->Height() / 2 - line / 2 + 1;
    for (int i = 0; i < owner->ItemCount(); ++i) {
        const ChoiceItem* item = owner->Item(i);
        // A disabled row gets no band even when marked_ points at it.
        const bool marked = item->enabled && i == marked_;
        const int colour = !item->enabled ? kColourDisabled
                           : marked       ? kColourHighlight
                                          : kColourText;
        const int y = first + i * (line + 2);
        if (marked) {
            // The marked row on a dark band, so its highlight colour reads.
            const Rect band = MakeRect(int64_t{rect_.x0} + 1, y - 1, int64_t{rect_.x1} - 1,
                                       int64_t{y} + line + 1);
            FillRect(surface, &band, kColourText, &area);
        }
        DrawText(surface, item->text.c_str(), style, colour, rect_.x0, y, Width(), &area);
    }
}

// --- creators ---

ChoiceButton* NewChoiceButton(Element* parent, int style, int colour, int x, int y, int width,
                              int height, ChangeRoutine change) {
    auto* button = new (std::nothrow) ChoiceButton(style, colour, x, y, width, height, change);
    if (button == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    return static_cast<ChoiceButton*>(AttachControl(parent, button, true));
}

ChoiceButton* NewTextChoiceButton(Element* parent, int x, int y, int width, ChangeRoutine change) {
    // Equal to RowHeight for this style, so the popup's height is a whole number of rows and RowAt
    // matches the drawn lines.
    const int height = GetFontHeight(kTextChoiceStyle) + 2;
    return NewChoiceButton(parent, kTextChoiceStyle, kColourText, x, y, width, height, change);
}

}  // namespace vantor
