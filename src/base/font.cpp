// Placeholder until fonts are built: the row succeeds and loads nothing.
#include "base/font.hpp"

namespace vantor {

int FontInit() {
    return 0;
}

int FontShutdown() {
    return 0;
}

}  // namespace vantor
