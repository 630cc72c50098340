/*
 * Drives turn processing through real game files and checks what it leaves on disk and in memory.
 * The fixture builds a game at turn 1, gives the human in slot 0 some simple commands, submits
 * them and steps the machine to its end. Helpers then unscramble and walk the chunked files, count
 * commands in the shared command buffer, or assemble turn files as another machine would send
 * them. The current game record, command buffer, battle list and handlers are global, so the order
 * matters: build the game, load it as a player, append, submit, process, then rebuild the record
 * before reading the new turn from it.
 */
#include "session/turn_machine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ai/ai_driver.hpp"
#include "ai/ai_turn.hpp"
#include "base/buffered_file.hpp"
#include "base/bytes.hpp"
#include "base/crc.hpp"
#include "base/guard.hpp"
#include "base/random.hpp"
#include "battle/battle_list.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/thing_test_support.hpp"
#include "rules/game_header.hpp"
#include "rules/players.hpp"
#include "session/game_files.hpp"
#include "session/known_games.hpp"
#include "session/presets.hpp"
#include "session/setup_record.hpp"
#include "session/unit_orders.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;

// The saved game's and the turn file's names are both derived from this id, and kGameId + 1 serves
// as the id of a foreign game in the merge tests.
constexpr int32_t kGameId = 0x00C0FFEE;

// A file that does not exist gives an empty vector, not an error. The tests that remove a saved
// game rely on this: empty before and empty after still compare equal.
std::vector<uint8_t> FileBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes of a game file before scrambling.
std::vector<uint8_t> Unscrambled(const std::string& name) {
    std::vector<uint8_t> bytes = FileBytes(name);
    // The file is unscrambled as one run from kScrambleStart, headers and data together, so
    // ChunkData can walk the result directly.
    UnscrambleBuffer(bytes.data(), bytes.size(), kScrambleStart);
    return bytes;
}

// The data of the first chunk with the tag, or nothing.
std::vector<uint8_t> ChunkData(const std::vector<uint8_t>& bytes, const char* tag) {
    // A chunk is a 4-byte tag, a 4-byte length at offset 4, then that many data bytes. The length
    // does not include the header, so the step to the next chunk adds both.
    for (size_t at = 0; at + kChunkHeaderSize <= bytes.size();) {
        const uint32_t length = LoadU32(bytes.data() + at + 4);
        // The length is compared with what is left after the header, by subtraction, so a huge
        // length cannot wrap the sum. The loop condition keeps the subtraction itself from going
        // below zero. With 20 bytes left and a length of 30 the search ends with nothing found.
        if (length > bytes.size() - at - kChunkHeaderSize) break;
        if (std::memcmp(bytes.data() + at, tag, 4) == 0)
            return {bytes.begin() + static_cast<long>(at + kChunkHeaderSize),
                    bytes.begin() + static_cast<long>(at + kChunkHeaderSize + length)};
        at += kChunkHeaderSize + length;
    }
    // A missing tag and a chunk with no data give the same empty result.
    return {};
}

// A received turn file, built chunk by chunk.
class TurnFileBytes {
  public:
    // Appends one chunk and returns the object, so calls can be chained in file order. Nothing is
    // checked here, which lets tests build short, misplaced or foreign chunks. An empty data
    // vector gives a header alone, as for DONE.
    TurnFileBytes& Chunk(const char* tag, const std::vector<uint8_t>& data) {
        const size_t at = bytes_.size();
        bytes_.resize(at + kChunkHeaderSize);
        std::memcpy(bytes_.data() + at, tag, 4);
        StoreU32(bytes_.data() + at + 4, static_cast<uint32_t>(data.size()));
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        return *this;
    }
    TurnFileBytes& Record(const GameSetupRecord& record) {
        std::vector<uint8_t> data(kSetupRecordSize);
        EncodeSetupRecord(record, data.data());
        return Chunk("TGAM", data);
    }
    // A command block is turn, player and command length as three 4-byte values, then the
    // commands, then one zero byte. The length counts the commands only: a single kind-0 command
    // of 4 bytes gives a length of 4 and 12 + 4 + 1 = 17 data bytes. The player in the block head
    // is independent of the one inside the commands, so a test can make them disagree.
    TurnFileBytes& Block(int turn, int player, const std::vector<uint8_t>& commands) {
        std::vector<uint8_t> data(12);
        StoreS32(data.data(), turn);
        StoreS32(data.data() + 4, player);
        StoreS32(data.data() + 8, static_cast<int32_t>(commands.size()));
        data.insert(data.end(), commands.begin(), commands.end());
        data.push_back(0);
        return Chunk("CMD ", data);
    }
    // Writes the plain chunks through the game's own file layer, which scrambles them on the way
    // out. The assertions need a void function, and a failed one leaves only this function, not
    // the calling test.
    void Write(const std::string& name) const {
        const int file = FileOpen(name.c_str(), kFileWrite | kFileScrambled);
        ASSERT_GE(file, 0);
        FileWrite(file, bytes_.data(), static_cast<int32_t>(bytes_.size()));
        ASSERT_EQ(FileClose(file), 0);
    }

