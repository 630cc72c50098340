// The game's code page: ASCII below 127 and, above it, the character set
// its string loader maps the accented letters to (see latin1.hpp: the
// string files carry ISO 8859-1, which the game turns into these codes).
// The fonts carry glyphs at these positions.
#pragma once

#include <cstdint>
#include <vector>

namespace vantor::mkdata {

// The Unicode code point the game shows for code 128 .. 255.
char32_t UpperCodePoint(uint8_t code);

// The game's code for ISO 8859-1 code latin1 (one of the letters the string
// files may hold), or -1.
int GameCodeOfLatin1(uint8_t latin1);

// Every code a font must draw, rising: 32 .. 126 and the game codes of the
// accented letters the string files may hold.
std::vector<uint8_t> FontCodes();

}  // namespace vantor::mkdata
