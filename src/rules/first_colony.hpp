// A player's first colony: the first thing of kind 1 the player owns, in
// thing-list order (its capital).
#pragma once

#include <cstdint>

namespace vantor {

// The colony's id, or -1 when the player has none.
int32_t FindFirstColony(int player);

}  // namespace vantor
