/*
 * These tests pin down the command queue: the fixed record sizes, the record builder, insertion at
 * both ends, sorting, deletion, walking, block validation and the running of handlers. Records are
 * built by a helper and enter either by raw append, which runs no handler and so sets up a layout,
 * or by append and prepend, which stamp the turn and call the handler. Test handlers log their
 * calls in one shared list that the tests then compare. The fixture builds a fresh game object
 * around each test, because the buffer, the turn and the current player are all shared state.
 */
#include "objects/command_queue.hpp"

#include <gtest/gtest.h>

#include <string>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <vector>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "objects/command_handlers.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/type_table_test_support.hpp"

namespace vantor {
namespace {

// Kinds the tests use: 4 (8 bytes, id at +4) as plain records, 10 and 12 as
// records whose test handler acts on the buffer.
constexpr int kPlain = kCommandRemoveThing;
constexpr int kActor = kCommandIdCounter;
constexpr int kOther = kCommandCreateStore;

// One handler call. Equality leaves out the address, since that depends on where the buffer lies,
// so expected lists can give nullptr there.
struct Visit {
    int mode;
    int32_t id;
    const uint8_t* address;
    bool operator==(const Visit& other) const { return mode == other.mode && id == other.id; }
};

// Filled by the test handlers and cleared in SetUp; a test that loops over cases must clear it
// again itself.
std::vector<Visit> g_visits;

// Reads the int32 at +4, which in a kind-33 record is the length and not an id.
int32_t IdOf(const uint8_t* command) {
    return LoadS32(command + kCommandPayloadOffset);
}

int RecordVisit(int mode, uint8_t* command) {
    g_visits.push_back({mode, IdOf(command), command});
    return 0;
}

// Either out-parameter of GetCommandQueue may be null, so this helper asks for the start alone and
// Used for the length alone.
uint8_t* Buffer() {
    uint8_t* buffer = nullptr;
    GetGameData()->GetCommandQueue(&buffer, nullptr);
    return buffer;
}

uint32_t Used() {
    uint32_t* used = nullptr;
    GetGameData()->GetCommandQueue(nullptr, &used);
    return *used;
}

// The empty case needs its own check: the buffer's start is not null even when nothing is queued,
// and the loop would read its zeros as a command. With duplicate ids the first in buffer order is
// returned.
uint8_t* FindById(int32_t id) {
    if (Used() == 0) return nullptr;
    for (uint8_t* c = Buffer(); c != nullptr; c = NextCommand(c)) {
        if (IdOf(c) == id) return c;
    }
    return nullptr;
}

// The ids of the buffer's commands in buffer order.
std::vector<int32_t> Ids() {
    std::vector<int32_t> ids;
    if (Used() == 0) return ids;
    for (uint8_t* c = Buffer(); c != nullptr; c = NextCommand(c))
        ids.push_back(IdOf(c));
    return ids;
}

// Unlike Ids this works for records of every kind, since the player byte is in the header.
std::vector<int> Players() {
    std::vector<int> players;
    if (Used() == 0) return players;
    for (uint8_t* c = Buffer(); c != nullptr; c = NextCommand(c))
        players.push_back(GetCommandPlayer(c));
    return players;
}

// A record of a kind with an id, built into bytes.
std::vector<uint8_t> Record(int kind, int player, int32_t id, int turn = 0,
                            int32_t ai_state_length = 0) {
    CommandBuilder builder(kind, player, ai_state_length);
    // Kind 33 has its length at +4, so an id there would destroy it. In kinds shorter than 8
    // bytes, such as 0 (4 bytes) and 8 (6 bytes), the id does not fit: the builder drops the write
    // and counts an anomaly. Tests that compare AnomalyCount must therefore read it after building
    // the record.
    if (kind != kCommandAIState) builder.S32(kCommandPayloadOffset, id);
    builder.U16(kCommandTurnOffset, static_cast<uint16_t>(turn));
    return std::vector<uint8_t>(builder.data(), builder.data() + builder.size());
}

// Leaves the expected player and turn at -1, so a record of any non-negative player and any turn
// gets in, and no handler runs. A failed ASSERT here leaves only this helper; the calling test
// goes on.
void AppendRaw(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(AppendRawCommands(bytes.data(), bytes.size()), 0);
}

// Raw kind-33 records (8 to 7,508 bytes each) filling the buffer to exactly
// target bytes.
void FillTo(uint32_t target) {
    // The target must not be below the used length, or this unsigned difference wraps around.
    uint32_t left = target - Used();
    while (left > 0) {
        ASSERT_GE(left, 8u);
        // A kind-33 record needs at least 8 bytes, so the last piece must never be smaller. With
        // 7,510 bytes left, a full record of 7,508 would leave 2; taking 7,502 instead leaves
        // exactly 8, which becomes a record of length 0.
        uint32_t size = kMaxCommandSize;
        if (left <= kMaxCommandSize) {
            size = left;
        } else if (left < kMaxCommandSize + 8) {
            size = left - 8;
        }
        AppendRaw(Record(kCommandAIState, 0, 0, 0, static_cast<int32_t>(size) - 8));
        left -= size;
    }
    ASSERT_EQ(Used(), target);
}

// The game-data object (for the turn counter and RunCommands), made in a
// temporary directory whose type files are empty: the queue needs no types.
class CommandQueueTest : public ::testing::Test {
  protected:
    // The type files must be in place before the game data is created. No player is current at the
    // start, since the append filter would otherwise refuse records of other players.
    void SetUp() override {
        dir_.emplace("vantor_command_queue_");
        WriteEmptyTypeTables(dir_->path());
        CreateGameData();
        ClearCommandQueue();
        saved_player_ = CurrentPlayerIndex;
        SetCurrentPlayer(kNoCurrentPlayer);
        GetGameData()->SetTurn(0);
        g_visits.clear();
    }

