/*
 * Turns UTF-8 text into ISO 8859-1 bytes one character at a time: Utf8ToLatin1 decodes a code
 * point, looks up its code and appends one byte, and stops at the first character that is
 * malformed or not allowed. The lookup walks the UTF-8 table of accented letters with the same
 * decoder. Nothing is kept between calls.
 */
#include "mkdata/latin1.hpp"

#include <cstdint>
#include <cstdio>

namespace vantor::mkdata {

namespace {

// Decodes one code point at text[at]; advances at. False for a malformed
// sequence (bad lead or continuation byte, overlong form, surrogate, above
// U+10FFFF, cut off).
bool DecodeOne(std::string_view text, size_t& at, char32_t& c) {
    const auto lead = static_cast<uint8_t>(text[at]);
    int extra = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        c = lead;
        ++at;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        return false;
    }
    // The lead and its extra bytes must all lie inside text: with one byte left and extra 1, 1 <=
    // 1 refuses the sequence before text[at + i] is read.
    if (text.size() - at <= static_cast<size_t>(extra)) return false;
    for (int i = 1; i <= extra; ++i) {
        const auto next = static_cast<uint8_t>(text[at + i]);
        if ((next & 0xC0) != 0x80) return false;
        value = (value << 6) | (next & 0x3F);
    }
    // smallest refuses overlong forms: C0 A9 decodes to 0x29, which is below 0x80.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return false;
    }
    // Moved only once the sequence is accepted, so after a failure at still points at the lead
    // byte.
    at += static_cast<size_t>(extra) + 1;
    c = value;
    return true;
}

}  // namespace

int Latin1CodeOf(char32_t c) {
    if (c >= 32 && c <= 126) return static_cast<int>(c);
    // Every accented letter is in the range U+00A3 .. U+00FC, where the
    // code point is the ISO 8859-1 code.
    size_t at = 0;
    char32_t letter = 0;
    while (at < kAccentedLetters.size() && DecodeOne(kAccentedLetters, at, letter)) {
        if (letter == c) return static_cast<int>(c);
    }
    return -1;
}

bool Utf8ToLatin1(std::string_view text, std::string& out, std::string& error, int first_column) {
    out.clear();
    size_t at = 0;
    int column = first_column;
    for (; at < text.size(); ++column) {
        char32_t c = 0;
        if (!DecodeOne(text, at, c)) {
            error = "column " + std::to_string(column) + ": not UTF-8";
            return false;
        }
        const int code = Latin1CodeOf(c);
        if (code < 0) {
            char name[16];
            // Sixteen bytes are enough: the longest name, U+10FFFF, takes eight characters and the
            // terminator.
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
            error = "column " + std::to_string(column) + ": character " + name +
                    " is not in the game's character table";
            return false;
        }
        out.push_back(static_cast<char>(code));
    }
    return true;
}

}  // namespace vantor::mkdata
