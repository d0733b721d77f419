#pragma once
// The drawing routines that every object's PaintTo and the printer output
// share: text placement with alignment, layout, justification and clipping;
// hand-made dashes for wide pens; pictures; clipping; pen width at a scale.

#include "platform/Canvas.h"
#include "platform/CanvasTypes.h"
#include "core/Geometry.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace relata {

// Places one line of text in rect with the canvas's current font and draws
// it. alignment: 1 Left, 2 Right, 3 Center, 4 Justify (Left and Justify start
// at x); layout: 1 Top (at y), 2 Bottom, 3 Center. Measurement includes a
// trailing space, so the text starts half a space after x, or ends half a
// space before rect.right. Justify widens the gaps between words, one space at
// a time from the right, while the text and one more space fit. flags bit 1
// draws unclipped (TextOut); without it the text is clipped to rect
// (TextRect), which a non-Clear brush fills first.
void CanvasTextRectEx(Canvas& canvas, const Rect& rect, int x, int y, std::string_view text, std::uint8_t alignment,
                      std::uint8_t layout, std::uint16_t flags);

// Inserts one space into a gap between words, searching leftwards from the
// 1-based position pos, which the caller keeps between calls; after the first
// word it starts again from the end. False, text unchanged, when the text has
// no gap between words.
bool InsertJustifySpace(std::string& text, int& pos);

// A line from the pen position to (x, y). A pen of width 2 or more in a
// dashed or dotted style is drawn in solid segments of 4 x width per pattern
// unit, from the start point, over the brush colour unless the brush is
// Clear; other pens draw a plain LineTo. The pen ends at (x, y).
void CanvasStyledLineTo(Canvas& canvas, int x, int y);

// Decodes data (EncodeGraphic's form) and stretches the picture into rect;
// nothing for no picture. integralWidth narrows rect to a whole number of
// picture widths plus one pixel. Throws GraphicError for damaged data.
void CanvasStretchGraphic(Canvas& canvas, const Rect& rect, std::string_view data, bool integralWidth);

// Replaces the canvas clip with rect; a rect of zero width or height leaves
// the canvas unclipped.
void CanvasSetClipRect(Canvas& canvas, const Rect& rect);
void CanvasResetClipRect(Canvas& canvas);

// Widths of 2 and more become max(1, trunc(width x scale)); 0 and 1 stay.
void ScaleCanvasPenWidth(CanvasPen& pen, double scale);

} // namespace relata
