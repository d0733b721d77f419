/*
 * Translates a canvas's pen, brush and font into the records page objects carry, and back. Two
 * templates turn enumerators into codes and codes into enumerators using the same counts, so a
 * value inside its table survives the round trip and one outside it becomes the default. Fonts
 * also need their page, because a record holds an index into that page's name table instead of the
 * name.
 */
#include "pagemodel/MetaConversions.h"

#include "pagemodel/GraphicSurface.h"
#include "pagemodel/PageModelErrors.h"
#include "pagemodel/Units.h"

namespace relata {
namespace {

// code = ordinal + 1 for ordinals below count, otherwise fallback.
template <class Enum>
std::uint8_t codeOf(Enum value, int count, std::uint8_t fallback)
{
    // The cast to int lets a value outside the enumeration be tested before it is narrowed to a
    // byte. With a count of 3, ordinal 2 gives code 3 and ordinal 3 gives the fallback.
    const int ordinal = static_cast<int>(value);
    return ordinal >= 0 && ordinal < count ? static_cast<std::uint8_t>(ordinal + 1) : fallback;
}

// The reverse: codes 1..count give ordinal code - 1, others fallback.
template <class Enum>
Enum enumOf(std::uint8_t code, int count, Enum fallback)
{
    return code >= 1 && code <= count ? static_cast<Enum>(code - 1) : fallback;
}

// Both directions share these counts, so extend them together with the enumerations; otherwise a
// new value silently turns into the fallback.
constexpr int kPenModes = 16;
constexpr int kPenStyles = 7;
constexpr int kBrushStyles = 8;
constexpr int kPitches = 3;

} // namespace

TRLMetaColor ColorToMeta(Color color)
{
    // Resolving comes first because the record has room for three channel bytes and no system
    // colour marker. Red is the lowest byte: 0x0000FF becomes red 255, green 0, blue 0.
    const Color rgb = ColorToRGB(color);
    return {static_cast<std::uint8_t>(rgb & 0xFF), static_cast<std::uint8_t>((rgb >> 8) & 0xFF),
            static_cast<std::uint8_t>((rgb >> 16) & 0xFF)};
}

Color MetaToColor(const TRLMetaColor& color)
{
    return static_cast<Color>(color.Red) + static_cast<Color>(color.Green) * 256
        + static_cast<Color>(color.Blue) * 65536;
}

TRLMetaPen FromCanvasPen(const CanvasPen& pen)
{
    TRLMetaPen meta;
    meta.Color = ColorToMeta(pen.color);
    meta.Mode = codeOf(pen.mode, kPenModes, MetaPenModeCopy);
    meta.Style = codeOf(pen.style, kPenStyles, MetaPenStyleSolid);
    meta.Width = pen.width;
    return meta;
}

TRLMetaBrush FromCanvasBrush(const CanvasBrush& brush)
{
    TRLMetaBrush meta;
    meta.Color = ColorToMeta(brush.color);
    meta.Style = codeOf(brush.style, kBrushStyles, MetaBrushStyleSolid);
    return meta;
}

TRLMetaFont FromCanvasFont(const CanvasFont& font, TRLGraphicSurface& page)
{
    TRLMetaFont meta;
    meta.PixelsPerInch = font.pixelsPerInch;
    meta.Charset = font.charset;
    meta.Color = ColorToMeta(font.color);
    meta.Height = font.height;
    // This may append to the page's name table, which is why page is not const. The index is
    // meaningless on another page.
    meta.NameIndex = page.FontNameIndex(font.name);
    meta.Pitch = codeOf(font.pitch, kPitches, MetaPitchDefault);
    meta.Size = font.size;
    meta.Style = font.style & MetaFontStyleMask;
    return meta;
}

CanvasPen ToCanvasPen(const TRLMetaPen& pen)
{
    CanvasPen result;
    result.color = MetaToColor(pen.Color);
    result.mode = enumOf(pen.Mode, kPenModes, PenMode::Copy);
    result.style = enumOf(pen.Style, kPenStyles, PenStyle::Solid);
    result.width = pen.Width;
    return result;
}

CanvasBrush ToCanvasBrush(const TRLMetaBrush& brush)
{
    CanvasBrush result;
    result.color = MetaToColor(brush.Color);
    result.style = enumOf(brush.Style, kBrushStyles, BrushStyle::Solid);
    return result;
}

void ToCanvasFont(const TRLMetaFont& metaFont, const TRLGraphicSurface& page, CanvasFont& font, double scale)
{
    // The index is checked before font is touched, so a failed call leaves font as it was.
    const auto& names = page.FontNames();
    if (metaFont.NameIndex < 0 || metaFont.NameIndex >= static_cast<int>(names.size()))
        throw ListIndexError("List index out of bounds (" + std::to_string(metaFont.NameIndex) + ")");
    font.charset = metaFont.Charset;
    font.color = MetaToColor(metaFont.Color);
    font.name = names[static_cast<std::size_t>(metaFont.NameIndex)];
    font.pitch = enumOf(metaFont.Pitch, kPitches, FontPitch::Default);
    const double recordResolution = metaFont.PixelsPerInch != 0 ? metaFont.PixelsPerInch : 96;
    // The target resolution is taken from font as passed in and is not changed here, so the caller
    // must set it beforehand.
    const double targetResolution = font.pixelsPerInch != 0 ? font.pixelsPerInch : 96;
    // Size 10 at scale 2, recorded at 72 and drawn at 96 per inch, gives 10 x 2 x 72 / 96 = 15
    // points.
    font.setSize(RoundToInt32(metaFont.Size * scale * recordResolution / targetResolution));
    font.style = metaFont.Style & MetaFontStyleMask;
}

std::uint8_t MetaTextAlignment(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::LeftJustify: return MetaTextAlignmentLeft;
    case TextAlignment::RightJustify: return MetaTextAlignmentRight;
    case TextAlignment::Center: return MetaTextAlignmentCenter;
    case TextAlignment::Justify: return MetaTextAlignmentJustify;
    }
    return MetaTextAlignmentLeft;
}

std::uint8_t MetaTextLayout(TextLayout layout)
{
    // Not codeOf: Center has ordinal 1, which would yield code 2, and that means Bottom.
    switch (layout) {
    case TextLayout::Top: return MetaTextLayoutTop;
    case TextLayout::Center: return MetaTextLayoutCenter;
    case TextLayout::Bottom: return MetaTextLayoutBottom;
    case TextLayout::Justify: return MetaTextLayoutTop;
    }
    return MetaTextLayoutTop;
}

} // namespace relata
