/*
 * Keeps the player index and the processing flag independently: setting one leaves the other
 * unchanged.
 */
#include "objects/current_player.hpp"

#include "base/guard.hpp"

namespace vantor {

int32_t CurrentPlayerIndex = kNoCurrentPlayer;

namespace {
bool g_processing = false;
}  // namespace

void SetCurrentPlayer(int player) {
    CurrentPlayerIndex = player;
}

int GetCurrentPlayer() {
    if (!g_processing && CurrentPlayerIndex >= 0 && CurrentPlayerIndex <= 10)
        return CurrentPlayerIndex;
    // 0 is also a valid index, so only the anomaly count reveals the fallback.
    CountAnomaly();
    return 0;
}

void SetTurnProcessingFlag(bool on) {
    g_processing = on;
}

bool TurnProcessingFlag() {
    return g_processing;
}

}  // namespace vantor
