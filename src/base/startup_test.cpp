/*
 * Checks the start-up walk, the main-loop pass, argument hand-over and fatal exits by running them
 * on small fake tables. The fake rows append to a shared log, and the tests compare that log and
 * the captured console text with exact expectations. Fatal errors end the process, so those tests
 * run in a child process whose output goes to a file that the parent reads afterwards. The code
 * under test keeps its state in globals, so fixtures and tests reset what they touch.
 */
#include "base/startup.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/guard.hpp"
#include "base/screen.hpp"

namespace vantor {
namespace {

// A log of what the fake rows did, in order.
std::vector<std::string> g_calls;

// The table holds plain function pointers, which carry no data, so the row number and the result
// are built into each instance as template arguments.
template <int N, int Result>
int FakeStart() {
    g_calls.push_back("start" + std::to_string(N));
    return Result;
}

template <int N>
int FakeStop() {
    g_calls.push_back("stop" + std::to_string(N));
    return 0;
}

// A row that behaves like a successful screen start: it leaves the text
// console, so nothing more is printed.
int LeaveTextScreen() {
    g_calls.push_back("screen");
    TextScreenActive = 0;
    return 0;
}

class StartupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_calls.clear();
        TextScreenActive = 1;
    }
    void TearDown() override {
        // The installed span may point at a vector local to the test that just ended, so it is
        // replaced before anything can walk it.
        SetStartupTable({});
        TextScreenActive = 1;
    }

    // Runs StartupAll over table and returns what it printed.
    std::string Start(std::span<const StartupEntry> table, int* result) {
        SetStartupTable(table);
        char name[] = "vantor";
        // With argc 1 there are no arguments to parse, so the output holds just the banner and the
        // rows.
        char* argv[] = {name, nullptr};
        ::testing::internal::CaptureStdout();
        *result = StartupAll(1, argv);
        return ::testing::internal::GetCapturedStdout();
    }
};

// Row 1 fails but is optional, so the walk goes on; row 2 is required and stops it with 7, leaving
// row 3 unstarted.
const StartupEntry kFailingRequired[] = {
    {"One", 1, FakeStart<0, 0>, FakeStop<0>, nullptr},
    {"Two", 0, FakeStart<1, 1>, FakeStop<1>, nullptr},
    {"Three", 1, FakeStart<2, 7>, FakeStop<2>, "No three\n"},
    {"Four", 1, FakeStart<3, 0>, FakeStop<3>, nullptr},
};

TEST_F(StartupTest, WalkStopsAtFailingRequiredRowAndShutdownStopsEveryRowInReverse) {
    // The counter runs on across tests, so the difference is compared, not the total.
    const uint32_t anomalies = AnomalyCount;
    int result = -1;
    const std::string printed = Start(kFailingRequired, &result);

    EXPECT_EQ(result, 7);
    // The failure text brings its own line feed and the format adds two more, hence three after
    // "No three".
    EXPECT_EQ(printed,
              "\nVantor PC version May 09 1996\n\n"
              "One Init ... OK\n"
              "Two Init ... Failed\n"
              "Three Init ... Failed\n\n\nNo three\n\n\n");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"start0", "start1", "start2"}));
    EXPECT_EQ(AnomalyCount - anomalies, 1u);  // the row with a failure text

    g_calls.clear();
    ShutdownAll();
    // stop3 is expected although start3 never ran: the shutdown does not track which rows came up.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"stop3", "stop2", "stop1", "stop0"}));
}

TEST_F(StartupTest, RowsPastTheThirteenthAndAfterTheScreenPrintNothing) {
    std::vector<StartupEntry> table(16,
                                    StartupEntry{"Row", 1, FakeStart<0, 0>, FakeStop<0>, nullptr});
    // Row 12 gets its "Init ... " before its start clears the flag, so no "OK" follows; rows 13 to
    // 15 then run silently.
    table[12].start = LeaveTextScreen;
    int result = -1;
    const std::string printed = Start(table, &result);
    EXPECT_EQ(result, 0);
    std::string expected = "\nVantor PC version May 09 1996\n\n";
    for (int i = 0; i < 12; ++i)
        expected += "Row Init ... OK\n";
    expected += "Row Init ... ";  // the row that switched the screen prints no result
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(g_calls.size(), 16u);
}

TEST_F(StartupTest, FailingRowAfterTheScreenHasNoInitLine) {
    const StartupEntry table[] = {
        {"Row", 1, FakeStart<0, 0>, FakeStop<0>, nullptr},
    };
    // Fourteen rows fill indexes 0 to 13, which puts "Screen" at 14, the first index without an
    // "Init" line. The text screen is still active, so its "Failed" and failure text do appear.
    std::vector<StartupEntry> rows(14, table[0]);
    rows.push_back({"Screen", 1, FakeStart<14, 1>, FakeStop<14>, "No screen\n"});
    int result = -1;
    const std::string printed = Start(rows, &result);
    EXPECT_EQ(result, 1);
    EXPECT_NE(printed.find("Row Init ... OK\nFailed\n\n\nNo screen\n\n\n"), std::string::npos);
    EXPECT_EQ(printed.find("Screen Init"), std::string::npos);
}

TEST(ParseArgumentTest, HandsEachArgumentToTheInstalledParser) {
    // Static, so the lambda can use it without a capture; a capturing lambda would not convert to
    // the plain function pointer the setter takes. It is cleared because it outlives one run of
    // the test.
    static std::vector<std::string> seen;
    seen.clear();
    SetArgumentParser([](const char* text) {
        seen.emplace_back(text);
        return 0;
    });
    ParseArgument("NOGOV");
    ParseArgument(nullptr);
    ParseArgument("/x");
    SetArgumentParser(nullptr);
    ParseArgument("dropped");
    EXPECT_EQ(seen, (std::vector<std::string>{"NOGOV", "/x"}));
}

