/*
 * Keeps a bounded number, shows it as the label's text and steps it while an arrow is held. Mouse
 * events set running_, a signed step, and each further event adds it through SetValue, which
 * applies the limits, asks the validate routine and rebuilds the text. Draw reads the sign of
 * running_ to sink the held arrow. Both arrow rectangles are derived from rect_ in SetRect, so a
 * size change must go through it.
 */
#include "ui/spin_box.hpp"

#include <algorithm>
#include <limits>
#include <new>

#include "base/drawing.hpp"
#include "base/font.hpp"
#include "base/format.hpp"
#include "base/guard.hpp"
#include "platform/events.hpp"
#include "ui/button.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

// Holds a 64-bit sum to the int32_t range: stepping up from 2147483647 stays there instead of
// wrapping to a negative number.
int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

bool ShiftHeld() {
    return (platform::ShiftFlags() & (platform::kShiftLeft | platform::kShiftRight)) != 0;
}

// A small arrow head drawn in lines, pointing up or down, centred in r.
void DrawArrowHead(int surface, const Rect& r, bool up, uint8_t colour, const Rect* clip) {
    // x1 lies just outside the rectangle, hence the - 1: an arrow from 0 to 12 has its centre
    // column at 5.
    const int cx = (r.x0 + r.x1 - 1) / 2;
    const int cy = (r.y0 + r.y1) / 2;
    for (int i = 0; i < 3; ++i) {
        // The rows are 1, 3 and 5 pixels wide, starting with the tip, which is above the centre
        // for up and below it for down.
        const int y = up ? cy - 1 + i : cy + 1 - i;
        const Rect row = MakeRect(cx - i, y, cx + i + 1, y + 1);
        FillRect(surface, &row, colour, clip);
    }
}

}  // namespace

SpinBox::SpinBox() = default;

// The last argument is the number handed to the validate routine, not the starting value, which is
// 0.
SpinBox::SpinBox(Element* parent, int style, int colour, int x, int y, int width, int height,
                 int flags, ValidateRoutine validate, int32_t value)
    : Label(parent, "", style, colour, x, y, width),
      flags_(static_cast<uint8_t>(flags)),
      validate_(validate),
      user_value_(value) {
    if ((flags_ & kSpinPercent) != 0) {
        flags_ |= kSpinClamp;
        minimum_ = 0;
        maximum_ = 100;
    }
    // Applies the height, which Label is not given, and works out the arrow rectangles for the
    // first time.
    SetRect(MakeRect(rect_.x0, rect_.y0, rect_.x1, int64_t{rect_.y0} + height));
    SetValue(0);
    // The value starts at 0, so SetValue changed nothing: show it.
    ShowValue();
}

void SpinBox::SetRect(const Rect& rect) {
    Label::SetRect(rect);
    // With an odd height the lower arrow gets the extra pixel: 21 splits into 10 and 11.
    const int ym = rect_.y0 + (rect_.y1 - rect_.y0) / 2;
    upper_ = MakeRect(int64_t{rect_.x1} - kSpinArrowWidth, rect_.y0, rect_.x1, ym);
    lower_ = MakeRect(int64_t{rect_.x1} - kSpinArrowWidth, ym, rect_.x1, rect_.y1);
    dirty_ = true;
}

void SpinBox::ShowValue() {
    // The flag decides, not the string, so an empty text can stand for 0 too. The zero text also
    // replaces "0%".
    if (value_ == 0 && has_zero_text_) {
        text_ = zero_text_;
    } else {
        char text[32];
        FormatText(text, sizeof text, (flags_ & kSpinPercent) != 0 ? "%d%%" : "%d", value_);
        text_ = text;
    }
    dirty_ = true;
}

int SpinBox::SetValue(int32_t value) {
    // 1.
    if ((flags_ & kSpinClamp) != 0) value = std::clamp(value, minimum_, maximum_);
    // Applied after the clamp, so it wins over a range that lies below 0.
    if ((flags_ & kSpinNoNegative) != 0 && value < 0) value = 0;
    // 2.
    if (value == value_) return 0;
    // 3.
    const int32_t old = value_;
    // Stored before the call, so the routine can read the new number with Value(); its second
    // argument is user_value_. After a refusal the old number is back, but the result is still 1.
    value_ = value;
    if (validate_ != nullptr && validate_(this, user_value_) == 0 && IsAlive()) value_ = old;
    // 4.
    ShowValue();
    return 1;
}

