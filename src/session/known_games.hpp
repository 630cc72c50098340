// The list of games this machine knows (their set-up records).
#pragma once

#include <cstdint>

#include "session/setup_record.hpp"

namespace vantor {

// Adds the record, or replaces the known one of the same id when the
// comparison rule prefers it; the list's record.
GameSetupRecord* MergeKnownGame(const GameSetupRecord& record);
GameSetupRecord* FindKnownGame(int32_t game_id);
void ForgetKnownGame(int32_t game_id);
void ClearKnownGames();

}  // namespace vantor
