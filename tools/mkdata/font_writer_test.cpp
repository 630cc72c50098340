/*
 * Checks the font encoder, the table of font styles, the rasteriser and the smooth text renderer.
 * A two-letter font small enough to work out on paper pins down the byte layout, and spoiled
 * copies of it must be refused with a message. The installed faces are then rasterised once for a
 * whole suite, whose tests read the finished file bytes back through a small view and so cover
 * rasterising and encoding together. That suite and the title test need the faces in
 * DefaultFontDir(); the missing-face test uses a path of its own.
 */
#include "mkdata/font_writer.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "mkdata/art_set.hpp"
#include "mkdata/art_test_support.hpp"
#include "mkdata/code_page.hpp"

namespace vantor::mkdata {
namespace {

// Two glyphs: 'A' 3 columns (ink 1 0 1 / 0 1 0), 'B' one column of ink.
BitmapFont TinyFont() {
    // The other 253 codes keep the default glyph, with no advance and no columns. The strip is
    // thus 3 + 1 = 4 columns wide, which fits one byte per row.
    BitmapFont font;
    font.height = 2;
    font.ascent = 1;
    font.line_height = 3;
    font.glyphs['A'] = Glyph{4, -1, 3, {1, 0, 1, 0, 1, 0}};
    font.glyphs['B'] = Glyph{2, 0, 1, {1, 1}};
    font.glyphs[' '] = Glyph{3, 0, 0, {}};
    return font;
}

TEST(FontWriter, HandEncodedFont) {
    Diagnostics diagnostics;
    const std::optional<std::vector<uint8_t>> file =
        EncodeFontFile(TinyFont(), "fntT.fnt", diagnostics);
    ASSERT_TRUE(file.has_value());
    const std::vector<uint8_t>& f = *file;
    // u16 length, then the data: 1035 header bytes and 2 rows of 1 byte.
    ASSERT_EQ(f.size(), 2u + 1037);
    EXPECT_EQ(LittleU16At(f, 0), 1037);
    // Dropping the length word makes indexes into data equal the offsets of the layout table.
    const std::vector<uint8_t> data(f.begin() + 2, f.end());
    EXPECT_EQ(LittleU32At(data, 0), 0u);
    EXPECT_EQ(LittleU16At(data, 4), 1);  // stride
    EXPECT_EQ(data[6], 2);               // height
    EXPECT_EQ(data[7], 1);               // ascent
    EXPECT_EQ(data[8], 3);               // line height
    EXPECT_EQ(data[9 + 'A'], 4);
    EXPECT_EQ(data[9 + 'B'], 2);
    EXPECT_EQ(data[9 + ' '], 3);
    EXPECT_EQ(data[9 + 'C'], 0);
    EXPECT_EQ(data[265 + 'A'], 0xFF);  // -1
    EXPECT_EQ(data[265 + 'B'], 0);
    // Strip columns: codes below 'A' start at 0, 'A' spans 0..2, 'B' 3.
    EXPECT_EQ(LittleU16At(data, 521 + 2 * 'A'), 0);
    EXPECT_EQ(LittleU16At(data, 521 + 2 * 'B'), 3);
    EXPECT_EQ(LittleU16At(data, 521 + 2 * 'C'), 4);
    // The 257th entry closes code 255, so it holds the total number of strip columns.
    EXPECT_EQ(LittleU16At(data, 521 + 2 * 256), 4);
    // Row 0: A's 1 0 1 and B's 1 -> 1011 0000; row 1: 0 1 0 and 1.
    EXPECT_EQ(data[1035], 0xB0);
    EXPECT_EQ(data[1036], 0x50);
}

TEST(FontWriter, RefusesValuesOutsideTheirFields) {
    // A height of 0 also leaves the ascent and the ink sizes out of step, but the message about
    // the height must be among those reported.
    const struct {
        void (*spoil)(BitmapFont&);
        const char* message;
    } cases[] = {
        {[](BitmapFont& f) { f.glyphs['A'].advance = 256; }, "advance of code 65 out of 0 .. 255"},
        {[](BitmapFont& f) { f.glyphs['B'].left = 128; }, "left offset of code 66 out of"},
        {[](BitmapFont& f) { f.glyphs['B'].ink.pop_back(); },
         "glyph of code 66 is not width x height"},
        {[](BitmapFont& f) { f.ascent = 3; }, "ascent out of 0 .. height"},
        {[](BitmapFont& f) { f.height = 0; }, "glyph height out of 1 .. 255"},
        {[](BitmapFont& f) {
             // 256 glyphs of 9 columns make 2,304 columns, a stride of 288 bytes; 250 rows of that
             // are 72,000 bytes, over the limit even before the header. The height still fits its
             // byte and the ink sizes match, so just the total is out of range.
             f.height = 250;
             for (Glyph& g : f.glyphs) {
                 g.width = 9;
                 g.ink.assign(9 * 250, 0);
             }
         },
         "font data larger than 65,535 bytes"},
    };
    for (const auto& c : cases) {
        // A fresh font for each case keeps one spoiled value from hiding the next.
        BitmapFont font = TinyFont();
        c.spoil(font);
        Diagnostics diagnostics;
        EXPECT_FALSE(EncodeFontFile(font, "fntT.fnt", diagnostics).has_value()) << c.message;
        EXPECT_TRUE(diagnostics.Mentions(std::string("fntT.fnt: ") + c.message)) << c.message;
    }
}

// Which font the game's style selection picks for a style byte.
int SelectedFont(int style) {
    // Bits 0x60 pick the family, 0x80 is bold and the low three bits are the size. Bits 0x18 have
    // no effect, in line with the mask 0xE7.
    const int family = style & 0x60;
    const bool bold = (style & 0x80) != 0;
    if (family == 0x20) return bold ? 7 : 6;
    if (family == 0x40) return bold ? 9 : 8;
    if (family == 0x60) return 10;
    const int size = style & 7;
    const int a = size <= 3 ? 0 : size <= 5 ? 2 : size == 6 ? 4 : 5;
    // Bold has a file of its own, the next one, just for the two smaller sizes: style 0x84 has
    // size 4, so a is 2 and the result 3, fntD.fnt. At sizes 6 and 7 bold changes nothing.
    return bold && a <= 2 ? a + 1 : a;
}

TEST(FontStyles, EachFileIsTheFontItsStyleSelects) {
    const auto& styles = FontStyles();
    // Selecting by an entry's style byte must lead back to its own index, which ties order, name
    // and style together.
    for (int i = 0; i < kFontCount; ++i) {
        EXPECT_EQ(std::string(styles[i].member), std::string("fnt") + char('A' + i) + ".fnt");
        EXPECT_EQ(SelectedFont(styles[i].style), i) << styles[i].member;
    }
    // Bold styles use a bold face, the serif family a serif one.
    for (const FontStyle& style : styles) {
        const std::string face = style.face;
        // The comparison works both ways: a plain style with a bold face fails too.
        EXPECT_EQ((style.style & 0x80) != 0, face.find("Bold") != std::string::npos) << face;
        EXPECT_EQ((style.style & 0x60) == 0x20, face.find("Serif") != std::string::npos) << face;
    }
}

// Builds the fonts once and shares them between the tests through a static pointer, so the tests
// must leave the members unchanged.
class Rasterised : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        Diagnostics diagnostics;
        members_ = new std::vector<Member>(BuildFontMembers(DefaultFontDir(), diagnostics));
        for (const std::string& message : diagnostics.Messages())
            ADD_FAILURE() << message;
    }
    static void TearDownTestSuite() {
        delete members_;
        members_ = nullptr;
    }

