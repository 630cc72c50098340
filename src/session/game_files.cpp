// The chunked game files: the saved game (.GV6) and the turn file (.TV6).
//
// Every chunk's data is read whole into memory before anything acts on it,
// with a length bounded by what the tag can sensibly hold and by what the
// file still holds, so no section reader ever sees more than its own chunk
// and a damaged length cannot make the program allocate without limit.
// A saved game loads only when it is whole: every chunk of a known tag has
// the length this version writes and is read to its end, every chunk this
// version always writes is there, it ends with DONE, and it holds the id it
// was opened under. Unknown chunks are stepped over.
//
// Files are written in memory first and go to the disk in large pieces; a
// saved game and its turn file are written under temporary names and put in
// place together, so the disk never holds one without the other.
#include "session/game_files.hpp"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ai/computer_players.hpp"
#include "base/buffered_file.hpp"
#include "base/bytes.hpp"
#include "base/crc.hpp"
#include "base/debug.hpp"
#include "base/guard.hpp"
#include "base/heartbeat.hpp"
#include "base/random.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "platform/file.hpp"
#include "rules/diplomacy.hpp"
#include "rules/game_header.hpp"
#include "rules/messages.hpp"
#include "rules/players.hpp"
#include "rules/trade_agreements.hpp"
#include "session/known_games.hpp"
#include "session/setup_record.hpp"

namespace vantor {
namespace {

const char kTagTexts[kTagCount][5] = {
    "vulm", "TGAM", "CMD ", "DONE", "V6  ", "GAM ", "IDCN", "GSET", "PLYR", "PTRN", "SNUM",
    "TOMS", "TURN", "BATL", "TRAD", "DIPL", "WMAP", "VERS", "SCOR", "DISC", "PATH", "GSTA",
    "RAND", "AIAI", "PLTM", "TUST", "GVAR", "MCTR", "FTRD", "MESS", "MOTH", "DIPn",
};

// Bounds on a chunk's data length. Small chunks (markers, fixed values and
// anything unrecognised) share one scratch limit; the things section of a
// full game stays far below its limit, the other sections below theirs.
constexpr uint32_t kSmallChunkLimit = 5000;
constexpr uint32_t kThingsChunkLimit = 8u * 1024u * 1024u;
constexpr uint32_t kSectionChunkLimit = 1024u * 1024u;
constexpr uint32_t kIdCounterBytes = 28;
constexpr int kIdCounterCount = 7;
constexpr uint32_t kCommandBlockHeader = 12;  // turn, player, n
constexpr int kNewGameIdTries = 1000000;
constexpr int32_t kCopyPiece = 4096;
constexpr size_t kCopyNameLength = 30;

int g_filter_turn = 0;

char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool TagIs(const char tag[4], int index) {
    return FindChunkTag(tag) == index;
}

// Reads a header; false when either part came up short.
bool ReadHeader(int file, char tag[4], uint32_t* length) {
    uint8_t bytes[kChunkHeaderSize] = {};
    if (file < 0 || FileRead(file, bytes, static_cast<int32_t>(kChunkHeaderSize)) !=
                        static_cast<int32_t>(kChunkHeaderSize)) {
        std::memset(tag, 0, 4);
        *length = 0;
        return false;
    }
    std::memcpy(tag, bytes, 4);
    *length = LoadU32(bytes + 4);
    return true;
}

// The bytes between the file position and the end of the file.
int64_t BytesLeft(int file) {
    const int32_t length = FileLength(file);
    const int32_t at = FileTell(file);
    if (length < 0 || at < 0) return 0;
    return std::max<int64_t>(0, int64_t{length} - at);
}

// The framing every reader of game files shares: the next header, false
// when it is cut short or its data would run past the end of the file.
bool NextChunk(int file, char tag[4], uint32_t* length) {
    return ReadHeader(file, tag, length) && *length <= BytesLeft(file);
}

// Reads exactly length bytes into a fresh block; false on a short read.
bool ReadWhole(int file, uint32_t length, std::vector<uint8_t>* data) {
    data->assign(length, 0);
    if (length == 0) return true;
    const int32_t got = ReadChunkBytes(file, data->data(), static_cast<int32_t>(length));
    return got == static_cast<int32_t>(length);
}

// Reads and drops length bytes in pieces; false on a short read.
bool SkipBytes(int file, uint32_t length) {
    uint8_t piece[kFileBufferSize];
    while (length > 0) {
        const int32_t size = static_cast<int32_t>(std::min<uint32_t>(length, sizeof piece));
        if (ReadChunkBytes(file, piece, size) != size) return false;
        length -= static_cast<uint32_t>(size);
    }
    return true;
}

// Reads a chunk whose content is a fixed block of size bytes; false when
// its length is another (counted) or the read comes up short.
bool ReadExactBlock(int file, uint32_t length, uint8_t* block, size_t size) {
    if (length != size) {
        CountAnomaly();
        return false;
    }
    return size == 0 ||
           ReadChunkBytes(file, block, static_cast<int32_t>(size)) == static_cast<int32_t>(size);
}

// --- writing ---

// A whole file's chunks, collected in memory and then written in one go
// (which the file layer passes on in large pieces).
struct ChunkImage {
    std::vector<uint8_t> bytes;

