#include "filters/pdf/PDFFormat.h"

#include "pagemodel/TextUtils.h"

#include <charconv>
#include <cmath>

namespace relata {
namespace {

constexpr int kDecimals = 4;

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
