/*
 * Shows the pages of a storage in a scrolling viewport, with zoom, paging, selection and a
 * highlight. Layout() is worked out anew from the zoom setting, the size of the first page in view
 * and the viewport's size; painting, hit testing and scrolling all place pages by it, so they
 * agree. Code that changes one of these inputs then calls layoutChanged() to renew the scroll
 * ranges and repaint. Pages come through page(), a small cache with the latest used in front. A
 * slot is a page's position in the view, counted from pageIndex_.
 */
#include "windows/Preview.h"

#include "windows/PreviewDefaults.h"
#include "windows/ZoomText.h"
#include "pagemodel/GraphicObjects.h"
#include "pagemodel/GraphicSurface.h"
#include "platform/Canvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace relata {
namespace {

// A4 portrait in page pixels, for a page that does not give its size.
constexpr int kDefaultPageWidth = 794;
constexpr int kDefaultPageHeight = 1123;
// Qt gives wheel turns in eighths of a degree, and a usual notch is 15 degrees: 15 * 8 = 120.
constexpr int kWheelNotch = 120;
// The pages in view and a few behind them stay fetched.
constexpr int kMinimumFetchedPages = 8;

const QColor kBackground(0x80, 0x86, 0x8C);
const QColor kShadow(0x4A, 0x4E, 0x52);
const QColor kSelectionFrame(0x1E, 0x64, 0xC8);
// The last value is the opacity, low enough for the text under the fill to stay readable.
const QColor kHighlightFill(0xFF, 0xD8, 0x00, 0x70);
const QColor kHighlightFrame(0xD0, 0x80, 0x00);

bool isClipObject(const TRLGraphicObject& object)
{
    return object.Kind() == ObjectKind::SetClipRect || object.Kind() == ObjectKind::ResetClipRect;
}

double scaleOf(int deviceLength, int pageLength)
{
    // A page length of 0 gives a scale of 1 instead of a division by zero.
    return pageLength != 0 ? static_cast<double>(deviceLength) / pageLength : 1.0;
}

std::function<void(TRLPreview&)>& pageDrawnHook()
{
    // One hook serves all previews. It is returned by reference, so that SetPageDrawnHook can
    // replace the same object paintPage calls.
    static std::function<void(TRLPreview&)> hook;
    return hook;
}

} // namespace

void SetPageDrawnHook(std::function<void(TRLPreview&)> hook)
{
    pageDrawnHook() = std::move(hook);
}

TRLPreview::TRLPreview(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    // Tells Qt not to clear the viewport before painting. This holds only as long as paintEvent
    // fills the whole exposed area itself, or old pixels would stay.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
}

TRLPreview::~TRLPreview() = default;

void TRLPreview::SetStorage(const std::shared_ptr<TRLGraphicStorage>& storage)
{
    storage_ = storage;
    // Cached pages, selection and highlight refer to page numbers of the old storage. They must go
    // before layoutChanged(), which already fetches a page to measure it.
    pages_.clear();
    selection_.reset();
    highlight_.reset();
    // Set directly, because SetPageIndex(0) would return early when the old storage was at page 0
    // too, leaving the new one without a layout.
    pageIndex_ = 0;
    layoutChanged();
    emit PageChanged();
}

int TRLPreview::PageCount() const
{
    return storage_ ? storage_->PageCount() : 0;
}

void TRLPreview::SetPageIndex(int index)
{
    // The inner max keeps the upper bound at 0 when there are no pages; std::clamp must not get an
    // upper bound below the lower one.
    index = std::clamp(index, 0, std::max(0, PageCount() - 1));
    if (index == pageIndex_)
        return;
    pageIndex_ = index;
    layoutChanged();
    verticalScrollBar()->setValue(0);
    emit PageChanged();
}

bool TRLPreview::GotoPage(int number)
{
    if (number < 1 || number > PageCount())
        return false;
    SetPageIndex(number - 1);
    return true;
}

void TRLPreview::FirstPage()
{
    SetPageIndex(0);
}

void TRLPreview::PriorPage()
{
    SetPageIndex(std::max(0, pageIndex_ - PagesInView()));
}