    // Appends a header and, with data, length bytes of it.
    void Header(int tag, uint32_t length, const void* data) {
        const size_t at = bytes.size();
        bytes.resize(at + kChunkHeaderSize + (data != nullptr ? length : 0), 0);
        std::memcpy(bytes.data() + at, ChunkTagText(tag), 4);
        StoreU32(bytes.data() + at + 4, length);
        if (data != nullptr && length > 0)
            std::memcpy(bytes.data() + at + kChunkHeaderSize, data, length);
    }
    void Fixed32(int tag, uint32_t value) {
        uint8_t value_bytes[4];
        StoreU32(value_bytes, value);
        Header(tag, 4, value_bytes);
    }
    // Sizes the section with a count-only pass, then writes it into a chunk
    // of exactly that length, so the chunk's length and its data always
    // agree.
    template <class Writer>
    void Sized(int tag, Writer&& writer) {
        ByteWriter counter;
        const int counted = writer(counter);
        const size_t length = counter.size();
        if (counted < 0 || static_cast<size_t>(counted) != length) CountAnomaly();
        if (length > kThingsChunkLimit) CountAnomaly();
        const size_t at = bytes.size();
        Header(tag, static_cast<uint32_t>(length), nullptr);
        bytes.resize(at + kChunkHeaderSize + length, 0);
        ByteWriter out(bytes.data() + at + kChunkHeaderSize, length);
        const int written = writer(out);
        if (!out.ok() || out.size() != length || written < 0 ||
            static_cast<size_t>(written) != length)
            CountAnomaly();
    }
    // False when the file took fewer bytes than the image holds.
    bool WriteTo(int file) const {
        if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
            CountAnomaly();
            return false;
        }
        const int32_t size = static_cast<int32_t>(bytes.size());
        return WriteChunkBytes(file, bytes.data(), size) == size;
    }
};

// --- commands ---

int CommandTurn(const uint8_t* command) {
    return static_cast<int16_t>(GetCommandTurn(command));
}

bool FilterDrops(CommandFilter filter, const uint8_t* command, int player) {
    const int turn = CommandTurn(command);
    const bool own_turn = turn == g_filter_turn && GetCommandPlayer(command) == player;
    switch (filter) {
        case CommandFilter::kDropOwnTurn:
            return own_turn;
        case CommandFilter::kKeepOwnTurn:
            return !own_turn;
        case CommandFilter::kKeepTurn:
            return turn != g_filter_turn;
        case CommandFilter::kDropOld:
            return turn < g_filter_turn - 1;
    }
    return false;
}

// Writes one command block; a block without commands is not written.
void WriteCommandBlock(ChunkImage& image, int turn, int player, const uint8_t* commands,
                       uint32_t n) {
    if (n == 0) return;
    std::vector<uint8_t> block(n + kCommandBlockHeader + 1, 0);
    StoreS32(block.data(), turn);
    StoreS32(block.data() + 4, player);
    StoreU32(block.data() + 8, n);
    std::memcpy(block.data() + kCommandBlockHeader, commands, n);
    image.Header(kTagCommands, static_cast<uint32_t>(block.size()), block.data());
}

// Reads one command block from a chunk's data: the block is appended when
// its count fits the chunk and every command in it is sound and of the
// block's turn and player; otherwise it is skipped (counted).
void ReadCommandBlock(const std::vector<uint8_t>& data) {
    if (data.size() < kCommandBlockHeader) {
        CountAnomaly();
        return;
    }
    const int32_t turn = LoadS32(data.data());
    const int32_t player = LoadS32(data.data() + 4);
    const int32_t n = LoadS32(data.data() + 8);
    const size_t room = data.size() - kCommandBlockHeader;
    if (n < 0 || static_cast<size_t>(n) > room || turn < 0 || turn > 0xFFFF || player < 0 ||
        player > 127) {
        CountAnomaly();
        return;
    }
    if (static_cast<size_t>(n) + 1 != room) CountAnomaly();
    const uint8_t* commands = data.data() + kCommandBlockHeader;
    if (!ValidateCommandStream(commands, static_cast<size_t>(n), player, turn)) return;
    AppendTurnCommands(commands, n);
}

int32_t CurrentGameId() {
    if (const GameSetupRecord* record = GetCurrentGame()) return record->gameId;
    if (GameData* game = GetGameData()) return game->GetGameId();
    CountAnomaly();
    return 0;
}

uint32_t ReverseBits(uint32_t v) {
    uint32_t r = 0;
    for (int i = 0; i < 32; ++i) {
        r = (r << 1) | (v & 1u);
        v >>= 1;
    }
    return r;
}

bool GameIdTaken(int32_t id) {
    if (id == 0) return true;
    if (FindKnownGame(id) != nullptr) return true;
    return FileExists(MakeGameFileName(".GV6", id).c_str()) ||
           FileExists(MakeGameFileName(".TV6", id).c_str());
}

// Copies one chunk's data in pieces; false on a short read or write.
bool CopyChunkData(int from, int to, uint32_t length) {
    uint8_t piece[kCopyPiece];
    while (length > 0) {
        const int32_t size = static_cast<int32_t>(std::min<uint32_t>(length, kCopyPiece));
        if (ReadChunkBytes(from, piece, size) != size) return false;
        if (WriteChunkBytes(to, piece, size) != size) return false;
        length -= static_cast<uint32_t>(size);
    }
    return true;
}

// Copies one game file under the new id; false when the copy must stop.
bool CopyOneFile(const char* extension, int32_t old_id, int32_t new_id, const char* name) {
    const std::string from_name = MakeGameFileName(extension, old_id);
    const std::string to_name = MakeGameFileName(extension, new_id);
    const int from = FileOpen(from_name.c_str(), kFileRead | kFileScrambled);
    const int to = from >= 0 ? FileOpen(to_name.c_str(), kFileWrite | kFileScrambled) : -1;
    if (from < 0 || to < 0) {
        if (from >= 0) FileClose(from);
        return true;
    }
    bool ok = true;
    bool go_on = true;
    char tag[4];
    uint32_t length = 0;
    if (!NextChunk(from, tag, &length) || length != 0 ||
        WriteGameChunkHeader(to, tag, 0, nullptr) != 0 ||
        !(TagIs(tag, kTagTurnFile) || TagIs(tag, kTagSavedGame))) {
        ok = false;
        go_on = false;
    }
    while (ok) {
        if (!NextChunk(from, tag, &length)) {
            ok = false;
        } else if (TagIs(tag, kTagDone)) {
            ok = WriteGameChunkHeader(to, tag, 0, nullptr) == 0 && SkipBytes(from, length);
            break;
        } else if (TagIs(tag, kTagGameId)) {
            uint8_t bytes[4];
            StoreS32(bytes, new_id);
            ok = length <= kSmallChunkLimit && SkipBytes(from, length) &&
                 WriteGameChunkHeader(to, tag, 4, bytes) == 0;
        } else if (TagIs(tag, kTagSetup)) {
            std::vector<uint8_t> data;
            GameSetupRecord record;
            ok = length == kSetupRecordSize && ReadWhole(from, length, &data) &&
                 DecodeSetupRecord(data.data(), &record);
            if (ok) {
                std::memset(record.name, 0, sizeof record.name);
                for (size_t i = 0; name != nullptr && i < kCopyNameLength && name[i] != '\0'; ++i)
                    record.name[i] = name[i];
                record.gameId = new_id;
                uint8_t bytes[kSetupRecordSize];
                EncodeSetupRecord(record, bytes);
                ok = WriteGameChunkHeader(to, tag, kSetupRecordSize, bytes) == 0;
                MergeKnownGame(record);
            }
        } else {
            ok = WriteGameChunkHeader(to, tag, length, nullptr) == 0 &&
                 CopyChunkData(from, to, length);
        }
    }
    FileClose(from);
    if (FileClose(to) != 0) ok = false;
    // A copy that stopped part-way would leave a file that ends before its
    // DONE chunk: it is removed again.
    if (!ok) {
        CountAnomaly();
        platform::RemoveFile(to_name.c_str());
    }
    return ok && go_on;
}

}  // namespace

