// Reading the game's files in the process tests: whole files, their chunks
// (unscrambled when stored scrambled), and the one file of an extension in a
// directory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/buffered_file.hpp"
#include "base/bytes.hpp"

namespace vantor::test {

struct Chunk {
    std::string tag;
    std::vector<uint8_t> data;
    bool operator==(const Chunk&) const = default;
};

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The chunks of a game file, unscrambled when the file is stored scrambled.
// Empty when the file does not end with its DONE chunk.
inline std::vector<Chunk> ReadChunks(std::vector<uint8_t> bytes) {
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "V6  ", 4) != 0 &&
        std::memcmp(bytes.data(), "GAM ", 4) != 0) {
        UnscrambleBuffer(bytes.data(), bytes.size(), kScrambleStart);
    }
    std::vector<Chunk> chunks;
    size_t at = 0;
    while (at + 8 <= bytes.size()) {
        const uint32_t length = LoadU32(bytes.data() + at + 4);
        if (length > bytes.size() - at - 8) break;
        Chunk chunk{std::string(reinterpret_cast<const char*>(bytes.data() + at), 4), {}};
        chunk.data.assign(bytes.begin() + static_cast<ptrdiff_t>(at + 8),
                          bytes.begin() + static_cast<ptrdiff_t>(at + 8 + length));
        at += 8 + length;
        chunks.push_back(chunk);
        if (chunks.back().tag == "DONE") return at == bytes.size() ? chunks : std::vector<Chunk>{};
    }
    return {};
}

// The chunks without what a game of this machine may write differently in
// another run: the saved game's filler (its length comes from the side
// generator, which need not agree between runs) and, in the turn file's
// set-up record, the saved game's checksum that follows from it.
inline std::vector<Chunk> ChunksWithoutFiller(const std::filesystem::path& path) {
    constexpr size_t kStateCrcOffset = 43;
    std::vector<Chunk> chunks = ReadChunks(ReadBytes(path));
    std::erase_if(chunks, [](const Chunk& chunk) { return chunk.tag == "vulm"; });
    for (Chunk& chunk : chunks) {
        if (chunk.tag == "TGAM" && chunk.data.size() >= kStateCrcOffset + 4)
            std::fill_n(chunk.data.begin() + kStateCrcOffset, 4, uint8_t{0});
    }
    return chunks;
}

// The one file of the extension in the directory.
inline std::filesystem::path GameFile(const std::filesystem::path& dir,
                                      const std::string& extension) {
    std::filesystem::path found;
    int count = 0;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() == extension) {
            found = entry.path();
            ++count;
        }
    }
    EXPECT_EQ(count, 1) << extension << " files in " << dir;
    return found;
}

}  // namespace vantor::test
