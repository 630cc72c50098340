// The chunked game files: the saved game (.GV6) and the turn file (.TV6).
//
// Every chunk's data is read whole into memory before anything acts on it,
// with a length bounded by what the tag can sensibly hold, so no section
// reader ever sees more than its own chunk and a damaged length cannot make
// the program allocate without limit. A file that ends before its DONE
// chunk is a failed load.
#include "session/game_files.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ai/computer_players.hpp"
#include "base/buffered_file.hpp"
#include "base/bytes.hpp"
#include "base/crc.hpp"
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

// Reads a chunk whose content fills a fixed block of size bytes: what fits
// overwrites the block's start, the rest of a longer chunk is skipped.
// A length other than the block's is counted. False on a short read.
bool ReadFixedBlock(int file, uint32_t length, uint8_t* block, size_t size) {
    if (length != size) CountAnomaly();
    const uint32_t fits = static_cast<uint32_t>(std::min<size_t>(length, size));
    if (fits > 0 &&
        ReadChunkBytes(file, block, static_cast<int32_t>(fits)) != static_cast<int32_t>(fits))
        return false;
    return SkipBytes(file, length - fits);
}

// --- writing ---

// Tracks whether every write of a file went through.
struct FileWriter {
    int file;
    bool failed = false;

    void Header(int tag, uint32_t length, const void* data) {
        if (WriteGameChunkTag(file, tag, length, data) != 0) failed = true;
    }
    void Fixed32(int tag, uint32_t value) {
        uint8_t bytes[4];
        StoreU32(bytes, value);
        Header(tag, 4, bytes);
    }
    // Sizes the section with a count-only pass, writes the header with that
    // length, then writes the section into a block of exactly that size, so
    // the chunk's length and its data always agree.
    template <class Writer>
    void Sized(int tag, Writer&& writer) {
        ByteWriter counter;
        const int counted = writer(counter);
        const size_t length = counter.size();
        if (counted < 0 || static_cast<size_t>(counted) != length) CountAnomaly();
        if (length > kThingsChunkLimit) CountAnomaly();
        std::vector<uint8_t> block(length, 0);
        ByteWriter out(block.data(), block.size());
        const int written = writer(out);
        if (!out.ok() || out.size() != length || written < 0 ||
            static_cast<size_t>(written) != length)
            CountAnomaly();
        Header(tag, static_cast<uint32_t>(length), block.data());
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
void WriteCommandBlock(FileWriter& writer, int turn, int player, const uint8_t* commands,
                       uint32_t n) {
    if (n == 0) return;
    std::vector<uint8_t> block(n + kCommandBlockHeader + 1, 0);
    StoreS32(block.data(), turn);
    StoreS32(block.data() + 4, player);
    StoreU32(block.data() + 8, n);
    std::memcpy(block.data() + kCommandBlockHeader, commands, n);
    writer.Header(kTagCommands, static_cast<uint32_t>(block.size()), block.data());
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
    if (!ReadHeader(from, tag, &length) || length != 0 ||
        WriteGameChunkHeader(to, tag, 0, nullptr) != 0 ||
        !(TagIs(tag, kTagTurnFile) || TagIs(tag, kTagSavedGame))) {
        ok = false;
        go_on = false;
    }
    while (ok) {
        if (!ReadHeader(from, tag, &length)) {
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
    FileWriter out{file};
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
    return out.failed ? 1 : 0;
}

int ReadV6(int file) {
    GameData* game = GetGameData();
    if (file < 0 || game == nullptr) return 1;
    Heartbeat("ReadV6 - 1");
    char tag[4];
    uint32_t length = 0;
    if (!ReadHeader(file, tag, &length)) return 1;
    if (TagIs(tag, kTagTurnFile)) {
        EmptyPlayerTable();
    } else if (!TagIs(tag, kTagSavedGame)) {
        return 1;
    }
    if (length != 0) {
        // A marker carries no data; a small stray block is stepped over.
        CountAnomaly();
        if (length > kSmallChunkLimit || !SkipBytes(file, length)) return 1;
    }

    std::vector<uint8_t> data;
    for (;;) {
        Heartbeat("ReadV6 - 2");
        if (!ReadHeader(file, tag, &length)) return 1;  // ended before DONE
        const int kind = FindChunkTag(tag);
        if (kind == kTagDone) {
            if (length != 0) CountAnomaly();
            break;
        }
        if (kind == kTagMap) {
            uint8_t* map = nullptr;
            size_t map_size = 0;
            game->GetMapBuffer(&map, &map_size);
            if (map == nullptr) map_size = 0;
            if (!ReadFixedBlock(file, length, map, map_size)) return 1;
            continue;
        }
        if (kind == kTagIdCounters) {
            size_t counter_size = 0;
            int32_t* counters = game->GetThingIdCounters(&counter_size);
            uint8_t bytes[kIdCounterBytes] = {};
            for (int i = 0; i < kIdCounterCount; ++i)
                StoreS32(bytes + 4 * i, counters[i]);
            if (!ReadFixedBlock(file, length, bytes, sizeof bytes)) return 1;
            for (int i = 0; i < kIdCounterCount; ++i)
                counters[i] = LoadS32(bytes + 4 * i);
            continue;
        }
        if (kind == kTagSettings) {
            uint8_t bytes[kGameSettingsSize] = {};
            if (!ReadFixedBlock(file, length, bytes, sizeof bytes)) return 1;
            GameSettings settings;
            DecodeGameSettings(bytes, sizeof bytes, &settings);
            game->SetGameSettings(settings);
            continue;
        }
        if (kind == kTagGameVariables) {
            uint8_t bytes[kGameVariablesSize];
            EncodeGameVariables(GetGameVariables(), bytes);
            if (!ReadFixedBlock(file, length, bytes, sizeof bytes)) return 1;
            DecodeGameVariables(bytes, sizeof bytes, &GetGameVariables());
            continue;
        }

        // The sections: each reader gets exactly its chunk.
        int (*reader)(GameData*, ByteReader&) = nullptr;
        switch (kind) {
            case kTagThings:
                // ReadThings destroys every thing first.
                reader = [](GameData* g, ByteReader& in) { return g->ReadThings(in); };
                break;
            case kTagBattles:
                reader = [](GameData* g, ByteReader& in) { return g->ReadBattles(in); };
                break;
            case kTagTrade:
                reader = [](GameData* g, ByteReader& in) { return g->ReadTradeTables(in); };
                break;
            case kTagAgreements:
                reader = [](GameData*, ByteReader& in) { return AgreementTable::Read(in); };
                break;
            case kTagDiplomacy:
                reader = [](GameData*, ByteReader& in) { return ReadRelations(in); };
                break;
            case kTagLegacyDiplomacy:
                reader = [](GameData*, ByteReader& in) { return ReadLegacyDiplomacy(in); };
                break;
            case kTagMessages:
                reader = [](GameData*, ByteReader& in) { return ReadMessages(in); };
                break;
            case kTagMotherCountry:
                reader = [](GameData*, ByteReader& in) { return ReadMotherRelations(in); };
                break;
            case kTagScores:
                reader = [](GameData* g, ByteReader& in) { return g->ReadPlayerStates(in); };
                break;
            case kTagLandmarks:
                reader = [](GameData* g, ByteReader& in) { return g->ReadLandmarks(in); };
                break;
            case kTagRoutes:
                reader = [](GameData* g, ByteReader& in) { return g->ReadRoutes(in); };
                break;
            case kTagComputerPlayers:
                reader = [](GameData*, ByteReader& in) { return ReadAIState(in); };
                break;
            case kTagTurnTimes:
                reader = [](GameData* g, ByteReader& in) { return g->ReadTurnTimes(in); };
                break;
            case kTagTutorial:
                reader = [](GameData* g, ByteReader& in) { return g->ReadTutorialState(in); };
                break;
            default:
                break;
        }
        if (reader != nullptr) {
            const uint32_t limit = kind == kTagThings ? kThingsChunkLimit : kSectionChunkLimit;
            if (length > limit || !ReadWhole(file, length, &data)) return 1;
            ByteReader in(data.data(), data.size());
            const int consumed = reader(game, in);
            if (consumed < 0) return 1;
            if (static_cast<uint32_t>(consumed) != length || in.position() != length)
                CountAnomaly();
            continue;
        }

        // Small chunks: fixed values, markers and anything unknown.
        if (length > kSmallChunkLimit || !ReadWhole(file, length, &data)) return 1;
        // A chunk shorter than its value reads zeros for the missing bytes.
        if (data.size() < kPlayerEntrySize) data.resize(kPlayerEntrySize, 0);
        const int32_t value = LoadS32(data.data());
        if (length != 4 &&
            (kind == kTagTurn || kind == kTagProcessedTurn || kind == kTagGameState ||
             kind == kTagGameId || kind == kTagRandom || kind == kTagVersion))
            CountAnomaly();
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
                game->SetGameId(value);
                break;
            case kTagPlayer: {
                if (length != kPlayerEntrySize) CountAnomaly();
                PlayerEntry entry;
                DecodePlayerEntry(data.data(), &entry);
                game->AddPlayer(entry);
                break;
            }
            case kTagRandom:
                SeedRandom(GetGameRandom(), static_cast<uint32_t>(value));
                break;
            case kTagFiller:
                break;
            case kTagVersion:
                game->SetGameVersion(value);
                if (value != kSavedGameVersion) return 1;
                break;
            default:
                CountAnomaly();
                if (length == 0) {
                    Heartbeat("ReadV6 - 3");
                    game->CheckLoadedThings();
                    return 0;
                }
                break;
        }
    }
    Heartbeat("ReadV6 - 3");
    game->CheckLoadedThings();
    return 0;
}

int LoadGameFile() {
    const std::string name = MakeGameFileName(".GV6", 0);
    const int file = FileOpen(name.c_str(), kFileRead | kFileScrambled);
    if (file < 0) return 10;
    const int result = ReadV6(file);
    FileClose(file);
    return result;
}

int SaveGameFile() {
    return SaveGameFileAs(MakeGameFileName(".GV6", 0).c_str());
}

int SaveGameFileAs(const char* name) {
    GameData* game = GetGameData();
    if (game == nullptr || name == nullptr) return 1;
    const int file = FileOpen(name, kFileWrite | kFileScrambled);
    if (file < 0) return 1;
    int result = WriteV6(file);
    if (FileClose(file) != 0) result = 1;
    // The checksum is that of the file on disk; after a failed write the
    // old file (if any) stays and so does the old checksum.
    if (result == 0) game->SetStateCrc(static_cast<int32_t>(FileCrc32(name)));
    return result;
}

// --- the turn file ---

int ReadTurnFile(int32_t game_id, int mode) {
    const std::string name = MakeGameFileName(".TV6", game_id);
    const int file = FileOpen(name.c_str(), kFileRead | kFileScrambled);
    if (file < 0) return 1;
    int result = 1;
    char tag[4];
    uint32_t length = 0;
    std::vector<uint8_t> data;
    if (ReadHeader(file, tag, &length) && TagIs(tag, kTagTurnFile) &&
        (length == 0 || (length <= kSmallChunkLimit && SkipBytes(file, length)))) {
        if (length != 0) CountAnomaly();
        for (;;) {
            if (!ReadHeader(file, tag, &length)) break;
            const int kind = FindChunkTag(tag);
            if (kind == kTagDone) {
                if (length != 0) CountAnomaly();
                result = 0;
                break;
            }
            if (kind == kTagSetup && length == kSetupRecordSize) {
                GameSetupRecord record;
                if (!ReadWhole(file, length, &data) || !DecodeSetupRecord(data.data(), &record))
                    break;
                if (mode == 0) {
                    if (GameData* game = GetGameData()) game->ResetGame();
                    ApplySetupRecord(record);
                } else {
                    ClearCommandQueue();
                }
                continue;
            }
            if (kind == kTagCommands) {
                if (length >= static_cast<uint32_t>(kCommandBlockLimit)) {
                    result = 2;
                    break;
                }
                if (!ReadWhole(file, length, &data)) break;
                ReadCommandBlock(data);
                continue;
            }
            break;
        }
    }
    FileClose(file);
    return result;
}

int WriteTurnFile() {
    return WriteTurnFileAs(nullptr);
}

int WriteTurnFileAs(const char* file_name) {
    GameSetupRecord record;
    BuildSetupRecord(&record);
    const std::string name =
        file_name != nullptr ? std::string(file_name) : MakeGameFileName(".TV6", record.gameId);
    const int file = FileOpen(name.c_str(), kFileWrite | kFileScrambled);
    if (file < 0) return 1;
    FileWriter out{file};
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
    if (FileClose(file) != 0) out.failed = true;
    return out.failed ? 1 : 0;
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
