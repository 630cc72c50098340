/*
 * Checks the formatter's output, return value, variable table and anomaly count. Format prints
 * into a large marked buffer and compares the returned count with the text length, so tests that
 * use it check both. Plain number and text conversions are compared with snprintf, and the
 * formatter's own rules with literal strings. The variable table is shared by the whole process
 * and a successful format empties it, so variables are set right before the call that reads them.
 */
#include "base/format.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/guard.hpp"

namespace vantor {
namespace {

class FormatTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A test may set variables without formatting, or format something refused, which keeps
        // them; clearing here stops them reaching the next test.
        ClearFormatVars();
        anomalies_ = AnomalyCount;
    }
    void TearDown() override { ClearFormatVars(); }
    uint32_t NewAnomalies() const { return AnomalyCount - anomalies_; }

    template <typename... Args>
    std::string Format(const char* format, Args... args) {
        char out[4096];
        // The fill is not zero, so the terminator found by strlen has to come from the formatter.
        std::memset(out, '#', sizeof out);
        const int n = FormatText(out, sizeof out, format, args...);
        EXPECT_EQ(n, static_cast<int>(std::strlen(out))) << format;
        return out;
    }

    uint32_t anomalies_ = 0;
};

// The standard conversions, one at a time, against the C library.
TEST_F(FormatTest, NumbersMatchTheStandardFormatter) {
    // The trailing '|' makes padding on the right visible in the comparison.
    const char* formats[] = {
        "%d",    "%i",     "%5d",     "%-5d|",  "%05d",  "%+d",    "% d",     "%+05d",
        "%.3d",  "%8.3d",  "%-8.3d|", "%08.3d", "%.0d",  "%5.0d|", "%u",      "%x",
        "%X",    "%#x",    "%#X",     "%#o",    "%o",    "%#10x",  "%-#10x|", "%#010x",
        "%012u", "%.10u",  "%+u",     "% x",    "%3c",   "%-3c|",  "%c",      "%+ d",
        "%- d|", "%-05d|", "%1d",     "%#.0o",  "%#.3o", "x%dy",
    };
    // INT32_MIN has no positive counterpart in 32 bits: the formatter negates it as unsigned,
    // giving 2147483648 behind the '-'.
    const int32_t values[] = {0, 1, -1, 42, -42, 123456, INT32_MAX, INT32_MIN, 65};
    for (const char* format : formats) {
        for (const int32_t value : values) {
            // Of the values, only 1, 42 and 65 reach the %c formats. For 0 the two sides differ:
            // snprintf writes a real zero byte, which ends the expected text, while the formatter
            // leaves the character out.
            if (std::strchr(format, 'c') != nullptr && (value <= 0 || value > 126)) continue;
            char expected[256];
            const bool is_unsigned = std::strpbrk(format, "uxXo") != nullptr;
            if (is_unsigned) {
                // Format takes the same 32 bits as int32_t, so -1 under "%u" must give 4294967295
                // on both sides.
                std::snprintf(expected, sizeof expected, format, static_cast<unsigned>(value));
            } else {
                std::snprintf(expected, sizeof expected, format, value);
            }
            EXPECT_EQ(Format(format, value), expected) << format << " with " << value;
        }
    }
}

TEST_F(FormatTest, TextsMatchTheStandardFormatter) {
    // Precision cuts before width pads: "%5.1s|" turns "hello" into four spaces, "h" and the bar.
    const char* formats[] = {"%s", "%10s|", "%-10s|", "%.2s", "%5.1s|", "%-5.0s|", "%.20s", "[%s]"};
    const char* texts[] = {"", "a", "hello", "a longer text than ten"};
    for (const char* format : formats) {
        for (const char* text : texts) {
            char expected[256];
            std::snprintf(expected, sizeof expected, format, text);
            EXPECT_EQ(Format(format, text), expected) << format << " with " << text;
        }
    }
}

TEST_F(FormatTest, LengthModifiersAreAcceptedAndIgnored) {
    for (const char* format : {"%hd", "%hhd", "%ld", "%lld", "%zd", "%jd", "%td", "%5lx"}) {
        char plain[16];
        std::string without(format);
        // Cuts from the first modifier letter to the last, so "%lld" becomes "%d" and "%5lx"
        // becomes "%5x", which plain int arguments fit.
        without.erase(without.find_first_of("hlzjt"),
                      without.find_last_of("hlzjt") - without.find_first_of("hlzjt") + 1);
        std::snprintf(plain, sizeof plain, without.c_str(), 300);
        EXPECT_EQ(Format(format, int32_t{300}), plain) << format;
    }
}

