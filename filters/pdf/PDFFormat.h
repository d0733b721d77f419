#pragma once
// How numbers, coordinates, dates, names and texts are spelled inside a PDF
// file. Every routine works on Windows-1252 bytes and ignores the locale: a
// real always has "." as its decimal separator.

#include "filters/ByteBuffer.h"

#include <QDateTime>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace relata {

// The real with four decimals, trailing zeros and then a trailing "." removed:
// 1 -> "1", 0.75 -> "0.75", 1/3 -> "0.3333", -3.75 -> "-3.75", 0.00001 -> "0".
std::string FormatReal(double value);
// Appends FormatReal(value).
void AppendReal(std::string& text, double value);
void AppendReal(ByteBuffer& buffer, double value);
// The longest text a real can take: a double's 309 whole digits, the sign,
// the point and four decimals.
constexpr std::size_t kMaxRealLength = 320;
// Writes FormatReal(value) at out, which has room for kMaxRealLength bytes;
// returns the end. The writer's hot path: no allocation.
char* WriteReal(char* out, double value);
// The spelling of three quarters of every whole number of pixels on and
// around a page (an A3 sheet is 1587 pixels long), made when the program is
// compiled: a page's content stream is mostly such numbers, and copying
// eight bytes costs a fraction of working out their digits.
inline constexpr std::int64_t kPointsSpellingFirst = -2048;
inline constexpr std::size_t kPointsSpellingSize = 10240;
struct PointsSpelling {
    std::array<std::array<char, 8>, kPointsSpellingSize> texts{}; // "-1535.25" at the longest
    std::array<std::uint8_t, kPointsSpellingSize> lengths{};
};
extern const PointsSpelling kPointsSpelling;
// WriteWholePixelsAsPoints for any number of pixels.
char* WriteFarPixelsAsPoints(char* out, std::int64_t pixels);

// Writes FormatReal(PixelsToPoints(pixels)) for a whole number of pixels at
// out, which has room for kMaxRealLength bytes, and returns the end: three
// quarters of it, a number with at most two decimals, written straight from
// its quarters (the rounding of the double computation never reaches the
// fourth decimal). Inline: the content streams' hot path.
inline char* WriteWholePixelsAsPoints(char* out, std::int64_t pixels)
{
    if (pixels < kPointsSpellingFirst || pixels >= kPointsSpellingFirst + std::int64_t{kPointsSpellingSize})
        return WriteFarPixelsAsPoints(out, pixels);
    const auto at = static_cast<std::size_t>(pixels - kPointsSpellingFirst);
    std::memcpy(out, kPointsSpelling.texts[at].data(), 8);
    return out + kPointsSpelling.lengths[at];
}
// Appends WriteWholePixelsAsPoints(pixels).
inline void AppendWholePixelsAsPoints(ByteBuffer& buffer, std::int64_t pixels)
{
    buffer.Commit(WriteWholePixelsAsPoints(buffer.Reserve(kMaxRealLength), pixels));
}
// Appends the whole number in decimal.
void AppendInteger(std::string& text, std::int64_t number);
void AppendInteger(ByteBuffer& buffer, std::int64_t number);

// Page pixels (96 per inch) as points (72 per inch), the division first.
inline double PixelsToPoints(double pixels)
{
    return pixels / 96 * 72;
}

// Text for the inside of a literal string: "(", ")" and "\" get a "\" in
// front, bytes below 32 and 127 become "\" and three octal digits, every
// other byte (128-255 included) stays as it is.
std::string EscapePdfText(std::string_view text);
void AppendEscapedPdfText(ByteBuffer& buffer, std::string_view text);

// True when text can stand between "(" and ")" as it is: its unescaped
// parentheses balance and it does not end in a lone "\".
bool IsPdfLiteralText(std::string_view text);

// A name's characters after its "/": regular characters stay, every other
// byte (white space, delimiters, "#", bytes outside 33-126) becomes "#" and
// two hexadecimal digits, so that no name can break out of its dictionary.
std::string PdfNameText(std::string_view name);

// "D:" and the 14 digits of the local date and time, yyyyMMddHHmmss.
std::string PdfCreationDate(const QDateTime& moment);

} // namespace relata
