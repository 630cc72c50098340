// The trade agreements window and the colony's trade windows.
#pragma once

#include <cstdint>

namespace vantor {

// Opens the trade windows of a colony.
void OpenColonyTradeWindows(int32_t colony_id);

}  // namespace vantor
