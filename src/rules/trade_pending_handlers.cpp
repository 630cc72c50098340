// Placeholder until the trade orders and the trade agreements are built: their command handlers do
// nothing and return 0.
#include <cstdint>

#include "objects/command_handlers.hpp"

namespace vantor {

int ApplyTradeOrderCommand(int, uint8_t*) {
    return 0;
}

int ApplyTradeOrderUpdateCommand(int, uint8_t*) {
    return 0;
}

int ApplyGoodsExchangeCommand(int, uint8_t*) {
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