  private:
    std::vector<uint8_t> bytes_;
};

// A 4-byte command of kind 0 (no handler effect).
std::vector<uint8_t> Kind0(int player, int turn) {
    std::vector<uint8_t> c(kCommandSizeKind0, 0);
    c[kCommandKindOffset] = kCommandKind0;
    c[kCommandPlayerOffset] = static_cast<uint8_t>(player);
    // The turn field is 16 bits wide, so CountCommands converts it back through int16_t before
    // comparing it with an int turn.
    StoreU16(c.data() + kCommandTurnOffset, static_cast<uint16_t>(turn));
    return c;
}

// Commands of the player and turn in the buffer (kind -1: any kind).
int CountCommands(int player, int turn, int kind = -1) {
    int count = 0;
    const uint8_t* buffer = GetCommandBuffer();
    // The loop reads a command before it asks for the next one, so an empty buffer has to be
    // turned away first. NextCommand ends the walk by returning null.
    if (buffer == nullptr || GetCommandBytesUsed() == 0) return 0;
    for (const uint8_t* c = buffer; c != nullptr; c = NextCommand(c)) {
        if (kind >= 0 && GetCommandKind(c) != kind) continue;
        if (GetCommandPlayer(c) == player && static_cast<int16_t>(GetCommandTurn(c)) == turn)
            ++count;
    }
    return count;
}

// The shift-register generator, written out again for the seed chain.
struct Generator {
    uint32_t w0 = 1;
    uint32_t w1 = 1;
    // Shifts right by one and applies the mask when the bit shifted out was 1: 4 becomes 2, 2
    // becomes 1, and 1 becomes 0x48000000.
    static uint32_t Step(uint32_t w) { return (w & 1u) != 0 ? (w >> 1) ^ 0x48000000u : w >> 1; }
    void Seed(uint32_t s) { w0 = w1 = s; }
    // Both registers start from the same seed but w0 moves two steps and w1 three, so they part at
    // once. From seed 4, w0 goes 2, 1 and w1 goes 2, 1, 0x48000000, and the result is (1 << 1) ^
    // 0x48000000 = 0x48000002. The order of the steps between the registers does not matter, but
    // their number does.
    uint32_t Next() {
        w0 = Step(w0);
        w1 = Step(w1);
        w1 = Step(w1);
        const uint32_t a = w0 = Step(w0);
        const uint32_t b = w1 = Step(w1);
        return (a << 1) ^ b;
    }
};

// Handlers are plain functions without a context argument, so the count is a global. A test must
// set it to zero just before the call it wants to measure.
int g_kind0_mode1_runs = 0;
// Counts only mode 1, the mode in which a player's kept orders are replayed when the game is
// loaded or rebuilt for that player.
int CountKind0(int mode, uint8_t*) {
    if (mode == 1) ++g_kind0_mode1_runs;
    return 0;
}

// A kind-0 order files a battle between players 1 and 2 when it runs in
// the end-of-turn step.
int FileBattle(int mode, uint8_t*) {
    // Acting in one mode only keeps the order from filing battles when it is replayed as the
    // player's own order. Each run takes the first free record, so three orders file three battles
    // in records 0 to 2. With no free record the order has no effect.
    if (mode != 2) return 0;
    for (BattleRecord& battle : GetBattleList().records) {
        if (battle.state != kBattleFree) continue;
        // Clears the whole record first, so nothing of an earlier battle in the same slot carries
        // over.
        battle = BattleRecord{};
        battle.state = kBattlePending;
        battle.sides[0].owner = 1;
        battle.sides[1].owner = 2;
        return 0;
    }
    return 0;
}

