// Placeholder until the configuration file is read: the row reports failure, as a
// first run without a configuration file does, and the walk goes on.
#include "base/options.hpp"

namespace vantor {

int OptionsInit() {
    return 1;
}

int OptionsShutdown() {
    return 0;
}

}  // namespace vantor
