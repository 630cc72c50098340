// Writes the data archives "VTR1.WAD", "VTR2.WAD", ... (little-endian):
//   u32 directory size d, u8 entry count,
//   d bytes of directory: per entry u32 offset (from the start of the file),
//   u32 length, the name and a zero byte,
//   then the members' bytes one after another in directory order.
// Entries are sorted by name (byte order). An archive holds at most 255
// members; a larger set is spread over several archives in name order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mkdata/diagnostics.hpp"
#include "mkdata/member.hpp"

namespace vantor::mkdata {

constexpr size_t kArchiveHeaderSize = 5;
constexpr size_t kArchiveEntryFixedSize = 9;  // offset, length, the name's zero byte
constexpr size_t kMaxArchiveMembers = 255;
constexpr int kMaxArchiveFiles = 8;  // the game's data library holds eight
constexpr size_t kMaxMemberName = 63;

struct ArchiveFile {
    std::string name;  // "VTR1.WAD"
    std::vector<uint8_t> bytes;
};

// "VTR<number>.WAD".
std::string ArchiveFileName(int number);

// 1 to 63 printable ASCII characters (32 .. 126), neither '/' nor a backslash.
bool IsValidMemberName(std::string_view name);

// One archive of at most 255 members with valid names (sorted here). Adds a
// diagnostic and returns an empty vector when the members do not fit.
std::vector<uint8_t> EncodeArchive(std::vector<Member> members, Diagnostics& diagnostics);

// The whole member set as archives "VTR1.WAD" .. at most max_files of them.
// Names must be valid and distinct without regard to case (the game finds
// members that way). On any fault: diagnostics and an empty result.
std::vector<ArchiveFile> BuildArchiveSet(std::vector<Member> members, Diagnostics& diagnostics,
                                         int max_files = kMaxArchiveFiles);

}  // namespace vantor::mkdata