// Fixture that puts the global session state back to a known start before a test and undoes it
// afterwards. NewGame, EndHumanTurn and Process are the three moves the tests combine. A later
// turn needs EndHumanTurn with final 1 before Process, as the human's orders must be in.
class TurnMachineTest : public GameDataThingTest {
  protected:
    void SetUp() override {
        GameDataThingTest::SetUp();
        ResetRandom();
        ResetTurnMachine();
        ClearKnownGames();
        ClearCommandQueue();
        ClearBattleList();
        SetUpGamePresets();
    }
    void TearDown() override {
        // The allowance and the command handlers outlive a test, so they are restored here and a
        // test may install its own without undoing it.
        SetPassAllowance(nullptr);
        ResetCommandHandlersForTest();
        ResetTurnMachine();
        SetCurrentGame(nullptr);
        ClearKnownGames();
        GameDataThingTest::TearDown();
    }

    std::string Saved() const { return MakeGameFileName(".GV6", kGameId); }
    std::string Turn() const { return MakeGameFileName(".TV6", kGameId); }

    // Runs processing to its end; the state before each step.
    std::vector<int> Process() {
        // Each state is noted before its step, so the last entry is the state whose step ended
        // processing. The step limit turns a machine that never ends into a finished loop instead
        // of a hang.
        std::vector<int> states;
        EXPECT_EQ(StartTurnProcessing(GetCurrentGame()), 1);
        for (int steps = 0; steps < 100000; ++steps) {
            states.push_back(GetTurnMachineState());
            if (ContinueTurnProcessing() == 0) break;
        }
        // The record shows the new turn and the players' new states only after this, so callers
        // can read GetCurrentGame() straight away.
        RebuildCurrentRecord();
        return states;
    }
    // The states in order, each once per stretch.
    static std::vector<int> Stretches(const std::vector<int>& states) {
        // Only neighbouring repeats are merged: 1, 5, 6, 6 becomes 1, 5, 6, while a state entered
        // again later would be listed again.
        std::vector<int> out;
        for (int s : states)
            if (out.empty() || out.back() != s) out.push_back(s);
        return out;
    }

    // Preset 0 with its computer players, built and at turn 1.
    std::vector<int> NewGame() {
        GameSetupRecord record = *GetGamePreset(0);
        // Cutting the preset to one player keeps slot 0 human. The slots that AddComputerPlayers
        // adds come after it, which is why tests use player 0 for the human and 1 upwards for the
        // computer.
        record.playerCount = 1;
        AddComputerPlayers(&record);
        record.gameId = kGameId;
        // A fixed seed keeps the map from varying between runs.
        record.settings.map_seed = 7;
        SetCurrentGame(&record);
        MergeKnownGame(record);
        return Process();
    }

    // The human slot 0 gives its orders: kind-0 commands, then final or not.
    int EndHumanTurn(int final, int orders = 2) {
        // Loading comes first because SubmitOrders keeps the commands of the current player's
        // loaded game. The load also brings back orders kept earlier in the turn, so repeated
        // calls add up.
        EXPECT_EQ(LoadGameAsPlayer(0), 0);
        const int turn = GetGameData()->GetProcessedTurn();
        for (int i = 0; i < orders; ++i) {
            std::vector<uint8_t> c = Kind0(0, turn);
            AppendCommand(c.data());
        }
        return SubmitOrders(final);
    }

    const PlayerSlot& Slot(int s) { return GetCurrentGame()->slots[s]; }
};

