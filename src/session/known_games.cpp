/*
 * Keeps game set-up records in a fixed array whose first g_count entries are in use without gaps.
 * Loading takes the record out of each matching turn file, checks it and hands it to the merge,
 * which keeps one entry per game id. Lookups return pointers into the array itself, so removing or
 * clearing games changes what an earlier pointer shows.
 */
#include "session/known_games.hpp"

#include <string>
#include <vector>

#include "base/buffered_file.hpp"
#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "base/text.hpp"
#include "platform/file.hpp"
#include "session/game_files.hpp"

namespace vantor {
namespace {

// Placeholder until the known-games list is built: a plain list of at most
// 30 records without the changed flag, the announcements and the file
// transfer, filled from the turn files in the directory.
constexpr int kMaxKnownGames = 30;
GameSetupRecord g_games[kMaxKnownGames];
int g_count = 0;

// The set-up record at the start of a turn file: "GAM " then "TGAM".
bool ReadTurnFileRecord(const std::string& name, GameSetupRecord* record) {
    const int file = FileOpen(name.c_str(), kFileRead | kFileScrambled);
    if (file < 0) return false;
    uint8_t head[kChunkHeaderSize * 2 + kSetupRecordSize];
    // A file too short for both headers and the record fails here, before any byte of the buffer
    // is examined.
    const bool read = FileRead(file, head, sizeof head) == static_cast<int32_t>(sizeof head);
    FileClose(file);
    return read && FindChunkTag(reinterpret_cast<const char*>(head)) == kTagTurnFile &&
           LoadU32(head + 4) == 0 &&
           FindChunkTag(reinterpret_cast<const char*>(head + kChunkHeaderSize)) == kTagSetup &&
           LoadU32(head + kChunkHeaderSize + 4) == kSetupRecordSize &&
           DecodeSetupRecord(head + 2 * kChunkHeaderSize, record);
}

}  // namespace

GameSetupRecord* MergeKnownGame(const GameSetupRecord& record) {
    for (int i = 0; i < g_count; ++i) {
        if (g_games[i].gameId != record.gameId) continue;
        // Overwriting in place keeps the game's position, so pointers to this slot still show the
        // same game.
        if (CompareSetupRecords(g_games[i], record) != 0) g_games[i] = record;
        return &g_games[i];
    }
    if (g_count >= kMaxKnownGames) {
        CountAnomaly();
        return nullptr;
    }
    g_games[g_count] = record;
    return &g_games[g_count++];
}

GameSetupRecord* FindKnownGame(int32_t game_id) {
    for (int i = 0; i < g_count; ++i)
        if (g_games[i].gameId == game_id) return &g_games[i];
    return nullptr;
}

void ForgetKnownGame(int32_t game_id) {
    for (int i = 0; i < g_count; ++i) {
        if (g_games[i].gameId != game_id) continue;
        // Closes the gap to keep list order. With three games, forgetting index 0 moves 1 to 0 and
        // 2 to 1, blanks slot 2 and leaves a count of 2.
        for (int j = i + 1; j < g_count; ++j)
            g_games[j - 1] = g_games[j];
        g_games[--g_count] = GameSetupRecord{};
        return;
    }
}

void ClearKnownGames() {
    for (int i = 0; i < g_count; ++i)
        g_games[i] = GameSetupRecord{};
    g_count = 0;
}

int KnownGameCount() {
    return g_count;
}

const GameSetupRecord* KnownGameAt(int index) {
    return index >= 0 && index < g_count ? &g_games[index] : nullptr;
}

int LoadKnownGames() {
    int added = 0;
    for (const std::string& name : platform::FindFiles("*.TV6")) {
        GameSetupRecord record;
        // The name must be the one built from the record's own id, so a renamed copy of a turn
        // file is counted and skipped.
        if (!ReadTurnFileRecord(name, &record) ||
            !EqualsIgnoringCase(MakeGameFileName(".TV6", record.gameId).c_str(), name.c_str())) {
            CountAnomaly();
            continue;
        }
        // Null means the list is full; the merge has already counted that.
        if (MergeKnownGame(record) != nullptr) ++added;
    }
    return added;
}

bool IsLocalGame(const GameSetupRecord& record) {
    return record.originNode == 0 && record.settings.mode == kGameModeLocal;
}

}  // namespace vantor
