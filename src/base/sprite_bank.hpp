// The sprite bank.
#pragma once

namespace vantor {

// The start-up row.
int SpritesInit();
int SpritesShutdown();

}  // namespace vantor
