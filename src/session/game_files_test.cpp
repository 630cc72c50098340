/*
 * Tests the saved game and the turn file by building and taking apart their chunk sequences as
 * plain bytes. Helpers turn tags and data into chunks, write them through the scrambling layer and
 * split files back into chunks, so a test can save the fixture's game, alter one chunk and check
 * whether the loader takes the result. The fixture gives a test a fresh game with a fixed id, and
 * the tests share that global game state, the command buffer and the working directory. A load
 * changes the live state, and a later save writes whatever that load left, so the order of saves
 * and loads within a test matters.
 */
#include "session/game_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "base/buffered_file.hpp"
#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "base/crc.hpp"
#include "base/guard.hpp"
#include "base/random.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/thing_test_support.hpp"
#include "platform/file.hpp"
#include "rules/game_header.hpp"
#include "rules/players.hpp"
#include "session/known_games.hpp"
#include "session/setup_record.hpp"

namespace vantor {
namespace {

// Has fewer than eight significant hex digits, so the expected file names starting with "0012ABCD"
// also show the padding with zeros.
constexpr int32_t kGameId = 0x0012ABCD;

// A chunk taken out of a file. Its length is not stored separately: it is data.size(), since
// ReadChunks keeps a chunk when its data is complete.
struct Chunk {
    std::string tag;
    std::vector<uint8_t> data;
};

// The length is given apart from the data so that a header can claim more than follows it.
// ChunkBytes("ZZZZ", Value32(1), 4000) yields 12 bytes: the tag, a length of 4000 and just 4 bytes
// of data.
std::vector<uint8_t> ChunkBytes(const std::string& tag, const std::vector<uint8_t>& data,
                                uint32_t length) {
    std::vector<uint8_t> out(tag.begin(), tag.end());
    // Makes room for the length behind a four-character tag. Tags must be four characters long: a
    // shorter one would be padded with zero bytes, not blanks, and so would not match "CMD " or
    // "GAM ".
    out.resize(8);
    StoreU32(out.data() + 4, length);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}
std::vector<uint8_t> ChunkBytes(const std::string& tag, const std::vector<uint8_t>& data = {}) {
    return ChunkBytes(tag, data, static_cast<uint32_t>(data.size()));
}
// Four bytes in the order the files use, low byte first: 110 becomes 6E 00 00 00.
std::vector<uint8_t> Value32(int32_t v) {
    std::vector<uint8_t> out(4);
    StoreS32(out.data(), v);
    return out;
}
std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& parts) {
    std::vector<uint8_t> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Writes bytes (as they are before scrambling) into a game file.
void WriteRaw(const std::string& name, const std::vector<uint8_t>& bytes) {
    const int file = FileOpen(name.c_str(), kFileWrite | kFileScrambled);
    ASSERT_GE(file, 0);
    ASSERT_EQ(FileWrite(file, bytes.data(), static_cast<int32_t>(bytes.size())),
              static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(FileClose(file), 0);
}
// Uses EXPECT where WriteRaw uses ASSERT, because a fatal assertion can stand only in a function
// returning void. The explicit return for a bad handle takes its place.
std::vector<uint8_t> ReadRaw(const std::string& name) {
    const int file = FileOpen(name.c_str(), kFileRead | kFileScrambled);
    EXPECT_GE(file, 0);
    if (file < 0) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(FileLength(file)));
    EXPECT_EQ(FileRead(file, bytes.data(), static_cast<int32_t>(bytes.size())),
              static_cast<int32_t>(bytes.size()));
    FileClose(file);
    return bytes;
}
// Walks the unscrambled bytes from header to header. It goes on past a DONE chunk, so bytes behind
// DONE would show up as further chunks. A rest of fewer than 8 bytes ends the walk without a
// failure.
std::vector<Chunk> ReadChunks(const std::string& name) {
    const std::vector<uint8_t> bytes = ReadRaw(name);
    std::vector<Chunk> chunks;
    for (size_t at = 0; at + 8 <= bytes.size();) {
        const uint32_t length = LoadU32(bytes.data() + at + 4);
        EXPECT_LE(at + 8 + length, bytes.size());
        // The expectation above does not stop the function, so this break keeps the copy below
        // from running past the end of bytes.
        if (at + 8 + length > bytes.size()) break;
        chunks.push_back(
            {std::string(reinterpret_cast<const char*>(bytes.data() + at), 4),
             std::vector<uint8_t>(bytes.begin() + static_cast<long>(at) + 8,
                                  bytes.begin() + static_cast<long>(at + 8 + length))});
        at += 8 + length;
    }
    return chunks;
}
std::vector<std::string> Tags(const std::vector<Chunk>& chunks) {
    std::vector<std::string> tags;
    for (const Chunk& chunk : chunks)
        tags.push_back(chunk.tag);
    return tags;
}
// Returns the first chunk whose tag matches exactly, case included, or null. The pointer goes into
// the given vector and is valid as long as that vector lives unchanged, so a caller needs a named
// vector, not a temporary one.
const Chunk* FindChunk(const std::vector<Chunk>& chunks, const std::string& tag) {
    for (const Chunk& chunk : chunks)
        if (chunk.tag == tag) return &chunk;
    return nullptr;
}

// A raw command of kind 0 (4 bytes) or kind 8 (6 bytes).
std::vector<uint8_t> Command(int player, int turn, int kind = kCommandKind0) {
    // Byte 0 is the kind, byte 1 the player and bytes 2 and 3 the turn, low byte first; what is
    // left stays zero. Command(2, 7) is 00 02 07 00.
    std::vector<uint8_t> c(kind == kCommandExplore ? kCommandSizeExplore : kCommandSizeKind0, 0);
    c[0] = static_cast<uint8_t>(kind);
    c[1] = static_cast<uint8_t>(player);
    StoreU16(c.data() + 2, static_cast<uint16_t>(turn));
    return c;
}
// A copy, so that content taken before a load can be compared with the buffer after it.
std::vector<uint8_t> BufferContent() {
    const uint8_t* buffer = GetCommandBuffer();
    return std::vector<uint8_t>(buffer, buffer + GetCommandBytesUsed());
}
// The data of a CMD chunk: turn, player and byte count as 32-bit values, the commands, then a
// single zero byte. That is 13 bytes more than the commands, so one 4-byte command makes 17.
std::vector<uint8_t> CommandBlock(int turn, int player, const std::vector<uint8_t>& commands) {
    return Join({Value32(turn),
                 Value32(player),
                 Value32(static_cast<int32_t>(commands.size())),
                 commands,
                 {0}});
}

// The game object with a current game of a known id, in its own directory.
class GameFilesTest : public GameDataThingTest {
  protected:
    // The base class sets up the game object first, since the calls after it work on that object.
    // The id is set both in the game and in the current game's set-up record, as the saved game
    // and the turn file are both named after it. Player 0 becomes the one whose commands the
    // filters treat as their own.
    void SetUp() override {
        GameDataThingTest::SetUp();
        ResetRandom();
        ClearKnownGames();
        ClearCommandQueue();
        ResetPlayers();
        GameData* game = GetGameData();
        game->SetGameSettings(GameSettings{});
        game->SetGameId(kGameId);
        game->SetGameVersion(kSavedGameVersion);
        game->SetTurn(3);
        game->SetProcessedTurn(3);
        game->SetGameName("Test Game");
        GameSetupRecord record;
        record.gameId = kGameId;
        SetCurrentGame(&record);
        SetCurrentPlayer(0);
    }
    void TearDown() override {
        // A failed ASSERT leaves a test before its own FileClose, so handles may still be open
        // here.
        CloseAllFiles();
        SetCurrentGame(nullptr);
        ClearKnownGames();
        ClearCommandQueue();
        ResetPlayers();
        GameDataThingTest::TearDown();
    }

    static GameData* Game() { return GetGameData(); }

    // ReadV6 over a file of the given bytes.
    static int ReadV6Bytes(const std::vector<uint8_t>& bytes) {
        WriteRaw("input.GV6", bytes);
        const int file = FileOpen("input.GV6", kFileRead | kFileScrambled);
        EXPECT_GE(file, 0);
        const int result = ReadV6(file);
        FileClose(file);
        return result;
    }
    // The chunks of the current game saved, with the chunks of middle put
    // before its DONE chunk.
    static std::vector<Chunk> SavedChunks() {
        // Saves the live state anew on each call. Two calls can therefore differ, at least in
        // RAND, which holds a fresh draw.
        EXPECT_EQ(SaveGameFile(), 0);
        return ReadChunks(MakeGameFileName(".GV6", 0));
    }
    // Splices the chunks of middle in directly before DONE, where the loader still reads them.
    // With an empty middle the result is the plain saved game, ready to be patched.
    static std::vector<uint8_t> Complete(const std::vector<std::vector<uint8_t>>& middle) {
        std::vector<std::vector<uint8_t>> parts;
        for (const Chunk& chunk : SavedChunks()) {
            if (chunk.tag == "DONE") parts.insert(parts.end(), middle.begin(), middle.end());
            parts.push_back(ChunkBytes(chunk.tag, chunk.data));
        }
        return Join(parts);
    }
    // The saved chunks with the chunk of a tag replaced by bytes.
    static std::vector<uint8_t> Replaced(const std::string& tag,
                                         const std::vector<uint8_t>& bytes) {
        std::vector<std::vector<uint8_t>> parts;
        for (const Chunk& chunk : SavedChunks())
            parts.push_back(chunk.tag == tag ? bytes : ChunkBytes(chunk.tag, chunk.data));
        return Join(parts);
    }
    static void AppendCommands(const std::vector<std::vector<uint8_t>>& commands) {
        const std::vector<uint8_t> bytes = Join(commands);
        ASSERT_EQ(AppendRawCommands(bytes.data(), bytes.size()), 0);
    }
};

TEST_F(GameFilesTest, TagsCompareWithoutCaseOverAllFourBytes) {
    EXPECT_EQ(FindChunkTag("done"), kTagDone);
    EXPECT_EQ(FindChunkTag("VULM"), kTagFiller);
    EXPECT_EQ(FindChunkTag("DIPn"), kTagDiplomacy);
    EXPECT_EQ(FindChunkTag("DIPL"), kTagLegacyDiplomacy);
    // The fourth byte counts: "V6 x" has a letter and "CMD\0" a zero byte where the table has a
    // blank, so neither is found. In the same way "DIPn" and "DIPL" are kept apart by their last
    // letter.
    EXPECT_EQ(FindChunkTag("V6 x"), -1);
    EXPECT_EQ(FindChunkTag("CMD\0"), -1);
    EXPECT_STREQ(ChunkTagText(kTagCommands), "CMD ");
    EXPECT_STREQ(ChunkTagText(kTagTurnFile), "GAM ");
    // kTagCount is one past the last tag. Asking for its text gives four blanks, not a null
    // pointer, and counts one anomaly.
    const uint32_t before = AnomalyCount;
    EXPECT_STREQ(ChunkTagText(kTagCount), "    ");
    EXPECT_EQ(AnomalyCount, before + 1);
}

TEST_F(GameFilesTest, ChunkHeadersRoundTripAndAShortHeaderReadsAsZero) {
    const int out = FileOpen("chunks.bin", kFileWrite | kFileScrambled);
    ASSERT_GE(out, 0);
    const uint8_t data[3] = {7, 8, 9};
    EXPECT_EQ(WriteGameChunkTag(out, kTagTurn, 3, data), 0);
    // 70000 does not fit in 16 bits, so reading it back shows that the length is kept at its full
    // width.
    EXPECT_EQ(WriteGameChunkHeader(out, "ABCD", 70000, nullptr), 0);
    ASSERT_EQ(FileClose(out), 0);

    const int in = FileOpen("chunks.bin", kFileRead | kFileScrambled);
    ASSERT_GE(in, 0);
    char tag[4];
    EXPECT_EQ(ReadGameChunkHeader(in, tag), 3u);
    EXPECT_EQ(std::string(tag, 4), "TURN");
    uint8_t back[3] = {};
    EXPECT_EQ(ReadChunkBytes(in, back, 3), 3);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 3), std::vector<uint8_t>(data, data + 3));
    EXPECT_EQ(ReadGameChunkHeader(in, tag), 70000u);
    // The file is used up here. A length of 0 alone could also be an empty chunk such as DONE; the
    // zero in tag[0] is what tells the end of the file from it.
    EXPECT_EQ(ReadGameChunkHeader(in, tag), 0u);
    EXPECT_EQ(tag[0], 0);
    FileClose(in);
    // Handle -1 only counts.
    EXPECT_EQ(WriteChunkBytes(-1, data, 3), 3);
    EXPECT_EQ(ReadChunkBytes(-1, back, 5), 5);
}

