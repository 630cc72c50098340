#include "objects/current_player.hpp"

#include "base/guard.hpp"

namespace vantor {

int32_t CurrentPlayerIndex = kNoCurrentPlayer;

void SetCurrentPlayer(int player) {
    CurrentPlayerIndex = player;
}

int GetCurrentPlayer() {
    if (CurrentPlayerIndex >= 0 && CurrentPlayerIndex <= 10) return CurrentPlayerIndex;
    CountAnomaly();
    return 0;
}

}  // namespace vantor
