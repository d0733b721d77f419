/*
 * Turns numbers and dates into text by a locale's conventions. For a number, the display pattern
 * is parsed into literal text, digit limits and a grouping flag; the magnitude is then rounded as
 * a string of decimal digits, its two parts are padded or trimmed to those limits, and sign,
 * separators and literals are joined around them. Dates take a separate, short path through Qt's
 * own format strings. No state is kept between calls.
 */
#include "platform/RegionalFormat.h"

#include <QRegularExpression>

#include <cmath>

namespace relata {
namespace {

// "###,##0.00" gives minIntegerDigits 1, minDecimals and maxDecimals 2, thousands true.
// minDecimals never exceeds maxDecimals.
struct Pattern {
    QString prefix;
    QString suffix;
    int minIntegerDigits = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool thousands = false;
};

bool isPlaceholder(QChar c)
{
    return c == u'#' || c == u'0' || c == u',' || c == u'.';
}

Pattern parsePattern(QStringView text)
{
    Pattern pattern;
    qsizetype begin = 0;
    // A pattern without placeholders becomes all prefix, and the number follows it rounded to a
    // whole.
    while (begin < text.size() && !isPlaceholder(text[begin]))
        ++begin;
    qsizetype end = begin;
    while (end < text.size() && isPlaceholder(text[end]))
        ++end;
    pattern.prefix = text.left(begin).toString();
    pattern.suffix = text.mid(end).toString();
    bool afterPoint = false;
    for (QChar c : text.mid(begin, end - begin)) {
        if (c == u'.') {
            afterPoint = true;
        } else if (c == u',') {
            if (!afterPoint)
                pattern.thousands = true;
        } else if (afterPoint) {
            ++pattern.maxDecimals;
            // The last '0' decides, so a '#' before it counts as required too: ".#0" needs two
            // decimals.
            if (c == u'0')
                pattern.minDecimals = pattern.maxDecimals;
        } else if (c == u'0') {
            ++pattern.minIntegerDigits;
        }
    }
    return pattern;
}

// The decimal digits of |value| rounded half away from zero to `decimals`
// places, taken from its 15 significant digits: integer and fraction parts.
std::pair<QString, QString> roundedDigits(double magnitude, int decimals)
{
    // The integer part stays empty for magnitudes below one; formatFloat adds the zeros the
    // pattern asks for.
    if (magnitude == 0.0)
        return {QString(), QString(decimals, u'0')};
    // d.dddddddddddddde±x
    const QString scientific = QString::number(magnitude, 'e', 14);
    const qsizetype ePos = scientific.indexOf(u'e');
    QString digits = scientific.left(ePos);
    digits.remove(u'.');
    int exponent = scientific.mid(ePos + 1).toInt();
    // digits[0] stands for 10^exponent
    const int keep = exponent + 1 + decimals;
    // The value is below a tenth of the last place kept, so it cannot round up. At keep == 0 it
    // still can: 0.005 to two places becomes 0.01.
    if (keep < 0)
        return {QString(), QString(decimals, u'0')};
    if (keep < digits.size()) {
        const bool roundUp = digits[keep] >= u'5';
        digits.truncate(keep);
        if (roundUp) {
            qsizetype i = digits.size() - 1;
            while (i >= 0 && digits[i] == u'9') {
                digits[i] = u'0';
                --i;
            }
            if (i >= 0) {
                digits[i] = QChar(digits[i].unicode() + 1);
            } else {
                // Every kept digit was 9, or none was kept: 9.996 to two places goes from "999" to
                // "1000", and the exponent rises so that it reads 10.00.
                digits.prepend(u'1');
                ++exponent;
            }
        }
    }
    const int integerCount = exponent + 1;
    QString integer;
    QString fraction;
    if (integerCount > 0) {
        integer = digits.left(integerCount);
        // Beyond 15 significant digits the integer is filled with zeros.
        integer += QString(std::max<qsizetype>(0, integerCount - integer.size()), u'0');
        fraction = digits.mid(integerCount);
    } else {
        fraction = QString(-integerCount, u'0') + digits;
    }
    fraction = fraction.left(decimals);
    fraction += QString(decimals - fraction.size(), u'0');
    return {integer, fraction};
}

QString groupThousands(const QString& integer, QString separator)
{
    QString result;
    const qsizetype count = integer.size();
    for (qsizetype i = 0; i < count; ++i) {
        // count - i digits are still to come, so "1234567" is split before the 2 and the 5.
        if (i > 0 && (count - i) % 3 == 0)
            result += separator;
        result += integer[i];
    }
    return result;
}

// Separators Windows-1252 cannot hold would print as '?'.
QString cp1252Separator(QString separator)
{
    if (separator == QChar(0x202F) || separator == QChar(0x2009))
        return QString(QChar(0x00A0));
    return separator;
}

bool onlyZeros(const QString& digits)
{
    for (QChar c : digits) {
        if (c != u'0')
            return false;
    }
    return true;
}

} // namespace

QString formatFloat(double value, QStringView patternText, const QLocale& locale)
{
    const Pattern pattern = parsePattern(patternText);
    // NaN and infinities have no digits to round, and they return without the pattern's prefix and
    // suffix.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    auto [integer, fraction] = roundedDigits(std::fabs(value), pattern.maxDecimals);
    while (integer.startsWith(u'0'))
        integer.remove(0, 1);
    if (integer.size() < pattern.minIntegerDigits)
        integer.prepend(QString(pattern.minIntegerDigits - integer.size(), u'0'));
    // With "0.0##", 1.5 arrives as "500" and is cut to "5".
    while (fraction.size() > pattern.minDecimals && fraction.endsWith(u'0'))
        fraction.chop(1);
    // Tested after rounding, so -0.004 under "0.00" shows no minus sign.
    const bool zero = onlyZeros(integer) && onlyZeros(fraction);
    QString text = pattern.prefix;
    if (value < 0 && !zero)
        text += u'-';
    text += pattern.thousands ? groupThousands(integer, cp1252Separator(locale.groupSeparator())) : integer;
    if (!fraction.isEmpty())
        text += cp1252Separator(locale.decimalPoint()) + fraction;
    text += pattern.suffix;
    return text;
}

QString shortDateText(QDate date, const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Turns a format such as dd/MM/yy into dd/MM/yyyy.
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
    return locale.toString(date, format);
}

} // namespace relata
