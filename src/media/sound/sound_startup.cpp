// Placeholder until the sound engine is built: no driver runs, so the optional
// row fails and the game clock stays on BIOS ticks.
#include "media/sound/sound_startup.hpp"

namespace vantor {

int SoundInit() {
    return 1;
}

int SoundShutdown() {
    return 0;
}

}  // namespace vantor