    // Handler overrides are set through free functions and not through the game object, so they
    // are restored here to keep them out of the next test. The turn is reset while the game object
    // still exists, and the directory goes last.
    void TearDown() override {
        ResetCommandHandlersForTest();
        SetCurrentPlayer(saved_player_);
        GetGameData()->SetTurn(0);
        DestroyGameData();
        dir_.reset();
    }

    // Optional so that SetUp can create the directory and TearDown can remove it at a chosen
    // moment, after the game data is gone.
    std::optional<TestDirectory> dir_;
    int32_t saved_player_ = kNoCurrentPlayer;
};

TEST_F(CommandQueueTest, KindTableHasEveryRowInOrderWithItsFixedSize) {
    // The sizes every turn file depends on; kind 33's row holds its header.
    const int32_t sizes[kCommandKindCount] = {4,  54, 18, 24,  8,   12, 10, 33, 6,  16, 8,  27,
                                              26, 9,  8,  20,  817, 93, 36, 21, 6,  38, 16, 42,
                                              24, 8,  9,  216, 7,   8,  8,  38, 12, 8,  8,  104,
                                              8,  40, 61, 15,  43,  34, 9,  8,  29, 8,  16, 9};
    // The sizes are compared with literals and not with the named constants, so a changed constant
    // fails here before it makes existing turn files unreadable.
    for (int kind = 0; kind < kCommandKindCount; ++kind) {
        EXPECT_EQ(kCommandKinds[kind].kind, kind);
        EXPECT_EQ(kCommandKinds[kind].size, sizes[kind]) << kind;
        EXPECT_NE(kCommandKinds[kind].handler, nullptr) << kind;
    }
    // The row behind the last kind is all zeros, and its null handler tells it apart from row 0.
    EXPECT_EQ(kCommandKinds[kCommandKindCount].kind, 0);
    EXPECT_EQ(kCommandKinds[kCommandKindCount].size, 0);
    EXPECT_EQ(kCommandKinds[kCommandKindCount].handler, nullptr);
    EXPECT_EQ(kCommandSizeBattleResult, 817);
    EXPECT_EQ(kCommandSizeRoute, 216);
    EXPECT_EQ(kCommandSizeTutorialState, 104);
    EXPECT_EQ(kMaxCommandSize, 7508u);
    EXPECT_EQ(kCommandKinds[kCommandExplore].handler, &ApplyExploreCommand);
}

TEST_F(CommandQueueTest, CommandSizes) {
    EXPECT_EQ(GetCommandSize(Record(kCommandBattleResult, 0, 1).data()), 817);
    EXPECT_EQ(GetCommandSize(Record(kCommandAIState, 0, 0, 0, 100).data()), 108);
    EXPECT_EQ(GetCommandSize(Record(kCommandAIState, 0, 0, 0, 0).data()), 8);
    EXPECT_EQ(GetCommandSize(Record(kCommandAIState, 0, 0, 0, 7500).data()), 7508);
    // Sizes no walk may step by: an unknown kind, a kind-33 length outside
    // 0..7,500.
    for (const int32_t length : {-1, -8, 7501, INT32_MAX}) {
        uint8_t bytes[8] = {kCommandAIState, 0, 0, 0};
        // Each length would harm a walk if it were taken as it is: -8 gives size 0 and the walk
        // would stand still, -1 gives 7, less than the header part, and INT32_MAX plus 8
        // overflows.
        StoreS32(bytes + 4, length);
        const uint32_t before = AnomalyCount;
        EXPECT_EQ(GetCommandSize(bytes), 0) << length;
        EXPECT_EQ(AnomalyCount, before + 1);
    }
    // 48 is the first value past the table. Four bytes are enough here, as no length field belongs
    // to an unknown kind.
    const uint8_t unknown[4] = {48, 0, 0, 0};
    EXPECT_EQ(GetCommandSize(unknown), 0);
}

TEST_F(CommandQueueTest, BuilderWritesFieldsAtTheirOffsetsAndRefusesOutside) {
    CommandBuilder builder(kCommandAttack, 3);
    // The field at 16 ends at 20, exactly the size of this kind, so it still fits. Its bytes are
    // stored low byte first: 0x04 at 16 and 0x01 at 19.
    builder.S32(4, 1234).S32(8, -5).S32(16, 0x01020304).U8(12, 0xAB);
    ASSERT_TRUE(builder.ok());
    ASSERT_EQ(builder.size(), 20u);
    const uint8_t* d = builder.data();
    EXPECT_EQ(d[0], kCommandAttack);
    EXPECT_EQ(GetCommandPlayer(d), 3);
    EXPECT_EQ(LoadS32(d + 4), 1234);
    EXPECT_EQ(LoadS32(d + 8), -5);
    EXPECT_EQ(d[12], 0xAB);
    EXPECT_EQ(d[16], 0x04);
    EXPECT_EQ(d[19], 0x01);

    builder.S32(17, 1);  // would end at 21
    EXPECT_FALSE(builder.ok());
    // Byte 17 still holds 0x03 of the earlier value: a write that does not fit is dropped whole,
    // not cut at the record's end.
    EXPECT_EQ(d[17], 0x03);

    CommandBuilder ai(kCommandAIState, 1, 100);
    EXPECT_TRUE(ai.ok());
    EXPECT_EQ(ai.size(), 108u);
    EXPECT_EQ(LoadS32(ai.data() + 4), 100);
    EXPECT_FALSE(CommandBuilder(kCommandAIState, 1, 7501).ok());
    EXPECT_FALSE(CommandBuilder(48, 1).ok());
}

TEST_F(CommandQueueTest, AppendAcceptsBelowTheBufferSizeAndRefusesAtIt) {
    SetCommandHandlerForTest(kPlain, RecordVisit);
    // The used length must stay below the buffer size, so a sum that equals it is already refused.
    struct Case {
        uint32_t filled;
        int result;
    } cases[] = {
        {kCommandBufferSize - 8, 1},  // used + 8 == 300,000
        {kCommandBufferSize - 9, 0},  // used + 8 == 299,999
    };
    for (const Case& c : cases) {
        ClearCommandQueue();
        g_visits.clear();
        // Filling uses raw appends, so the visit list stays empty until the record under test is
        // appended.
        FillTo(c.filled);
        std::vector<uint8_t> record = Record(kPlain, 0, 77);
        const uint32_t before = AnomalyCount;
        EXPECT_EQ(AppendCommand(record.data()), c.result) << c.filled;
        if (c.result == 1) {
            EXPECT_EQ(Used(), c.filled);
            EXPECT_TRUE(g_visits.empty());
            EXPECT_EQ(AnomalyCount, before + 1);
            EXPECT_EQ(PrependCommand(record.data()), 1);
            EXPECT_EQ(Used(), c.filled);
        } else {
            EXPECT_EQ(Used(), kCommandBufferSize - 1);
            ASSERT_EQ(g_visits.size(), 1u);
            EXPECT_EQ(g_visits[0].id, 77);
        }
    }
}

TEST_F(CommandQueueTest, PlayerFilterRefusesOtherPlayersSilently) {
    SetCommandHandlerForTest(kPlain, RecordVisit);
    SetCurrentPlayer(2);
    std::vector<uint8_t> other = Record(kPlain, 3, 1);
    const uint32_t before = AnomalyCount;
    // A filtered record gives 0 just like an accepted one, so the refusal shows only in the
    // anomaly count, the unchanged length and the missing handler call.
    EXPECT_EQ(AppendCommand(other.data()), 0);
    EXPECT_EQ(AnomalyCount, before + 1);
    EXPECT_EQ(Used(), 0u);
    EXPECT_TRUE(g_visits.empty());

    std::vector<uint8_t> own = Record(kPlain, 2, 2);
    EXPECT_EQ(AppendCommand(own.data()), 0);
    // With no current player the filter is off, and the same record that was refused now enters
    // behind the first.
    SetCurrentPlayer(kNoCurrentPlayer);
    EXPECT_EQ(AppendCommand(other.data()), 0);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(g_visits.size(), 2u);
}

TEST_F(CommandQueueTest, RecordsWithANegativePlayerNeverEnter) {
    SetCommandHandlerForTest(kPlain, RecordVisit);
    // Player -1 is stored as 0xFF and read back as a signed byte. No sort pass would keep such a
    // record, so both ways in must refuse it.
    std::vector<uint8_t> record = Record(kPlain, -1, 1);
    EXPECT_EQ(AppendCommand(record.data()), 1);
    EXPECT_EQ(PrependCommand(record.data()), 1);
    uint8_t unknown[kCommandSizeKind37] = {48};
    EXPECT_EQ(AppendCommand(unknown), 1);
    EXPECT_EQ(PrependCommand(unknown), 1);
    EXPECT_EQ(Used(), 0u);
    EXPECT_TRUE(g_visits.empty());
}

TEST_F(CommandQueueTest, TurnStampIsTheCurrentTurn) {
    GetGameData()->SetTurn(17);
    // 999 and 4242 are deliberately not the current turn, to show that both calls overwrite
    // whatever stamp the caller left.
    std::vector<uint8_t> appended = Record(kPlain, 0, 1, 999);
    std::vector<uint8_t> prepended = Record(kPlain, 0, 2, 4242);
    ASSERT_EQ(AppendCommand(appended.data()), 0);
    ASSERT_EQ(PrependCommand(prepended.data()), 0);
    EXPECT_EQ(GetCommandTurn(FindById(1)), 17);
    EXPECT_EQ(GetCommandTurn(FindById(2)), 17);
    // The stamp is also the upper half of the first 32-bit word.
    EXPECT_EQ(LoadU32(FindById(1)) >> 16, 17u);
    // The stamp is written into the caller's own record before the copy is made, so the caller
    // sees it too.
    EXPECT_EQ(GetCommandTurn(appended.data()), 17);
}

TEST_F(CommandQueueTest, HandlersSeeTheCopyInTheBuffer) {
    SetCommandHandlerForTest(kPlain, RecordVisit);
    std::vector<uint8_t> first = Record(kPlain, 0, 1);
    std::vector<uint8_t> second = Record(kPlain, 0, 2);
    std::vector<uint8_t> front = Record(kPlain, 0, 3);
    ASSERT_EQ(AppendCommand(first.data()), 0);
    ASSERT_EQ(AppendCommand(second.data()), 0);
    ASSERT_EQ(PrependCommand(front.data()), 0);
    ASSERT_EQ(g_visits.size(), 3u);
    // Each address was noted during the call. The first record was at the start then, but the
    // later prepend moved it up by 8 bytes, so these pointers no longer match the ids.
    EXPECT_EQ(g_visits[0].address, Buffer());
    EXPECT_EQ(g_visits[1].address, Buffer() + 8);
    EXPECT_EQ(g_visits[2].address, Buffer());
    EXPECT_EQ(g_visits[0].mode, 1);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{3, 1, 2}));

