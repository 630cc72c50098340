#include "base/crc.hpp"

#include <array>

#include "base/guard.hpp"
#include "platform/file.hpp"

namespace vantor {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;
constexpr size_t kFilePiece = 4096;

constexpr int kSlices = 8;
using CrcTables = std::array<std::array<uint32_t, 256>, kSlices>;

// Table 0, entry i: the CRC register after feeding the single byte i. Table
// k, entry i: the register after byte i followed by k zero bytes, so eight
// bytes fold in with eight independent lookups.
constexpr CrcTables MakeTables() {
    CrcTables tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ kPolynomial : value >> 1;
        tables[0][i] = value;
    }
    for (int k = 1; k < kSlices; ++k) {
        for (uint32_t i = 0; i < 256; ++i) {
            const uint32_t previous = tables[k - 1][i];
            tables[k][i] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    }
    return tables;
}

constexpr CrcTables kTables = MakeTables();
static_assert(kTables[0][1] == 0x77073096u && kTables[0][255] == 0x2D02EF8Du);

uint32_t LoadLittle32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

// Feeds bytes through the register (which holds the complemented CRC):
// eight at a step, the rest one at a time.
uint32_t Feed(uint32_t reg, const uint8_t* bytes, size_t length) {
    const auto& t = kTables;
    for (; length >= kSlices; length -= kSlices, bytes += kSlices) {
        const uint32_t low = LoadLittle32(bytes) ^ reg;
        const uint32_t high = LoadLittle32(bytes + 4);
        reg = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^
              t[4][low >> 24] ^ t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^
              t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
    }
    for (size_t i = 0; i < length; ++i)
        reg = (reg >> 8) ^ t[0][(reg ^ bytes[i]) & 0xFF];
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
