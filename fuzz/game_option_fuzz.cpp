// Command-line arguments are outside input to the option parser.
#include <cstddef>
#include <cstdint>
#include <string>

#include "gameflow/screen_states.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string argument(reinterpret_cast<const char*>(data), size);
    vantor::ParseGameOption(argument.c_str());
    vantor::ResetGameOptions();
    return 0;
}
