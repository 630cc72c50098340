/*
 * Reads whole files into strings, reporting failures through Diagnostics, and lists one
 * directory's files by extension in a repeatable order.
 */
#include "mkdata/source_file.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace vantor::mkdata {

std::optional<std::string> ReadSourceFile(const std::filesystem::path& path,
                                          Diagnostics& diagnostics) {
    // Binary mode keeps line endings exactly as stored.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        diagnostics.Error(path.string(), 0, "cannot be read");
        return std::nullopt;
    }
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        diagnostics.Error(path.string(), 0, "read error");
        return std::nullopt;
    }
    return content;
}

std::vector<std::filesystem::path> ListSourceFiles(const std::filesystem::path& dir,
                                                   const std::string& extension) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // The error_code overloads report failure without throwing, so a missing directory yields an
    // empty list.
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
         it.increment(error)) {
        // The extension includes its dot, as in ".txt".
        if (it->is_regular_file(error) && it->path().extension() == extension) {
            files.push_back(it->path());
        }
    }
    // Directory iteration has no defined order.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace vantor::mkdata
