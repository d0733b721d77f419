/*
 * Turns numbers and dates into text for the locale passed in, keeping no state between calls.
 */
#include "core/RegionalFormat.h"

#include "core/NumberFormat.h"

#include <QRegularExpression>

namespace relata {

QString formatFloat(double value, QStringView patternText, const QLocale& locale)
{
    return NumberFormat(patternText, locale).format(value);
}

QString shortDateText(QDate date, const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // A whole run of y is replaced at once, so dd/MM/yy becomes dd/MM/yyyy.
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
    return locale.toString(date, format);
}

} // namespace relata
