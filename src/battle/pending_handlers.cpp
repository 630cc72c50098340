// Placeholder until the battles are built: their command handlers do nothing
// and return 0.
#include <cstdint>

#include "objects/command_handlers.hpp"

namespace vantor {

int ApplyAttackCommand(int, uint8_t*) {
    return 0;
}

int ApplyBattleResultCommand(int, uint8_t*) {
    return 0;
}

int ApplyCrownExpeditionCommand(int, uint8_t*) {
    return 0;
}

int ApplyRevealCommand(int, uint8_t*) {
    return 0;
}

}  // namespace vantor
