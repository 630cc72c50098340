// The first saved game and turn file of a new game, built by the vantor-sim
// tool the way the game start builds them: their chunks, their repeatability
// in another process, the load-and-save round trip and the soldiers each
// leader starts with.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/buffered_file.hpp"
#include "base/bytes.hpp"
#include "base/crc.hpp"
#include "run_program.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

struct Chunk {
    std::string tag;
    std::vector<uint8_t> data;
};

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The chunks of a game file, unscrambled when the file is stored scrambled.
// Empty when the file does not end with its DONE chunk.
std::vector<Chunk> ReadChunks(std::vector<uint8_t> bytes) {
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "V6  ", 4) != 0 &&
        std::memcmp(bytes.data(), "GAM ", 4) != 0) {
        UnscrambleBuffer(bytes.data(), bytes.size(), kScrambleStart);
    }
    std::vector<Chunk> chunks;
    size_t at = 0;
    while (at + 8 <= bytes.size()) {
        const uint32_t length = LoadU32(bytes.data() + at + 4);
        if (length > bytes.size() - at - 8) break;
        Chunk chunk{std::string(reinterpret_cast<const char*>(bytes.data() + at), 4), {}};
        chunk.data.assign(bytes.begin() + static_cast<ptrdiff_t>(at + 8),
                          bytes.begin() + static_cast<ptrdiff_t>(at + 8 + length));
        at += 8 + length;
        chunks.push_back(chunk);
        if (chunks.back().tag == "DONE") return at == bytes.size() ? chunks : std::vector<Chunk>{};
    }
    return {};
}

// The one file of the extension in the directory.
fs::path GameFile(const fs::path& dir, const std::string& extension) {
    fs::path found;
    int count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == extension) {
            found = entry.path();
            ++count;
        }
    }
    EXPECT_EQ(count, 1) << extension << " files in " << dir;
    return found;
}

struct ToolRun {
    int status = -1;
    std::string output;
};

ToolRun RunTool(const std::string& arguments, const fs::path& log) {
    const std::string command =
        std::string("'") + VANTOR_SIM_BINARY + "' " + arguments + " >'" + log.string() + "' 2>&1";
    const int raw = std::system(command.c_str());
    ToolRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    run.output = text.str();
    return run;
}

class SavedGameTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        setenv("V6DATA", VANTOR_DATA_DIR, 1);
        root_ = test::MakeTempDirectory("vantor_saved_game_");
        ASSERT_FALSE(root_.empty());
    }
    void TearDown() override {
        unsetenv("V6DATA");
        fs::remove_all(root_);
    }

    ToolRun Run(const std::string& arguments) { return RunTool(arguments, root_ / "log.txt"); }

    fs::path root_;
};

