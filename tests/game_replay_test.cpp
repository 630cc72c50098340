// The game itself, driven by recorded input: it plays turns of a game that
// vantor-sim built and writes the same saved games as vantor-sim's own
// turns, and a second run goes on with the game the first one left.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "game_file_support.hpp"
#include "run_program.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

// Past the intro, onto the map, one turn ended, back on the map.
constexpr const char* kOneTurn =
    "# the intro's steps\n"
    "key Escape\n"
    "wait 2\n"
    "key Escape\n"
    "wait 2\n"
    "key Escape\n"
    "state 4 20000\n"
    "key F12\n"
    "key E\n"
    "wait 2\n"
    "# the end-of-turn prompt's default button\n"
    "key Return\n"
    "state 2\n"
    "key F12\n"
    "state 4 20000\n"
    "key F12\n"
    "quit\n";

class GameReplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = test::MakeTempDirectory("vantor_game_replay_");
        ASSERT_FALSE(root_.empty());
    }
    void TearDown() override { fs::remove_all(root_); }

    test::ProgramRun Sim(const std::vector<std::string>& arguments) {
        return test::RunCommand(VANTOR_SIM_BINARY, arguments, root_.string(),
                                {{"V6DATA", VANTOR_DATA_DIR}});
    }
    test::ProgramRun Game(const fs::path& dir, const std::string& replay) {
        std::ofstream(root_ / "replay.txt") << replay;
        return test::RunProgram({"NOGOV"}, dir.string(),
                                {{"V6DATA", VANTOR_DATA_DIR},
                                 {"TWDEBUG", ""},
                                 {"VANTOR_REPLAY", (root_ / "replay.txt").string()}});
    }

    fs::path root_;
};

TEST_F(GameReplayTest, TheGamePlaysTheTurnsVantorSimPlays) {
    const fs::path game = root_ / "game";
    const fs::path sim = root_ / "sim";
    ASSERT_EQ(Sim({"new", "--preset", "0", "--seed", "9", "--dir", game.string()}).status, 0);
    ASSERT_EQ(Sim({"new", "--preset", "0", "--seed", "9", "--dir", sim.string()}).status, 0);
    ASSERT_EQ(Sim({"turns", "2", "--dir", sim.string(), "--keep"}).status, 0);
    const std::string saved = test::GameFile(game, ".GV6").filename().string();

    for (const char* turn : {"turn-0002", "turn-0003"}) {
        SCOPED_TRACE(turn);
        const test::ProgramRun run = Game(game, kOneTurn);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(test::ChunksWithoutFiller(game / saved),
                  test::ChunksWithoutFiller(sim / turn / saved));
    }
    // A screenshot of the map, of the processing and of the map again, each
    // run.
    for (const char* shot : {"SCREEN01.LBM", "SCREEN02.LBM", "SCREEN03.LBM", "SCREEN06.LBM"})
        EXPECT_TRUE(fs::exists(game / shot)) << shot;
}

TEST_F(GameReplayTest, ABadReplayLineEndsTheRunNamingIt) {
    const test::ProgramRun run = Game(root_, "wait 1\nkey E\nfly away\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("replay line 3: fly away"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace vantor
