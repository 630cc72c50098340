// How the sound streams follow the Sound option.
#pragma once

namespace vantor {

// Called whenever the Sound option is set: fades every stream out when sound
// is no longer enabled for the current screen.
int OnSoundOptionChanged();

}  // namespace vantor
