#pragma once
// The font metrics service: character widths and font descriptor values of an
// outline font, read from the font's own tables, in units of 1/1000 em. The
// PDF writer takes its font widths and descriptors from here.

#include "core/Exception.h"
#include "core/Geometry.h"

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <utility>

namespace relata {

// A font that cannot be measured. The message is one of the two fixed texts;
// fontName() says which font it was.
class FontMetricsError : public Exception {
public:
    FontMetricsError(const std::string& message, std::string fontName)
        : Exception(message), fontName_(std::move(fontName))
    {
    }
    const std::string& fontName() const { return fontName_; }

private:
    std::string fontName_;
};

struct TRLMetaFontDescriptor {
    std::string FontName;          // as requested
    std::string StyleNames;        // "Bold", "Italic", "Underline", "StrikeOut" run together
    std::int32_t Flags = 32;
    Rect FontBBox;                 // left = xMin, top = yMax, right = xMax, bottom = yMin
    std::int32_t MissingWidth = 0;
    std::int32_t StemV = 0;
    std::int32_t StemH = 0;
    std::int32_t ItalicAngle = 0;  // tenths of a degree, counter-clockwise from vertical
    std::int32_t CapHeight = 0;
    std::int32_t XHeight = 0;
    std::int32_t Ascent = 0;
    std::int32_t Descent = 0;      // positive, below the baseline
    std::int32_t Leading = 0;      // internal leading: Ascent + Descent - 1000
    std::int32_t MaxWidth = 0;
    std::int32_t AvgWidth = 0;
    friend bool operator==(const TRLMetaFontDescriptor&, const TRLMetaFontDescriptor&) = default;
};

struct TRLMetaFontMetrics {
    bool TrueType = false;
    std::string BaseFont;          // as requested
    std::int32_t FirstChar = 0;
    std::int32_t LastChar = 0;
    std::array<std::int32_t, 256> Widths{}; // by Windows-1252 code; only FirstChar..LastChar are set
    TRLMetaFontDescriptor FontDescriptor;
    friend bool operator==(const TRLMetaFontMetrics&, const TRLMetaFontMetrics&) = default;
};

// Measures the font fontName (Windows-1252, resolved through fontconfig as
// every font of the system is) in fontStyle (fsBold | fsItalic | fsUnderline |
// fsStrikeOut) and fills metrics; Widths outside FirstChar..LastChar keep their
// values. Throws FontMetricsError "Invalid font for GetOutlineTextMetrics" for
// a font without outlines and "GetOutlineTextMetrics failed" when its tables
// cannot be read. Keeps no state; safe on any thread while the application
// object lives.
void GetFontMetrics(const std::string& fontName, std::uint8_t fontStyle, TRLMetaFontMetrics& metrics);

// The font program GetFontMetrics measures for fontName in fontStyle, as a
// font file (an sfnt of the face's outline, metric, hinting and naming
// tables), for a document that carries its fonts. Throws FontMetricsError as
// GetFontMetrics does.
std::string GetFontProgram(const std::string& fontName, std::uint8_t fontStyle);

} // namespace relata
