// The spin box: a number with an up and a down arrow at its right end,
// optionally shown as a percentage. Holding an arrow steps the value once
// per frame (by the page step while Shift is held); a validate routine may
// refuse every new value.
#pragma once

#include <cstdint>
#include <string>

#include "ui/label.hpp"

namespace vantor {

class SpinBox;
// Called after every change of the value; 0 refuses it.
using ValidateRoutine = int (*)(SpinBox* box, int32_t value);

// Flags: 1 percentage (range 0..100, also 4), 2 no negative values, 4 the
// value is clamped to minimum..maximum.
constexpr uint8_t kSpinPercent = 0x01;
constexpr uint8_t kSpinNoNegative = 0x02;
constexpr uint8_t kSpinClamp = 0x04;
constexpr int kSpinArrowWidth = 12;

class SpinBox : public Label {
  public:
    // Value 0, range 0..0, step 1, page step 10, no flags, no routine.
    SpinBox();
    SpinBox(Element* parent, int style, int colour, int x, int y, int width, int height, int flags,
            ValidateRoutine validate, int32_t value);

    void SetRect(const Rect& rect) override;
    void Draw(int surface, Point origin, const Rect* clip) override;
    Element* HandleMouse(int flags, Point point, Point previous) override;
    int HandleKey(int key, int modifiers) override;

    // 1 when the value changed (the validate routine may have restored it).
    int SetValue(int32_t value);
    int32_t Value() const { return value_; }
    // Set a bound (moving the other one when needed), switch clamping on and
    // apply the value again.
    void SetMaximum(int32_t maximum);
    void SetMinimum(int32_t minimum);
    int32_t Maximum() const { return maximum_; }
    int32_t Minimum() const { return minimum_; }
    // The text shown for 0 (null: "0").
    void SetZeroText(const char* text);
    void SetStep(int32_t step) { step_ = step; }
    void SetPageStep(int32_t step) { page_step_ = step; }
    int32_t Step() const { return step_; }
    int32_t PageStep() const { return page_step_; }
    uint8_t Flags() const { return flags_; }
    int32_t RunningStep() const { return running_; }
    const Rect& UpperArrow() const { return upper_; }
    const Rect& LowerArrow() const { return lower_; }
    int32_t UserValue() const { return user_value_; }
    // A locked box ignores the mouse and draws its arrows as disabled.
    void SetLocked(bool on) {
        locked_ = on;
        dirty_ = true;
    }
    bool IsLocked() const { return locked_; }

  private:
    void ShowValue();
    void StopStepping();

    int32_t value_ = 0;
    uint8_t flags_ = 0;
    int32_t maximum_ = 0;
    int32_t minimum_ = 0;
    int32_t step_ = 1;
    int32_t page_step_ = 10;
    std::string zero_text_;
    bool has_zero_text_ = false;
    Rect upper_{};
    Rect lower_{};
    int32_t running_ = 0;
    ValidateRoutine validate_ = nullptr;
    int32_t user_value_ = 0;
    bool locked_ = false;
};

// A spin box added to the parent; null (counted) when it cannot be made.
SpinBox* NewSpinBox(Element* parent, int style, int colour, int x, int y, int width, int height,
                    int flags, ValidateRoutine validate, int32_t value);

}  // namespace vantor
