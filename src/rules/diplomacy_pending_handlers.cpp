// Placeholder until diplomacy is built: their command handlers do nothing and
// return 0.
#include <cstdint>

#include "objects/command_handlers.hpp"

namespace vantor {

int ApplyProposalCommand(int, uint8_t*) {
    return 0;
}

int ApplyDriftFlagCommand(int, uint8_t*) {
    return 0;
}

int ApplyPayDemandCommand(int, uint8_t*) {
    return 0;
}

int ApplyMotherFlagCommand(int, uint8_t*) {
    return 0;
}

int ApplyTollPercentCommand(int, uint8_t*) {
    return 0;
}

}  // namespace vantor
