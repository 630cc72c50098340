// A whole game of computer players played by vantor-sim: the same saved
// game after every turn however the players' steps fall into frames, and
// the same game at the end however the turns are split between runs.
#include <gtest/gtest.h>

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

constexpr int kTurns = 100;

class ComputerTurnsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = test::MakeTempDirectory("vantor_computer_turns_");
        ASSERT_FALSE(root_.empty());
    }
    void TearDown() override { fs::remove_all(root_); }

    test::ProgramRun Sim(const std::vector<std::string>& arguments) {
        return test::RunCommand(VANTOR_SIM_BINARY, arguments, root_.string(),
                                {{"V6DATA", VANTOR_DATA_DIR}});
    }
    fs::path NewGame(const std::string& name) {
        const fs::path dir = root_ / name;
        const test::ProgramRun run = Sim(
            {"new", "--preset", "0", "--seed", "23", "--computers", "7", "--dir", dir.string()});
        EXPECT_EQ(run.status, 0) << run.output << run.errors;
        return dir;
    }
    // The saved game's size and CRC-32 of every turn played.
    std::vector<std::string> Play(const fs::path& dir, int turns,
                                  std::vector<std::string> options = {}) {
        std::vector<std::string> arguments = {"turns", std::to_string(turns), "--dir",
                                              dir.string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const test::ProgramRun run = Sim(arguments);
        EXPECT_EQ(run.status, 0) << run.output << run.errors;
        std::vector<std::string> saved;
        std::stringstream lines(run.output);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("turn ", 0) != 0) continue;
            // "turn N saved B bytes crc C ..." up to the time taken.
            const size_t end = line.find(" ms");
            saved.push_back(line.substr(0, line.rfind(' ', end - 1)));
        }
        return saved;
    }

    fs::path root_;
};

TEST_F(ComputerTurnsTest, SlicedStepsAndSplitRunsPlayTheSameGame) {
    const fs::path whole = NewGame("whole");
    const fs::path sliced = NewGame("sliced");
    const fs::path split = NewGame("split");
    const std::vector<std::string> first = Play(whole, kTurns);
    ASSERT_EQ(first.size(), static_cast<size_t>(kTurns));
    EXPECT_EQ(Play(sliced, kTurns, {"--slice", "1"}), first);
    Play(split, kTurns / 2);
    Play(split, kTurns - kTurns / 2);
    const fs::path file = test::GameFile(whole, ".GV6");
    // A new run starts the side generator afresh: the filler aside.
    EXPECT_EQ(test::ChunksWithoutFiller(split / file.filename()), test::ChunksWithoutFiller(file));

    // Every player has kept a goal tree between its turns.
    const std::vector<test::Chunk> chunks = test::ReadChunks(test::ReadBytes(file));
    bool seen = false;
    for (const test::Chunk& chunk : chunks) {
        if (chunk.tag != "AIAI") continue;
        seen = true;
        ASSERT_EQ(chunk.data.size(), 52528u);
        for (int player = 0; player < 7; ++player) {
            const uint8_t* at = chunk.data.data() + player * 7504;
            const uint32_t length = at[0] | at[1] << 8 | at[2] << 16 | uint32_t(at[3]) << 24;
            EXPECT_GT(length, 12u) << "player " << player;
            EXPECT_LE(length, 7500u) << "player " << player;
        }
    }
    EXPECT_TRUE(seen);

    // The players have landed and founded colonies.
    const test::ProgramRun dump = Sim({"dump", "--dir", whole.string()});
    ASSERT_EQ(dump.status, 0) << dump.errors;
    const size_t at = dump.output.find(" colonies ");
    ASSERT_NE(at, std::string::npos) << dump.output;
    EXPECT_GE(std::stoi(dump.output.substr(at + 10)), 7) << dump.output.substr(0, 400);
}

}  // namespace
}  // namespace vantor
