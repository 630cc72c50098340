// Fonts and text drawing.
#pragma once

namespace vantor {

// The start-up row.
int FontInit();
int FontShutdown();

}  // namespace vantor
