/*
 * Turns TrueType faces into packed one-bit font files, and single lines of text into smooth
 * coverage maps. For the fonts, BuildFontMembers() walks the style table, RasteriseFont() renders
 * up to 256 glyphs and brings them to one common height, and EncodeFontFile() checks the result
 * and packs it into a strip of bits. RenderTextCoverage() is a separate path that keeps 8-bit grey
 * levels. Both rendering paths open their face through FreeTypeFace, and every failure ends as a
 * message in Diagnostics and an empty optional.
 */
#include "mkdata/font_writer.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>

#include "mkdata/byte_writer.hpp"
#include "mkdata/code_page.hpp"

namespace vantor::mkdata {

namespace {

// Closes the FreeType library and face on every path out.
class FreeTypeFace {
  public:
    FreeTypeFace() = default;
    // Copying is ruled out because two owners would release the same handles twice.
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;
    ~FreeTypeFace() {
        // The face goes first: closing the library also destroys its faces and would leave this
        // handle dangling. The null checks cover an Open() that failed part of the way.
        if (face_ != nullptr) FT_Done_Face(face_);
        if (library_ != nullptr) FT_Done_FreeType(library_);
    }

    // An empty string on success, else what went wrong.
    std::string Open(const std::filesystem::path& file, int pixel_size) {
        // Call this once per object; a second call would overwrite the handles and the first pair
        // could no longer be released.
        if (FT_Init_FreeType(&library_) != 0) return "FreeType cannot be started";
        if (FT_New_Face(library_, file.c_str(), 0, &face_) != 0) {
            return "cannot be opened as a font";
        }
        // A width of 0 tells FreeType to use the height for both.
        if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
            return "has no size " + std::to_string(pixel_size);
        }
        return {};
    }
    // The handle is borrowed and ends with this object.
    FT_Face Face() const { return face_; }

  private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

// A rendered glyph before the font's rows are known: its rows relative to
// the baseline.
struct RawGlyph {
    int advance = 0;
    int left = 0;
    int top = 0;  // rows above the baseline
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> ink;  // rows x width
};

std::string CodePointName(char32_t point) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(point));
    return text;
}

// FreeType's 26.6 fixed point to whole pixels, rounded.
int Round26Dot6(FT_Pos value) {
    // One pixel is 64 units, and adding half a pixel before the shift rounds to the nearest,
    // halves upwards: 96 (1.5) gives 128 >> 6 = 2, and -96 gives -64 >> 6 = -1.
    return static_cast<int>((value + 32) >> 6);
}

}  // namespace

// Works in three steps: check each value against the field it must fit while laying out the
// columns, set the bits, then write the fields in file order. The first bad value ends it with one
// message, so the narrowing casts further down lose nothing.
std::optional<std::vector<uint8_t>> EncodeFontFile(const BitmapFont& font, const std::string& name,
                                                   Diagnostics& diagnostics) {
    auto fail = [&](const std::string& message) {
        diagnostics.Error(name, 0, message);
        return std::nullopt;
    };
    if (font.height < 1 || font.height > 255) return fail("glyph height out of 1 .. 255");
    if (font.ascent < 0 || font.ascent > font.height) return fail("ascent out of 0 .. height");
    if (font.line_height < 1 || font.line_height > 255) return fail("line height out of 1 .. 255");

    // Glyph c occupies columns start[c] up to, but not including, start[c + 1]. The extra entry
    // 256 gives code 255 an end as well.
    std::array<uint16_t, 257> start{};
    size_t columns = 0;
    for (int c = 0; c < 256; ++c) {
        const Glyph& glyph = font.glyphs[c];
        if (glyph.advance < 0 || glyph.advance > 255) {
            return fail("advance of code " + std::to_string(c) + " out of 0 .. 255");
        }
        if (glyph.left < -128 || glyph.left > 127) {
            return fail("left offset of code " + std::to_string(c) + " out of -128 .. 127");
        }
        if (glyph.width < 0 || glyph.ink.size() != static_cast<size_t>(glyph.width) *
                                                       static_cast<size_t>(font.height)) {
            return fail("glyph of code " + std::to_string(c) + " is not width x height");
        }
        start[c] = static_cast<uint16_t>(columns);
        columns += static_cast<size_t>(glyph.width);
        // Tested after each glyph, so the next start written fits in 16 bits.
        if (columns > 65535) return fail("glyph strip wider than 65,535 columns");
    }
    start[256] = static_cast<uint16_t>(columns);
    // Bits are rounded up to whole bytes, so 17 columns need (17 + 7) / 8 = 3. A font without any
    // ink still gets one byte per row.
    const size_t stride = std::max<size_t>(1, (columns + 7) / 8);
    const size_t data_size = kFontHeaderSize + stride * static_cast<size_t>(font.height);
    if (data_size > kMaxFontData) return fail("font data larger than 65,535 bytes");

    std::vector<uint8_t> strip(stride * static_cast<size_t>(font.height), 0);
    for (int c = 0; c < 256; ++c) {
        const Glyph& glyph = font.glyphs[c];
        for (int row = 0; row < font.height; ++row) {
            for (int x = 0; x < glyph.width; ++x) {
                if (glyph.ink[static_cast<size_t>(row) * glyph.width + x] == 0) continue;
                // Glyphs follow each other without padding, so one byte can hold columns of two of
                // them and bits are added with |=. The leftmost column is the highest bit: column
                // 10 is byte 1, mask 0x80 >> 2 = 0x20.
                const size_t column = start[c] + static_cast<size_t>(x);
                strip[static_cast<size_t>(row) * stride + column / 8] |=
                    static_cast<uint8_t>(0x80u >> (column % 8));
            }
        }
    }

    ByteWriter out;
    out.U16(static_cast<uint16_t>(data_size));
    out.U32(0);
    out.U16(static_cast<uint16_t>(stride));
    out.U8(static_cast<uint8_t>(font.height));
    out.U8(static_cast<uint8_t>(font.ascent));
    out.U8(static_cast<uint8_t>(font.line_height));
    for (const Glyph& glyph : font.glyphs)
        out.U8(static_cast<uint8_t>(glyph.advance));
    // Stored as a signed byte, so an offset of -1 becomes 0xFF.
    for (const Glyph& glyph : font.glyphs)
        out.U8(static_cast<uint8_t>(static_cast<int8_t>(glyph.left)));
    for (const uint16_t column : start)
        out.U16(column);
    out.Bytes(strip);
    return out.Take();
}

