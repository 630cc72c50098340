// The sprite bank "V6.DS" and its indexes "GROUP.IFO" and "SEQ.IFO", all
// little-endian.
//
// V6.DS: a 53-byte header, then the sprite records.
//   u16 0, u16 1 (colour sets), one set: u16 0, u8 8 (bits per pixel),
//       32 bytes 0xFF (every palette index);
//   u16 0, u16 0 (remap tables);
//   u16 0, u16 0;  u16 0, u16 0;  u16 6842 (end mark).
// A record: u16 width, u16 height, s16 hot x, s16 hot y, u16 reserved 0,
//   u16 format 2, u32 data length, then the data: height u32 row offsets
//   from the start of the data, then the rows. A row is control bytes: with
//   bit 7 set, (control & 0x7F) pixel bytes follow (never 0); with bit 7
//   clear, control transparent pixels are skipped (1 .. 127). The runs of a
//   row add up to width; a transparent row is all skips.
// GROUP.IFO: 174 u32 (entry 0 is 0; entry g = 1 .. 172 is the file offset of
//   group g's table, entry 173 the end of the last table), then the tables:
//   per sprite of the group, in index order, the u32 offset of its record in
//   V6.DS. A group's records lie in V6.DS one after another in index order.
// SEQ.IFO: u32 4 (the offset of the table), 611 u32 (entry 0 is 0, entry s
//   the offset of sequence s), then per sequence: a 12-byte header, zero but
//   for byte 10, the frame count; per frame u8 n and n elements of
//   {u32 sprite id, s16 x offset, s16 y offset}.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mkdata/diagnostics.hpp"
#include "mkdata/image.hpp"
#include "mkdata/member.hpp"

namespace vantor::mkdata {

constexpr int kSpriteGroups = 172;
constexpr int kSequences = 610;
constexpr uint16_t kBankEndMark = 6842;
constexpr size_t kBankHeaderSize = 53;

struct Sprite {
    IndexedImage image;  // 0 is transparent
    int hot_x = 0;
    int hot_y = 0;
};

// One sprite record (format 2).
std::vector<uint8_t> EncodeSpriteRecord(const Sprite& sprite);

// The bank's header.
std::vector<uint8_t> EncodeBankHeader();

struct SequenceElement {
    uint32_t sprite;
    int16_t x;
    int16_t y;
};
using SequenceFrame = std::vector<SequenceElement>;
using Sequence = std::vector<SequenceFrame>;

// Groups 1 .. 172 (index 0 is group 1) of sprites in index order, and
// sequences 1 .. 610 (index 0 is sequence 1; an empty one has no frames).
struct SpriteSet {
    std::array<std::vector<Sprite>, kSpriteGroups> groups;
    std::array<Sequence, kSequences> sequences;
};

// "V6.DS", "GROUP.IFO" and "SEQ.IFO", or diagnostics and nothing when a
// sprite or a sequence does not fit its fields.
std::optional<std::vector<Member>> EncodeSpriteSet(const SpriteSet& set, Diagnostics& diagnostics);

}  // namespace vantor::mkdata