    // A record taken from the buffer itself survives the move of a prepend.
    ASSERT_EQ(PrependCommand(FindById(2)), 0);
    // The source lay at offset 16, within the bytes that the insertion shifts up by 8. Both the
    // original and its copy at the front must read as id 2.
    EXPECT_EQ(Ids(), (std::vector<int32_t>{2, 3, 1, 2}));
}

TEST_F(CommandQueueTest, SortIsStableByPlayerWithNoPlayerLast) {
    const int players[] = {3, 7, 0, 3, 10, 0};
    for (int i = 0; i < 6; ++i)
        AppendRaw(Record(kPlain, players[i], i));
    SortCommands();
    // Ids number the records in their first order. Player 0 had ids 2 and 5, player 3 had 0 and 3,
    // and each pair keeps that order. Players 7 and 10 form one last group in buffer order, not
    // two sorted ones.
    EXPECT_EQ(Players(), (std::vector<int>{0, 0, 3, 3, 7, 10}));
    EXPECT_EQ(Ids(), (std::vector<int32_t>{2, 5, 0, 3, 1, 4}));

    ClearCommandQueue();
    SortCommands();  // an empty buffer sorts
    EXPECT_EQ(Used(), 0u);
}

TEST_F(CommandQueueTest, SortMatchesStableSortOnRandomBuffersOfAnyFill) {
    const int kinds[] = {kPlain,          kCommandAttack,  kCommandBattleResult,
                         kCommandExplore, kCommandAIState, kCommandRoute};
    // The fixed seed gives the same buffers on each run, so a failure can be repeated.
    std::mt19937 random(4711);
    // The fills lie on both sides of half the buffer size of 300,000, so the sort is also tried
    // when the records take up most of the buffer.
    for (const uint32_t target : {1000u, 149000u, 200000u, 290000u}) {
        ClearCommandQueue();
        std::vector<std::vector<uint8_t>> records;
        int32_t id = 0;
        for (;;) {
            const int kind = kinds[random() % 6];
            // Players run from 0 to 12, so 7 to 12 put several different values into the group
            // without a player.
            const int player = static_cast<int>(random() % 13);
            std::vector<uint8_t> record =
                kind == kCommandAIState
                    ? Record(kind, player, 0, 0, static_cast<int32_t>(4 + random() % 3000))
                    : Record(kind, player, id);
            // The id goes behind the length field, at +8. The random length is at least 4, so
            // there is room for it.
            if (kind == kCommandAIState) StoreS32(record.data() + 8, id);
            ++id;
            // The first record that would pass the target ends the filling, so the fill comes
            // close to the target but never exceeds it.
            if (Used() + record.size() > target) break;
            AppendRaw(record);
            records.push_back(record);
        }
        // This is the reference order: capping the player at 7 puts everyone from 7 up into one
        // group, and stable_sort keeps the earlier order inside each group.
        std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
            return std::min(GetCommandPlayer(a.data()), 7) <
                   std::min(GetCommandPlayer(b.data()), 7);
        });
        std::vector<uint8_t> expected;
        for (const auto& r : records)
            expected.insert(expected.end(), r.begin(), r.end());
        const uint32_t used = Used();
        SortCommands();
        ASSERT_EQ(Used(), used);
        // Compares whole records byte for byte, so a damaged payload fails as well as a wrong
        // order.
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), Buffer())) << target;
    }
}

