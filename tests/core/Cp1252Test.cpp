/*
 * Checks the Windows-1252 conversion both ways: over all 256 byte values, at chosen code points,
 * and for characters that have no byte.
 */
#include "core/Cp1252.h"

#include <gtest/gtest.h>

namespace relata {
namespace {

TEST(Cp1252, EveryByteRoundTrips)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    // The text goes in as a std::string with its length, so the zero byte at its start does not
    // end it.
    const QString text = fromCp1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(toCp1252(text), all);
}

TEST(Cp1252, KnownCodePoints)
{
    struct Case {
        unsigned char byte;
        char32_t codePoint;
    };
    // 0x81 and 0x9D have no printable character; they map to the control codes of equal value,
    // which keeps the round trip lossless.
    const Case cases[] = {
        {0x41, U'A'},      {0x80, U'\u20AC'}, {0x81, U'\u0081'}, {0x8A, U'\u0160'},
        {0x92, U'\u2019'}, {0x9D, U'\u009D'}, {0x9F, U'\u0178'}, {0xA0, U'\u00A0'},
        {0xE7, U'ç'},      {0xE3, U'ã'},      {0xFF, U'ÿ'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp1252ToUnicode(c.byte), c.codePoint) << "byte " << int(c.byte);
        EXPECT_EQ(static_cast<unsigned char>(unicodeToCp1252(c.codePoint)), c.byte) << "byte " << int(c.byte);
    }
}

TEST(Cp1252, CharactersOutsideBecomeOneQuestionMarkEach)
{
    // The literal is split after \x80 because a hex escape would take the following 5 as another
    // digit.
    EXPECT_EQ(toCp1252(QStringLiteral("Preço €5 – ok")), "Pre\xE7o \x80" "5 \x96 ok");
    EXPECT_EQ(toCp1252(QStringLiteral("Ωx")), "?x");
    EXPECT_EQ(toCp1252(QStringLiteral("a😀b")), "a?b"); // a surrogate pair is one character
    EXPECT_EQ(toCp1252(QStringLiteral("\u0100\u2018")), "?\x91");
}

} // namespace
} // namespace relata
