#pragma once
// Measures text as a 96-per-inch screen would, for pages that are laid out
// in page pixels before any canvas exists.

#include "platform/CanvasTypes.h"

#include <QFont>

#include <string_view>

namespace relata {

// The Qt font for a canvas font drawn on a device of devicePixelsPerInch:
// the face resolves through fontconfig (Arial to Liberation Sans, Verdana to
// DejaVu Sans), the size becomes a pixel size so that the result does not
// depend on the screen's own resolution.
QFont ToQFont(const CanvasFont& font, int devicePixelsPerInch);

// Width and height in 96-per-inch pixels of Windows-1252 text in font.
int MeasureTextWidth(const CanvasFont& font, std::string_view text);
int MeasureTextHeight(const CanvasFont& font, std::string_view text);

} // namespace relata
