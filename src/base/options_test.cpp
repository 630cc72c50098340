/*
 * Exercises the options from configuration text to stored values and back to the file written at
 * exit. Text goes in either directly through ParseConfigText or by way of a real file, and the
 * outcome is read from GetOption, GetLanguage, OptionsDirty, AnomalyCount and the file's bytes.
 * The options are global state, so the fixture resets them around each test and loops reset them
 * again between cases. OptionsDirty links the two halves: reading a file clears it, a changed
 * value or a missing file sets it, and only then does shutdown write.
 */
#include "base/options.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "base/buffered_file.hpp"
#include "base/guard.hpp"
#include "platform/test_directory_support.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

// The exact bytes written for the defaults: one line per option in index order, decimal values,
// each line ended by CR LF.
const char kDefaultFile[] =
    "DigiDeviceID=-1\r\nDigiPort=-1\r\nDigiIrq=-1\r\nDigiDma=-1\r\nStereoReverse=0\r\n"
    "Language=0\r\nEnhanceVideo=1\r\nSound=2\r\nAnimations=1\r\nEnd Turn Prompt=1\r\nBlood=0\r\n";

// Binary mode keeps the line ends exactly as given, since the parser and the comparisons work on
// raw bytes.
void PutFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

class OptionsTest : public ::testing::Test {
  protected:
    // ResetOptions restores values, language and the dirty flag but leaves an installed option
    // filter in place, so a test that sets one must remove it itself.
    void SetUp() override {
        directory_.emplace("vantor_options_");
        ResetOptions();
    }
    void TearDown() override {
        // Closes files a failed test may have left open before the directory object goes away.
        CloseAllFiles();
        ResetOptions();
        directory_.reset();
    }
    // Passes the length along, so zero bytes inside the text reach the parser.
    void Parse(const std::string& text) { ParseConfigText(text.data(), text.size()); }

    std::optional<TestDirectory> directory_;
};

TEST_F(OptionsTest, MissingFileKeepsDefaultsAndIsWrittenAtExit) {
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(OptionsInit(), 1);
    // One for the open that failed, one for the missing configuration.
    EXPECT_EQ(AnomalyCount - before, 2u);
    // The failed open returns before any parsing, so the flag stays set and shutdown creates the
    // file although no option was changed.
    EXPECT_EQ(OptionsDirty, 1);
    EXPECT_EQ(GetLanguage(), 0);
    const int expected[kOptionCount] = {-1, -1, -1, -1, 0, 0, 1, 2, 1, 1, 0};
    for (int i = 0; i < kOptionCount; ++i)
        EXPECT_EQ(GetOption(i), expected[i]) << i;
    EXPECT_EQ(OptionsShutdown(), 0);
    EXPECT_EQ(FileText(kConfigFileName), kDefaultFile);
    EXPECT_FALSE(fs::exists(std::string(kConfigFileName) + ".tmp"));
}

TEST_F(OptionsTest, LinesAreParsedByTheirKeys) {
    struct Case {
        const char* text;
        int index;
        int value;
        uint32_t anomalies;
    };
    // One character after the key is skipped, whatever it is, and a number ends at its first
    // non-digit. "0xZ" has no hexadecimal digits, so it is read again as decimal and gives 0.
    // "0x100000000" is too large and gets no second reading: the line is dropped with an anomaly
    // and the default -1 stays.
    const Case cases[] = {
        {"Language=2", kOptLanguage, 2, 0},
        {"Language=0x2", kOptLanguage, 2, 0},
        {"Sound=1", kOptSound, 1, 0},
        {"Sound:1", kOptSound, 1, 0},
        {"Sound 1", kOptSound, 1, 0},
        {"Sound=1junk", kOptSound, 1, 0},
        {"Sound=\t1", kOptSound, 1, 0},  // a tab does not end the line
        {"Sound= -1", kOptSound, -1, 0},
        {"sound=1", kOptSound, 2, 1},   // keys are compared with case
        {"Soundx=1", kOptSound, 2, 1},  // "=1" is not a number
        {"Sound=", kOptSound, 2, 1},
        {"Sound", kOptSound, 2, 1},
        {"Nothing=1", kOptSound, 2, 1},
        {"DigiPort=0x220", kOptDigiPort, 0x220, 0},
        {"DigiPort=0x80000000", kOptDigiPort, INT32_MIN, 0},
        {"DigiPort=0x0000000010", kOptDigiPort, 16, 0},
        {"DigiPort=0X10", kOptDigiPort, 0, 0},  // the prefix is "0x": this reads as 0
        {"DigiPort=0xZ", kOptDigiPort, 0, 0},
        {"DigiPort=-2147483648", kOptDigiPort, INT32_MIN, 0},
        {"DigiPort=2147483647", kOptDigiPort, INT32_MAX, 0},
        {"DigiPort=2147483648", kOptDigiPort, -1, 1},  // does not fit: ignored
        {"DigiPort=-2147483649", kOptDigiPort, -1, 1},
        {"DigiPort=99999999999999999999999", kOptDigiPort, -1, 1},
        {"DigiPort=0x100000000", kOptDigiPort, -1, 1},
        {"End Turn Prompt=0", kOptEndTurnPrompt, 0, 0},
    };
    for (const Case& c : cases) {
        ResetOptions();
        const uint32_t before = AnomalyCount;
        Parse(c.text);
        EXPECT_EQ(GetOption(c.index), c.value) << c.text;
        EXPECT_EQ(AnomalyCount - before, c.anomalies) << c.text;
        // SetOption raises the flag for the changed values, but ParseConfigText clears it once all
        // lines are applied.
        EXPECT_EQ(OptionsDirty, 0) << c.text;
    }
}

