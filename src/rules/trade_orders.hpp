// The trade-order table and the shipment table. An order slot holds the
// 93-byte record of game command 17 (little-endian, as in the command
// buffer); a slot is free when its partnerRef is -1. Slot 0 is never filled.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

constexpr int kTradeOrderSlots = 100;
constexpr size_t kTradeOrderSize = 93;
constexpr int kShipmentSlots = 1000;
constexpr size_t kShipmentSize = 33;

// Offsets in an order record.
constexpr size_t kOrderPartnerRefOffset = 4;
constexpr size_t kOrderGoodsOffset = 8;
constexpr size_t kOrderPriceOffset = 12;
constexpr size_t kOrderQuantityOffset = 16;
constexpr size_t kOrderColonyIdOffset = 20;
constexpr size_t kOrderSharesOffset = 24;
constexpr size_t kOrderShareColoniesOffset = 52;
constexpr size_t kOrderKindOffset = 80;
constexpr size_t kOrderIssuedTurnOffset = 84;
constexpr size_t kOrderTradedTotalOffset = 88;
constexpr size_t kOrderFlagsOffset = 92;

struct Shipment {
    uint8_t kind = 0;
    int32_t state = -1;  // -1 free
    int32_t turnsLeft = 0;
    int32_t goods = 0;
    int32_t amount = 0;
    int32_t fromPlayer = -1;
    int32_t toPlayer = -1;
    int32_t fromColonyId = -1;
    int32_t toColonyId = -1;
};

// Slot 0..99 of the order table, or null outside.
uint8_t* GetTradeOrder(int slot);
const uint8_t* GetTradeOrderSlot(int slot);
// Slot 0..999 of the shipment table, or null outside.
Shipment* GetShipment(int slot);
// Every order slot zeroed with partnerRef -1, every shipment zeroed and
// free (state -1).
void ResetTradeTables();

// Frees every stored trade order whose source colony is colony_id.
void FreeColonyTradeOrders(int32_t colony_id);

// The end-of-turn steps of trade: shipments delivered, the market's orders
// matched.
void DeliverShipments();
void MatchTradeOrders();

}  // namespace vantor
