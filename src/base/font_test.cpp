/*
 * Builds small bitmap fonts in memory from glyph definitions, feeds them to the font code and
 * compares what it draws with an image computed here. One FontDef serves both sides: FontData
 * encodes it as the loader's bytes, and Render paints it pixel by pixel without touching the
 * packed bitmap, so a fault in decoding or layout shows as a difference. Fonts, draw buffers,
 * LastDrawRect, TextRect and AnomalyCount are shared global state, so the fixtures save and
 * restore the buffers, release the fonts after a test, and measure anomalies as differences. The
 * last fixture goes through font files on disk instead of InstallFont.
 */
#include "base/font.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/data_library.hpp"
#include "base/drawing.hpp"
#include "base/guard.hpp"
#include "base/startup.hpp"
#include "platform/test_directory_support.hpp"
#include "platform/video.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Background and ink must differ, because InkBox takes whatever is not kBackground as drawn and
// ExpectCompose compares exact values.
constexpr uint8_t kBackground = 9;
constexpr uint8_t kInk = 200;
// The text literals spell this code as \x8E. It is above 127, so a plain char that is signed would
// give a negative table index.
constexpr uint8_t kAccent = 142;  // an accented letter of the game's code page

// A glyph as the test sees it: rows of '#' (ink) and '.', all as wide as the
// glyph, as many as the font is high.
struct GlyphDef {
    int advance = 0;
    int left = 0;
    std::vector<std::string> rows;
    // Takes the first row as the measure, so rows of unequal length would be read out of bounds or
    // cut short. A glyph without rows has width 0.
    int Width() const { return rows.empty() ? 0 : static_cast<int>(rows[0].size()); }
};

// The member order matters, since the fonts below are filled by position: height, ascent, line
// height, glyphs. The line height may be smaller than the glyph height, which makes glyphs of
// neighbouring lines overlap.
struct FontDef {
    int height = 0;
    int ascent = 0;
    int line_height = 0;
    std::map<int, GlyphDef> glyphs;  // codes not listed: advance 0, no columns

    // Looks up without inserting, so the map stays const. The fallback is static, which keeps the
    // returned reference valid after the call.
    const GlyphDef& Glyph(uint8_t c) const {
        static const GlyphDef none;
        auto it = glyphs.find(c);
        return it == glyphs.end() ? none : it->second;
    }
};

// Writes the low byte first, as the loader expects. Bits above the sixteenth are dropped silently,
// so callers must stay within 65535.
void PutU16(Bytes* out, int v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}

// The font data (without the length word) laid out as the loader reads it.
Bytes FontData(const FontDef& def) {
    // Running sum of glyph widths in code order. In the body font 'W' is the first code with
    // columns, so start['W'] is 0, start['a'] is 7, start['b'] is 10, and the extra entry
    // start[256] holds the total of 90.
    std::vector<int> start(257, 0);
    for (int c = 0; c < 256; ++c)
        start[c + 1] = start[c] + def.Glyph(static_cast<uint8_t>(c)).Width();
    // Rounds up to whole bytes: the body font's 90 columns need 12 bytes per row, which leaves 6
    // unused bits at the end of a row.
    const int stride = (start[256] + 7) / 8;
    Bytes out(4, 0);
    PutU16(&out, stride);
    out.push_back(static_cast<uint8_t>(def.height));
    out.push_back(static_cast<uint8_t>(def.ascent));
    out.push_back(static_cast<uint8_t>(def.line_height));
    for (int c = 0; c < 256; ++c)
        out.push_back(static_cast<uint8_t>(def.Glyph(static_cast<uint8_t>(c)).advance));
    // A negative offset is stored as two's complement: -1 becomes 255, and the loader reads it
    // back as a signed byte.
    for (int c = 0; c < 256; ++c)
        out.push_back(static_cast<uint8_t>(def.Glyph(static_cast<uint8_t>(c)).left));
    // Writes 257 entries, one more than there are codes, because a glyph ends where the next one
    // starts and code 255 needs an end too.
    for (int c = 0; c < 257; ++c)
        PutU16(&out, start[c]);
    Bytes strip(static_cast<size_t>(stride * def.height), 0);
    for (int c = 0; c < 256; ++c) {
        const GlyphDef& g = def.Glyph(static_cast<uint8_t>(c));
        for (int row = 0; row < static_cast<int>(g.rows.size()); ++row) {
            for (int x = 0; x < g.Width(); ++x) {
                if (g.rows[row][x] != '#') continue;
                const int column = start[c] + x;
                // Glyphs are packed without padding and share bytes, hence the OR. In the body
                // font 'a' starts at column 7: its first column is bit 0x01 of byte 0 and its
                // second is bit 0x80 of byte 1.
                strip[static_cast<size_t>(row * stride + column / 8)] |=
                    static_cast<uint8_t>(0x80 >> (column % 8));
            }
        }
    }
    out.insert(out.end(), strip.begin(), strip.end());
    return out;
}

// Puts the 16-bit length in front, low byte first. A body font has 1035 + 5 * 12 = 1095 bytes, so
// the file starts with 0x47, 0x04. Data longer than 65535 bytes would get a wrong length.
Bytes FontFile(const Bytes& data) {
    Bytes out(2 + data.size());
    out[0] = static_cast<uint8_t>(data.size());
    out[1] = static_cast<uint8_t>(data.size() >> 8);
    std::copy(data.begin(), data.end(), out.begin() + 2);
    return out;
}

