#pragma once
// Contrast between two colours as WCAG measures it, and a colour moved just
// far enough from a background to reach a contrast: what keeps the window's
// drawn pictures readable on a light and on a dark palette alike.

#include <QColor>

namespace relata {

// WCAG's relative luminance of an opaque colour, 0 (black) to 1 (white).
double RelativeLuminance(const QColor& colour);
// WCAG's contrast ratio, 1 (the same luminance) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);
// The colour itself when it reaches the ratio against the background, else
// the colour mixed with black or white (whichever the background is farther
// from) until it does; black or white when nothing less does.
QColor WithContrast(const QColor& colour, const QColor& background, double ratio);
// colour moved the fraction toward the background (0: as it is, 1: the background).
QColor MixedToward(const QColor& colour, const QColor& background, double fraction);

} // namespace relata