// Sets values that differ from the defaults, saves, overwrites them, loads and compares. The last
// part saves the loaded state again and compares chunk by chunk, which also catches state that has
// no check of its own here.
TEST_F(GameFilesTest, SavedGameRoundTripsInTableOrder) {
    GameSettings settings;
    settings.human_places = 4;
    settings.map_seed = 77;
    Game()->SetGameSettings(settings);
    GetGameVariables().startX[2] = -300;
    GetGameVariables().flagIndex[6] = 5;
    // The terrain comes first and the coordinates after it: this puts terrain 5 at (10, 11), as
    // the GetTileTerrain check below reads it.
    Game()->SetTileTerrain(5, 10, 11);
    size_t counter_size = 0;
    Game()->GetThingIdCounters(&counter_size)[4] = 1234;
    Unit* unit = Make<Unit>(kKindUnit, 2, 300, 400);
    ASSERT_NE(unit, nullptr);
    // The id is kept, not the pointer, because the unit is looked up afresh after the load.
    const int32_t unit_id = unit->GetId();
    SeedRandom(GetGameRandom(), 99);
    // The draw is made on a copy, so the game's generator stays where it is and the save makes the
    // same draw itself.
    RandomState expected = *GetGameRandom();
    const uint32_t drawn = NextRandom(&expected);

    ASSERT_EQ(SaveGameFile(), 0);
    const std::string name = MakeGameFileName(".GV6", 0);
    EXPECT_EQ(name, "0012ABCD.GV6");
    EXPECT_EQ(static_cast<uint32_t>(Game()->GetStateCrc()), FileCrc32(name.c_str()));
    const std::vector<Chunk> chunks = ReadChunks(name);
    // Neither the filler "vulm" nor "TUST" is in this list: they depend on the game's mode and
    // type, which the settings here leave at their defaults.
    EXPECT_EQ(Tags(chunks), (std::vector<std::string>{
                                "V6  ", "SNUM", "VERS", "TURN", "GSET", "GVAR", "WMAP", "IDCN",
                                "TOMS", "BATL", "TRAD", "FTRD", "DIPn", "MESS", "MOTH", "SCOR",
                                "DISC", "PATH", "AIAI", "PLTM", "RAND", "DONE"}));
    EXPECT_EQ(FindChunk(chunks, "SNUM")->data, Value32(kGameId));
    EXPECT_EQ(FindChunk(chunks, "VERS")->data, Value32(110));
    EXPECT_EQ(FindChunk(chunks, "WMAP")->data.size(), 262144u);
    EXPECT_EQ(FindChunk(chunks, "IDCN")->data.size(), 28u);
    EXPECT_EQ(FindChunk(chunks, "GSET")->data.size(), 52u);
    EXPECT_EQ(FindChunk(chunks, "GVAR")->data.size(), 35u);
    // RAND holds one number drawn from the generator, not the generator's state.
    EXPECT_EQ(FindChunk(chunks, "RAND")->data, Value32(static_cast<int32_t>(drawn)));

    // Change everything, then load it back.
    Game()->SetTurn(9);
    Game()->SetGameId(5);
    Game()->SetGameSettings(GameSettings{});
    GetGameVariables() = GameVariables{};
    Game()->SetTileTerrain(0, 10, 11);
    Game()->GetThingIdCounters(&counter_size)[4] = 0;
    SeedRandom(GetGameRandom(), 1);
    ASSERT_EQ(LoadGameFile(), 0);
    EXPECT_EQ(Game()->GetTurn(), 3);
    EXPECT_EQ(Game()->GetGameId(), kGameId);
    EXPECT_EQ(Game()->GetGameSettings()->human_places, 4);
    EXPECT_EQ(Game()->GetGameSettings()->map_seed, 77);
    EXPECT_EQ(GetGameVariables().startX[2], -300);
    EXPECT_EQ(GetGameVariables().flagIndex[6], 5);
    EXPECT_EQ(Game()->GetTileTerrain(10, 11), 5);
    EXPECT_EQ(Game()->GetThingIdCounters(&counter_size)[4], 1234);
    Thing* loaded = Game()->FindThingById(unit_id);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->owner, 2);
    EXPECT_EQ(loaded->MapX(), 300);
    // Loading seeds the game's generator with the stored draw. The expected state is therefore a
    // generator seeded with drawn, not the state before the save.
    RandomState seeded;
    SeedRandom(&seeded, drawn);
    EXPECT_EQ(GetGameRandom()->w0, seeded.w0);
    EXPECT_EQ(GetGameRandom()->w1, seeded.w1);

    // Saving what was loaded gives the same file but for the RAND draw.
    ASSERT_EQ(std::rename(name.c_str(), "first.GV6"), 0);
    ASSERT_EQ(SaveGameFile(), 0);
    std::vector<Chunk> again = ReadChunks(name);
    std::vector<Chunk> first = ReadChunks("first.GV6");
    ASSERT_EQ(Tags(again), Tags(first));
    for (size_t i = 0; i < first.size(); ++i) {
        if (first[i].tag == "RAND") continue;
        EXPECT_EQ(again[i].data, first[i].data) << first[i].tag;
    }
}