using CommandQueueDeathTest = CommandQueueTest;

TEST_F(CommandQueueDeathTest, SortingACommandOfNoPassIsFatal) {
    // This style starts the test program anew for the child process, which runs this test again
    // from SetUp up to the statement that must exit.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AppendRaw(Record(kPlain, 1, 1));
    // Written past every check, as a broken handler could.
    Buffer()[kCommandPlayerOffset] = 0xFF;
    // 0xFF reads as player -1, which belongs neither to passes 0 to 6 nor to the group from 7 up.
    // The child must end with exit code 10 and print the message.
    EXPECT_EXIT(
        {
            // FatalError writes to standard output; the death test reads
            // standard error.
            std::fflush(stdout);
            stdout = stderr;
            SortCommands();
        },
        ::testing::ExitedWithCode(10), "ERROR 10:Sort Commands Failure");
}

TEST_F(CommandQueueTest, PurgeKeepsTheOrderOfTheRest) {
    // Each id is the record's index in the case's kinds, so the kept list names the positions that
    // survive.
    struct Case {
        const char* what;
        std::vector<int> kinds;
        std::vector<int32_t> kept;
    } cases[] = {
        {"absent", {kPlain, kPlain, kPlain}, {0, 1, 2}},
        {"front", {kOther, kPlain, kPlain, kPlain}, {1, 2, 3}},
        {"middle", {kPlain, kOther, kOther, kPlain}, {0, 3}},
        {"end", {kPlain, kPlain, kOther}, {0, 1}},
        {"all", {kOther, kOther}, {}},
    };
    for (const Case& c : cases) {
        ClearCommandQueue();
        for (size_t i = 0; i < c.kinds.size(); ++i)
            AppendRaw(Record(c.kinds[i], 0, static_cast<int32_t>(i)));
        EXPECT_EQ(PurgeCommands(kOther), 0);
        EXPECT_EQ(Ids(), c.kept) << c.what;
        // All kept records are of the 8-byte kind, while the purged ones take 26 bytes each, so
        // this also shows that their full size was removed.
        EXPECT_EQ(Used(), 8u * c.kept.size()) << c.what;
    }
}

