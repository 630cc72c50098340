// Colony founding and abandonment: the two-mode requests that found a
// colony (or, without a founding unit, a native village) on a tile and that
// queue or withdraw a colony's abandonment. They are GameData methods
// (RequestFoundColony, RequestAbandonColony, game_data.hpp); this header
// holds what their callers and tests share.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

// The longest colony name a founding carries (the name field holds a
// terminator too).
constexpr int kMaxColonyNameLength = 29;
// A colony whose labor is above this cannot be abandoned.
constexpr int32_t kMaxAbandonLabor = 40;

}  // namespace vantor
