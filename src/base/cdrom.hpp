// Finds the data directory of a mounted game disc.
#pragma once

namespace vantor {

// The start-up row.
int CdRomInit();
int CdRomShutdown();

}  // namespace vantor
