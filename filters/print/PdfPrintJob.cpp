#include "filters/print/PdfPrintJob.h"

#include "filters/FilterRegistry.h"
#include "core/Exception.h"
#include "filters/WriterOptions.h"

namespace relata {

namespace {

// A writer of the job's own, not a save filter the dialogs offer: the
// server gets each page as it is written, with the fonts it is drawn in.
std::unique_ptr<TRLPDFFilter> jobWriter()
{
    return std::make_unique<TRLPDFFilter>(WriterOptions{.embedFonts = true, .flushEachPage = true});
}

} // namespace

PdfPrintJob::PdfPrintJob(const CupsJobSettings& settings) : stream_(settings), writer_(jobWriter())
{
    writer_->WriteInto(&stream_);
    write([this] { writer_->BeginDocument(); });
}

// A write that the server did not take is the printer's failure, told with
// its words, not the writer's "cannot write" of a file.
template <typename Step>
void PdfPrintJob::write(Step step)
{
    try {
        step();
    } catch (const FileError&) {
        if (const std::exception_ptr error = stream_.WriteError())
            std::rethrow_exception(error);
        throw;
    }
}

void PdfPrintJob::DrawPage(TRLGraphicSurface& page)
{
    write([&] { writer_->DrawPage(page); });
}

void PdfPrintJob::End()
{
    write([this] { writer_->EndDocument(); });
    stream_.Finish();
}

void PdfPrintJob::Discard()
{
    stream_.Cancel();
}

} // namespace relata
