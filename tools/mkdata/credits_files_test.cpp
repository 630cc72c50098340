/*
 * Tests the credits conversion on short texts with known results, then on the data set's real
 * sources. The short texts cover line ends, comments, letters and the size limit; the real ones
 * must convert without a single diagnostic.
 */
#include "mkdata/credits_files.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mkdata/test_support.hpp"

namespace vantor::mkdata {
namespace {

std::string AsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(CreditsFiles, LinesBecomeLatin1WithCrLfAndCommentsGo) {
    Diagnostics diagnostics;
    // Mixes LF and CR LF, an empty line and a last line without a line end; each kept line must
    // come out with exactly one CR LF.
    const auto bytes = EncodeCredits("c.txt", "# a comment\n*Design\r\nÉlodie\n\nEnd", diagnostics);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(diagnostics.Ok());
    EXPECT_EQ(AsText(*bytes), "*Design\r\n\xC9lodie\r\n\r\nEnd\r\n");
}

TEST(CreditsFiles, RefusesLettersTheGameCannotShowAndFilesItCannotRead) {
    Diagnostics bad_letter;
    // The two bytes are the oe ligature, U+0153, which ISO 8859-1 lacks.
    EXPECT_FALSE(EncodeCredits("c.txt", "ok\n\xC5\x93uvre\n", bad_letter).has_value());
    EXPECT_TRUE(bad_letter.Mentions("c.txt:2")) << bad_letter.Messages().front();

    // 5,999 bytes are read whole; one more would be cut.
    const std::string line(5997, 'x');
    Diagnostics fits;
    // 5,997 letters and the added CR LF make exactly 5,999 bytes.
    EXPECT_TRUE(EncodeCredits("c.txt", line, fits).has_value());
    Diagnostics too_long;
    EXPECT_FALSE(EncodeCredits("c.txt", line + "x", too_long).has_value());
    EXPECT_TRUE(too_long.Mentions("5999"));
}

TEST(CreditsFiles, TheDataSetsCreditsAreCompleteAndFit) {
    Diagnostics diagnostics;
    const std::vector<Member> members = BuildCreditsMembers(MKDATA_SOURCE_DATA_DIR, diagnostics);
    for (const std::string& message : diagnostics.Messages())
        ADD_FAILURE() << message;
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].name, "credEng.txt");
    EXPECT_EQ(members[1].name, "credFor.txt");
    for (const Member& member : members) {
        const std::string text = AsText(member.bytes);
        EXPECT_LE(member.bytes.size(), kCreditsMaxBytes);
        EXPECT_TRUE(text.starts_with("*")) << member.name;
        EXPECT_TRUE(text.ends_with("\r\n")) << member.name;
        // The surrounding line ends require the heading to be a whole line of its own.
        EXPECT_NE(text.find("\r\n*Programming\r\n"), std::string::npos) << member.name;
    }
}

}  // namespace
}  // namespace vantor::mkdata
