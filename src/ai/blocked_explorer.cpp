// Placeholder until the computer players plan their explorers: the unit is
// left waiting.
#include "ai/blocked_explorer.hpp"

namespace vantor {

void ReplanBlockedUnit(int32_t) {}

}  // namespace vantor
