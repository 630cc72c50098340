// The keep-alive of long operations.
#pragma once

namespace vantor {

// Keeps the pointer, the network and the sound streams going during long
// operations; label names the operation.
int Heartbeat(const char* label);

}  // namespace vantor