// An ink pattern of its own for every code, with ink in the first and last
// column and in the top and bottom row.
std::vector<std::string> Pattern(int code, int width, int height) {
    std::vector<std::string> rows(static_cast<size_t>(height), std::string(width, '.'));
    for (int r = 0; r < height; ++r) {
        for (int x = 0; x < width; ++x) {
            // The four corners are inked so that the ink box of an unclipped glyph is its full
            // width and height. A clip that is one pixel off on either side then changes the
            // image.
            const bool edge = (r == 0 && x == 0) || (r == height - 1 && x == width - 1) ||
                              (x == 0 && r == height - 1) || (x == width - 1 && r == 0);
            if (edge || (code * 7 + r * 3 + x * 5) % 3 == 0) rows[r][x] = '#';
        }
    }
    return rows;
}

// The body font: 5 rows, ascent 4. Letters advance 4 with 3 columns; ' ' 3
// with none; 'W' is wide, 'j' reaches one column left of its pen, 'f'
// reaches past its advance, the accented letter advances 5.
FontDef BodyFont(int line_height) {
    // With ascent 4 the fifth row lies on the baseline itself. The smallest line height used is 6,
    // so one empty row separates two lines and no glyph leaves its line at the top or bottom.
    FontDef def{5, 4, line_height, {}};
    for (int c = 'a'; c <= 'z'; ++c)
        def.glyphs[c] = {4, 0, Pattern(c, 3, 5)};
    def.glyphs[' '] = {3, 0, {}};
    def.glyphs['W'] = {8, 0, Pattern('W', 7, 5)};
    def.glyphs['j'] = {3, -1, Pattern('j', 3, 5)};
    def.glyphs['f'] = {2, 0, Pattern('f', 4, 5)};
    def.glyphs[kAccent] = {5, 0, Pattern(kAccent, 4, 5)};
    // Gives glyphs without columns five empty rows, so that the row count equals the font height
    // for the blank too. Its width stays 0.
    for (auto& [code, glyph] : def.glyphs) {
        if (glyph.rows.empty()) glyph.rows.assign(5, "");
    }
    return def;
}

// Glyphs of 9 rows on lines of 5: every letter reaches below its line.
FontDef TallFont() {
    // Rows 0 to 8 start at the top of a line that is only 5 high, so the last 4 rows run into the
    // next line, or past the block on the last line.
    FontDef def{9, 6, 5, {}};
    for (int c = 'a'; c <= 'z'; ++c)
        def.glyphs[c] = {4, 0, Pattern(c, 3, 9)};
    def.glyphs[' '] = {3, 0, std::vector<std::string>(9, "")};
    return def;
}

// Where the layout must put one glyph: its code, pen and baseline.
struct Placed {
    uint8_t c;
    int pen;
    // The screen row on which glyph row number ascent lands. With ascent 4 and baseline 54, glyph
    // rows 0 to 4 cover screen rows 50 to 54.
    int baseline;
};

using Image = std::vector<uint8_t>;

// The surface drawing the glyphs gives over the background, seen through
// window, by the test's own reading of the glyph definitions.
Image Render(const FontDef& def, const std::vector<Placed>& placed, const Rect& window) {
    // Starts from a full background and paints glyphs in list order with a single ink value, so
    // overlapping glyphs give the same image in whichever order they are drawn.
    Image image(kScreenWidth * kScreenHeight, kBackground);
    for (const Placed& p : placed) {
        const GlyphDef& g = def.Glyph(p.c);
        for (int row = 0; row < static_cast<int>(g.rows.size()); ++row) {
            for (int x = 0; x < g.Width(); ++x) {
                if (g.rows[row][x] != '#') continue;
                const int px = p.pen + g.left + x;
                const int py = p.baseline - def.ascent + row;
                // The right and bottom edges of a Rect are exclusive. The window must lie within
                // the screen, since this test is also what keeps the index below inside the image.
                if (px < window.x0 || px >= window.x1 || py < window.y0 || py >= window.y1)
                    continue;
                image[static_cast<size_t>(py * kScreenWidth + px)] = kInk;
            }
        }
    }
    return image;
}

// The box around every pixel that is not background; empty when none is.
Rect InkBox(const uint8_t* pixels) {
    // Starts inside out, with the low edges at the maximum and the high edges at 0, so the box
    // still has x0 >= x1 if no pixel was found. The + 1 below turns the last inked pixel into an
    // exclusive edge.
    int x0 = kScreenWidth, y0 = kScreenHeight, x1 = 0, y1 = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (pixels[y * kScreenWidth + x] == kBackground) continue;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x + 1);
            y1 = std::max(y1, y + 1);
        }
    }
    if (x0 >= x1) return Rect{};
    return Rect{static_cast<int16_t>(x0), static_cast<int16_t>(y0), static_cast<int16_t>(x1),
                static_cast<int16_t>(y1)};
}

// An empty inner rectangle counts as inside whatever its coordinates are, so text that leaves no
// ink passes.
bool Inside(const Rect& inner, const Rect& outer) {
    return IsRectEmpty(inner) || (inner.x0 >= outer.x0 && inner.y0 >= outer.y0 &&
                                  inner.x1 <= outer.x1 && inner.y1 <= outer.y1);
}

