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
#include <functional>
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
#include "game_file_support.hpp"
#include "run_program.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

using test::Chunk;
using test::GameFile;
using test::ReadBytes;
using test::ReadChunks;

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
        EXPECT_NE(run.output.find("  trade orders 0 shipments 0 agreements 0\n"), std::string::npos)
            << run.output;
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
    EXPECT_EQ(saved.size(), 399924u);
    EXPECT_EQ(Crc32(0, saved.data(), saved.size()), 2955496836u);
    EXPECT_EQ(turn.size(), 546u);
    EXPECT_EQ(Crc32(0, turn.data(), turn.size()), 2227104768u);
    unsetenv("V6DATA");
    fs::remove_all(root);
}

// Plain chunk bytes back into a file as the game stores it.
std::vector<uint8_t> JoinChunks(const std::vector<Chunk>& chunks) {
    std::vector<uint8_t> bytes;
    for (const Chunk& chunk : chunks) {
        const size_t at = bytes.size();
        bytes.resize(at + 8);
        std::memcpy(bytes.data() + at, chunk.tag.data(), 4);
        StoreU32(bytes.data() + at + 4, static_cast<uint32_t>(chunk.data.size()));
        bytes.insert(bytes.end(), chunk.data.begin(), chunk.data.end());
    }
    return bytes;
}
std::vector<uint8_t> Scrambled(std::vector<uint8_t> bytes) {
    ScrambleBuffer(bytes.data(), bytes.size(), kScrambleStart);
    return bytes;
}
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}
std::vector<Chunk> Without(std::vector<Chunk> chunks, const std::string& tag) {
    chunks.erase(std::remove_if(chunks.begin(), chunks.end(),
                                [&](const Chunk& chunk) { return chunk.tag == tag; }),
                 chunks.end());
    return chunks;
}
std::vector<Chunk> Changed(std::vector<Chunk> chunks, const std::string& tag,
                           const std::function<void(std::vector<uint8_t>&)>& change) {
    for (Chunk& chunk : chunks) {
        if (chunk.tag == tag) change(chunk.data);
    }
    return chunks;
}
// The stored form of chunks whose chunk of a tag claims `delta` bytes more
// than it holds.
std::vector<uint8_t> LengthOff(const std::vector<Chunk>& chunks, const std::string& tag,
                               int delta) {
    std::vector<uint8_t> bytes;
    for (const Chunk& chunk : chunks) {
        std::vector<uint8_t> one = JoinChunks({chunk});
        if (chunk.tag == tag)
            StoreU32(one.data() + 4, static_cast<uint32_t>(chunk.data.size() + delta));
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return Scrambled(bytes);
}

// The first files of preset 0 in a directory of their own, for damaged
// copies of them.
class DamagedGameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("V6DATA", VANTOR_DATA_DIR, 1);
        root_ = test::MakeTempDirectory("vantor_damaged_game_");
        ASSERT_FALSE(root_.empty());
        const fs::path good = root_ / "good";
        const ToolRun run = Tool("new --preset 0 --seed 1", good);
        ASSERT_EQ(run.status, 0) << run.output;
        saved_path_ = GameFile(good, ".GV6");
        turn_path_ = GameFile(good, ".TV6");
        saved_bytes_ = ReadBytes(saved_path_);
        turn_bytes_ = ReadBytes(turn_path_);
        saved_ = ReadChunks(saved_bytes_);
        turn_ = ReadChunks(turn_bytes_);
        ASSERT_FALSE(saved_.empty());
        ASSERT_EQ(turn_.size(), 3u);  // GAM, TGAM, DONE: no commands yet
    }
    void TearDown() override {
        unsetenv("V6DATA");
        fs::remove_all(root_);
    }

    ToolRun Tool(const std::string& command, const fs::path& dir) {
        return RunTool(command + " --dir '" + dir.string() + "'", root_ / "log.txt");
    }
    // A game directory holding the two files given.
    fs::path GameDirectory(const std::string& name, const std::vector<uint8_t>& saved,
                           const std::vector<uint8_t>& turn) {
        const fs::path dir = root_ / name;
        fs::create_directories(dir);
        WriteBytes(dir / saved_path_.filename(), saved);
        WriteBytes(dir / turn_path_.filename(), turn);
        return dir;
    }

    fs::path root_;
    fs::path saved_path_;
    fs::path turn_path_;
    std::vector<uint8_t> saved_bytes_;
    std::vector<uint8_t> turn_bytes_;
    std::vector<Chunk> saved_;
    std::vector<Chunk> turn_;
};

