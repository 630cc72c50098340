// Display objects, redrawn each frame.
#pragma once

namespace vantor {

// The start-up row.
int ObjectsInit();
int ObjectsShutdown();

}  // namespace vantor