// The number after the member name adds up size, family and 0x80 for a bold face: 166 is 0x80 +
// 0x20 + 6, bold serif in size 6. The table is built once and the reference stays valid for the
// rest of the run. Its order is the order in which the font members are made.
const std::array<FontStyle, kFontCount>& FontStyles() {
    // Size 3 is the body text of windows and buttons, 4 a little larger,
    // 6 and 7 headings; family 0x20 is the serif of headlines, 0x40 the
    // fixed-pitch face of figures in columns, 0x60 the smallest labels.
    static const std::array<FontStyle, kFontCount> styles = {{
        {"fntA.fnt", 3, "DejaVuSans.ttf", 11},
        {"fntB.fnt", 131, "DejaVuSans-Bold.ttf", 11},
        {"fntC.fnt", 4, "DejaVuSans.ttf", 12},
        {"fntD.fnt", 132, "DejaVuSans-Bold.ttf", 12},
        {"fntE.fnt", 6, "DejaVuSans.ttf", 15},
        {"fntF.fnt", 7, "DejaVuSans.ttf", 20},
        {"fntG.fnt", 38, "DejaVuSerif.ttf", 15},
        {"fntH.fnt", 166, "DejaVuSerif-Bold.ttf", 15},
        {"fntI.fnt", 66, "DejaVuSansMono.ttf", 10},
        {"fntJ.fnt", 194, "DejaVuSansMono-Bold.ttf", 10},
        {"fntK.fnt", 97, "DejaVuSans.ttf", 9},
    }};
    return styles;
}

