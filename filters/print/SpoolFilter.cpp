/*
 * Turns pages into print jobs, either by drawing each object on the target's canvas in printer
 * dots or by handing whole pages to a PdfPrintJob. SetupPaper is the hub: BeginDocument and
 * DrawPage both go through it, and it closes and opens jobs as the paper changes. beginJob chooses
 * the path once for each job; from then on a filled pdfJob_ steers DrawPage and endJob. On the
 * drawing path, PrinterRect from SetupPaper is the basis of both the scaling and the clip.
 */
#include "filters/print/SpoolFilter.h"

#include "filters/FilterRegistry.h"
#include "filters/print/DeviceMapping.h"
#include "filters/print/PdfPrintJob.h"
#include "filters/print/PrintJobTitle.h"
#include "pagemodel/CanvasRoutines.h"
#include "pagemodel/GraphicObjects.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/GraphicSurface.h"
#include "pagemodel/MetaConversions.h"
#include "pagemodel/Units.h"

namespace relata {
namespace {

void usePen(Canvas& canvas, const TRLMetaPen& pen, double scaleX)
{
    // The assignment replaces the whole pen, so the width is scaled after it; in the other order
    // the scaling would be lost.
    canvas.pen = ToCanvasPen(pen);
    ScaleCanvasPenWidth(canvas.pen, scaleX);
}

// The pen, scaled across, and the brush of a shape.
void useShapeStyle(Canvas& canvas, const TRLMetaPen& pen, const TRLMetaBrush& brush, double scaleX)
{
    usePen(canvas, pen, scaleX);
    canvas.brush = ToCanvasBrush(brush);
}

std::vector<Point> devicePoints(const DeviceMapping& mapping, const TRLMetaPointArray& points)
{
    std::vector<Point> result;
    result.reserve(points.size());
    for (const Point& point : points)
        result.push_back(mapping.devicePoint(point));
    return result;
}

} // namespace

TRLSpoolFilter::TRLSpoolFilter(PrintTarget& target) : target_(target) {}

// Defined here, where PdfPrintJob is a complete type: the header only declares it, and the
// unique_ptr member needs the full class to delete it.
TRLSpoolFilter::~TRLSpoolFilter() = default;

void TRLSpoolFilter::BeginDocument()
{
    // EndDocument leaves this flag set. Clearing it makes SetupPaper open a job even when the
    // paper equals that of the document before.
    DocumentStarted = false;
    sheetPending_ = false;
    const TRLGraphicStorage* storage = Storage().get();
    SetupPaper(storage ? storage->Orientation() : 1, storage ? storage->PaperWidth() : 0,
               storage ? storage->PaperHeight() : 0);
}

void TRLSpoolFilter::EndDocument()
{
    // A sheet asked for after the last page is forgotten, so it does not come out blank.
    sheetPending_ = false;
    // A run that fails keeps no output (a build that does not complete, a
    // page that cannot be drawn): the job of its last pages is dropped
    // rather than closed short as if it were the whole document.
    endJob(!RunFailing());
}

// Asks for the queue anew for each job, so PDF or drawing is settled job by job. The title and
// paper are filled in from the storage and the Current fields, which SetupPaper must have set
// before.
void TRLSpoolFilter::beginJob()
{
    std::optional<CupsJobSettings> queue = PrintThroughPdf ? target_.PdfQueue() : std::nullopt;
    if (!queue) {
        target_.BeginPrintJob(PrintJobTitle(Storage().get()));
        return;
    }
    queue->title = PrintJobTitle(Storage().get());
    queue->paperWidth = CurrentPaperWidth;
    queue->paperHeight = CurrentPaperHeight;
    queue->landscape = CurrentOrientation == 2;
    pdfJob_ = std::make_unique<PdfPrintJob>(*queue);
}

// The job under way handed to the printer, or dropped with nothing of it printed.
void TRLSpoolFilter::endJob(bool print)
{
    if (!pdfJob_) {
        print ? target_.EndPrintJob() : target_.DiscardPrintJob();
        return;
    }
    // Taken out of the member first, so pdfJob_ is empty even when End throws, and the job is
    // destroyed on the way out.
    const std::unique_ptr<PdfPrintJob> job = std::move(pdfJob_);
    print ? job->End() : job->Discard();
}

void TRLSpoolFilter::NewPage()
{
    sheetPending_ = true;
}

void TRLSpoolFilter::SetupPaper(int orientation, double width, double height)
{
    // The sizes are compared exactly: the smallest difference starts a new job.
    if (DocumentStarted && width == CurrentPaperWidth && height == CurrentPaperHeight
        && orientation == CurrentOrientation)
        return;
    CurrentPaperWidth = width;
    CurrentPaperHeight = height;
    CurrentOrientation = static_cast<std::uint8_t>(orientation);
    if (DocumentStarted) {
        // Cleared before endJob, so that a job whose end throws no longer counts as running. The
        // old job ends before SetPaperSize, which is meant for the next one.
        DocumentStarted = false;
        endJob(true);
    }
    const bool landscape = orientation == 2;
    target_.SetPaperSize(landscape, width, height);
    const PrinterMetrics m = target_.GetPrinterMetrics();
    if (!landscape) {
        // First the sheet's size in dots, then a shift that puts 0,0 at the corner of the
        // printable area. 210 mm at 600 dots per inch are 4961 dots; with a left offset of 100 the
        // sheet runs from -100 to 4861.
        PrinterRect = {0, 0, RoundToInt32(m.DotsPerInchX * width / 25.4), RoundToInt32(m.DotsPerInchY * height / 25.4)};
        PrinterRect = {-m.OffsetLeft, -m.OffsetTop, PrinterRect.right - m.OffsetLeft, PrinterRect.bottom - m.OffsetTop};
    } else {
        // Turned on its side, the sheet has its height running across, and the offsets turn with
        // it: the bottom one shifts the left edge, the left one the top edge.
        PrinterRect = {0, 0, RoundToInt32(m.DotsPerInchX * height / 25.4), RoundToInt32(m.DotsPerInchY * width / 25.4)};
        PrinterRect = {-m.OffsetBottom, -m.OffsetLeft, PrinterRect.right - m.OffsetBottom,
                       PrinterRect.bottom - m.OffsetLeft};
    }
    beginJob();
    // Set only once beginJob has returned: after a throw the next call tries again instead of
    // taking the job as running.
    DocumentStarted = true;
    sheetPending_ = false; // a new job starts on a fresh sheet
}

void TRLSpoolFilter::DrawPage(TRLGraphicSurface& page)
{
    // Comes first because it may replace the job, and with it pdfJob_, PrinterRect and
    // sheetPending_, which are all read below.
    SetupPaper(page.Orientation(), page.PaperWidth(), page.PaperHeight());
    if (pdfJob_) {
        sheetPending_ = false; // every page of a PDF is a sheet of its own
        pdfJob_->DrawPage(page);
        return;
    }
    if (sheetPending_) {
        sheetPending_ = false;
        target_.NewPrintPage();
    }
    const DeviceMapping mapping = DeviceMapping::forPage(PrinterRect, page.Width(), page.Height());
    Canvas& canvas = target_.PrinterCanvas();
    deviceClipRect_ = PrinterRect;
    deviceClipStack_.clear();
    // A guard rather than a call at the end, so that the clip is also lifted when an object
    // throws, and sets without a reset do not reach the next page.
    struct ResetClip {
        TRLSpoolFilter& filter;
        Canvas& canvas;
        ~ResetClip()
        {
            CanvasResetClipRect(canvas);
            filter.deviceClipStack_.clear();
        }
    } reset{*this, canvas};
    CanvasSetClipRect(canvas, deviceClipRect_);
    for (int i = 0; i < page.ObjectCount(); ++i)
        drawObject(canvas, mapping, page.Objects(i));
}

void TRLSpoolFilter::drawObject(Canvas& canvas, const DeviceMapping& mapping, TRLGraphicObject& object)
{
    // The casts rely on Kind matching the object's class. The canvas keeps its pen and brush from
    // object to object, so each case that draws with them sets them first.
    switch (object.Kind()) {
    case ObjectKind::Pixel: {
        const auto& pixel = static_cast<TRLPixelObject&>(object);
        canvas.brush.style = BrushStyle::Solid;
        canvas.brush.color = MetaToColor(pixel.Color);
        // A page pixel can span several printer dots, so it is filled as a rectangle rather than
        // set as a single dot.
        canvas.FillRect(mapping.deviceRect(pixel.BoundsRect));
        break;
    }
    case ObjectKind::Line: {
        const auto& line = static_cast<TRLLineObject&>(object);
        useShapeStyle(canvas, line.Pen, line.Brush, mapping.scaleX);
        const Point from = mapping.devicePoint(line.FromPoint);
        const Point to = mapping.devicePoint(line.ToPoint);
        canvas.MoveTo(from.x, from.y);
        CanvasStyledLineTo(canvas, to.x, to.y);
        break;
    }
    case ObjectKind::Rectangle: {
        const auto& rectangle = static_cast<TRLRectangleObject&>(object);
        useShapeStyle(canvas, rectangle.Pen, rectangle.Brush, mapping.scaleX);
        const Rect rect = mapping.deviceRect(rectangle.BoundsRect);
        canvas.Rectangle(rect.left, rect.top, rect.right, rect.bottom);
        break;
    }
    case ObjectKind::Text: {
        const auto& text = static_cast<TRLTextObject&>(object);
        canvas.brush = ToCanvasBrush(text.Brush);
        canvas.font.pixelsPerInch = canvas.pixelsPerInch();
        ToCanvasFont(text.Font, text.Surface(), canvas.font, mapping.scaleY);
        CanvasTextRectEx(canvas, mapping.deviceRect(text.BoundsRect), mapping.deviceX(text.Origin.x),
                         mapping.deviceY(text.Origin.y), text.DisplayText(), text.Alignment, text.Layout,
                         text.TextFlags);
        break;
    }
    case ObjectKind::FillRect: {
        const auto& fill = static_cast<TRLFillRectObject&>(object);
        canvas.brush = ToCanvasBrush(fill.Brush);
        canvas.FillRect(mapping.deviceRect(fill.BoundsRect));
        break;
    }
    case ObjectKind::Ellipse: {
        const auto& ellipse = static_cast<TRLEllipseObject&>(object);
        useShapeStyle(canvas, ellipse.Pen, ellipse.Brush, mapping.scaleX);
        const Rect rect = mapping.deviceRect(ellipse.BoundsRect);
        canvas.Ellipse(rect.left, rect.top, rect.right, rect.bottom);
        break;
    }
    case ObjectKind::Polygon: {
        const auto& polygon = static_cast<TRLPolygonObject&>(object);
        useShapeStyle(canvas, polygon.Pen, polygon.Brush, mapping.scaleX);
        canvas.Polygon(devicePoints(mapping, polygon.Points));
        break;
    }
    case ObjectKind::Polyline: {
        const auto& polyline = static_cast<TRLPolylineObject&>(object);
        usePen(canvas, polyline.Pen, mapping.scaleX);
        // This case takes only a pen from the object, so the brush an earlier object left is
        // switched off instead of carried in.
        canvas.brush.style = BrushStyle::Clear;
        canvas.Polyline(devicePoints(mapping, polyline.Points));
        break;
    }
    case ObjectKind::Image: {
        const auto& image = static_cast<TRLImageObject&>(object);
        CanvasStretchGraphic(canvas, mapping.deviceRect(image.BoundsRect), image.Data, image.IntegralWidth);
        break;
    }
    case ObjectKind::SetClipRect:
        // The new clip replaces the one before instead of narrowing it.
        deviceClipStack_.push_back(deviceClipRect_);
        deviceClipRect_ = mapping.deviceRect(object.BoundsRect);
        CanvasSetClipRect(canvas, deviceClipRect_);
        break;
    case ObjectKind::ResetClipRect:
        // A reset without its set keeps the page's clip.
        if (!deviceClipStack_.empty()) {
            deviceClipRect_ = deviceClipStack_.back();
            deviceClipStack_.pop_back();
        }
        CanvasSetClipRect(canvas, deviceClipRect_);
        break;
    }
}

void InstallDefaultPrintFilter()
{
    SetDefaultPrintFilterFactory([] { return std::make_unique<TRLSpoolFilter>(); });
}

} // namespace relata