std::string Show(const Rect& r) {
    return "{" + std::to_string(r.x0) + ", " + std::to_string(r.y0) + ", " + std::to_string(r.x1) +
           ", " + std::to_string(r.y1) + "}";
}

// The colour is fixed to kInk because Render paints in that value. The item keeps the text pointer
// without a copy, so the string must outlive it; the callers pass literals.
TextItem Item(int x, int y, int32_t width, uint8_t style, const char* text) {
    return TextItem{static_cast<int16_t>(x), static_cast<int16_t>(y), width, kInk, style, text};
}

constexpr Rect kScreen{0, 0, kScreenWidth, kScreenHeight};

// Font i has line height 6 + i, except font 2 (the tall one, style 4).
class FontTest : public ::testing::Test {
  protected:
    // Points both surfaces at memory the test can read, then fills the font slots. The compose
    // vector gets its size before its address is taken and is not resized later, since that would
    // leave the draw buffer with a dangling pointer.
    void SetUp() override {
        saved_screen_ = *GetDrawBuffer(kScreenSurface);
        saved_compose_ = *GetDrawBuffer(kComposeSurface);
        compose_.assign(kScreenWidth * kScreenHeight, kBackground);
        *GetDrawBuffer(kComposeSurface) =
            DrawBuffer{compose_.data(), kScreen, kScreenHeight, kScreenWidth, kScreenWidth};
        *GetDrawBuffer(kScreenSurface) = DrawBuffer{platform::FrameBuffer(), kScreen, kScreenHeight,
                                                    kScreenWidth, platform::kFramePitch};
        for (int i = 0; i < kFontCount; ++i) {
            // The bytes live for one turn of the loop, which is enough because InstallFont copies
            // them. The line height 6 + i differs between the body fonts, so a wrong slot shows up
            // in the height.
            const Bytes data = FontData(i == 2 ? TallFont() : BodyFont(6 + i));
            ASSERT_TRUE(InstallFont(i, data.data(), data.size()));
        }
    }
    // The draw buffers are global, and compose_ is freed with the fixture, so the old buffers must
    // be put back before another test draws.
    void TearDown() override {
        FontShutdown();
        *GetDrawBuffer(kScreenSurface) = saved_screen_;
        *GetDrawBuffer(kComposeSurface) = saved_compose_;
    }

    void Clear() { std::fill(compose_.begin(), compose_.end(), kBackground); }
    // Surface 2 holds exactly the expected image; names the first difference.
    void ExpectCompose(const Image& expected) {
        // Stops at the first difference, so a shifted glyph gives one message rather than one per
        // pixel. The int{} makes the byte print as a number instead of a character.
        for (size_t i = 0; i < expected.size(); ++i) {
            if (compose_[i] != expected[i]) {
                ADD_FAILURE() << "pixel (" << i % kScreenWidth << ", " << i / kScreenWidth
                              << ") is " << int{compose_[i]} << ", expected " << int{expected[i]};
                return;
            }
        }
    }

    DrawBuffer saved_screen_;
    DrawBuffer saved_compose_;
    Image compose_;
};

TEST(FontFormat, GlyphBitReadsTheHighBitFirst) {
    // Two rows of two bytes. 0x80 is column 0 and the 0x01 in the next byte is column 15 of row 0;
    // the 0x40 in byte 3 is column 8 + 1 = 9 of row 1.
    const uint8_t bitmap[] = {0x80, 0x01, 0x00, 0x40};
    EXPECT_EQ(GlyphBit(bitmap, 2, 0, 0), 1);
    EXPECT_EQ(GlyphBit(bitmap, 2, 1, 0), 0);
    EXPECT_EQ(GlyphBit(bitmap, 2, 15, 0), 1);
    EXPECT_EQ(GlyphBit(bitmap, 2, 9, 1), 1);
    EXPECT_EQ(GlyphBit(bitmap, 2, 8, 1), 0);
}

TEST(FontFormat, ParseDecodesTheHeaderAndTables) {
    const FontDef def = BodyFont(7);
    const Bytes data = FontData(def);
    Font font;
    ASSERT_TRUE(ParseFont(data.data(), data.size(), &font, nullptr));
    EXPECT_EQ(font.height, 5);
    EXPECT_EQ(font.ascent, 4);
    EXPECT_EQ(font.line_height, 7);
    EXPECT_EQ(font.advance[kAccent], 5);
    EXPECT_EQ(font.left['j'], -1);
    EXPECT_EQ(font.start['b'] - font.start['a'], 3);
    // The parsed font points into the caller's bytes rather than owning a copy, so it is usable
    // just as long as that data is.
    EXPECT_EQ(font.bitmap, data.data() + kFontBitmapOffset);
}