// --- tags and chunk headers ---

const char* ChunkTagText(int tag) {
    if (tag < 0 || tag >= kTagCount) {
        CountAnomaly();
        return "    ";
    }
    return kTagTexts[tag];
}

int FindChunkTag(const char* four) {
    if (four == nullptr) return -1;
    for (int tag = 0; tag < kTagCount; ++tag) {
        bool same = true;
        for (int i = 0; i < 4 && same; ++i)
            same = UpperAscii(four[i]) == UpperAscii(kTagTexts[tag][i]);
        if (same) return tag;
    }
    return -1;
}

uint32_t ReadGameChunkHeader(int file, char tag[4]) {
    uint32_t length = 0;
    if (!ReadHeader(file, tag, &length)) return 0;
    return length;
}

bool ListGameChunks(int file, std::vector<GameChunkInfo>* chunks) {
    chunks->clear();
    GameChunkInfo chunk;
    while (NextChunk(file, chunk.tag, &chunk.length)) {
        chunks->push_back(chunk);
        if (TagIs(chunk.tag, kTagDone)) return true;
        if (!SkipBytes(file, chunk.length)) return false;
    }
    return false;
}

int WriteGameChunkHeader(int file, const char* tag, uint32_t length, const void* data) {
    uint8_t header[kChunkHeaderSize];
    std::memcpy(header, tag, 4);
    StoreU32(header + 4, length);
    int failed = 0;
    if (WriteChunkBytes(file, header, static_cast<int32_t>(kChunkHeaderSize)) !=
        static_cast<int32_t>(kChunkHeaderSize))
        failed = 1;
    if (data != nullptr && length > 0) {
        // Written in pieces so a length beyond the 32-bit signed range of
        // one transfer is still written whole.
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        for (uint32_t done = 0; done < length;) {
            const int32_t size = static_cast<int32_t>(std::min<uint32_t>(length - done, 1u << 30));
            if (WriteChunkBytes(file, bytes + done, size) != size) {
                failed = 1;
                break;
            }
            done += static_cast<uint32_t>(size);
        }
    }
    return failed;
}

int WriteGameChunkTag(int file, int tag, uint32_t length, const void* data) {
    return WriteGameChunkHeader(file, ChunkTagText(tag), length, data);
}

int32_t WriteChunkBytes(int file, const void* data, int32_t n) {
    if (file == -1) return n;
    if (n <= 0) return 0;
    const int32_t done = FileWrite(file, data, n);
    if (done != n) {
        CountAnomaly();
        return done < 0 ? 0 : done;
    }
    return done;
}

int32_t ReadChunkBytes(int file, void* buffer, int32_t n) {
    if (file == -1) return n;
    if (n <= 0) return 0;
    const int32_t done = FileRead(file, buffer, n);
    if (done != n) {
        CountAnomaly();
        return done < 0 ? 0 : done;
    }
    return done;
}

