// The game-data object of a fuzz target: made once, in a fresh temporary
// directory (named for the target and the process) that holds the data
// set's type files and becomes the working directory, so targets that write
// files write them there. The directory is removed when the run ends.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "objects/command_queue.hpp"
#include "objects/game_data.hpp"
#include "objects/type_tables.hpp"

namespace vantor {

inline GameData* MakeFuzzGameData(const char* target) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() /
                         (std::string("vantor_") + target + "_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    static std::string made;
    made = dir.string();
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(made, ignored);
    });
    const fs::path tables = fs::path(__FILE__).parent_path().parent_path() / "data" / "tables";
    for (const char* name : kTypeTableFiles)
        fs::copy_file(tables / name, dir / name, fs::copy_options::overwrite_existing);
    fs::current_path(dir);
    return CreateGameData();
}

// Every record of the command buffer walks inside its used part, each of a
// player below players; anything else aborts.
inline void CheckCommandBuffer(int players = 128) {
    const uint8_t* buffer = GetCommandBuffer();
    const uint32_t used = GetCommandBytesUsed();
    if (used >= kCommandBufferSize) std::abort();
    uint32_t covered = 0;
    for (const uint8_t* c = used > 0 ? buffer : nullptr; c != nullptr; c = NextCommand(c)) {
        const int size = GetCommandSize(c);
        if (size <= 0 || static_cast<uint32_t>(c - buffer) != covered) std::abort();
        if (GetCommandPlayer(c) < 0 || GetCommandPlayer(c) >= players) std::abort();
        covered += static_cast<uint32_t>(size);
    }
    if (covered != used) std::abort();
}

}  // namespace vantor
