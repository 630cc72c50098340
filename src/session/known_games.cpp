#include "session/known_games.hpp"

#include "base/guard.hpp"

namespace vantor {
namespace {

// Placeholder until the known-games list is built: a plain list of at most
// 30 records without the changed flag, the announcements and the file
// transfer.
constexpr int kMaxKnownGames = 30;
GameSetupRecord g_games[kMaxKnownGames];
int g_count = 0;

}  // namespace

GameSetupRecord* MergeKnownGame(const GameSetupRecord& record) {
    for (int i = 0; i < g_count; ++i) {
        if (g_games[i].gameId != record.gameId) continue;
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

}  // namespace vantor
