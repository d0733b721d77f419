#pragma once
// Between a canvas's drawing state (pen, brush, font, colour) and the records
// page objects carry, and from the report's text alignment and layout to their
// codes. A code outside its table maps to the default (Copy, Solid, Solid,
// Default, Left, Top).

#include "pagemodel/MetaRecords.h"
#include "platform/CanvasTypes.h"

#include <cstdint>

namespace relata {

class TRLGraphicSurface;

// The report's horizontal alignment and vertical layout of a text.
enum class TextAlignment : std::uint8_t { LeftJustify, RightJustify, Center, Justify };
enum class TextLayout : std::uint8_t { Top, Center, Bottom, Justify };

// The colour as plain RGB bytes, system colours resolved.
TRLMetaColor ColorToMeta(Color color);
// red + green x 256 + blue x 65536.
Color MetaToColor(const TRLMetaColor& color);

TRLMetaPen FromCanvasPen(const CanvasPen& pen);
TRLMetaBrush FromCanvasBrush(const CanvasBrush& brush);
// The face name goes into page's FontNames (looked up, or appended).
TRLMetaFont FromCanvasFont(const CanvasFont& font, TRLGraphicSurface& page);

CanvasPen ToCanvasPen(const TRLMetaPen& pen);
CanvasBrush ToCanvasBrush(const TRLMetaBrush& brush);
// Sets font from a record of page: charset, colour, name, pitch, then the
// size in points, round(Size x scale x PixelsPerInch / font.pixelsPerInch)
// with a resolution of 0 counting as 96 (the height follows the size), and
// the style bits. The record's Height is not used. Throws ListIndexError when
// NameIndex is outside the page's FontNames.
void ToCanvasFont(const TRLMetaFont& metaFont, const TRLGraphicSurface& page, CanvasFont& font, double scale);

// Codes: Left 1, Right 2, Center 3, Justify 4; Top 1, Bottom 2, Center 3 (a
// justified layout is drawn at the top).
std::uint8_t MetaTextAlignment(TextAlignment alignment);
std::uint8_t MetaTextLayout(TextLayout layout);

} // namespace relata
