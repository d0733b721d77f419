#pragma once
// One print job written as a PDF document straight into a CUPS queue: each
// page goes to the print server as soon as the PDF writer has written it,
// with the fonts embedded as subsets so that the printer draws the glyphs the
// pages were measured with. A termination signal while the job runs cancels
// it at the print server before the program ends, so that nothing of it
// prints.

#include "filters/pdf/PDFFilter.h"
#include "core/TempFiles.h"
#include "platform/CupsPrintStream.h"

#include <memory>

namespace relata {

class TRLGraphicSurface;

class PdfPrintJob {
public:
    // Starts the job; throws PrinterRefusedError when the queue does not take it.
    explicit PdfPrintJob(const CupsJobSettings& settings);

    void DrawPage(TRLGraphicSurface& page);
    // Finishes the document: the job prints. Throws PrinterRefusedError when
    // the server does not take it.
    void End();
    // Drops the job: nothing of it prints.
    void Discard();

private:
    template <typename Step>
    void write(Step step);

    CupsPrintStream stream_;
    std::unique_ptr<TRLPDFFilter> writer_;
    // Goes first, before the stream it cancels.
    TerminationTask cancelOnSignal_{[this] { stream_.CancelForTermination(); }};
};

} // namespace relata
