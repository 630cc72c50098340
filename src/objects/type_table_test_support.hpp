// The type-table files the game data needs in a test's working directory.
// Header-only, for the unit tests.
#pragma once

#include <filesystem>
#include <fstream>

#include "objects/type_tables.hpp"
#include "platform/test_directory_support.hpp"

namespace vantor {

// The data set's type tables in the source tree.
inline std::filesystem::path DataTablesDirectory() {
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data" /
           "tables";
}

// Copies the data set's six type-table files into the directory.
inline void CopyTypeTables(const std::filesystem::path& directory) {
    for (const char* name : kTypeTableFiles) {
        std::filesystem::copy_file(DataTablesDirectory() / name, directory / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

// Writes the six type-table files empty into the directory (the tests then
// fill the rows themselves).
inline void WriteEmptyTypeTables(const std::filesystem::path& directory) {
    for (const char* name : kTypeTableFiles) {
        std::ofstream(directory / name, std::ios::binary | std::ios::trunc).flush();
    }
}

}  // namespace vantor
