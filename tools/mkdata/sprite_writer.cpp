/*
 * Encodes a sprite set in memory into a bank of records and two index files that point by offset.
 * Each image row is packed into runs, the rows go behind a table of row offsets, and the finished
 * record is appended to the bank. The bank's size just before each append becomes that sprite's
 * entry in the group index, so records and entries have to be produced in the same order. Errors
 * are collected in the diagnostics while encoding goes on, and one shared flag decides at the end
 * whether the files are handed out.
 */
#include "mkdata/sprite_writer.hpp"

#include "mkdata/byte_writer.hpp"

namespace vantor::mkdata {

namespace {

// Overwrites four bytes in place, low byte first, and does not grow the vector, so at + 3 must
// already lie inside it.
void PutU32At(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The runs of one row: skips for transparent pixels, literals for the rest.
void PackSpriteRow(const IndexedImage& image, int y, std::vector<uint8_t>& out) {
    int x = 0;
    const int width = image.Width();
    while (x < width) {
        int run = 0;
        if (image.At(x, y) == 0) {
            // The pixel at x already meets the condition, so run ends at 1 or more and the outer
            // loop advances. The cap of 127 keeps bit 7 free: 300 transparent pixels become skips
            // of 127, 127 and 46.
            while (x + run < width && run < 127 && image.At(x + run, y) == 0)
                ++run;
            out.push_back(static_cast<uint8_t>(run));
        } else {
            while (x + run < width && run < 127 && image.At(x + run, y) != 0)
                ++run;
            out.push_back(static_cast<uint8_t>(0x80 | run));
            for (int i = 0; i < run; ++i)
                out.push_back(image.At(x + i, y));
        }
        x += run;
    }
}

}  // namespace

std::vector<uint8_t> EncodeSpriteRecord(const Sprite& sprite) {
    const IndexedImage& image = sprite.image;
    // Reserves the row offset table up front, so offsets count from the start of the table: with
    // two rows the first row starts at 8.
    std::vector<uint8_t> data(static_cast<size_t>(image.Height()) * 4, 0);
    for (int y = 0; y < image.Height(); ++y) {
        // Must come before the row is packed, as the current size is where the row will begin. If
        // row 0 packs to 4 bytes after an 8-byte table, row 1 gets offset 12.
        PutU32At(data, static_cast<size_t>(y) * 4, static_cast<uint32_t>(data.size()));
        PackSpriteRow(image, y, data);
    }
    ByteWriter out;
    out.U16(static_cast<uint16_t>(image.Width()));
    out.U16(static_cast<uint16_t>(image.Height()));
    // Going through int16_t keeps the two's complement bits, so -2 is stored as FE FF.
    out.U16(static_cast<uint16_t>(static_cast<int16_t>(sprite.hot_x)));
    out.U16(static_cast<uint16_t>(static_cast<int16_t>(sprite.hot_y)));
    out.U16(0);
    out.U16(2);
    out.U32(static_cast<uint32_t>(data.size()));
    out.Bytes(data);
    return out.Take();
}

std::vector<uint8_t> EncodeBankHeader() {
    ByteWriter out;
    out.U16(0);
    out.U16(1);  // one colour set: every palette index at 8 bits
    out.U16(0);
    out.U8(8);
    for (int i = 0; i < 32; ++i)
        out.U8(0xFF);
    out.U16(0);
    out.U16(0);  // no remap table
    out.U16(0);
    out.U16(0);
    out.U16(0);
    out.U16(0);
    out.U16(kBankEndMark);
    return out.Take();
}

std::optional<std::vector<Member>> EncodeSpriteSet(const SpriteSet& set, Diagnostics& diagnostics) {
    bool ok = true;
    std::vector<uint8_t> bank = EncodeBankHeader();
    ByteWriter groups;
    // The leading zero, one entry per group and the end entry make 174 entries, so the first table
    // starts at 174 * 4 = 696.
    const uint32_t tables_start = (kSpriteGroups + 2) * 4;
    std::vector<uint8_t> tables;
    groups.U32(0);
    for (int g = 0; g < kSpriteGroups; ++g) {
        // An empty group adds nothing to tables, so its entry equals the next one.
        groups.U32(tables_start + static_cast<uint32_t>(tables.size()));
        for (size_t i = 0; i < set.groups[g].size(); ++i) {
            const Sprite& sprite = set.groups[g][i];
            const std::string where =
                "sprite " + std::to_string(g + 1) + ":" + std::to_string(i + 1);
            if (sprite.image.Width() < 1 || sprite.image.Height() < 1 ||
                sprite.image.Width() > 65535 || sprite.image.Height() > 65535 ||
                sprite.hot_x < -32768 || sprite.hot_x > 32767 || sprite.hot_y < -32768 ||
                sprite.hot_y > 32767) {
                diagnostics.Error(where, 0, "size or hot spot does not fit the record");
                ok = false;
                // Skipping the sprite shifts later offsets, which does no harm because ok is now
                // false and the output is dropped; going on lets later errors be reported too.
                continue;
            }
            // The index holds 32-bit offsets, so a record has to start at 0xFFFFFFFF or below.
            if (bank.size() > 0xFFFFFFFFu) {
                diagnostics.Error(where, 0, "lies beyond 4 GB in the bank");
                return std::nullopt;
            }
            const auto offset = static_cast<uint32_t>(bank.size());
            for (int k = 0; k < 4; ++k)
                tables.push_back(static_cast<uint8_t>(offset >> (8 * k)));
            const std::vector<uint8_t> record = EncodeSpriteRecord(sprite);
            bank.insert(bank.end(), record.begin(), record.end());
        }
    }
    groups.U32(tables_start + static_cast<uint32_t>(tables.size()));
    groups.Bytes(tables);

    ByteWriter sequences;
    const uint32_t table_offset = 4;
    sequences.U32(table_offset);
    std::vector<uint8_t> bodies;
    // Bodies follow the 4-byte offset and 611 entries: 4 + 611 * 4 = 2448.
    const uint32_t bodies_start = table_offset + (kSequences + 1) * 4;
    sequences.U32(0);
    for (int s = 0; s < kSequences; ++s) {
        sequences.U32(bodies_start + static_cast<uint32_t>(bodies.size()));
        const Sequence& sequence = set.sequences[s];
        const std::string where = "sequence " + std::to_string(s + 1);
        // The frame count is a single byte in the header, as is the element count of a frame
        // below.
        if (sequence.size() > 255) {
            diagnostics.Error(where, 0, "has more than 255 frames");
            ok = false;
            continue;
        }
        std::vector<uint8_t> header(12, 0);
        header[10] = static_cast<uint8_t>(sequence.size());
        bodies.insert(bodies.end(), header.begin(), header.end());
        for (const SequenceFrame& frame : sequence) {
            if (frame.size() > 255) {
                diagnostics.Error(where, 0, "has a frame of more than 255 elements");
                ok = false;
                break;
            }
            ByteWriter out;
            out.U8(static_cast<uint8_t>(frame.size()));
            for (const SequenceElement& element : frame) {
                out.U32(element.sprite);
                out.U16(static_cast<uint16_t>(element.x));
                out.U16(static_cast<uint16_t>(element.y));
            }
            const std::vector<uint8_t> bytes = out.Take();
            bodies.insert(bodies.end(), bytes.begin(), bytes.end());
        }
    }
    sequences.Bytes(bodies);
    // Checked only after both loops, so one call reports sprite and sequence errors together.
    if (!ok) return std::nullopt;
    return std::vector<Member>{
        {"V6.DS", std::move(bank)}, {"GROUP.IFO", groups.Take()}, {"SEQ.IFO", sequences.Take()}};
}

}  // namespace vantor::mkdata
