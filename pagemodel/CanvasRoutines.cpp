/*
 * Turns one drawing request at a time into Canvas calls, after working out positions, dash
 * segments or a target rectangle. The text and line routines rely on state already set on the
 * canvas (font, pen, brush, pen position), so a caller sets that first. Coordinate sums are done
 * in long long or double and brought back to int by the clamping helpers. The text routine widens
 * its line through the gap search, and the styled line borrows the canvas pen and puts it back.
 */
#include "pagemodel/CanvasRoutines.h"

#include "pagemodel/MetaRecords.h"
#include "platform/Graphic.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace relata {
namespace {

// No real line of text needs more; the bound keeps a damaged rectangle or a
// font without a space width from growing the text for ever.
constexpr int kMaxJustifySpaces = 4096;

// Saturates instead of wrapping, so a coordinate sum beyond the int range stays at the limit on
// its own side.
int clampToInt(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int truncToInt(double value)
{
    // NaN has to go first: std::clamp would pass it through, and converting it to int is
    // undefined.
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(value), static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

// Nearest, ties to even.
long long roundToEven(double value)
{
    // nearbyint follows the current rounding mode, by default ties to even: 2.5 gives 2 and 3.5
    // gives 4.
    return static_cast<long long>(std::nearbyint(value));
}

bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One search for a gap, leftwards from pos; see InsertJustifySpace.
bool insertSpaceLeftOf(std::string& text, int& pos)
{
    // pos is 1-based: text[pos - 1] is the character at pos.
    while (pos >= 1 && isWhite(text[static_cast<std::size_t>(pos - 1)]))
        --pos;
    while (pos >= 1 && !isWhite(text[static_cast<std::size_t>(pos - 1)]))
        --pos;
    // Below 1 the word reaches the start of the text, so there is no gap to its left.
    if (pos < 1)
        return false;
    while (pos >= 1 && isWhite(text[static_cast<std::size_t>(pos - 1)]))
        --pos;
    if (pos < 1)
        return false; // only leading white space before the word
    // As a 0-based index, pos is just behind the character it names, so the space goes to the left
    // edge of the gap. For "a b c" with pos 5 the search stops at 3 and gives "a b  c"; the next
    // call goes on from 3 and widens the gap after "a".
    text.insert(static_cast<std::size_t>(pos), 1, ' ');
    return true;
}

// Lengths in pattern units, drawn and skipped in turn, starting with a drawn one. Each pattern has
// an even number of entries, so a dash still starts the pattern after it wraps around. An empty
// pattern means a plain line.
const std::vector<int>& dashPattern(PenStyle style)
{
    static const std::vector<int> none;
    static const std::vector<int> dash = {3, 1};
    static const std::vector<int> dot = {1, 1};
    static const std::vector<int> dashDot = {2, 1, 1, 1};
    static const std::vector<int> dashDotDot = {3, 1, 1, 1, 1, 1};
    switch (style) {
    case PenStyle::Dash: return dash;
    case PenStyle::Dot: return dot;
    case PenStyle::DashDot: return dashDot;
    case PenStyle::DashDotDot: return dashDotDot;
    default: return none;
    }
}

} // namespace

bool InsertJustifySpace(std::string& text, int& pos)
{
    const int length = static_cast<int>(std::min<std::size_t>(text.size(), std::numeric_limits<int>::max()));
    pos = std::clamp(pos, 0, length);
    if (insertSpaceLeftOf(text, pos))
        return true;
    pos = length;
    return insertSpaceLeftOf(text, pos);
}

void CanvasTextRectEx(Canvas& canvas, const Rect& rect, int x, int y, std::string_view text, std::uint8_t alignment,
                      std::uint8_t layout, std::uint16_t flags)
{
    std::string line(text);
    const int half = canvas.TextWidth(" ") / 2;
    // Measuring a text at a printer's resolution shapes it, which costs as
    // much as drawing it: the width and height are asked only where the
    // alignment needs them.
    const auto width = [&] { return canvas.TextWidth(line + " "); };
    const auto height = [&] { return canvas.TextHeight(line + " "); };

    // With a space 4 wide and a text 50 wide, half is 2 and width() is 54: for rect.right 200 the
    // text starts at 148 and ends at 198.
    if (alignment == MetaTextAlignmentRight)
        x = clampToInt(static_cast<long long>(half) + rect.right - width());
    else if (alignment == MetaTextAlignmentCenter)
        x = clampToInt(half + (static_cast<long long>(rect.left) + rect.right - width()) / 2);
    else
        x = clampToInt(static_cast<long long>(x) + half);

    if (layout == MetaTextLayoutBottom)
        y = clampToInt(static_cast<long long>(rect.bottom) - height());
    else if (layout == MetaTextLayoutCenter)
        y = clampToInt((static_cast<long long>(rect.top) + rect.bottom - height()) / 2);

    if (alignment == MetaTextAlignmentJustify) {
        const long long room = static_cast<long long>(rect.right) - x;
        int pos = static_cast<int>(std::min<std::size_t>(line.size(), std::numeric_limits<int>::max()));
        int lastWidth = -1;
        for (int spaces = 0; spaces < kMaxJustifySpaces; ++spaces) {
            const int grown = canvas.TextWidth(line + " ");
            // The measured trailing space stands for the one about to be inserted, so the line
            // grows only if it will still fit. A width that has not increased ends the loop too,
            // since more spaces would never fill the room.
            if (grown > room || grown <= lastWidth)
                break;
            lastWidth = grown;
            if (!InsertJustifySpace(line, pos))
                break;
        }
    }

    if (flags & TextFlagUnclipped)
        canvas.TextOut(x, y, line);
    else
        canvas.TextRect(rect, x, y, line);
}

void CanvasStyledLineTo(Canvas& canvas, int x, int y)
{
    const std::vector<int>& pattern = dashPattern(canvas.pen.style);
    if (pattern.empty() || canvas.pen.width <= 1) {
        canvas.LineTo(x, y);
        return;
    }
    const CanvasPen saved = canvas.pen;
    const Point start = canvas.PenPos();
    const double dx = static_cast<double>(x) - start.x;
    const double dy = static_cast<double>(y) - start.y;
    const double exactLength = std::sqrt(dx * dx + dy * dy);
    const long long length = roundToEven(exactLength);
    // For a pen 2 wide a unit is 8 pixels, so Dash draws 24 and skips 8. A line of length 50 is
    // drawn to 24, skipped to 32 and drawn to 50, where the last segment is cut short.
    const long long unit = 4LL * saved.width;
    const double directionX = exactLength > 0 ? dx / exactLength : 0.0;
    const double directionY = exactLength > 0 ? dy / exactLength : 0.0;

    canvas.pen.style = PenStyle::Solid;
    if (canvas.brush.style != BrushStyle::Clear) {
        // The gaps between the dashes show the brush colour.
        canvas.pen.color = canvas.brush.color;
        canvas.LineTo(x, y);
    }
    canvas.pen.color = saved.color;
    canvas.MoveTo(start.x, start.y);

    long long distance = 0;
    std::size_t segment = 0;
    bool drawing = true;
    while (distance < length) {
        distance = std::min(length, distance + pattern[segment] * unit);
        // Each point is computed from the start, not from the previous point, so rounding errors
        // do not add up along the line.
        const int px = clampToInt(start.x + roundToEven(static_cast<double>(distance) * directionX));
        const int py = clampToInt(start.y + roundToEven(static_cast<double>(distance) * directionY));
        if (drawing)
            canvas.LineTo(px, py);
        else
            canvas.MoveTo(px, py);
        drawing = !drawing;
        segment = (segment + 1) % pattern.size();
    }

    canvas.pen.style = saved.style;
    canvas.pen.width = saved.width;
    // The rounded length, or a final gap, can leave the pen beside the exact end point.
    canvas.MoveTo(x, y);
}

void CanvasStretchGraphic(Canvas& canvas, const Rect& rect, std::string_view data, bool integralWidth)
{
    const std::unique_ptr<Graphic> graphic = DecodeGraphic(data);
    if (!graphic)
        return;
    Rect target = rect;
    // A picture without width has no whole multiple; it draws nothing anyway.
    if (integralWidth && graphic->width() > 0) {
        const long long pictureWidth = graphic->width();
        // Integer division drops the partial picture: a rect 100 wide and a picture 30 wide give
        // 90, and the extra pixel makes the target 91 wide.
        const long long whole = (static_cast<long long>(rect.right) - rect.left) / pictureWidth * pictureWidth;
        target.right = clampToInt(rect.left + whole + 1);
    }
    canvas.StretchDraw(target, *graphic);
}

void CanvasSetClipRect(Canvas& canvas, const Rect& rect)
{
    // The old clip goes first, so it is gone even when rect is empty and no new one is set.
    canvas.RemoveClipping();
    if (rect.right != rect.left && rect.bottom != rect.top)
        canvas.ClipToRect(rect);
}

void CanvasResetClipRect(Canvas& canvas)
{
    canvas.RemoveClipping();
}

void ScaleCanvasPenWidth(CanvasPen& pen, double scale)
{
    // Truncation can reach 0, hence the lower bound: width 2 at scale 0.4 gives 0.8, then 0, then
    // 1.
    if (pen.width >= 2)
        pen.width = std::max(1, truncToInt(pen.width * scale));
}

} // namespace relata