// --- the saved game ---

int WriteV6(int file) {
    GameData* game = GetGameData();
    if (file < 0 || game == nullptr) return 1;
    Heartbeat("WriteV6 - 1");
    ChunkImage out;
    const GameSettings& settings = *game->GetGameSettings();

    out.Header(kTagSavedGame, 0, nullptr);
    if (settings.mode == kGameModeLocal) {
        // A filler of no meaning: a local game's files differ in length.
        const uint32_t filler = NextRandom(GetSideRandom()) & 0xFFu;
        std::vector<uint8_t> zeros(filler, 0);
        out.Header(kTagFiller, filler, zeros.data());
    }
    out.Fixed32(kTagGameId, static_cast<uint32_t>(game->GetGameId()));
    out.Fixed32(kTagVersion, static_cast<uint32_t>(game->GetGameVersion()));
    out.Fixed32(kTagTurn, static_cast<uint32_t>(game->GetTurn()));
    uint8_t settings_bytes[kGameSettingsSize];
    EncodeGameSettings(settings, settings_bytes);
    out.Header(kTagSettings, kGameSettingsSize, settings_bytes);
    uint8_t variables[kGameVariablesSize];
    EncodeGameVariables(GetGameVariables(), variables);
    out.Header(kTagGameVariables, kGameVariablesSize, variables);
    Heartbeat("WriteV6 - 2");

    uint8_t* map = nullptr;
    size_t map_size = 0;
    game->GetMapBuffer(&map, &map_size);
    if (map != nullptr && map_size != 0) out.Header(kTagMap, static_cast<uint32_t>(map_size), map);
    size_t counter_size = 0;
    const int32_t* counters = game->GetThingIdCounters(&counter_size);
    if (counters != nullptr && counter_size != 0) {
        uint8_t bytes[kIdCounterBytes];
        for (int i = 0; i < kIdCounterCount; ++i)
            StoreS32(bytes + 4 * i, counters[i]);
        out.Header(kTagIdCounters, kIdCounterBytes, bytes);
    }
    Heartbeat("WriteV6 - 3");

    out.Sized(kTagThings, [game](ByteWriter& w) { return game->WriteThings(w); });
    Heartbeat("WriteV6 - 4");
    out.Sized(kTagBattles, [game](ByteWriter& w) { return game->WriteBattles(w); });
    out.Sized(kTagTrade, [game](ByteWriter& w) { return game->WriteTradeTables(w); });
    out.Sized(kTagAgreements, [](ByteWriter& w) { return AgreementTable::Write(w); });
    out.Sized(kTagDiplomacy, [](ByteWriter& w) { return WriteRelations(w); });
    out.Sized(kTagMessages, [](ByteWriter& w) { return WriteMessages(w); });
    out.Sized(kTagMotherCountry, [](ByteWriter& w) { return WriteMotherRelations(w); });
    Heartbeat("WriteV6 - 5");
    out.Sized(kTagScores, [game](ByteWriter& w) { return game->WritePlayerStates(w); });
    out.Sized(kTagLandmarks, [game](ByteWriter& w) { return game->WriteLandmarks(w); });
    out.Sized(kTagRoutes, [game](ByteWriter& w) { return game->WriteRoutes(w); });
    out.Sized(kTagComputerPlayers, [](ByteWriter& w) { return WriteAIState(w); });
    out.Sized(kTagTurnTimes, [game](ByteWriter& w) { return game->WriteTurnTimes(w); });
    Heartbeat("WriteV6 - 6");
    if (settings.game_type == kGameTypeTutorial)
        out.Sized(kTagTutorial, [game](ByteWriter& w) { return game->WriteTutorialState(w); });
    Heartbeat("WriteV6 - 7");
    out.Fixed32(kTagRandom, NextRandom(GetGameRandom()));
    out.Header(kTagDone, 0, nullptr);
    return out.WriteTo(file) ? 0 : 1;
}

namespace {

// One load of a saved game: the game it fills, the id the file must hold
// (0: any), the tags met so far and, once it is refused, why.
struct SavedGameLoad {
    GameData* game = nullptr;
    int file = -1;
    int32_t game_id = 0;
    std::bitset<kTagCount> seen;
    std::vector<uint8_t> data;
    std::string refusal;

