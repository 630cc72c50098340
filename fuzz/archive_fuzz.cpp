// Data archives come from disk: any directory bytes must parse within their
// bounds, and any archive the library accepts must open, read and seek its
// members without reading outside them.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "base/data_library.hpp"
#include "base/data_stream.hpp"
#include "base/startup.hpp"

namespace {

namespace fs = std::filesystem;

// A directory of its own, entered once; the library's line goes nowhere.
void EnterWorkDirectory() {
    static bool entered = false;
    if (entered) return;
    entered = true;
    static std::string pattern =
        (fs::temp_directory_path() / "vantor_archive_fuzz_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    fs::current_path(pattern);
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(pattern, ignored);
    });
    setenv("V6DATA", pattern.c_str(), 1);
    vantor::ProgramPath = "/nonexistent-vantor-fuzz/vantor";
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}

uint32_t U32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto fold = [](char c) {
                   return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return fold(x) == fold(y);
           });
}

// Opens every member by name and checks what it reads against the archive's
// own bytes.
void ReadMembers(const uint8_t* data, size_t size,
                 const std::vector<vantor::ArchiveEntry>& entries) {
    for (size_t i = 0; i < entries.size(); ++i) {
        const vantor::ArchiveEntry& entry = entries[i];
        // Names that reach outside the directory, or the archive itself, are
        // not members to compare.
        if (entry.name.empty() || entry.name.find('/') != std::string::npos ||
            SameIgnoringCase(entry.name, "VTR1.wad"))
            continue;
        bool first = true;
        for (size_t j = 0; j < i && first; ++j)
            first = !SameIgnoringCase(entries[j].name, entry.name);
        const int handle = vantor::TWFOpen(entry.name.c_str(), "rb", 1);
        if (handle == 0) continue;
        if (first && entry.name != "." && entry.name != "..") {
            if (vantor::HandleLength(handle) != static_cast<int32_t>(entry.length)) std::abort();
            std::vector<uint8_t> bytes(entry.length);
            if (!bytes.empty() &&
                vantor::HandleRead(bytes.data(), static_cast<int32_t>(bytes.size()), handle,
                                   nullptr) != static_cast<int32_t>(bytes.size()))
                std::abort();
            if (!std::equal(bytes.begin(), bytes.end(), data + entry.offset)) std::abort();
        }
        // Seeks anywhere, reads of any size: never more than the member holds.
        uint8_t chunk[64];
        const int32_t seeks[] = {0,
                                 -1,
                                 static_cast<int32_t>(entry.length) - 3,
                                 static_cast<int32_t>(entry.length) + 1,
                                 INT32_MAX,
                                 INT32_MIN};
        for (const int32_t at : seeks) {
            vantor::HandleSeek(handle, at, 0);
            const int32_t got = vantor::HandleRead(chunk, sizeof chunk, handle, nullptr);
            if (got < 0 || got > static_cast<int32_t>(sizeof chunk)) std::abort();
            vantor::HandleSeek(handle, at, 1);
            vantor::HandleSeek(handle, at, 2);
            vantor::HandleRead(chunk, 7, handle, nullptr);
        }
        vantor::HandleClose(handle);

        vantor::DataStream* stream = vantor::OpenStream(entry.name.c_str(), "rb", 16, 1);
        if (stream == nullptr) continue;
        char line[40];
        for (int n = 0; n < 8 && !vantor::StreamAtEnd(stream); ++n)
            vantor::ReadLine(stream, line, static_cast<int>(sizeof line) - 1);
        vantor::SeekStream(stream, size > 0 ? data[0] : 0, 2);
        vantor::ReadStream(stream, chunk, sizeof chunk, nullptr);
        vantor::SeekStream(stream, -5, 0);
        vantor::GetChar(stream);
        vantor::CloseStream(stream);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EnterWorkDirectory();
    // The bytes as a directory by themselves.
    const int count = size > 0 ? data[0] : 0;
    vantor::ParseArchiveDirectory(std::span<const uint8_t>(data, size), count, size / 2);

    // The bytes as a whole archive. A header or directory cut short ends the
    // program by design; those are left out here.
    if (size < 5 || U32(data) > size - 5) return 0;
    {
        std::ofstream out("VTR1.wad", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::vector<vantor::ArchiveEntry> entries =
        vantor::ParseArchiveDirectory(std::span<const uint8_t>(data + 5, U32(data)), data[4], size);
    if (vantor::DataLibraryInit() == 0) ReadMembers(data, size, entries);
    vantor::DataLibraryShutdown();
    return 0;
}
