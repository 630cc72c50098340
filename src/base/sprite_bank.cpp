// Placeholder until the sprite bank is built: the row succeeds and loads nothing.
#include "base/sprite_bank.hpp"

namespace vantor {

int SpritesInit() {
    return 0;
}

int SpritesShutdown() {
    return 0;
}

}  // namespace vantor
