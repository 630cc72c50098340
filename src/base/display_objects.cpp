// Placeholder until display objects are built: the row succeeds and allocates nothing.
#include "base/display_objects.hpp"

namespace vantor {

int ObjectsInit() {
    return 0;
}

int ObjectsShutdown() {
    return 0;
}

}  // namespace vantor
