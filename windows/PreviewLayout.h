#pragma once
// Where the pages stand in a page view: the zoom that a page width, whole page
// or several pages setting comes to for the view's size, and the grid of
// pages that fits. Pages stand one at a time while a page does not fit the
// view, and at page width and whole page; otherwise as many whole pages as
// fit stand side by side and in rows.

#include <QRect>
#include <QSize>

namespace relata {

class PreviewLayout {
public:
    static constexpr int kMargin = 12; // around the grid
    static constexpr int kGap = 12;    // between pages

    // zoomSetting: a percentage or one of kZoomPageWidth, kZoomWholePage,
    // kZoomSeveralPages. pageSize in page pixels (96 per inch), viewSize in
    // device pixels.
    PreviewLayout(double zoomSetting, QSize pageSize, QSize viewSize);

    // The percentage the pages are drawn at.
    double zoom() const { return zoom_; }
    int pagesInView() const { return columns_ * rows_; }
    // The whole grid with its margins; the view scrolls over it.
    QSize contentSize() const;
    // The rectangle of the page in slot (0 is the first page in view, then
    // left to right and down) within the content, its left and top grown so
    // that a grid smaller than the view stands in its middle.
    QRect pageRect(int slot) const;

private:
    double zoom_ = 100;
    QSize viewSize_;
    QSize pagePixels_;
    int columns_ = 1;
    int rows_ = 1;
};

} // namespace relata
