/*
 * Turns a number into text by a pattern such as "#,##0.00", as Unicode or as Windows-1252. The
 * constructor reads the pattern once and prepares prefix, suffix and separators in both encodings.
 * Each format call first sorts out NaN and infinity, then rounds decimal digits instead of the
 * binary value, trims or pads them in parts(), and joins them in assemble().
 */
#include "core/NumberFormat.h"

#include "core/Cp1252.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace relata {
namespace {

// A double keeps any decimal of 15 significant digits, and binary noise lies beyond them: 0.1 +
// 0.2 becomes 0.300000000000000.
constexpr int kSignificantDigits = 15;

bool isPlaceholder(QChar c)
{
    return c == u'#' || c == u'0' || c == u',' || c == u'.';
}

// Separators Windows-1252 cannot hold would print as '?'.
QString cp1252Separator(QString separator)
{
    if (separator == QChar(0x202F) || separator == QChar(0x2009))
        return QString(QChar(0x00A0));
    return separator;
}

bool onlyZeros(const std::string& digits)
{
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; });
}

// "d.ddde±x" (the point may be missing) into digits without the point and x.
NumberFormat::Digits parseScientific(std::string_view text)
{
    NumberFormat::Digits result;
    const std::size_t ePos = text.find('e');
    for (char c : text.substr(0, ePos)) {
        if (c != '.')
            result.digits += c;
    }
    std::string_view exponent = text.substr(ePos + 1);
    // std::from_chars accepts a minus sign but no plus, so "+03" would not be read.
    if (!exponent.empty() && exponent.front() == '+')
        exponent.remove_prefix(1);
    std::from_chars(exponent.data(), exponent.data() + exponent.size(), result.exponent);
    return result;
}

// The digits of |value| rounded half away from zero to `decimals` places,
// taken from its 15 significant digits: integer and fraction parts.
std::pair<std::string, std::string> roundedDigits(double magnitude, int decimals)
{
    const std::string zeros(static_cast<std::size_t>(decimals), '0');
    if (magnitude == 0.0)
        return {std::string(), zeros};
    // Rounding the decimal digits gives what a reader expects: 1.005 is stored slightly below
    // itself, but its 15 digits are 100500000000000, so with 2 decimals keep is 3, the digit there
    // is 5 and the result is 1.01.
    NumberFormat::Digits significant = NumberFormat::significantDigits(magnitude);
    std::string& digits = significant.digits;
    int exponent = significant.exponent;
    // digits[0] stands for 10^exponent
    const int keep = exponent + 1 + decimals;
    // The place that decides the rounding lies before the first digit and holds a 0, so the result
    // is zero: 0.04 without decimals has keep -1. A keep of 0 goes on, since 0.5 must still become
    // 1.
    if (keep < 0)
        return {std::string(), zeros};
    if (static_cast<std::size_t>(keep) < digits.size()) {
        const bool roundUp = digits[static_cast<std::size_t>(keep)] >= '5';
        digits.resize(static_cast<std::size_t>(keep));
        if (roundUp) {
            auto i = static_cast<std::ptrdiff_t>(digits.size()) - 1;
            while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
                digits[static_cast<std::size_t>(i)] = '0';
                --i;
            }
            if (i >= 0) {
                ++digits[static_cast<std::size_t>(i)];
            } else {
                // All kept digits were nines, or none was kept. 9.996 with 2 decimals goes from
                // 999 to 000 and then 1000, and the raised exponent splits it into 10 and 00.
                digits.insert(digits.begin(), '1');
                ++exponent;
            }
        }
    }
    const int integerCount = exponent + 1;
    std::string integer;
    std::string fraction;
    if (integerCount > 0) {
        const auto count = static_cast<std::size_t>(integerCount);
        integer = digits.substr(0, count);
        // Numbers beyond 15 integer digits are filled up with zeros: 1e20 gets 6 of them.
        integer.append(count - integer.size(), '0');
        if (count < digits.size())
            fraction = digits.substr(count);
    } else {
        // Restores the zeros after the point: 0.05 has the digit 5 and exponent -2, which gives
        // "05".
        fraction = std::string(static_cast<std::size_t>(-integerCount), '0') + digits;
    }
    fraction.resize(static_cast<std::size_t>(decimals), '0');
    return {integer, fraction};
}

void appendAscii(QString& text, const std::string& ascii)
{
    text += QLatin1String(ascii.data(), static_cast<qsizetype>(ascii.size()));
}

void appendAscii(std::string& text, const std::string& ascii)
{
    text += ascii;
}

void appendChar(QString& text, char c)
{
    text += QLatin1Char(c);
}

void appendChar(std::string& text, char c)
{
    text += c;
}

// Qt's own rounding to 15 significant digits, for the doubles the quick way
// cannot take.
NumberFormat::Digits qtSignificantDigits(double magnitude)
{
    return parseScientific(QString::number(magnitude, 'e', kSignificantDigits - 1).toStdString());
}

} // namespace