TEST_F(FormatTest, WhatCannotBeFormattedPrintsNothing) {
    struct Case {
        const char* format;
        const char* expected;
        uint32_t anomalies;
    };
    // Refused conversions count an anomaly, and float conversions vanish silently. Unknown ones
    // are copied from the '%' through the conversion character, so "%ly" keeps its 'l'. "%5%" is
    // no pair but a '%' conversion, which drops its width.
    const Case cases[] = {
        {"a%nb", "ab", 1},   {"a%*db", "ab", 1},      {"a%.*sb", "ab", 1},
        {"a%fb", "ab", 0},   {"a%5.2eb", "ab", 0},    {"a%gb", "ab", 0},
        {"a%qb", "a%qb", 0}, {"a%-5kb", "a%-5kb", 0}, {"a%lyb", "a%lyb", 0},
        {"end%", "end%", 0}, {"end%-5", "end%-5", 0}, {"a%5%b", "a%b", 0},
    };
    for (const Case& c : cases) {
        const uint32_t before = AnomalyCount;
        EXPECT_EQ(Format(c.format, int32_t{7}), c.expected) << c.format;
        EXPECT_EQ(AnomalyCount - before, c.anomalies) << c.format;
    }
}

TEST_F(FormatTest, ArgumentsAreTyped) {
    // A missing argument or one of the other kind prints nothing, not even padding.
    EXPECT_EQ(Format("[%d|%5s]"), "[|]");
    EXPECT_EQ(Format("[%d]", "text"), "[]");
    EXPECT_EQ(Format("[%5s]", int32_t{3}), "[]");
    // A null text is still a text argument: it formats as empty, so a width pads it, unlike a
    // missing argument.
    EXPECT_EQ(Format("[%s]", static_cast<const char*>(nullptr)), "[]");
    EXPECT_EQ(Format("[%3s]", static_cast<const char*>(nullptr)), "[   ]");
    // Only the two literal spaces follow the 1.
    EXPECT_EQ(Format("%d %s %d", int32_t{1}), "1  ");
    EXPECT_EQ(Format("%u", uint32_t{0xFFFFFFFFu}), "4294967295");
    // A pointer without a precision gets at least eight upper-case digits.
    EXPECT_EQ(Format("%p", uint32_t{0xBEEFu}), "0000BEEF");
    EXPECT_EQ(Format("%p", "text"), "");
}

TEST_F(FormatTest, OutputIsBoundedAndTerminated) {
    char out[8];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(FormatText(out, sizeof out, "%s and more", "a long text"), 7);
    EXPECT_STREQ(out, "a long ");
    // Room for three characters: "00000005" is cut from the right and loses its 5.
    EXPECT_EQ(FormatText(out, 4, "%08d", int32_t{5}), 3);
    EXPECT_STREQ(out, "000");
    out[0] = 'x';
    EXPECT_EQ(FormatText(out, 1, "%d", int32_t{5}), 0);
    EXPECT_EQ(out[0], '\0');
    out[0] = 'x';
    // With size 0 not even the terminator may be written, so the 'x' must survive.
    EXPECT_EQ(FormatText(out, 0, "%d", int32_t{5}), 0);
    EXPECT_EQ(out[0], 'x');
    // A huge width only fills what there is room for.
    char big[64];
    // The width saturates at 100000, and the padding loop stops once 63 characters are in.
    EXPECT_EQ(FormatText(big, sizeof big, "%999999999d", int32_t{1}), 63);
    EXPECT_EQ(FormatText(big, sizeof big, "%.999999999d", int32_t{1}), 63);
    EXPECT_EQ(std::string(big), std::string(63, '0'));
}

TEST_F(FormatTest, NamedVariablesFillTheirPlaceholders) {
    SetFormatVarText("player", "Anna");
    SetFormatVarNumber("gold", 150);
    EXPECT_EQ(Format("%[player]s has %[gold]d gold; %[player]s is rich", int32_t{0}),
              "Anna has 150 gold; Anna is rich");
    // Every formatting clears the variables: a variable set before is gone.
    EXPECT_EQ(Format("[%[player]s|%[gold]d|%[gold]5d]"), "[|0|    0]");
}

