// The data library: finds the game's data files, loose or inside the data
// archives, in the current directory, the data directory and on the disc.
#pragma once

namespace vantor {

// The data directory: V6DATA, or the program's own directory; ends in '/'.
const char* GetDataPath();

// The start-up row; fails with "Data files not found\n" when no data archive
// is found.
int DataLibraryInit();
int DataLibraryShutdown();

}  // namespace vantor
