// Placeholder until the disc search is built: no disc is found, so the
// optional row fails and the walk goes on.
#include "base/cdrom.hpp"

namespace vantor {

int CdRomInit() {
    return 1;
}

int CdRomShutdown() {
    return 0;
}

}  // namespace vantor
