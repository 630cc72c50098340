// Placeholder until the crown's expeditions and the native raids are built:
// nothing is checked and the crown holds no colony.
#include "battle/crown.hpp"

namespace vantor {

void CheckCrownExpedition() {}
void CheckNativeRaid() {}
void ReleaseCrownHeldColonies(int, int32_t) {}

}  // namespace vantor