TEST_P(SavedGameTest, NewGamesRepeatAndSurviveALoadAndSave) {
    const int preset = GetParam();
    for (const char* seed : {"1", "3735928559"}) {
        SCOPED_TRACE(std::string("seed ") + seed);
        const fs::path first = root_ / (std::string("a") + seed);
        const fs::path second = root_ / (std::string("b") + seed);
        const std::string args = "--preset " + std::to_string(preset) + " --seed " + seed;
        ToolRun run = Run("new " + args + " --dir '" + first.string() + "'");
        ASSERT_EQ(run.status, 0) << run.output;
        const std::vector<uint8_t> saved = ReadBytes(GameFile(first, ".GV6"));
        const std::vector<uint8_t> turn = ReadBytes(GameFile(first, ".TV6"));

        // The saved game's chunks.
        const std::vector<Chunk> chunks = ReadChunks(saved);
        ASSERT_FALSE(chunks.empty());
        EXPECT_EQ(chunks.front().tag, "V6  ");
        std::map<std::string, size_t> sizes;
        for (const Chunk& chunk : chunks)
            sizes[chunk.tag] = chunk.data.size();
        const std::map<std::string, size_t> expected = {
            {"WMAP", 262144}, {"IDCN", 28}, {"TRAD", 42300}, {"SCOR", 813}, {"DISC", 14004},
            {"PATH", 21200},  {"PLTM", 32}, {"SNUM", 4},     {"VERS", 4},   {"TURN", 4},
            {"GSET", 52},     {"GVAR", 35}, {"RAND", 4}};
        for (const auto& [tag, size] : expected)
            EXPECT_EQ(sizes[tag], size) << tag;
        EXPECT_EQ(sizes.count("TUST"), preset == 1 ? 1u : 0u);
        for (const Chunk& chunk : chunks) {
            if (chunk.tag == "TURN") {
                EXPECT_EQ(LoadS32(chunk.data.data()), 1);
            }
        }

        // Another process with the same arguments writes the same bytes.
        run = Run("new " + args + " --dir '" + second.string() + "'");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(ReadBytes(GameFile(second, ".GV6")), saved);
        EXPECT_EQ(ReadBytes(GameFile(second, ".TV6")), turn);

        // Loading and saving again keeps every chunk but two values: the RAND
        // chunk holds the next raw value of the game generator, and a load
        // seeds the generator with it, so the second save draws the value
        // after it; the turn file's set-up record carries the checksum of
        // the saved game (offset 43), which changes with it.
        run = Run("resave --dir '" + first.string() + "'");
        ASSERT_EQ(run.status, 0) << run.output;
        const std::vector<Chunk> resaved = ReadChunks(ReadBytes(GameFile(first, ".GV6")));
        ASSERT_EQ(resaved.size(), chunks.size());
        for (size_t i = 0; i < chunks.size(); ++i) {
            SCOPED_TRACE(chunks[i].tag);
            EXPECT_EQ(resaved[i].tag, chunks[i].tag);
            if (chunks[i].tag == "RAND") {
                EXPECT_NE(resaved[i].data, chunks[i].data);
            } else {
                EXPECT_EQ(resaved[i].data, chunks[i].data);
            }
        }
        const std::vector<Chunk> turn_chunks = ReadChunks(turn);
        const std::vector<Chunk> turn_resaved = ReadChunks(ReadBytes(GameFile(first, ".TV6")));
        ASSERT_FALSE(turn_chunks.empty());
        ASSERT_EQ(turn_resaved.size(), turn_chunks.size());
        for (size_t i = 0; i < turn_chunks.size(); ++i) {
            SCOPED_TRACE(turn_chunks[i].tag);
            EXPECT_EQ(turn_resaved[i].tag, turn_chunks[i].tag);
            std::vector<uint8_t> a = turn_chunks[i].data;
            std::vector<uint8_t> b = turn_resaved[i].data;
            if (turn_chunks[i].tag == "TGAM") {
                ASSERT_EQ(a.size(), 522u);
                ASSERT_EQ(b.size(), 522u);
                EXPECT_EQ(LoadS32(a.data() + 39), 1);  // turn
                std::fill(a.begin() + 43, a.begin() + 47, 0);
                std::fill(b.begin() + 43, b.begin() + 47, 0);
            }
            EXPECT_EQ(a, b);
        }

        run = Run("dump --dir '" + first.string() + "'");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("WMAP 262144"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("turn 1 players"), std::string::npos) << run.output;
    }
}

// One unit as `vantor-sim dump` lists it.
struct ListedUnit {
    uint32_t id = 0;
    uint32_t holder = 0;
    int owner = 0;
    int unit_class = 0;
    int level = 0;
    int moves = 0;
    int movement = 0;
    std::string name;
};

std::vector<ListedUnit> ListedUnits(const std::string& output) {
    static const char kUnitLine[] =
        "  unit %x in %x owner %d class %d level %d moves %d movement %d \"%63[^\"]\"";
    std::vector<ListedUnit> units;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        ListedUnit unit;
        char name[64] = {};
        if (std::sscanf(line.c_str(), kUnitLine, &unit.id, &unit.holder, &unit.owner,
                        &unit.unit_class, &unit.level, &unit.moves, &unit.movement, name) == 8) {
            unit.name = name;
            units.push_back(unit);
        }
    }
    return units;
}

