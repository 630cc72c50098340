/*
 * Checks the byte-order helpers, then the reader and writer at the edge of their blocks, where
 * both must fail without touching memory outside.
 */
#include "base/bytes.hpp"

#include <gtest/gtest.h>

namespace vantor {
namespace {

TEST(Bytes, LoadsAndStoresInBothByteOrders) {
    uint8_t b[4];
    StoreU32(b, 0x11223344u);
    EXPECT_EQ(b[0], 0x44);
    EXPECT_EQ(b[3], 0x11);
    EXPECT_EQ(LoadU32(b), 0x11223344u);
    StoreU32BE(b, 0x11223344u);
    EXPECT_EQ(b[0], 0x11);
    EXPECT_EQ(LoadU32BE(b), 0x11223344u);
    StoreS16(b, -2);
    EXPECT_EQ(LoadS16(b), -2);
    // The same two bytes read as -2 or 0xFFFE, since only the cast differs.
    EXPECT_EQ(LoadU16(b), 0xFFFEu);
}

TEST(Bytes, ReaderStopsAtTheEndWithZeros) {
    const uint8_t data[] = {1, 0, 0, 0, 'a', 'b', 7};
    ByteReader reader(data, sizeof data);
    EXPECT_EQ(reader.U32(), 1u);
    char text[3];
    reader.Text(text, 2);
    EXPECT_STREQ(text, "ab");
    EXPECT_TRUE(reader.ok());
    EXPECT_EQ(reader.U16(), 0u);  // one byte left: refused
    EXPECT_FALSE(reader.ok());
    // The refused read also gives up the last byte, so U8 returns 0 and not 7.
    EXPECT_EQ(reader.remaining(), 0u);
    EXPECT_EQ(reader.U8(), 0u);
}

TEST(Bytes, WriterCountsAndRefusesPastItsCapacity) {
    ByteWriter counter;
    counter.U32(5);
    counter.Text("name", 8);
    EXPECT_TRUE(counter.counting());
    // 4 bytes for the number plus the full field width of 8, whatever the text's length.
    EXPECT_EQ(counter.size(), 12u);

    uint8_t out[12];
    ByteWriter writer(out, sizeof out);
    writer.U32(5);
    writer.Text("a long name", 8);  // cut to 7 characters and a terminator
    EXPECT_TRUE(writer.ok());
    EXPECT_EQ(out[4], 'a');
    EXPECT_EQ(out[9], 'g');
    EXPECT_EQ(out[11], 0);
    writer.U8(1);
    EXPECT_FALSE(writer.ok());
    // The refused byte is counted too: 12 + 1.
    EXPECT_EQ(writer.size(), 13u);
}

}  // namespace
}  // namespace vantor