// Every kind of inconsistent font data is refused, never read past its end.
TEST(FontFormat, ParseRefusesBadData) {
    const Bytes good = FontData(BodyFont(6));
    struct Case {
        const char* name;
        Bytes data;
    };
    // Each entry breaks one thing in otherwise good data. 1034 bytes is one short of the header;
    // 200 rows of 12 bytes ask for 2400 where 60 exist; start['b'] = 0x7FFF lies beyond
    // start['c']; and an end column of 65535 exceeds the 96 columns a 12-byte row can hold.
    std::vector<Case> cases;
    cases.push_back({"shorter than the header", Bytes(good.begin(), good.begin() + 1034)});
    cases.push_back({"bitmap cut short", Bytes(good.begin(), good.end() - 1)});
    Bytes tall = good;
    tall[kFontHeightOffset] = 200;
    cases.push_back({"height past the data", tall});
    Bytes backwards = good;
    backwards[kFontStartOffset + 2 * 'b'] = 0xFF;
    backwards[kFontStartOffset + 2 * 'b' + 1] = 0x7F;
    cases.push_back({"columns go backwards", backwards});
    Bytes wide = good;
    wide[kFontStartOffset + 2 * 256] = 0xFF;
    wide[kFontStartOffset + 2 * 256 + 1] = 0xFF;
    cases.push_back({"glyphs past the bitmap rows", wide});
    Bytes no_line = good;
    no_line[kFontLineHeightOffset] = 0;
    cases.push_back({"line height 0", no_line});
    for (const Case& c : cases) {
        Font font;
        const char* error = nullptr;
        EXPECT_FALSE(ParseFont(c.data.data(), c.data.size(), &font, &error)) << c.name;
        EXPECT_NE(error, nullptr) << c.name;
        EXPECT_FALSE(InstallFont(0, c.data.data(), c.data.size())) << c.name;
    }
}

TEST_F(FontTest, InstallingBadDataKeepsTheFontThatWasThere) {
    // Compares pointers, which shows that the slot still holds the same font and not an equal one
    // loaded anew.
    const Font* before = GetFont(3);
    const Bytes bad(100, 0);
    EXPECT_FALSE(InstallFont(3, bad.data(), bad.size()));
    EXPECT_EQ(GetFont(3), before);
    EXPECT_FALSE(InstallFont(11, bad.data(), bad.size()));
    EXPECT_EQ(GetFont(11), nullptr);
}

TEST_F(FontTest, StylesSelectTheirFonts) {
    struct Case {
        int style;
        int font;
        uint32_t anomalies;
    };
    // Bold moves a style to the neighbouring font: 3 gives font 0 and 131 = 3 + 0x80 gives font 1.
    // 0x9C is 0x84 plus both alignment bits, so it selects font 3 as 132 does. The last two rows
    // of styles are outside the table and must raise the count by two while still giving a font,
    // as 0x05 does with font 2.
    const Case cases[] = {
        {3, 0, 0},    {131, 1, 0},  {4, 2, 0},    {132, 3, 0},   {6, 4, 0},
        {7, 5, 0},    {38, 6, 0},   {166, 7, 0},  {66, 8, 0},    {194, 9, 0},
        {97, 10, 0},  {0x0B, 0, 0}, {0x1B, 0, 0}, {0x9C, 3, 0},  // alignment bits ignored
        {0x05, 2, 2}, {0x00, 0, 2}, {0x81, 1, 2}, {0x85, 3, 2},  {0x86, 4, 2},
        {0x87, 5, 2}, {0x21, 6, 2}, {0x41, 8, 2}, {0xE1, 10, 2}, {0xFF, 10, 2},
    };
    for (const Case& c : cases) {
        // The counter runs on across tests, so the expected number is compared with the increase
        // from here.
        const uint32_t before = AnomalyCount;
        EXPECT_EQ(SelectFont(static_cast<uint8_t>(c.style)), GetFont(c.font)) << c.style;
        EXPECT_EQ(CurrentFont(), GetFont(c.font)) << c.style;
        EXPECT_EQ(AnomalyCount - before, c.anomalies) << c.style;
    }
}

TEST_F(FontTest, GetFontHeightIsTheLineHeightAndSelects) {
    EXPECT_EQ(GetFontHeight(97), 16);
    EXPECT_EQ(CurrentFont(), GetFont(10));
    EXPECT_EQ(GetFontHeight(3), 6);
    EXPECT_EQ(GetFontHeight(4), 5);
}

TEST_F(FontTest, FindLineBreak) {
    // FindLineBreak takes no style and measures with the current font, so one must be selected
    // first.
    SelectFont(3);
    struct Case {
        const char* text;
        int32_t width;
        int expected;  // index of the next line's start, -1 for none
    };
    // "ab cd" is 4 + 4 + 3 + 4 + 4 = 19 wide, so 19 fits and returns null. At width 15 the 'd'
    // overflows and the break goes back to just after the blank, index 3. "abcdef" at width 9 has
    // no blank to go back to: two letters take 8, and the third would make 12.
    const Case cases[] = {
        {"ab cd", 15, 3},       // after the last blank
        {"ab cd", 19, -1},      // exactly fits
        {"abc\ndef", 1000, 4},  // after the newline
        {"abcdef", 9, 2},       // a word longer than the width is cut
        {"abc", 3, 0},          // not even one character fits
        {"abc d", 13, 4},       // the blank that overflows still ends the line
        {"", 0, -1},
        // Accented letters are letters, not blanks: the word is cut.
        {"\x8E\x8E\x8E", 12, 2},
        {"a \x8E\x8E\x8E", 16, 2},
    };
    for (const Case& c : cases) {
        const char* end = FindLineBreak(c.text, c.width);
        EXPECT_EQ(end == nullptr ? -1 : static_cast<int>(end - c.text), c.expected)
            << '"' << c.text << "\" width " << c.width;
    }
}

