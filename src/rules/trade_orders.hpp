// What the colony rules need of the trade-order table.
#pragma once

#include <cstdint>

namespace vantor {

// The order table's slots; slot 0 is never filled.
constexpr int kTradeOrderSlots = 100;

// Frees every stored trade order whose source colony is colony_id (its slot
// of the order table becomes free).
void FreeColonyTradeOrders(int32_t colony_id);

// The 93-byte record (the layout of game command 17) in slot 0..99 of the
// order table, or null when the slot or the table does not exist.
const uint8_t* GetTradeOrderSlot(int slot);

}  // namespace vantor
