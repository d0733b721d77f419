#include "app/ExportTool.h"

#include "export/ExportOptions.h"
#include "export/ExportToolWithoutPages.h"
#include "app/FilterWhileBuilding.h"
#include "app/PageWriters.h"
#include "app/PriceListExport.h"
#include "app/TerminalProgress.h"
#include "filters/CustomSaveFilter.h"
#include "filters/FilterProgress.h"
#include "filters/FilterRegistry.h"
#include "filters/WriterOptions.h"
#include "filters/print/PrintJobTitle.h"
#include "filters/print/SpoolFilter.h"
#include "filters/xls/XLSFilter.h"
#include "core/DocumentTitle.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/GraphicSurface.h"
#include "core/OutputTable.h"
#include "pagemodel/PageModelErrors.h"
#include "core/PageRange.h"
#include "core/ProgramMessages.h"
#include "core/SafeFileSet.h"
#include "pagemodel/Units.h"
#include "platform/Bitmap.h"
#include "core/ByteStream.h"
#include "core/Cp1252.h"
#include "core/Exception.h"
#include "core/Geometry.h"
#include "platform/Graphic.h"
#include "platform/PrinterWrapper.h"

#include <QBuffer>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <new>
#include <vector>

namespace relata {
namespace {

QString message(const std::exception& error)
{
    return QString::fromStdString(error.what());
}

// A file that cannot be written (or a printer that refuses a job) is a fault
// of the output; a page that cannot be drawn or written for what it holds (a
// damaged picture or record, a shape or page too big to draw, more memory
// than there is) of the input.
int exitCodeFor(const std::exception& error)
{
    if (dynamic_cast<const FileError*>(&error) || dynamic_cast<const PrinterError*>(&error))
        return ExportTool::OutputFailed;
    return ExportTool::InputFailed;
}

// What a failed run says: the error's own message, or for memory running out
// (whose message says nothing) what ran out.
QString failureText(const std::exception& error)
{
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return QStringLiteral("There is not enough memory for these pages (%1); the page file may be damaged.")
            .arg(message(error));
    return message(error);
}

// A run's failure written on standard error; its exit status.
int reportFailure(const std::exception_ptr& error, QTextStream& err)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        err << "listaprecos-export: " << failureText(failure) << "\n";
        return exitCodeFor(failure);
    }
}

// The settings of a run of the writer options ask for.
WriterOptions writerOptions(const ExportOptions& options, bool progress)
{
    return {.fileName = options.output,
            .showProgress = progress,
            .compress = options.compress,
            .embedFonts = options.embedFonts,
            .xlsNumbers = options.xlsNumbers,
            .htmlPages = options.htmlPages};
}

// The progress of the tool's runs goes to the terminal for as long as this lives.
class TerminalProgressScope {
public:
    TerminalProgressScope(bool active, QTextStream& stream) : active_(active)
    {
        if (active_)
            SetFilterProgressFactory([&stream] { return std::make_unique<TerminalProgress>(stream); });
    }
    ~TerminalProgressScope()
    {
        if (active_)
            SetFilterProgressFactory(nullptr);
    }
    TerminalProgressScope(const TerminalProgressScope&) = delete;
    TerminalProgressScope& operator=(const TerminalProgressScope&) = delete;

private:
    bool active_;
};

} // namespace

ExportTool::ExportTool() : spoolFilter_(std::make_unique<TRLSpoolFilter>())
{
    // A page file does not name the company; the build of the list does.
    SetPrintJobTitle(toCp1252(DocumentTitle({})));
}

ExportTool::~ExportTool() = default;

int ExportTool::run(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    const ExportCommandLine line = ParseExportArguments(arguments);
    if (!NeedsPages(line))
        return RunWithoutPages(line, out, err);
    if (!line.notice.isEmpty() && !line.options.quiet)
        err << "listaprecos-export: " << line.notice << "\n";
    return run(line.options, out, err);
}

