// Placeholder until the map screen is built: with no map screen there are no
// animations to load, so nothing is refused.
#include "screens/map_animations.hpp"

namespace vantor {

int AreAnimationsLoaded() {
    return 1;
}

}  // namespace vantor
