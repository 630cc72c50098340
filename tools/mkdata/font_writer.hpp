// The game's bitmap fonts "fntA.fnt" .. "fntK.fnt", rasterised at build time
// from an installed TrueType font with FreeType (monochrome, hinted).
//
// File (little-endian): u16 n, then n bytes of font data:
//   0     4 bytes     zero (not used by the game)
//   4     u16         stride: bytes per row of the glyph strip
//   6     u8          glyph height in rows (the strip's height)
//   7     u8          ascent: rows above the baseline
//   8     u8          line height
//   9     256 x u8    advance width of each character code
//   265   256 x s8    left offset of each glyph from the pen position
//   521   257 x u16   first strip column of each code; code c spans columns
//                     start[c] .. start[c + 1] - 1
//   1035  height x stride bytes: the strip, rows from the top; pixel
//                     (column, row) is bit 7 - column % 8 of byte
//                     row * stride + column / 8, a set bit is ink.
// Codes are the game's code page (code_page.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mkdata/diagnostics.hpp"
#include "mkdata/member.hpp"

namespace vantor::mkdata {

constexpr size_t kFontHeaderSize = 1035;
constexpr size_t kMaxFontData = 65535;  // the length word is 16 bits
constexpr int kFontCount = 11;

struct Glyph {
    int advance = 0;
    int left = 0;  // from the pen position to the glyph's first column
    int width = 0;
    // height x width bytes of the font's rows, row 0 at the top of the
    // strip (ascent rows above the baseline); non-zero is ink.
    std::vector<uint8_t> ink;
};

struct BitmapFont {
    int height = 0;
    int ascent = 0;
    int line_height = 0;
    std::array<Glyph, 256> glyphs;
};

// The font file's bytes, or a diagnostic naming name and nothing when a
// value does not fit its field.
std::optional<std::vector<uint8_t>> EncodeFontFile(const BitmapFont& font, const std::string& name,
                                                   Diagnostics& diagnostics);

// One of the eleven fonts: the file, the face it is drawn from and its size.
struct FontStyle {
    const char* member;  // "fntA.fnt"
    int style;           // the style byte (style & 0xE7) that selects it
    const char* face;    // the TrueType file in the font directory
    int pixel_size;      // the em size in pixels
};

// The eleven fonts in file order A .. K.
const std::array<FontStyle, kFontCount>& FontStyles();

// Rasterises the font's glyphs for every code of FontCodes() (code_page.hpp).
std::optional<BitmapFont> RasteriseFont(const std::filesystem::path& face_file, int pixel_size,
                                        Diagnostics& diagnostics);

// Smooth (anti-aliased) coverage of a line of ASCII text, for the titles
// drawn into pictures: width x height bytes 0 .. 255, the baseline at row
// baseline, with pad pixels free on every side.
struct TextCoverage {
    int width = 0;
    int height = 0;
    int baseline = 0;
    std::vector<uint8_t> alpha;
    uint8_t At(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height
                   ? 0
                   : alpha[static_cast<size_t>(y) * width + x];
    }
};
std::optional<TextCoverage> RenderTextCoverage(const std::filesystem::path& face_file,
                                               int pixel_size, const std::string& text, int pad,
                                               Diagnostics& diagnostics);

// The eleven font members, from the faces in font_dir.
std::vector<Member> BuildFontMembers(const std::filesystem::path& font_dir,
                                     Diagnostics& diagnostics);

}  // namespace vantor::mkdata
