#pragma once
// Numbers and dates in the user's regional settings. The program passes
// QLocale::system(); tests pass the locale they check.

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringView>

namespace relata {

// Formats value with a display format of digit placeholders such as
// "###,##0.00" (see NumberFormat, which keeps a format read once for many
// values).
QString formatFloat(double value, QStringView pattern, const QLocale& locale);

// The date in the locale's short date format, with the year in four digits
// (pt_BR: 25/12/2025, en_US: 12/25/2025).
QString shortDateText(QDate date, const QLocale& locale);

} // namespace relata
