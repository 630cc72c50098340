// The network player table.
#pragma once

namespace vantor {

// The start-up row.
int PlayersInit();
int PlayersShutdown();

}  // namespace vantor
