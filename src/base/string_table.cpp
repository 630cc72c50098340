// Placeholder until the string tables are built: the row succeeds and loads nothing.
#include "base/string_table.hpp"

namespace vantor {

int StringsInit() {
    return 0;
}

int StringsShutdown() {
    return 0;
}

}  // namespace vantor
