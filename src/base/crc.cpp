#include "base/crc.hpp"

#include <array>

#include "base/guard.hpp"
#include "platform/file.hpp"

namespace vantor {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;
constexpr size_t kFilePiece = 4096;

// Entry i is the CRC register after feeding the single byte i.
constexpr std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ kPolynomial : value >> 1;
        table[i] = value;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();
static_assert(kTable[1] == 0x77073096u && kTable[255] == 0x2D02EF8Du);

// Feeds bytes through the register (which holds the complemented CRC).
uint32_t Feed(uint32_t reg, const uint8_t* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i)
        reg = (reg >> 8) ^ kTable[(reg ^ bytes[i]) & 0xFF];
    return reg;
}

}  // namespace

uint32_t Crc32(uint32_t crc, const void* data, size_t length) {
    if (length == 0) return crc;
    return ~Feed(~crc, static_cast<const uint8_t*>(data), length);
}

uint32_t FileCrc32(const char* name) {
    const platform::FileHandle file = name ? platform::OpenForRead(name) : platform::kNoFile;
    // A file that does not open counts as empty: the CRC of no bytes is 0.
    if (file == platform::kNoFile) return 0;
    const int64_t length = platform::FileLength(file);
    if (length < 0) {
        CountAnomaly();
        platform::CloseFile(file);
        return 0;
    }
    uint8_t piece[kFilePiece];
    uint32_t reg = 0xFFFFFFFFu;
    uint64_t remaining = static_cast<uint64_t>(length);
    while (remaining > 0) {
        const size_t want = remaining < kFilePiece ? static_cast<size_t>(remaining) : kFilePiece;
        const int64_t got = platform::ReadFile(file, piece, want);
        if (got != static_cast<int64_t>(want)) {
            CountAnomaly();
            platform::CloseFile(file);
            return 0;
        }
        reg = Feed(reg, piece, want);
        remaining -= want;
    }
    platform::CloseFile(file);
    return ~reg;
}

}  // namespace vantor
