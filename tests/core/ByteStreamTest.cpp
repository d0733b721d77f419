/*
 * Holds ByteWriter and ByteReader to one binary layout: little-endian numbers, and strings led by
 * a four-byte length. Expected bytes are spelled out or built by shifting, so an error shared by
 * writer and reader cannot cancel out. The remaining tests cover patching, buffer reuse, failed
 * reads and sub-readers.
 */
#include "core/ByteStream.h"

#include <gtest/gtest.h>

#include <string>

namespace relata {
namespace {

TEST(ByteStream, WritesLittleEndianWithoutPadding)
{
    ByteWriter writer;
    writer.writeUInt8(0xAB);
    writer.writeUInt16(0x1234);
    writer.writeInt32(-2);
    writer.writeUInt32(0x01020304);
    writer.writeCountedString("abc");
    writer.writeCountedString("");
    writer.writeDouble(1.0);
    // The length, 30 in all, is given because the text contains zero bytes, where a plain C string
    // would end. The 7 is a four-byte length plus "abc". That "abc" is a separate literal because
    // its letters are hex digits and would otherwise join the escape before it.
    const std::string expected("\xAB"
                               "\x34\x12"
                               "\xFE\xFF\xFF\xFF"
                               "\x04\x03\x02\x01"
                               "\x03\x00\x00\x00"
                               "abc"
                               "\x00\x00\x00\x00"
                               "\x00\x00\x00\x00\x00\x00\xF0\x3F",
                               1 + 2 + 4 + 4 + 7 + 4 + 8);
    EXPECT_EQ(writer.bytes(), expected);

    ByteReader reader(writer.bytes());
    EXPECT_EQ(reader.readUInt8(), 0xAB);
    EXPECT_EQ(reader.readUInt16(), 0x1234);
    EXPECT_EQ(reader.readInt32(), -2);
    EXPECT_EQ(reader.readUInt32(), 0x01020304u);
    EXPECT_EQ(reader.readCountedString(), "abc");
    EXPECT_EQ(reader.readCountedString(), "");
    EXPECT_EQ(reader.readDouble(), 1.0);
    EXPECT_TRUE(reader.atEnd());
}

TEST(ByteStream, PatchesALengthWrittenEarlier)
{
    ByteWriter writer;
    writer.writeUInt8(7);
    // The position is 1, after the single byte, so the placeholder fills bytes 1 to 4 and the
    // patch replaces it without moving "xyz".
    const std::size_t at = writer.position();
    writer.writeInt32(0);
    writer.writeBytes("xyz");
    writer.patchInt32(at, 3);
    EXPECT_EQ(writer.bytes(), std::string("\x07\x03\x00\x00\x00xyz", 8));
    // Eight bytes are written, 0 to 7. A patch at 6 would need bytes 6 to 9, so it is refused.
    EXPECT_THROW(writer.patchInt32(6, 1), ByteStreamError);
}

// The writer makes room ahead of what it has written: bytes(), take() and a
// reused buffer hold exactly the bytes written, however often it grew and
// whatever the reused buffer held before.
TEST(ByteStream, AReusedAndGrowingBufferHoldsExactlyTheBytesWritten)
{
    std::string expected;
    ByteWriter writer(std::string(5000, 'x'));
    // Writes 12000 bytes of numbers and 429 single bytes, 12429 in all, well beyond the 5000 the
    // buffer started with.
    for (std::uint32_t i = 0; i < 3000; ++i) {
        writer.writeUInt32(i * 0x01010101u);
        for (int shift = 0; shift < 32; shift += 8)
            expected += static_cast<char>((i * 0x01010101u) >> shift);
        // The odd byte shifts the numbers after it off four-byte boundaries.
        if (i % 7 == 0) {
            writer.writeUInt8(0xEE);
            expected += '\xEE';
        }
    }
    EXPECT_EQ(writer.position(), expected.size());
    EXPECT_EQ(writer.bytes(), expected);
    std::string taken = writer.take();
    EXPECT_EQ(taken, expected);
    EXPECT_EQ(writer.position(), 0u);
    EXPECT_EQ(writer.bytes(), "");

    // The buffer still holds 12429 old bytes, yet only the two new ones may show.
    ByteWriter again(std::move(taken));
    again.writeUInt16(0x0201);
    EXPECT_EQ(again.bytes(), std::string("\x01\x02"));
    again.clear();
    again.writeBytes("abc");
    EXPECT_EQ(again.take(), "abc");
}

TEST(ByteStream, ReaderRefusesEveryReadPastTheEnd)
{
    struct Case {
        const char* name;
        std::string bytes;
        void (*read)(ByteReader&);
        const char* message;
    };
    // The bytes 10 27 00 00 are 0x2710, or 10000. The count of what remains is taken after the
    // length, so six bytes leave 2.
    const Case cases[] = {
        {"int32 from 3 bytes", std::string(3, '\0'), [](ByteReader& r) { r.readInt32(); },
         "needs 4 bytes but 3 remain"},
        {"uint16 from 1 byte", std::string(1, '\0'), [](ByteReader& r) { r.readUInt16(); },
         "needs 2 bytes but 1 remain"},
        {"uint8 from nothing", std::string(), [](ByteReader& r) { r.readUInt8(); }, "needs 1 byte but 0 remain"},
        {"string longer than the rest", std::string("\x10\x27\x00\x00" "ab", 6),
         [](ByteReader& r) { r.readCountedString(); }, "claims 10000 bytes but 2 remain"},
        {"huge string length", std::string("\xFF\xFF\xFF\x7F", 4), [](ByteReader& r) { r.readCountedString(); },
         "claims 2147483647 bytes but 0 remain"},
        {"skip past the end", std::string(2, '\0'), [](ByteReader& r) { r.skip(3); }, "needs 3 bytes but 2 remain"},
        {"sub-reader past the end", std::string(2, '\0'), [](ByteReader& r) { r.subReader(5); },
         "needs 5 bytes but 2 remain"},
    };
    for (const Case& c : cases) {
        ByteReader reader(c.bytes);
        try {
            c.read(reader);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const ByteStreamError& error) {
            EXPECT_EQ(std::string(error.what()), c.message) << c.name;
            // This includes the string cases, where the length itself could be read before the
            // failure.
            EXPECT_EQ(reader.position(), 0u) << c.name << ": a failed read must not move the reader";
        }
    }
}

TEST(ByteStream, NegativeStringLengthReadsAsEmpty)
{
    // The length bytes are -5. Only those four are consumed, so "ab" remains.
    const std::string bytes("\xFB\xFF\xFF\xFF" "ab", 6);
    ByteReader reader(bytes);
    EXPECT_EQ(reader.readCountedString(), "");
    EXPECT_EQ(reader.remaining(), 2u);
}

TEST(ByteStream, SubReaderIsBoundedAndStepsOver)
{
    const std::string bytes("\x01\x02\x03\x04\x05", 5);
    ByteReader reader(bytes);
    // Taking the part moves the parent on by two bytes at once, so its next read gives 3. The part
    // ends after its own two, though the parent has more.
    ByteReader part = reader.subReader(2);
    EXPECT_EQ(part.readUInt8(), 1);
    EXPECT_EQ(part.readUInt8(), 2);
    EXPECT_THROW(part.readUInt8(), ByteStreamError);
    EXPECT_EQ(reader.readUInt8(), 3);
}

} // namespace
} // namespace relata
