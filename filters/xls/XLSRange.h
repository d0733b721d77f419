#pragma once
// One value placed over a rectangle of cells of a worksheet, with the font,
// alignment and borders it is written with. A range of more than one cell
// becomes a merged area.

#include "platform/CanvasTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace relata {

struct TRLXLSBorder {
    relata::Color Color = 0;
    std::uint8_t LineStyle = 0; // 0 no line ... 13
    std::uint8_t Weight = 0;
    friend bool operator==(const TRLXLSBorder&, const TRLXLSBorder&) = default;
};

// Diagonal down, diagonal up, bottom, left, right, top.
struct TRLXLSBorders {
    std::array<TRLXLSBorder, 6> Lines{};
    friend bool operator==(const TRLXLSBorders&, const TRLXLSBorders&) = default;
};

enum class TRLXLSDataType : std::uint8_t { Number = 0, Text = 1 };

// Spreadsheet alignment codes.
inline constexpr std::uint8_t XLSHorzGeneral = 0;
inline constexpr std::uint8_t XLSHorzLeft = 1;
inline constexpr std::uint8_t XLSHorzCenter = 2;
inline constexpr std::uint8_t XLSHorzRight = 3;
inline constexpr std::uint8_t XLSHorzJustify = 5;
inline constexpr std::uint8_t XLSVertTop = 0;
inline constexpr std::uint8_t XLSVertCenter = 1;
inline constexpr std::uint8_t XLSVertBottom = 2;
inline constexpr std::uint8_t XLSVertJustify = 3;

// How SetValue looks for numbers in a text.
struct XLSValueRecognition {
    bool findValueCells = false;
    char decimalSeparator = ','; // the user's regional one
};

// The font every range starts with: Arial, 10 points, black.
const CanvasFont& DefaultXLSFont();

class TRLXLSRange {
public:
    TRLXLSRange(std::int32_t firstCol, std::int32_t firstRow, std::int32_t lastCol, std::int32_t lastRow)
        : FirstCol(firstCol), FirstRow(firstRow), LastCol(lastCol), LastRow(lastRow)
    {
    }

    // Stores text (CR LF pairs become LF). With value recognition on, a text
    // that reads as a number under the decimal separator becomes a number,
    // held as text with 15 significant digits and that separator.
    void SetValue(std::string_view text, const XLSValueRecognition& recognition);
    // The number a number range holds (Value read back under separator).
    double NumberValue(char decimalSeparator) const;

    bool IsMerged() const { return FirstCol != LastCol || FirstRow != LastRow; }
    bool Covers(std::int32_t col, std::int32_t row) const
    {
        return FirstCol <= col && col <= LastCol && FirstRow <= row && row <= LastRow;
    }
    bool Overlaps(std::int32_t c0, std::int32_t r0, std::int32_t c1, std::int32_t r1) const
    {
        return FirstCol <= c1 && c0 <= LastCol && FirstRow <= r1 && r0 <= LastRow;
    }

    std::int32_t FirstCol;
    std::int32_t FirstRow;
    std::int32_t LastCol;
    std::int32_t LastRow;
    std::string Value; // Windows-1252
    TRLXLSDataType DataType = TRLXLSDataType::Text;
    CanvasFont Font = DefaultXLSFont();
    std::uint8_t HorzAlign = XLSHorzGeneral;
    std::uint8_t VertAlign = XLSVertBottom;
    TRLXLSBorders Borders;
};

// The candidate number of text under separator, or false when text is no
// number: thousands separators dropped, the decimal separator made '.'.
bool ParseXLSNumber(std::string_view text, char decimalSeparator, double& value);

} // namespace relata
