// The crown's expeditions and the native raids checked at the end of a
// player's orders, and the release of colonies the crown holds.
#pragma once

#include <cstdint>

namespace vantor {

void CheckCrownExpedition();
void CheckNativeRaid();
// Gives the player back the colonies the crown's forces hold, with the
// message kind.
void ReleaseCrownHeldColonies(int player, int32_t message);

}  // namespace vantor
