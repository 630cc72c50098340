// Placeholder until the trade orders are built: there is no order table yet,
// so a colony that goes away has no stored orders to free, and no slot holds
// an order.
#include "rules/trade_orders.hpp"

namespace vantor {

void FreeColonyTradeOrders(int32_t) {}

const uint8_t* GetTradeOrderSlot(int) {
    return nullptr;
}

}  // namespace vantor
