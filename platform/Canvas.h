#pragma once
// A drawing surface in device pixels with the operations the pages are drawn
// with: a current pen, brush and font that the caller sets before drawing,
// a current pen position, and clipping that replaces rather than intersects.
// Implemented over QPainter; a canvas belongs to one thread while drawing.
//
// Pixel placement follows the platform the pages were designed on, without
// antialiasing: LineTo leaves out its end pixel; Rectangle(l, t, r, b) covers
// l..r-1 and t..b-1, outline included; pens of width 0 and 1 are one device
// pixel wide whatever the scale, wider pens are drawn solid with flat ends and
// centred on the outline (inside it for InsideFrame). The pen mode mixes pen
// and brush with the device as a raster operation where the device supports
// one (QImage in Format_RGB32 or ARGB32_Premultiplied); elsewhere it draws as
// Copy. Dotted and dashed thin lines show the brush colour in their gaps when
// the brush is Solid.

#include "platform/CanvasTypes.h"
#include "core/Geometry.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class QPaintDevice;
class QPainter;
class QRect;
class QString;

namespace relata {

class Graphic;

class Canvas {
public:
    // What Pixel() gives outside the device or on a device that cannot be read.
    static constexpr Color kInvalidPixel = 0xFFFFFFFF;
    // The resolution pages are laid out at.
    static constexpr int kPagePixelsPerInch = 96;

    // Draws on device, which must outlive the canvas. pixelsPerInch is the
    // device's resolution for font sizes (96 for screen-like images).
    explicit Canvas(QPaintDevice& device, int pixelsPerInch = 96);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    CanvasPen pen;
    CanvasBrush brush;
    CanvasFont font;

    int pixelsPerInch() const { return pixelsPerInch_; }

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    Point PenPos() const { return penPos_; }

    void Rectangle(int left, int top, int right, int bottom);
    void Ellipse(int left, int top, int right, int bottom);
    // Filled with the brush (alternate filling), outlined with the pen.
    void Polygon(const std::vector<Point>& points);
    // The pen only; like LineTo, the last point itself stays undrawn.
    void Polyline(const std::vector<Point>& points);
    // The brush only, whatever the pen mode; an empty rect draws nothing.
    void FillRect(const Rect& rect);

    // Windows-1252 text with its top-left corner at (x, y), unclipped. A brush
    // other than Clear first fills the text's own box (TextWidth x TextHeight)
    // with the brush colour. The pen position moves to the end of the text.
    void TextOut(int x, int y, std::string_view text);
    // The same text clipped to rect; a brush other than Clear first fills rect.
    void TextRect(const Rect& rect, int x, int y, std::string_view text);
    // In device pixels with the current font; at 96 pixels per inch these
    // agree with MeasureTextWidth and MeasureTextHeight.
    int TextWidth(std::string_view text) const;
    int TextHeight(std::string_view text) const;

    // Page text: from now on the font is taken at the page's own 96 pixels
    // per inch, and text is measured and drawn as the page lays it out there,
    // scaled by (scaleX, scaleY) like the page's geometry. Text at a zoom is
    // then the page's text made larger or smaller, with the same proportions
    // and the same place in its box, rather than a font of another size
    // whose letters are rounded to other widths. At a scale of 1 on a 96
    // pixels-per-inch device nothing changes. ResetTextScale() goes back to
    // fonts realised at the device's resolution.
    void SetTextScale(double scaleX, double scaleY);
    void ResetTextScale();

    // The picture scaled into rect.
    void StretchDraw(const Rect& rect, const Graphic& graphic);

    void RemoveClipping();
    // Clips all further drawing to rect, replacing any previous clip.
    void ClipToRect(const Rect& rect);

    // The colour of a device pixel as a plain RGB value; kInvalidPixel
    // outside the device or when the device is not a QImage.
    Color Pixel(int x, int y) const;

    // For the rare caller that needs more than the operations above. Clipping
    // set through it is not known to TextRect.
    QPainter& painter();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int pixelsPerInch_;
    Point penPos_;
    bool pageText_ = false;
    double textScaleX_ = 1.0;
    double textScaleY_ = 1.0;

    int fontPixelsPerInch() const;
    int scaledX(double width) const;
    int scaledY(double height) const;
    // Draws text with its top-left corner at device (x, y), scaled as set.
    void drawText(int x, int y, const QString& text);
    // Where the ink of text drawn at (x, y) lies, with room to spare, when
    // the device and font tell it; none when they do not.
    std::optional<QRect> inkOf(int x, int y, std::string_view text) const;
};

} // namespace relata