    bool Refuse(std::string why) {
        refusal = std::move(why);
        return false;
    }
};

std::string TagName(const char tag[4]) {
    std::string name(tag, 4);
    for (char& c : name) {
        if (c < 32 || c > 126) c = '?';
    }
    return "\"" + name + "\"";
}

using SectionReader = int (*)(GameData*, ByteReader&);

// The reader of a section chunk, or null for any other tag.
SectionReader FindSectionReader(int kind) {
    switch (kind) {
        case kTagThings:
            // ReadThings destroys every thing first.
            return [](GameData* g, ByteReader& in) { return g->ReadThings(in); };
        case kTagBattles:
            return [](GameData* g, ByteReader& in) { return g->ReadBattles(in); };
        case kTagTrade:
            return [](GameData* g, ByteReader& in) { return g->ReadTradeTables(in); };
        case kTagAgreements:
            return [](GameData*, ByteReader& in) { return AgreementTable::Read(in); };
        case kTagDiplomacy:
            return [](GameData*, ByteReader& in) { return ReadRelations(in); };
        case kTagLegacyDiplomacy:
            return [](GameData*, ByteReader& in) { return ReadLegacyDiplomacy(in); };
        case kTagMessages:
            return [](GameData*, ByteReader& in) { return ReadMessages(in); };
        case kTagMotherCountry:
            return [](GameData*, ByteReader& in) { return ReadMotherRelations(in); };
        case kTagScores:
            return [](GameData* g, ByteReader& in) { return g->ReadPlayerStates(in); };
        case kTagLandmarks:
            return [](GameData* g, ByteReader& in) { return g->ReadLandmarks(in); };
        case kTagRoutes:
            return [](GameData* g, ByteReader& in) { return g->ReadRoutes(in); };
        case kTagComputerPlayers:
            return [](GameData*, ByteReader& in) { return ReadAIState(in); };
        case kTagTurnTimes:
            return [](GameData* g, ByteReader& in) { return g->ReadTurnTimes(in); };
        case kTagTutorial:
            return [](GameData* g, ByteReader& in) { return g->ReadTutorialState(in); };
        default:
            return nullptr;
    }
}

// A section: its reader gets exactly its chunk and must take all of it.
bool ReadSection(SavedGameLoad& load, SectionReader reader, int kind, uint32_t length) {
    const uint32_t limit = kind == kTagThings ? kThingsChunkLimit : kSectionChunkLimit;
    if (length > limit) return load.Refuse("chunk " + TagName(ChunkTagText(kind)) + " too long");
    if (!ReadWhole(load.file, length, &load.data)) return load.Refuse("cut short");
    ByteReader in(load.data.data(), load.data.size());
    const int consumed = reader(load.game, in);
    if (consumed < 0 || static_cast<uint32_t>(consumed) != length || in.position() != length) {
        CountAnomaly();
        return load.Refuse("chunk " + TagName(ChunkTagText(kind)) + " does not hold its section");
    }
    return true;
}

// The blocks of fixed size: map, id counters, settings, game variables.
bool ReadBlock(SavedGameLoad& load, int kind, uint32_t length) {
    GameData* game = load.game;
    bool ok = false;
    if (kind == kTagMap) {
        uint8_t* map = nullptr;
        size_t map_size = 0;
        game->GetMapBuffer(&map, &map_size);
        ok = ReadExactBlock(load.file, length, map, map == nullptr ? 0 : map_size);
    } else if (kind == kTagIdCounters) {
        size_t counter_size = 0;
        int32_t* counters = game->GetThingIdCounters(&counter_size);
        uint8_t bytes[kIdCounterBytes] = {};
        ok = counters != nullptr && ReadExactBlock(load.file, length, bytes, sizeof bytes);
        for (int i = 0; ok && i < kIdCounterCount; ++i)
            counters[i] = LoadS32(bytes + 4 * i);
    } else if (kind == kTagSettings) {
        uint8_t bytes[kGameSettingsSize] = {};
        ok = ReadExactBlock(load.file, length, bytes, sizeof bytes);
        GameSettings settings;
        if (ok) DecodeGameSettings(bytes, sizeof bytes, &settings);
        if (ok) game->SetGameSettings(settings);
    } else {
        uint8_t bytes[kGameVariablesSize] = {};
        ok = ReadExactBlock(load.file, length, bytes, sizeof bytes);
        if (ok) DecodeGameVariables(bytes, sizeof bytes, &GetGameVariables());
    }
    return ok || load.Refuse("chunk " + TagName(ChunkTagText(kind)) + " of a wrong length");
}

// The single values (and the player entries of older files).
bool ReadValue(SavedGameLoad& load, int kind, uint32_t length) {
    const uint32_t size = kind == kTagPlayer ? kPlayerEntrySize : 4;
    if (length != size) {
        CountAnomaly();
        return load.Refuse("chunk " + TagName(ChunkTagText(kind)) + " of a wrong length");
    }
    if (!ReadWhole(load.file, length, &load.data)) return load.Refuse("cut short");
    GameData* game = load.game;
    const int32_t value = LoadS32(load.data.data());
    switch (kind) {
        case kTagTurn:
            game->SetTurn(value);
            break;
        case kTagProcessedTurn:
            game->SetProcessedTurn(value);
            break;
        case kTagGameState:
            game->SetGameOver(value);
            break;
        case kTagGameId:
            if (load.game_id != 0 && value != load.game_id) return load.Refuse("another game's id");
            game->SetGameId(value);
            break;
        case kTagPlayer: {
            PlayerEntry entry;
            DecodePlayerEntry(load.data.data(), &entry);
            game->AddPlayer(entry);
            break;
        }
        case kTagRandom:
            SeedRandom(GetGameRandom(), static_cast<uint32_t>(value));
            break;
        default:  // kTagVersion
            if (value != kSavedGameVersion) return load.Refuse("another format version");
            game->SetGameVersion(value);
            break;
    }
    return true;
}

// One chunk after the marker; false refuses the file.
bool ReadSavedGameChunk(SavedGameLoad& load, const char tag[4], uint32_t length) {
    const int kind = FindChunkTag(tag);
    if (kind >= 0) load.seen.set(static_cast<size_t>(kind));
    switch (kind) {
        case kTagMap:
        case kTagIdCounters:
        case kTagSettings:
        case kTagGameVariables:
            return ReadBlock(load, kind, length);
        case kTagTurn:
        case kTagProcessedTurn:
        case kTagGameState:
        case kTagGameId:
        case kTagPlayer:
        case kTagRandom:
        case kTagVersion:
            return ReadValue(load, kind, length);
        case kTagFiller:
            return SkipBytes(load.file, length) || load.Refuse("cut short");
        default:
            break;
    }
    if (const SectionReader reader = FindSectionReader(kind)) {
        return ReadSection(load, reader, kind, length);
    }
    // Any other chunk, of whatever length, is stepped over.
    CountAnomaly();
    return SkipBytes(load.file, length) || load.Refuse("cut short");
}

// After DONE: every chunk a saved game of this version always holds.
bool HoldsEveryChunk(SavedGameLoad& load) {
    static constexpr int kAlways[] = {
        kTagGameId,        kTagVersion, kTagTurn,      kTagSettings,   kTagGameVariables,
        kTagThings,        kTagBattles, kTagTrade,     kTagAgreements, kTagMessages,
        kTagMotherCountry, kTagScores,  kTagLandmarks, kTagRoutes,     kTagComputerPlayers,
        kTagTurnTimes,     kTagRandom};
    std::vector<int> wanted(std::begin(kAlways), std::end(kAlways));
    uint8_t* map = nullptr;
    size_t size = 0;
    load.game->GetMapBuffer(&map, &size);
    if (map != nullptr && size != 0) wanted.push_back(kTagMap);
    if (load.game->GetThingIdCounters(&size) != nullptr && size != 0)
        wanted.push_back(kTagIdCounters);
    if (load.game->GetGameSettings()->game_type == kGameTypeTutorial)
        wanted.push_back(kTagTutorial);
    for (const int kind : wanted) {
        if (!load.seen.test(static_cast<size_t>(kind)))
            return load.Refuse("no chunk " + TagName(ChunkTagText(kind)));
    }
    if (!load.seen.test(kTagDiplomacy) && !load.seen.test(kTagLegacyDiplomacy))
        return load.Refuse("no chunk " + TagName(ChunkTagText(kTagDiplomacy)));
    return true;
}

// The whole load; false refuses the file, with load.refusal saying why.
bool ReadSavedGame(SavedGameLoad& load) {
    char tag[4];
    uint32_t length = 0;
    if (!NextChunk(load.file, tag, &length)) return load.Refuse("not a saved game");
    // "GAM " marks the saved games of older versions, which carry their
    // players: the table is emptied first, and must be filled again.
    const bool older = TagIs(tag, kTagTurnFile);
    if (older) {
        EmptyPlayerTable();
    } else if (!TagIs(tag, kTagSavedGame)) {
        return load.Refuse("not a saved game");
    }
    if (length != 0) {
        // A marker carries no data; a stray block is stepped over.
        CountAnomaly();
        if (!SkipBytes(load.file, length)) return load.Refuse("cut short");
    }
    for (;;) {
        Heartbeat("ReadV6 - 2");
        if (!NextChunk(load.file, tag, &length)) return load.Refuse("ends before its DONE chunk");
        if (TagIs(tag, kTagDone)) break;
        if (!ReadSavedGameChunk(load, tag, length)) return false;
    }
    if (length != 0) CountAnomaly();
    if (!HoldsEveryChunk(load)) return false;
    if (older && load.game->GetPlayerCount() == 0) return load.Refuse("a turn file, no players");
    return true;
}

// ReadV6 with the reason of a refusal.
int ReadV6Checked(int file, int32_t game_id, std::string* refusal) {
    SavedGameLoad load;
    load.game = GetGameData();
    load.file = file;
    load.game_id = game_id;
    if (file < 0 || load.game == nullptr) {
        *refusal = "no file";
        return 1;
    }
    Heartbeat("ReadV6 - 1");
    const bool ok = ReadSavedGame(load);
    Heartbeat("ReadV6 - 3");
    // Whatever things were read, their containers and ids are made sound,
    // also when the rest of the file is refused.
    if (load.seen.test(kTagThings)) load.game->CheckLoadedThings();
    *refusal = load.refusal;
    return ok ? 0 : 1;
}

}  // namespace

