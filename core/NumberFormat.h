#pragma once
// A display format of digit placeholders such as "###,##0.00", read once
// together with the separators of one locale, for formatting many values: a
// price column formats one number per record, and parsing the pattern and
// asking the locale again each time cost more than the digits themselves.
//
// '0' is a digit always shown, '#' a digit shown when needed, a ',' anywhere
// before the decimal point asks for the thousands separator between each group
// of three integer digits, '.' places the decimal separator. Other characters
// before or after the placeholders are kept. Separators come from the locale;
// digits are ASCII. The value is rounded half away from zero on its 15
// significant decimal digits, so a stored 1.005 shows as 1.01. A negative
// value takes a leading '-' unless it rounds to zero. A separator outside
// Windows-1252 (the narrow no-break space of French) becomes a no-break space.

#include <QLocale>
#include <QString>
#include <QStringView>

#include <string>

namespace relata {

class NumberFormat {
public:
    NumberFormat(QStringView pattern, const QLocale& locale);

    QString format(double value) const;
    // The same text in Windows-1252: toCp1252(format(value)), built without
    // the detour through QString.
    std::string formatCp1252(double value) const;

    // The 15 significant digits of magnitude (finite, > 0) and the power of
    // ten of the first: what QString::number(magnitude, 'e', 14) writes as
    // "d.dddddddddddddde±x", digits without the point.
    struct Digits {
        std::string digits;
        int exponent = 0;
    };
    static Digits significantDigits(double magnitude);

private:
    // The pieces of a finite value's text, in ASCII, before the separators go in.
    struct Parts {
        bool minus = false;
        std::string integer;
        std::string fraction;
    };
    Parts parts(double value) const;

    // The text of a value that has no digits (NaN, infinities), or nullptr.
    static const char* specialText(double value);

    template <typename Text>
    struct Pieces {
        Text prefix;
        Text suffix;
        Text groupSeparator;
        Text decimalPoint;
    };
    template <typename Text>
    static Text assemble(const Parts& parts, const Pieces<Text>& pieces, bool thousands);

    int minIntegerDigits_ = 0;
    int minDecimals_ = 0;
    int maxDecimals_ = 0;
    bool thousands_ = false;
    Pieces<QString> unicode_;
    Pieces<std::string> cp1252_;
};

} // namespace relata
