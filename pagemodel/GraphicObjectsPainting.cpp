// Drawing pages and their objects on a canvas: every object kind's PaintTo
// and the page's PaintTo.
//
// The clip rect and clip stack that the clip objects work with while a page is
// painted are kept per painting thread rather than in the page, so that the
// preview and a background print can paint the same shared page at once.

#include "pagemodel/CanvasRoutines.h"
#include "pagemodel/GraphicObjects.h"
#include "pagemodel/GraphicSurface.h"
#include "pagemodel/MetaConversions.h"
#include "pagemodel/Units.h"
#include "platform/Canvas.h"
#include "platform/Graphic.h"

#include <algorithm>
#include <vector>

namespace relata {
namespace {

// clipRect is the clip now in force, in device coordinates; clipStack holds the ones it replaced,
// innermost last. A page's painting starts with its target rectangle and an empty stack, so after
// equal numbers of sets and resets clipRect is that rectangle again.
struct PaintClipState {
    Rect clipRect;
    std::vector<Rect> clipStack;
};

thread_local PaintClipState paintClip;

// A page coordinate on the device: origin + round(coordinate x scale).
struct Mapping {
    int originX;
    int originY;
    double scaleX;
    double scaleY;

    Point map(const Point& point) const
    {
        // The scaled value is rounded before the origin is added, so moving a page on the device
        // shifts its objects without changing their size or spacing. With originX 10 and scaleX
        // 1.5, x 30 lands on 10 + 45 = 55.
        return {WrappingAdd(originX, RoundToInt32(point.x * scaleX)), WrappingAdd(originY, RoundToInt32(point.y * scaleY))};
    }
    Rect map(const Rect& rect) const
    {
        // Each corner is mapped by itself instead of scaling the width, so rectangles that touch
        // on the page still touch on the device. At scale 0.4, spans 0 to 4 and 4 to 8 become 0 to
        // 2 and 2 to 3: unequal widths, but no gap.
        const Point topLeft = map(Point{rect.left, rect.top});
        const Point bottomRight = map(Point{rect.right, rect.bottom});
        return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    }
    // A rectangle that collapsed at this scale still covers one device pixel.
    Rect mapAtLeastOnePixel(const Rect& rect) const
    {
        Rect result = map(rect);
        // At scale 0.25, left 12 and right 13 both map to 3, so right is raised to 4. A right edge
        // left of the left one also ends up as one pixel.
        result.right = std::max(WrappingAdd(result.left, 1), result.right);
        result.bottom = std::max(WrappingAdd(result.top, 1), result.bottom);
        return result;
    }
    std::vector<Point> map(const TRLMetaPointArray& points) const
    {
        std::vector<Point> result;
        result.reserve(points.size());
        for (const Point& point : points)
            result.push_back(map(point));
        return result;
    }
};

void usePen(Canvas& canvas, const TRLMetaPen& pen, double scaleX)
{
    // Taken afresh from the stored pen each time, so the scaling never builds on a width already
    // scaled. Only the horizontal scale counts for the width, even where scaleY differs.
    canvas.pen = ToCanvasPen(pen);
    ScaleCanvasPenWidth(canvas.pen, scaleX);
}

} // namespace

void TRLPixelObject::PaintTo(Canvas& canvas, int originX, int originY, double scaleX, double scaleY)
{
    const Rect rect = Mapping{originX, originY, scaleX, scaleY}.mapAtLeastOnePixel(BoundsRect);
    canvas.brush.style = BrushStyle::Solid;
    canvas.brush.color = MetaToColor(Color);
    canvas.FillRect(rect);
}

void TRLLineObject::PaintTo(Canvas& canvas, int originX, int originY, double scaleX, double scaleY)
{
    const Mapping mapping{originX, originY, scaleX, scaleY};
    usePen(canvas, Pen, scaleX);
    canvas.brush = ToCanvasBrush(Brush);
    const Point from = mapping.map(FromPoint);
    const Point to = mapping.map(ToPoint);
    canvas.MoveTo(from.x, from.y);
    CanvasStyledLineTo(canvas, to.x, to.y);
}

void TRLRectangleObject::PaintTo(Canvas& canvas, int originX, int originY, double scaleX, double scaleY)
{
    const Rect rect = Mapping{originX, originY, scaleX, scaleY}.mapAtLeastOnePixel(BoundsRect);
    usePen(canvas, Pen, scaleX);
    canvas.brush = ToCanvasBrush(Brush);
    canvas.Rectangle(rect.left, rect.top, rect.right, rect.bottom);
}

void TRLTextObject::PaintTo(Canvas& canvas, int originX, int originY, double scaleX, double scaleY)
{
    const Mapping mapping{originX, originY, scaleX, scaleY};
    const Rect rect = mapping.map(BoundsRect);
    const Point origin = mapping.map(Origin);
    canvas.brush = ToCanvasBrush(Brush);
    // The font as the page was laid out with it, and the text scaled with
    // the geometry: at any zoom a heading keeps its width in its box.
    canvas.font.pixelsPerInch = Canvas::kPagePixelsPerInch;
    ToCanvasFont(Font, Surface(), canvas.font, 1.0);
    // Set up before the scale is changed, so that the reset also happens when drawing the text
    // throws; otherwise the canvas would keep this text's scale for what is drawn next.
    struct TextScale {
        Canvas& canvas;
        ~TextScale() { canvas.ResetTextScale(); }
    } textScale{canvas};
    canvas.SetTextScale(scaleX, scaleY);
    CanvasTextRectEx(canvas, rect, origin.x, origin.y, DisplayText(), Alignment, Layout, TextFlags);
}

void TRLFillRectObject::PaintTo(Canvas& canvas, int originX, int originY, double scaleX, double scaleY)
{
    canvas.brush = ToCanvasBrush(Brush);
    canvas.FillRect(Mapping{originX, originY, scaleX, scaleY}.map(BoundsRect));
}

void TRLEllipseObject::PaintTo(Canvas& canvas, int originX, int originY, double scaleX, double scaleY)
{
    const Rect rect = Mapping{originX, originY, scaleX, scaleY}.map(BoundsRect);
    usePen(canvas, Pen, scaleX);
    canvas.brush = ToCanvasBrush(Brush);
    canvas.Ellipse(rect.left, rect.top, rect.right, rect.bottom);
}

void TRLPolygonObject::PaintTo(Canvas& canvas, int originX, int originY, double scaleX, double scaleY)
{
    usePen(canvas, Pen, scaleX);
    canvas.brush = ToCanvasBrush(Brush);
    canvas.Polygon(Mapping{originX, originY, scaleX, scaleY}.map(Points));
}

void TRLPolylineObject::PaintTo(Canvas& canvas, int originX, int originY, double scaleX, double scaleY)
{
    usePen(canvas, Pen, scaleX);
    // The canvas still carries the brush of whatever was painted before, so the style has to be
    // set even though a polyline has no brush of its own.
    canvas.brush.style = BrushStyle::Clear;
    canvas.Polyline(Mapping{originX, originY, scaleX, scaleY}.map(Points));
}

void TRLImageObject::PaintTo(Canvas& canvas, int originX, int originY, double scaleX, double scaleY)
{
    CanvasStretchGraphic(canvas, Mapping{originX, originY, scaleX, scaleY}.map(BoundsRect), Data, IntegralWidth);
}

void TRLSetClipRectObject::PaintTo(Canvas& canvas, int originX, int originY, double scaleX, double scaleY)
{
    // The outer clip is saved before it is overwritten. The new one is this object's bounds alone,
    // not cut down to the outer clip here.
    paintClip.clipStack.push_back(paintClip.clipRect);
    paintClip.clipRect = Mapping{originX, originY, scaleX, scaleY}.map(BoundsRect);
    CanvasSetClipRect(canvas, paintClip.clipRect);
}

void TRLResetClipRectObject::PaintTo(Canvas& canvas, int, int, double, double)
{
    // After sets A and B, the first reset brings back A and the second the page's rectangle. A
    // further reset finds the stack empty and applies the page's rectangle once more.
    if (!paintClip.clipStack.empty()) {
        paintClip.clipRect = paintClip.clipStack.back();
        paintClip.clipStack.pop_back();
    }
    CanvasSetClipRect(canvas, paintClip.clipRect);
}

void TRLGraphicSurface::PaintTo(Canvas& canvas, const Rect& rect)
{
    // A page without a width would divide by zero, so it is painted unscaled. A page 800 wide in a
    // rectangle 400 wide gets 0.5.
    const double scaleX = Width() == 0 ? 1.0 : static_cast<double>(rect.width()) / Width();
    const double scaleY = Height() == 0 ? 1.0 : static_cast<double>(rect.height()) / Height();
    const PaintClipState outer = std::move(paintClip); // a page painted while painting another keeps both apart
    paintClip = PaintClipState{rect, {}};
    // Runs on a thrown error too. It is declared after outer and so destroyed before it, while the
    // saved state it refers to still exists.
    struct Restore {
        Canvas& canvas;
        const PaintClipState& outer;
        ~Restore()
        {
            CanvasResetClipRect(canvas);
            paintClip = outer;
        }
    } restore{canvas, outer};
    CanvasSetClipRect(canvas, rect);
    // List order matters: later objects paint over earlier ones, and a clip object affects only
    // those after it.
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        try {
            objects_[i]->PaintTo(canvas, rect.left, rect.top, scaleX, scaleY);
        } catch (const GraphicError& error) {
            // Both numbers count from 1: the third object of the page with index 0 is reported as
            // page 1, object 3. The throw ends the page's painting there; other kinds of exception
            // pass through unchanged.
            throw GraphicError("Page " + std::to_string(PageIndex() + 1) + ", object " + std::to_string(i + 1)
                               + " (picture): " + error.what());
        }
    }
}

} // namespace relata
