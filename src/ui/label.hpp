// Text controls: a one-line label and a text block clipped to its
// rectangle. Both are never enabled (they take no focus and no events).
#pragma once

#include <cstdint>
#include <string>

#include "ui/element.hpp"

namespace vantor {

class Label : public Element {
  public:
    // No text, colour 239, wrap width up to the parent's right edge.
    Label();
    // The text is copied; the height is the style's line height; a width of
    // -1 reaches the parent's right edge.
    Label(Element* parent, const char* text, int style, int colour, int x, int y, int width);

    void Enable(bool on) override;
    void Draw(int surface, Point origin, const Rect* clip) override;

    // Replaces the text with a copy; null leaves no text (counted).
    void SetText(const char* text);
    const char* Text() const { return text_.c_str(); }
    // The screen-independent Rect the text covers at the label's place.
    Rect TextExtent();
    // Draws the text inside area (screen coordinates), wrapped to its width
    // and clipped to it and to clip.
    void DrawIn(int surface, const Rect& area, const Rect* clip);

    uint8_t Colour() const { return colour_; }
    void SetColour(uint8_t colour) {
        colour_ = colour;
        dirty_ = true;
    }
    uint8_t Style() const { return style_; }
    int32_t WrapWidth() const { return wrap_width_; }

  protected:
    std::string text_;
    uint8_t colour_ = kColourText;
    int32_t wrap_width_ = -1;
    uint8_t style_ = 0;
};

// A label of explicit height whose text is clipped to its rectangle.
class TextBlock : public Label {
  public:
    TextBlock(Element* parent, const char* text, int style, int colour, int x, int y, int width,
              int height);
    void Draw(int surface, Point origin, const Rect* clip) override;
};

// Creators: null (counted) when the control cannot be made.
Label* NewLabel(Element* parent, const char* text, int style, int colour, int x, int y, int width);
Label* NewLabelFromId(Element* parent, uint32_t key, int style, int colour, int x, int y,
                      int width);
TextBlock* NewTextBlock(Element* parent, const char* text, int style, int colour, int x, int y,
                        int width, int height);

// Draws a text item in one go (a helper of the controls).
void DrawText(int surface, const char* text, int style, int colour, int x, int y, int width,
              const Rect* clip);
// The width of text in the style (no wrapping).
int TextWidth(const char* text, int style);

}  // namespace vantor