int ExportTool::run(const ExportOptions& options, QTextStream& out, QTextStream& err)
{
    // The server is asked within the print time limit before Qt's printing
    // lists its printers, which waits minutes on a server that never answers.
    if (options.print) {
        if (const std::string problem = PrintServerProblem(); !problem.empty()) {
            err << "listaprecos-export: " << QString::fromStdString(problem) << "\n";
            err.flush();
            return OutputFailed;
        }
    }
    if (options.print && !options.printer.isEmpty() && PrinterWrapper().PrinterIndexOf(options.printer.toStdString()) < 0) {
        if (const std::string problem = PrintServerProblem(); !problem.empty()) {
            err << "listaprecos-export: " << QString::fromStdString(problem) << "\n";
            err.flush();
            return OutputFailed;
        }
        err << "listaprecos-export: "
            << QString::fromStdString(Message(MessageKey::MsgNoSuchPrinter, {options.printer.toStdString()})) << "\n";
        err.flush();
        return UsageError;
    }
    // With the document on standard output, everything else goes to standard error.
    QTextStream& report = options.toStandardOutput() ? err : out;
    int result = Done;
    const OutputEntry* output = options.outputEntry();
    const bool pageWriter = output && HasPageWriter(*output);
    if (options.productTable()) {
        result = ExportProductTable(options, report, err);
    } else if (pageWriter && options.pageFile.isEmpty() && options.everyPage()) {
        result = exportWhileBuilding(*output, options, report, err);
    } else if (options.print && options.pageFile.isEmpty() && options.everyPage()) {
        result = printWhileBuilding(options, out, err);
    } else if (const LoadedPages pages = loadPages(options, report, err); !pages.storage) {
        result = pages.exitCode;
    } else if (options.print) {
        result = print(pages.storage, options, out, err);
    } else if (options.pageImages()) {
        result = exportImages(pages.storage, options, report, err);
    } else if (pageWriter) {
        result = exportThroughFilter(*output, pages.storage, options, report, err);
    } else {
        result = exportPageFile(pages.storage, options, report, err);
    }
    out.flush();
    err.flush();
    return result;
}

ExportTool::LoadedPages ExportTool::loadPages(const ExportOptions& options, QTextStream& out, QTextStream& err)
{
    if (options.pageFile.isEmpty()) {
        // The price list from the shop's database; its messages are those of
        // the program's error boxes.
        PriceListExportStatus failure = ExportFailed;
        auto pages = BuildPriceListPages(out, err, options.quiet, std::nullopt, {}, &failure);
        if (!pages)
            return {nullptr, failure};
        if (!options.pageFileFormat() && !checkRange(*pages, options, err))
            return {nullptr, UsageError};
        return {pages};
    }
    auto storage = TRLGraphicStorage::Create();
    try {
        storage->LoadFromFile(options.pageFile);
    } catch (const std::exception& error) {
        err << "listaprecos-export: " << message(error) << "\n";
        return {nullptr, InputFailed};
    }
    if (storage->PageCount() == 0) {
        // A PDF without a page is one that readers refuse.
        err << "listaprecos-export: " << options.pageFile << " holds no pages; there is nothing to write.\n";
        return {nullptr, InputFailed};
    }
    if (!checkRange(*storage, options, err))
        return {nullptr, UsageError};
    return {storage};
}

// A range is clamped as a run clamps it; one left with no page is refused.
bool ExportTool::checkRange(const TRLGraphicStorage& storage, const ExportOptions& options, QTextStream& err)
{
    if (options.everyPage())
        return true;
    const int count = storage.PageCount();
    const PageRange range = ClampPageRange(options.fromPage, options.toPage, count);
    if (range.first > count) {
        err << "listaprecos-export: " << options.pageFile << " has " << count << " pages; page " << range.first
            << " is not among them.\n";
        return false;
    }
    if (range.isEmpty()) {
        err << "listaprecos-export: the page range from " << options.fromPage << " to " << options.toPage
            << " holds no page.\n";
        return false;
    }
    return true;
}

int ExportTool::exportPageFile(const std::shared_ptr<TRLGraphicStorage>& storage, const ExportOptions& options,
                               QTextStream& out, QTextStream& err)
{
    // The price list's page file always holds every page.
    const LoadedPages pages = options.pageFile.isEmpty() ? LoadedPages{storage} : selectPages(storage, options, err);
    const std::shared_ptr<TRLGraphicStorage>& selected = pages.storage;
    if (!selected)
        return pages.exitCode;
    try {
        selected->SaveToFile(options.output);
    } catch (const std::exception& error) {
        err << "listaprecos-export: " << failureText(error) << "\n";
        return exitCodeFor(error);
    }
    if (!options.quiet)
        out << WrotePagesNotice(selected->PageCount(), options.output) << "\n";
    return Done;
}

