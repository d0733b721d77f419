#pragma once
// The colour, pen, brush, font and point records that page objects carry, with
// their codes and defaults, and their byte layouts inside an object's body.
// Every code is the canvas enumeration's ordinal plus one, so 0 never occurs in
// a valid record.

#include "pagemodel/RecordPacker.h"
#include "core/Geometry.h"

#include <compare>
#include <cstdint>
#include <vector>

namespace relata {

class ByteReader;
class ByteWriter;

// Pen modes.
inline constexpr std::uint8_t MetaPenModeCopy = 5;
// Pen styles.
inline constexpr std::uint8_t MetaPenStyleSolid = 1;
inline constexpr std::uint8_t MetaPenStyleClear = 6;
// Brush styles.
inline constexpr std::uint8_t MetaBrushStyleSolid = 1;
inline constexpr std::uint8_t MetaBrushStyleClear = 2;
// Font pitches.
inline constexpr std::uint8_t MetaPitchDefault = 1;
// Font style bits; only these four are stored.
inline constexpr std::uint8_t MetaFontStyleBold = 1;
inline constexpr std::uint8_t MetaFontStyleItalic = 2;
inline constexpr std::uint8_t MetaFontStyleUnderline = 4;
inline constexpr std::uint8_t MetaFontStyleStrikeOut = 8;
inline constexpr std::uint8_t MetaFontStyleMask = 15;
// Text alignment and layout. Bottom is 2 and Center 3.
inline constexpr std::uint8_t MetaTextAlignmentLeft = 1;
inline constexpr std::uint8_t MetaTextAlignmentRight = 2;
inline constexpr std::uint8_t MetaTextAlignmentCenter = 3;
inline constexpr std::uint8_t MetaTextAlignmentJustify = 4;
inline constexpr std::uint8_t MetaTextLayoutTop = 1;
inline constexpr std::uint8_t MetaTextLayoutBottom = 2;
inline constexpr std::uint8_t MetaTextLayoutCenter = 3;
// Text flag bits; other bits are kept but mean nothing.
inline constexpr std::uint16_t TextFlagUnclipped = 1;  // drawn without clipping to its bounds
inline constexpr std::uint16_t TextFlagKeepWhole = 4;  // a page cut must not pass through it
inline constexpr std::uint16_t TextFlagsDefault = TextFlagUnclipped | TextFlagKeepWhole;
// Page orientation.
inline constexpr int MetaOrientationPortrait = 1;
inline constexpr int MetaOrientationLandscape = 2;

struct TRLMetaColor {
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
    friend bool operator==(const TRLMetaColor&, const TRLMetaColor&) = default;
};

struct TRLMetaPen {
    TRLMetaColor Color;
    std::uint8_t Mode = MetaPenModeCopy;
    std::uint8_t Style = MetaPenStyleSolid;
    std::int32_t Width = 0; // page pixels; 0 is the thinnest line
    friend bool operator==(const TRLMetaPen&, const TRLMetaPen&) = default;

    // A width of 0 stays 0; any other becomes max(1, round(width x factor)),
    // so a scaled line never vanishes.
    void ScaleWidth(double factor);
};

struct TRLMetaBrush {
    TRLMetaColor Color;
    std::uint8_t Style = MetaBrushStyleSolid;
    friend bool operator==(const TRLMetaBrush&, const TRLMetaBrush&) = default;
};

// The face name is not held here but in the page's FontNames, at NameIndex:
// a font means something only together with its page, and copying it to
// another page goes through the name (TRLTextObject::SetFont).
struct TRLMetaFont {
    std::int32_t PixelsPerInch = 72;
    std::uint8_t Charset = 0;
    TRLMetaColor Color;
    std::int32_t Height = 0; // negative: character height in pixels
    std::int32_t NameIndex = 0;
    std::uint8_t Pitch = MetaPitchDefault;
    std::int32_t Size = 0; // points
    std::uint8_t Style = 0;
    friend bool operator==(const TRLMetaFont&, const TRLMetaFont&) = default;
};

using TRLMetaPointArray = std::vector<Point>;

// Byte layouts inside an object body: colour 3 bytes, pen 9, brush 4, font 22,
// point 8. The Pack functions hold the layouts; the Save functions write
// what they pack.
inline char* PackMetaColor(char* at, const TRLMetaColor& color)
{
    at = PackUInt8(at, color.Red);
    at = PackUInt8(at, color.Green);
    return PackUInt8(at, color.Blue);
}

inline char* PackMetaPen(char* at, const TRLMetaPen& pen)
{
    at = PackMetaColor(at, pen.Color);
    at = PackUInt8(at, pen.Mode);
    at = PackUInt8(at, pen.Style);
    return PackInt32(at, pen.Width);
}

inline char* PackMetaBrush(char* at, const TRLMetaBrush& brush)
{
    at = PackMetaColor(at, brush.Color);
    return PackUInt8(at, brush.Style);
}

inline char* PackMetaFont(char* at, const TRLMetaFont& font)
{
    at = PackInt32(at, font.PixelsPerInch);
    at = PackUInt8(at, font.Charset);
    at = PackMetaColor(at, font.Color);
    at = PackInt32(at, font.Height);
    at = PackInt32(at, font.NameIndex);
    at = PackUInt8(at, font.Pitch);
    at = PackInt32(at, font.Size);
    return PackUInt8(at, font.Style);
}

inline char* PackMetaPoint(char* at, const Point& point)
{
    at = PackInt32(at, point.x);
    return PackInt32(at, point.y);
}

void SaveMetaColor(ByteWriter& writer, const TRLMetaColor& color);
void SaveMetaPen(ByteWriter& writer, const TRLMetaPen& pen);
void SaveMetaBrush(ByteWriter& writer, const TRLMetaBrush& brush);
void SaveMetaFont(ByteWriter& writer, const TRLMetaFont& font);
void SaveMetaPoint(ByteWriter& writer, const Point& point);
// int32 count, then the points.
void SaveMetaPointArray(ByteWriter& writer, const TRLMetaPointArray& points);

TRLMetaColor LoadMetaColor(ByteReader& reader);
TRLMetaPen LoadMetaPen(ByteReader& reader);
TRLMetaBrush LoadMetaBrush(ByteReader& reader);
TRLMetaFont LoadMetaFont(ByteReader& reader);
Point LoadMetaPoint(ByteReader& reader);
// A count of 0 or less gives no points; a count larger than the bytes left
// can hold is an error, raised before anything is allocated.
TRLMetaPointArray LoadMetaPointArray(ByteReader& reader);

} // namespace relata