TEST_F(GameFilesTest, LocalGameHasAFillerThatReadersSkip) {
    GameSettings settings;
    settings.mode = kGameModeLocal;
    settings.game_type = kGameTypeTutorial;
    Game()->SetGameSettings(settings);
    // The filler's length is the low byte of the side generator's next draw, 0 to 255. Drawing
    // from a copy predicts it without using up the number the save will take.
    RandomState side = *GetSideRandom();
    const uint32_t filler = NextRandom(&side) & 0xFF;
    ASSERT_EQ(SaveGameFile(), 0);
    const std::vector<Chunk> chunks = ReadChunks("0012ABCD.GV6");
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].tag, "V6  ");
    EXPECT_EQ(chunks[1].tag, "vulm");
    EXPECT_EQ(chunks[1].data.size(), filler);
    EXPECT_EQ(chunks[2].tag, "SNUM");
    EXPECT_NE(FindChunk(chunks, "TUST"), nullptr);  // tutorial games only
    // Turn 0 differs from the saved 3, so the check after the load shows that the chunks behind
    // the filler were read from the right position.
    Game()->SetTurn(0);
    EXPECT_EQ(LoadGameFile(), 0);
    EXPECT_EQ(Game()->GetTurn(), 3);
}

TEST_F(GameFilesTest, OlderMarkerEmptiesThePlayerTableAndNeedsPlayers) {
    std::vector<uint8_t> bytes = Complete({});
    // Overwrites the tag of the first chunk and leaves its length as it was. The saved game then
    // starts with the marker that turn files have.
    std::memcpy(bytes.data(), "GAM ", 4);
    // Without player entries the file is a game of no players: refused.
    SetPlayerName(2, "Someone");
    ASSERT_EQ(Game()->GetPlayerCount(), 3);
    EXPECT_EQ(ReadV6Bytes(bytes), 1);
    // The refused load has already emptied the table: the count went from 3 to 0 and is not put
    // back. This is why a caller must not go on with the game after a refusal.
    EXPECT_EQ(Game()->GetPlayerCount(), 0);
    EXPECT_EQ(GetPlayerTable().entries[2].slotIndex, kNoPlayerSlot);

    // With one, the table holds just that player. The entry comes first, so
    // that the sections sized by the players read the sizes they were
    // written with.
    SetPlayerName(2, "Someone");
    // A copy of the entry, to be encoded as the data of a PLYR chunk. The saved game does not
    // contain that chunk by itself, so the test adds it.
    const PlayerEntry entry = GetPlayerTable().entries[2];
    std::vector<uint8_t> encoded(kPlayerEntrySize);
    EncodePlayerEntry(entry, encoded.data());
    std::vector<std::vector<uint8_t>> parts;
    for (const Chunk& chunk : SavedChunks()) {
        parts.push_back(ChunkBytes(chunk.tag, chunk.data));
        // The size is 1 just once, right after the marker chunk was added; adding PLYR makes it 2.
        // The entry thus ends up as the second chunk of the file.
        if (parts.size() == 1) parts.push_back(ChunkBytes("PLYR", encoded));
    }
    bytes = Join(parts);
    std::memcpy(bytes.data(), "GAM ", 4);
    EXPECT_EQ(ReadV6Bytes(bytes), 0);
    EXPECT_STREQ(GetPlayerTable().entries[2].name, "Someone");
    EXPECT_EQ(GetPlayerTable().entries[0].slotIndex, kNoPlayerSlot);
}