// Renders the glyphs one by one, trims them, then derives the common height and copies each into a
// box of that height. One missing or unrenderable glyph rejects the whole font.
std::optional<BitmapFont> RasteriseFont(const std::filesystem::path& face_file, int pixel_size,
                                        Diagnostics& diagnostics) {
    FreeTypeFace face;
    const std::string error = face.Open(face_file, pixel_size);
    if (!error.empty()) {
        diagnostics.Error(face_file.string(), 0, error);
        return std::nullopt;
    }
    FT_Face ft = face.Face();

    // Codes that FontCodes() does not name keep these zeros and end up without ink or advance.
    std::array<RawGlyph, 256> raw{};
    for (const uint8_t code : FontCodes()) {
        const char32_t point = UpperCodePoint(code);
        const FT_UInt index = FT_Get_Char_Index(ft, point);
        // FreeType answers 0 when the face has no glyph for a character.
        if (index == 0) {
            diagnostics.Error(face_file.string(), 0, "has no glyph for " + CodePointName(point));
            return std::nullopt;
        }
        if (FT_Load_Glyph(ft, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) !=
                0 ||
            ft->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
            diagnostics.Error(
                face_file.string(), 0,
                "glyph " + CodePointName(point) + " cannot be rendered in monochrome");
            return std::nullopt;
        }
        // The slot belongs to the face and is overwritten by the next load, so the pixels are
        // copied out.
        const FT_GlyphSlot slot = ft->glyph;
        RawGlyph& glyph = raw[code];
        glyph.advance = Round26Dot6(slot->advance.x);
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.width = static_cast<int>(slot->bitmap.width);
        glyph.rows = static_cast<int>(slot->bitmap.rows);
        glyph.ink.assign(static_cast<size_t>(glyph.width) * glyph.rows, 0);
        for (int y = 0; y < glyph.rows; ++y) {
            // Rows are stepped by pitch because FreeType may pad them beyond the bytes the width
            // needs. Within a byte the leftmost pixel is the highest bit.
            const uint8_t* row =
                slot->bitmap.buffer + static_cast<ptrdiff_t>(y) * slot->bitmap.pitch;
            for (int x = 0; x < glyph.width; ++x) {
                if (row[x / 8] & (0x80 >> (x % 8)))
                    glyph.ink[static_cast<size_t>(y) * glyph.width + x] = 1;
            }
        }
        // Blank columns at either side take no room in the strip: the left
        // offset moves instead. A glyph without ink (the blank) keeps only
        // its advance.
        int first = glyph.width;
        // Both limits start outside the glyph, so the first inked pixel replaces them and a last
        // of -1 afterwards means no ink.
        int last = -1;
        for (int y = 0; y < glyph.rows; ++y) {
            for (int x = 0; x < glyph.width; ++x) {
                if (glyph.ink[static_cast<size_t>(y) * glyph.width + x] == 0) continue;
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
        if (last < 0) {
            glyph.width = 0;
            glyph.rows = 0;
            glyph.ink.clear();
        } else if (first > 0 || last < glyph.width - 1) {
            // With ink in columns 2 .. 5 of a glyph 8 wide, 4 columns remain and left grows by 2,
            // so the ink stays at the same distance from the pen.
            const int trimmed = last - first + 1;
            std::vector<uint8_t> ink(static_cast<size_t>(trimmed) * glyph.rows);
            for (int y = 0; y < glyph.rows; ++y) {
                for (int x = 0; x < trimmed; ++x)
                    ink[static_cast<size_t>(y) * trimmed + x] =
                        glyph.ink[static_cast<size_t>(y) * glyph.width + first + x];
            }
            glyph.ink = std::move(ink);
            glyph.left += first;
            // The width changes last, as the copy above still finds its source rows by the old
            // one.
            glyph.width = trimmed;
        }
    }

    // The strip spans the tallest glyph above and the deepest below the
    // baseline. The line height is the face's own line spacing, but never
    // less than the strip, so an accented capital never reaches into the
    // line above.
    int above = Round26Dot6(ft->size->metrics.ascender);
    // FreeType gives the descender as a negative number for depths below the baseline, hence the
    // sign change.
    int below = -Round26Dot6(ft->size->metrics.descender);
    for (const RawGlyph& glyph : raw) {
        if (glyph.rows == 0) continue;
        above = std::max(above, glyph.top);
        // A glyph with 9 rows and its top 7 above the baseline reaches 2 rows below it.
        below = std::max(below, glyph.rows - glyph.top);
    }
    BitmapFont font;
    font.ascent = above;
    font.height = above + below;
    font.line_height = std::max(font.height, Round26Dot6(ft->size->metrics.height));
    for (int code = 0; code < 256; ++code) {
        const RawGlyph& glyph = raw[code];
        Glyph& out = font.glyphs[code];
        out.advance = glyph.advance;
        out.left = glyph.left;
        out.width = glyph.width;
        out.ink.assign(static_cast<size_t>(out.width) * font.height, 0);
        for (int y = 0; y < glyph.rows; ++y) {
            // Lines the glyph up on the shared baseline: with above = 11 and a top of 8, its first
            // row lands in row 3. The maxima taken above keep each row inside the box.
            const int row = above - glyph.top + y;
            for (int x = 0; x < glyph.width; ++x) {
                out.ink[static_cast<size_t>(row) * out.width + x] =
                    glyph.ink[static_cast<size_t>(y) * glyph.width + x];
            }
        }
    }
    return font;
}

// Works in two passes, since the size of the result is known only once all glyphs are placed: the
// first moves a pen along the text and keeps each glyph's grey pixels, the second merges them into
// one buffer with pad pixels on every side. Empty text gives a map of padding alone.
std::optional<TextCoverage> RenderTextCoverage(const std::filesystem::path& face_file,
                                               int pixel_size, const std::string& text, int pad,
                                               Diagnostics& diagnostics) {
    FreeTypeFace face;
    const std::string error = face.Open(face_file, pixel_size);
    if (!error.empty()) {
        diagnostics.Error(face_file.string(), 0, error);
        return std::nullopt;
    }
    FT_Face ft = face.Face();
    struct Placed {
        int x;
        int top;
        int width;
        int rows;
        std::vector<uint8_t> alpha;
    };
    std::vector<Placed> placed;
    int pen = 0;
    FT_UInt previous = 0;
    int above = 0;
    int below = 0;
    int right = 0;
    for (const char c : text) {
        // Each byte is looked up as a character code of its own; without the cast a byte above 127
        // could turn negative and become a huge code.
        const FT_UInt index = FT_Get_Char_Index(ft, static_cast<unsigned char>(c));
        if (index == 0 || FT_Load_Glyph(ft, index, FT_LOAD_RENDER) != 0 ||
            ft->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
            diagnostics.Error(face_file.string(), 0,
                              std::string("cannot render '") + c + "' smoothly");
            return std::nullopt;
        }
        // Index 0 marks the start of the text, where there is no pair to kern.
        if (previous != 0 && FT_HAS_KERNING(ft)) {
            FT_Vector kerning{};
            FT_Get_Kerning(ft, previous, index, FT_KERNING_DEFAULT, &kerning);
            pen += Round26Dot6(kerning.x);
        }
        const FT_GlyphSlot slot = ft->glyph;
        Placed glyph{pen + slot->bitmap_left,
                     slot->bitmap_top,
                     static_cast<int>(slot->bitmap.width),
                     static_cast<int>(slot->bitmap.rows),
                     {}};
        for (int y = 0; y < glyph.rows; ++y) {
            const uint8_t* row =
                slot->bitmap.buffer + static_cast<ptrdiff_t>(y) * slot->bitmap.pitch;
            glyph.alpha.insert(glyph.alpha.end(), row, row + glyph.width);
        }
        above = std::max(above, glyph.top);
        below = std::max(below, glyph.rows - glyph.top);
        // Measures ink, so the advance after the last glyph adds no blank space.
        right = std::max(right, glyph.x + glyph.width);
        pen += Round26Dot6(slot->advance.x);
        previous = index;
        placed.push_back(std::move(glyph));
    }
    TextCoverage out;
    // A first glyph that starts left of the pen origin, say at x = -1, makes left = -1 and the map
    // one column wider; its pixels then begin at column pad.
    const int left = placed.empty() ? 0 : std::min(0, placed.front().x);
    out.width = right - left + 2 * pad;
    out.height = above + below + 2 * pad;
    out.baseline = pad + above;
    out.alpha.assign(static_cast<size_t>(out.width) * out.height, 0);
    for (const Placed& glyph : placed) {
        for (int y = 0; y < glyph.rows; ++y) {
            for (int x = 0; x < glyph.width; ++x) {
                const int ox = glyph.x - left + pad + x;
                const int oy = out.baseline - glyph.top + y;
                uint8_t& a = out.alpha[static_cast<size_t>(oy) * out.width + ox];
                // Glyph boxes may overlap, after kerning for instance. Taking the larger value
                // keeps a blank corner of one from erasing its neighbour, and the result stays
                // within 8 bits.
                a = std::max(a, glyph.alpha[static_cast<size_t>(y) * glyph.width + x]);
            }
        }
    }
    return out;
}

std::vector<Member> BuildFontMembers(const std::filesystem::path& font_dir,
                                     Diagnostics& diagnostics) {
    std::vector<Member> members;
    for (const FontStyle& style : FontStyles()) {
        std::optional<BitmapFont> font =
            RasteriseFont(font_dir / style.face, style.pixel_size, diagnostics);
        // A failed font is skipped so that the remaining ones are still tried and reported. The
        // list can therefore be short, and the caller has to ask diagnostics whether it is
        // complete.
        if (!font) continue;
        std::optional<std::vector<uint8_t>> bytes =
            EncodeFontFile(*font, style.member, diagnostics);
        if (bytes) members.push_back(Member{style.member, std::move(*bytes)});
    }
    return members;
}

}  // namespace vantor::mkdata