// The writer takes each page on a thread of its own as soon as the band
// engine has built it (see FilterWhileBuilding.h); the build's progress is
// the one shown.
int ExportTool::exportWhileBuilding(const OutputEntry& output, const ExportOptions& options, QTextStream& out,
                                    QTextStream& err)
{
    const std::unique_ptr<TRLCustomSaveFilter> writer = MakePageWriter(output, writerOptions(options, false));
    TRLCustomSaveFilter& filter = *writer;
    PriceListExportStatus failure = ExportFailed;
    const auto pages = RunFilterWhileBuilding(filter, [&](const PageStorageHook& hook) {
        return BuildPriceListPages(out, err, options.quiet, std::nullopt, hook, &failure);
    });
    if (!pages)
        return failure; // the build's message is written; the writer kept nothing
    return endOfRun(filter, options, filter.LastBackgroundError(), out, err);
}

int ExportTool::endOfRun(const TRLCustomSaveFilter& filter, const ExportOptions& options, const std::exception_ptr& error,
                         QTextStream& out, QTextStream& err)
{
    if (error)
        return reportFailure(error, err);
    if (!options.quiet)
        out << WrotePagesNotice(PageRange{filter.FirstPage, filter.LastPage}.count(), options.output) << "\n";
    return Done;
}

int ExportTool::exportThroughFilter(const OutputEntry& output, const std::shared_ptr<TRLGraphicStorage>& storage,
                                    const ExportOptions& options, QTextStream& out, QTextStream& err)
{
    const bool progress = ProgressOnError && !options.quiet;
    const TerminalProgressScope scope(progress, err);
    const std::unique_ptr<TRLCustomSaveFilter> writer = MakePageWriter(output, writerOptions(options, progress));
    TRLCustomSaveFilter& filter = *writer;
    std::exception_ptr error;
    try {
        filter.ProcessPages(storage, options.fromPage, options.toPage, false);
    } catch (const std::exception&) {
        error = std::current_exception();
    }
    return endOfRun(filter, options, error, out, err);
}

bool ExportTool::selectPrinter(const ExportOptions& options, QTextStream& err)
{
    TRLPrinterWrapper& printers = PrinterWrapper();
    printers.SelectPrinter(options.printer.isEmpty() ? -1 : printers.PrinterIndexOf(options.printer.toStdString()));
    if (!printers.HasPrinter()) {
        const std::string problem = PrintServerProblem();
        err << "listaprecos-export: "
            << QString::fromStdString(problem.empty() ? MessageText(MessageKey::MsgNoPrinter) : problem) << "\n";
        return false;
    }
    printers.SetCopies(options.copies);
    return true;
}

int ExportTool::endOfPrint(const ExportOptions& options, const std::exception_ptr& error, QTextStream& out,
                           QTextStream& err)
{
    if (error)
        return reportFailure(error, err);
    if (!options.quiet) {
        const std::string printer = PrinterWrapper().PrinterName();
        const long long pages = PageRange{spoolFilter_->FirstPage, spoolFilter_->LastPage}.count();
        const std::string copies = std::to_string(options.copies);
        out << QString::fromStdString(
            options.copies > 1
                ? CountMessage(MessageKey::MsgPrintedPageCopies, MessageKey::MsgPrintedCopies, pages, {printer, copies})
                : CountMessage(MessageKey::MsgPrintedPage, MessageKey::MsgPrintedPages, pages, {printer}))
            << "\n";
    }
    return Done;
}

int ExportTool::print(const std::shared_ptr<TRLGraphicStorage>& storage, const ExportOptions& options, QTextStream& out,
                      QTextStream& err)
{
    if (!selectPrinter(options, err))
        return OutputFailed;
    const bool progress = ProgressOnError && !options.quiet;
    const TerminalProgressScope scope(progress, err);
    spoolFilter_->ShowProgress = progress; // the tool's own printer output, which no dialog offers
    std::exception_ptr error;
    try {
        PrintPages(storage, spoolFilter_.get(), options.fromPage, options.toPage, false);
    } catch (const std::exception&) {
        error = std::current_exception();
    }
    return endOfPrint(options, error, out, err);
}

