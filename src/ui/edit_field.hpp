// A one-line text entry field: printable keys insert at the cursor or
// replace the selection, the cursor keys move, Delete and Backspace remove;
// a field in identifier mode takes only letters, digits and '_'. The text
// never grows wider than the field.
#pragma once

#include <cstdint>
#include <string>

#include "ui/element.hpp"

namespace vantor {

class EditField;
// Called after every key the field used.
using EditRoutine = int (*)(EditField* field, int32_t value);

// The drawing works on a 300-byte copy of the text.
constexpr int kMaxEditLength = 299;
// The cursor blinks while the text is shorter than this.
constexpr int kCursorBlinkLimit = 100;

class EditField : public Element {
  public:
    // Enabled, colour 239, empty, width 10.
    EditField();
    EditField(const char* text, int style, int colour, int max_length, int x, int y, int width,
              EditRoutine change, int32_t value);

    void OnTabFocus() override;
    void Draw(int surface, Point origin, const Rect* clip) override;
    Element* HandleMouse(int flags, Point point, Point previous) override;
    int HandleKey(int key, int modifiers) override;

    const char* Text() const { return text_.c_str(); }
    // Replaces the text (cut to the maximum length) and selects it all.
    void SetText(const char* text);
    int SelectionStart() const { return sel_start_; }
    int SelectionEnd() const { return sel_end_; }
    int Cursor() const { return cursor_; }
    void Select(int start, int end);
    int MaxLength() const { return max_length_; }
    // Pixel width of the first n characters in the field's style.
    int TextWidthUpTo(int n) const;
    void SetIdentifierMode(bool on) { identifier_ = on; }
    bool IdentifierMode() const { return identifier_; }
    int32_t Value() const { return value_; }
    uint8_t Style() const { return style_; }

  private:
    bool IsPrintable(int key) const;
    void RemoveSelection();
    bool Fits() const;
    // The extended keys and Backspace: true (every one counts as used).
    void HandleEditingKey(int key);

    std::string text_;
    int sel_start_ = 0;
    int sel_end_ = 0;
    int cursor_ = 0;
    uint8_t colour_ = kColourText;
    uint8_t style_ = 0;
    int max_length_ = 0;
    int width_ = 10;
    EditRoutine change_ = nullptr;
    int32_t value_ = 0;
    bool identifier_ = false;
};

// An enabled edit field added to the parent, the whole text selected; the
// change routine, when given, is called once at once. Null (counted) when it
// cannot be made.
EditField* NewEditField(Element* parent, const char* text, int style, int colour, int max_length,
                        int x, int y, int width, EditRoutine change, int32_t value);

}  // namespace vantor
