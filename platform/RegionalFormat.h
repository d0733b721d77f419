#pragma once
// Numbers and dates in the user's regional settings. The program passes
// QLocale::system(); tests pass the locale they check.

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringView>

namespace relata {

// Formats value with a display format of digit placeholders such as
// "###,##0.00": '0' is a digit always shown, '#' a digit shown when needed, a
// ',' anywhere before the decimal point asks for the thousands separator
// between each group of three integer digits, '.' places the decimal
// separator. Other characters before or after the placeholders are kept.
// Separators come from locale; digits are ASCII. The value is rounded half
// away from zero on its 15 significant decimal digits, so a stored 1.005
// shows as 1.01. A negative value takes a leading '-' unless it rounds to
// zero. A separator outside Windows-1252 (the narrow no-break space of
// French) becomes a no-break space.
QString formatFloat(double value, QStringView pattern, const QLocale& locale);

// The date in the locale's short date format, with the year in four digits
// (pt_BR: 25/12/2025, en_US: 12/25/2025).
QString shortDateText(QDate date, const QLocale& locale);

} // namespace relata
