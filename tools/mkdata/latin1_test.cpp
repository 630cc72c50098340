/*
 * Checks the conversion from three sides: sample strings that must convert, the whole letter table
 * swept against a range of code points, and inputs that must be refused with the right column and
 * reason.
 */
#include "mkdata/latin1.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantor::mkdata {
namespace {

TEST(Latin1, ConvertsAsciiAndTheAccentedLetters) {
    struct Case {
        const char* utf8;
        std::string latin1;
    };
    const Case cases[] = {
        {"Player %d", "Player %d"},
        {" ~", " ~"},
        {"\xC3\xA9", "\xE9"},  // é
        {"\xC3\x89", "\xC9"},  // É
        {"\xC3\x9F", "\xDF"},  // ß
        {"\xC2\xA3", "\xA3"},  // £
        {"\xC3\xBC", "\xFC"},  // ü
        {"R\xC3\xA9seau...", "R\xE9seau..."},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::string out;
        std::string error;
        ASSERT_TRUE(Utf8ToLatin1(c.utf8, out, error)) << error;
        EXPECT_EQ(out, c.latin1);
    }
}

TEST(Latin1, TheTableHoldsExactly54LettersAtTheirOwnCodes) {
    std::string out;
    std::string error;
    ASSERT_TRUE(Utf8ToLatin1(kAccentedLetters, out, error)) << error;
    EXPECT_EQ(out.size(), 54u);
    int accepted = 0;
    // The sweep accepts 54 distinct code points and the table converts to 54 bytes, so together
    // the two counts also show that no letter is listed twice.
    for (char32_t c = 128; c < 0x3000; ++c) {
        const int code = Latin1CodeOf(c);
        if (code < 0) continue;
        ++accepted;
        EXPECT_EQ(code, static_cast<int>(c));
        EXPECT_NE(out.find(static_cast<char>(code)), std::string::npos);
    }
    EXPECT_EQ(accepted, 54);
}

TEST(Latin1, RefusesEverythingElseWithItsColumn) {
    struct Case {
        const char* utf8;
        const char* message;
    };
    // In the ISO 8859-1 case, E9 reads as the lead of a three-byte sequence and two bytes do
    // follow, so it is the continuation check on 't' that refuses it. The case with œ shows that
    // columns count from 1 and that 'b' before it is column 1.
    const Case cases[] = {
        {"ab\tc", "column 3: character U+0009"},
        {"\x7F", "column 1: character U+007F"},
        {"b\xC5\x93uf", "column 2: character U+0153"},   // œ
        {"\xC2\xAB", "column 1: character U+00AB"},      // «
        {"\xC2\xA5", "column 1: character U+00A5"},      // ¥
        {"\xC2\xA0", "column 1: character U+00A0"},      // no-break space
        {"\xC3\xBF", "column 1: character U+00FF"},      // ÿ
        {"\xE2\x82\xAC", "column 1: character U+20AC"},  // €
        {"\xE2\x80\x99", "column 1: character U+2019"},  // typographic apostrophe
        {"x\xC3", "column 2: not UTF-8"},                // cut off
        {"\xC0\xA9", "column 1: not UTF-8"},             // overlong
        {"\xED\xA0\x80", "column 1: not UTF-8"},         // surrogate
        {"\xE9t\xE9", "column 1: not UTF-8"},            // ISO 8859-1 already
        {"\xF4\x90\x80\x80", "column 1: not UTF-8"},     // above U+10FFFF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::string out;
        std::string error;
        EXPECT_FALSE(Utf8ToLatin1(c.utf8, out, error));
        // Looks for a part of the message only, so the expected texts can leave out the ending
        // that follows the code point.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace vantor::mkdata