void TRLPreview::NextPage()
{
    // The last step is shortened to keep the view full: with 10 pages, 4 in view, index 4 leads to
    // 6, not 8. The outer max stops a step backwards when the index is already past that point, as
    // 8 is after GotoPage(9).
    const int lastStart = std::max(0, PageCount() - PagesInView());
    SetPageIndex(std::max(pageIndex_, std::min(pageIndex_ + PagesInView(), lastStart)));
}

void TRLPreview::LastPage()
{
    SetPageIndex(std::max(0, PageCount() - PagesInView()));
}

double TRLPreview::Zoom() const
{
    return Layout().zoom();
}

void TRLPreview::SetZoom(double setting)
{
    // A positive setting is a zoom and is brought into range; otherwise it must be one of the
    // three fit modes, and other values, NaN included, leave the zoom as it was.
    if (setting > 0)
        setting = std::clamp(setting, kMinimumZoom, kMaximumZoom);
    else if (setting != kZoomPageWidth && setting != kZoomWholePage && setting != kZoomSeveralPages)
        return;
    if (setting == zoomSetting_)
        return;
    zoomSetting_ = setting;
    layoutChanged();
    emit ZoomChanged();
}

void TRLPreview::ZoomIn()
{
    // Steps from the layout's zoom, not from zoomSetting_, which may hold the marker of a fit
    // mode. The result is a plain zoom, so stepping leaves the fit mode.
    SetZoom(std::round(Zoom()) + kZoomStep);
}

void TRLPreview::ZoomOut()
{
    SetZoom(std::max(kMinimumZoom, std::round(Zoom()) - kZoomStep));
}

int TRLPreview::PagesInView() const
{
    return Layout().pagesInView();
}

PreviewLayout TRLPreview::Layout() const
{
    // The size of the first page in view sets the grid; fetching it is what
    // drawing it needs anyway.
    return PreviewLayout(zoomSetting_, pageSizeAt(pageIndex_), viewport()->size());
}

void TRLPreview::ScrollBy(int dx, int dy)
{
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
    verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
}

void TRLPreview::ScrollToLeft()
{
    horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
}

void TRLPreview::ScrollToRight()
{
    horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
}

void TRLPreview::ScrollToTop()
{
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void TRLPreview::ScrollToBottom()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

bool TRLPreview::HandleKey(const QKeyEvent& event)
{
    const bool control = event.modifiers() & Qt::ControlModifier;
    const int step = control ? kLargeScrollStep : kScrollStep;
    switch (event.key()) {
    case Qt::Key_Home: control ? FirstPage() : ScrollToLeft(); return true;
    case Qt::Key_End: control ? LastPage() : ScrollToRight(); return true;
    case Qt::Key_PageUp: control ? ScrollToTop() : PriorPage(); return true;
    case Qt::Key_PageDown: control ? ScrollToBottom() : NextPage(); return true;
    case Qt::Key_Left: ScrollBy(-step, 0); return true;
    case Qt::Key_Right: ScrollBy(step, 0); return true;
    case Qt::Key_Up: ScrollBy(0, -step); return true;
    case Qt::Key_Down: ScrollBy(0, step); return true;
    // False lets keyPressEvent pass the key on to the base class.
    default: return false;
    }
}

void TRLPreview::SetSelectMode(bool on)
{
    selectMode_ = on;
    viewport()->setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
    if (!on)
        ClearSelection();
}

bool TRLPreview::SelectAt(QPoint viewportPoint)
{
    const PreviewLayout layout = Layout();
    // Stays empty when the point hits no object, so a click on empty paper or beside the pages
    // clears the selection.
    std::optional<ObjectGroup> found;
    for (int slot = 0; slot < layout.pagesInView() && pageIndex_ + slot < PageCount(); ++slot) {
        const QRect rect = slotRect(layout, slot);
        if (!rect.contains(viewportPoint))
            continue;
        const std::shared_ptr<TRLGraphicSurface> surface = page(pageIndex_ + slot);
        if (!surface)
            break;
        const double scaleX = scaleOf(rect.width(), surface->Width());
        const double scaleY = scaleOf(rect.height(), surface->Height());
        // Back from viewport to page coordinates: a page 800 wide drawn 400 wide has scale 0.5, so
        // a point 100 pixels from its left edge is at x = 200.
        const double x = (viewportPoint.x() - rect.left()) / scaleX;
        const double y = (viewportPoint.y() - rect.top()) / scaleY;
        double smallest = std::numeric_limits<double>::infinity();
        for (int i = 0; i < surface->ObjectCount(); ++i) {
            const TRLGraphicObject& object = surface->Objects(i);
            const Rect& b = object.BoundsRect;
            // Right and bottom edges are outside, so of two objects that touch, only one is hit.
            // Clip objects only set or reset the clipping and cannot be selected.
            if (isClipObject(object) || x < b.left || x >= b.right || y < b.top || y >= b.bottom)
                continue;
            // Multiplied as double, since the product of two large int sides could overflow.
            const double area = static_cast<double>(b.width()) * b.height();
            // The smallest object under the point wins, so a text inside a large frame can still
            // be picked. Of equal areas the first in page order stays.
            if (area < smallest) {
                smallest = area;
                found = ObjectGroup{pageIndex_ + slot, object.GroupId};
            }
        }
        break;
    }
    selection_ = found;
    viewport()->update();
    return found.has_value();
}

void TRLPreview::ClearSelection()
{
    selection_.reset();
    viewport()->update();
}

void TRLPreview::SetHighlight(const std::optional<ObjectGroup>& group)
{
    highlight_ = group;
    if (group) {
        const int pages = PagesInView();
        if (group->page < pageIndex_ || group->page >= pageIndex_ + pages)
            SetPageIndex(group->page);
        const std::shared_ptr<TRLGraphicSurface> surface = page(group->page);
        // Taken after the page change above, since the first page in view and its size set the
        // grid.
        const PreviewLayout layout = Layout();
        if (surface && group->page >= pageIndex_) {
            // Not moved by the scroll position, unlike slotRect(), because ensureVisible()
            // compares it with the scroll values itself.
            const QRect pageRect = layout.pageRect(group->page - pageIndex_);
            for (int index : GroupObjects(*group)) {
                const Rect r = deviceRect(*surface, surface->Objects(index).BoundsRect, pageRect);
                // Rect's right and bottom lie just outside the area, QRect's corner is its last
                // pixel, hence the -1. The loop stops after the group's first object, which alone
                // is scrolled to.
                ensureVisible(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)));
                break;
            }
        }
    }
    viewport()->update();
}

