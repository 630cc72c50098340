// Fonts and text drawing: the eleven bitmap fonts "fntA.fnt" .. "fntK.fnt",
// the style byte that picks a font and an alignment, and the layout of a
// TextItem (line breaking at blanks to a wrap width; left, centred, right or
// justified lines) that either draws the glyphs or only measures the block.
//
// Text bytes are the game's code page: codes 128..255 are accented letters and
// index the font tables as unsigned values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/drawing.hpp"

namespace vantor {

constexpr int kFontCount = 11;

// Font file: a u16 length n (little-endian), then n bytes of font data.
// Offsets within the data:
//   0     4 bytes     not used
//   4     u16         stride: bytes per row of the glyph bitmap
//   6     byte        glyph height in rows
//   7     byte        ascent: rows above the baseline
//   8     byte        line height
//   9     256 bytes   advance width of each character code
//   265   256 s8      left offset of each glyph from the pen position
//   521   257 u16     first bitmap column of each character (c spans
//                     start[c] .. start[c + 1] - 1)
//   1035  height x stride bytes: the bitmap strip, rows from the top; pixel
//         (column, row) is bit 7 - column % 8 of byte row * stride + column / 8
constexpr size_t kFontHeaderSize = 1035;
constexpr size_t kFontStrideOffset = 4;
constexpr size_t kFontHeightOffset = 6;
constexpr size_t kFontAscentOffset = 7;
constexpr size_t kFontLineHeightOffset = 8;
constexpr size_t kFontAdvanceOffset = 9;
constexpr size_t kFontLeftOffset = 265;
constexpr size_t kFontStartOffset = 521;
constexpr size_t kFontBitmapOffset = 1035;

// Style byte: bits 0-2 size (bit 2 also "large"), bits 3-4 alignment, bits
// 5-6 family, bit 7 bold.
constexpr uint8_t kStyleSizeMask = 0x07;
constexpr uint8_t kStyleAlignMask = 0x18;
constexpr uint8_t kStyleAlignLeft = 0x00;
constexpr uint8_t kStyleAlignCentre = 0x08;
constexpr uint8_t kStyleAlignRight = 0x10;
constexpr uint8_t kStyleAlignJustify = 0x18;
constexpr uint8_t kStyleFamilyMask = 0x60;
constexpr uint8_t kStyleBold = 0x80;

// One loaded font, validated: every glyph's columns lie inside the bitmap.
struct Font {
    uint16_t stride = 0;
    uint8_t height = 0;
    uint8_t ascent = 0;
    uint8_t line_height = 0;
    uint8_t advance[256] = {};
    int8_t left[256] = {};
    uint16_t start[257] = {};
    const uint8_t* bitmap = nullptr;  // height x stride bytes inside block
    uint8_t* block = nullptr;         // the font data as loaded (AllocMem)
    size_t block_size = 0;
};

// One block of text. x, y: top-left of the block; width: the wrap width;
// text: NUL-terminated, '\n' breaks a line.
struct TextItem {
    int16_t x = 0;
    int16_t y = 0;
    int32_t width = 0;
    uint8_t colour = 0;
    uint8_t style = 0;
    const char* text = nullptr;
};

// The area the last laid-out block covers (filled by LayoutText).
extern Rect TextRect;

// The "Font" start-up row: loads the eleven fonts; non-zero when one of them
// is not a valid font (every font is then released). A missing file is fatal
// in the file layer.
int FontInit();
// Releases the fonts; safe to call at any time.
int FontShutdown();

// The font index (0..10) a style selects; styles outside the table count
// anomalies and fall back by the selection rules.
int FontIndexForStyle(uint8_t style);
// Makes the style's font current and returns it (null when not loaded).
const Font* SelectFont(uint8_t style);
// The current font (null before any selection or when not loaded).
const Font* CurrentFont();
// The line height of the style's font (it also becomes current); 0 when the
// font is not loaded.
int GetFontHeight(uint8_t style);

// Draws one character of the current font with its baseline at y; returns its
// advance width (0 without a current font).
int DrawGlyph(int buffer, uint8_t character, int x, int y, uint8_t colour, const Rect* clip);
// Where the next line of text starts for the given wrap width in the current
// font, or null when the rest fits.
const char* FindLineBreak(const char* text, int32_t width);
// Lays out an item, drawing when draw is non-zero, and fills TextRect.
int LayoutText(int buffer, const TextItem* item, int draw, const Rect* clip);
// Draws an item clipped to the screen and to clip; LastDrawRect becomes what
// it covered.
int DrawTextItem(int buffer, const TextItem* item, const Rect* clip);
// Lays out an item without drawing and without clip; returns &TextRect.
const Rect* MeasureTextItem(const TextItem* item);
// The bitmap bit test: non-zero when pixel (column, row) is ink.
int GlyphBit(const uint8_t* bitmap, int stride, int column, int row);
// Counts an anomaly and returns 0; nothing calls it.
int FontAnomalyStub();

// Decodes and validates font data (the n bytes after the length word). On
// success fills font (bitmap pointing into data) and returns true; on bad
// data returns false with the reason in *error when given.
bool ParseFont(const uint8_t* data, size_t size, Font* font, const char** error);
// Installs font data (copied into a new block) as font index 0..10, replacing
// what was there; false when the data is not a valid font or the index is out
// of range (the slot is then left as it was).
bool InstallFont(int index, const uint8_t* data, size_t size);
// The font loaded as index 0..10, or null.
const Font* GetFont(int index);

}  // namespace vantor
