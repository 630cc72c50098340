// Push buttons, toggle buttons and check boxes. A button is pressed by a
// left press and release on it (moving off it cancels), or by Enter while it
// is focused; the press calls its press routine with its user value.
#pragma once

#include <cstdint>
#include <string>

#include "ui/element.hpp"

namespace vantor {

class Button;
using PressRoutine = int (*)(Button* button, int32_t value);

class Button : public Element {
  public:
    Button(const char* text, int style, int colour, int x, int y, int width, int height,
           PressRoutine routine, int32_t value);

    void Draw(int surface, Point origin, const Rect* clip) override;
    Element* HandleMouse(int flags, Point point, Point previous) override;
    int HandleKey(int key, int modifiers) override;
    // Marks dirty and calls the press routine; its result (0 without one).
    virtual int Press();

    void SetText(const char* text);
    const char* Text() const { return text_.c_str(); }
    int32_t Value() const { return value_; }
    void SetValue(int32_t value) { value_ = value; }
    PressRoutine Routine() const { return routine_; }
    bool IsPressed() const { return pressed_; }
    uint8_t Colour() const { return colour_; }
    uint8_t Style() const { return style_; }
    // The rectangle as last drawn (empty before the first draw).
    const Rect& HitRect() const { return hit_; }

  protected:
    std::string text_;
    Rect hit_{};
    uint8_t colour_ = kColourText;
    uint8_t style_ = 0;
    PressRoutine routine_ = nullptr;
    int32_t value_ = 0;
    bool pressed_ = false;
};

// A flat button whose state is what its press routine answers.
class ToggleButton : public Button {
  public:
    ToggleButton(const char* text, int style, int colour, int x, int y, int width, int height,
                 PressRoutine routine, int32_t value, int32_t state);
    void Draw(int surface, Point origin, const Rect* clip) override;
    int Press() override;
    int32_t State() const { return state_; }
    void SetState(int32_t state) {
        state_ = state;
        dirty_ = true;
    }

  protected:
    int32_t state_ = 0;
};

// A check box: the state is the checked state; a click toggles it, and a
// press routine that answers 0 toggles it back.
class CheckBox : public ToggleButton {
  public:
    CheckBox(int colour, int x, int y, int width, int height, PressRoutine routine, int32_t value);
    const char* GetHint() override;
    void Draw(int surface, Point origin, const Rect* clip) override;
    int Press() override;
    // Flips the state, marks dirty, returns the new state.
    int32_t Toggle();
    bool IsChecked() const { return state_ != 0; }
    // The hint shown while checked; null clears it.
    void SetCheckedHint(const char* text);
    void SetCheckedHintId(uint32_t key);

  private:
    std::string checked_hint_;
    bool has_checked_hint_ = false;
};

// Creators (added to the parent, enabled): null (counted) when the control
// cannot be made.
Button* NewButton(Element* parent, const char* text, int style, int colour, int x, int y, int width,
                  int height, PressRoutine routine, int32_t value);
// Style 11, colour 239, one line of style 11 plus 2 high.
Button* NewTextButton(Element* parent, const char* text, int x, int y, int width,
                      PressRoutine routine, int32_t value);
Button* NewTextButtonFromId(Element* parent, uint32_t key, int x, int y, int width,
                            PressRoutine routine, int32_t value);
ToggleButton* NewToggleButton(Element* parent, const char* text, int style, int colour, int x,
                              int y, int width, int height, PressRoutine routine, int32_t value,
                              int32_t state);
CheckBox* NewCheckBox(Element* parent, int colour, int x, int y, int width, int height,
                      PressRoutine routine, int32_t value);
// A 12 x 12 check box at the right end of the width, with the text as a
// label in front of it (style 147 unless given).
CheckBox* NewLabelledCheckBox(Element* parent, const char* text, int x, int y, int width,
                              PressRoutine routine, int32_t value);
CheckBox* NewLabelledCheckBoxFont(Element* parent, const char* text, int style, int x, int y,
                                  int width, PressRoutine routine, int32_t value);

// Enables a new control when asked and adds it to its parent (a null parent
// leaves it alone). The control when added, else null (it is deleted).
Element* AttachControl(Element* parent, Element* control, bool enable);

}  // namespace vantor