TEST_F(CommandQueueTest, NextCommandStopsAtTheUsedLength) {
    // With nothing used, even the buffer's start is outside the used part.
    EXPECT_EQ(NextCommand(Buffer()), nullptr);  // empty buffer
    AppendRaw(Record(kPlain, 0, 1));
    AppendRaw(Record(kCommandAIState, 0, 0, 0, 100));
    EXPECT_EQ(NextCommand(Buffer()), Buffer() + 8);
    EXPECT_EQ(NextCommand(Buffer() + 8), nullptr);
    EXPECT_EQ(NextCommand(Buffer() + Used()), nullptr);
    const uint8_t outside[8] = {kPlain};
    EXPECT_EQ(NextCommand(outside), nullptr);

    // A kind-33 byte met near the block's end: its length field would lie
    // past the used part and is not read.
    FillTo(kCommandBufferSize - 1);
    // This is offset 299,996, so a length field at +4 would begin at 300,000, the very end of the
    // buffer.
    uint8_t* near_end = Buffer() + Used() - 3;
    near_end[kCommandKindOffset] = kCommandAIState;
    EXPECT_EQ(NextCommand(near_end), nullptr);
}

TEST_F(CommandQueueTest, DeleteRemovesOneCommandOrRefuses) {
    for (int32_t id = 1; id <= 3; ++id)
        AppendRaw(Record(kPlain, 0, id));
    // The first 16 bytes hold ids 1 and 2, which must not change when the last record is deleted.
    const std::vector<uint8_t> before(Buffer(), Buffer() + 16);
    EXPECT_EQ(DeleteCommand(FindById(3)), 0);
    EXPECT_EQ(Used(), 16u);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), Buffer()));

    uint8_t elsewhere[16] = {kPlain};
    const uint32_t anomalies = AnomalyCount;
    EXPECT_EQ(DeleteCommand(elsewhere + 8), 1);  // not in the buffer
    // Offset 4 is inside the used part but is not the start of a record. Deleting there would cut
    // two records apart, so being within range is not enough.
    EXPECT_EQ(DeleteCommand(Buffer() + 4), 1);   // inside a command
    EXPECT_EQ(DeleteCommand(Buffer() + 16), 1);  // past the used part
    EXPECT_EQ(AnomalyCount, anomalies + 3);
    EXPECT_EQ(Used(), 16u);

    // Deleting the front record closes the gap, so id 2 moves to the start.
    EXPECT_EQ(DeleteCommand(FindById(1)), 0);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{2}));
}

