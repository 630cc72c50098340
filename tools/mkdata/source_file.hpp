// Reading source files of the data directory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mkdata/diagnostics.hpp"

namespace vantor::mkdata {

// The whole file, or a diagnostic and nothing.
std::optional<std::string> ReadSourceFile(const std::filesystem::path& path,
                                          Diagnostics& diagnostics);

// The regular files directly in dir whose names end with extension, sorted
// by name (empty when dir does not exist).
std::vector<std::filesystem::path> ListSourceFiles(const std::filesystem::path& dir,
                                                   const std::string& extension);

}  // namespace vantor::mkdata