std::optional<QRect> TRLPreview::HighlightRect()
{
    if (!highlight_)
        return std::nullopt;
    const PreviewLayout layout = Layout();
    const int slot = highlight_->page - pageIndex_;
    const std::shared_ptr<TRLGraphicSurface> surface = page(highlight_->page);
    const std::vector<int> objects = GroupObjects(*highlight_);
    if (slot < 0 || slot >= layout.pagesInView() || !surface || objects.empty())
        return std::nullopt;
    const Rect r = deviceRect(*surface, surface->Objects(objects.front()).BoundsRect, slotRect(layout, slot));
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

std::vector<int> TRLPreview::GroupObjects(const ObjectGroup& group)
{
    std::vector<int> indexes;
    const std::shared_ptr<TRLGraphicSurface> surface = page(group.page);
    if (!surface)
        return indexes;
    for (int i = 0; i < surface->ObjectCount(); ++i) {
        const TRLGraphicObject& object = surface->Objects(i);
        // Clip objects are left out as in SelectAt, or a frame would be drawn round a clipping
        // area.
        if (object.GroupId == group.groupId && !isClipObject(object))
            indexes.push_back(i);
    }
    return indexes;
}

std::optional<QPoint> TRLPreview::ViewportPoint(int pageIndex, Point pagePoint)
{
    const PreviewLayout layout = Layout();
    const int slot = pageIndex - pageIndex_;
    const std::shared_ptr<TRLGraphicSurface> surface = page(pageIndex);
    if (slot < 0 || slot >= layout.pagesInView() || !surface)
        return std::nullopt;
    // The way SelectAt goes, in reverse: page coordinates are scaled, rounded and moved to where
    // the scrolled page lies.
    const QRect rect = slotRect(layout, slot);
    return QPoint(rect.left() + static_cast<int>(std::lround(pagePoint.x * scaleOf(rect.width(), surface->Width()))),
                  rect.top() + static_cast<int>(std::lround(pagePoint.y * scaleOf(rect.height(), surface->Height()))));
}

void TRLPreview::paintEvent(QPaintEvent* event)
{
    Canvas canvas(*viewport());
    canvas.painter().fillRect(event->rect(), kBackground);
    const PreviewLayout layout = Layout();
    for (int slot = 0; slot < layout.pagesInView() && pageIndex_ + slot < PageCount(); ++slot) {
        const QRect rect = slotRect(layout, slot);
        // Grown by the 3 pixels of the shadow, so that a page is also drawn when only its shadow
        // needs repainting.
        if (rect.adjusted(0, 0, 3, 3).intersects(event->rect()))
            paintPage(canvas, pageIndex_ + slot, rect);
    }
}

void TRLPreview::paintPage(Canvas& canvas, int index, const QRect& rect)
{
    QPainter& painter = canvas.painter();
    // The white sheet then covers all of the shadow but a strip of 3 pixels at the right and the
    // bottom.
    painter.fillRect(rect.translated(3, 3), kShadow);
    painter.fillRect(rect, Qt::white);
    const std::shared_ptr<TRLGraphicSurface> surface = page(index);
    if (!surface) {
        // a page the cache file could not give back
        painter.setPen(QPen(Qt::gray, 1));
        painter.drawLine(rect.topLeft(), rect.bottomRight());
        painter.drawLine(rect.topRight(), rect.bottomLeft());
        return;
    }
    surface->PaintTo(canvas, Rect{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()});
    paintFrames(canvas, index, rect, *surface);
    // Runs inside the paint event, once for each page drawn, and not for a page that could not be
    // read.
    if (pageDrawnHook())
        pageDrawnHook()(*this);
}

void TRLPreview::paintFrames(Canvas& canvas, int index, const QRect& rect, TRLGraphicSurface& surface)
{
    QPainter& painter = canvas.painter();
    const auto frame = [&](const std::optional<ObjectGroup>& group, const QPen& pen, const QBrush& fill) {
        if (!group || group->page != index)
            return;
        painter.setPen(pen);
        painter.setBrush(fill);
        for (int i : GroupObjects(*group)) {
            const Rect r = deviceRect(surface, surface.Objects(i).BoundsRect, rect);
            // Starts one pixel outside the object, so the line runs round it and does not cover
            // its edge.
            painter.drawRect(QRect(QPoint(r.left - 1, r.top - 1), QPoint(r.right, r.bottom)));
        }
    };
    // The same painter goes on to the next page, so pen, brush and modes are put back afterwards.
    // The modes are set here because the page has just been drawn with this painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    frame(highlight_, QPen(kHighlightFrame, 1), kHighlightFill);
    // Drawn second, so the dashed selection stays visible on top of a highlight of the same group.
    frame(selection_, QPen(kSelectionFrame, 1, Qt::DashLine), Qt::NoBrush);
    painter.restore();
}

Rect TRLPreview::deviceRect(const TRLGraphicSurface& surface, const Rect& bounds, const QRect& pageRect) const
{
    const double scaleX = scaleOf(pageRect.width(), surface.Width());
    const double scaleY = scaleOf(pageRect.height(), surface.Height());
    // Edges are rounded one by one instead of rounding a width, so objects that share an edge on
    // the page still meet on the screen.
    const auto x = [&](int v) { return pageRect.left() + static_cast<int>(std::lround(v * scaleX)); };
    const auto y = [&](int v) { return pageRect.top() + static_cast<int>(std::lround(v * scaleY)); };
    // Keeps at least one pixel each way for lines and tiny objects: 10 to 11 at scale 0.25 rounds
    // to 3 and 3 and is widened to 3 to 4.
    return {x(bounds.left), y(bounds.top), std::max(x(bounds.right), x(bounds.left) + 1),
            std::max(y(bounds.bottom), y(bounds.top) + 1)};
}

void TRLPreview::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutChanged();
}

