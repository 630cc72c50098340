// The configuration file "vantor.cfg" and the game's options.
#pragma once

namespace vantor {

// The start-up row.
int OptionsInit();
int OptionsShutdown();

}  // namespace vantor