TEST_F(CommandQueueTest, RunCommandsSortsAndRunsEveryCommandWithTheMode) {
    GetGameData()->RunCommands(2);  // an empty buffer runs nothing
    EXPECT_TRUE(g_visits.empty());
    SetCommandHandlerForTest(kPlain, RecordVisit);
    AppendRaw(Record(kPlain, 9, 1));
    AppendRaw(Record(kPlain, 1, 2));
    AppendRaw(Record(kPlain, 0, 3));
    GetGameData()->RunCommands(2);
    // The records went in for players 9, 1 and 0, so the order 3, 2, 1 shows that RunCommands
    // sorts before it calls a handler.
    EXPECT_EQ(g_visits, (std::vector<Visit>{{2, 3, nullptr}, {2, 2, nullptr}, {2, 1, nullptr}}));
}

// Test handler of kActor: each id stands for what it does to the buffer.
int ActOnBuffer(int mode, uint8_t* command) {
    // The id is read and the visit logged before any action, because afterwards the address may
    // hold another command or none.
    const int32_t id = IdOf(command);
    g_visits.push_back({mode, id, command});
    // Acts on the buffer only in the end-of-turn step; with mode 1 the visit is just logged.
    if (mode != 2) return 0;
    switch (id) {
        case 100:  // deletes itself
            DeleteCommand(command);
            break;
        case 200:  // deletes a later command
            DeleteCommand(FindById(3));
            break;
        case 400:  // deletes an earlier command
            DeleteCommand(FindById(1));
            break;
        case 500: {  // appends a command
            std::vector<uint8_t> record = Record(kPlain, 0, 6);
            AppendCommand(record.data());
            break;
        }
        case 700:  // purges its own kind
            // This removes the running command too, along with earlier ones of its kind and id
            // 701, which has not run yet.
            PurgeCommands(kActor);
            break;
        case 800: {  // prepends a command
            std::vector<uint8_t> record = Record(kPlain, 0, 9);
            PrependCommand(record.data());
            break;
        }
        default:
            break;
    }
    return 0;
}

