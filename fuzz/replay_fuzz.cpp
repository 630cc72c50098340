// A replay file is outside input: its reader must take any text, refusing a
// bad line with a message that names it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gameflow/replay.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (!vantor::LoadReplayText(text, &error) && error.rfind("replay line ", 0) != 0) std::abort();
    vantor::StopReplay();
    return 0;
}
