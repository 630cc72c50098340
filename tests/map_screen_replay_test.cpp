// The map screen in the real game, driven by recorded input in the
// directory of a game vantor-sim built: every screenshot on the map prints
// its file, the zoom and the view offset, so the zoom keys, the menu bar's
// zoom buttons and the scroll keys can be followed shot by shot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

struct Shot {
    std::string file;
    int zoom = 0;
    int x = 0;
    int y = 0;
};

std::vector<Shot> ParseShots(const std::string& output) {
    std::vector<Shot> shots;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        Shot shot;
        std::string zoom_word, offset_word;
        if (words >> shot.file >> zoom_word >> shot.zoom >> offset_word >> shot.x >> shot.y &&
            zoom_word == "zoom" && offset_word == "offset")
            shots.push_back(shot);
    }
    return shots;
}

class MapScreenReplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = test::MakeTempDirectory("vantor_map_replay_");
        ASSERT_FALSE(root_.empty());
        game_ = root_ / "game";
        const test::ProgramRun built = test::RunCommand(
            VANTOR_SIM_BINARY, {"new", "--preset", "0", "--seed", "5", "--dir", game_.string()},
            root_.string(), {{"V6DATA", VANTOR_DATA_DIR}});
        ASSERT_EQ(built.status, 0) << built.errors;
    }
    void TearDown() override { fs::remove_all(root_); }

    test::ProgramRun Play(const std::string& steps) {
        const std::string replay = std::string(
                                       "key Escape\nwait 2\nkey Escape\nwait 2\nkey Escape\n"
                                       "state 4 20000\nwait 5\n") +
                                   steps + "quit\n";
        std::ofstream(root_ / "replay.txt") << replay;
        return test::RunProgram({"NOGOV"}, game_.string(),
                                {{"V6DATA", VANTOR_DATA_DIR},
                                 {"TWDEBUG", ""},
                                 {"VANTOR_REPLAY", (root_ / "replay.txt").string()}});
    }

    fs::path root_;
    fs::path game_;
};

TEST_F(MapScreenReplayTest, ZoomKeysButtonsAndScrollKeysMoveTheView) {
    // "=" is the "+" key unshifted. The zoom buttons sit at the right end of
    // the menu bar (y 15..30): Map3 is the last, 70 pixels wide, Map2 and
    // Map1 before it, 30 wide and overlapping by 2.
    const test::ProgramRun run = Play(
        "key F12\n"
        "key =\nwait 2\nkey F12\n"
        "key -\nwait 2\nkey -\nwait 2\nkey F12\n"
        "click left 531 22\nwait 2\nkey F12\n"
        "click left 559 22\nwait 2\nkey F12\n"
        "key Right\nwait 2\nkey F12\n"
        "key Down\nwait 2\nkey F12\n"
        "key Left\nwait 2\nkey Up\nwait 2\nkey F12\n"
        "key Home\nwait 2\nkey F12\n"
        "key End\nwait 2\nkey F12\n"
        "move 0 240\nwait 3\nmove 320 240\nwait 2\nkey F12\n");
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    const std::vector<Shot> shots = ParseShots(run.output);
    ASSERT_EQ(shots.size(), 11u) << run.output;
    for (const Shot& shot : shots)
        EXPECT_TRUE(fs::exists(game_ / shot.file)) << shot.file;
    // Entering a game without a saved view: zoom 5.
    const int zooms[] = {5, 6, 4, 5, 4, 4, 4, 4, 4, 4, 4};
    for (size_t i = 0; i < shots.size(); ++i)
        EXPECT_EQ(shots[i].zoom, zooms[i]) << "shot " << i;
    // Back at a zoom, the view is where it was (the point under the centre
    // stays there).
    EXPECT_NEAR(shots[3].x, shots[0].x, 2);
    EXPECT_NEAR(shots[3].y, shots[0].y, 2);
    EXPECT_EQ(shots[4].x, shots[2].x);
    EXPECT_EQ(shots[4].y, shots[2].y);
    // Right moves the offset left by 128, Down up by 128, and back again.
    EXPECT_EQ(shots[5].x, shots[4].x - 128);
    EXPECT_EQ(shots[5].y, shots[4].y);
    EXPECT_EQ(shots[6].x, shots[5].x);
    EXPECT_EQ(shots[6].y, shots[5].y - 128);
    EXPECT_EQ(shots[7].x, shots[4].x);
    EXPECT_EQ(shots[7].y, shots[4].y);
    // Home: up and left at once; End: down and left.
    EXPECT_EQ(shots[8].x, shots[7].x + 128);
    EXPECT_EQ(shots[8].y, shots[7].y + 128);
    EXPECT_EQ(shots[9].x, shots[8].x + 128);
    EXPECT_EQ(shots[9].y, shots[8].y - 128);
    // The pointer at the left edge: 32 pixels a frame to the left.
    const int edge = shots[10].x - shots[9].x;
    EXPECT_GE(edge, 32);
    EXPECT_EQ(edge % 32, 0);
    EXPECT_EQ(shots[10].y, shots[9].y);
}

TEST_F(MapScreenReplayTest, AScrollOffTheMapIsRefused) {
    std::string steps = "key -\nwait 2\nkey F12\n";
    // Far more steps up than the map is high at zoom 4 (32 tiles a step).
    for (int i = 0; i < 300; ++i)
        steps += "key Up\n";
    steps += "wait 2\nkey F12\nkey Up\nwait 2\nkey F12\n";
    const test::ProgramRun run = Play(steps);
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    const std::vector<Shot> shots = ParseShots(run.output);
    ASSERT_EQ(shots.size(), 3u) << run.output;
    EXPECT_EQ(shots[0].zoom, 4);
    EXPECT_GT(shots[1].y, shots[0].y);
    EXPECT_EQ(shots[2].x, shots[1].x);
    EXPECT_EQ(shots[2].y, shots[1].y);
}

}  // namespace
}  // namespace vantor