// Turn 0 has no orders to collect, so the machine goes from the build straight to the end-of-turn
// step, passing over the computer players and the reload.
TEST_F(TurnMachineTest, ANewGameIsBuiltThenEndsTurnZero) {
    const std::vector<int> states = NewGame();
    EXPECT_EQ(Stretches(states),
              (std::vector<int>{kTurnBuildNewGame, kTurnEndOfTurn, kTurnBattles}));
    EXPECT_FALSE(IsProcessingTurn());
    EXPECT_FALSE(TurnProcessingFlag());
    const GameSetupRecord& record = *GetCurrentGame();
    EXPECT_EQ(record.turn, 1);
    EXPECT_EQ(record.slots[0].turnState, kTurnStateWaiting);
    EXPECT_EQ(LoadU32(ChunkData(Unscrambled(Saved()), "TURN").data()), 1u);
    // The record carries the checksum of the saved game file. A merge of a same-turn file compares
    // against it, so the record must match what was really written.
    EXPECT_EQ(record.stateCrc, static_cast<int32_t>(FileCrc32(Saved().c_str())));
    // Nothing is left under the temporary names.
    EXPECT_FALSE(fs::exists(Saved() + ".next"));
    EXPECT_FALSE(fs::exists(Turn() + ".next"));
}

TEST_F(TurnMachineTest, ALaterTurnRunsTheComputersThenTheBattlesOnTheSeedChain) {
    NewGame();
    SetCommandHandlerForTest(kCommandKind0, FileBattle);
    // Three orders file three battles, which sets the counts below.
    ASSERT_EQ(EndHumanTurn(1, 3), 0);

    std::vector<uint32_t> seeds;
    std::vector<int> states;
    ASSERT_EQ(StartTurnProcessing(GetCurrentGame()), 1);
    for (int steps = 0; steps < 1000; ++steps) {
        const int state = GetTurnMachineState();
        states.push_back(state);
        const bool going = ContinueTurnProcessing() != 0;
        // The seed is read after the end-of-turn step and after each battle step that did not
        // finish. With three battles that makes 1 + 3 = 4 seeds, while the finishing step is left
        // out.
        if (state == kTurnEndOfTurn || (state == kTurnBattles && going))
            seeds.push_back(GetBattleSeed());
        if (!going) break;
    }
    RebuildCurrentRecord();
    EXPECT_EQ(Stretches(states), (std::vector<int>{kTurnComputerPlayers, kTurnReloadTurnFile,
                                                   kTurnEndOfTurn, kTurnBattles}));
    // One step to start each battle, one to finish.
    EXPECT_EQ(std::count(states.begin(), states.end(), kTurnBattles), 4);
    ASSERT_EQ(seeds.size(), 4u);
    Generator chain;
    for (size_t k = 1; k < seeds.size(); ++k) {
        // Each seed must be the first value drawn from a generator started with the seed before
        // it. Recomputing this apart from the game's generator would show any extra or missing
        // draw between battles.
        chain.Seed(seeds[k - 1]);
        EXPECT_EQ(chain.Next(), seeds[k]) << k;
    }
    // The finish draws one value after the last seed; the saved game keeps
    // the next.
    chain.Seed(seeds.back());
    chain.Next();
    EXPECT_EQ(LoadU32(ChunkData(Unscrambled(Saved()), "RAND").data()), chain.Next());
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(GetBattleList().records[i].state, kBattlePending);
    // Every computer player gave its orders; the next turn waits for all.
    EXPECT_EQ(GetCurrentGame()->turn, 2);
    for (int s = 0; s < GetCurrentGame()->playerCount; ++s)
        EXPECT_EQ(Slot(s).turnState, kTurnStateWaiting) << s;
}

TEST_F(TurnMachineTest, APendingBattleStartsAtMostOnce) {
    NewGame();
    SetCommandHandlerForTest(kCommandKind0, FileBattle);
    ASSERT_EQ(EndHumanTurn(1, 1), 0);
    ASSERT_EQ(StartTurnProcessing(GetCurrentGame()), 1);
    int started = 0;
    for (int steps = 0; steps < 1000; ++steps) {
        const bool battles = GetTurnMachineState() == kTurnBattles;
        const bool going = ContinueTurnProcessing() != 0;
        // Leaves before counting, so the finishing step is not taken for a battle start.
        if (!going) break;
        if (battles) {
            ++started;
            // A battle step that left the record pending.
            GetBattleList().records[0].state = kBattlePending;
        }
    }
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(IsProcessingTurn());
}

