// "WADSTAMP": one text line naming the data set, its version and a checksum
// of every other member, e.g. "Vantor data set 1 (contents 1A2B3C4D)\r\n".
// The game derives the version word peers compare from its first 200
// bytes, so machines whose data differ in any member do not agree.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "mkdata/member.hpp"

namespace vantor::mkdata {

constexpr const char* kStampName = "WADSTAMP";
// Raised when the layout of the data set changes.
constexpr int kDataSetVersion = 1;

// CRC-32 (polynomial 0xEDB88320, as zlib), continued from crc.
uint32_t Crc32(uint32_t crc, std::span<const uint8_t> bytes);

// The checksum over the members in name order: per member its name, a zero
// byte, its length (u32, little-endian) and its bytes.
uint32_t ContentsChecksum(std::vector<const Member*> members);

// The stamp for a data set of these members (the stamp itself not among
// them).
Member MakeWadStamp(const std::vector<Member>& members);

}  // namespace vantor::mkdata