TEST_F(GameFilesTest, DamagedSavedGamesFail) {
    ASSERT_EQ(SaveGameFile(), 0);
    const std::vector<uint8_t> good = ReadRaw("0012ABCD.GV6");
    ASSERT_GT(good.size(), 1000u);
    EXPECT_EQ(ReadV6Bytes(good), 0);
    // Cut inside a header, inside the map, inside the things, before DONE.
    for (size_t cut :
         {size_t{5}, size_t{300}, good.size() - 300, good.size() - 8, good.size() - 1}) {
        std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(cut));
        EXPECT_EQ(ReadV6Bytes(truncated), 1) << cut;
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int result;
    };
    // The chunks of 0 and 70000 bytes show that an unknown tag is stepped over whatever its
    // length, as long as the data is there. The one claiming 4000 bytes has 4 of its own and the 8
    // of DONE behind it. The length 0xFFFFFFF0 would be -16 as a signed 32-bit number, so a length
    // check must not let it through as a small value. The version expected is 110, which makes 111
    // a refusal.
    const std::vector<Case> cases = {
        {"bad version", Replaced("VERS", ChunkBytes("VERS", Value32(111))), 1},
        {"wrong first tag", Replaced("V6  ", ChunkBytes("TURN", Value32(1))), 1},
        {"an unknown chunk of 0", Complete({ChunkBytes("ZZZZ")}), 0},
        {"an unknown chunk of 70000", Complete({ChunkBytes("ZZZZ", std::vector<uint8_t>(70000))}),
         0},
        {"length beyond the file", Complete({ChunkBytes("ZZZZ", Value32(1), 4000)}), 1},
        {"things longer than the limit", Complete({ChunkBytes("TOMS", {}, 0xFFFFFFF0u)}), 1},
        {"a value of 5 bytes", Replaced("TURN", ChunkBytes("TURN", {1, 0, 0, 0, 0})), 1},
        {"a value of 3 bytes", Replaced("RAND", ChunkBytes("RAND", {1, 0, 0})), 1},
        {"lower-case DONE", Replaced("DONE", ChunkBytes("done")), 0},
        {"empty", {}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadV6Bytes(c.bytes), c.result) << c.what;
    // The chunk functions accept handle -1 for counting, but a load has nothing to read from it
    // and fails.
    EXPECT_EQ(ReadV6(-1), 1);
}

TEST_F(GameFilesTest, ASavedGameLoadsOnlyUnderItsOwnId) {
    ASSERT_EQ(SaveGameFile(), 0);
    const std::vector<uint8_t> good = ReadRaw("0012ABCD.GV6");
    WriteRaw("input.GV6", good);
    // The same file is read under its own id, under 0, which skips the comparison, and under a
    // foreign id. Just the last is refused.
    for (const int32_t id : {kGameId, 0, 0x1234}) {
        const int file = FileOpen("input.GV6", kFileRead | kFileScrambled);
        ASSERT_GE(file, 0);
        EXPECT_EQ(ReadV6(file, id), id == 0x1234 ? 1 : 0) << id;
        FileClose(file);
    }
    // The current game's file holding another id.
    WriteRaw("0012ABCD.GV6", Replaced("SNUM", ChunkBytes("SNUM", Value32(0x1234))));
    EXPECT_EQ(LoadGameFile(), 1);
    // The foreign id is refused before it becomes the game's, so the current game still finds
    // files under its own name.
    EXPECT_EQ(Game()->GetGameId(), kGameId);
}

TEST_F(GameFilesTest, FixedBlocksMustHaveTheirSize) {
    // The sizes miss the right ones on both sides: GSET has 52 bytes, GVAR 35, IDCN 28 and WMAP
    // 262144. A chunk that is one byte too long is refused just like a short one.
    const std::vector<std::pair<std::string, size_t>> cases = {
        {"GSET", 51}, {"GVAR", 36}, {"IDCN", 29}, {"WMAP", 100}};
    for (const auto& [tag, size] : cases) {
        const std::vector<uint8_t> data(size, 0);
        EXPECT_EQ(ReadV6Bytes(Replaced(tag, ChunkBytes(tag, data))), 1) << tag;
    }
}

