/*
 * Checks numbers and short dates as regional settings write them. formatFloat takes a pattern in
 * which comma and point are only placeholders, and the locale passed in supplies the real
 * separators; shortDateText takes its order and separators from the locale too. Each call names
 * its locale, so the results do not depend on the machine's settings.
 */
#include "core/RegionalFormat.h"

#include <gtest/gtest.h>

#include <limits>

namespace relata {
namespace {

TEST(RegionalFormat, PriceFormatInBrazilianAndAmericanSettings)
{
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    const QLocale usa(QLocale::English, QLocale::UnitedStates);
    struct Case {
        double value;
        const char* brazil;
        const char* usa;
    };
    // The nearest double to 1.005 lies slightly below it, so rounding it directly to two places
    // would give 1.00. Taken to 15 significant digits first it is 1.00500000000000, a true half,
    // which goes up to 1.01. NaN and infinity bypass the pattern and give the same words in both
    // settings.
    const Case cases[] = {
        {1234.5, "1.234,50", "1,234.50"},
        {0.0, "0,00", "0.00"},
        {0.05, "0,05", "0.05"},
        {-1234.5, "-1.234,50", "-1,234.50"},
        {999.999, "1.000,00", "1,000.00"},       // the carry reaches a new group
        {1.005, "1,01", "1.01"},                 // 15 significant digits, then half away from zero
        {2.675, "2,68", "2.68"},
        {-0.004, "0,00", "0.00"},                // no minus sign on a zero
        {-0.005, "-0,01", "-0.01"},
        {1234567.891, "1.234.567,89", "1,234,567.89"},
        {100.0, "100,00", "100.00"},
        {1e15, "1.000.000.000.000.000,00", "1,000,000,000,000,000.00"},
        {123456789012.34, "123.456.789.012,34", "123,456,789,012.34"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN", "NAN"},
        {-std::numeric_limits<double>::infinity(), "-INF", "-INF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatFloat(c.value, u"###,##0.00", brazil).toStdString(), c.brazil) << c.value;
        EXPECT_EQ(formatFloat(c.value, u"###,##0.00", usa).toStdString(), c.usa) << c.value;
    }
}

TEST(RegionalFormat, OtherPatterns)
{
    const QLocale usa(QLocale::English, QLocale::UnitedStates);
    struct Case {
        const char* pattern;
        double value;
        const char* expected;
    };
    // "0" with 2.5 tells rounding half away from zero, 3, from rounding half to even, which would
    // give 2. A # drops a digit that is not needed, so "#.00" writes 0.5 without a leading zero.
    const Case cases[] = {
        {"0.##", 1.5, "1.5"},        {"0.##", 2.0, "2"},          {"#.00", 0.5, ".50"},
        {"000", 7.0, "007"},         {"0", 2.5, "3"},             {"R$ #,##0.00", 1500.0, "R$ 1,500.00"},
        {"0.00 kg", 0.25, "0.25 kg"}, {"#,##0", 1234567.0, "1,234,567"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatFloat(c.value, QString::fromUtf8(c.pattern), usa).toStdString(), c.expected) << c.pattern;
}

TEST(RegionalFormat, SeparatorsOutsideWindows1252BecomeNoBreakSpaces)
{
    const QLocale france(QLocale::French, QLocale::France);
    const QString text = formatFloat(1234.5, u"###,##0.00", france);
    EXPECT_EQ(text, QString::fromUtf8("1\u00A0234,50"));
}

TEST(RegionalFormat, ShortDateHasAFourDigitYear)
{
    // Day and month differ and both are below ten, so the order and the padding zeros show: 07/03
    // in Brazil against 3/7 in the United States.
    const QDate date(2025, 3, 7);
    EXPECT_EQ(shortDateText(date, QLocale(QLocale::Portuguese, QLocale::Brazil)), "07/03/2025");
    EXPECT_EQ(shortDateText(date, QLocale(QLocale::English, QLocale::UnitedStates)), "3/7/2025");
    EXPECT_EQ(shortDateText(date, QLocale(QLocale::German, QLocale::Germany)), "07.03.2025");
}

} // namespace
} // namespace relata
