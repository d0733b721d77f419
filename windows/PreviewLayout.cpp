/*
 * Turns a zoom setting, a page size and a view size into a fixed grid of page rectangles. The
 * constructor settles the zoom first, then the page's size in pixels, then the columns and rows;
 * contentSize and pageRect only compute from those, so a new setting or view size needs a new
 * object.
 */
#include "windows/PreviewLayout.h"

#include "windows/PreviewDefaults.h"
#include "windows/ZoomText.h"

#include <algorithm>
#include <cmath>

namespace relata {
namespace {

// The zoom at which length page pixels take room device pixels.
double fitting(int room, int length)
{
    return length > 0 ? 100.0 * room / length : 100.0;
}

// A setting that is none of the three constants is taken as a percentage. A view smaller than its
// margins makes the room negative, which the final clamp lifts to 1.
double effectiveZoom(double setting, QSize page, QSize view)
{
    const int roomWidth = view.width() - 2 * PreviewLayout::kMargin;
    const int roomHeight = view.height() - 2 * PreviewLayout::kMargin;
    double zoom = setting;
    if (setting == kZoomPageWidth) {
        zoom = fitting(roomWidth, page.width());
    } else if (setting == kZoomWholePage) {
        zoom = std::min(fitting(roomWidth, page.width()), fitting(roomHeight, page.height()));
    } else if (setting == kZoomSeveralPages) {
        // at least two by two pages
        zoom = std::min(fitting(roomWidth - PreviewLayout::kGap, 2 * page.width()),
                        fitting(roomHeight - PreviewLayout::kGap, 2 * page.height()));
    }
    // A tiny view still shows something rather than nothing.
    return std::clamp(zoom, 1.0, kMaximumZoom);
}

// Whole pixels, never more than the zoom gives, so that fitted pages fit.
int scaled(int length, double zoom)
{
    // The small addition absorbs rounding: a fitted length that computes to 793.9999999 must give
    // 794, not 793.
    return std::max(1, static_cast<int>(std::floor(length * zoom / 100.0 + 1e-6)));
}

int fittingCount(int room, int length)
{
    // n pages need n - 1 gaps, so one gap is added to the room before dividing. With room 500 and
    // length 200: (500 - 24 + 12) / 212 = 2.
    return std::max(1, (room - 2 * PreviewLayout::kMargin + PreviewLayout::kGap) / (length + PreviewLayout::kGap));
}

} // namespace

// pagePixels_ is computed from zoom_, so zoom_ must stay declared before it in the class.
PreviewLayout::PreviewLayout(double zoomSetting, QSize pageSize, QSize viewSize)
    : zoom_(effectiveZoom(zoomSetting, pageSize, viewSize))
    , viewSize_(viewSize)
    , pagePixels_(scaled(pageSize.width(), zoom_), scaled(pageSize.height(), zoom_))
{
    const bool onePage = zoomSetting == kZoomPageWidth || zoomSetting == kZoomWholePage;
    const bool wholePagesFit = pagePixels_.width() + 2 * kMargin <= viewSize.width()
        && pagePixels_.height() + 2 * kMargin <= viewSize.height();
    if (wholePagesFit && !onePage) {
        columns_ = fittingCount(viewSize.width(), pagePixels_.width());
        rows_ = fittingCount(viewSize.height(), pagePixels_.height());
    }
}

QSize PreviewLayout::contentSize() const
{
    return {columns_ * pagePixels_.width() + (columns_ - 1) * kGap + 2 * kMargin,
            rows_ * pagePixels_.height() + (rows_ - 1) * kGap + 2 * kMargin};
}

// Half the spare room goes before the grid, and none when the grid is larger than the view. Two
// columns of 200 in a view of 500 make a content width of 436, so slot 0 starts at 12 + 32 = 44
// and slot 1 at 256.
QRect PreviewLayout::pageRect(int slot) const
{
    const QSize content = contentSize();
    const int left = kMargin + std::max(0, (viewSize_.width() - content.width()) / 2);
    const int top = kMargin + std::max(0, (viewSize_.height() - content.height()) / 2);
    const int column = slot % columns_;
    const int row = slot / columns_;
    return {left + column * (pagePixels_.width() + kGap), top + row * (pagePixels_.height() + kGap),
            pagePixels_.width(), pagePixels_.height()};
}

} // namespace relata
