// Placeholder until the game object and its turn rules are built: the turn
// counter alone, so commands carry a turn stamp.
#include "objects/game_data.hpp"

namespace vantor {
namespace {
int g_turn = 0;
}  // namespace

int GameData::GetTurn() {
    return g_turn;
}

void GameData::SetTurn(int turn) {
    g_turn = turn;
}

}  // namespace vantor