TEST_F(GameFilesTest, ASectionMustTakeItsWholeChunk) {
    Make<Unit>(kKindUnit, 2, 300, 400);
    Make<Unit>(kKindUnit, 3, 310, 400);
    const std::vector<Chunk> chunks = SavedChunks();
    const std::vector<uint8_t> things = FindChunk(chunks, "TOMS")->data;
    // The things start with their count as a 16-bit number, high byte first, unlike the chunk
    // lengths, which have the low byte first.
    ASSERT_EQ(LoadU16BE(things.data()), 2);
    // A count lower than the records present.
    std::vector<uint8_t> fewer = things;
    // With a count of 1 the loader stops after the first unit and leaves the second one's bytes
    // unread in the chunk. That is refused, as otherwise a unit would vanish without notice.
    StoreU16BE(fewer.data(), 1);
    EXPECT_EQ(ReadV6Bytes(Replaced("TOMS", ChunkBytes("TOMS", fewer))), 1);
    // A byte more than the records hold, and a byte less.
    std::vector<uint8_t> longer = things;
    longer.push_back(0);
    EXPECT_EQ(ReadV6Bytes(Replaced("TOMS", ChunkBytes("TOMS", longer))), 1);
    const std::vector<uint8_t> shorter(things.begin(), things.end() - 1);
    EXPECT_EQ(ReadV6Bytes(Replaced("TOMS", ChunkBytes("TOMS", shorter))), 1);
    // The unaltered data loads, which shows that the refusals above come from the changed bytes.
    EXPECT_EQ(ReadV6Bytes(Replaced("TOMS", ChunkBytes("TOMS", things))), 0);
    EXPECT_EQ(GetThingCount(), 2);
}

TEST_F(GameFilesTest, EveryChunkThisVersionWritesIsRequired) {
    GameSettings settings;
    // Makes the save write TUST too, so that the loop below also tries a tutorial game without it.
    settings.game_type = kGameTypeTutorial;
    Game()->SetGameSettings(settings);
    const std::vector<Chunk> chunks = SavedChunks();
    ASSERT_NE(FindChunk(chunks, "TUST"), nullptr);
    // Starts at 1 because chunk 0 is the marker: without it the file would begin with the wrong
    // tag, which is a case of its own in DamagedSavedGamesFail. The last round leaves out DONE.
    for (size_t drop = 1; drop < chunks.size(); ++drop) {
        std::vector<std::vector<uint8_t>> parts;
        for (size_t i = 0; i < chunks.size(); ++i)
            if (i != drop) parts.push_back(ChunkBytes(chunks[i].tag, chunks[i].data));
        EXPECT_EQ(ReadV6Bytes(Join(parts)), 1) << chunks[drop].tag;
    }
    // The older diplomacy chunk stands in for the current one: the same
    // relations followed by the mother countries and the messages.
    std::vector<uint8_t> legacy = FindChunk(chunks, "DIPn")->data;
    for (const char* tag : {"MOTH", "MESS"}) {
        const std::vector<uint8_t>& data = FindChunk(chunks, tag)->data;
        legacy.insert(legacy.end(), data.begin(), data.end());
    }
    EXPECT_EQ(ReadV6Bytes(Replaced("DIPn", ChunkBytes("DIPL", legacy))), 0);
}

TEST_F(GameFilesTest, TurnFileKeepsRunsOfCommandsInOrder) {
    // The players come as 0, 0, 1, 0. A block holds consecutive commands of one player and turn,
    // so this makes three blocks: the last command is not joined to the first two, as that would
    // change the order on reading.
    AppendCommands({Command(0, 3), Command(0, 3), Command(1, 3), Command(0, 3, kCommandExplore)});
    const std::vector<uint8_t> content = BufferContent();
    ASSERT_EQ(WriteTurnFile(), 0);
    EXPECT_EQ(TurnFileName(), "0012ABCD.TV6");
    const std::vector<Chunk> chunks = ReadChunks("0012ABCD.TV6");
    ASSERT_EQ(Tags(chunks),
              (std::vector<std::string>{"GAM ", "TGAM", "CMD ", "CMD ", "CMD ", "DONE"}));
    EXPECT_EQ(chunks[1].data.size(), kSetupRecordSize);
    // Two commands of 4 bytes and the 13 bytes around them: 21 bytes of data.
    EXPECT_EQ(chunks[2].data, CommandBlock(3, 0, Join({Command(0, 3), Command(0, 3)})));
    EXPECT_EQ(chunks[3].data, CommandBlock(3, 1, Command(1, 3)));
    EXPECT_EQ(chunks[4].data, CommandBlock(3, 0, Command(0, 3, kCommandExplore)));

    // Mode 1: the set-up record only empties the buffer, the blocks refill it.
    AppendCommands({Command(5, 1)});
    EXPECT_EQ(ReadTurnFile(kGameId, 1), 0);
    EXPECT_EQ(BufferContent(), content);
    // Mode 0: the game is rebuilt from the record.
    Game()->SetGameName("Other");
    EXPECT_EQ(ReadTurnFile(0, 0), 0);
    EXPECT_STREQ(Game()->GetGameName(), "Test Game");
    EXPECT_EQ(BufferContent(), content);
    // The name may be written in lower case. "nothing" is not a hex id, and nine digits are one
    // more than an id has.
    EXPECT_EQ(LoadTurnFileNamed("0012abcd.tv6"), 0);
    EXPECT_EQ(LoadTurnFileNamed("nothing"), 1);
    EXPECT_EQ(LoadTurnFileNamed("123456789.TV6"), 1);
    EXPECT_EQ(ReadTurnFile(0x777, 0), 1);  // no such file
}

