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
// The records in list order (null past the end).
int KnownGameCount();
const GameSetupRecord* KnownGameAt(int index);
// Adds the record of every turn file in the current directory (file-name
// order); one that cannot be read is left out (counted). The number added.
int LoadKnownGames();
// Games of this machine only: made here (origin node 0) in mode 3.
bool IsLocalGame(const GameSetupRecord& record);

}  // namespace vantor
