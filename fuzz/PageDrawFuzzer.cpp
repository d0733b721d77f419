// Feeds arbitrary bytes to the report page file reader and takes every page
// it accepts through the two consumers that trust it most: drawing on a
// canvas (pictures decoded, texts measured, clip regions set) and the PDF
// writer (to /dev/null, which is written directly, so no file is made). The
// reader may refuse the bytes, and drawing or writing may refuse a page for
// what it holds (a damaged picture) with their own errors; anything else (a
// crash, a sanitizer report, another exception) is a finding.

#include "filters/pdf/PDFFilter.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/GraphicSurface.h"
#include "pagemodel/LibraryInit.h"
#include "pagemodel/PageModelErrors.h"
#include "platform/Bitmap.h"
#include "core/Exception.h"
#include "platform/Graphic.h"
#include "platform/HeadlessApplication.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <memory>

namespace {

using namespace relata;

// A small canvas: enough to run every drawing routine, cheap to fill.
void drawPages(TRLGraphicStorage& storage)
{
    Bitmap bitmap(64, 90);
    for (int i = 0; i < storage.PageCount(); ++i) {
        const auto page = storage.GetPage(i);
        if (!page)
            continue;
        try {
            page->PaintTo(bitmap.canvas(), Rect{0, 0, 64, 90});
        } catch (const GraphicError&) {
        }
    }
}

void writePdf(const std::shared_ptr<TRLGraphicStorage>& storage)
{
    static TRLPDFFilter filter("FuzzPDF");
    filter.FileName = QStringLiteral("/dev/null");
    filter.ShowProgress = false;
    try {
        filter.ProcessPages(storage, 1, -1, false);
    } catch (const Exception&) {
        // A damaged picture or an unusable font ends the run with a message,
        // as it should; anything else escaping is a finding.
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static const auto application = CreateHeadlessApplication(*argc, *argv);
    static LibraryScope library;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&input);
    buffer.open(QIODevice::ReadOnly);
    const auto storage = TRLGraphicStorage::Create();
    try {
        storage->LoadFromStream(buffer, "fuzz.rpf");
    } catch (const PageFileError&) {
        return 0;
    }
    drawPages(*storage);
    writePdf(storage);
    return 0;
}
