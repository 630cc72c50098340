// Turn files come from other machines: ReadTurnFile must take any bytes and
// let only validated command blocks into the buffer. The input is what the
// file holds before scrambling; its length's lowest bit picks the mode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "base/buffered_file.hpp"
#include "fuzz_support.hpp"
#include "objects/command_queue.hpp"
#include "objects/game_data.hpp"
#include "session/game_files.hpp"

namespace {

vantor::GameData* Game() {
    static vantor::GameData* game = vantor::MakeFuzzGameData("turn_file_fuzz");
    return game;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (Game() == nullptr || size > (1u << 24)) return 0;
    const int out = vantor::FileOpen("00000001.TV6", vantor::kFileWrite | vantor::kFileScrambled);
    if (out < 0) return 0;
    vantor::FileWrite(out, data, static_cast<int32_t>(size));
    vantor::FileClose(out);
    vantor::ClearCommandQueue();
    const int result = vantor::ReadTurnFile(1, static_cast<int>(size & 1));
    if (result < 0 || result > 2) std::abort();
    vantor::CheckCommandBuffer();
    return 0;
}
