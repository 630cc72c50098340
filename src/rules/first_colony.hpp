// A player's first colony: the first colony (thing kind 1) the player owns
// in thing-list order, its capital for payments and deliveries.
#pragma once

#include <cstdint>

namespace vantor {

// The id of the player's first colony in thing-list order, or -1 when it
// owns none.
int32_t FindFirstColony(int player);

}  // namespace vantor
