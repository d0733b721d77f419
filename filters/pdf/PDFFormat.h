#pragma once
// How numbers, coordinates, dates, names and texts are spelled inside a PDF
// file. Every routine works on Windows-1252 bytes and ignores the locale: a
// real always has "." as its decimal separator.

#include "filters/ByteBuffer.h"

#include <QDateTime>

#include <cstdint>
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
// Appends FormatReal(PixelsToPoints(pixels)) for a whole number of pixels:
// three quarters of it, a number with at most two decimals, written straight
// from its quarters (the rounding of the double computation never reaches
// the fourth decimal).
void AppendWholePixelsAsPoints(ByteBuffer& buffer, std::int64_t pixels);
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
