// Format texts come from data files: any format, with any arguments, must
// format into the bounded buffer without overrunning it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/format.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string format(reinterpret_cast<const char*>(data), size);
    char out[256];
    const vantor::FormatArg args[] = {int32_t{-7}, "text", uint32_t{0xFFFFFFFFu}, nullptr};
    vantor::FormatTextArgs(out, sizeof out, format.c_str(), args);
    vantor::FormatTextArgs(out, 1, format.c_str(), args);
    return 0;
}