void SpinBox::SetMaximum(int32_t maximum) {
    // The flag is part of the test because a new box already has maximum 0: SetMaximum(0) must
    // still switch clamping on.
    if (maximum == maximum_ && (flags_ & kSpinClamp) != 0) return;
    flags_ |= kSpinClamp;
    maximum_ = maximum;
    // The bounds never cross: a maximum of -5 on 0..100 gives -5..-5, and SetValue then pulls the
    // value in.
    if (minimum_ > maximum_) minimum_ = maximum_;
    SetValue(value_);
}

void SpinBox::SetMinimum(int32_t minimum) {
    if (minimum == minimum_ && (flags_ & kSpinClamp) != 0) return;
    flags_ |= kSpinClamp;
    minimum_ = minimum;
    if (maximum_ < minimum_) maximum_ = minimum_;
    SetValue(value_);
}

void SpinBox::SetZeroText(const char* text) {
    has_zero_text_ = text != nullptr;
    zero_text_ = text != nullptr ? text : "";
    ShowValue();
}

void SpinBox::StopStepping() {
    // Repaints only if an arrow was sunken, since this also runs for mouse events with nothing
    // held.
    if (running_ != 0) dirty_ = true;
    running_ = 0;
}

Element* SpinBox::HandleMouse(int flags, Point point, Point) {
    // 1.
    if (!PointInRect(point, rect_)) {
        StopStepping();
        return nullptr;
    }
    if (locked_) return this;
    // 2.
    if (MouseKind(flags) == kMouseEventLeftPress) {
        // Shift is read at the press, so the step keeps its size for the whole hold.
        const int32_t amount = ShiftHeld() ? page_step_ : step_;
        if (PointInRect(point, lower_)) running_ = Saturate(-int64_t{amount});
        if (PointInRect(point, upper_)) running_ = amount;
        dirty_ = true;
    }
    // 3. and 4.
    const Rect& held = running_ > 0 ? upper_ : lower_;
    if (running_ == 0 || (flags & kMouseFlagLeftHeld) == 0 || !PointInRect(point, held)) {
        StopStepping();
        return this;
    }
    // 5. Once per routed event, so once per frame while held.
    SetValue(Saturate(int64_t{value_} + running_));
    return this;
}

// Ignores its arguments and leaves the value alone, so keys do not step it.
int SpinBox::HandleKey(int, int) {
    return 1;
}

void SpinBox::Draw(int surface, Point origin, const Rect* clip) {
    const Rect r = OffsetRect(rect_, origin);
    const Rect up = OffsetRect(upper_, origin);
    const Rect down = OffsetRect(lower_, origin);
    // A spin box is never enabled (it takes no focus); its arrows look
    // enabled while it can be worked.
    Window* modal = ModalWindow();
    const bool active = !locked_ && (modal == nullptr || GetWindow() == modal);
    const uint8_t face = active ? kColourFace : kColourDisabled;
    DrawBevelBox(surface, &up, face, running_ > 0 ? 1 : 0, clip);
    DrawBevelBox(surface, &down, face, running_ < 0 ? 1 : 0, clip);
    DrawArrowHead(surface, up, true, kColourText, clip);
    DrawArrowHead(surface, down, false, kColourText, clip);
    // The number in a sunken field left of the arrows.
    const Rect field = MakeRect(r.x0, r.y0, int64_t{r.x1} - kSpinArrowWidth, r.y1);
    DrawBevelBox(surface, &field, face, 1, clip);
    const int line = GetFontHeight(style_);
    const int gap = (Height() - line) / 2;
    // Centres the text line: height 20 and font height 14 leave 3 pixels above. A font taller than
    // the box gives a negative gap, held to 0 so that the text starts at the top edge.
    const Rect text_area = MakeRect(int64_t{field.x0} + 2, int64_t{r.y0} + std::max(gap, 0),
                                    int64_t{field.x1} - 2, r.y1);
    DrawIn(surface, text_area, clip);
}

SpinBox* NewSpinBox(Element* parent, int style, int colour, int x, int y, int width, int height,
                    int flags, ValidateRoutine validate, int32_t value) {
    auto* box = new (std::nothrow)
        SpinBox(parent, style, colour, x, y, width, height, flags, validate, value);
    if (box == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    return static_cast<SpinBox*>(AttachControl(parent, box, false));
}

}  // namespace vantor