TEST_F(CommandQueueTest, RunCommandsVisitsEveryRemainingCommandWhileHandlersChangeTheBuffer) {
    SetCommandHandlerForTest(kPlain, RecordVisit);
    SetCommandHandlerForTest(kActor, ActOnBuffer);
    const struct {
        int kind;
        int32_t id;
    } layout[] = {{kPlain, 1},   {kActor, 100}, {kPlain, 2},   {kActor, 200}, {kPlain, 3},
                  {kPlain, 4},   {kActor, 400}, {kPlain, 5},   {kActor, 500}, {kPlain, 7},
                  {kActor, 800}, {kPlain, 8},   {kActor, 700}, {kActor, 701}, {kPlain, 10}};
    // All records belong to player 0, so the stable sort leaves this layout as it is.
    for (const auto& r : layout)
        AppendRaw(Record(r.kind, 0, r.id));
    GetGameData()->RunCommands(2);
    // Deleting 100 or the earlier id 1 shifts the rest down by 8 bytes, yet neither 2 nor 5 is
    // skipped. Ids 3 and 701 are removed before their turn. Id 6 runs with mode 1 when appended
    // and with mode 2 when the walk reaches the end; id 9 goes in front of the running command, so
    // it gets mode 1 alone.
    const std::vector<Visit> expected = {
        {2, 1, nullptr}, {2, 100, nullptr}, {2, 2, nullptr},   {2, 200, nullptr},
        {2, 4, nullptr}, {2, 400, nullptr}, {2, 5, nullptr},   {2, 500, nullptr},
        {1, 6, nullptr}, {2, 7, nullptr},   {2, 800, nullptr}, {1, 9, nullptr},
        {2, 8, nullptr}, {2, 700, nullptr}, {2, 10, nullptr},  {2, 6, nullptr}};
    EXPECT_EQ(g_visits, expected);
    // Every command of the acting kind is gone, by its own deletion or by the purge. Id 9 stands
    // in front and id 6 at the end.
    EXPECT_EQ(Ids(), (std::vector<int32_t>{9, 2, 4, 5, 7, 8, 10, 6}));
}

TEST_F(CommandQueueTest, ValidatorRefusesAnyFaultInTheBlock) {
    // The good block has 8 + 108 + 817 = 933 bytes, all of player 2 and turn 5.
    std::vector<uint8_t> good;
    for (const auto& r : {Record(kPlain, 2, 1, 5), Record(kCommandAIState, 2, 0, 5, 100),
                          Record(kCommandBattleResult, 2, 2, 5)}) {
        good.insert(good.end(), r.begin(), r.end());
    }
    EXPECT_TRUE(ValidateCommandStream(good.data(), good.size(), 2, 5));
    EXPECT_TRUE(ValidateCommandStream(good.data(), good.size(), -1, -1));
    // An empty block is accepted without looking at its pointer.
    EXPECT_TRUE(ValidateCommandStream(nullptr, 0, 2, 5));

    // The second record starts at offset 8, so a cut at 10 splits its header and a cut at 14
    // leaves only half of its length field. The case with player -2 expects -1, to show that
    // accepting any player still does not admit a negative one.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int player;
        int turn;
        bool behind_good;  // the bytes follow a good part, or stand alone
    } cases[] = {
        {"truncated record", std::vector<uint8_t>(good.begin(), good.end() - 1), 2, 5, false},
        {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 10), 2, 5, false},
        {"truncated length", std::vector<uint8_t>(good.begin(), good.begin() + 14), 2, 5, false},
        {"bad kind", Record(kPlain, 2, 1, 5), 2, 5, true},
        {"oversized", Record(kCommandAIState, 2, 0, 5, 100), 2, 5, true},
        {"negative length", Record(kCommandAIState, 2, 0, 5, 0), 2, 5, true},
        {"foreign player", Record(kPlain, 3, 1, 5), 2, 5, true},
        {"negative player", Record(kPlain, -2, 1, 5), -1, -1, true},
        {"other turn", Record(kPlain, 2, 1, 6), 2, 5, true},
    };
    // The builder refuses to make these records, so they are built valid and then spoilt in place.
    cases[3].bytes[0] = 48;
    // The record gets all of its 7,509 bytes, so the block is refused for the length 7,501 and not
    // for being cut short.
    cases[4].bytes.resize(8 + 7501);
    StoreS32(cases[4].bytes.data() + 4, 7501);
    // A length of -8 would give a size of 0 and a walk that never moves on.
    StoreS32(cases[5].bytes.data() + 4, -8);
    for (Case& c : cases) {
        std::vector<uint8_t> block = c.behind_good ? good : std::vector<uint8_t>{};
        block.insert(block.end(), c.bytes.begin(), c.bytes.end());
        const uint32_t before = AnomalyCount;
        EXPECT_FALSE(ValidateCommandStream(block.data(), block.size(), c.player, c.turn)) << c.what;
        EXPECT_EQ(AnomalyCount, before + 1) << c.what;
        EXPECT_EQ(AppendRawCommands(block.data(), block.size(), c.player, c.turn), 2) << c.what;
        // Even where a valid part comes first, nothing of the block is copied: the whole is
        // checked before the buffer changes.
        EXPECT_EQ(Used(), 0u) << c.what;
    }
}