int ReadV6(int file, int32_t game_id) {
    std::string refusal;
    return ReadV6Checked(file, game_id, &refusal);
}

int LoadGameFile() {
    const int32_t id = CurrentGameId();
    const std::string name = MakeGameFileName(".GV6", id);
    const int file = FileOpen(name.c_str(), kFileRead | kFileScrambled);
    if (file < 0) return 10;
    std::string refusal;
    const int result = ReadV6Checked(file, id, &refusal);
    FileClose(file);
    if (result != 0) DebugLogFile(name.c_str(), refusal.c_str());
    return result;
}

namespace {

// The saved game, written whole under its temporary name: 0 with *held
// filled (its checksum taken from the bytes as written), or 1 with nothing
// left behind.
int WriteSavedGameHeld(HeldFile* held) {
    const std::string name = MakeGameFileName(".GV6", 0);
    const int file = FileOpen(name.c_str(), kFileWrite | kFileScrambled);
    if (file < 0) return 1;
    if (WriteV6(file) != 0) {
        FileCloseHeld(file, nullptr);  // removes the temporary
        return 1;
    }
    return FileCloseHeld(file, held) == 0 ? 0 : 1;
}

// The turn file of the current state, likewise.
int WriteTurnFileHeld(HeldFile* held) {
    GameSetupRecord record;
    BuildSetupRecord(&record);
    const std::string name = MakeGameFileName(".TV6", record.gameId);
    const int file = FileOpen(name.c_str(), kFileWrite | kFileScrambled);
    if (file < 0) return 1;
    ChunkImage out;
    out.Header(kTagTurnFile, 0, nullptr);
    uint8_t bytes[kSetupRecordSize];
    EncodeSetupRecord(record, bytes);
    out.Header(kTagSetup, kSetupRecordSize, bytes);

    // A block's turn is the commands' 16-bit turn stamp as it stands.
    const uint8_t* buffer = GetCommandBuffer();
    const uint32_t used = GetCommandBytesUsed();
    int turn = -1;
    int player = 0;
    const uint8_t* block = buffer;
    uint32_t n = 0;
    if (buffer != nullptr && used > 0) {
        for (const uint8_t* c = buffer; c != nullptr; c = NextCommand(c)) {
            const int size = GetCommandSize(c);
            if (size <= 0 || static_cast<uint32_t>(c - buffer) + static_cast<uint32_t>(size) > used)
                break;
            if (GetCommandTurn(c) != turn || GetCommandPlayer(c) != player) {
                WriteCommandBlock(out, turn, player, block, n);
                turn = GetCommandTurn(c);
                player = GetCommandPlayer(c);
                block = c;
                n = 0;
            }
            n += static_cast<uint32_t>(size);
        }
    }
    WriteCommandBlock(out, turn, player, block, n);
    out.Header(kTagDone, 0, nullptr);
    if (!out.WriteTo(file)) {
        FileCloseHeld(file, nullptr);
        return 1;
    }
    return FileCloseHeld(file, held) == 0 ? 0 : 1;
}

}  // namespace