TEST_F(GameFilesTest, CommandBlockLimitAndDamagedBlocks) {
    // Wraps the chunks in a turn file's marker and DONE, writes them under id 0x42 and reads them
    // in mode 1. There is no set-up record, so nothing empties the command buffer before the
    // blocks are added: the caller clears it between calls.
    const auto turn_file = [](const std::vector<std::vector<uint8_t>>& chunks) {
        std::vector<std::vector<uint8_t>> parts = {ChunkBytes("GAM ")};
        parts.insert(parts.end(), chunks.begin(), chunks.end());
        parts.push_back(ChunkBytes("DONE"));
        WriteRaw("00000042.TV6", Join(parts));
        return ReadTurnFile(0x42, 1);
    };
    // 49,986 command bytes make a chunk of 49,999: read.
    std::vector<std::vector<uint8_t>> commands(12495, Command(2, 7));
    commands.push_back(Command(2, 7, kCommandExplore));
    const std::vector<uint8_t> big = Join(commands);
    ASSERT_EQ(big.size() + 13, 49999u);
    EXPECT_EQ(turn_file({ChunkBytes("CMD ", CommandBlock(7, 2, big))}), 0);
    EXPECT_EQ(BufferContent(), big);
    // One byte more is refused with 2.
    ClearCommandQueue();
    std::vector<uint8_t> over = CommandBlock(7, 2, big);
    // The extra byte makes the chunk 50,000 long, which is no longer shorter than the limit. The
    // byte count inside still says 49,986, so it is the chunk's length that is tested.
    over.push_back(0);
    EXPECT_EQ(turn_file({ChunkBytes("CMD ", over)}), 2);

    // Blocks that do not hold what they claim are skipped; reading goes on.
    ClearCommandQueue();
    std::vector<uint8_t> count_too_big = CommandBlock(7, 2, Command(2, 7));
    // Offset 8 holds the byte count, behind turn and player. It now claims 100 bytes where 4
    // commands' bytes and the closing zero follow.
    StoreU32(count_too_big.data() + 8, 100);
    const uint32_t before = AnomalyCount;
    // In order: a block for player 1 holding a command of player 2, a block for turn 6 holding one
    // of turn 7, the count of 100, 3 bytes where the three leading values alone need 12, and a
    // command of kind 9 cut short. The last block is sound, and its command must be the sole one
    // in the buffer.
    EXPECT_EQ(turn_file({ChunkBytes("CMD ", CommandBlock(7, 1, Command(2, 7))),  // player
                         ChunkBytes("CMD ", CommandBlock(6, 2, Command(2, 7))),  // turn
                         ChunkBytes("CMD ", count_too_big), ChunkBytes("CMD ", {1, 2, 3}),
                         ChunkBytes("CMD ", CommandBlock(7, 2, {9, 2, 7, 0})),  // kind 9 short
                         ChunkBytes("CMD ", CommandBlock(7, 3, Command(3, 7)))}),
              0);
    // At least one anomaly for each of the five bad blocks; a block may count more than once, so
    // the exact number is left open.
    EXPECT_GE(AnomalyCount, before + 5);
    EXPECT_EQ(BufferContent(), Command(3, 7));

    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> chunks;
    };
    for (const Case& c : std::vector<Case>{
             {"unknown tag", {ChunkBytes("TURN", Value32(1))}},
             {"short set-up record", {ChunkBytes("TGAM", std::vector<uint8_t>(521))}},
             {"truncated block", {ChunkBytes("CMD ", {}, 40)}},
         }) {
        std::vector<std::vector<uint8_t>> parts = {ChunkBytes("GAM ")};
        parts.insert(parts.end(), c.chunks.begin(), c.chunks.end());
        WriteRaw("00000042.TV6", Join(parts));
        EXPECT_EQ(ReadTurnFile(0x42, 1), 1) << c.what;
    }
    // A well-formed chunk sequence with its DONE, but it starts with the saved game's marker, so
    // it is refused as a turn file.
    WriteRaw("00000042.TV6", Join({ChunkBytes("V6  "), ChunkBytes("DONE")}));
    EXPECT_EQ(ReadTurnFile(0x42, 1), 1);
    WriteRaw("00000042.TV6", ChunkBytes("GAM "));  // ends before DONE
    EXPECT_EQ(ReadTurnFile(0x42, 1), 1);
}

TEST_F(GameFilesTest, AppendStaysBelowTheBufferSize) {
    // Leaves exactly 4 bytes free. One more 4-byte command would make the content equal to the
    // buffer's size, and the content has to stay below it, so that command is refused.
    std::vector<uint8_t> block(kCommandBufferSize - 4);
    for (size_t at = 0; at < block.size(); at += 4)
        block[at + 1] = 1;  // kind 0 of player 1, turn 0
    EXPECT_EQ(AppendTurnCommands(block.data(), static_cast<int32_t>(block.size())), 0);
    const std::vector<uint8_t> one = Command(1, 0);
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(AppendTurnCommands(one.data(), 4), 1);
    EXPECT_EQ(AnomalyCount, before + 1);
    // A refused block is not added in part: the number of bytes used is the same as before.
    EXPECT_EQ(GetCommandBytesUsed(), kCommandBufferSize - 4);
    // A negative length is refused in the same way, before it could be taken for a huge size.
    EXPECT_EQ(AppendTurnCommands(one.data(), -1), 1);
}

TEST_F(GameFilesTest, FiltersKeepTheOrderOfWhatStays) {
    // Player 0 is the current player and T is the filter turn. The list mixes own and foreign
    // commands with turns 8, 9 and 10, and has (0, 10) twice with another command between, so a
    // filter that reorders or removes just the first match would show.
    constexpr int T = 10;
    const std::vector<std::pair<int, int>> all = {{0, T - 2}, {0, T - 1}, {1, T},
                                                  {0, T},     {2, T - 1}, {0, T}};
    struct Case {
        CommandFilter filter;
        std::vector<std::pair<int, int>> kept;
    };
    // Own means of the current player and of turn T: (2, 9) survives kDropOwnTurn, and so does the
    // current player's (0, 9). kKeepTurn looks at the turn alone and keeps player 1's command.
    // kDropOld still keeps turn T - 1, so of the six just (0, 8) goes.
    const std::vector<Case> cases = {
        {CommandFilter::kDropOwnTurn, {{0, T - 2}, {0, T - 1}, {1, T}, {2, T - 1}}},
        {CommandFilter::kKeepOwnTurn, {{0, T}, {0, T}}},
        {CommandFilter::kKeepTurn, {{1, T}, {0, T}, {0, T}}},
        {CommandFilter::kDropOld, {{0, T - 1}, {1, T}, {0, T}, {2, T - 1}, {0, T}}},
    };
    SetCurrentPlayer(0);
    for (const Case& c : cases) {
        // A filter rewrites the buffer in place, so it is filled anew for each case.
        ClearCommandQueue();
        for (const auto& [player, turn] : all)
            AppendCommands({Command(player, turn)});
        SetFilterTurn(T);
        FilterCommands(c.filter);
        std::vector<std::vector<uint8_t>> expected;
        for (const auto& [player, turn] : c.kept)
            expected.push_back(Command(player, turn));
        EXPECT_EQ(BufferContent(), Join(expected)) << static_cast<int>(c.filter);
        // The freed tail is zero again.
        EXPECT_EQ(GetCommandBuffer()[GetCommandBytesUsed()], 0);
    }
    // These look at what the last case, kDropOld, left in the buffer: (0, 10) is there, (0, 8) was
    // dropped, and player 3 had no commands. Changing the order of the cases can change these
    // results.
    EXPECT_TRUE(HasTurnCommands(0, T));
    EXPECT_FALSE(HasTurnCommands(0, T - 2));
    EXPECT_FALSE(HasTurnCommands(3, T));
}