TEST_F(OptionsTest, LanguageFollowsTheOption) {
    const struct {
        const char* text;
        int language;
    } cases[] = {{"Language=1", 1},
                 {"Language=2", 2},
                 {"Language=0x2", 2},
                 {"Language=3", 0},
                 {"Language=-1", 0}};
    // Only 1 and 2 select a language of their own; other numbers are stored in the option as they
    // are, yet GetLanguage gives 0.
    for (const auto& c : cases) {
        ResetOptions();
        Parse(c.text);
        EXPECT_EQ(GetLanguage(), c.language) << c.text;
    }
}

TEST_F(OptionsTest, AnyControlCharacterEndsALine) {
    // The parser compares characters as signed, so bytes from 0x80 up are negative and end a line
    // just as control characters do. Empty lines between two separators are skipped without an
    // anomaly.
    for (const char* separator : {"\r", "\n", "\r\n", "\n\n\r", "\x01", "\xE9", "\x80\xFF"}) {
        ResetOptions();
        Parse(std::string("Sound=1") + separator + "Animations=0" + separator + "DigiIrq=7");
        EXPECT_EQ(GetOption(kOptSound), 1) << int(separator[0]);
        EXPECT_EQ(GetOption(kOptAnimations), 0) << int(separator[0]);
        EXPECT_EQ(GetOption(kOptDigiIrq), 7) << int(separator[0]);
    }
    // The text ends at a zero byte.
    ResetOptions();
    // The explicit length of 20 (7 + 1 + 12) is needed: without it the string would stop at the
    // zero byte and the second option would never be handed over.
    Parse(std::string("Sound=1\0Animations=0", 20));
    EXPECT_EQ(GetOption(kOptSound), 1);
    EXPECT_EQ(GetOption(kOptAnimations), 1);
}

TEST_F(OptionsTest, OnlyTheFirst1023BytesAreRead) {
    // "Sound=10" occupies bytes 1016 .. 1023: only "Sound=1" is read.
    PutFile(kConfigFileName, std::string(1015, 'x') + "\nSound=10\r\nAnimations=0\r\n");
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(ReadConfigFile(), 0);
    EXPECT_EQ(GetOption(kOptSound), 1);
    EXPECT_EQ(GetOption(kOptAnimations), 1);
    EXPECT_EQ(AnomalyCount - before, 2u);  // the long file and the line without a key

    ResetOptions();
    // "Sound=0" occupies bytes 1017 .. 1023 counted from 0, so the cut leaves "Sound=" with no
    // number, and the default 2 stays.
    Parse(std::string(1017, '\n') + "Sound=0");  // the same cut for a text handed over
    EXPECT_EQ(GetOption(kOptSound), 2);
}

