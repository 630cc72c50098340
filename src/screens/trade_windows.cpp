// Placeholder until the trade windows are built: no window opens.
#include "screens/trade_windows.hpp"

namespace vantor {

void OpenColonyTradeWindows(int32_t) {}

}  // namespace vantor
