// Placeholder until the sound streams are built: there are none.
#include "media/sound/sound_streams.hpp"

namespace vantor {

int ServiceSoundStreams() {
    return 0;
}

int FadeOutAllStreams() {
    return 0;
}

}  // namespace vantor
