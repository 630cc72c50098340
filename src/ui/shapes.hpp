// Passive controls: a gauge filled in proportion to a value, a box (outline,
// filled area or bevel), an icon showing one sprite, and a straight line.
#pragma once

#include <cstdint>

#include "ui/element.hpp"

namespace vantor {

class Gauge : public Element {
  public:
    // Value 0, maximum 1, colour 52.
    Gauge();
    Gauge(int x, int y, int width, int height, int colour);
    void Draw(int surface, Point origin, const Rect* clip) override;
    // Held to 0..maximum; dirty only when the filled width changes.
    void SetValue(int32_t value);
    // At least 1 and at least the value.
    void SetMaximum(int32_t maximum);
    int32_t Value() const { return value_; }
    int32_t Maximum() const { return maximum_; }
    // width x value / maximum, in 64 bits.
    int FilledWidth() const;

  private:
    int32_t value_ = 0;
    int32_t maximum_ = 1;
    uint8_t colour_ = kColourTitle;
};

// Box styles: the low three bits must be 1; bit 7 bevel (bit 6 sunken), else
// bit 6 filled, else an outline.
constexpr uint8_t kBoxOutline = 0x01;
constexpr uint8_t kBoxFilled = 0x41;
constexpr uint8_t kBoxBevel = 0x81;
constexpr uint8_t kBoxSunken = 0xC1;

class Box : public Element {
  public:
    // Colour 239, style 1.
    Box();
    Box(const Rect& rect, int colour, int style);
    void Enable(bool on) override;
    void Draw(int surface, Point origin, const Rect* clip) override;
    uint8_t Colour() const { return colour_; }
    uint8_t Style() const { return style_; }

  private:
    uint8_t colour_ = kColourText;
    uint8_t style_ = kBoxOutline;
};

// A 10 x 20 element showing a sprite with its hot spot at (x, y).
class Icon : public Element {
  public:
    Icon(int x, int y, uint32_t sprite);
    void Draw(int surface, Point origin, const Rect* clip) override;
    uint32_t Sprite() const { return sprite_; }

  protected:
    ~Icon() override;

  private:
    uint32_t sprite_ = 0;
};

class Line : public Element {
  public:
    // End points from the rectangle's corners, colour 239.
    Line();
    Line(int x0, int y0, int x1, int y1, int colour);
    void Enable(bool on) override;
    void Draw(int surface, Point origin, const Rect* clip) override;
    // The end points become the rectangle's corners.
    void EndpointsFromRect();
    Point First() const { return first_; }
    Point Second() const { return second_; }

  private:
    Point first_{};
    Point second_{};
    uint8_t colour_ = kColourText;
};

// Creators, added to the parent: null (counted) when they cannot be made.
Gauge* NewGauge(Element* parent, int x, int y, int width, int height, int colour);
Box* NewBox(Element* parent, const Rect& rect, int colour, int style);
// The sprite is requested and the queued sprites loaded at once.
Icon* NewIcon(Element* parent, int x, int y, uint32_t sprite);
Line* NewLine(Element* parent, int x0, int y0, int x1, int y1, int colour);

}  // namespace vantor
