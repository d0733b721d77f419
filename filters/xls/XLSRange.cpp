/*
 * Turns the text of a cell into the value it stores, and that value back into a number. SetValue
 * first settles the line ends and then, if asked, has ParseXLSNumber rewrite the text into a plain
 * '.' form, check its shape and convert it. A recognised number is stored as text again under the
 * same separator, so NumberValue needs the separator SetValue was given.
 */
#include "filters/xls/XLSRange.h"

#include <charconv>
#include <cstring>

namespace relata {
namespace {

bool isBlank(char c)
{
    // Without the cast a byte above 127, such as 0xE9, would be negative where char is signed and
    // count as blank.
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::size_t digitsAt(std::string_view text, std::size_t at)
{
    std::size_t end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    return end - at;
}

// Optional sign, digits with an optional fraction after '.' (at least one
// digit on either side), optional exponent with at least one digit.
bool isDecimalNumber(std::string_view text)
{
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    const std::size_t whole = digitsAt(text, at);
    at += whole;
    std::size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        fraction = digitsAt(text, at + 1);
        at += 1 + fraction;
    }
    // "5." and ".5" pass, a lone "." or "-" does not.
    if (whole + fraction == 0)
        return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        const std::size_t exponent = digitsAt(text, at);
        if (exponent == 0)
            return false;
        at += exponent;
    }
    return at == text.size();
}

// from_chars takes no leading '+'.
bool toDouble(std::string_view text, double& value)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

const CanvasFont& DefaultXLSFont()
{
    // Made once: every range starts from it.
    static const CanvasFont font = [] {
        CanvasFont made;
        made.name = "Arial";
        made.color = clBlack;
        made.setSize(10);
        return made;
    }();
    return font;
}

// With ',' as decimal separator " 1.234,5 " is trimmed and becomes "1234.5". value is meaningful
// only when the result is true.
bool ParseXLSNumber(std::string_view text, char decimalSeparator, double& value)
{
    const char thousands = decimalSeparator == '.' ? ',' : '.';
    std::string candidate;
    candidate.reserve(text.size());
    for (const char c : trimmed(text)) {
        if (c == thousands)
            continue;
        // A line break inside the text becomes a blank, which isDecimalNumber refuses, so "12"
        // over "34" stays text.
        candidate += c == decimalSeparator ? '.' : c == '\n' ? ' ' : c;
    }
    return isDecimalNumber(candidate) && toDouble(candidate, value);
}

void TRLXLSRange::SetValue(std::string_view text, const XLSValueRecognition& recognition)
{
    Value.assign(text);
    if (Value.find('\r') != std::string::npos) {
        std::size_t kept = 0;
        // Compacts in place: kept never passes i, so no unread character is overwritten. A CR
        // without an LF after it stays.
        for (std::size_t i = 0; i < Value.size(); ++i) {
            if (!(Value[i] == '\r' && i + 1 < Value.size() && Value[i + 1] == '\n'))
                Value[kept++] = Value[i];
        }
        Value.resize(kept);
    }
    DataType = TRLXLSDataType::Text;
    if (!recognition.findValueCells)
        return;
    double number = 0;
    if (!ParseXLSNumber(Value, recognition.decimalSeparator, number))
        return;
    char digits[32];
    // Sign, 15 digits, point and exponent fit well within 32 characters. The spelling may change:
    // "007" becomes "7" and 1000000000000000 becomes "1e+15".
    const auto result = std::to_chars(digits, digits + sizeof digits, number, std::chars_format::general, 15);
    std::string value(digits, result.ptr);
    for (char& c : value) {
        if (c == '.')
            c = recognition.decimalSeparator;
    }
    Value = std::move(value);
    DataType = TRLXLSDataType::Number;
}

double TRLXLSRange::NumberValue(char decimalSeparator) const
{
    std::string text = Value;
    for (char& c : text) {
        if (c == decimalSeparator)
            c = '.';
    }
    double value = 0;
    // A Value that does not read as a number gives 0.
    return toDouble(text, value) ? value : 0;
}

} // namespace relata
