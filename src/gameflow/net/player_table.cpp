// Placeholder until the network player table is built: the row succeeds.
#include "gameflow/net/player_table.hpp"

namespace vantor {

int PlayersInit() {
    return 0;
}

int PlayersShutdown() {
    return 0;
}

}  // namespace vantor
