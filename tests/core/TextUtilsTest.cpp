/*
 * Checks the text helpers on small inputs with known results, mostly at their edges: empty text,
 * zero bytes and fields out of range.
 */
#include "core/TextUtils.h"

#include <gtest/gtest.h>

namespace relata {
namespace {

TEST(TextUtils, ByteToHex)
{
    EXPECT_EQ(ByteToHex(0), "00");
    EXPECT_EQ(ByteToHex(10), "0A");
    EXPECT_EQ(ByteToHex(0xA5), "A5");
    EXPECT_EQ(ByteToHex(255), "FF");
}

TEST(TextUtils, Crc16)
{
    struct Case {
        std::string bytes;
        std::uint16_t crc;
    };
    // The checksum starts at 0, so a lone zero byte leaves it 0. After 01 00 it is 0x0100; one
    // more zero byte shifts the 01 out at the top, which brings in T[1]. Strings holding a zero
    // byte need an explicit length, or they would end there.
    const Case cases[] = {
        {"", 0},
        {"abc", 0x1EE4},
        {std::string(1, '\0'), 0},
        {"\x01", 0x0001},
        {std::string("\x01\x00", 2), 0x0100},
        {std::string("\x01\x00\x00", 3), 0x1021}, // the table starts T[1] = 0x1021
    };
    for (const Case& c : cases)
        EXPECT_EQ(Crc16(c.bytes), c.crc) << "bytes of length " << c.bytes.size();
}

TEST(TextUtils, FixExtension)
{
    EXPECT_EQ(FixExtension("pdf"), ".pdf");
    EXPECT_EQ(FixExtension(".pdf"), ".pdf");
    EXPECT_EQ(FixExtension(""), "");
}

TEST(TextUtils, NthToken)
{
    struct Case {
        std::string text;
        int n;
        std::string expected;
    };
    // Fields count from 1. An empty result does not tell an empty field (3 of "a,b,,c") from one
    // past the end (5).
    const Case cases[] = {
        {"a,b,,c", 1, "a"}, {"a,b,,c", 2, "b"}, {"a,b,,c", 3, ""}, {"a,b,,c", 4, "c"},
        {"a,b,,c", 5, ""},  {"a,", 2, ""},      {"a,", 1, "a"},    {"", 1, ""},
        {",x", 1, ""},      {",x", 2, "x"},     {"abc", 0, ""},    {"abc", 1, "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NthToken(c.text, c.n, ','), c.expected) << '"' << c.text << "\" field " << c.n;
}

} // namespace
} // namespace relata
