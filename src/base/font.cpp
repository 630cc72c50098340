// Fonts and text drawing.
#include "base/font.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "base/bytes.hpp"
#include "base/data_stream.hpp"
#include "base/debug.hpp"
#include "base/guard.hpp"
#include "base/memory.hpp"
#include "base/screen.hpp"
#include "platform/console.hpp"

namespace vantor {

// Bounds of the text laid out last. Each LayoutText call overwrites it, whether it measures or
// draws, and MeasureTextItem returns a pointer to it.
Rect TextRect;

namespace {

constexpr uint32_t kFontTag = 0x464F4E54u;  // "FONT"
// x0 of the text Rect starts this high so that the first line sets it.
constexpr int64_t kRectStartX = 10000;
// Pen positions handed to the glyph drawer stay far off the surfaces but
// well inside int.
constexpr int64_t kPenLimit = 1 << 24;

// A slot is null while no font is loaded. The pointer owns the Font but not the memory in
// Font::block, which ReleaseFont has to free separately.
std::unique_ptr<Font> g_fonts[kFontCount];
// Being an index and not a pointer, it stays usable when the slot's font is replaced or released.
int g_current = -1;  // index of the current font, -1 for none

int16_t ClampS16(int64_t v) {
    // Saturates instead of wrapping: 40000 becomes 32767, not -25536.
    return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

int ClampPen(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, -kPenLimit, kPenLimit));
}

int GlyphWidth(const Font& font, uint8_t c) {
    // start has 257 entries, so c + 1 is valid even for character 255. The width is the number of
    // inked columns and can differ from the advance.
    return font.start[c + 1] - font.start[c];
}

void ReleaseFont(int index) {
    if (g_fonts[index]) {
        // The block must go first, because reset destroys the Font that holds its address.
        // Pointers obtained earlier from GetFont or CurrentFont become invalid here.
        FreeMem(g_fonts[index]->block);
        g_fonts[index].reset();
    }
}

// Takes ownership of block (from AllocMem) and installs it as the font at
// index when it is valid; frees it otherwise, with why it was refused.
bool InstallBlock(int index, uint8_t* block, size_t size, const char** why = nullptr) {
    // Parses into a new Font before touching the slot, so a refused block leaves the font already
    // installed in place.
    auto font = std::make_unique<Font>();
    if (!ParseFont(block, size, font.get(), why)) {
        FreeMem(block);
        CountAnomaly();
        return false;
    }
    // ParseFont leaves block null, so ownership is recorded only here. The font's bitmap points
    // into this block and is valid only as long as the block lives.
    font->block = block;
    font->block_size = size;
    ReleaseFont(index);
    g_fonts[index] = std::move(font);
    return true;
}

// The file name of the font at index.
std::string FontFileName(int index) {
    std::string name = "fntA.fnt";
    // Replaces the fourth letter, so index 2 gives "fntC.fnt".
    name[3] = static_cast<char>('A' + index);
    return name;
}

// Reads one font file; false when it is not a valid font (written to the
// debug log with the reason). A missing file is fatal in the file layer.
bool LoadFontFile(int index) {
    const std::string name = FontFileName(index);
    DataStream* stream = OpenStream(name.c_str(), "rb", kDefaultStreamBuffer, 0);
    if (stream == nullptr) return false;
    bool ok = false;
    const char* why = "shorter than its length word";
    uint8_t length_bytes[2] = {};
    if (stream->length >= 2) {
        ReadStream(stream, length_bytes, 2, nullptr);
        // The file starts with a two-byte length, followed by that many bytes of font data.
        const size_t n = LoadU16(length_bytes);
        // The whole block must be in the file and hold at least the header.
        why = n < kFontHeaderSize ? "font data shorter than its header"
                                  : "font data runs past the end of the file";
        // The two length bytes are taken off the file size before comparing. Testing first means
        // nothing is allocated for a length the file cannot supply.
        if (n >= kFontHeaderSize && static_cast<int64_t>(stream->length) - 2 >= int64_t(n)) {
            auto* block = static_cast<uint8_t*>(AllocMem(n, kFontTag));
            ReadStream(stream, block, static_cast<int32_t>(n), nullptr);
            // The block belongs to InstallBlock from here on, which keeps or frees it; freeing it
            // here as well would release it twice. A refusal replaces why with the parser's
            // reason.
            ok = InstallBlock(index, block, n, &why);
        }
    }
    CloseStream(stream);
    if (!ok) DebugLogFile(name.c_str(), why);
    return ok;
}

// Edges are 64-bit so that a pen position plus glyph offsets cannot overflow, as they could in the
// 16-bit Rect.
struct Box {
    int64_t x0, y0, x1, y1;
};

Box Intersect(const Box& a, const Box& b) {
    // Boxes that do not meet give an inverted result, which Empty reports.
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

bool Empty(const Box& b) {
    return b.x0 >= b.x1 || b.y0 >= b.y1;
}

Box ToBox(const Rect& r) {
    return {r.x0, r.y0, r.x1, r.y1};
}

}  // namespace

bool ParseFont(const uint8_t* data, size_t size, Font* font, const char** error) {
    // Failures store their reason only when the caller asked for one, and *font is untouched until
    // all checks have passed.
    auto fail = [&](const char* why) {
        if (error != nullptr) *error = why;
        return false;
    };
    if (data == nullptr || font == nullptr) return fail("no font data");
    // Must come before the reads below, which use fixed header offsets without further checks.
    if (size < kFontHeaderSize) return fail("font data shorter than its header");
    Font f;
    f.stride = LoadU16(data + kFontStrideOffset);
    f.height = data[kFontHeightOffset];
    f.ascent = data[kFontAscentOffset];
    f.line_height = data[kFontLineHeightOffset];
    for (int c = 0; c < 256; ++c) {
        f.advance[c] = data[kFontAdvanceOffset + c];
        // The left offset is signed: a byte of 0xFF moves the glyph one pixel left of the pen.
        f.left[c] = static_cast<int8_t>(data[kFontLeftOffset + c]);
    }
    for (int c = 0; c < 257; ++c)
        f.start[c] = LoadU16(data + kFontStartOffset + 2 * c);
    // LayoutText moves down by this value per line, so 0 would put all lines on top of each other.
    if (f.line_height == 0) return fail("font line height is 0");
    const size_t bitmap_size = size_t{f.stride} * f.height;
    if (size - kFontBitmapOffset < bitmap_size) return fail("font bitmap runs past its data");
    for (int c = 0; c < 256; ++c) {
        // Rising starts keep every glyph width at 0 or more. Together with the limit on the last
        // start, this keeps all columns inside a bitmap row: a stride of 4 bytes allows starts up
        // to 32. GlyphBit relies on both and checks nothing itself.
        if (f.start[c + 1] < f.start[c]) return fail("font glyph columns go backwards");
    }
    if (f.start[256] > size_t{f.stride} * 8) return fail("font glyphs run past the bitmap rows");
    // Points into data without copying, so the caller must keep data alive as long as the font is
    // used.
    f.bitmap = data + kFontBitmapOffset;
    f.block = nullptr;
    f.block_size = 0;
    *font = f;
    return true;
}

bool InstallFont(int index, const uint8_t* data, size_t size) {
    if (index < 0 || index >= kFontCount || data == nullptr || size < kFontHeaderSize) {
        CountAnomaly();
        return false;
    }
    // Works on a private copy, so the caller may release its buffer afterwards.
    auto* block = static_cast<uint8_t*>(AllocMem(size, kFontTag));
    std::memcpy(block, data, size);
    return InstallBlock(index, block, size);
}

const Font* GetFont(int index) {
    if (index < 0 || index >= kFontCount) return nullptr;
    return g_fonts[index].get();
}

int FontInit() {
    // Starts from empty slots, and a failure releases everything again, so either all fonts are
    // loaded or none.
    FontShutdown();
    for (int i = 0; i < kFontCount; ++i) {
        if (!LoadFontFile(i)) {
            // The row's line names the font before its "Failed".
            if (TextScreenActive) platform::ConsolePrintf("%s ", FontFileName(i).c_str());
            FontShutdown();
            return 1;
        }
    }
    return 0;
}

int FontShutdown() {
    for (int i = 0; i < kFontCount; ++i)
        ReleaseFont(i);
    g_current = -1;
    TextRect = Rect{};
    return 0;
}

int FontIndexForStyle(uint8_t style) {
    // The mask drops bits 3 and 4 before the style is compared. This switch only counts styles
    // outside the list; a font is still chosen below.
    switch (style & 0xE7) {
        case 3:
        case 131:
        case 4:
        case 132:
        case 6:
        case 7:
        case 38:
        case 166:
        case 66:
        case 194:
        case 97:
            break;
        default:
            CountAnomaly(2);
            break;
    }
    const bool bold = (style & kStyleBold) != 0;
    switch (style & kStyleFamilyMask) {
        case 0x20:
            return bold ? 7 : 6;
        case 0x40:
            return bold ? 9 : 8;
        case 0x60:
            return 10;
        default:
            break;
    }
    const int size = style & kStyleSizeMask;
    // Sizes up to 3 give font 0, 4 and 5 give 2, 6 gives 4 and 7 gives 5. Only the first two have
    // a bold partner at the next index: bold size 5 gives 3, bold size 6 stays 4.
    const int a = size <= 3 ? 0 : size <= 5 ? 2 : size == 6 ? 4 : 5;
    return bold && a <= 2 ? a + 1 : a;
}

const Font* SelectFont(uint8_t style) {
    // Sets the font that DrawGlyph and FindLineBreak use afterwards. The selection changes even
    // when the slot is empty and null is returned.
    g_current = FontIndexForStyle(style);
    return g_fonts[g_current].get();
}

const Font* CurrentFont() {
    return g_current < 0 ? nullptr : g_fonts[g_current].get();
}

int GetFontHeight(uint8_t style) {
    // Asking for a height also makes that font the current one.
    const Font* font = SelectFont(style);
    return font == nullptr ? 0 : font->line_height;
}

int GlyphBit(const uint8_t* bitmap, int stride, int column, int row) {
    const size_t at =
        static_cast<size_t>(row) * static_cast<size_t>(stride) + static_cast<size_t>(column) / 8;
    // The leftmost pixel is the highest bit. With a stride of 4, column 10 of row 1 is in byte 4 +
    // 1 = 5, shifted right by 7 - 2 = 5.
    return (bitmap[at] >> (7 - column % 8)) & 1;
}

int DrawGlyph(int buffer, uint8_t c, int x, int y, uint8_t colour, const Rect* clip) {
    const Font* font = CurrentFont();
    if (font == nullptr) {
        CountAnomaly();
        return 0;
    }
    const int64_t gx = int64_t{x} + font->left[c];
    // y is the baseline, so the top of the glyph lies ascent rows above it.
    const int64_t gy = int64_t{y} - font->ascent;
    const Box box{gx, gy, gx + GlyphWidth(*font, c), gy + font->height};
    Box visible = box;
    if (clip != nullptr) {
        visible = Intersect(box, ToBox(*clip));
        // A glyph hidden by the clip returns 0, while one off the surface returns its advance.
        // LayoutText ignores the result and adds the advance itself.
        if (Empty(visible)) return 0;
    }
    DrawBuffer* surface = GetDrawBuffer(buffer);
    if (surface == nullptr) {
        CountAnomaly();
        return font->advance[c];
    }
    const bool screen = buffer == kScreenSurface;
    if (!screen && surface->pixels == nullptr) {
        CountAnomaly();
        return font->advance[c];
    }
    // Never write outside the surface, whatever the glyph's offsets: a glyph
    // reaching past an edge loses the part beyond it.
    const Box bounds = screen ? Box{0, 0, kScreenWidth, kScreenHeight}
                              : Box{0, 0, std::max<int64_t>(0, surface->width),
                                    std::max<int64_t>(0, surface->height)};
    visible = Intersect(visible, bounds);
    if (Empty(visible)) return font->advance[c];
    const int first_column = font->start[c];
    for (int64_t py = visible.y0; py < visible.y1; ++py) {
        const int row = static_cast<int>(py - box.y0);
        uint8_t* out =
            screen ? nullptr : surface->pixels + static_cast<ptrdiff_t>(py) * surface->pitch;
        for (int64_t px = visible.x0; px < visible.x1; ++px) {
            // Counted from the unclipped box, so a glyph cut at the left starts with the matching
            // inner column and not with its first.
            const int column = first_column + static_cast<int>(px - box.x0);
            if (!GlyphBit(font->bitmap, font->stride, column, row)) continue;
            if (screen) {
                PutPixel(buffer, static_cast<int>(px), static_cast<int>(py), colour);
            } else {
                out[px] = colour;
            }
        }
    }
    return font->advance[c];
}

const char* FindLineBreak(const char* text, int32_t width) {
    // Returns where the next line starts, or null when the rest fits. With every advance 10 and
    // width 35, "ab cd" passes the limit at 'c' (40) and breaks there, just after the blank.
    const Font* font = CurrentFont();
    if (text == nullptr || font == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    int64_t sum = 0;
    const char* after_blank = nullptr;
    for (const char* p = text; *p != '\0'; ++p) {
        const auto c = static_cast<uint8_t>(*p);
        if (c == '\n') return p + 1;
        sum += font->advance[c];
        // Recorded before the width test, so a blank that itself passes the limit still ends this
        // line and does not start the next.
        if (c <= 32) after_blank = p + 1;
        // Without a blank the break falls before the character that no longer fits. If that is the
        // first one, the result equals text, which LayoutText takes as a sign to stop.
        if (sum > width) return after_blank != nullptr ? after_blank : p;
    }
    return nullptr;
}

int LayoutText(int buffer, const TextItem* item, int draw, const Rect* clip) {
    if (item == nullptr) {
        CountAnomaly();
        TextRect = Rect{};
        return 0;
    }
    // Has to come before FindLineBreak and DrawGlyph, since both take their metrics from the
    // current font.
    const Font* font = SelectFont(item->style);
    if (font == nullptr || item->text == nullptr) {
        // No font loaded for the style (or no text): nothing to lay out.
        CountAnomaly();
        TextRect = Rect{item->x, item->y, item->x, item->y};
        return 0;
    }
    const int64_t x = item->x;
    const int64_t y = item->y;
    const int64_t width = item->width;
    const int b = font->line_height;
    int64_t rx0 = kRectStartX, rx1 = x, ry1 = y + b;
    int64_t baseline = y + font->ascent;
    const uint8_t align = item->style & kStyleAlignMask;

    const char* p = item->text;
    while (p != nullptr) {
        const char* end = FindLineBreak(p, item->width);
        // A line end at the very end of the text opens no further line, so "abc\n" is one line
        // high and counts as the last line for justifying.
        if (end != nullptr && *end == '\0') end = nullptr;
        if (end == p) {
            // Not even one character fits: the rest is not laid out.
            CountAnomaly();
            break;
        }
        const char* stop = end != nullptr ? end : p + std::strlen(p);
        // A trailing blank or the line's '\n' is not drawn.
        if (stop > p && static_cast<uint8_t>(stop[-1]) < 33) --stop;

        int64_t h = 0;
        int64_t blanks = 0;
        for (const char* q = p; q < stop; ++q) {
            const auto c = static_cast<uint8_t>(*q);
            h += font->advance[c];
            if (c < 33) ++blanks;
        }
        int64_t start = x;
        int64_t n = 0;
        int64_t extra = 0;
        if (align == kStyleAlignCentre) {
            start = x + (width - h) / 2;
        } else if (align == kStyleAlignRight) {
            start = x + (width - h);
        } else if (align == kStyleAlignJustify && end != nullptr) {
            // The last line of a justified block is set flush left.
            n = blanks;
            // A negative remainder is held at 0, so justifying can widen blanks but never narrow
            // them.
            extra = std::max<int64_t>(0, width - h);
        }
        rx0 = std::min(rx0, start);

        int64_t pen = start;
        for (const char* q = p; q < stop; ++q) {
            const auto c = static_cast<uint8_t>(*q);
            if (draw) DrawGlyph(buffer, c, ClampPen(pen), ClampPen(baseline), item->colour, clip);
            // A glyph can be wider than its advance; the surplus counts towards the right edge of
            // TextRect but does not move the pen.
            const int64_t overhang = std::max(0, GlyphWidth(*font, c) - font->advance[c]);
            pen += font->advance[c];
            if (c < 33 && n > 0) {
                // Each blank takes a rounded share of what is left, so the shares add up exactly:
                // 10 pixels over three blanks go out as 3, 4 and 3.
                const int64_t share = (extra + n / 2) / n;
                --n;
                extra -= share;
                pen += share;
            }
            rx1 = std::max(rx1, overhang + pen + font->left[c]);
        }
        if (end != nullptr) {
            ry1 += b;
            baseline += b;
        }
        p = end;
    }
    TextRect = Rect{ClampS16(rx0), ClampS16(y), ClampS16(rx1), ClampS16(ry1)};
    if (clip != nullptr) TextRect = IntersectRect(TextRect, *clip);
    return 0;
}

const Rect* MeasureTextItem(const TextItem* item) {
    // With draw at 0 no pixel is written and the surface number does not matter. Copy the result
    // if it is needed after another layout.
    LayoutText(kComposeSurface, item, 0, nullptr);
    return &TextRect;
}

int DrawTextItem(int buffer, const TextItem* item, const Rect* clip) {
    LastDrawRect = EmptyRect();
    TextRect = EmptyRect();
    // Copied by value, because the drawing pass below overwrites TextRect.
    const Rect measured = *MeasureTextItem(item);
    Rect window = IntersectRect(measured, *GetScreenRect());
    if (clip != nullptr) window = IntersectRect(window, *clip);
    // Nothing visible, or a null item, whose measured rect is empty: LastDrawRect stays empty.
    if (IsRectEmpty(window)) return 0;
    // The glyphs are clipped to the measured block as well, so that a glyph
    // reaching left of its pen or below its line never inks outside what
    // LastDrawRect reports.
    LayoutText(buffer, item, 1, &window);
    // The drawing pass has already cut TextRect to window, so this reports only the visible part.
    LastDrawRect = TextRect;
    return 0;
}

int FontAnomalyStub() {
    CountAnomaly();
    return 0;
}

}  // namespace vantor
