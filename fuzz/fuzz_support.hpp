// The game-data object of a fuzz target: made once, in a fresh temporary
// directory (named for the target and the process) that holds the data
// set's type files and becomes the working directory, so targets that write
// files write them there. The directory is removed when the run ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace vantor