TEST_F(TurnMachineTest, SubmitOrdersKeepsTheOrdersAndMarksThemInWhenFinal) {
    NewGame();
    const int turn = GetCurrentGame()->turn;
    struct Case {
        int final;
        uint8_t state;
        int kept;  // kind-0 orders in the turn file
    };
    // The second submission builds on the orders the first one kept.
    for (const Case c : {Case{0, kTurnStateWaiting, 3}, Case{1, kTurnStateOrdersIn, 6}}) {
        SCOPED_TRACE(c.final);
        ASSERT_EQ(EndHumanTurn(c.final, 3), 0);
        // The buffer holds the submission again.
        EXPECT_EQ(CountCommands(0, turn, kCommandKind0), c.kept);
        EXPECT_EQ(CountCommands(1, turn), 0);
        EXPECT_EQ(GetCurrentGame()->slots[0].turnState, c.state);
        // Reading the turn file again replaces what is in memory, so the same checks now prove
        // what was stored on disk.
        ASSERT_EQ(ReadTurnFile(kGameId, 0), 0);
        EXPECT_EQ(CountCommands(0, turn, kCommandKind0), c.kept);
        EXPECT_EQ(GetGameData()->FindPlayer(0)->turnState, c.state);
    }
}

TEST_F(TurnMachineTest, ASubmissionThatCannotBeKeptWritesNothingAndKeepsTheGame) {
    NewGame();
    const std::vector<uint8_t> turn_file = FileBytes(Turn());
    const int turn = GetCurrentGame()->turn;

    // Too many commands: refused before anything is read.
    ASSERT_EQ(LoadGameAsPlayer(0), 0);
    const uint32_t before = AnomalyCount;
    // Fills the buffer to the limit or just past it. The size must stay below kSubmissionLimit, so
    // reaching exactly that many bytes is already too much.
    while (GetCommandBytesUsed() < kSubmissionLimit) {
        std::vector<uint8_t> c = Kind0(0, turn);
        ASSERT_EQ(AppendCommand(c.data()), 0);
    }
    const uint32_t used = GetCommandBytesUsed();
    EXPECT_EQ(SubmitOrders(1), 1);
    EXPECT_GT(AnomalyCount, before);
    EXPECT_GE(GetCommandBytesUsed(), used);
    EXPECT_EQ(FileBytes(Turn()), turn_file);

    // A turn file that cannot be read once the submission began: the game
    // is built again around the player's commands.
    ASSERT_EQ(LoadGameAsPlayer(0), 0);
    for (int i = 0; i < 4; ++i) {
        std::vector<uint8_t> c = Kind0(0, turn);
        AppendCommand(c.data());
    }
    // Cut to 20 bytes, the file still exists but cannot be read as a turn file, so the failure
    // comes after the submission has started its reload.
    std::vector<uint8_t> damaged = turn_file;
    damaged.resize(20);
    std::ofstream(Turn(), std::ios::binary)
        .write(reinterpret_cast<const char*>(damaged.data()), 20);
    // The counter is cleared and the handler installed only after the commands were appended, so
    // the 4 runs counted can come only from the replay.
    g_kind0_mode1_runs = 0;
    SetCommandHandlerForTest(kCommandKind0, CountKind0);
    EXPECT_EQ(SubmitOrders(1), 1);
    EXPECT_EQ(FileBytes(Turn()), damaged);
    EXPECT_EQ(g_kind0_mode1_runs, 4);  // replayed on the rebuilt game
    EXPECT_EQ(CountCommands(0, turn, kCommandKind0), 4);
    EXPECT_EQ(GetGameData()->GetTurn(), turn);
    EXPECT_FALSE(IsLoadGuardSet());
    EXPECT_EQ(GetCurrentPlayer(), 0);
}

