#pragma once
// What the spool filter prints on: a printer with its paper, measurements,
// jobs, sheets and drawing surface. SystemPrintTarget() is the system's
// selected printer; tests stand a drawing of their own in its place to see
// what the filter does.

#include "platform/Canvas.h"
#include "platform/PrinterWrapper.h"

#include <optional>
#include <string>

namespace relata {

class PrintTarget {
public:
    virtual ~PrintTarget() = default;
    // The paper of the next job: width x height in mm, portrait sense.
    virtual void SetPaperSize(bool landscape, double width, double height) = 0;
    virtual PrinterMetrics GetPrinterMetrics() = 0;
    virtual void BeginPrintJob(const std::string& title) = 0;
    virtual void EndPrintJob() = 0;
    // Ends the running job without handing it to the printer.
    virtual void DiscardPrintJob() = 0;
    virtual void NewPrintPage() = 0;
    virtual Canvas& PrinterCanvas() = 0;
    // The printer as a CUPS queue that takes each job as a PDF document,
    // with the job settings it gives; none when jobs are drawn on
    // PrinterCanvas.
    virtual std::optional<CupsJobSettings> PdfQueue() { return std::nullopt; }
};

// The selected printer of PrinterWrapper(); the paper table turns a page's
// paper into the printer's paper code.
PrintTarget& SystemPrintTarget();

} // namespace relata