// Every page of the price list goes to the printer while the list is built
// (see FilterWhileBuilding.h): each job is handed to the printer as soon as
// its last page is built, in the order of a print of the built list. The
// build's progress is the one shown.
int ExportTool::printWhileBuilding(const ExportOptions& options, QTextStream& out, QTextStream& err)
{
    if (!selectPrinter(options, err))
        return OutputFailed;
    spoolFilter_->ShowProgress = false; // the build's progress is the one shown
    PriceListExportStatus failure = ExportFailed;
    const auto pages = RunFilterWhileBuilding(*spoolFilter_, [&](const PageStorageHook& hook) {
        return BuildPriceListPages(out, err, options.quiet, std::nullopt, hook, &failure);
    });
    if (!pages)
        return failure; // the build's message is written; no job was handed on
    return endOfPrint(options, spoolFilter_->LastBackgroundError(), out, err);
}

int ExportTool::exportImages(const std::shared_ptr<TRLGraphicStorage>& storage, const ExportOptions& options,
                             QTextStream& out, QTextStream& err)
{
    const PageRange range = ClampPageRange(options.fromPage, options.toPage, storage->PageCount());
    const QFileInfo output(options.output);
    const QString name = output.path() + QLatin1Char('/') + output.completeBaseName();
    const double scale = options.zoom / 100.0;
    // Every image of the run goes in place at the end, or none does.
    SafeFileSet images;
    try {
        for (int number = range.first; number <= range.last; ++number) {
            const auto page = storage->ReadPage(number - 1);
            if (!page) {
                err << "listaprecos-export: page " << number << " cannot be read.\n";
                return InputFailed;
            }
            const QString fileName = name + QLatin1Char('-') + QString::number(number) + QStringLiteral(".png");
            const int width = std::max(1, RoundToInt32(page->Width() * scale));
            const int height = std::max(1, RoundToInt32(page->Height() * scale));
            Bitmap bitmap(width, height);
            page->PaintTo(bitmap.canvas(), Rect{0, 0, width, height});
            // Encoded in memory first: a write the disk refuses is then the
            // set's to report, with the system's reason ("No space left on
            // device"), which the image writer would lose.
            QByteArray encoded;
            QBuffer buffer(&encoded);
            buffer.open(QIODevice::WriteOnly);
            bitmap.SaveToPng(buffer, fileName);
            QIODevice& file = images.Create(fileName);
            if (!WriteToDevice(file, std::string_view(encoded.constData(), static_cast<std::size_t>(encoded.size())))) {
                const std::string why = file.errorString().toStdString();
                images.Finish(); // throws with the system's reason
                throw FileError(Message(MessageKey::MsgCannotWriteFile, {fileName.toStdString(), why}));
            }
        }
        images.Commit();
    } catch (const std::exception& error) {
        err << "listaprecos-export: " << failureText(error) << "\n";
        return exitCodeFor(error);
    }
    if (!options.quiet)
        out << QString::fromStdString(CountMessage(MessageKey::MsgWrotePageImage, MessageKey::MsgWrotePageImages,
                                                   range.count(), {(name + QStringLiteral("-N.png")).toStdString()}))
            << "\n";
    return Done;
}

ExportTool::LoadedPages ExportTool::selectPages(const std::shared_ptr<TRLGraphicStorage>& storage,
                                               const ExportOptions& options, QTextStream& err)
{
    const int count = storage->PageCount();
    const PageRange range = ClampPageRange(options.fromPage, options.toPage, count);
    if (range == PageRange{1, count})
        return {storage};
    auto selected = TRLGraphicStorage::Create();
    selected->SetProperties(storage->Properties());
    for (int number = range.first; number <= range.last; ++number) {
        std::shared_ptr<TRLGraphicSurface> page;
        try {
            page = storage->ReadPage(number - 1);
        } catch (const std::exception& error) {
            err << "listaprecos-export: " << options.pageFile << ": " << failureText(error) << "\n";
            return {nullptr, InputFailed};
        }
        if (!page) {
            err << "listaprecos-export: " << options.pageFile << ": page " << number << " cannot be read.\n";
            return {nullptr, InputFailed};
        }
        try {
            selected->Add(page);
        } catch (const std::exception& error) {
            err << "listaprecos-export: " << message(error) << "\n";
            return {nullptr, OutputFailed};
        }
    }
    return {selected};
}

} // namespace relata
