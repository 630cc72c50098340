// The configuration file is outside input: any bytes must parse without
// overrunning the text, and leave every option readable.
#include <cstddef>
#include <cstdint>

#include "base/options.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vantor::ResetOptions();
    vantor::ParseConfigText(reinterpret_cast<const char*>(data), size);
    for (int index = 0; index < vantor::kOptionCount; ++index)
        vantor::GetOption(index);
    const int language = vantor::GetLanguage();
    if (language < 0 || language > 2) __builtin_trap();
    return 0;
}