// Damaged copies of a real game: `resave` refuses each of them, and so
// writes nothing: both files stay byte for byte as they were.
TEST_F(DamagedGameTest, ResaveRefusesEveryDamageAndLeavesBothFiles) {
    struct Case {
        std::string what;
        std::vector<uint8_t> saved;
        std::vector<uint8_t> turn;
    };
    std::vector<Case> cases;
    const auto damaged_saved = [&](const std::string& what, const std::vector<uint8_t>& bytes) {
        cases.push_back({what, bytes, turn_bytes_});
    };
    for (const char* tag :
         {"SNUM", "VERS", "TURN", "GSET", "GVAR", "WMAP", "IDCN", "TOMS", "BATL", "TRAD", "FTRD",
          "DIPn", "MESS", "MOTH", "SCOR", "DISC", "PATH", "AIAI", "PLTM", "RAND", "DONE"}) {
        damaged_saved(std::string("without ") + tag, Scrambled(JoinChunks(Without(saved_, tag))));
    }
    damaged_saved("the turn file in the saved game's place", turn_bytes_);
    damaged_saved("a foreign SNUM",
                  Scrambled(JoinChunks(Changed(saved_, "SNUM", [](std::vector<uint8_t>& data) {
                      StoreU32(data.data(), 0x1234);
                  }))));
    damaged_saved("a things count one short",
                  Scrambled(JoinChunks(Changed(saved_, "TOMS", [](std::vector<uint8_t>& data) {
                      data[1] = static_cast<uint8_t>(data[1] - 1);
                  }))));
    damaged_saved("a short section",
                  Scrambled(JoinChunks(Changed(
                      saved_, "SCOR", [](std::vector<uint8_t>& data) { data.pop_back(); }))));
    for (const char* tag : {"GSET", "TOMS", "TURN"}) {
        damaged_saved(std::string("the length of ") + tag + " one more", LengthOff(saved_, tag, 1));
        damaged_saved(std::string("the length of ") + tag + " one less",
                      LengthOff(saved_, tag, -1));
    }
    cases.push_back({"the saved game in the turn file's place", saved_bytes_, saved_bytes_});
    cases.push_back({"a set-up record of another game", saved_bytes_,
                     Scrambled(JoinChunks(Changed(turn_, "TGAM", [](std::vector<uint8_t>& data) {
                         StoreU32(data.data() + 35, 0x1234);
                     })))});
    cases.push_back(
        {"a turn file without DONE", saved_bytes_, Scrambled(JoinChunks(Without(turn_, "DONE")))});

    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const fs::path dir = GameDirectory("case" + std::to_string(i), c.saved, c.turn);
        const ToolRun run = Tool("resave", dir);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_EQ(ReadBytes(dir / saved_path_.filename()), c.saved);
        EXPECT_EQ(ReadBytes(dir / turn_path_.filename()), c.turn);
        size_t files = 0;
        for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(dir))
            ++files;
        EXPECT_EQ(files, 2u);
    }
}

// An unknown chunk of length 0 before the things is stepped over: the
// things after it load, and the game saved again holds them all.
TEST_F(DamagedGameTest, AnUnknownChunkIsSteppedOver) {
    std::vector<Chunk> chunks;
    for (const Chunk& chunk : saved_) {
        if (chunk.tag == "TOMS") chunks.push_back({"ZZZZ", {}});
        chunks.push_back(chunk);
    }
    const fs::path dir = GameDirectory("unknown", Scrambled(JoinChunks(chunks)), turn_bytes_);
    const ToolRun run = Tool("resave", dir);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<Chunk> resaved = ReadChunks(ReadBytes(dir / saved_path_.filename()));
    ASSERT_EQ(resaved.size(), saved_.size());
    for (size_t i = 0; i < saved_.size(); ++i) {
        EXPECT_EQ(resaved[i].tag, saved_[i].tag);
        if (saved_[i].tag != "RAND") {
            EXPECT_EQ(resaved[i].data, saved_[i].data) << saved_[i].tag;
        }
    }
}

// `dump` frames the chunks as the loaders do: a tag in any case is read
// alike, and a chunk running past the end is refused alike.
TEST_F(DamagedGameTest, DumpAndResaveAgreeOnTheFraming) {
    std::vector<Chunk> lower = saved_;
    lower.back().tag = "done";
    std::vector<uint8_t> cut = JoinChunks(saved_);
    cut.resize(cut.size() - 1);  // DONE's header cut short
    const struct {
        const char* what;
        std::vector<uint8_t> saved;
        int status;
    } cases[] = {
        {"lower-case done", Scrambled(JoinChunks(lower)), 0},
        {"DONE cut short", Scrambled(cut), 1},
        {"the map's length past the end", LengthOff(saved_, "WMAP", 400000), 1},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = GameDirectory("case" + std::to_string(++number), c.saved, turn_bytes_);
        const ToolRun dump = Tool("dump", dir);
        EXPECT_EQ(dump.status, c.status) << dump.output;
        if (c.status != 0) {
            EXPECT_NE(dump.output.find("ends before its DONE chunk"), std::string::npos)
                << dump.output;
        }
        EXPECT_EQ(Tool("resave", dir).status, c.status);
    }
}

// A new game on a disk that fills up leaves nothing behind: no turn file
// without its saved game, no temporary.
TEST(FullDiskTest, ANewGameLeavesNoFile) {
    setenv("V6DATA", VANTOR_DATA_DIR, 1);
    const fs::path root = test::MakeTempDirectory("vantor_full_disk_");
    const fs::path dir = root / "game";
    fs::create_directories(dir);
    // At most 100 blocks per file: the turn file fits, the saved game does
    // not. The signal a larger write raises is ignored, so the write fails
    // instead.
    const std::string command = "trap '' XFSZ; ulimit -f 100; '" + std::string(VANTOR_SIM_BINARY) +
                                "' new --preset 0 --seed 1 --dir '" + dir.string() + "' >'" +
                                (root / "log.txt").string() + "' 2>&1";
    const int raw = std::system(("sh -c \"" + command + "\"").c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    // The turn machine cannot write the next turn's files: "Failed saving
    // Game Info", a fatal error of code 10.
    EXPECT_EQ(WEXITSTATUS(raw), 10);
    EXPECT_TRUE(fs::is_empty(dir));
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