// Line breaking, alignment and justification: every glyph lands where the
// layout rules put it, and the text Rect is what the block covers.
TEST_F(FontTest, LayoutPlacesEveryGlyph) {
    const FontDef body = BodyFont(6);
    // The first baseline is y plus the ascent, 50 + 4, and later ones follow at the line height of
    // 6.
    constexpr int x = 100, y = 50, b1 = 54, b2 = 60, b3 = 66;  // baselines of lines 1..3
    struct Case {
        const char* name;
        const char* text;
        int32_t width;
        uint8_t style;
        std::vector<Placed> placed;
        Rect rect;
    };
    // Centring halves the slack and rounds down: (21 - 8) / 2 = 6. Justifying shares it among the
    // blanks, larger parts first: "a b c" is 18 wide, so width 25 leaves 7, split 4 and 3, which
    // puts 'b' at 4 + 3 + 4 = 11 and 'c' at 11 + 4 + 3 + 3 = 21. A line ended by a newline is
    // justified too, but the last line is not. A trailing newline adds no height.
    const Case cases[] = {
        {"break after the blank",
         "ab cd",
         15,
         3,
         {{'a', x, b1}, {'b', x + 4, b1}, {'c', x, b2}, {'d', x + 4, b2}},
         {x, y, x + 8, y + 12}},
        {"newline",
         "abc\ndef",
         1000,
         3,
         {{'a', x, b1},
          {'b', x + 4, b1},
          {'c', x + 8, b1},
          {'d', x, b2},
          {'e', x + 4, b2},
          {'f', x + 8, b2}},
         {x, y, x + 12, y + 12}},
        {"trailing newline",
         "abc\n",
         1000,
         3,
         {{'a', x, b1}, {'b', x + 4, b1}, {'c', x + 8, b1}},
         {x, y, x + 12, y + 6}},
        {"word cut",
         "abcdef",
         9,
         3,
         {{'a', x, b1},
          {'b', x + 4, b1},
          {'c', x, b2},
          {'d', x + 4, b2},
          {'e', x, b3},
          {'f', x + 4, b3}},
         {x, y, x + 8, y + 18}},
        {"centred",
         "ab",
         21,
         0x0B,
         {{'a', x + 6, b1}, {'b', x + 10, b1}},
         {x + 6, y, x + 14, y + 6}},
        // The blank before the break does not count in the width.
        {"centred lines",
         "ab cd",
         15,
         0x0B,
         {{'a', x + 3, b1}, {'b', x + 7, b1}, {'c', x + 3, b2}, {'d', x + 7, b2}},
         {x + 3, y, x + 11, y + 12}},
        {"right",
         "ab",
         21,
         0x13,
         {{'a', x + 13, b1}, {'b', x + 17, b1}},
         {x + 13, y, x + 21, y + 6}},
        {"justified 5 and 5",
         "a b c\nd",
         28,
         0x1B,
         {{'a', x, b1}, {'b', x + 12, b1}, {'c', x + 24, b1}, {'d', x, b2}},
         {x, y, x + 28, y + 12}},
        {"justified 4 and 3",
         "a b c\nd",
         25,
         0x1B,
         {{'a', x, b1}, {'b', x + 11, b1}, {'c', x + 21, b1}, {'d', x, b2}},
         {x, y, x + 25, y + 12}},
        {"last justified line flush left",
         "a b c",
         28,
         0x1B,
         {{'a', x, b1}, {'b', x + 7, b1}, {'c', x + 14, b1}},
         {x, y, x + 18, y + 6}},
        {"accented letters",
         "a\x8E"
         "b",
         1000,
         3,
         {{'a', x, b1}, {kAccent, x + 4, b1}, {'b', x + 9, b1}},
         {x, y, x + 13, y + 6}},
        {"accented word cut",
         "\x8E\x8E\x8E",
         12,
         3,
         {{kAccent, x, b1}, {kAccent, x + 5, b1}, {kAccent, x, b2}},
         {x, y, x + 10, y + 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        const TextItem item = Item(x, y, c.width, c.style, c.text);
        // Copied because the function returns the address of the global TextRect, which the next
        // layout overwrites.
        const Rect measured = *MeasureTextItem(&item);
        EXPECT_EQ(measured, c.rect) << Show(measured);
        EXPECT_EQ(InkBox(compose_.data()), Rect{}) << "measuring drew";
        EXPECT_EQ(DrawTextItem(kComposeSurface, &item, nullptr), 0);
        ExpectCompose(Render(body, c.placed, kScreen));
        // Equal to the measured block because these blocks lie wholly on the screen and no clip is
        // given.
        EXPECT_EQ(LastDrawRect, c.rect) << Show(LastDrawRect);
    }
}

// A glyph reaching left of its pen at the start of a line, or below the last
// line, is clipped to the block that was measured.
TEST_F(FontTest, GlyphsOutsideTheBlockAreClipped) {
    {
        Clear();
        // The advances add up to 3 + 4 + 4 = 11, so the block spans 100 to 111. The 'j' starts one
        // column left of its pen, at 99, and loses that column.
        const TextItem item = Item(100, 50, 1000, 3, "jab");
        const Rect measured = *MeasureTextItem(&item);
        EXPECT_EQ(measured, (Rect{100, 50, 111, 56}));
        DrawTextItem(kComposeSurface, &item, nullptr);
        ExpectCompose(
            Render(BodyFont(6), {{'j', 100, 54}, {'a', 103, 54}, {'b', 107, 54}}, measured));
        // This is the bottom left corner of the 'j', which Pattern inks, so the pixel would be set
        // if the clip were missing.
        EXPECT_EQ(compose_[54 * kScreenWidth + 99], kBackground);
    }
    {
        Clear();
        // Two lines of 5 make the block end at row 60, while the 9-row glyphs of the second line
        // run from 55 to 63. Their last 4 rows are cut, but the first line may reach into the
        // second.
        const TextItem item = Item(100, 50, 1000, 4, "ab\ncd");
        const Rect measured = *MeasureTextItem(&item);
        EXPECT_EQ(measured, (Rect{100, 50, 108, 60}));
        DrawTextItem(kComposeSurface, &item, nullptr);
        ExpectCompose(Render(TallFont(),
                             {{'a', 100, 56}, {'b', 104, 56}, {'c', 100, 61}, {'d', 104, 61}},
                             measured));
    }
}

// Whatever the font, style and position, measuring covers every pixel that
// drawing inks, and LastDrawRect is the measured block on the screen.
TEST_F(FontTest, MeasureCoversEveryInkedPixel) {
    // Mixes overhanging glyphs with the four alignments, blank lines, positions across the screen
    // edges and a wrap width of 0. Literals are split after \x8E where an 'f' follows, because a
    // hex escape would swallow that letter as another digit.
    const std::vector<TextItem> items = {
        Item(100, 50, 1000, 3, "jaj fj"),
        Item(100, 50, 13, 3, "fff jjj f j fj"),
        Item(100, 50, 30, 0x0B, "jf ab\nW jW\n\nfj"),
        Item(100, 50, 31, 0x1B, "j f ja fj aj\nf"),
        Item(100, 50, 17, 0x13,
             "af jf \x8E"
             "f j"),
        Item(100, 50, 40, 4, "abc def\nghi"),
        Item(0, 0, 40, 0x0C, "jab\njab"),
        Item(630, 470, 40, 3, "jfW f"),
        Item(-5, 476, 40, 4, "jfab cd"),
        Item(300, 200, 0, 3, "W"),
        Item(300, 200, 1000, 0x83, "\x8E \x8E\x8E j\n\n"),
    };
    for (const TextItem& item : items) {
        SCOPED_TRACE(std::string(item.text) + " at " + std::to_string(item.x) + ", " +
                     std::to_string(item.y));
        Clear();
        const Rect measured = *MeasureTextItem(&item);
        DrawTextItem(kComposeSurface, &item, nullptr);
        const Rect ink = InkBox(compose_.data());
        EXPECT_TRUE(Inside(ink, measured)) << Show(ink) << " not in " << Show(measured);
        const Rect on_screen = IntersectRect(measured, kScreen);
        // Tests emptiness rather than equality here, since empty rectangles can have different
        // coordinates.
        if (IsRectEmpty(on_screen)) {
            EXPECT_TRUE(IsRectEmpty(LastDrawRect)) << Show(LastDrawRect);
        } else {
            EXPECT_EQ(LastDrawRect, on_screen) << Show(LastDrawRect);
        }
    }
}

TEST_F(FontTest, DrawTextItemClipsToScreenAndClip) {
    const FontDef body = BodyFont(6);
    {
        SCOPED_TRACE("off the screen");
        Clear();
        // Set to something non-empty beforehand, so the test fails if a draw that hits nothing
        // leaves the old rectangle in place.
        LastDrawRect = Rect{1, 1, 2, 2};
        const TextItem item = Item(-200, 50, 1000, 3, "ab");
        EXPECT_EQ(DrawTextItem(kComposeSurface, &item, nullptr), 0);
        EXPECT_EQ(InkBox(compose_.data()), Rect{});
        EXPECT_TRUE(IsRectEmpty(LastDrawRect));
    }
    {
        SCOPED_TRACE("half off the screen");
        Clear();
        // The block spans -2 to 6, so what remains on the screen is 0 to 6.
        const TextItem item = Item(-2, 50, 1000, 3, "ab");
        DrawTextItem(kComposeSurface, &item, nullptr);
        ExpectCompose(Render(body, {{'a', -2, 54}, {'b', 2, 54}}, kScreen));
        EXPECT_EQ(LastDrawRect, (Rect{0, 50, 6, 56}));
    }
    {
        SCOPED_TRACE("with a clip");
        Clear();
        const Rect clip{102, 0, 106, 480};
        const TextItem item = Item(100, 50, 1000, 3, "ab");
        DrawTextItem(kComposeSurface, &item, &clip);
        ExpectCompose(Render(body, {{'a', 100, 54}, {'b', 104, 54}}, clip));
        EXPECT_EQ(LastDrawRect, (Rect{102, 50, 106, 56}));
    }
    {
        SCOPED_TRACE("clip beside the text");
        Clear();
        const Rect clip{300, 0, 310, 480};
        const TextItem item = Item(100, 50, 1000, 3, "ab");
        DrawTextItem(kComposeSurface, &item, &clip);
        EXPECT_EQ(InkBox(compose_.data()), Rect{});
        EXPECT_TRUE(IsRectEmpty(LastDrawRect));
    }
}

TEST_F(FontTest, ScreenSurfaceGetsTheSamePixels) {
    const TextItem item = Item(30, 40, 20, 0x0B, "jab fW\ncd");
    DrawTextItem(kComposeSurface, &item, nullptr);
    // Saved as a copy because the second draw replaces LastDrawRect.
    const Rect on_compose = LastDrawRect;
    uint8_t* frame = platform::FrameBuffer();
    // Treats the frame as one run of kScreenWidth-byte rows, as the comparison at the end does.
    // Both need a frame pitch equal to the screen width.
    std::fill(frame, frame + kScreenWidth * kScreenHeight, kBackground);
    DrawTextItem(kScreenSurface, &item, nullptr);
    EXPECT_EQ(LastDrawRect, on_compose);
    EXPECT_TRUE(std::equal(compose_.begin(), compose_.end(), frame));
}

TEST_F(FontTest, LineWhereNothingFitsEndsTheLayout) {
    {
        Clear();
        const uint32_t before = AnomalyCount;
        // The 'a' takes 4 of 5 and the 'W' moves to the second line, where its advance of 8 does
        // not fit either. The layout stops there with one anomaly, yet the started line still
        // counts in the height: 50 + 2 * 6 = 62.
        const TextItem item = Item(100, 50, 5, 3, "aW");
        const Rect measured = *MeasureTextItem(&item);
        EXPECT_EQ(AnomalyCount - before, 1u);
        EXPECT_EQ(measured, (Rect{100, 50, 104, 62}));
        DrawTextItem(kComposeSurface, &item, nullptr);
        ExpectCompose(Render(BodyFont(6), {{'a', 100, 54}}, kScreen));
    }
    {
        Clear();
        const uint32_t before = AnomalyCount;
        const TextItem item = Item(100, 50, 5, 3, "W");
        EXPECT_TRUE(IsRectEmpty(*MeasureTextItem(&item)));
        EXPECT_EQ(DrawTextItem(kComposeSurface, &item, nullptr), 0);
        // Measuring and drawing both lay out the text, so the count may rise more than once.
        EXPECT_GE(AnomalyCount - before, 1u);
        EXPECT_EQ(InkBox(compose_.data()), Rect{});
    }
}

TEST_F(FontTest, EmptyTextCoversNothing) {
    const TextItem item = Item(100, 50, 100, 3, "");
    EXPECT_TRUE(IsRectEmpty(*MeasureTextItem(&item)));
    EXPECT_EQ(DrawTextItem(kComposeSurface, &item, nullptr), 0);
    EXPECT_EQ(InkBox(compose_.data()), Rect{});
}

// Drawing straight into a surface never writes outside it, whatever the
// glyph's offsets and height.
TEST_F(FontTest, GlyphsAtTheSurfaceEdgesStayInside) {
    constexpr int kWidth = 16, kHeight = 8, kMargin = 64;
    // The small surface sits between two margins filled with background. A write up to four rows
    // before or after it lands in the vector, where the loop below finds it, instead of in foreign
    // memory.
    Image memory(kMargin + kWidth * kHeight + kMargin, kBackground);
    *GetDrawBuffer(kComposeSurface) =
        DrawBuffer{memory.data() + kMargin, {0, 0, kWidth, kHeight}, kHeight, kWidth, kWidth};
    const TextItem items[] = {
        Item(0, 0, 1000, 3, "jj"),      // left of column 0
        Item(10, 0, 1000, 3, "fWf"),    // past the right edge
        Item(0, 3, 1000, 4, "abc"),     // below the last row
        Item(-40, -40, 1000, 4, "ab"),  // wholly outside
    };
    for (const TextItem& item : items) {
        // Calls LayoutText directly, because DrawTextItem would first clip to the screen. With a
        // null clip, the bounds of the surface are what must hold the glyphs back.
        LayoutText(kComposeSurface, &item, 1, nullptr);
        DrawGlyph(kComposeSurface, 'W', -3, 2, kInk, nullptr);
    }
    for (int i = 0; i < kMargin; ++i) {
        EXPECT_EQ(memory[static_cast<size_t>(i)], kBackground) << "before, " << i;
        EXPECT_EQ(memory[memory.size() - 1 - static_cast<size_t>(i)], kBackground)
            << "after, " << i;
    }
    // The parts inside were drawn: 'j' at column 0 and the tall glyphs' top.
    EXPECT_NE(std::count(memory.begin(), memory.end(), kInk), 0);
}

TEST_F(FontTest, DrawGlyphReturnsTheAdvance) {
    SelectFont(3);
    EXPECT_EQ(DrawGlyph(kComposeSurface, kAccent, 10, 10, kInk, nullptr), 5);
    EXPECT_EQ(DrawGlyph(kComposeSurface, 'j', 20, 10, kInk, nullptr), 3);
    const Rect clip{0, 0, 5, 5};
    // A glyph that misses the clip returns 0 and not its advance of 4, so the result cannot serve
    // as the pen step when a clip is in use.
    EXPECT_EQ(DrawGlyph(kComposeSurface, 'a', 200, 200, kInk, &clip), 0);  // misses the clip
    ExpectCompose(Render(BodyFont(6), {{kAccent, 10, 10}, {'j', 20, 10}}, kScreen));
}

TEST_F(FontTest, WithoutFontsNothingIsDrawn) {
    // The fixture's TearDown calls this again, which also exercises releasing fonts that are
    // already gone.
    FontShutdown();
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(SelectFont(3), nullptr);
    EXPECT_EQ(GetFontHeight(3), 0);
    const TextItem item = Item(100, 50, 100, 3, "ab");
    EXPECT_TRUE(IsRectEmpty(*MeasureTextItem(&item)));
    EXPECT_EQ(DrawTextItem(kComposeSurface, &item, nullptr), 0);
    EXPECT_EQ(DrawGlyph(kComposeSurface, 'a', 10, 10, kInk, nullptr), 0);
    // Without a font the answer is the same null as for text that fits, so a caller cannot tell
    // the two apart from the result.
    EXPECT_EQ(FindLineBreak("ab", 100), nullptr);
    EXPECT_GT(AnomalyCount, before);
    EXPECT_EQ(InkBox(compose_.data()), Rect{});
}

TEST(FontStub, CountsOneAnomaly) {
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(FontAnomalyStub(), 0);
    EXPECT_EQ(AnomalyCount - before, 1u);
}

// The "Font" row reads "fntA.fnt" .. "fntK.fnt" through the data library.
class FontFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // In this style the death test's child process runs the test program afresh up to the
        // statement, so this SetUp runs in the child as well.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        dir_.emplace("vantor_fonts_");
        // Copied into a string before unsetenv, since the pointer from getenv may not stay valid
        // once the environment changes.
        if (const char* old = std::getenv("V6DATA")) old_v6data_ = old;
        unsetenv("V6DATA");
        old_program_path_ = ProgramPath;
        ProgramPath = "/nonexistent-vantor-dir/vantor";
        SetCdDataPath("");
        for (int i = 0; i < kFontCount; ++i)
            Write(i, FontFile(FontData(BodyFont(6 + i))));
    }
    // Fonts and the data library are shut down while the directory still exists. V6DATA is set
    // again just when it had a value before; otherwise it stays unset.
    void TearDown() override {
        FontShutdown();
        DataLibraryShutdown();
        ProgramPath = old_program_path_;
        if (old_v6data_) setenv("V6DATA", old_v6data_->c_str(), 1);
        dir_.reset();
    }
    static std::string Name(int i) { return std::string("fnt") + char('A' + i) + ".fnt"; }
    static void Write(int i, const Bytes& bytes) {
        // Truncates, so a shorter file leaves no tail of the one it replaces. The stream closes on
        // return, so the bytes are written before FontInit reads them.
        std::ofstream out(Name(i), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    std::optional<TestDirectory> dir_;
    std::optional<std::string> old_v6data_;
    const char* old_program_path_ = nullptr;
};

TEST_F(FontFileTest, LoadsAllElevenFonts) {
    ASSERT_EQ(FontInit(), 0);
    for (int i = 0; i < kFontCount; ++i) {
        ASSERT_NE(GetFont(i), nullptr) << i;
        // The line height identifies the file, so this shows that each file went into its own
        // slot: fntA gives 6 and fntK gives 16.
        EXPECT_EQ(GetFont(i)->line_height, 6 + i) << i;
    }
    EXPECT_EQ(GetFontHeight(97), 16);
    EXPECT_EQ(FontShutdown(), 0);
    EXPECT_EQ(GetFont(0), nullptr);
    EXPECT_EQ(CurrentFont(), nullptr);
    // Loading again after a shutdown gives the same fonts.
    ASSERT_EQ(FontInit(), 0);
    EXPECT_EQ(GetFont(10)->line_height, 16);
}

TEST_F(FontFileTest, ABadFontFailsTheRow) {
    const Bytes good = FontData(BodyFont(6));
    Bytes backwards = good;
    // Changes just the high byte of start['c'], turning 13 into 0x7F0D = 32525, far beyond
    // start['d'] at 16.
    backwards[kFontStartOffset + 2 * 'c' + 1] = 0x7F;
    Bytes long_length = FontFile(good);
    long_length[0] = 0xFF;
    long_length[1] = 0xFF;  // more than the file holds
    // The others are a length word of 65535 over 1095 bytes, a correct length over data that ends
    // inside the header, a file with half a length word and an empty file.
    const std::vector<Bytes> bad_files = {
        FontFile(backwards), long_length, FontFile(Bytes(good.begin(), good.begin() + 600)),
        Bytes{0x07},         Bytes{},
    };
    for (const Bytes& file : bad_files) {
        // Spoils a font in the middle while the other ten stay valid, so the loop below shows that
        // good fonts are released along with the bad one.
        Write(6, file);
        EXPECT_EQ(FontInit(), 1) << file.size();
        for (int i = 0; i < kFontCount; ++i)
            EXPECT_EQ(GetFont(i), nullptr) << i;
    }
}

TEST_F(FontFileTest, AMissingFontIsFatal) {
    fs::remove(Name(9));
    // Runs in a child process, because the missing file ends the program instead of making
    // FontInit return. A normal return would fail the test.
    EXPECT_EXIT(FontInit(), ::testing::ExitedWithCode(FatalExitStatus(300)), "");
}

}  // namespace
}  // namespace vantor
