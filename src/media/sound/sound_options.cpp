// Placeholder until the sound streams are built: there is nothing to fade.
#include "media/sound/sound_options.hpp"

namespace vantor {

int OnSoundOptionChanged() {
    return 0;
}

}  // namespace vantor
