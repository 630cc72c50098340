// Placeholder until the trade orders, the trade agreements and diplomacy are
// built: their command handlers do nothing and return 0.
#include <cstdint>

#include "objects/command_handlers.hpp"

namespace vantor {

int ApplyTradeOrderCommand(int, uint8_t*) {
    return 0;
}

int ApplyTradeOrderUpdateCommand(int, uint8_t*) {
    return 0;
}

int ApplyProposalCommand(int, uint8_t*) {
    return 0;
}

int ApplyDriftFlagCommand(int, uint8_t*) {
    return 0;
}

int ApplyGoodsExchangeCommand(int, uint8_t*) {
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

int ApplyAgreementAddCommand(int, uint8_t*) {
    return 0;
}

int ApplyAgreementCancelCommand(int, uint8_t*) {
    return 0;
}

int ApplyAgreementAnswerCommand(int, uint8_t*) {
    return 0;
}

}  // namespace vantor