TEST_F(OptionsTest, FileIsWrittenOnlyWhenAValueChanged) {
    // The defaults, written another way: reading them changes nothing.
    const std::string given = "Sound:2\nAnimations=0x1\nBlood=0\n";
    PutFile(kConfigFileName, given);
    EXPECT_EQ(OptionsInit(), 0);
    EXPECT_EQ(OptionsDirty, 0);
    EXPECT_EQ(OptionsShutdown(), 0);
    // A rewrite would have produced all eleven lines in the standard form, so finding the given
    // text unchanged proves that nothing was written.
    EXPECT_EQ(FileText(kConfigFileName), given);

    // Setting a value to what it is already is no change.
    EXPECT_EQ(SetOption(kOptSound, 2), 2);
    EXPECT_EQ(OptionsDirty, 0);
    // Changing Animations and back is.
    EXPECT_EQ(SetOption(kOptAnimations, 0), 0);
    EXPECT_EQ(SetOption(kOptAnimations, 1), 1);
    // The flag records that a change took place and is not a comparison with the file, so
    // returning to the old value does not clear it.
    EXPECT_EQ(OptionsDirty, 1);
    EXPECT_EQ(OptionsShutdown(), 0);
    EXPECT_EQ(FileText(kConfigFileName), kDefaultFile);
}

TEST_F(OptionsTest, ChangedValuesAreWrittenInDecimal) {
    Parse("DigiPort=0x220\r\nLanguage=2\r\n");
    // Parsed values leave the options clean; without this change WriteConfigFile would return 0
    // and create no file.
    SetOption(kOptStereoReverse, 1);
    EXPECT_EQ(WriteConfigFile(), 0);
    const std::string text = FileText(kConfigFileName);
    // The leading line end ties the match to a whole line. 0x220 is 2 * 256 + 2 * 16 = 544.
    EXPECT_NE(text.find("\r\nDigiPort=544\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nStereoReverse=1\r\nLanguage=2\r\n"), std::string::npos);
    // Back to the defaults, so the values checked below can only have come from the file.
    ResetOptions();
    EXPECT_EQ(OptionsInit(), 0);
    EXPECT_EQ(GetOption(kOptDigiPort), 544);
    EXPECT_EQ(GetLanguage(), 2);
}

TEST_F(OptionsTest, AFailedWriteIsToldOnTheConsole) {
    // A directory that is not empty takes the file's name, so it cannot be replaced by a file.
    // Whether opening or closing fails, WriteConfigFile reports the name and returns 1.
    std::filesystem::create_directories(std::string(kConfigFileName) + "/inside");
    SetOption(kOptStereoReverse, 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(WriteConfigFile(), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(kConfigFileName), std::string::npos);
}

// The rule is applied after the last line, so Blood may come before EnhanceVideo in the text.
// Clearing Blood writes the value directly, past SetOption, and therefore does not mark the
// options as changed.
TEST_F(OptionsTest, BloodNeedsTheReservedVideoValue) {
    Parse("Blood=1\r\nLanguage=2\r\n");
    EXPECT_EQ(GetOption(kOptBlood), 0);
    EXPECT_EQ(GetLanguage(), 2);
    EXPECT_EQ(OptionsDirty, 0);

    ResetOptions();
    Parse("Blood=1\r\nLanguage=2\r\nEnhanceVideo=7\r\n");
    EXPECT_EQ(GetOption(kOptBlood), 1);
    // The stored option keeps 2; only the language in effect is forced to 0, so a later write
    // preserves the choice.
    EXPECT_EQ(GetOption(kOptLanguage), 2);
    EXPECT_EQ(GetLanguage(), 0);  // the reserved value forces English
}

TEST_F(OptionsTest, IndexesOutsideTheTableAreCounted) {
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(GetOption(-1), 0);
    EXPECT_EQ(GetOption(kOptionCount), 0);
    // kOptionCount is the first index past the table. A refused call returns 0, not the value
    // passed in, and stores nothing.
    EXPECT_EQ(SetOption(kOptionCount, 5), 0);
    EXPECT_EQ(SetOption(-7, 5), 0);
    EXPECT_EQ(AnomalyCount - before, 4u);
    EXPECT_EQ(OptionsDirty, 0);
}

TEST_F(OptionsTest, AFileThatCannotBeCreatedIsReported) {
    fs::create_directories(kConfigFileName);  // the name is taken by a directory
    // A directory cannot be read as a configuration, so this counts as a missing file and sets the
    // dirty flag, which makes the shutdown below attempt a write.
    EXPECT_EQ(OptionsInit(), 1);
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(OptionsShutdown(), 1);
    // A lower bound, because the file layer can count an anomaly of its own beside the one from
    // WriteConfigFile.
    EXPECT_GE(AnomalyCount - before, 1u);
    EXPECT_TRUE(fs::is_directory(kConfigFileName));
    EXPECT_FALSE(fs::exists(std::string(kConfigFileName) + ".tmp"));
}

}  // namespace
}  // namespace vantor
