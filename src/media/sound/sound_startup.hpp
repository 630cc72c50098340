// Sound start-up: the sound driver and its 100 Hz timer.
#pragma once

namespace vantor {

// The start-up row.
int SoundInit();
int SoundShutdown();

}  // namespace vantor