TEST_F(GameFilesTest, FileNamesAreEightHexDigits) {
    EXPECT_EQ(MakeGameFileName(".GV6", 0x12ABCD), "0012ABCD.GV6");
    // The id is printed as an unsigned number, so -1 gives FFFFFFFF and no minus sign. An id of 0
    // is replaced by the current game's.
    EXPECT_EQ(MakeGameFileName(".TV6", -1), "FFFFFFFF.TV6");
    EXPECT_EQ(MakeGameFileName(".MV6", 0), "0012ABCD.MV6");
    EXPECT_EQ(GetSaveVersion(), 110);
}

TEST_F(GameFilesTest, NewGameIdAvoidsZeroAndTakenIds) {
    // The value of try k: the bit-reversed tick count (stepped by 2k) XOR
    // the BIOS ticks.
    const uint32_t ticks = 0x00012345;
    const uint32_t bios = 0x00C0FFEE;
    const auto candidate = [&](uint32_t k) {
        uint32_t t = ticks + 2 * k;
        uint32_t r = 0;
        for (int i = 0; i < 32; ++i, t >>= 1)
            r = (r << 1) | (t & 1);
        // Reversal puts bit 0 of the ticks at bit 31, and the shift then drops it. Two tick counts
        // differing just in bit 0 would give the same id, which is why a try advances by 2. From
        // 0x12345 to 0x12347 bit 1 is set; it ends up as bit 31, so the second candidate is the
        // first with its top bit flipped.
        return static_cast<int32_t>((r << 1) ^ bios);
    };
    const int32_t first = candidate(0);
    // An empty file is enough, as its mere existence takes the id. The first candidate is thus
    // taken by a file and the second by a known game, which leaves the third.
    WriteRaw(MakeGameFileName(".TV6", first), {});
    GameSetupRecord known;
    known.gameId = candidate(1);
    MergeKnownGame(known);
    const int32_t id = NewGameId(ticks, bios);
    // Cleaned up before the checks, so the known games and the file do not affect the second
    // NewGameId call below.
    std::filesystem::remove(MakeGameFileName(".TV6", first));
    ClearKnownGames();
    EXPECT_NE(id, 0);
    EXPECT_NE(id, first);
    EXPECT_NE(id, known.gameId);
    EXPECT_EQ(id, candidate(2));
    // A candidate of 0 is never the answer.
    EXPECT_NE(NewGameId(0, 0), 0);
}

TEST_F(GameFilesTest, CopyGameAsRenamesIdAndRecord) {
    ASSERT_EQ(SaveGameFile(), 0);
    AppendCommands({Command(0, 3)});
    ASSERT_EQ(WriteTurnFile(), 0);
    constexpr int32_t kNewId = 0x00ABCDEF;
    // The copy must differ from the source in the id and the name alone. The saved game carries
    // the id in SNUM; the turn file carries both in its set-up record.
    CopyGameAs(kGameId, kNewId, "A name of more than thirty characters");

    const std::vector<Chunk> old_saved = ReadChunks("0012ABCD.GV6");
    const std::vector<Chunk> new_saved = ReadChunks("00ABCDEF.GV6");
    ASSERT_EQ(Tags(new_saved), Tags(old_saved));
    for (size_t i = 0; i < old_saved.size(); ++i) {
        if (old_saved[i].tag == "SNUM") {
            EXPECT_EQ(new_saved[i].data, Value32(kNewId));
        } else {
            EXPECT_EQ(new_saved[i].data, old_saved[i].data) << old_saved[i].tag;
        }
    }
    const std::vector<Chunk> new_turn = ReadChunks("00ABCDEF.TV6");
    ASSERT_EQ(Tags(new_turn), (std::vector<std::string>{"GAM ", "TGAM", "CMD ", "DONE"}));
    GameSetupRecord record;
    ASSERT_TRUE(DecodeSetupRecord(new_turn[1].data.data(), &record));
    EXPECT_EQ(record.gameId, kNewId);
    // The name is cut after 30 characters, and the entry in the known games holds the same cut
    // name.
    EXPECT_STREQ(record.name, "A name of more than thirty cha");
    EXPECT_EQ(new_turn[2].data, ReadChunks("0012ABCD.TV6")[2].data);
    ASSERT_NE(FindKnownGame(kNewId), nullptr);
    EXPECT_STREQ(FindKnownGame(kNewId)->name, "A name of more than thirty cha");

    // A source that is not a game file copies nothing.
    WriteRaw("00000007.GV6", Join({ChunkBytes("XXXX"), ChunkBytes("DONE")}));
    CopyGameAs(7, 8, "x");
    EXPECT_FALSE(FileExists("00000008.GV6"));
}

TEST_F(GameFilesTest, FailedWritesAreReported) {
    // A directory where the file must go: the rename into place fails.
    std::filesystem::create_directory("0012ABCD.GV6");
    std::filesystem::create_directory("0012ABCD.TV6");
    // An arbitrary value that must survive: the checksum may change just when a new file is in
    // place, or it would no longer belong to a file on the disk.
    Game()->SetStateCrc(17);
    EXPECT_EQ(SaveGameFile(), 1);
    EXPECT_EQ(Game()->GetStateCrc(), 17);
    EXPECT_EQ(WriteTurnFile(), 1);
    // Whether a directory fails to open or fails to read is left open, so the check asks for a
    // result other than 0.
    EXPECT_NE(LoadGameFile(), 0);
}

