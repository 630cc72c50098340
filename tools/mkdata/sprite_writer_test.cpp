/*
 * Checks the sprite encoders against bytes and offsets worked out by hand. A three by two sprite
 * with a known record serves both the record test and the index test, where copies of it make each
 * offset a multiple of the record size past the bank header. Other tests cover run splitting, the
 * header bytes and the refusal of input that does not fit.
 */
#include "mkdata/sprite_writer.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "mkdata/art_test_support.hpp"

namespace vantor::mkdata {
namespace {

// The pixels left unset count as transparent; the negative hot spot exercises the signed fields.
Sprite TinySprite() {
    // Row 0: transparent, 5, 6; row 1: 7, transparent, transparent.
    Sprite sprite;
    sprite.image = IndexedImage(3, 2);
    sprite.image.Set(1, 0, 5);
    sprite.image.Set(2, 0, 6);
    sprite.image.Set(0, 1, 7);
    sprite.hot_x = 1;
    sprite.hot_y = -2;
    return sprite;
}

// 16 bytes of fields and 15 of data, 31 in all; the index test counts in steps of this size.
const std::vector<uint8_t> kTinyRecord = {
    3,    0,    2,    0,                  // width, height
    1,    0,    0xFE, 0xFF,               // hot spot (1, -2)
    0,    0,    2,    0,                  // reserved, format 2
    15,   0,    0,    0,                  // data length
    8,    0,    0,    0,    12, 0, 0, 0,  // row offsets
    1,    0x82, 5,    6,                  // skip 1, two pixels
    0x81, 7,    2,                        // one pixel, skip 2
};

TEST(SpriteWriter, HandEncodedRecord) {
    EXPECT_EQ(EncodeSpriteRecord(TinySprite()), kTinyRecord);
}

TEST(SpriteWriter, LongRunsAndEmptyRowsSplitAt127) {
    Sprite sprite;
    // Row 0 is left untouched and so must pack as skips alone.
    sprite.image = IndexedImage(300, 2);
    for (int x = 0; x < 300; ++x)
        sprite.image.Set(x, 1, 9);
    const std::vector<uint8_t> record = EncodeSpriteRecord(sprite);
    // The fields before the data take six u16 and one u32, 16 bytes, with the length at offset 12.
    const std::vector<uint8_t> data(record.begin() + 16, record.end());
    ASSERT_EQ(LittleU32At(record, 12), data.size());
    EXPECT_EQ(LittleU32At(data, 0), 8u);
    // The 8-byte offset table plus three skip bytes of row 0 put row 1 at 11.
    EXPECT_EQ(LittleU32At(data, 4), 11u);
    // Row 0: skips of 127, 127 and 46.
    EXPECT_EQ(std::vector<uint8_t>(data.begin() + 8, data.begin() + 11),
              (std::vector<uint8_t>{127, 127, 46}));
    // Row 1: literals of 127, 127 and 46 pixels.
    EXPECT_EQ(data[11], 0xFF);
    // A full literal run takes its control byte and 127 pixels, so the next control byte lies 128
    // further on.
    EXPECT_EQ(data[11 + 128], 0xFF);
    EXPECT_EQ(data[11 + 256], 0x80 | 46);
    EXPECT_EQ(data.size(), 11u + 3 + 300);
}

TEST(SpriteWriter, BankHeader) {
    std::vector<uint8_t> expected = {0, 0, 1, 0, 0, 0, 8};
    expected.insert(expected.end(), 32, 0xFF);
    // Six zero u16, then the end mark 6842, which is 0x1ABA, low byte first.
    const std::vector<uint8_t> tail = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xBA, 0x1A};
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(EncodeBankHeader(), expected);
    EXPECT_EQ(expected.size(), kBankHeaderSize);
}

TEST(SpriteWriter, GroupAndSequenceIndexes) {
    SpriteSet set;
    set.groups[0] = {TinySprite(), TinySprite()};
    // Leaves group 2 empty between two filled groups, so that its entry has to repeat the next
    // offset.
    set.groups[2] = {TinySprite()};
    // The first frame has two elements and the second has none; negative offsets check the sign.
    set.sequences[0] = {{{0x10002, -3, 4}, {0x30001, 5, -6}}, {}};
    Diagnostics diagnostics;
    const std::optional<std::vector<Member>> files = EncodeSpriteSet(set, diagnostics);
    ASSERT_TRUE(files.has_value());
    const std::vector<uint8_t>& bank = FindMember(*files, "V6.DS")->bytes;
    const std::vector<uint8_t>& groups = FindMember(*files, "GROUP.IFO")->bytes;
    const std::vector<uint8_t>& sequences = FindMember(*files, "SEQ.IFO")->bytes;

    // The records follow the header in group and index order.
    const size_t record = kTinyRecord.size();
    EXPECT_EQ(bank.size(), kBankHeaderSize + 3 * record);
    // The third record starts at 53 + 2 * 31 = 115.
    EXPECT_EQ(std::vector<uint8_t>(bank.begin() + kBankHeaderSize + 2 * record, bank.end()),
              kTinyRecord);

    // 174 entries: group 1's table at 696 (two sprites), group 2 empty,
    // group 3 one sprite, the rest empty; entry 173 ends the last table.
    ASSERT_EQ(groups.size(), 696u + 12);
    EXPECT_EQ(LittleU32At(groups, 0), 0u);
    EXPECT_EQ(LittleU32At(groups, 4), 696u);
    EXPECT_EQ(LittleU32At(groups, 8), 704u);
    EXPECT_EQ(LittleU32At(groups, 12), 704u);
    EXPECT_EQ(LittleU32At(groups, 16), 708u);
    EXPECT_EQ(LittleU32At(groups, 4 * 173), 708u);
    EXPECT_EQ(LittleU32At(groups, 696), kBankHeaderSize);
    EXPECT_EQ(LittleU32At(groups, 700), kBankHeaderSize + record);
    EXPECT_EQ(LittleU32At(groups, 704), kBankHeaderSize + 2 * record);

    // SEQ.IFO: the table at 4; sequence 1 at 2448 with two frames.
    EXPECT_EQ(LittleU32At(sequences, 0), 4u);
    EXPECT_EQ(LittleU32At(sequences, 4), 0u);
    const uint32_t first = LittleU32At(sequences, 8);
    EXPECT_EQ(first, 2448u);
    std::vector<uint8_t> expected(12, 0);
    expected[10] = 2;
    // The first frame is a count of 2 and two 8-byte elements; the last 0 is the count of the
    // empty frame. With the 12-byte header the body has 30 bytes.
    const std::vector<uint8_t> frames = {2,    0x02, 0, 1, 0, 0xFD, 0xFF, 4,    0,
                                         0x01, 0,    3, 0, 5, 0,    0xFA, 0xFF, 0};
    expected.insert(expected.end(), frames.begin(), frames.end());
    EXPECT_EQ(
        std::vector<uint8_t>(sequences.begin() + first,
                             sequences.begin() + first + static_cast<ptrdiff_t>(expected.size())),
        expected);
    // Sequence 2 follows, empty: a header with frame count 0.
    const uint32_t second = LittleU32At(sequences, 12);
    EXPECT_EQ(second, first + expected.size());
    EXPECT_EQ(sequences[second + 10], 0);
    // Entry s lies at 4 + 4 * s, so sequence 610 is at 4 * 611. It comes 608 empty bodies of 12
    // bytes after sequence 2.
    EXPECT_EQ(LittleU32At(sequences, 4 * 611), second + 12 * 608u);
    EXPECT_EQ(sequences.size(), 2448u + expected.size() + 609 * 12);
}

TEST(SpriteWriter, RefusesWhatDoesNotFit) {
    SpriteSet set;
    set.groups[4] = {Sprite{}};  // no pixels
    // One frame more than the count byte can hold. Both errors must come out of the same call,
    // which shows that a refused sprite does not stop the sequence checks.
    set.sequences[9].resize(256);
    Diagnostics diagnostics;
    EXPECT_FALSE(EncodeSpriteSet(set, diagnostics).has_value());
    EXPECT_TRUE(diagnostics.Mentions("sprite 5:1: size or hot spot does not fit the record"));
    EXPECT_TRUE(diagnostics.Mentions("sequence 10: has more than 255 frames"));
}

}  // namespace
}  // namespace vantor::mkdata
