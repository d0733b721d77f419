#include "filters/pdf/PDFFormat.h"

#include "pagemodel/TextUtils.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace relata {
namespace {

constexpr int kDecimals = 4;
constexpr double kScale = 10000;

// scaled ten-thousandths as a decimal without trailing zeros: 8422500 -> "842.25".
void appendScaled(std::string& text, std::int64_t scaled)
{
    if (scaled < 0) {
        text += '-';
        scaled = -scaled;
    }
    char digits[24];
    const auto whole = std::to_chars(digits, digits + sizeof digits, scaled / 10000);
    text.append(digits, whole.ptr);
    int fraction = static_cast<int>(scaled % 10000);
    if (fraction == 0)
        return;
    char decimals[5] = {'.', '0', '0', '0', '0'};
    for (int i = 4; i >= 1; --i, fraction /= 10)
        decimals[i] = static_cast<char>('0' + fraction % 10);
    int length = 5;
    while (decimals[length - 1] == '0')
        --length;
    text.append(decimals, static_cast<std::size_t>(length));
}

bool isDelimiter(unsigned char byte)
{
    return std::string_view("()<>[]{}/%").find(static_cast<char>(byte)) != std::string_view::npos;
}

} // namespace

void AppendReal(std::string& text, double value)
{
    if (!std::isfinite(value)) {
        // No page coordinate is ever this; a number the file can hold beats a broken token.
        text += '0';
        return;
    }
    // Most values (pixels as points are multiples of 0.75) have four decimals
    // or fewer: written from the whole number of ten-thousandths, which a
    // value within an ulp of it rounds to in any case.
    const double scaled = value * kScale;
    if (std::fabs(scaled) < 1e15 && scaled == std::trunc(scaled)) {
        appendScaled(text, static_cast<std::int64_t>(scaled));
        return;
    }
    char digits[64];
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
    text.append(begin, end);
}

void AppendInteger(std::string& text, std::int64_t number)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    text.append(digits, result.ptr);
}

std::string FormatReal(double value)
{
    std::string text;
    AppendReal(text, value);
    return text;
}

std::string EscapePdfText(std::string_view text)
{
    std::string result;
    result.reserve(text.size() + 8);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '(' || c == ')' || c == '\\') {
            result += '\\';
            result += c;
        } else if (byte < 32 || byte == 127) {
            result += '\\';
            result += static_cast<char>('0' + (byte >> 6));
            result += static_cast<char>('0' + ((byte >> 3) & 7));
            result += static_cast<char>('0' + (byte & 7));
        } else {
            result += c;
        }
    }
    return result;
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
