#include "mkdata/code_page.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vantor::mkdata {
namespace {

TEST(CodePage, AccentedLettersTakeTheGamesCodes) {
    const struct {
        uint8_t latin1;
        int game;
    } cases[] = {
        {0xE0, 136},  // à
        {0xC9, 131},  // É
        {0xDF, 167},  // ß
        {0xA3, 163},  // £
        {0xC4, 128},  // Ä
        {0xFC, 159},  // ü
        {0xE7, 141},  // ç
        {0xC0, 203},  // À
        {0xD9, 244},  // Ù
        {0xA9, -1},   // © is not among the letters the string files may hold
        {'A', -1},    // ASCII keeps its code and is not looked up here
    };
    for (const auto& c : cases)
        EXPECT_EQ(GameCodeOfLatin1(c.latin1), c.game) << int{c.latin1};
}

TEST(CodePage, FontCodesAreAsciiAndTheFiftyFourLetters) {
    const std::vector<uint8_t> codes = FontCodes();
    EXPECT_EQ(codes.size(), 95u + 54u);
    EXPECT_EQ(std::set<uint8_t>(codes.begin(), codes.end()).size(), codes.size());
    EXPECT_EQ(codes.front(), 32);
    for (const uint8_t code : codes) {
        if (code >= 128) {
            EXPECT_GE(UpperCodePoint(code), 0xA3u) << int{code};
        }
    }
    EXPECT_EQ(UpperCodePoint(136), U'à');
    EXPECT_EQ(UpperCodePoint('q'), U'q');
}

}  // namespace
}  // namespace vantor::mkdata