// The stored bytes of a file, and the names in the working directory but
// the type tables'.
std::vector<uint8_t> StoredBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
std::vector<std::string> DirectoryNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 tests whether the name starts with "adt_".
        if (name.rfind("adt_", 0) != 0) names.push_back(name);
    }
    // A directory is listed in no particular order; sorting makes two listings comparable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(GameFilesTest, APairSaveThatFailsPartWayKeepsTheOldPair) {
    ASSERT_EQ(SaveGameFiles(), 0);
    const std::vector<uint8_t> saved = StoredBytes("0012ABCD.GV6");
    const std::vector<uint8_t> turn = StoredBytes("0012ABCD.TV6");
    const int32_t crc = Game()->GetStateCrc();
    // The checksum is that of the file as stored, and travels in the turn file.
    EXPECT_EQ(static_cast<uint32_t>(crc), FileCrc32("0012ABCD.GV6"));
    const std::vector<Chunk> turn_chunks = ReadChunks("0012ABCD.TV6");
    ASSERT_EQ(turn_chunks.size(), 3u);
    // The set-up record holds the saved game's checksum at offset 43. This ties the order down:
    // the saved game is written and its checksum set before the turn file is built.
    EXPECT_EQ(LoadS32(turn_chunks[1].data.data() + 43), crc);
    const std::vector<std::string> names = DirectoryNames();

    // Without this change a new saved game could hold nearly the same bytes as the old one, and
    // the comparisons below would say little about which of them is on the disk.
    Game()->SetTurn(4);  // the next save differs
    struct Case {
        const char* what;
        int64_t limit;
    };
    // The first limit stops well inside the saved game, whose map alone takes 262,144 bytes. The
    // second counts over both files: the saved game is written completely and writing fails 100
    // bytes into the turn file.
    for (const Case& c : {Case{"inside the saved game", 1000},
                          Case{"inside the turn file", static_cast<int64_t>(saved.size()) + 100}}) {
        platform::SetWriteLimitForTests(c.limit);
        EXPECT_EQ(SaveGameFiles(), 1) << c.what;
        // Lifts the limit before the checks, so it does not reach later writes even if a check
        // fails.
        platform::SetWriteLimitForTests(-1);
        EXPECT_EQ(StoredBytes("0012ABCD.GV6"), saved) << c.what;
        EXPECT_EQ(StoredBytes("0012ABCD.TV6"), turn) << c.what;
        EXPECT_EQ(Game()->GetStateCrc(), crc) << c.what;
        EXPECT_EQ(DirectoryNames(), names) << c.what;  // no temporary left
    }

    // The turn file's rename fails after the saved game's went through: the
    // old saved game is put back.
    std::filesystem::remove("0012ABCD.TV6");
    // The directory has an entry inside, so the turn file cannot simply take its place. By then
    // the new saved game has been moved into place, and it has to be undone.
    std::filesystem::create_directories("0012ABCD.TV6/inside");
    EXPECT_EQ(SaveGameFiles(), 1);
    EXPECT_EQ(StoredBytes("0012ABCD.GV6"), saved);
    EXPECT_EQ(Game()->GetStateCrc(), crc);
    // The directory bears the turn file's name and its content is not listed, so the names match
    // the earlier listing exactly when no temporary is left.
    EXPECT_EQ(DirectoryNames(), names);
    std::filesystem::remove_all("0012ABCD.TV6");

    // With the obstacle gone the same save succeeds, so the failed attempts left nothing behind
    // that blocks a later one.
    ASSERT_EQ(SaveGameFiles(), 0);
    EXPECT_NE(StoredBytes("0012ABCD.GV6"), saved);
    EXPECT_EQ(static_cast<uint32_t>(Game()->GetStateCrc()), FileCrc32("0012ABCD.GV6"));
}

TEST_F(GameFilesTest, AStaleLinkAtTheTemporaryNameIsNotFollowed) {
    {
        // The block closes the stream, which flushes the text to the disk before the links are
        // used.
        std::ofstream victim("victim", std::ios::binary);
        victim << "keep me";
    }
    // If the save opened these names for writing as they are, the data would go through the links
    // into "victim". The links must be replaced by real files, which are then renamed into place.
    std::filesystem::create_symlink("victim", "0012ABCD.GV6.tmp");
    std::filesystem::create_symlink("victim", "0012ABCD.TV6.tmp");
    ASSERT_EQ(SaveGameFiles(), 0);
    EXPECT_EQ(StoredBytes("victim"), std::vector<uint8_t>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    EXPECT_FALSE(std::filesystem::is_symlink("0012ABCD.GV6"));
    EXPECT_FALSE(std::filesystem::is_symlink("0012ABCD.TV6"));
    // Both links are gone, and no .tmp name is left beside the pair.
    EXPECT_EQ(DirectoryNames(),
              (std::vector<std::string>{"0012ABCD.GV6", "0012ABCD.TV6", "victim"}));
    EXPECT_EQ(LoadGameFile(), 0);
}

TEST_F(GameFilesTest, BackupCopiesBothFilesAndOpenFileCrcKeepsThePosition) {
    ASSERT_EQ(SaveGameFile(), 0);
    ASSERT_EQ(WriteTurnFile(), 0);
    BackupGameFiles("backup", 0);
    BackupGameFiles("backup", 0);  // an existing directory is no error
    EXPECT_EQ(ReadRaw("backup/0012ABCD.GV6"), ReadRaw("0012ABCD.GV6"));
    EXPECT_EQ(ReadRaw("backup/0012ABCD.TV6"), ReadRaw("0012ABCD.TV6"));

    // Opened without kFileScrambled, so the checksum is taken over the bytes as stored, the same
    // ones FileCrc32 reads.
    const int file = FileOpen("0012ABCD.TV6", kFileRead);
    ASSERT_GE(file, 0);
    uint8_t skip[10];
    // Moves the position to 10 first. The checksum must still cover the file from its start, and
    // the position must be 10 again afterwards.
    ASSERT_EQ(FileRead(file, skip, 10), 10);
    EXPECT_EQ(OpenFileCrc32(file), FileCrc32("0012ABCD.TV6"));
    EXPECT_EQ(FileTell(file), 10);
    FileClose(file);
}

}  // namespace
}  // namespace vantor