    struct View {
        int stride, height, ascent, line_height;
        std::vector<uint8_t> data;
        int Advance(uint8_t c) const { return data[9 + c]; }
        int Width(uint8_t c) const {
            // c + 1 is computed as an int, so code 255 reads the closing entry 256 instead of
            // wrapping to 0.
            return LittleU16At(data, 521 + 2 * (c + 1)) - LittleU16At(data, 521 + 2 * c);
        }
        // Rows (from the top) that hold ink of code c.
        std::pair<int, int> InkRows(uint8_t c) const {
            // Both stay -1 when the code has no ink.
            int first = -1;
            int last = -1;
            const int start = LittleU16At(data, 521 + 2 * c);
            for (int row = 0; row < height; ++row) {
                for (int col = start; col < start + Width(c); ++col) {
                    // The leftmost pixel is the top bit: column 10 is mask 0x20 of byte 1.
                    if (data[1035 + row * stride + col / 8] & (0x80 >> (col % 8))) {
                        if (first < 0) first = row;
                        last = row;
                    }
                }
            }
            return {first, last};
        }
    };
    static View Font(int index) {
        // Here f still starts with the length word, so the indexes are the layout offsets plus 2:
        // the stride at 4 is read from 6.
        const std::vector<uint8_t>& f = (*members_)[index].bytes;
        View view{LittleU16At(f, 6), f[8], f[9], f[10],
                  std::vector<uint8_t>(f.begin() + 2, f.end())};
        EXPECT_EQ(LittleU16At(f, 0), f.size() - 2);
        return view;
    }
    static std::vector<Member>* members_;
};

