/*
 * Pins the byte layout that the little-endian writer and reader share: values are written,
 * compared as raw bytes and read back in the same order, and then a three-byte string is read past
 * its end.
 */
#include "platform/LittleEndian.h"

#include <gtest/gtest.h>

namespace relata {
namespace {

TEST(LittleEndian, WriterAndReaderAgreeOnTheLayout)
{
    LittleEndianWriter writer;
    writer.u8(0xAB).u16(0x1234).u32(0xDEADBEEF).i16(-2).i32(-100000).bytes("xy");
    // The low byte comes first and negatives are two's complement: -100000 is FFFE7960, so it is
    // written 60 79 FE FF.
    EXPECT_EQ(writer.data(), std::string("\xAB\x34\x12\xEF\xBE\xAD\xDE\xFE\xFF\x60\x79\xFE\xFFxy", 15));

    LittleEndianReader reader(writer.data());
    EXPECT_EQ(reader.u8(), 0xAB);
    EXPECT_EQ(reader.u16(), 0x1234);
    EXPECT_EQ(reader.u32(), 0xDEADBEEFu);
    EXPECT_EQ(reader.i16(), -2);
    EXPECT_EQ(reader.i32(), -100000);
    EXPECT_EQ(reader.bytes(2), "xy");
    EXPECT_TRUE(reader.atEnd());
}

TEST(LittleEndian, ReadsPastTheEndAreRefusedBeforeTheyHappen)
{
    const std::string bytes("\x01\x02\x03", 3);
    LittleEndianReader reader(bytes);
    reader.u16();
    try {
        reader.u32();
        ADD_FAILURE() << "read past the end";
    } catch (const TruncatedData& error) {
        EXPECT_STREQ(error.what(), "needs 4 bytes at offset 2 but 1 remain");
    }
    EXPECT_EQ(reader.position(), 2u) << "a refused read consumes nothing";
    // At offset 2, adding the largest size_t wraps round to 1, which would look in range; such a
    // count must be refused too.
    EXPECT_THROW(reader.bytes(static_cast<std::size_t>(-1)), TruncatedData);
    EXPECT_THROW(reader.seek(4), TruncatedData);
    reader.seek(3);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_THROW(reader.u8(), TruncatedData);
}

} // namespace
} // namespace relata
