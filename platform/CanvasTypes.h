#pragma once
// The drawing state of a canvas: colour, pen, brush and font as the report
// library thinks of them. Enumerations keep the platform's ordinals (a page
// record stores ordinal + 1).

#include <compare>
#include <cstdint>
#include <string>

namespace relata {

// 0x00BBGGRR: red + green * 256 + blue * 65536. Values with the top byte set
// name a system colour (0xFF000000 + index), resolved by ColorToRGB().
using Color = std::uint32_t;

inline constexpr Color clBlack = 0x000000;
inline constexpr Color clWhite = 0xFFFFFF;
inline constexpr Color clRed = 0x0000FF;
inline constexpr Color clGreen = 0x008000;
inline constexpr Color clBlue = 0xFF0000;
inline constexpr Color clSilver = 0xC0C0C0;
inline constexpr Color clGray = 0x808080;
inline constexpr Color clSystemColor = 0xFF000000;
inline constexpr Color clWindow = clSystemColor | 5;
inline constexpr Color clWindowText = clSystemColor | 8;
inline constexpr Color clBtnFace = clSystemColor | 15;

// A plain RGB value for any colour, system colours resolved to the classic
// Windows defaults so that output does not depend on the desktop theme.
Color ColorToRGB(Color color);

enum class PenMode : std::uint8_t {
    Black, White, Nop, Not, Copy, NotCopy, MergePenNot, MaskPenNot,
    MergeNotPen, MaskNotPen, Merge, NotMerge, Mask, NotMask, Xor, NotXor,
};

enum class PenStyle : std::uint8_t { Solid, Dash, Dot, DashDot, DashDotDot, Clear, InsideFrame };

enum class BrushStyle : std::uint8_t { Solid, Clear, Horizontal, Vertical, FDiagonal, BDiagonal, Cross, DiagCross };

enum class FontPitch : std::uint8_t { Default, Variable, Fixed };

// Font style bits.
inline constexpr std::uint8_t fsBold = 1;
inline constexpr std::uint8_t fsItalic = 2;
inline constexpr std::uint8_t fsUnderline = 4;
inline constexpr std::uint8_t fsStrikeOut = 8;

struct CanvasPen {
    Color color = clBlack;
    PenMode mode = PenMode::Copy;
    PenStyle style = PenStyle::Solid;
    int width = 1;
    friend bool operator==(const CanvasPen&, const CanvasPen&) = default;
};

struct CanvasBrush {
    Color color = clWhite;
    BrushStyle style = BrushStyle::Solid;
    friend bool operator==(const CanvasBrush&, const CanvasBrush&) = default;
};

struct CanvasFont {
    std::string name = "Arial";   // face name, Windows-1252
    std::uint8_t charset = 1;     // DEFAULT_CHARSET
    Color color = clBlack;
    int height = -11;             // negative: character height in pixels at pixelsPerInch
    FontPitch pitch = FontPitch::Default;
    int size = 8;                 // points
    std::uint8_t style = 0;       // fsBold | fsItalic | fsUnderline | fsStrikeOut
    int pixelsPerInch = 96;
    friend bool operator==(const CanvasFont&, const CanvasFont&) = default;

    // Sets size and the matching height at pixelsPerInch, as setting a
    // font's size does on the platform.
    void setSize(int points);
};

} // namespace relata
