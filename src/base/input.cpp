// Placeholder until input is built: the row succeeds with no mouse attached.
#include "base/input.hpp"

namespace vantor {

int MouseInit() {
    return 0;
}

int MouseShutdown() {
    return 0;
}

void ResetMouse() {}

}  // namespace vantor
