// The game started as a process, with and without its data set.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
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

// A data file put in the current directory stands in for the data set's: a
// damaged one is named in the debug log with what was wrong, and a damaged
// font stops the start-up at its row, which names it.
TEST_F(ProgramStartTest, DamagedDataFilesAreNamedInTheDebugLog) {
    const std::map<std::string, std::string> env = {{"V6DATA", VANTOR_DATA_DIR}, {"TWDEBUG", ""}};
    struct Case {
        const char* file;
        std::string content;
        int status;
        const char* logged;
    };
    const Case cases[] = {
        {"ENGLISH.STR", "", 0, "ENGLISH.STR: holds no texts\n"},
        {"ENGLISH.STR", "TOM1One\r\nTOM1Two\r\n", 0, "ENGLISH.STR: a key given twice (line 2)\n"},
        {"FACTENG.STR", "stray\r\n", 0, "FACTENG.STR: a line before the first entry (line 1)\n"},
        {"GROUP.IFO", "", 0, "GROUP.IFO: 172 of 172 groups refused"},
        {"SEQ.IFO", "", 0, "SEQ.IFO: shorter than its table offset\n"},
        {"adt_m.dat", "1 2 3\r\n", 0, "adt_m.dat: a row with too few numbers"},
        {"adt_su.dat", "", 0, "adt_su.dat: the file ends before its last row (line 1)\n"},
        {"fntC.fnt", std::string("\x05\x00", 2), 1,
         "fntC.fnt: font data shorter than its header\n"},
        {"V6.DS", "", 5, "V6.DS: no end mark after the bank's header\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove(directory_ + "/v6.dbg");
        const std::string path = directory_ + "/" + c.file;
        std::ofstream(path, std::ios::binary) << c.content;
        const ProgramRun run = RunProgram({}, directory_, env);
        std::filesystem::remove(path);
        EXPECT_EQ(run.status, c.status) << run.output;
        std::ifstream in(directory_ + "/v6.dbg");
        std::stringstream log;
        log << in.rdbuf();
        EXPECT_NE(log.str().find(c.logged), std::string::npos) << log.str();
        if (std::string(c.file) == "fntC.fnt") {
            EXPECT_NE(run.output.find("Font Init ... fntC.fnt Failed\n"), std::string::npos)
                << run.output;
        }
    }
    // The data set itself is sound: its files are named nowhere in the log.
    std::filesystem::remove(directory_ + "/v6.dbg");
    const ProgramRun run = RunProgram({}, directory_, env);
    EXPECT_EQ(run.status, 0);
    std::ifstream in(directory_ + "/v6.dbg");
    std::stringstream log;
    log << in.rdbuf();
    for (const std::string line : {".STR: ", ".IFO: ", ".dat: ", ".fnt: ", ".DS: "})
        EXPECT_EQ(log.str().find(line), std::string::npos) << log.str();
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
