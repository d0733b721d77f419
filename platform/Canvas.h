#pragma once
// A drawing surface in device pixels with the operations the pages are drawn
// with: a current pen, brush and font that the caller sets before drawing,
// a current pen position, and clipping that replaces rather than intersects.
// Implemented over QPainter; a canvas belongs to one thread while drawing.

#include "platform/CanvasTypes.h"
#include "platform/Geometry.h"

#include <memory>
#include <string_view>
#include <vector>

class QPaintDevice;
class QPainter;

namespace relata {

class Graphic;

class Canvas {
public:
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
    void Polygon(const std::vector<Point>& points);
    void Polyline(const std::vector<Point>& points);
    void FillRect(const Rect& rect);

    // Windows-1252 text with its top-left corner at (x, y).
    void TextOut(int x, int y, std::string_view text);
    void TextRect(const Rect& rect, int x, int y, std::string_view text);
    int TextWidth(std::string_view text) const;
    int TextHeight(std::string_view text) const;

    void StretchDraw(const Rect& rect, const Graphic& graphic);

    void RemoveClipping();
    void ClipToRect(const Rect& rect);

    Color Pixel(int x, int y) const;

    QPainter& painter();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int pixelsPerInch_;
    Point penPos_;
};

} // namespace relata