std::vector<Member>* Rasterised::members_ = nullptr;

TEST_F(Rasterised, ElevenFontsWithEveryCodeOfThePage) {
    ASSERT_EQ(members_->size(), 11u);
    for (int i = 0; i < kFontCount; ++i) {
        EXPECT_EQ((*members_)[i].name, FontStyles()[i].member);
        const View font = Font(i);
        EXPECT_GE(font.line_height, font.height);
        EXPECT_EQ(font.data.size(), 1035u + static_cast<size_t>(font.stride) * font.height);
        for (const uint8_t code : FontCodes()) {
            // int{code} prints the number; a uint8_t would be streamed as a character.
            EXPECT_GT(font.Advance(code), 0) << "font " << i << " code " << int{code};
            if (code != ' ') {
                EXPECT_GT(font.Width(code), 0) << "font " << i << " code " << int{code};
            }
        }
        EXPECT_EQ(font.Width(' '), 0);
        // Codes outside the page draw nothing and take no room.
        EXPECT_EQ(font.Advance('\n'), 0);
        EXPECT_EQ(font.Advance(0xF0), 0);
        EXPECT_EQ(font.Width(0xF0), 0);
    }
}

TEST_F(Rasterised, AccentsSitAboveTheirLetters) {
    const View font = Font(0);
    // 'E' and 'É' (game code 131) end on the same row; the accent starts
    // higher. 'ç' (141) reaches below 'c'.
    EXPECT_EQ(font.InkRows('E').second, font.InkRows(131).second);
    // Rows count downwards, so the smaller row is the higher one.
    EXPECT_LT(font.InkRows(131).first, font.InkRows('E').first);
    EXPECT_GT(font.InkRows(141).second, font.InkRows('c').second);
    EXPECT_EQ(font.Advance('E'), font.Advance(131));
}

TEST_F(Rasterised, SizesRiseWithTheStyleSize) {
    // Line heights: size 3 < size 4 < size 6 < size 7; bold text runs wider.
    EXPECT_LT(Font(0).line_height, Font(2).line_height);
    EXPECT_LT(Font(2).line_height, Font(4).line_height);
    EXPECT_LT(Font(4).line_height, Font(5).line_height);
    EXPECT_LE(Font(10).line_height, Font(0).line_height);
    // Sums the advances as a pen would move. The cast keeps codes above 127 from turning negative
    // where char is signed.
    auto width = [](const View& font, const std::string& text) {
        int sum = 0;
        for (const char c : text)
            sum += font.Advance(static_cast<uint8_t>(c));
        return sum;
    };
    EXPECT_GT(width(Font(1), "Colony"), width(Font(0), "Colony"));
    // The window texts' size: the body font's lines fit buttons 18 high.
    EXPECT_LE(Font(0).line_height + 2, 18);
}

TEST(TextCoverage, RendersTheTitle) {
    Diagnostics diagnostics;
    const std::optional<TextCoverage> title =
        RenderTextCoverage(DefaultFontDir() / kTitleFace, 40, "Vo", 3, diagnostics);
    ASSERT_TRUE(title.has_value());
    EXPECT_GT(title->width, 40);
    EXPECT_GT(title->height, 30);
    EXPECT_EQ(title->alpha.size(), static_cast<size_t>(title->width) * title->height);
    // Counts fully covered pixels, which shows that the strokes have a solid inside and not just
    // faint edges.
    int full = 0;
    for (const uint8_t a : title->alpha)
        full += a == 255;
    EXPECT_GT(full, 100);
    // The pad stays clear.
    for (int x = 0; x < title->width; ++x) {
        EXPECT_EQ(title->At(x, 0), 0);
        EXPECT_EQ(title->At(x, title->height - 1), 0);
    }
}

TEST(TextCoverage, MissingFaceIsReported) {
    Diagnostics diagnostics;
    EXPECT_FALSE(RenderTextCoverage("/nonexistent/Face.ttf", 40, "V", 0, diagnostics));
    EXPECT_TRUE(diagnostics.Mentions("/nonexistent/Face.ttf: cannot be opened as a font"));
    // A second collector keeps the first call's message from satisfying this check.
    Diagnostics fonts;
    EXPECT_TRUE(BuildFontMembers("/nonexistent", fonts).empty());
    EXPECT_TRUE(fonts.Mentions("/nonexistent/DejaVuSans.ttf: cannot be opened as a font"));
}

}  // namespace
}  // namespace vantor::mkdata
