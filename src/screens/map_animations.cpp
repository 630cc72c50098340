#include "screens/map_animations.hpp"

#include "base/options.hpp"
#include "base/redraw.hpp"
#include "gameflow/screen_states.hpp"

namespace vantor {

// Placeholder until the map screen is built: with no map screen there are no
// animations to load, so nothing is refused.
int AreAnimationsLoaded() {
    return 1;
}

int FilterMapOption(int index, int value) {
    if (index == kOptAnimations && GetScreenState() == kMapScreenState &&
        AreAnimationsLoaded() == 0) {
        return 0;
    }
    return value;
}

}  // namespace vantor
