/*
 * Draws push buttons, toggles and check boxes, turns their mouse and key events into presses, and
 * creates them attached to a parent. Draw stores the rectangle that HandleMouse later tests, so a
 * control has to be drawn before the mouse can reach it. A left press arms the control; a release
 * on it, or Enter, leads to the virtual Press, where each class decides what the routine's answer
 * does to its state. Changes to state or text set dirty_. The creators hand each new control to
 * AttachControl, which deletes it if the parent does not take it.
 */
#include "ui/button.hpp"

#include <new>

#include "base/drawing.hpp"
#include "base/font.hpp"
#include "base/guard.hpp"
#include "base/sprite_bank.hpp"
#include "base/string_table.hpp"
#include "ui/label.hpp"

namespace vantor {
namespace {

constexpr int kTextButtonStyle = 11;
constexpr int kCheckBoxLabelStyle = 147;
constexpr int kLabelledCheckBoxSize = 12;

// Draws a sprite of group 1 with its hot spot at (x, y); a sprite that is
// not in memory draws nothing (counted).
void DrawToolkitSprite(int surface, uint32_t sprite, int x, int y, const Rect* clip) {
    DrawSpriteIfLoaded(surface, sprite, x, y, clip, kNoShade);
}

}  // namespace

Element* AttachControl(Element* parent, Element* control, bool enable) {
    if (control == nullptr) return nullptr;
    if (enable) control->Enable(true);
    // A refused control is deleted here, so the caller must go by the returned pointer and drop
    // its own.
    if (parent != nullptr && !parent->AddChild(control)) {
        DeleteElement(control);
        return nullptr;
    }
    return control;
}

// --- Button ---

Button::Button(const char* text, int style, int colour, int x, int y, int width, int height,
               PressRoutine routine, int32_t value)
    : text_(text != nullptr ? text : ""),
      colour_(static_cast<uint8_t>(colour)),
      style_(static_cast<uint8_t>(style)),
      routine_(routine),
      value_(value) {
    // The far edges are added in 64 bits, so a large x plus width cannot overflow int before
    // MakeRect sees it.
    rect_ = MakeRect(x, y, int64_t{x} + width, int64_t{y} + height);
}

void Button::Draw(int surface, Point origin, const Rect* clip) {
    // Kept without the origin offset, in the same coordinates as rect_. If rect_ changes later,
    // the mouse still goes by the place last drawn.
    hit_ = rect_;
    const Rect r = OffsetRect(rect_, origin);
    // The one-pixel inset leaves a ring around the face, which the focus frame below fills.
    const Rect face = InsetRect(r, 1);
    DrawBevelBox(surface, &face, IsEnabled() ? kColourFace : kColourDisabled, pressed_ ? 1 : 0,
                 clip);
    if (!text_.empty()) {
        const int line = GetFontHeight(style_);
        // Centres the line in the face. With height 16 and line height 10 this is 1 + 7 - 5 + 1,
        // so the text starts 4 pixels below the top edge.
        const int text_y = r.y0 + 1 + (Height() - 2) / 2 - line / 2 + 1;
        DrawText(surface, text_.c_str(), style_, colour_, r.x0 + 1, text_y, Width() - 2, clip);
    }
    if (IsFocused()) FrameRect(surface, &r, kColourFace, clip);
}

Element* Button::HandleMouse(int flags, Point point, Point) {
    // 1. Off the button as last drawn: a press is cancelled.
    if (!PointInRect(point, hit_)) {
        // Leaving the button disarms it, so coming back and releasing there does nothing without a
        // new press.
        if (pressed_) {
            pressed_ = false;
            dirty_ = true;
        }
        return nullptr;
    }
    // 2. A disabled button swallows the event.
    if (!IsEnabled()) return this;
    // 3.
    const int kind = MouseKind(flags);
    if (kind == kMouseEventLeftPress) {
        pressed_ = true;
        dirty_ = true;
    } else if (kind == kMouseEventLeftRelease && pressed_) {
        // The armed state is cleared before Press runs, because the routine may delete the button.
        pressed_ = false;
        dirty_ = true;
        Press();
    }
    return this;
}

int Button::HandleKey(int key, int) {
    // Any other key gives 0, meaning not handled; Enter counts as handled whatever the routine
    // answers.
    if (key != kKeyEnter) return 0;
    Press();
    return 1;
}

int Button::Press() {
    dirty_ = true;
    return routine_ != nullptr ? routine_(this, value_) : 0;
}

void Button::SetText(const char* text) {
    text_ = text != nullptr ? text : "";
    dirty_ = true;
}

// --- ToggleButton ---

ToggleButton::ToggleButton(const char* text, int style, int colour, int x, int y, int width,
                           int height, PressRoutine routine, int32_t value, int32_t state)
    : Button(text, style, colour, x, y, width, height, routine, value), state_(state) {}

void ToggleButton::Draw(int surface, Point origin, const Rect* clip) {
    hit_ = rect_;
    const Rect r = OffsetRect(rect_, origin);
    // There is no bevel here, so this frame is the only sign of focus or of a held press, and the
    // pressed colour wins when both apply.
    if (IsFocused() || pressed_)
        FrameRect(surface, &r, pressed_ ? kColourHighlight : kColourFace, clip);
    if (!text_.empty()) {
        const int line = GetFontHeight(style_);
        const int text_y = r.y0 + Height() / 2 - line / 2 + 1;
        DrawText(surface, text_.c_str(), style_, state_ != 0 ? kColourTitle : colour_, r.x0, text_y,
                 Width(), clip);
    }
}

int ToggleButton::Press() {
    dirty_ = true;
    // Without a routine nothing can supply a new state, so the present one is kept and returned.
    if (routine_ == nullptr) return state_;
    const int result = routine_(this, value_);
    // The routine may have deleted the button, so the state is written only if it is still alive.
    // The answer is stored as it is: 7 makes the state 7, not 1.
    if (IsAlive()) state_ = result;
    return result;
}

// --- CheckBox ---

CheckBox::CheckBox(int colour, int x, int y, int width, int height, PressRoutine routine,
                   int32_t value)
    : ToggleButton("", 0, colour, x, y, width, height, routine, value, 0) {}

const char* CheckBox::GetHint() {
    // The flag, not the text, decides: an empty checked hint that was set still replaces the
    // ordinary one.
    if (state_ != 0 && has_checked_hint_) return checked_hint_.c_str();
    return Element::GetHint();
}

void CheckBox::Draw(int surface, Point origin, const Rect* clip) {
    hit_ = rect_;
    const Rect r = OffsetRect(rect_, origin);
    const Rect face = InsetRect(r, 1);
    // The bevel argument is fixed at 1, the value Button uses while pressed, so the box looks the
    // same during a click.
    DrawBevelBox(surface, &face, IsEnabled() ? kColourFace : kColourDisabled, 1, clip);
    if (IsFocused()) FrameRect(surface, &r, kColourFace, clip);
    if (state_ != 0)
        DrawToolkitSprite(surface, kSpriteCheckMark, (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2, clip);
}

int CheckBox::Press() {
    dirty_ = true;
    // Toggled before the call, so the routine already sees the new state through IsChecked.
    Toggle();
    // With no routine there is nobody to refuse, so the toggle stands and the press reports
    // success.
    if (routine_ == nullptr) return 1;
    const int result = routine_(this, value_);
    // A refusal flips the box back (unless the routine deleted it).
    if (result == 0 && IsAlive()) Toggle();
    return result;
}

int32_t CheckBox::Toggle() {
    // Any non-zero state, also one put there by SetState, goes to 0.
    state_ = state_ != 0 ? 0 : 1;
    dirty_ = true;
    return state_;
}

void CheckBox::SetCheckedHint(const char* text) {
    has_checked_hint_ = text != nullptr;
    checked_hint_ = text != nullptr ? text : "";
}

void CheckBox::SetCheckedHintId(uint32_t key) {
    SetCheckedHint(GetString(key));
}

// --- creators ---

Button* NewButton(Element* parent, const char* text, int style, int colour, int x, int y, int width,
                  int height, PressRoutine routine, int32_t value) {
    // The nothrow form gives null on failure instead of an exception, which is what makes the
    // check below work.
    auto* button =
        new (std::nothrow) Button(text, style, colour, x, y, width, height, routine, value);
    if (button == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    // The cast is sound because AttachControl returns the same pointer it was given, or null.
    return static_cast<Button*>(AttachControl(parent, button, true));
}

Button* NewTextButton(Element* parent, const char* text, int x, int y, int width,
                      PressRoutine routine, int32_t value) {
    const int height = GetFontHeight(kTextButtonStyle) + 2;
    return NewButton(parent, text, kTextButtonStyle, kColourText, x, y, width, height, routine,
                     value);
}

Button* NewTextButtonFromId(Element* parent, uint32_t key, int x, int y, int width,
                            PressRoutine routine, int32_t value) {
    return NewTextButton(parent, GetString(key), x, y, width, routine, value);
}

ToggleButton* NewToggleButton(Element* parent, const char* text, int style, int colour, int x,
                              int y, int width, int height, PressRoutine routine, int32_t value,
                              int32_t state) {
    auto* button = new (std::nothrow)
        ToggleButton(text, style, colour, x, y, width, height, routine, value, state);
    if (button == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    return static_cast<ToggleButton*>(AttachControl(parent, button, true));
}

CheckBox* NewCheckBox(Element* parent, int colour, int x, int y, int width, int height,
                      PressRoutine routine, int32_t value) {
    auto* box = new (std::nothrow) CheckBox(colour, x, y, width, height, routine, value);
    if (box == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    return static_cast<CheckBox*>(AttachControl(parent, box, true));
}

CheckBox* NewLabelledCheckBoxFont(Element* parent, const char* text, int style, int x, int y,
                                  int width, PressRoutine routine, int32_t value) {
    const int line = GetFontHeight(static_cast<uint8_t>(style));
    // With x 10 and width 150 the box spans 146 to 158, two pixels short of the right end at 160.
    // The second term centres it on the text line; it turns negative when the line is lower than
    // 12 pixels, which raises the box above y.
    CheckBox* box =
        NewCheckBox(parent, kColourText, x + width - 14, y + (line - kLabelledCheckBoxSize) / 2,
                    kLabelledCheckBoxSize, kLabelledCheckBoxSize, routine, value);
    // The label is 16 narrower than the width, so in the same example it ends at 144 and leaves a
    // two-pixel gap. It is added after the box and its own failure is ignored: the caller still
    // gets a working box.
    if (box != nullptr && text != nullptr)
        NewLabel(parent, text, style, kColourText, x, y, width - 16);
    return box;
}

CheckBox* NewLabelledCheckBox(Element* parent, const char* text, int x, int y, int width,
                              PressRoutine routine, int32_t value) {
    return NewLabelledCheckBoxFont(parent, text, kCheckBoxLabelStyle, x, y, width, routine, value);
}

}  // namespace vantor
