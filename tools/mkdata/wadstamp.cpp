/*
 * Makes the stamp member by running one CRC over all the other members and printing it into a line
 * of text. The CRC is carried from call to call, so names, lengths and contents count as a single
 * stream.
 */
#include "mkdata/wadstamp.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "mkdata/byte_writer.hpp"

namespace vantor::mkdata {

namespace {

std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    // Entry i is the effect of eight single-bit steps on byte i, which lets Crc32 take whole
    // bytes.
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

}  // namespace

uint32_t Crc32(uint32_t crc, std::span<const uint8_t> bytes) {
    static const std::array<uint32_t, 256> table = MakeCrcTable();
    // Inverting on entry undoes the inversion on return, so a result can be passed on as the next
    // start; begin with 0.
    crc = ~crc;
    for (const uint8_t b : bytes)
        crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t ContentsChecksum(std::vector<const Member*> members) {
    // Sorts the function's own list, so the caller's order neither matters nor changes.
    std::sort(members.begin(), members.end(),
              [](const Member* a, const Member* b) { return a->name < b->name; });
    uint32_t crc = 0;
    for (const Member* member : members) {
        ByteWriter head;
        head.Text(member->name);
        head.U8(0);
        head.U32(static_cast<uint32_t>(member->bytes.size()));
        const std::vector<uint8_t> bytes = head.Take();
        crc = Crc32(crc, bytes);
        crc = Crc32(crc, member->bytes);
    }
    return crc;
}

Member MakeWadStamp(const std::vector<Member>& members) {
    std::vector<const Member*> list;
    for (const Member& member : members)
        list.push_back(&member);
    char text[64];
    std::snprintf(text, sizeof text, "Vantor data set %d (contents %08X)\r\n", kDataSetVersion,
                  static_cast<unsigned>(ContentsChecksum(std::move(list))));
    Member stamp;
    stamp.name = kStampName;
    const std::string_view view(text);
    // The view ends before the terminating zero, which is not stored.
    stamp.bytes.assign(view.begin(), view.end());
    return stamp;
}

}  // namespace vantor::mkdata
