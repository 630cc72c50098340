// The network message layer.
#pragma once

namespace vantor {

// The start-up row.
int NetworkInit();
int NetworkShutdown();

}  // namespace vantor
