/*
 * Exercises the text helpers of the PDF writer: number formatting, pixel to point conversion,
 * string and name escaping, the default document information and the creation date. Short tables
 * pin chosen inputs to literal results. Broad sweeps instead compare FormatReal with two
 * independent formatters in this file, and then use FormatReal as the yardstick for the
 * whole-pixel writer. A mistake in FormatReal can therefore show up in several tests at once.
 */
#include "filters/pdf/PDFFilterDocumentInfo.h"
#include "filters/pdf/PDFFormat.h"
#include "core/CNumericLocaleScope.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

namespace relata {
namespace {

TEST(PdfFormat, FormatRealKeepsFourDecimalsWithoutTrailingZeros)
{
    struct Case {
        double value;
        const char* expected;
    };
    // The last entry lies just above the halfway point 0.00005, so it must round up to 0.0001,
    // while 0.00001 and -0.00001 both vanish into a plain 0 without a sign.
    const Case cases[] = {
        {1, "1"},           {0.75, "0.75"},      {12.5, "12.5"},         {1.0 / 3, "0.3333"},
        {0.00001, "0"},     {-3.75, "-3.75"},    {-0.00001, "0"},        {0, "0"},
        {234 / 255.0, "0.9176"}, {2.0 / 3, "0.6667"}, {100, "100"},      {1234567.125, "1234567.125"},
        {-1123, "-1123"},   {0.00005 + 1e-12, "0.0001"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatReal(c.value), c.expected) << "value " << c.value;
}

// The plain rule, written out: four decimals as the C library rounds them
// in its C locale, trailing zeros and dot removed, no negative zero.
std::string referenceReal(double value)
{
    const CNumericLocaleScope cNumbers; // the test may run under a decimal comma
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    std::string result = text;
    // The format always yields a dot and four digits, so the search stops at the dot at the latest
    // and zeros of the whole part survive: "100.0000" becomes "100." and then "100".
    result.erase(result.find_last_not_of('0') + 1);
    if (result.back() == '.')
        result.pop_back();
    return result == "-0" ? "0" : result;
}

TEST(PdfFormat, FormatRealAgreesWithThePlainRuleEverywhere)
{
    std::vector<double> values;
    for (int pixels = -3000; pixels <= 3000; ++pixels) {
        values.push_back(PixelsToPoints(pixels));
        values.push_back(PixelsToPoints(pixels + 0.5));
        values.push_back(pixels / 255.0);
        values.push_back(pixels / 7.0);
        values.push_back(pixels * 0.00001);
    }
    for (const double value : {1e9 + 0.25, -123456789.0625, 0.00005, 0.00015, 2.5e-5, 99999.99995})
        values.push_back(value);
    for (const double value : values)
        ASSERT_EQ(FormatReal(value), referenceReal(value)) << "value " << value;
}

// The exact binary value rounded to four decimals by the standard library,
// trailing zeros and dot removed, no negative zero.
std::string exactReal(double value)
{
    // The longest finite double has 309 digits before the dot; with sign, dot and four decimals
    // that makes 315 characters, so the conversion cannot run out of room.
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
    std::string formatted(text, result.ptr);
    formatted.erase(formatted.find_last_not_of('0') + 1);
    if (formatted.back() == '.')
        formatted.pop_back();
    return formatted == "-0" ? "0" : formatted;
}

// The writer takes a quick way for nearly every number; next to a halfway
// point of the fourth decimal, where the product value * 10000 is itself
// rounded, the quick way must still round as the exact value does.
TEST(PdfFormat, QuickRealsRoundAsTheExactValueDoes)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // 0.03125 is exactly 1/32, a true tie at the fourth decimal. Near 2^50 / 10000 the product
    // with 10000 reaches 2^50, where doubles lie at most a quarter apart, so little is left of the
    // fraction that decides the rounding.
    std::vector<double> values = {
        0.03125,  -0.03125, 1.03125, 790.61475, 0.00005, 0.00015, 0.99995,  9.99995, 2.5e-5,   -2.5e-5,
        -0.0,     5e-324,   1e-300,  0.5,       1e11,    1e15,    1e300,    -1e300,  112589990684.26245,
        std::ldexp(1.0, 50) / 10000, std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
    };
    const auto withNeighbours = [&](double value) {
        values.push_back(value);
        // The adjacent doubles on both sides of a halfway point must round in different directions
        // although multiplying by 10000 may turn them into the same product.
        values.push_back(std::nextafter(value, kInfinity));
        values.push_back(std::nextafter(value, -kInfinity));
    };
    for (int n = -300000; n <= 300000; ++n)
        withNeighbours((n + 0.5) / 10000); // halfway points and their neighbours
    for (int thousandths = 0; thousandths < 1200000; thousandths += 7)
        withNeighbours(PixelsToPoints(thousandths / 1000.0)); // text baselines
    // The fixed seed repeats the same sequence on each run, so a failing value can be reproduced.
    std::mt19937_64 random(20261215);
    std::uniform_real_distribution<double> coordinates(-1e6, 1e6);
    for (int i = 0; i < 200000; ++i) {
        values.push_back(coordinates(random));
        const auto bits = std::bit_cast<double>(random());
        // Random bit patterns cover the whole exponent range, but some of them are infinities or
        // NaN, which have no decimal form to compare.
        if (std::isfinite(bits))
            values.push_back(bits);
    }
    for (const double value : values)
        ASSERT_EQ(FormatReal(value), exactReal(value)) << "value " << value;
}

// Whole pixels are written from their quarters, without the general rounding.
TEST(PdfFormat, WholePixelsAsPointsAgreeWithTheGeneralWay)
{
    std::vector<std::int64_t> pixels = {INT32_MIN,
                                        INT32_MAX,
                                        std::int64_t{INT32_MAX} - INT32_MIN,
                                        std::int64_t{1} << 32,
                                        (std::int64_t{1} << 32) + 1,
                                        -(std::int64_t{1} << 32) - 3,
                                        std::int64_t{1} << 40,
                                        INT64_MAX / 2,
                                        INT64_MIN / 2};
    for (std::int64_t p = -200000; p <= 200000; ++p)
        pixels.push_back(p);
    for (const std::int64_t p : pixels) {
        ByteBuffer buffer;
        // Text already in the buffer shows that the function appends and leaves earlier bytes
        // alone.
        buffer.Append("x ");
        AppendWholePixelsAsPoints(buffer, p);
        // The cast rounds counts beyond 2^53, so INT64_MAX / 2 is compared as 2^62 pixels, which
        // is 3458764513820540928 points. The whole-pixel way must give that same result.
        ASSERT_EQ(buffer.View(), "x " + FormatReal(PixelsToPoints(static_cast<double>(p)))) << p << " pixels";
    }
}

TEST(PdfFormat, PixelsBecomePointsAtSeventyTwoPerNinetySix)
{
    struct Case {
        double pixels;
        const char* points;
    };
    const Case cases[] = {{794, "595.5"}, {1123, "842.25"}, {10, "7.5"}, {1, "0.75"}, {2, "1.5"}, {-4, "-3"}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatReal(PixelsToPoints(c.pixels)), c.points) << c.pixels << " pixels";
}

TEST(PdfFormat, EscapingKeepsLiteralStringsIntact)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    // Control bytes and 127 become three-digit octal escapes, a fixed width that keeps a following
    // digit from being read as part of the code. Bytes from 128 up pass through unchanged. The
    // text with a zero byte needs its explicit length, or it would end after the x.
    const Case cases[] = {
        {"(a\\b)", "\\(a\\\\b\\)"},
        {"a\tb", "a\\011b"},
        {"Pre\xE7o", "Pre\xE7o"}, // the single byte 231
        {std::string("x\0y", 3), "x\\000y"},
        {"\x7F\x1F\x80\xFF", "\\177\\037\x80\xFF"},
        {"\r\n", "\\015\\012"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapePdfText(c.text), c.expected) << "text " << c.text;
}

TEST(PdfFormat, LiteralTextTestFindsWhatWouldBreakAString)
{
    struct Case {
        const char* text;
        bool valid;
    };
    // Parentheses without a backslash must pair up in order, so equal counts are not enough:
    // "closed) too soon(" fails. A lone backslash at the end would escape the closing parenthesis
    // of the string, whereas two form one complete escape.
    const Case cases[] = {
        {"plain", true},         {"a (b) c", true},       {"\\251 2026", true}, {"\\(", true},
        {"(unclosed", false},    {"closed) too soon(", false}, {"ends in \\", false}, {"\\\\", true},
        {"((nested))", true},    {"", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPdfLiteralText(c.text), c.valid) << c.text;
}

TEST(PdfFormat, DefaultCreatorNamesThePackInLiteralSyntax)
{
    const std::string creator = DefaultPdfDocumentInfo().Creator;
    EXPECT_EQ(creator, kDefaultPdfCreator);
    EXPECT_NE(creator.find("Relata 0.6"), std::string::npos);
    EXPECT_NE(creator.find("\\251 2026"), std::string::npos) << "the copyright sign as an octal escape";
    EXPECT_NE(creator.find("licence"), std::string::npos);
    EXPECT_TRUE(IsPdfLiteralText(creator));
    for (const char c : creator)
        EXPECT_TRUE(c >= 32 && c < 127) << "plain ASCII inside the file";
    const TRLPDFFilterDocumentInfo& info = DefaultPdfDocumentInfo();
    // Comparing the whole structure also proves that the five fields besides Creator are empty by
    // default.
    EXPECT_EQ(info, (TRLPDFFilterDocumentInfo{{}, {}, {}, {}, creator, {}}));
}

TEST(PdfFormat, NamesCannotLeaveTheirDictionary)
{
    struct Case {
        const char* name;
        const char* expected;
    };
    // The number sign introduces a hex code in a PDF name, so it has to be encoded itself: "#1"
    // turns into "#231", 23 being its code. Unlike in literal strings, the byte E9 is encoded too.
    const Case cases[] = {
        {"TimesNewRoman,Bold", "TimesNewRoman,Bold"},
        {"A(B)/C", "A#28B#29#2FC"},
        {"#1", "#231"},
        {"Fonte\xE9", "Fonte#E9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PdfNameText(c.name), c.expected) << c.name;
}

TEST(PdfFormat, CreationDateIsFourteenDigitsOfLocalTime)
{
    struct Case {
        QDateTime moment;
        const char* expected;
    };
    // The single-digit parts check the zero padding, and midnight checks that a time of zero is
    // still written as six digits.
    const Case cases[] = {
        {QDateTime(QDate(2026, 2, 3), QTime(9, 7, 5)), "D:20260203090705"},
        {QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)), "D:19991231235959"},
        {QDateTime(QDate(2026, 10, 1), QTime(0, 0, 0)), "D:20261001000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PdfCreationDate(c.moment), c.expected);
}

} // namespace
} // namespace relata
