#pragma once
// The default print filter: prints pages on the selected printer. Each page
// sets the printer's paper size and orientation; a page whose paper differs
// from the running job's ends that job and starts another. Following a build
// (a growing storage), each job goes to the printer as soon as its last page
// is drawn. When the run fails (the build, or a page that cannot be drawn),
// the job under way is dropped. Every object of a
// page is drawn on the printer's surface, stretched from page pixels to
// printer dots: pen widths with the horizontal factor, fonts with the
// vertical one.
//
// On a CUPS queue each job goes instead as a PDF document that the PDF writer
// writes straight into the queue, a page at a time (PdfPrintJob); the job's
// copies, collation, paper and orientation go with it as job options. Qt's
// drawing stays for a printer whose settings the user chose in the settings
// dialog, and for a target that is no CUPS queue.

#include "filters/CustomPrintFilter.h"
#include "filters/print/PrintTarget.h"
#include "core/Geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace relata {

class Canvas;
class PdfPrintJob;
class TRLGraphicObject;
struct DeviceMapping;

class TRLSpoolFilter : public TRLCustomPrintFilter {
public:
    // Prints on target, the system's selected printer unless a test gives another.
    explicit TRLSpoolFilter(PrintTarget& target = SystemPrintTarget());
    ~TRLSpoolFilter() override;

    void BeginDocument() override;
    void EndDocument() override;
    void NewPage() override;
    void DrawPage(TRLGraphicSurface& page) override;

    // Starts a job with this paper (orientation 1 portrait, 2 landscape;
    // width x height in mm, portrait sense) unless the running job has it.
    void SetupPaper(int orientation, double width, double height);

    // The whole sheet on the printer's surface, whose origin is the corner of
    // the printable area.
    Rect PrinterRect;
    bool DocumentStarted = false;
    double CurrentPaperWidth = 0;
    double CurrentPaperHeight = 0;
    std::uint8_t CurrentOrientation = 0;
    // Jobs go to a queue that takes PDF as PDF documents; off, every job is
    // drawn on the target's surface.
    bool PrintThroughPdf = true;

private:
    void beginJob();
    void endJob(bool print);
    void drawObject(Canvas& canvas, const DeviceMapping& mapping, TRLGraphicObject& object);

    PrintTarget& target_;
    std::unique_ptr<PdfPrintJob> pdfJob_;
    // NewPage opens the next sheet only when the next page goes into the
    // same job, so that a change of paper leaves no blank sheet behind.
    bool sheetPending_ = false;
    Rect deviceClipRect_;
    std::vector<Rect> deviceClipStack_;
};

// Makes the spool filter the default print filter (PrintPages without a filter).
void InstallDefaultPrintFilter();

} // namespace relata
