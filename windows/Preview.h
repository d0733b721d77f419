#pragma once
// The page view of the preview window: shows the pages of a page storage at a
// zoom, one page or a grid of whole pages at a time, and scrolls over them.
// Pages are fetched from the storage only when they come into view, and only
// the pages in view are drawn, so a list of thousands of pages opens and
// pages as quickly as a short one.
//
// It also frames objects: in the select mode, every object of the page that
// shares the group id of the smallest object clicked on; and the group of a
// text the find dialog found.

#include "windows/PreviewLayout.h"
#include "pagemodel/GraphicStorage.h"
#include "core/Geometry.h"

#include <QAbstractScrollArea>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace relata {

class TRLGraphicSurface;

// The objects of one page that share one group id.
struct ObjectGroup {
    int page = 0;
    std::int32_t groupId = 0;
    bool operator==(const ObjectGroup&) const = default;
};

class TRLPreview : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Arrow keys move by this much, with Ctrl by the larger step.
    static constexpr int kScrollStep = 10;
    static constexpr int kLargeScrollStep = 100;

    explicit TRLPreview(QWidget* parent = nullptr);
    ~TRLPreview() override;

    void SetStorage(const std::shared_ptr<TRLGraphicStorage>& storage);
    int PageCount() const;

    // 0-based index of the first page in view; SetPageIndex clamps it to the list.
    int PageIndex() const { return pageIndex_; }
    void SetPageIndex(int index);
    // Shows the page at this 1-based position in the list; a number outside
    // the list changes nothing and gives false.
    bool GotoPage(int number);
    void FirstPage();
    // Back and forward by the number of pages in view.
    void PriorPage();
    void NextPage();
    // The last page, or the last pages when several are in view.
    void LastPage();

    // As set: a percentage, or kZoomPageWidth, kZoomWholePage, kZoomSeveralPages.
    double ZoomSetting() const { return zoomSetting_; }
    // The percentage the pages are drawn at now.
    double Zoom() const;
    // A percentage below the minimum zoom becomes the minimum.
    void SetZoom(double setting);
    void ZoomIn();
    void ZoomOut();
    int PagesInView() const;
    PreviewLayout Layout() const;

    void ScrollBy(int dx, int dy);
    void ScrollToLeft();
    void ScrollToRight();
    void ScrollToTop();
    void ScrollToBottom();

    // The keys of the page view (paging, scrolling); false for any other key.
    bool HandleKey(const QKeyEvent& event);

    void SetSelectMode(bool on);
    bool SelectMode() const { return selectMode_; }
    // Selects the group of the smallest object under a point of the viewport
    // (clip areas are not objects one can point at); false, and no selection,
    // when no object is there.
    bool SelectAt(QPoint viewportPoint);
    void ClearSelection();
    const std::optional<ObjectGroup>& Selection() const { return selection_; }

    // Frames a found text's group: shows its page and scrolls it into view.
    void SetHighlight(const std::optional<ObjectGroup>& group);
    const std::optional<ObjectGroup>& Highlight() const { return highlight_; }

    // The first framed object of the highlighted group in viewport
    // coordinates, while its page is in view.
    std::optional<QRect> HighlightRect();

    // The objects of a page that a group frames (object indexes), none when
    // the page cannot be read.
    std::vector<int> GroupObjects(const ObjectGroup& group);
    // Where a page point of a page in view stands in the viewport; none for
    // a page out of view.
    std::optional<QPoint> ViewportPoint(int pageIndex, Point pagePoint);

signals:
    void PageChanged();
    void ZoomChanged();
    // Keyboard focus came to this view (it is then the one the commands act on).
    void Focused(TRLPreview* view);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Fetches on demand; the pages fetched last are kept (a cache, hence const).
    std::shared_ptr<TRLGraphicSurface> page(int index) const;
    QSize pageSizeAt(int index) const;
    // The page rect of a slot in viewport coordinates.
    QRect slotRect(const PreviewLayout& layout, int slot) const;
    void layoutChanged();
    void updateScrollBars();
    void ensureVisible(const QRect& contentRect);
    void paintPage(class Canvas& canvas, int index, const QRect& rect);
    void paintFrames(class Canvas& canvas, int index, const QRect& rect, TRLGraphicSurface& page);
    Rect deviceRect(const TRLGraphicSurface& page, const Rect& bounds, const QRect& pageRect) const;

    std::shared_ptr<TRLGraphicStorage> storage_;
    int pageIndex_ = 0;
    double zoomSetting_ = 100;
    bool selectMode_ = false;
    std::optional<ObjectGroup> selection_;
    std::optional<ObjectGroup> highlight_;
    int lastPagesInView_ = 1;
    int wheelTurn_ = 0; // wheel travel past the end of the scroll range
    // The pages fetched last, most recent first: the pages in view and a few before.
    mutable std::vector<std::pair<int, std::shared_ptr<TRLGraphicSurface>>> pages_;
};

// Called with the preview each time it has drawn a page (none by default):
// for measuring the time until the first page is seen.
void SetPageDrawnHook(std::function<void(TRLPreview&)> hook);

} // namespace relata