TEST_F(TurnMachineTest, AGameThatCannotBeLoadedIsReportedAndNotBegun) {
    NewGame();
    SetCommandHandlerForTest(kCommandKind0, CountKind0);
    // Final 0 keeps two orders in the turn file without marking them in. Their replay is the sign
    // that a turn was begun: 0 runs after a failed load, 2 after a good one.
    ASSERT_EQ(EndHumanTurn(0, 2), 0);
    const std::vector<uint8_t> saved = FileBytes(Saved());
    struct Case {
        const char* name;
        bool remove_saved;
        bool remove_turn;
    };
    for (const Case c : {Case{"no saved game", true, false}, Case{"no turn file", false, true}}) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> turn_file = FileBytes(Turn());
        if (c.remove_saved) fs::remove(Saved());
        if (c.remove_turn) fs::remove(Turn());
        g_kind0_mode1_runs = 0;
        const uint32_t before = AnomalyCount;
        EXPECT_EQ(LoadGameAsPlayer(0), 1);
        EXPECT_GT(AnomalyCount, before);
        EXPECT_EQ(g_kind0_mode1_runs, 0);  // the turn was not begun
        EXPECT_FALSE(IsLoadGuardSet());
        // Both files are put back after each case, so the next one has just its own file missing
        // and the last load finds a whole game.
        std::ofstream(Saved(), std::ios::binary)
            .write(reinterpret_cast<const char*>(saved.data()),
                   static_cast<std::streamsize>(saved.size()));
        std::ofstream(Turn(), std::ios::binary)
            .write(reinterpret_cast<const char*>(turn_file.data()),
                   static_cast<std::streamsize>(turn_file.size()));
    }
    g_kind0_mode1_runs = 0;
    EXPECT_EQ(LoadGameAsPlayer(0), 0);
    EXPECT_EQ(g_kind0_mode1_runs, 2);
}

TEST_F(TurnMachineTest, AComputerPlayerWhoseGameCannotBeLoadedIsSkipped) {
    NewGame();
    ASSERT_EQ(EndHumanTurn(1), 0);
    const std::vector<uint8_t> saved = FileBytes(Saved());
    ASSERT_EQ(StartTurnProcessing(GetCurrentGame()), 1);
    // Removed only after processing has started, so the loss is first met by the computer players'
    // step.
    fs::remove(Saved());
    const uint32_t before = AnomalyCount;
    ASSERT_EQ(ContinueTurnProcessing(), 1);
    EXPECT_GT(AnomalyCount, before);
    // Every computer slot was skipped: the machine goes on to the reload.
    EXPECT_EQ(GetTurnMachineState(), kTurnReloadTurnFile);
    EXPECT_EQ(GetActiveComputerPlayer(), -1);
    // The saved game must be back before the reload and rebuild. A computer player without a game
    // is passed over, but a rebuild without one ends the program.
    std::ofstream(Saved(), std::ios::binary)
        .write(reinterpret_cast<const char*>(saved.data()),
               static_cast<std::streamsize>(saved.size()));
    while (ContinueTurnProcessing() != 0) {
    }
    RebuildCurrentRecord();
    EXPECT_EQ(GetCurrentGame()->turn, 2);
}

TEST_F(TurnMachineTest, ARebuildFromTheWrongSavedGameStopsBeforeWriting) {
    NewGame();
    // Kept from turn 1 and written back once the game is at turn 2, so the turn file and the saved
    // game disagree about the turn.
    const std::vector<uint8_t> turn_one = FileBytes(Saved());
    ASSERT_EQ(EndHumanTurn(1), 0);
    Process();
    ASSERT_EQ(EndHumanTurn(1), 0);
    struct Case {
        const char* name;
        bool missing;
    };
    for (const Case c :
         {Case{"the saved game of another turn", false}, Case{"no saved game", true}}) {
        SCOPED_TRACE(c.name);
        if (c.missing) {
            fs::remove(Saved());
        } else {
            std::ofstream(Saved(), std::ios::binary)
                .write(reinterpret_cast<const char*>(turn_one.data()),
                       static_cast<std::streamsize>(turn_one.size()));
        }
        const std::vector<uint8_t> saved = FileBytes(Saved());
        const std::vector<uint8_t> turn_file = FileBytes(Turn());
        // The statement runs in a child process, so the exit does not end the test and the
        // parent's memory stays as it was. The files are shared, which makes the comparisons
        // afterwards meaningful. The exit with 0 gives a wrong code if Process returns normally.
        EXPECT_EXIT(
            {
                Process();
                std::exit(0);
            },
            ::testing::ExitedWithCode(10), "");
        EXPECT_EQ(FileBytes(Saved()), saved);
        EXPECT_EQ(FileBytes(Turn()), turn_file);
    }
}

