// The trade-order table and the shipment table: module globals, reset with
// the game data and by a new game.
#include "rules/trade_orders.hpp"

#include <cstring>

#include "base/bytes.hpp"

namespace vantor {

namespace {

struct TradeTables {
    uint8_t orders[kTradeOrderSlots][kTradeOrderSize];
    Shipment shipments[kShipmentSlots];

    TradeTables() { Reset(); }

    void Reset() {
        std::memset(orders, 0, sizeof(orders));
        for (auto& order : orders)
            StoreS32(order + kOrderPartnerRefOffset, -1);
        Shipment empty;
        empty.fromPlayer = 0;
        empty.toPlayer = 0;
        empty.fromColonyId = 0;
        empty.toColonyId = 0;
        for (Shipment& shipment : shipments)
            shipment = empty;  // zeroed, state -1 (free)
    }
};

TradeTables g_trade;

}  // namespace

uint8_t* GetTradeOrder(int slot) {
    if (slot < 0 || slot >= kTradeOrderSlots) return nullptr;
    return g_trade.orders[slot];
}

const uint8_t* GetTradeOrderSlot(int slot) {
    return GetTradeOrder(slot);
}

Shipment* GetShipment(int slot) {
    if (slot < 0 || slot >= kShipmentSlots) return nullptr;
    return &g_trade.shipments[slot];
}

void ResetTradeTables() {
    g_trade.Reset();
}

void FreeColonyTradeOrders(int32_t colony_id) {
    for (auto& order : g_trade.orders) {
        if (LoadS32(order + kOrderPartnerRefOffset) == -1) continue;
        if (LoadS32(order + kOrderColonyIdOffset) != colony_id) continue;
        StoreS32(order + kOrderPartnerRefOffset, -1);
    }
}

// Placeholder until the shipments and the market are built: nothing
// arrives and no order is matched.
void DeliverShipments() {}
void MatchTradeOrders() {}

}  // namespace vantor
