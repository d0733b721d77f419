#include "filters/pdf/PDFFormat.h"

#include "core/TextUtils.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace relata {
namespace {

constexpr int kDecimals = 4;
constexpr double kScale = 10000;
// Below this the halfway points between whole numbers are doubles too, and
// whole numbers fit an int64_t with room to spare.
constexpr double kFastLimit = 1125899906842624.0; // 2^50

// scaled ten-thousandths as a decimal without trailing zeros: 8422500 -> "842.25".
char* writeScaled(char* out, std::int64_t scaled)
{
    if (scaled < 0) {
        *out++ = '-';
        scaled = -scaled;
    }
    out = std::to_chars(out, out + 24, scaled / 10000).ptr;
    const auto fraction = static_cast<unsigned>(scaled % 10000);
    if (fraction == 0)
        return out;
    // All four decimals go out, then the end steps back over trailing zeros.
    out[0] = '.';
    out[1] = static_cast<char>('0' + fraction / 1000);
    out[2] = static_cast<char>('0' + fraction / 100 % 10);
    out[3] = static_cast<char>('0' + fraction / 10 % 10);
    out[4] = static_cast<char>('0' + fraction % 10);
    int length = 5;
    while (out[length - 1] == '0')
        --length;
    return out + length;
}

// The general way: the exact binary value rounded to four decimals.
char* writeFixed(char* out, double value)
{
    char digits[kMaxRealLength];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, kDecimals);
    const char* end = result.ptr;
    while (end[-1] == '0')
        --end;
    if (end[-1] == '.')
        --end;
    const char* begin = digits;
    // -0.00001 rounds to "-0", which is just 0.
    if (end - begin == 2 && begin[0] == '-' && begin[1] == '0')
        ++begin;
    std::memcpy(out, begin, static_cast<std::size_t>(end - begin));
    return out + (end - begin);
}

bool isDelimiter(unsigned char byte)
{
    return std::string_view("()<>[]{}/%").find(static_cast<char>(byte)) != std::string_view::npos;
}

} // namespace

char* WriteReal(char* out, double value)
{
    if (!std::isfinite(value)) {
        // No page coordinate is ever this; a number the file can hold beats a broken token.
        *out = '0';
        return out + 1;
    }
    // The four decimals are the exact magnitude times 10000 rounded to a
    // whole number (the sign does not change the rounding). The computed
    // product may differ from the exact one by half a unit in its last
    // place, but it is the double nearest to it, so the exact product lies on
    // the same side of a halfway point (itself a double) as the computed one,
    // unless the computed one is that halfway point: then the product's
    // rounding error, which fma gives exactly, tells the side. Only an exact
    // tie and numbers too large for the bound take the general way.
    const double magnitude = std::fabs(value);
    const double scaled = magnitude * kScale;
    if (scaled < kFastLimit) {
        const auto whole = static_cast<std::int64_t>(scaled);        // the floor
        const double fraction = scaled - static_cast<double>(whole); // exact
        std::int64_t rounded = whole + (fraction > 0.5 ? 1 : 0);
        if (fraction == 0.5) {
            const double error = std::fma(magnitude, kScale, -scaled);
            if (error == 0)
                return writeFixed(out, value);
            rounded = whole + (error > 0 ? 1 : 0);
        }
        return writeScaled(out, value < 0 ? -rounded : rounded);
    }
    return writeFixed(out, value);
}

void AppendReal(std::string& text, double value)
{
    char digits[kMaxRealLength];
    text.append(digits, WriteReal(digits, value));
}

void AppendReal(ByteBuffer& buffer, double value)
{
    buffer.Commit(WriteReal(buffer.Reserve(kMaxRealLength), value));
}