TEST_F(TurnMachineTest, TheNextTurnsFilesReplaceTheOldOnlyWhenBothAreWritten) {
    NewGame();
    ASSERT_EQ(EndHumanTurn(1), 0);
    const std::vector<uint8_t> saved = FileBytes(Saved());
    // The turn file's temporary cannot be created.
    fs::create_directories(Turn() + ".tmp");
    EXPECT_EXIT(
        {
            Process();
            std::exit(0);
        },
        ::testing::ExitedWithCode(10), "");
    // The old turn's files stay: its saved game as it was, its turn file
    // (with the computer players' orders) of the same turn.
    EXPECT_EQ(FileBytes(Saved()), saved);
    GameSetupRecord record;
    const std::vector<uint8_t> setup = ChunkData(Unscrambled(Turn()), "TGAM");
    ASSERT_EQ(setup.size(), kSetupRecordSize);
    ASSERT_TRUE(DecodeSetupRecord(setup.data(), &record));
    EXPECT_EQ(record.turn, 1);
    EXPECT_FALSE(fs::exists(Saved() + ".tmp"));
    // With the obstacle gone, the parent, which has not processed anything yet, plays the same
    // turn from the files the child left. This shows that they are still usable together.
    fs::remove_all(Turn() + ".tmp");
    Process();
    EXPECT_EQ(GetCurrentGame()->turn, 2);
}

// Starts from a built game at turn 1 and a copy of its record, which tests change to stand for
// another machine's view of the game.
class MergeTurnFileTest : public TurnMachineTest {
  protected:
    void SetUp() override {
        TurnMachineTest::SetUp();
        NewGame();
        turn_ = GetCurrentGame()->turn;
        received_ = *GetCurrentGame();
    }
    int Merge(const TurnFileBytes& file) {
        file.Write("PEER.MV6");
        return MergeTurnFile("PEER.MV6");
    }
    // The opening two chunks of an acceptable file. The caller adds the blocks and the closing
    // DONE, without which the file is refused. The record is encoded at the call, so received_
    // must be changed before it.
    TurnFileBytes Good() { return TurnFileBytes().Chunk("GAM ", {}).Record(received_); }

    int turn_ = 0;
    GameSetupRecord received_;
};

TEST_F(MergeTurnFileTest, FilesThatAreNotTurnFilesOfThisGameChangeNothing) {
    const std::vector<uint8_t> turn_file = FileBytes(Turn());
    GameSetupRecord other = received_;
    other.gameId = kGameId + 1;
    std::vector<uint8_t> short_record(100, 0);
    struct Case {
        const char* name;
        TurnFileBytes file;
        int result;
    };
    // The result tells only whether the record read is of the current turn, not whether anything
    // was merged. The file of another game therefore gives 1, its turn being the same, and still
    // leaves the turn file untouched.
    const Case cases[] = {
        {"no GAM", TurnFileBytes().Record(received_).Chunk("DONE", {}), 0},
        {"no record", TurnFileBytes().Chunk("GAM ", {}).Chunk("DONE", {}), 0},
        {"a short record", TurnFileBytes().Chunk("GAM ", {}).Chunk("TGAM", short_record), 0},
        {"no DONE", Good().Block(turn_, 1, Kind0(1, turn_)), 0},
        {"another chunk", Good().Chunk("WMAP", {1, 2}).Chunk("DONE", {}), 0},
        {"another game",
         TurnFileBytes()
             .Chunk("GAM ", {})
             .Record(other)
             .Block(turn_, 1, Kind0(1, turn_))
             .Chunk("DONE", {}),
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Merge(c.file), c.result);
        EXPECT_EQ(FileBytes(Turn()), turn_file);
    }
    EXPECT_EQ(MergeTurnFile("NOFILE.MV6"), 0);
}

TEST_F(MergeTurnFileTest, ASameTurnFileOfAnotherSavedGameIsFatalAndChangesNothing) {
    const std::vector<uint8_t> turn_file = FileBytes(Turn());
    // One flipped bit is enough: the turn is the same but the saved games differ, so the two
    // machines' copies no longer agree and the merge ends the program.
    received_.stateCrc ^= 1;
    const TurnFileBytes file = Good().Block(turn_, 1, Kind0(1, turn_)).Chunk("DONE", {});
    EXPECT_EXIT(
        {
            Merge(file);
            std::exit(0);
        },
        ::testing::ExitedWithCode(10), "");
    EXPECT_EQ(FileBytes(Turn()), turn_file);
}

