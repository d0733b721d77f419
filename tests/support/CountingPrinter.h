#pragma once
// A print filter of its own for the print dialog's list ("Contador"), which
// counts the jobs and sheets it is given instead of printing: for the tests
// that go through the print path without a printer, or beside a print server
// that other tests print on.

#include "filters/print/SpoolFilter.h"
#include "platform/Bitmap.h"
#include "platform/PrinterWrapper.h"

#include <string>

namespace relata::testing {

// A printer that counts what it is given.
class CountingTarget : public PrintTarget {
public:
    void SetPaperSize(bool, double, double) override {}
    PrinterMetrics GetPrinterMetrics() override { return {96, 96, 794, 1123, 0, 0, 0, 0, 794, 1123}; }
    void BeginPrintJob(const std::string&) override
    {
        ++jobs;
        ++sheets;
    }
    void EndPrintJob() override
    {
        ++endedJobs;
        if (!refusal.empty())
            throw PrinterRefusedError("relata-closed", refusal);
    }
    void DiscardPrintJob() override
    {
        ++endedJobs;
        ++discardedJobs;
    }
    void NewPrintPage() override { ++sheets; }
    Canvas& PrinterCanvas() override { return bitmap.canvas(); }

    int jobs = 0;
    int endedJobs = 0;
    int discardedJobs = 0; // of endedJobs, those dropped with nothing printed
    int sheets = 0;
    std::string refusal; // the server's answer when it refuses the job
    Bitmap bitmap{32, 32};
};

// The filter listed as "Contador", printing on its CountingTarget.
class CountingPrinter : public TRLSpoolFilter {
public:
    CountingPrinter() : TRLSpoolFilter(target) {}
    std::string ListCaption() const override { return "Contador"; }
    CountingTarget target;
};

} // namespace relata::testing
