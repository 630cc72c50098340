// Placeholder until the sound streams are built: nothing plays.
#include "screens/map_sound.hpp"

namespace vantor {

void PlayMusicTrack(int) {}

}  // namespace vantor
