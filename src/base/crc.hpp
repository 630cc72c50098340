// CRC-32: the standard reflected form with polynomial 0xEDB88320.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vantor {

// Continues a CRC over length bytes; Crc32(0, data, n) is the standard CRC-32
// of the data, and feeding pieces one after another gives the same result.
uint32_t Crc32(uint32_t crc, const void* data, size_t length);

// The standard CRC-32 of a whole file, read in pieces of at most 4,096 bytes;
// 0 for a file that cannot be opened, and 0 with an anomaly on a short read.
uint32_t FileCrc32(const char* name);

}  // namespace vantor