TEST_F(FormatTest, DigitNamesTakeThatArgumentAndUnnamedTakeTheirPosition) {
    EXPECT_EQ(Format("%[1]d %[0]d", int32_t{7}, int32_t{8}), "8 7");
    // The unnamed "%d" is the second placeholder: it takes argument 1.
    SetFormatVarText("player", "Anna");
    // The named placeholder uses up position 0, so 99 is never printed.
    EXPECT_EQ(Format("%[player]s pays %d", int32_t{99}, int32_t{5}), "Anna pays 5");
    EXPECT_EQ(Format("%[1]d-%[1]d-%d", int32_t{5}, int32_t{6}, int32_t{7}), "6-6-7");
    EXPECT_EQ(Format("%[2]s-%[2]s-%d", int32_t{1}, int32_t{2}, "x"), "x-x-");
    // A digit beyond the arguments prints nothing.
    EXPECT_EQ(Format("[%[9]d]", int32_t{1}), "[]");
}

TEST_F(FormatTest, PercentPairsAndUnusableBrackets) {
    SetFormatVarNumber("name", 5);
    EXPECT_EQ(Format("%%[name]d"), "%[name]d");
    // The variable was not read, and the formatting cleared it anyway.
    EXPECT_EQ(FindFormatVar("name"), nullptr);
    // No closing bracket, or a name of 32 characters: the placeholder is
    // unnamed and the bracket stands in the text.
    EXPECT_EQ(Format("%[abc %d", int32_t{1}, int32_t{2}), "%[abc 2");
    const std::string long_name(32, 'n');
    // The '[' parses as an unknown conversion, so "%[" is copied and the rest follows as plain
    // text.
    EXPECT_EQ(Format(("%[" + long_name + "]d").c_str(), int32_t{4}), "%[" + long_name + "]d");
    // 31 characters and the terminator exactly fill the name field.
    const std::string name31(31, 'n');
    SetFormatVarNumber(name31.c_str(), 31);
    EXPECT_EQ(Format(("%[" + name31 + "]d").c_str()), "31");
    // Names hold at most 31 characters: a longer one is not stored.
    const uint32_t before = AnomalyCount;
    SetFormatVarNumber(long_name.c_str(), 1);
    EXPECT_EQ(AnomalyCount - before, 1u);
    EXPECT_EQ(FindFormatVar(long_name.c_str()), nullptr);
}

TEST_F(FormatTest, SettingTwiceKeepsTheSecondValue) {
    SetFormatVarNumber("n", 1);
    // The whole record is replaced in its slot, type included, so "%s" finds a text.
    SetFormatVarText("n", "two");
    EXPECT_EQ(Format("%[n]s"), "two");
    // Names are case-sensitive, so this takes a slot of its own.
    SetFormatVarNumber("N", 1);
    SetFormatVarNumber("n", 2);
    EXPECT_EQ(Format("%[n]d%[N]d"), "21");
}

TEST_F(FormatTest, TwentyVariablesAtMost) {
    // One more than the table holds; v20 is dropped and later prints as an unset 0.
    for (int i = 0; i < kFormatVarCount + 1; ++i)
        SetFormatVarNumber(("v" + std::to_string(i)).c_str(), i + 100);
    EXPECT_NE(FindFormatVar("v19"), nullptr);
    EXPECT_EQ(FindFormatVar("v20"), nullptr);
    EXPECT_EQ(Format("%[v0]d %[v19]d %[v20]d"), "100 119 0");
}

TEST_F(FormatTest, FormatsOfTwoThousandCharactersAreRefused) {
    std::string format(kMaxFormatLength, 'a');
    EXPECT_EQ(Format(format.c_str()), format);
    format += 'a';
    SetFormatVarNumber("kept", 3);
    EXPECT_EQ(Format(format.c_str()), "NULLed");
    // The refused format leaves the variables for the next call.
    EXPECT_EQ(Format("%[kept]d"), "3");
}

TEST_F(FormatTest, TakePlaceholderNameCutsTheBrackets) {
    // A writable array, because the name is cut out in place.
    char text[] = "%[gold]d left";
    char name[kFormatVarNameLength + 1];
    EXPECT_EQ(TakePlaceholderName(text, name), 1);
    EXPECT_STREQ(name, "gold");
    EXPECT_STREQ(text, "%d left");
    char plain[] = "%d";
    EXPECT_EQ(TakePlaceholderName(plain, name), 0);
    EXPECT_STREQ(plain, "%d");

    const char* scan = "a%%b%c";
    // The pair at offsets 1 and 2 is skipped whole, leaving the '%' at 4.
    EXPECT_EQ(NextPlaceholder(scan), scan + 4);
    EXPECT_EQ(NextPlaceholder("%%%%"), nullptr);
}

}  // namespace
}  // namespace vantor
