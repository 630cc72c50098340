/*
 * Checks the debug channel by what it leaves behind: files, console text, screen rows and the
 * anomaly count. Tests of the channel set TWDEBUG through a SavedEnv member and call DebugInit;
 * most screen tests skip that and write with MonoPutChar. The serial ports are pointed at paths in
 * the test's own directory. AnomalyCount keeps running from test to test, so it is compared as a
 * difference. Logs and device files are read after DebugShutdown has closed them, except where the
 * copying of a live log is tested.
 */
#include "base/debug.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "base/clock.hpp"
#include "base/guard.hpp"
#include "base/startup.hpp"
#include "platform/clock.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

// The time the fake clock reports; it stands still until a test changes it.
uint64_t g_fake_nanos = 0;
uint64_t FakeNanos() {
    return g_fake_nanos;
}

// A missing file reads as an empty string, so tests for absence use fs::exists.
std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Saves an environment variable and puts it back afterwards.
class SavedEnv {
  public:
    explicit SavedEnv(const char* name) : name_(name) {
        // Copied into a string, because a later setenv may invalidate the pointer from getenv.
        if (const char* value = std::getenv(name)) old_ = value;
    }
    ~SavedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    void Set(const char* value) {
        if (value) {
            setenv(name_, value, 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    // Empty when the variable was unset. That differs from an empty value, which DebugInit
    // rejects.
    std::optional<std::string> old_;
};

// Every test runs in a fresh temporary current directory, with a
// hand-driven clock, and leaves the channel shut.
class DebugTest : public ::testing::Test {
  protected:
    void SetUp() override {
        old_directory_ = fs::current_path();
        std::random_device random;
        for (;;) {
            dir_ = fs::temp_directory_path() / ("vantor_debug_test_" + std::to_string(random()));
            // create_directory returns false when the name already exists, and the loop then draws
            // another number.
            if (fs::create_directory(dir_)) break;
        }
        // The channel uses the plain names v6.dbg and MONO.SAV, which now fall into this
        // directory.
        fs::current_path(dir_);
        g_fake_nanos = 5'000'000'000ull;
        platform::SetClockSource(FakeNanos);
        ResetGameClock();
        // Clears the channel and the screen of whatever earlier code in this process left in them.
        DebugShutdown();
    }
    void TearDown() override {
        DebugShutdown();
        ResetGameClock();
        platform::SetClockSource(nullptr);
        // The directory is left before it is removed, and the channel was closed before that.
        fs::current_path(old_directory_);
        fs::remove_all(dir_);
    }

    // Goes straight to the screen, so no mode has to be set. The cast keeps bytes above 127
    // positive.
    static void PutText(const char* text) {
        for (; *text != '\0'; ++text)
            MonoPutChar(static_cast<unsigned char>(*text));
    }
    static std::string Row(int row) {
        char out[kMonoColumns + 1];
        return MonoScreenRow(row, out);
    }
    static std::string Review(int line) {
        char out[kMonoColumns + 1];
        return MonoReviewLine(line, out);
    }
    // The text must not exceed 80 characters: the subtraction is unsigned and would wrap to a huge
    // count.
    static std::string Padded(const std::string& text) {
        return text + std::string(kMonoColumns - text.size(), ' ');
    }

    // These members are destroyed after TearDown, which puts the four variables back even when a
    // test fails.
    SavedEnv twdebug_{"TWDEBUG"};
    SavedEnv com1_{"VANTOR_COM1"};
    SavedEnv com2_{"VANTOR_COM2"};
    SavedEnv com3_{"VANTOR_COM3"};
    fs::path old_directory_;
    fs::path dir_;
};

// One value of TWDEBUG and what DebugInit must make of it.
struct TwdebugCase {
    const char* value;  // null: unset
    int result;
    DebugMode mode;
    uint16_t port_base;
    bool log_file;
    const char* console;
};

TEST_F(DebugTest, TwdebugChoosesTheChannel) {
    const TwdebugCase cases[] = {
        {nullptr, 0, DebugMode::LogFile, 0, true, ""},
        {"file", 0, DebugMode::LogFile, 0, true, ""},
        {"COM1", 0, DebugMode::Serial, 0x3F8, false, ""},
        {"com2", 0, DebugMode::Serial, 0x2F8, false, ""},
        {"COM3", 0, DebugMode::Serial, 0x2E8, false, ""},
        {"none", 0, DebugMode::None, 0, false, ""},
        {"MONO", 0, DebugMode::Mono, 0, true, ""},
        {"COM4", 1, DebugMode::None, 0, false, "Bogus TWDEBUG: COM4\n"},
        {"", 1, DebugMode::None, 0, false, "Bogus TWDEBUG: \n"},
    };
    // No serial device of the host is touched: the ports point at paths
    // that do not exist.
    com1_.Set((dir_ / "no-com1").c_str());
    com2_.Set((dir_ / "no-com2").c_str());
    com3_.Set((dir_ / "no-com3").c_str());
    for (const TwdebugCase& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        twdebug_.Set(c.value);
        // DebugInit starts the game clock at 0.
        SetGameTicks(12345);
        // A second passes as well, so the clock has to be set back and cannot read 0 by standing
        // still.
        g_fake_nanos += 1'000'000'000ull;
        const uint32_t anomalies = AnomalyCount;
        testing::internal::CaptureStdout();
        const int result = DebugInit();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.console);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(GetDebugMode(), c.mode);
        // The base is reported although the device behind the port could not be opened.
        EXPECT_EQ(GetDebugPortBase(), c.port_base);
        EXPECT_EQ(fs::exists("v6.dbg"), c.log_file);
        if (c.log_file) {
            EXPECT_EQ(fs::file_size("v6.dbg"), 0u);
        }
        // A successful start counts two anomalies; a rejected value returns before the count and
        // before the clock is set.
        EXPECT_EQ(AnomalyCount - anomalies, c.result == 0 ? 2u : 0u);
        if (c.result == 0) {
            EXPECT_EQ(GetGameTicks(), 0u);
        }
        // Characters to a channel without a sink go nowhere, without waiting.
        DebugPutChar('x');
        DebugPutChar('\n');
        EXPECT_EQ(DebugShutdown(), 0);
        EXPECT_EQ(GetDebugMode(), DebugMode::None);
        // Otherwise the next case would find this log and its check for the file would mean
        // nothing.
        fs::remove("v6.dbg");
    }
}

TEST_F(DebugTest, SerialChannelWritesToItsDevice) {
    // A plain file stands in for the device: it takes bytes and never sends
    // any, so no flow control gets in the way.
    const fs::path device = dir_ / "com2.out";
    // The file is created first, since a path that does not exist leaves the channel without a
    // device.
    std::ofstream(device).close();
    com2_.Set(device.c_str());
    twdebug_.Set("Com2");
    ASSERT_EQ(DebugInit(), 0);
    for (const char* p = "ab\nc"; *p != '\0'; ++p)
        DebugPutChar(*p);
    DebugShutdown();
    // The line feed is sent as carriage return and line feed.
    EXPECT_EQ(ReadWhole(device), "ab\r\nc");
}

TEST_F(DebugTest, ShutdownWithoutInitIsHarmless) {
    const uint32_t anomalies = AnomalyCount;
    EXPECT_EQ(DebugShutdown(), 0);
    EXPECT_EQ(DebugShutdown(), 0);
    // Each shutdown counts one anomaly, started or not.
    EXPECT_EQ(AnomalyCount - anomalies, 2u);
    EXPECT_EQ(GetDebugMode(), DebugMode::None);
    EXPECT_EQ(GetDebugPortBase(), 0);
}

TEST_F(DebugTest, MonoScrollsAfterTwentyFiveLines) {
    MonoInit();
    for (int i = 0; i < 30; ++i) {
        PutText(("line " + std::to_string(i) + "\n").c_str());
    }
    // After 30 line feeds the current line is 30, still empty, and sits on row 24. The top is
    // therefore 30 - 24 = 6.
    EXPECT_EQ(MonoTopLine(), 6);
    EXPECT_EQ(MonoCurrentLine(), 30);
    EXPECT_EQ(MonoColumn(), 0);
    EXPECT_EQ(Row(0), Padded("line 6"));
    EXPECT_EQ(Row(23), Padded("line 29"));
    EXPECT_EQ(Row(24), Padded(""));
    // The current line is drawn on the last row.
    PutText("now");
    EXPECT_EQ(Row(24), Padded("now"));
    EXPECT_EQ(Review(30), Padded("now"));
    // Lines that scrolled off stay in the review buffer.
    EXPECT_EQ(Review(0), Padded("line 0"));
}

TEST_F(DebugTest, MonoControlCharacters) {
    MonoInit();
    PutText("ab\tc\rX");
    // The tab becomes one space, giving "ab c"; the carriage return goes back to column 0 and X
    // replaces only the a.
    EXPECT_EQ(Review(0), Padded("Xb c"));
    EXPECT_EQ(MonoColumn(), 1);
    // A full line moves on by itself.
    PutText(std::string(79, 'y').c_str());
    // One X and 79 more characters fill all 80 columns, so the line changes without a line feed.
    EXPECT_EQ(MonoCurrentLine(), 1);
    EXPECT_EQ(MonoColumn(), 0);
    EXPECT_EQ(Row(0), "X" + std::string(79, 'y'));
    // Form feed clears everything.
    PutText("more\f");
    EXPECT_EQ(MonoCurrentLine(), 0);
    EXPECT_EQ(MonoTopLine(), 0);
    EXPECT_EQ(Row(0), Padded(""));
    EXPECT_EQ(Review(1), Padded(""));
}

TEST_F(DebugTest, MonoReviewBufferWraps) {
    MonoInit();
    for (int i = 0; i < 360; ++i)
        PutText("z\n");
    EXPECT_EQ(MonoCurrentLine(), 10);
    EXPECT_EQ(MonoTopLine(), 336);
    PutText("here");
    EXPECT_EQ(Row(24), Padded("here"));
    EXPECT_EQ(Row(0), Padded("z"));
}

TEST_F(DebugTest, MonoSaveHoldsTheNonBlankLines) {
    MonoInit();
    // Trailing spaces are cut, the empty line after this one is left out, and the space made from
    // the tab stays.
    PutText("first   \n");
    PutText("\n");
    PutText("second\n");
    PutText("\tthird\n");
    const uint32_t anomalies = AnomalyCount;
    EXPECT_EQ(WriteMonoSave(), 0);
    EXPECT_EQ(AnomalyCount - anomalies, 1u);
    EXPECT_EQ(ReadWhole("MONO.SAV"),
              "----------- MONO SCREEN DUMP ----------\n"
              "first\n"
              "second\n"
              " third\n");
}

TEST_F(DebugTest, MonoSaveListsTheOldestLineFirst) {
    MonoInit();
    for (int i = 0; i < 400; ++i)
        PutText(("L" + std::to_string(i) + "\n").c_str());
    std::string expected = "----------- MONO SCREEN DUMP ----------\n";
    // After 400 lines the current line is 400 - 350 = 50, which has been blanked. The ring thus
    // keeps 349 texts, L51 to L399, and the dump starts at L51.
    for (int i = 51; i < 400; ++i)
        expected += "L" + std::to_string(i) + "\n";
    WriteMonoSave();
    EXPECT_EQ(ReadWhole("MONO.SAV"), expected);
}

TEST_F(DebugTest, DumpMonoScreenOnlyInMonoMode) {
    twdebug_.Set("none");
    ASSERT_EQ(DebugInit(), 0);
    // 17 is merely a value that WriteMonoSave does not return, which shows that the argument was
    // passed through.
    EXPECT_EQ(DumpMonoScreen(17), 17);
    EXPECT_FALSE(fs::exists("MONO.SAV"));
    DebugShutdown();

    twdebug_.Set("mono");
    ASSERT_EQ(DebugInit(), 0);
    DebugPutChar('h');
    DebugPutChar('i');
    // The unfinished line "hi" is dumped too and gets a line end.
    EXPECT_EQ(DumpMonoScreen(17), 0);
    EXPECT_EQ(ReadWhole("MONO.SAV"), "----------- MONO SCREEN DUMP ----------\nhi\n");
}

TEST_F(DebugTest, MonoSaveThatCannotBeWrittenIsFatal) {
    // The child runs this test again from the start, so it makes its own directory and its own
    // obstacle.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A directory with the file's name keeps the dump from being written.
    fs::create_directory("MONO.SAV");
    MonoInit();
    PutText("x\n");
    EXPECT_EXIT(WriteMonoSave(), testing::ExitedWithCode(FatalExitStatus(300)), "");
}

TEST_F(DebugTest, TheLogNamesEachAnomalysSourceLineAndEachBadFile) {
    twdebug_.Set("FILE");
    ASSERT_EQ(DebugInit(), 0);
    ResetAnomalySites();
    // The line number of the next statement. The two CountAnomaly calls must stay on the two lines
    // right after this one, or the expected sites no longer match.
    const int line = __LINE__ + 1;
    CountAnomaly();
    CountAnomaly(3);
    DebugLogFile("FNTA.FNT", "glyph 7 runs past the file");
    EXPECT_EQ(DebugShutdown(), 0);
    EXPECT_STREQ(LastAnomalySite().file, "src/base/debug_test.cpp");
    // The anomaly counted by DebugShutdown is an unlogged one and does not replace the last site.
    EXPECT_EQ(LastAnomalySite().line, line + 1);
    const std::string site = "anomaly src/base/debug_test.cpp:";
    EXPECT_EQ(ReadWhole("v6.dbg"), site + std::to_string(line) + "\n" + site +
                                       std::to_string(line + 1) + " (3)\n" +
                                       "FNTA.FNT: glyph 7 runs past the file\n");
}

TEST_F(DebugTest, OnlyTheFirstThousandAnomaliesAreLogged) {
    twdebug_.Set("FILE");
    ASSERT_EQ(DebugInit(), 0);
    ResetAnomalySites();
    for (uint32_t i = 0; i < kMaxLoggedAnomalies + 50; ++i)
        CountAnomaly();
    EXPECT_EQ(DebugShutdown(), 0);
    const std::string log = ReadWhole("v6.dbg");
    size_t lines = 0;
    for (char c : log)
        lines += c == '\n';
    // The extra line is the single notice that further anomalies are only counted.
    EXPECT_EQ(lines, kMaxLoggedAnomalies + 1);
    EXPECT_NE(log.find("further anomalies are counted only\n"), std::string::npos);
    // Later tests get the full allowance of logged lines again.
    ResetAnomalySites();
}

TEST_F(DebugTest, CopyDebugLogSavesTheLogAndStartsAnew) {
    twdebug_.Set(nullptr);
    ASSERT_EQ(DebugInit(), 0);
    // Written behind the channel's back; the temporary stream closes at the end of this statement,
    // before the copy is made.
    std::ofstream("v6.dbg") << "trace";
    const uint32_t anomalies = AnomalyCount;
    EXPECT_EQ(CopyDebugLog("CRC"), 0);
    // One anomaly before the copy and one after. Neither is logged, so the new log is empty.
    EXPECT_EQ(AnomalyCount - anomalies, 2u);
    EXPECT_EQ(ReadWhole("CRC/v6.dbg"), "trace");
    ASSERT_TRUE(fs::exists("v6.dbg"));
    EXPECT_EQ(fs::file_size("v6.dbg"), 0u);
    // An existing directory is fine.
    EXPECT_EQ(CopyDebugLog("CRC"), 0);
    // The second copy replaced "trace" with the log that was started empty.
    EXPECT_EQ(fs::file_size("CRC/v6.dbg"), 0u);
}

TEST_F(DebugTest, CopyDebugLogOnlyInLogFileMode) {
    twdebug_.Set("MONO");
    ASSERT_EQ(DebugInit(), 0);
    const uint32_t anomalies = AnomalyCount;
    EXPECT_EQ(CopyDebugLog("CRC"), 0);
    // Mono mode has a log as well, yet the call returns before counting or creating anything.
    EXPECT_EQ(AnomalyCount, anomalies);
    EXPECT_FALSE(fs::exists("CRC"));
}

}  // namespace
}  // namespace vantor