TEST_F(MergeTurnFileTest, OnlySoundBlocksOfPlayersOfTheGameAreTaken) {
    // The received record claims that players 1 and 2 are both done. Only player 1 sends a sound
    // block, so only that claim may be taken over.
    received_.slots[1].turnState = kTurnStateOrdersIn;
    received_.slots[2].turnState = kTurnStateOrdersIn;
    std::vector<uint8_t> bad_stream = Kind0(2, turn_);
    bad_stream[kCommandKindOffset] = 200;
    const uint32_t before = AnomalyCount;
    // Of the five blocks only the first is sound. The others name players 9 and 5, who are not in
    // the game, carry an invalid command kind, or hold a command of player 1 in player 2's block.
    // Each refusal counts at least one anomaly, hence the 4 below.
    const TurnFileBytes file = Good()
                                   .Block(turn_, 1, Kind0(1, turn_))
                                   .Block(turn_, 9, Kind0(9, turn_))
                                   .Block(turn_, 5, Kind0(5, turn_))
                                   .Block(turn_, 2, bad_stream)
                                   .Block(turn_, 2, Kind0(1, turn_))
                                   .Chunk("DONE", {});
    EXPECT_EQ(Merge(file), 1);
    EXPECT_GE(AnomalyCount - before, 4u);
    ASSERT_EQ(ReadTurnFile(kGameId, 0), 0);
    EXPECT_EQ(CountCommands(1, turn_), 1);
    EXPECT_EQ(CountCommands(2, turn_), 0);
    EXPECT_EQ(CountCommands(5, turn_), 0);
    EXPECT_EQ(GetGameData()->FindPlayer(1)->turnState, kTurnStateOrdersIn);
    EXPECT_EQ(GetGameData()->FindPlayer(2)->turnState, kTurnStateWaiting);
}

TEST_F(MergeTurnFileTest, ANextTurnBlockIsTakenEvenWithTheOrdersIn) {
    ASSERT_EQ(EndHumanTurn(1, 1), 0);
    ASSERT_EQ(ReadTurnFile(kGameId, 0), 0);
    ASSERT_GE(CountCommands(0, turn_), 1);
    // Stands for a machine that is already one turn ahead. The result is 0 because the record is
    // not of the current turn, yet the block is kept beside this turn's commands for later.
    received_.turn = turn_ + 1;
    const TurnFileBytes file = Good().Block(turn_ + 1, 0, Kind0(0, turn_ + 1)).Chunk("DONE", {});
    EXPECT_EQ(Merge(file), 0);
    ASSERT_EQ(ReadTurnFile(kGameId, 0), 0);
    EXPECT_EQ(CountCommands(0, turn_ + 1), 1);
    EXPECT_GE(CountCommands(0, turn_), 1);  // the current turn is not old
    EXPECT_EQ(GetGameData()->FindPlayer(0)->turnState, kTurnStateOrdersIn);
}

TEST_F(TurnMachineTest, UnitOrdersWaitForTheScreenAndStepTheDriver) {
    NewGame();
    // A screen whose clock never lets units move, and which counts the calls made to it. It is a
    // local object, so it must be uninstalled before the test returns.
    class Waiting final : public UnitOrderScreen {
      public:
        bool WaitingForTurnClock() override { return true; }
        void ShowNewUnits() override { ++shown; }
        void SkipNextFrameWait() override { ++skipped; }
        int shown = 0;
        int skipped = 0;
    } screen;
    SetUnitOrderScreen(&screen);
    // The human's units wait for the clock; the pass says they still have
    // to move, and only a map-screen pass shows units.
    ASSERT_EQ(LoadGameAsPlayer(0), 0);
    EXPECT_EQ(StepUnitOrders(1), 1);
    EXPECT_EQ(screen.shown, 1);
    EXPECT_EQ(screen.skipped, 0);
    StepUnitOrders(0);
    EXPECT_EQ(screen.shown, 1);
    // A computer-run local player: the next frame need not wait, and its
    // driver takes a step (its first planning pass).
    ASSERT_EQ(LoadGameAsPlayer(1), 0);
    // The driver must be started before it can take a step, and EndAI closes it again for the same
    // player.
    StartAITurn(1);
    StepUnitOrders(0);
    EXPECT_EQ(screen.skipped, 1);
    EXPECT_EQ(AIPassCount(), 1);
    EndAI(1);
    SetUnitOrderScreen(nullptr);
}

}  // namespace
}  // namespace vantor