namespace {

// Three quarters of pixels, written from its quarters; room for 32 bytes.
constexpr char* writeWholePixelsAsPoints(char* out, std::int64_t pixels)
{
    std::int64_t quarters = pixels * 3;
    if (quarters < 0) {
        *out++ = '-';
        quarters = -quarters;
    }
    char digits[24];
    int count = 0;
    for (std::int64_t whole = quarters / 4; count == 0 || whole > 0; whole /= 10)
        digits[count++] = static_cast<char>('0' + whole % 10);
    while (count > 0)
        *out++ = digits[--count];
    constexpr const char* kFractions[4] = {"", ".25", ".5", ".75"};
    for (const char* fraction = kFractions[quarters % 4]; *fraction != 0; ++fraction)
        *out++ = *fraction;
    return out;
}

constexpr PointsSpelling spellPoints()
{
    PointsSpelling spelling{};
    for (std::size_t i = 0; i < spelling.texts.size(); ++i) {
        char text[32]{};
        const char* end = writeWholePixelsAsPoints(text, kPointsSpellingFirst + static_cast<std::int64_t>(i));
        for (std::size_t k = 0; text + k < end; ++k)
            spelling.texts[i][k] = text[k];
        spelling.lengths[i] = static_cast<std::uint8_t>(end - text);
    }
    return spelling;
}

} // namespace

constinit const PointsSpelling kPointsSpelling = spellPoints();

char* WriteFarPixelsAsPoints(char* out, std::int64_t pixels)
{
    // Up to here the double computation stays within a few units of 2^-20
    // of the exact quarters, far from changing the fourth decimal; every
    // difference of two 32-bit coordinates is below it.
    constexpr std::int64_t kMostPixels = std::int64_t{1} << 32;
    if (pixels > kMostPixels || pixels < -kMostPixels)
        return WriteReal(out, PixelsToPoints(static_cast<double>(pixels)));
    return writeWholePixelsAsPoints(out, pixels);
}

void AppendInteger(std::string& text, std::int64_t number)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    text.append(digits, result.ptr);
}

void AppendInteger(ByteBuffer& buffer, std::int64_t number)
{
    char* out = buffer.Reserve(24);
    buffer.Commit(std::to_chars(out, out + 24, number).ptr);
}

std::string FormatReal(double value)
{
    std::string text;
    AppendReal(text, value);
    return text;
}

namespace {

// Looked up for every byte of every text, so a table.
constexpr std::array<bool, 256> kNeedsEscape = [] {
    std::array<bool, 256> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte)
        table[byte] = byte < 32 || byte == 127 || byte == '(' || byte == ')' || byte == '\\';
    return table;
}();

bool needsEscape(unsigned char byte)
{
    return kNeedsEscape[byte];
}

// The escape of one byte that needsEscape: "\(" or "\" and three octal digits.
char* writeEscape(char* out, unsigned char byte)
{
    *out++ = '\\';
    if (byte >= 32 && byte != 127) {
        *out++ = static_cast<char>(byte);
        return out;
    }
    *out++ = static_cast<char>('0' + (byte >> 6));
    *out++ = static_cast<char>('0' + ((byte >> 3) & 7));
    *out++ = static_cast<char>('0' + (byte & 7));
    return out;
}

} // namespace

void AppendEscapedPdfText(ByteBuffer& buffer, std::string_view text)
{
    // Runs of plain bytes, nearly all of a page's text, are copied whole.
    std::size_t plainFrom = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!needsEscape(byte))
            continue;
        buffer.Append(text.substr(plainFrom, i - plainFrom));
        buffer.Commit(writeEscape(buffer.Reserve(4), byte));
        plainFrom = i + 1;
    }
    buffer.Append(text.substr(plainFrom));
}

std::string EscapePdfText(std::string_view text)
{
    ByteBuffer buffer;
    AppendEscapedPdfText(buffer, text);
    return std::string(buffer.View());
}

bool IsPdfLiteralText(std::string_view text)
{
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\') {
            if (i + 1 == text.size())
                return false;
            ++i; // the escaped byte, whatever it is, is no parenthesis of the string's
        } else if (text[i] == '(') {
            ++depth;
        } else if (text[i] == ')' && --depth < 0) {
            return false;
        }
    }
    return depth == 0;
}

std::string PdfNameText(std::string_view name)
{
    std::string result;
    result.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 33 || byte > 126 || c == '#' || isDelimiter(byte)) {
            result += '#';
            result += ByteToHex(byte);
        } else {
            result += c;
        }
    }
    return result;
}

std::string PdfCreationDate(const QDateTime& moment)
{
    return "D:" + moment.toLocalTime().toString(QStringLiteral("yyyyMMddHHmmss")).toStdString();
}

} // namespace relata
