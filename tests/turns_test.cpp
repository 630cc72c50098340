// Whole turns played by vantor-sim: every machine that plays the same game
// must write the same files after every turn, however the computer players'
// steps are sliced and however the turns are split between runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game_file_support.hpp"
#include "run_program.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

constexpr int kTurns = 10;

class TurnsTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        root_ = test::MakeTempDirectory("vantor_turns_");
        ASSERT_FALSE(root_.empty());
    }
    void TearDown() override { fs::remove_all(root_); }

    test::ProgramRun Sim(const std::vector<std::string>& arguments) {
        return test::RunCommand(VANTOR_SIM_BINARY, arguments, root_.string(),
                                {{"V6DATA", VANTOR_DATA_DIR}});
    }
    // A new game of the preset in its own directory.
    fs::path NewGame(const std::string& name) {
        const fs::path dir = root_ / name;
        const test::ProgramRun run = Sim(
            {"new", "--preset", std::to_string(GetParam()), "--seed", "11", "--dir", dir.string()});
        EXPECT_EQ(run.status, 0) << run.output << run.errors;
        return dir;
    }
    void Play(const fs::path& dir, int turns, std::vector<std::string> options = {}) {
        std::vector<std::string> arguments = {"turns", std::to_string(turns), "--dir", dir.string(),
                                              "--keep"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const test::ProgramRun run = Sim(arguments);
        ASSERT_EQ(run.status, 0) << run.output << run.errors;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), turns + 1) << run.output;
    }
    static fs::path TurnDir(const fs::path& dir, int turn) {
        char name[32];
        std::snprintf(name, sizeof name, "turn-%04d", turn);
        return dir / name;
    }

    fs::path root_;
};

TEST_P(TurnsTest, TwoMachinesWriteTheSameFilesEveryTurn) {
    const fs::path first = NewGame("first");
    const fs::path second = NewGame("second");
    const fs::path sliced = NewGame("sliced");
    const fs::path split = NewGame("split");
    Play(first, kTurns);
    Play(second, kTurns);
    Play(sliced, kTurns, {"--slice", "1"});
    Play(split, kTurns / 2);
    Play(split, kTurns - kTurns / 2);
    for (int turn = 2; turn <= kTurns + 1; ++turn) {
        SCOPED_TRACE("turn " + std::to_string(turn));
        for (const char* extension : {".GV6", ".TV6"}) {
            const fs::path file = test::GameFile(TurnDir(first, turn), extension);
            const std::vector<uint8_t> bytes = test::ReadBytes(file);
            ASSERT_FALSE(test::ReadChunks(bytes).empty()) << file;
            EXPECT_EQ(test::ReadBytes(TurnDir(second, turn) / file.filename()), bytes);
            EXPECT_EQ(test::ReadBytes(TurnDir(sliced, turn) / file.filename()), bytes);
            // A new run starts the side generator afresh: the filler and
            // what follows from it aside.
            EXPECT_EQ(test::ChunksWithoutFiller(TurnDir(split, turn) / file.filename()),
                      test::ChunksWithoutFiller(file));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Presets, TurnsTest, ::testing::Values(0, 1, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Preset" + std::to_string(info.param);
                         });

// The units of owner 0 in a saved game, as vantor-sim lists them.
int UnitsOfPlayerZero(const fs::path& dir) {
    const test::ProgramRun run =
        test::RunCommand(VANTOR_SIM_BINARY, {"dump", "--dir", dir.string()}, dir.string(),
                         {{"V6DATA", VANTOR_DATA_DIR}});
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    std::stringstream lines(run.output);
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("  unit ", 0) == 0 && line.find(" owner 0 ") != std::string::npos) ++count;
    return count;
}

TEST(StartingUnitsTest, TurnFiveBringsTheStartingUnits) {
    const fs::path root = test::MakeTempDirectory("vantor_starting_units_");
    const std::map<std::string, std::string> env = {{"V6DATA", VANTOR_DATA_DIR}};
    const fs::path dir = root / "game";
    ASSERT_EQ(test::RunCommand(VANTOR_SIM_BINARY,
                               {"new", "--preset", "0", "--seed", "5", "--dir", dir.string()},
                               root.string(), env)
                  .status,
              0);
    ASSERT_EQ(test::RunCommand(VANTOR_SIM_BINARY, {"turns", "6", "--dir", dir.string(), "--keep"},
                               root.string(), env)
                  .status,
              0);
    const int before = UnitsOfPlayerZero(dir / "turn-0005");
    EXPECT_GT(before, 0);
    // The human's end of orders in turn 5: a ship, a scout, a leader with
    // two horsemen and a colonist.
    EXPECT_EQ(UnitsOfPlayerZero(dir / "turn-0006"), before + 6);
    EXPECT_EQ(UnitsOfPlayerZero(dir / "turn-0007"), before + 6);
    fs::remove_all(root);
}

}  // namespace
}  // namespace vantor
