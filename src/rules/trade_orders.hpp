// What the colony rules need of the trade-order table.
#pragma once

#include <cstdint>

namespace vantor {

// Frees every stored trade order whose source colony is colony_id (its slot
// of the order table becomes free).
void FreeColonyTradeOrders(int32_t colony_id);

}  // namespace vantor
