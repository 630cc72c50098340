/*
 * Packs named byte blocks into numbered archive files. BuildArchiveSet sorts the members, checks
 * their names and number, then cuts the sorted list into runs and has EncodeArchive turn each run
 * into a header, a directory and the contents. Errors go to the diagnostics, and an empty result
 * tells the caller that it failed.
 */
#include "mkdata/archive_writer.hpp"

#include <algorithm>
#include <limits>
#include <set>

#include "mkdata/byte_writer.hpp"

namespace vantor::mkdata {

namespace {

constexpr const char* kWhere = "data archive";

// Changes ASCII letters only, whatever the locale. It serves the duplicate check; the archives
// keep the names as given.
std::string UpperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

bool ByName(const Member& a, const Member& b) {
    return a.name < b.name;
}

}  // namespace

std::string ArchiveFileName(int number) {
    return "VTR" + std::to_string(number) + ".WAD";
}

bool IsValidMemberName(std::string_view name) {
    if (name.empty() || name.size() > kMaxMemberName) return false;
    for (const char c : name) {
        // Bytes above 126 fail whether char is signed or not: as signed values they are negative
        // and so below 32.
        if (c < 32 || c > 126 || c == '/' || c == '\\') return false;
    }
    return true;
}

std::vector<uint8_t> EncodeArchive(std::vector<Member> members, Diagnostics& diagnostics) {
    if (members.size() > kMaxArchiveMembers) {
        diagnostics.Error(kWhere, 0,
                          std::to_string(members.size()) + " members, an archive holds at most " +
                              std::to_string(kMaxArchiveMembers));
        return {};
    }
    std::sort(members.begin(), members.end(), ByName);
    // Summed in 64 bits so that the limit check itself does not wrap. Once total fits in 32 bits,
    // so do the sizes and offsets cast below.
    uint64_t directory_size = 0;
    uint64_t total = kArchiveHeaderSize;
    for (const Member& member : members) {
        if (!IsValidMemberName(member.name)) {
            diagnostics.Error(kWhere, 0, "bad member name \"" + member.name + "\"");
            return {};
        }
        directory_size += kArchiveEntryFixedSize + member.name.size();
        total += kArchiveEntryFixedSize + member.name.size() + member.bytes.size();
    }
    // Offsets and lengths are 32-bit.
    if (total > std::numeric_limits<uint32_t>::max()) {
        diagnostics.Error(kWhere, 0, "the archive would reach 4 GiB");
        return {};
    }
    ByteWriter out;
    out.U32(static_cast<uint32_t>(directory_size));
    // The count has one byte, so kMaxArchiveMembers must stay at 255 or less.
    out.U8(static_cast<uint8_t>(members.size()));
    uint32_t offset = static_cast<uint32_t>(kArchiveHeaderSize + directory_size);
    for (const Member& member : members) {
        // Offsets count from the start of the archive, and the contents must follow in directory
        // order. If the first block has 10 bytes, the second offset is 10 higher.
        out.U32(offset);
        out.U32(static_cast<uint32_t>(member.bytes.size()));
        out.Text(member.name);
        out.U8(0);
        offset += static_cast<uint32_t>(member.bytes.size());
    }
    for (const Member& member : members)
        out.Bytes(member.bytes);
    return out.Take();
}

std::vector<ArchiveFile> BuildArchiveSet(std::vector<Member> members, Diagnostics& diagnostics,
                                         int max_files) {
    std::sort(members.begin(), members.end(), ByName);
    // The checks go on after an error, so that one run can report several problems.
    bool ok = true;
    std::set<std::string> seen;
    for (const Member& member : members) {
        if (!IsValidMemberName(member.name)) {
            diagnostics.Error(kWhere, 0,
                              "bad member name \"" + member.name +
                                  "\" (1 to 63 printable ASCII characters, no '/' or '\\')");
            ok = false;
        } else if (!seen.insert(UpperCase(member.name)).second) {
            diagnostics.Error(kWhere, 0,
                              "member \"" + member.name + "\" is there twice (case ignored)");
            ok = false;
        }
    }
    // Rounds up: one member more than a full archive holds needs two. A negative max_files is
    // caught before the cast, which would turn it into a huge number.
    const size_t needed = (members.size() + kMaxArchiveMembers - 1) / kMaxArchiveMembers;
    if (max_files < 0 || needed > static_cast<size_t>(max_files)) {
        diagnostics.Error(kWhere, 0,
                          std::to_string(members.size()) + " members need " +
                              std::to_string(needed) + " archives, at most " +
                              std::to_string(max_files) + " are read");
        ok = false;
    }
    if (!ok) return {};

    std::vector<ArchiveFile> files;
    // Even an empty set gives one (empty) archive, so the output is always
    // "VTR1.WAD".
    size_t next = 0;
    do {
        const size_t count = std::min(kMaxArchiveMembers, members.size() - next);
        std::vector<Member> part(std::make_move_iterator(members.begin() + next),
                                 std::make_move_iterator(members.begin() + next + count));
        next += count;
        ArchiveFile file;
        file.name = ArchiveFileName(static_cast<int>(files.size()) + 1);
        file.bytes = EncodeArchive(std::move(part), diagnostics);
        // One failed archive drops the whole set, including those already built.
        if (file.bytes.empty()) return {};  // reported (a good archive has a header)
        files.push_back(std::move(file));
    } while (next < members.size());
    return files;
}

}  // namespace vantor::mkdata