void TRLPreview::keyPressEvent(QKeyEvent* event)
{
    if (HandleKey(*event))
        event->accept();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void TRLPreview::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (selectMode_ && event->button() == Qt::LeftButton) {
        SelectAt(event->position().toPoint());
        event->accept();
        return;
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void TRLPreview::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (event->modifiers() & Qt::ControlModifier) {
        if (delta != 0)
            delta > 0 ? ZoomIn() : ZoomOut();
        event->accept();
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    // A negative delta turns towards the bottom. When the page fits the viewport, minimum and
    // maximum are equal and both directions count as at the end.
    const bool atEnd = delta < 0 ? bar->value() >= bar->maximum() : bar->value() <= bar->minimum();
    if (delta == 0 || !atEnd) {
        // Ordinary scrolling starts the count afresh, so only turning done at the edge adds up to
        // a page change.
        wheelTurn_ = 0;
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // Turning on past the end of a page goes to the next (or prior) pages.
    wheelTurn_ += delta;
    // Fine wheels and touchpads send small parts of a notch; four events of -30 change the page
    // once, where acting on each would skip pages.
    if (std::abs(wheelTurn_) >= kWheelNotch) {
        const int before = pageIndex_;
        if (wheelTurn_ < 0) {
            NextPage();
        } else {
            PriorPage();
            // Going back enters the prior pages at their bottom, where reading left off. On the
            // first page nothing changed, and the jump would throw the view from its top to its
            // bottom.
            if (pageIndex_ != before)
                ScrollToBottom();
        }
        wheelTurn_ = 0;
    }
    event->accept();
}

void TRLPreview::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    emit Focused(this);
}

void TRLPreview::scrollContentsBy(int, int)
{
    // Replaces the base's handling with a full repaint; slotRect() subtracts the new scroll
    // values, so the pages are drawn at their new places.
    viewport()->update();
}

std::shared_ptr<TRLGraphicSurface> TRLPreview::page(int index) const
{
    if (!storage_ || index < 0 || index >= PageCount())
        return nullptr;
    const auto cached = std::find_if(pages_.begin(), pages_.end(), [index](const auto& entry) {
        return entry.first == index;
    });
    if (cached != pages_.end()) {
        // Moves the page found to the front and keeps the order of the others: A B C becomes C A B
        // when C is asked for. The least recently used page thus stands last.
        std::rotate(pages_.begin(), cached, cached + 1);
        return pages_.front().second;
    }
    std::shared_ptr<TRLGraphicSurface> surface = storage_->GetPage(index);
    if (!surface)
        return nullptr; // unreadable pages are asked for again next time
    pages_.insert(pages_.begin(), {index, surface});
    // Uses the stored count, because PagesInView() would come back into this method through
    // Layout() and pageSizeAt(). With 2 pages in view, 8 + 2 * 2 = 12 pages are kept.
    const std::size_t keep = static_cast<std::size_t>(kMinimumFetchedPages + 2 * std::max(1, lastPagesInView_));
    // Dropping an entry gives up only the cache's share; a caller that still holds the page can go
    // on using it.
    if (pages_.size() > keep)
        pages_.resize(keep);
    return surface;
}

QSize TRLPreview::pageSizeAt(int index) const
{
    const std::shared_ptr<TRLGraphicSurface> surface = page(index);
    // An unreadable page or one without a positive size gets the default size, so the layout can
    // still be worked out.
    if (surface && surface->Width() > 0 && surface->Height() > 0)
        return {surface->Width(), surface->Height()};
    return {kDefaultPageWidth, kDefaultPageHeight};
}

QRect TRLPreview::slotRect(const PreviewLayout& layout, int slot) const
{
    return layout.pageRect(slot).translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
}

void TRLPreview::layoutChanged()
{
    // Renews the count page() uses to limit its cache, which therefore follows changes of zoom,
    // page and viewport size.
    lastPagesInView_ = PagesInView();
    updateScrollBars();
    viewport()->update();
}

void TRLPreview::updateScrollBars()
{
    const QSize content = Layout().contentSize();
    const QSize view = viewport()->size();
    // Content smaller than the viewport gives the range 0 to 0. Qt pulls a scroll value that is
    // now too large back into the new range.
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, std::max(0, content.height() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
}

void TRLPreview::ensureVisible(const QRect& contentRect)
{
    const QSize view = viewport()->size();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // Scrolls only when part of the rectangle is out of view, and then centres it: in a view 600
    // wide, a centre at 1000 gives the value 700. setValue keeps the result within the scroll
    // range.
    if (contentRect.left() < h->value() || contentRect.right() >= h->value() + view.width())
        h->setValue(contentRect.center().x() - view.width() / 2);
    if (contentRect.top() < v->value() || contentRect.bottom() >= v->value() + view.height())
        v->setValue(contentRect.center().y() - view.height() / 2);
}

} // namespace relata