// The first unbroken run of placeholders is the number; everything around it is literal text. "R$
// #,##0.00" gives the prefix "R$ ", grouping, one integer digit at least and exactly 2 decimals.
NumberFormat::NumberFormat(QStringView pattern, const QLocale& locale)
{
    qsizetype begin = 0;
    while (begin < pattern.size() && !isPlaceholder(pattern[begin]))
        ++begin;
    qsizetype end = begin;
    while (end < pattern.size() && isPlaceholder(pattern[end]))
        ++end;
    bool afterPoint = false;
    for (QChar c : pattern.mid(begin, end - begin)) {
        if (c == u'.') {
            afterPoint = true;
        } else if (c == u',') {
            if (!afterPoint)
                thousands_ = true;
        } else if (afterPoint) {
            ++maxDecimals_;
            // The last 0 after the point sets the minimum, so "0.0#" shows one or two decimals.
            if (c == u'0')
                minDecimals_ = maxDecimals_;
        } else if (c == u'0') {
            ++minIntegerDigits_;
        }
    }
    unicode_.prefix = pattern.left(begin).toString();
    unicode_.suffix = pattern.mid(end).toString();
    unicode_.groupSeparator = cp1252Separator(locale.groupSeparator());
    unicode_.decimalPoint = cp1252Separator(locale.decimalPoint());
    cp1252_.prefix = toCp1252(unicode_.prefix);
    cp1252_.suffix = toCp1252(unicode_.suffix);
    cp1252_.groupSeparator = toCp1252(unicode_.groupSeparator);
    cp1252_.decimalPoint = toCp1252(unicode_.decimalPoint);
}

NumberFormat::Digits NumberFormat::significantDigits(double magnitude)
{
    // The shortest digits that read back as magnitude are cheap to find. When
    // there are at most 15 of them they are also its rounding to 15 digits:
    // 15-digit decimals lie further apart than two neighbouring normal
    // doubles, so no other 15-digit decimal is as close and no tie can arise.
    // Subnormal doubles are too sparse for that.
    if (magnitude < std::numeric_limits<double>::min())
        return qtSignificantDigits(magnitude);
    // Ample for 17 digits with point and exponent, so the error code needs no test.
    char buffer[32];
    const std::to_chars_result shortest =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    Digits result = parseScientific(std::string_view(buffer, static_cast<std::size_t>(shortest.ptr - buffer)));
    if (result.digits.size() <= kSignificantDigits) {
        // Gives both ways the same 15-digit shape.
        result.digits.resize(kSignificantDigits, '0');
        return result;
    }
    return qtSignificantDigits(magnitude);
}

const char* NumberFormat::specialText(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    return nullptr;
}

NumberFormat::Parts NumberFormat::parts(double value) const
{
    Parts result;
    auto [integer, fraction] = roundedDigits(std::fabs(value), maxDecimals_);
    // find_first_not_of() gives npos for an empty or all-zero text, and the min turns that into
    // erasing it whole; a value below 1 then shows an integer 0 only if the pattern asks for one.
    integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size()));
    if (static_cast<int>(integer.size()) < minIntegerDigits_)
        integer.insert(0, static_cast<std::size_t>(minIntegerDigits_) - integer.size(), '0');
    while (static_cast<int>(fraction.size()) > minDecimals_ && fraction.back() == '0')
        fraction.pop_back();
    // Judged after rounding, so -0.004 with 2 decimals is 0.00 without a minus.
    result.minus = value < 0 && !(onlyZeros(integer) && onlyZeros(fraction));
    result.integer = std::move(integer);
    result.fraction = std::move(fraction);
    return result;
}

template <typename Text>
Text NumberFormat::assemble(const Parts& parts, const Pieces<Text>& pieces, bool thousands)
{
    Text text = pieces.prefix;
    if (parts.minus)
        appendChar(text, '-');
    if (thousands) {
        const std::size_t count = parts.integer.size();
        for (std::size_t i = 0; i < count; ++i) {
            // Counts from the right: with 7 digits the separator precedes indexes 1 and 4, as in
            // 1,234,567.
            if (i > 0 && (count - i) % 3 == 0)
                text += pieces.groupSeparator;
            appendChar(text, parts.integer[i]);
        }
    } else {
        appendAscii(text, parts.integer);
    }
    if (!parts.fraction.empty()) {
        text += pieces.decimalPoint;
        appendAscii(text, parts.fraction);
    }
    text += pieces.suffix;
    return text;
}

QString NumberFormat::format(double value) const
{
    // NaN and infinity leave without prefix or suffix, and must not reach the digit code, which
    // expects a finite number.
    if (const char* special = specialText(value))
        return QString::fromLatin1(special);
    return assemble(parts(value), unicode_, thousands_);
}

std::string NumberFormat::formatCp1252(double value) const
{
    if (const char* special = specialText(value))
        return special;
    return assemble(parts(value), cp1252_, thousands_);
}

} // namespace relata
