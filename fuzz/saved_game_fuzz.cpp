// Saved games come from disk and from other machines: ReadV6 must take any
// bytes. The input is what the file holds before scrambling; it is written
// through the scrambling writer and read back through the file layer.
#include <cstddef>
#include <cstdint>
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
    static vantor::GameData* game = vantor::MakeFuzzGameData("saved_game_fuzz");
    return game;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vantor::GameData* game = Game();
    if (game == nullptr || size > (1u << 24)) return 0;
    const int out = vantor::FileOpen("input.GV6", vantor::kFileWrite | vantor::kFileScrambled);
    if (out < 0) return 0;
    vantor::FileWrite(out, data, static_cast<int32_t>(size));
    vantor::FileClose(out);
    const int in = vantor::FileOpen("input.GV6", vantor::kFileRead | vantor::kFileScrambled);
    if (in < 0) return 0;
    vantor::ReadV6(in);
    vantor::FileClose(in);
    game->DestroyAllThings();
    vantor::ClearCommandQueue();
    return 0;
}
