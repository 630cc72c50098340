// What a computer-run local player does with an explorer that found nowhere
// left to go.
#pragma once

#include <cstdint>

namespace vantor {

// Gives the unit new orders. Placeholder until the computer players plan
// their explorers: the unit waits for its next turn.
void ReplanBlockedUnit(int32_t unit_id);

}  // namespace vantor