// The starting forces name classes: class 3 must be foot soldiers and class
// 5 horsemen, in the nations' table and in the native nations' one alike,
// since the battles fight them as foot and cavalry.
TEST_P(SavedGameTest, LeadersLeadFootOfClassThreeAndHorseOfClassFive) {
    const int preset = GetParam();
    const fs::path dir = root_ / "game";
    ToolRun run =
        Run("new --preset " + std::to_string(preset) + " --seed 1 --dir '" + dir.string() + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    run = Run("dump --dir '" + dir.string() + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    int players = 0;
    const size_t summary = run.output.find(" players ");
    ASSERT_NE(summary, std::string::npos) << run.output;
    ASSERT_EQ(std::sscanf(run.output.c_str() + summary, " players %d", &players), 1);
    const std::vector<ListedUnit> units = ListedUnits(run.output);
    ASSERT_FALSE(units.empty()) << run.output;

    const std::set<std::string> foot = {"Militia", "Musketeers", "Braves", "Warriors"};
    const std::set<std::string> horse = {"Light Horse", "Horse Riders"};
    std::map<int, int> slowest_scout;
    for (const ListedUnit& unit : units) {
        if (unit.unit_class != 1) continue;
        auto [at, added] = slowest_scout.emplace(unit.owner, unit.moves);
        if (!added) at->second = std::min(at->second, unit.moves);
    }
    // Per owner, the soldiers of each leader as (class-3 count, class-5 count).
    std::map<int, std::multiset<std::pair<int, int>>> squads;
    for (const ListedUnit& leader : units) {
        if (leader.unit_class != 6) continue;
        std::pair<int, int> squad;
        for (const ListedUnit& unit : units) {
            if (unit.holder != leader.id) continue;
            SCOPED_TRACE(unit.name);
            ASSERT_TRUE(slowest_scout.count(unit.owner));
            const int scout_moves = slowest_scout[unit.owner];
            if (unit.unit_class == 3) {
                ++squad.first;
                EXPECT_EQ(unit.movement, 0);
                EXPECT_TRUE(foot.count(unit.name));
                EXPECT_LT(unit.moves, scout_moves);
            } else if (unit.unit_class == 5) {
                ++squad.second;
                EXPECT_EQ(unit.movement, 1);
                EXPECT_TRUE(horse.count(unit.name));
                EXPECT_GE(unit.moves, scout_moves);
            } else {
                ADD_FAILURE() << "a leader holds a unit of class " << unit.unit_class;
            }
        }
        squads[leader.owner].insert(squad);
    }
    // Game types 1 and 2 (the presets of those numbers) give two leaders,
    // with three foot and two horse, and with three foot; the others one
    // leader with three foot.
    const std::multiset<std::pair<int, int>> expected =
        preset == 1 || preset == 2 ? std::multiset<std::pair<int, int>>{{3, 2}, {3, 0}}
                                   : std::multiset<std::pair<int, int>>{{3, 0}};
    EXPECT_EQ(static_cast<int>(squads.size()), players);
    for (const auto& [owner, found] : squads)
        EXPECT_EQ(found, expected) << "owner " << owner;
    // Presets 3 and 5 have a native nation, whose soldiers come from the
    // native nations' table.
    const bool natives = std::any_of(units.begin(), units.end(),
                                     [](const ListedUnit& unit) { return unit.name == "Braves"; });
    EXPECT_EQ(natives, preset == 3 || preset == 5);
}

INSTANTIATE_TEST_SUITE_P(Presets, SavedGameTest, ::testing::Range(0, 6));

// What a new game writes must never drift by accident: the CRC-32 of both
// files of preset 0 on map seed 1 (as stored, scrambled). A change to the
// rules, the type tables or the strings a new game reads moves them; the
// commit that does so says why.
TEST(NewGameGoldenTest, TheFirstFilesOfPresetZeroAreUnchanged) {
    setenv("V6DATA", VANTOR_DATA_DIR, 1);
    const fs::path root = test::MakeTempDirectory("vantor_golden_");
    const ToolRun run =
        RunTool("new --preset 0 --seed 1 --dir '" + root.string() + "'", root / "log.txt");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<uint8_t> saved = ReadBytes(GameFile(root, ".GV6"));
    const std::vector<uint8_t> turn = ReadBytes(GameFile(root, ".TV6"));
    EXPECT_EQ(saved.size(), 347392u);
    EXPECT_EQ(Crc32(0, saved.data(), saved.size()), 81345719u);
    EXPECT_EQ(turn.size(), 546u);
    EXPECT_EQ(Crc32(0, turn.data(), turn.size()), 2870305406u);
    unsetenv("V6DATA");
    fs::remove_all(root);
}

TEST(SavedGameToolTest, RefusesBadArgumentsAndMissingGames) {
    const fs::path root = test::MakeTempDirectory("vantor_saved_game_tool_");
    setenv("V6DATA", VANTOR_DATA_DIR, 1);
    const std::vector<std::string> cases = {"",
                                            "new --preset 6 --seed 1 --dir x",
                                            "new --preset 1 --dir x",
                                            "fly --dir x",
                                            "resave --dir '" + root.string() + "'",
                                            "dump --dir '" + root.string() + "/none'"};
    for (const std::string& args : cases) {
        const ToolRun run = RunTool(args, root / "log.txt");
        EXPECT_EQ(run.status, 1) << args << "\n" << run.output;
        EXPECT_FALSE(run.output.empty()) << args;
    }
    unsetenv("V6DATA");
    fs::remove_all(root);
}

}  // namespace
}  // namespace vantor
