// The localised string tables.
#pragma once

namespace vantor {

// The start-up row.
int StringsInit();
int StringsShutdown();

}  // namespace vantor