int SaveGameFile() {
    GameData* game = GetGameData();
    if (game == nullptr) return 1;
    HeldFile held;
    if (WriteSavedGameHeld(&held) != 0) return 1;
    if (CommitHeldFiles(std::span<const HeldFile>(&held, 1)) != 0) return 1;
    // After a failed write the old file (if any) stays and so does the old
    // checksum.
    game->SetStateCrc(static_cast<int32_t>(held.crc));
    return 0;
}

int SaveGameFiles(const std::function<int()>& between) {
    GameData* game = GetGameData();
    if (game == nullptr) return 1;
    HeldFile files[2];
    if (WriteSavedGameHeld(&files[0]) != 0) return 1;
    // The turn file's set-up record carries the new saved game's checksum.
    const int32_t old_crc = game->GetStateCrc();
    const auto new_crc = static_cast<int32_t>(files[0].crc);
    game->SetStateCrc(new_crc);
    if (between && between() != 0) {
        DiscardHeldFiles(std::span<const HeldFile>(files, 1));
        game->SetStateCrc(old_crc);
        return 1;
    }
    game->SetStateCrc(new_crc);
    if (WriteTurnFileHeld(&files[1]) != 0) {
        DiscardHeldFiles(std::span<const HeldFile>(files, 1));
        game->SetStateCrc(old_crc);
        return 1;
    }
    if (CommitHeldFiles(files) != 0) {
        game->SetStateCrc(old_crc);
        return 1;
    }
    return 0;
}

// --- the turn file ---

int ReadTurnFile(int32_t game_id, int mode) {
    const int32_t id = game_id != 0 ? game_id : CurrentGameId();
    const std::string name = MakeGameFileName(".TV6", id);
    const int file = FileOpen(name.c_str(), kFileRead | kFileScrambled);
    if (file < 0) return 1;
    int result = 1;
    const char* refusal = "not a turn file";
    char tag[4];
    uint32_t length = 0;
    std::vector<uint8_t> data;
    if (NextChunk(file, tag, &length) && TagIs(tag, kTagTurnFile) && SkipBytes(file, length)) {
        if (length != 0) CountAnomaly();
        refusal = "ends before its DONE chunk";
        while (NextChunk(file, tag, &length)) {
            const int kind = FindChunkTag(tag);
            if (kind == kTagDone) {
                if (length != 0) CountAnomaly();
                result = 0;
                break;
            }
            if (kind == kTagSetup && length == kSetupRecordSize) {
                GameSetupRecord record;
                refusal = "a damaged set-up record";
                if (!ReadWhole(file, length, &data) || !DecodeSetupRecord(data.data(), &record))
                    break;
                // A record of another game would make its files this one's.
                refusal = "another game's set-up record";
                if (record.gameId != id) break;
                if (mode == 0) {
                    if (GameData* game = GetGameData()) game->ResetGame();
                    ApplySetupRecord(record);
                } else {
                    ClearCommandQueue();
                }
                refusal = "ends before its DONE chunk";
                continue;
            }
            if (kind == kTagCommands) {
                if (length >= static_cast<uint32_t>(kCommandBlockLimit)) {
                    refusal = "a command block too large";
                    result = 2;
                    break;
                }
                if (!ReadWhole(file, length, &data)) break;
                ReadCommandBlock(data);
                continue;
            }
            refusal = "a chunk a turn file does not hold";
            break;
        }
    }
    FileClose(file);
    if (result != 0) DebugLogFile(name.c_str(), refusal);
    return result;
}

int WriteTurnFile() {
    HeldFile held;
    if (WriteTurnFileHeld(&held) != 0) return 1;
    return CommitHeldFiles(std::span<const HeldFile>(&held, 1)) == 0 ? 0 : 1;
}

