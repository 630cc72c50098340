/*
 * Checks the credits parser on text in memory, then the choice of file, then a whole roll on the
 * headless screen. The parser cases compare text and height line by line. The roll writes a small
 * credits file, points V6DATA at the test directory and steps the display objects frame by frame.
 */
#include "gameflow/credits.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/data_library.hpp"
#include "base/display_objects.hpp"
#include "base/guard.hpp"
#include "base/options.hpp"
#include "gameflow/gameflow_test_support.hpp"

namespace vantor {
namespace {

std::vector<CreditLine> Parse(const std::string& text) {
    return ParseCredits(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(CreditsTest, LineEndsPairsHeadingsAndGaps) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
        std::vector<int> ys;
    };
    const Case cases[] = {
        {"CR LF", "*Design\r\nMara\r\n", {"Design", "Mara"}, {500, 525}},
        {"LF CR", "a\n\rb", {"a", "b"}, {500, 525}},
        {"CR alone", "a\rb\r", {"a", "b"}, {500, 525}},
        {"LF alone", "a\nb\n", {"a", "b"}, {500, 525}},
        {"a gap", "a\r\n\r\nb", {"a", "b"}, {500, 550}},
        {"CR CR is two ends", "a\r\rb", {"a", "b"}, {500, 550}},
        {"no end", "last", {"last"}, {500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CreditLine> lines = Parse(c.text);
        // This must stop the test on a mismatch, because the loop below indexes both lists by the
        // same count.
        ASSERT_EQ(lines.size(), c.lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, c.lines[i]);
            EXPECT_EQ(lines[i].y, c.ys[i]);
        }
    }
    // The table compares only text and height, so the heading flag is checked here.
    const std::vector<CreditLine> heading = Parse("*Music\nIsabeau\n");
    EXPECT_TRUE(heading[0].heading);
    EXPECT_FALSE(heading[1].heading);
}

TEST(CreditsTest, AtMost5999BytesAreShown) {
    // 5,998 x's and a y fill the limit exactly, so nothing is cut; the z added later is byte 6,000
    // and must be dropped with one anomaly.
    std::string text(5998, 'x');
    text += 'y';
    uint32_t before = AnomalyCount;
    std::vector<CreditLine> lines = Parse(text);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text.size(), 5999u);
    EXPECT_EQ(lines[0].text.back(), 'y');
    EXPECT_EQ(AnomalyCount, before);
    text += 'z';
    before = AnomalyCount;
    lines = Parse(text);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text.size(), 5999u);
    EXPECT_EQ(lines[0].text.back(), 'y');
    EXPECT_EQ(AnomalyCount - before, 1u);
}

TEST(CreditsTest, TheReservedEnhanceVideoValueShowsTheEnglishCredits) {
    ResetOptions();
    EXPECT_STREQ(CreditsFileName(), "credFor.txt");
    SetOption(kOptEnhanceVideo, kEnhanceVideoReserved);
    EXPECT_STREQ(CreditsFileName(), "credEng.txt");
    // Keeps the reserved value from reaching later tests.
    ResetOptions();
}

using CreditsRollTest = GameFlowTest;

TEST_F(CreditsRollTest, EachLineRisesAndVanishesAboveTheScreen) {
    // The blank line uses up height 550, so the three lines start at 500, 525 and 575.
    std::ofstream("credFor.txt", std::ios::binary) << "*Design\r\nMara\r\n\r\nTomas\r\n";
    setenv("V6DATA", (dir_->path().string() + "/").c_str(), 1);
    ::testing::internal::CaptureStdout();
    DataLibraryInit();
    ::testing::internal::GetCapturedStdout();
    ResetOptions();
    EXPECT_EQ(ShowCredits(), 3);
    // Each call moves the objects on by one frame before it lists them, so calling it is also how
    // the test passes time.
    auto heights = [] {
        std::vector<int> ys;
        UpdateObjs();
        for (DisplayObject* o = ActiveObjs(); o != nullptr; o = o->next_active)
            if (o->in_use && !o->dying) ys.push_back(o->y);
        return ys;
    };
    // Two pixels a frame, from 500, each line 25 lower (a gap 50).
    EXPECT_EQ(heights(), (std::vector<int>{498, 523, 573}));
    // These 258 frames take the first line from 498 to -18; the next call finds it at -20, still
    // listed, and the one after finds it gone.
    for (int frame = 0; frame < 258; ++frame)
        heights();
    EXPECT_EQ(heights(), (std::vector<int>{-20, 5, 55}));
    EXPECT_EQ(heights(), (std::vector<int>{3, 53}));
    DataLibraryShutdown();
    unsetenv("V6DATA");
}

}  // namespace
}  // namespace vantor