TEST_F(CommandQueueTest, RawAppendCopiesWithoutRunningHandlersAndRefusesWhenFull) {
    SetCommandHandlerForTest(kPlain, RecordVisit);
    const std::vector<uint8_t> record = Record(kPlain, 4, 1, 3);
    EXPECT_EQ(AppendRawCommands(record.data(), record.size(), 4, 3), 0);
    EXPECT_EQ(AppendRawCommands(record.data(), 0), 0);
    EXPECT_EQ(Used(), 8u);
    EXPECT_TRUE(g_visits.empty());
    EXPECT_TRUE(std::equal(record.begin(), record.end(), Buffer()));
    EXPECT_EQ(GetCommandTurn(Buffer()), 3);  // raw bytes keep their stamp

    // Leaves 8 bytes up to the buffer size. The valid 8-byte record would reach it exactly, so the
    // answer is 1 for full and not 2 for invalid.
    FillTo(kCommandBufferSize - 8);
    EXPECT_EQ(AppendRawCommands(record.data(), record.size()), 1);
    EXPECT_EQ(Used(), kCommandBufferSize - 8);
}

TEST_F(CommandQueueTest, ClearZeroesTheWholeBuffer) {
    FillTo(20000);
    ClearCommandQueue();
    EXPECT_EQ(Used(), 0u);
    // Looks at all 300,000 bytes and not just the 20,000 that were filled, since the clear covers
    // the unused part as well.
    EXPECT_TRUE(
        std::all_of(Buffer(), Buffer() + kCommandBufferSize, [](uint8_t b) { return b == 0; }));
}

TEST_F(CommandQueueTest, OwnHandlersOfKinds0And9CountAnAnomaly) {
    struct Case {
        int kind;
        uint32_t anomalies;
        int result;
    };
    // Kind 37 does nothing in either mode and answers 1.
    for (const Case& c :
         {Case{kCommandKind0, 1u, 0}, Case{kCommandKind9, 1u, 0}, Case{kCommandKind37, 0u, 1}}) {
        // The record is handed straight to the dispatcher and never enters the buffer. It is
        // rebuilt for each mode, and the copy shows that the handler leaves its bytes alone.
        for (int mode = 1; mode <= 2; ++mode) {
            std::vector<uint8_t> record = Record(c.kind, 0, 0);
            const std::vector<uint8_t> copy = record;
            // Read after the record is built, because the 4-byte kind 0 has no room for the id and
            // the builder's refusal counts an anomaly of its own.
            const uint32_t before = AnomalyCount;
            EXPECT_EQ(DispatchCommand(mode, record.data()), c.result) << c.kind;
            EXPECT_EQ(AnomalyCount, before + c.anomalies) << c.kind;
            EXPECT_EQ(record, copy) << c.kind;
        }
    }
}

}  // namespace
}  // namespace vantor
