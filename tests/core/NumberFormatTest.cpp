/*
 * Checks the number formatter against independent results: its 15 significant digits against Qt's
 * own conversion, and its direct Windows-1252 output against its Unicode output converted
 * afterwards. Both tests compare two routes to one result, so they can run over many values
 * without a table of expected texts.
 */
#include "core/NumberFormat.h"

#include "core/Cp1252.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace relata {
namespace {

std::string qtDigits(double magnitude)
{
    // Fourteen decimals after the leading digit make 15 significant digits. For 1234.5 Qt gives
    // "1.23450000000000e+03"; without the point, and with the exponent read as a number to lose
    // its sign and padding, that becomes "123450000000000 e3", the form ourDigits builds.
    const QString scientific = QString::number(magnitude, 'e', 14);
    QString digits = scientific.left(scientific.indexOf(u'e'));
    digits.remove(u'.');
    return digits.toStdString() + " e" + QString::number(scientific.mid(scientific.indexOf(u'e') + 1).toInt()).toStdString();
}

std::string ourDigits(double magnitude)
{
    const NumberFormat::Digits digits = NumberFormat::significantDigits(magnitude);
    return digits.digits + " e" + std::to_string(digits.exponent);
}

// The quick way to the 15 significant digits must agree with Qt's rounding
// for every double, not only for the prices of a shop.
TEST(NumberFormat, SignificantDigitsAgreeWithQt)
{
    std::vector<double> values = {
        1.005, 2.675, 0.1, 0.3, 1e15, 1e-300, 123456789012.34, 999999999999999.0, 9999999999999995.0,
        0.30000000000000004, 1.0000000000000002, 5e-324, std::numeric_limits<double>::max(),
        std::numeric_limits<double>::min(), 1234567890123456789.0, 0.5, 99.995, 1.15, 1e22, 1e23, 4.35, 8.875,
    };
    // The fixed seed repeats the same values on each run, so a failure can be reproduced.
    std::mt19937_64 random(20261215);
    std::uniform_int_distribution<std::int64_t> cents(0, 99999999999);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(static_cast<double>(cents(random)) / 100.0);
        values.push_back(static_cast<double>(cents(random)) / 1000.0 * 1.1);
        // Random bits reach the whole range of exponents, very small numbers included. The mask
        // clears the sign bit, because the digits are taken from a magnitude; infinities, NaN and
        // zero are then left out.
        double any = std::bit_cast<double>(random() & 0x7FFFFFFFFFFFFFFFull);
        if (std::isfinite(any) && any > 0)
            values.push_back(any);
    }
    for (double value : values)
        ASSERT_EQ(ourDigits(value), qtDigits(value)) << std::hexfloat << value;
}

TEST(NumberFormat, Windows1252TextIsTheUnicodeTextConverted)
{
    const QLocale locales[] = {QLocale(QLocale::Portuguese, QLocale::Brazil), QLocale(QLocale::French, QLocale::France),
                               QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()};
    // The last two patterns hold the euro sign, which has a byte in Windows-1252, and a Greek
    // omega, which has none and must come out as "?" by both routes.
    const char* patterns[] = {"###,##0.00", "0.##", "R$ #,##0.00", "#,##0 \xE2\x82\xAC", "\xCE\xA9 0.0"};
    const double values[] = {0.0, -0.004, 1234.5, -1234567.891, 999.999, 1e15, 0.05,
                             std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()};
    for (const QLocale& locale : locales) {
        for (const char* pattern : patterns) {
            const NumberFormat format(QString::fromUtf8(pattern), locale);
            for (double value : values) {
                EXPECT_EQ(format.formatCp1252(value), toCp1252(format.format(value)))
                    << locale.name().toStdString() << " " << pattern << " " << value;
            }
        }
    }
}

} // namespace
} // namespace relata
