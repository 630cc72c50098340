// The game started as a process, with and without its data set.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "run_program.hpp"

namespace vantor::test {
namespace {

class ProgramStartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        directory_ = MakeTempDirectory("vantor_start_");
        data_ = MakeTempDirectory("vantor_nodata_");
        ASSERT_FALSE(directory_.empty());
        ASSERT_FALSE(data_.empty());
    }
    void TearDown() override {
        std::filesystem::remove_all(directory_);
        std::filesystem::remove_all(data_);
    }

    std::string directory_;
    std::string data_;
};

TEST_F(ProgramStartTest, WithoutDataTheWalkStopsAtTheDataLibraryAndExitsWithOne) {
    const ProgramRun run = RunProgram({}, directory_, {{"V6DATA", data_}, {"TWDEBUG", ""}});
    EXPECT_EQ(run.status, 1);
    // The free-memory figure varies from machine to machine.
    std::string output = run.output;
    const std::string ram = "RAM available: ";
    const size_t digits = output.find(ram);
    ASSERT_NE(digits, std::string::npos) << output;
    const size_t first = digits + ram.size();
    const size_t last = output.find_first_not_of("0123456789", first);
    ASSERT_GT(last, first) << output;
    output.replace(first, last - first, "N");
    EXPECT_EQ(output,
              "\nVantor PC version May 09 1996\n\n"
              "Debug Init ... OK\n"
              "Memory Init ... RAM available: N bytes ... OK\n"
              "Options Init ... Failed\n"
              "CD ROM Init ... Failed\n"
              "Data Library Init ... DataPath is " +
                  data_ +
                  "/  ... Failed\n"
                  "\n\nData files not found\n\n\n");
    EXPECT_EQ(run.errors, "");
    // The default debug channel is the (empty) log file in the current directory.
    EXPECT_TRUE(std::filesystem::exists(directory_ + "/v6.dbg"));
}

TEST_F(ProgramStartTest, WithTheDataSetEveryRowStartsAndTheOptionsAreKept) {
    const std::map<std::string, std::string> env = {{"V6DATA", VANTOR_DATA_DIR}, {"TWDEBUG", ""}};
    // Unthrottled frames: the intro and the exit screen pass quickly.
    const ProgramRun first = RunProgram({"NOGOV"}, directory_, env);
    EXPECT_EQ(first.status, 0) << first.output;
    for (const char* line : {"Options Init ... Failed\n",
                             "Data Library Init ... DataPath is " VANTOR_DATA_DIR "/  ... OK\n",
                             "Strings Init ... OK\n", "Font Init ... OK\n"}) {
        EXPECT_NE(first.output.find(line), std::string::npos) << line << first.output;
    }
    // A first run writes the defaults; a second reads them and writes nothing.
    const std::string config = directory_ + "/vantor.cfg";
    ASSERT_TRUE(std::filesystem::exists(config));
    EXPECT_EQ(std::filesystem::file_size(config), 150u);
    const auto written = std::filesystem::last_write_time(config);
    const ProgramRun second = RunProgram({"NOGOV"}, directory_, env);
    EXPECT_EQ(second.status, 0);
    EXPECT_NE(second.output.find("Options Init ... OK\n"), std::string::npos) << second.output;
    EXPECT_EQ(std::filesystem::last_write_time(config), written);
}

TEST_F(ProgramStartTest, BogusDebugChannelStopsTheFirstRow) {
    const ProgramRun run = RunProgram({"/nogov"}, directory_, {{"TWDEBUG", "COM9"}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output,
              "\nVantor PC version May 09 1996\n\n"
              "Debug Init ... Bogus TWDEBUG: COM9\nFailed\n");
}

}  // namespace
}  // namespace vantor::test