TEST(MainLoopPassTest, RunsTheInstalledPassOrEndsTheLoop) {
    static int passes = 0;
    passes = 0;
    // MainLoopPass returns this global as it stands, so a value left at 1 would make the first
    // check fail.
    QuitRequested = 0;
    SetMainPass([] { ++passes; });
    EXPECT_EQ(MainLoopPass(), 0);
    EXPECT_EQ(passes, 1);
    SetMainPass(nullptr);
    EXPECT_EQ(MainLoopPass(), 1);
    EXPECT_EQ(passes, 1);
    // The pass without a routine set this to 1; it is put back for later tests.
    QuitRequested = 0;
}

TEST(VMTestRowTest, SkippedRowSucceedsWithoutAllocating) {
    // Stops the test here if the skip is off, since VMTestInit would then allocate the block.
    ASSERT_EQ(VMTestSkip, 1);
    EXPECT_EQ(VMTestInit(), 0);
    EXPECT_EQ(VMTestShutdown(), 0);
}

TEST(RunStepTest, ReturnsTheStepsResult) {
    EXPECT_EQ(RunStep([] { return 5; }), 5);
    EXPECT_EQ(RunStep(nullptr), 0);
}

// FatalError runs the stop routines of the table in force; these rows show
// what ran by writing to standard output, which the dying child sends to a
// file.
int NoisyStop() {
    std::fputs("[stop]", stdout);
    return 0;
}

// Needs no return statement, because FatalError is declared noreturn.
int NestedFatalStop() {
    std::fputs("[nested]", stdout);
    FatalError(45, "Bad Memory Type\n");
}

const StartupEntry kNoisyTable[] = {
    {"A", 1, FakeStart<0, 0>, NoisyStop, nullptr},
    {"B", 1, FakeStart<1, 0>, NoisyStop, nullptr},
};
// B comes last and so stops first, which makes its nested error strike before A is reached.
const StartupEntry kNestedTable[] = {
    {"A", 1, FakeStart<0, 0>, NoisyStop, nullptr},
    {"B", 1, FakeStart<1, 0>, NestedFatalStop, nullptr},
};

class FatalErrorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // In this style the child starts the test program afresh and runs the test again up to the
        // death statement, instead of continuing from a fork.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The dying child re-runs this set-up, so the name must not depend on
        // anything that differs between the two processes.
        output_ = std::filesystem::temp_directory_path() /
                  (std::string("vantor_fatal_") +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove(output_);
    }
    void TearDown() override { std::filesystem::remove(output_); }

    // In the child: standard output goes to the file, then FatalError.
    [[noreturn]] void Die(std::span<const StartupEntry> table, int code, const char* text) {
        SetStartupTable(table);
        // Mode "w" empties the file, so each case in a loop reads back just its own output. If the
        // file cannot be opened, abort ends the child by a signal and the expected exit code is
        // not met.
        if (!std::freopen(output_.c_str(), "w", stdout)) std::abort();
        FatalError(code, text);
    }

    std::string Printed() const {
        std::ifstream in(output_);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }

    std::filesystem::path output_;
};

TEST_F(FatalErrorTest, RunsEveryStopRoutineThenPrintsAndExitsWithTheCode) {
    const struct {
        int code;
        const char* text;
        const char* printed;
    } cases[] = {
        {89, "Double Free\n", "[stop][stop]ERROR 89:Double Free\n\n"},
        {45, "Bad Memory Type\n", "[stop][stop]ERROR 45:Bad Memory Type\n\n"},
        {4, "Out of Pool Space\n", "[stop][stop]ERROR 4:Out of Pool Space\n\n"},
    };
    for (const auto& c : cases) {
        // The empty pattern accepts whatever is on standard error; the message goes to standard
        // output and is checked through the file. Only the stop routines run, as Die never calls
        // StartupAll.
        EXPECT_EXIT(Die(kNoisyTable, c.code, c.text), ::testing::ExitedWithCode(c.code), "");
        EXPECT_EQ(Printed(), c.printed);
    }
}

TEST_F(FatalErrorTest, ACodeOutsideTheByteRangeIsPrintedWholeAndExitsWith255) {
    EXPECT_EXIT(Die(kNoisyTable, 300, "gone"), ::testing::ExitedWithCode(255), "");
    EXPECT_EQ(Printed(), "[stop][stop]ERROR 300:gone\n");
    EXPECT_EXIT(Die(kNoisyTable, 256, "gone"), ::testing::ExitedWithCode(255), "");
    EXPECT_EQ(Printed(), "[stop][stop]ERROR 256:gone\n");
    // Covers both ends of the range that is kept, 1 and 255, and the values just outside it, 0 and
    // 256, along with a negative code.
    const std::pair<int, int> statuses[] = {{1, 1}, {255, 255}, {256, 255}, {0, 255}, {-1, 255}};
    for (const auto& [code, status] : statuses)
        EXPECT_EQ(FatalExitStatus(code), status) << code;
}

TEST_F(FatalErrorTest, FatalErrorDuringTheShutdownExitsAtOnceWithItsOwnCode) {
    // The outer call has code 89, but the nested one ends the process first, so the status is 45.
    EXPECT_EXIT(Die(kNestedTable, 89, "Double Free\n"), ::testing::ExitedWithCode(45), "");
    // Rows stop last first: the nested error ends the process before row A
    // stops and before any message.
    EXPECT_EQ(Printed(), "[nested]");
}

}  // namespace
}  // namespace vantor
