// Format texts come from data files: any format, with any arguments and
// variables, must format into the bounded buffer without overrunning it or
// reading past the arguments.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/format.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string format(reinterpret_cast<const char*>(data), size);
    const vantor::FormatArg args[] = {int32_t{-7}, "text", uint32_t{0xFFFFFFFFu}, nullptr,
                                      int32_t{INT32_MIN}};
    char out[256];
    for (const size_t out_size : {sizeof out, size_t{1}, size_t{0}, size_t{17}}) {
        vantor::SetFormatVarText("player", "Anna");
        vantor::SetFormatVarNumber("gold", 150);
        vantor::SetFormatVarText("none", nullptr);
        const int n = vantor::FormatTextArgs(out, out_size, format.c_str(), args);
        if (n < 0 || (out_size != 0 && static_cast<size_t>(n) >= out_size)) __builtin_trap();
        if (out_size != 0 && std::strlen(out) != static_cast<size_t>(n)) __builtin_trap();
    }
    // Fewer arguments than placeholders.
    vantor::FormatTextArgs(out, sizeof out, format.c_str(), {});
    vantor::ClearFormatVars();
    return 0;
}
