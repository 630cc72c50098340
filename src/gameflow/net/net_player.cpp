// Placeholder until the network player table and the message layer are
// built: the own record is kept and announced to nobody, and there is no
// link to service.
#include "gameflow/net/net_player.hpp"

#include <cstring>

namespace vantor {
namespace {

NetPlayer g_own;

}  // namespace

NetPlayer& OwnNetPlayer() {
    return g_own;
}

void SetOwnNetState(int state) {
    g_own.state = static_cast<uint8_t>(state);
}

void SetOwnGame(int state, int32_t game_id, int slot) {
    g_own.state = static_cast<uint8_t>(state);
    g_own.gameId = game_id;
    g_own.slot = static_cast<uint8_t>(slot);
}

void SetOwnGameAndName(int32_t game_id, const char* name, int slot) {
    g_own.gameId = game_id;
    g_own.slot = static_cast<uint8_t>(slot);
    std::memset(g_own.name, 0, sizeof g_own.name);
    if (name != nullptr) std::strncpy(g_own.name, name, sizeof g_own.name - 1);
}

int NetService() {
    return 0;
}

}  // namespace vantor