int LoadTurnFileNamed(const char* file_name) {
    if (file_name == nullptr) return 1;
    uint32_t id = 0;
    int digits = 0;
    for (const char* p = file_name; digits <= 8; ++p, ++digits) {
        const char c = UpperAscii(*p);
        int value;
        if (c >= '0' && c <= '9') {
            value = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            value = c - 'A' + 10;
        } else {
            break;
        }
        if (digits == 8) return 1;  // more digits than a 32-bit id holds
        id = (id << 4) | static_cast<uint32_t>(value);
    }
    if (digits == 0) return 1;
    return ReadTurnFile(static_cast<int32_t>(id), 0);
}

std::string MakeGameFileName(const char* extension, int32_t game_id) {
    const int32_t id = game_id != 0 ? game_id : CurrentGameId();
    char name[16];
    std::snprintf(name, sizeof name, "%08X", static_cast<unsigned>(static_cast<uint32_t>(id)));
    return std::string(name) + (extension != nullptr ? extension : "");
}

std::string TurnFileName() {
    return MakeGameFileName(".TV6", 0);
}

// --- commands in turn files ---

void SetFilterTurn(int turn) {
    g_filter_turn = turn;
}

void FilterCommands(CommandFilter filter) {
    GameData* game = GetGameData();
    uint8_t* buffer = nullptr;
    uint32_t* used = nullptr;
    if (game != nullptr) game->GetCommandQueue(&buffer, &used);
    if (buffer == nullptr || used == nullptr) {
        CountAnomaly();
        return;
    }
    const int player = GetCurrentPlayer();
    const uint32_t total = *used;
    uint32_t read = 0;
    uint32_t write = 0;
    while (read < total) {
        const int size = GetCommandSize(buffer + read);
        if (size <= 0 || static_cast<uint32_t>(size) > total - read) {
            // A damaged record: the rest of the buffer cannot be walked.
            CountAnomaly();
            break;
        }
        if (!FilterDrops(filter, buffer + read, player)) {
            if (write != read)
                CheckedMemmove(buffer + write, buffer + read, size, __FILE__, __LINE__);
            write += static_cast<uint32_t>(size);
        }
        read += static_cast<uint32_t>(size);
    }
    if (write < total) CheckedMemset(buffer + write, 0, total - write, __FILE__, __LINE__);
    *used = write;
}

bool HasTurnCommands(int player, int turn) {
    const uint8_t* buffer = GetCommandBuffer();
    const uint32_t used = GetCommandBytesUsed();
    if (buffer == nullptr || used == 0) return false;
    for (const uint8_t* c = buffer; c != nullptr; c = NextCommand(c)) {
        if (GetCommandPlayer(c) == player && CommandTurn(c) == turn) return true;
    }
    return false;
}

int AppendTurnCommands(const uint8_t* commands, int32_t n) {
    if (n < 0 || (n > 0 && commands == nullptr)) {
        CountAnomaly();
        return 1;
    }
    // The raw append validates the block first and counts its refusals (a
    // damaged block, or one that would fill the buffer).
    return AppendRawCommands(commands, static_cast<size_t>(n)) == 0 ? 0 : 1;
}

// --- other ---

int32_t NewGameId(uint32_t game_ticks, uint32_t bios_ticks) {
    uint32_t id = 1;
    for (int tries = 0; tries < kNewGameIdTries; ++tries) {
        // The tick count advances slowly against this loop, so each try
        // steps it on by its own number to reach a different value.
        // (Bit 0 of the count does not reach the id, hence steps of 2.)
        const uint32_t ticks = game_ticks + 2u * static_cast<uint32_t>(tries);
        const uint32_t candidate = (ReverseBits(ticks) << 1) ^ bios_ticks;
        if (candidate != 0) id = candidate;
        if (!GameIdTaken(static_cast<int32_t>(candidate))) return static_cast<int32_t>(candidate);
    }
    CountAnomaly();
    return static_cast<int32_t>(id);
}

int32_t GetSaveVersion() {
    return kSavedGameVersion;
}

void CopyGameAs(int32_t old_id, int32_t new_id, const char* name) {
    if (!CopyOneFile(".GV6", old_id, new_id, name)) return;
    CopyOneFile(".TV6", old_id, new_id, name);
}

uint32_t OpenFileCrc32(int file) {
    const int32_t position = FileTell(file);
    if (position < 0) return 0;
    FileSeek(file, 0);
    uint32_t crc = 0;
    uint8_t piece[512];
    for (;;) {
        const int32_t got = FileRead(file, piece, sizeof piece);
        if (got <= 0) break;
        crc = Crc32(crc, piece, static_cast<size_t>(got));
        if (got < static_cast<int32_t>(sizeof piece)) break;
    }
    FileSeek(file, position);
    return crc;
}

void BackupGameFiles(const char* directory, int32_t game_id) {
    if (directory == nullptr || *directory == '\0') {
        CountAnomaly();
        return;
    }
    if (!platform::MakeDirectory(directory)) {
        CountAnomaly();
        return;
    }
    for (const char* extension : {".TV6", ".GV6"}) {
        const std::string name = MakeGameFileName(extension, game_id);
        if (!FileExists(name.c_str())) continue;
        const std::string target = std::string(directory) + "/" + name;
        FileCopy(name.c_str(), target.c_str());
    }
}

}  // namespace vantor
