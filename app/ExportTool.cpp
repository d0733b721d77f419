#include "app/ExportTool.h"

#include "app/ExportOptions.h"
#include "app/ProductTableFile.h"
#include "app/PriceListData.h"
#include "app/PriceListExport.h"
#include "app/PriceListProducts.h"
#include "app/ProgramVersion.h"
#include "app/TerminalProgress.h"
#include "database/DatabaseError.h"
#include "filters/FilterRegistry.h"
#include "filters/html/HTMLFilter.h"
#include "filters/pdf/PDFFilter.h"
#include "filters/print/SpoolFilter.h"
#include "filters/xls/XLSFilter.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/GraphicSurface.h"
#include "pagemodel/PageModelErrors.h"
#include "pagemodel/PageRange.h"
#include "pagemodel/ProgramMessages.h"
#include "pagemodel/SafeFileSet.h"
#include "pagemodel/Units.h"
#include "platform/Bitmap.h"
#include "platform/Exception.h"
#include "platform/Geometry.h"
#include "platform/Graphic.h"
#include "platform/PrinterWrapper.h"
#include "platform/SystemLanguage.h"

#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace relata {
namespace {

QString message(const std::exception& error)
{
    return QString::fromStdString(error.what());
}

// A page that cannot be drawn or written for what it holds (a damaged
// picture, a damaged record) is a fault of the input; anything else of the
// output.
int exitCodeFor(const std::exception& error)
{
    if (dynamic_cast<const GraphicError*>(&error) || dynamic_cast<const PageFileError*>(&error)
        || dynamic_cast<const ListIndexError*>(&error))
        return ExportTool::InputFailed;
    return ExportTool::OutputFailed;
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

// A run's options go to the filter that runs and to no other. Every filter
// is registered for the whole process, where a save dialog may pick it by its
// extension too, so the filter gets back what it had when the run ends.
class FilterSetup {
public:
    FilterSetup(TRLCustomFilter& filter, const ExportOptions& options, bool progress) : filter_(filter)
    {
        set(filter.ShowProgress, progress);
        if (auto* save = dynamic_cast<TRLCustomSaveFilter*>(&filter))
            set(save->FileName, options.output);
        if (auto* xls = dynamic_cast<TRLXLSFilter*>(&filter)) {
            set(xls->Options, options.xlsNumbers ? foFindValueCells : 0);
        } else if (auto* pdf = dynamic_cast<TRLPDFFilter*>(&filter)) {
            set(pdf->CompressContentStreams, options.compress);
            set(pdf->EmbedFonts, options.embedFonts);
        } else if (auto* html = dynamic_cast<TRLHTMLFilter*>(&filter)) {
            set(html->DocumentStyle, options.htmlPages ? dsOldStyle : dsCSS2);
        }
    }
    ~FilterSetup()
    {
        // A run on a thread of its own reads the settings until it ends,
        // also when an exception leaves the run behind.
        filter_.WaitForRun();
        for (auto restore = restores_.rbegin(); restore != restores_.rend(); ++restore)
            (*restore)();
    }
    FilterSetup(const FilterSetup&) = delete;
    FilterSetup& operator=(const FilterSetup&) = delete;

private:
    template <typename Setting, typename Value>
    void set(Setting& setting, Value value)
    {
        restores_.push_back([&setting, kept = setting] { setting = kept; });
        setting = value;
    }

    TRLCustomFilter& filter_;
    std::vector<std::function<void()>> restores_;
};

} // namespace

ExportTool::ExportTool()
    : xlsFilter_(std::make_unique<TRLXLSFilter>("XLSFilter")),
      pdfFilter_(std::make_unique<TRLPDFFilter>("PDFFilter")),
      htmlFilter_(std::make_unique<TRLHTMLFilter>("HTMLFilter")),
      spoolFilter_(std::make_unique<TRLSpoolFilter>())
{
}

ExportTool::~ExportTool() = default;

int ExportTool::run(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    const ExportCommandLine line = ParseExportArguments(arguments);
    switch (line.action) {
    case ExportCommandLine::Refuse:
        err << "listaprecos-export: " << line.error << "\n\n" << line.usage;
        err.flush();
        return UsageError;
    case ExportCommandLine::ShowHelp:
        out << line.usage;
        out.flush();
        return Done;
    case ExportCommandLine::ShowVersion:
        out << VersionText(QStringLiteral("listaprecos-export"));
        out.flush();
        return Done;
    case ExportCommandLine::Run:
        break;
    }
    if (!line.notice.isEmpty() && !line.options.quiet)
        err << "listaprecos-export: " << line.notice << "\n";
    return run(line.options, out, err);
}

int ExportTool::run(const ExportOptions& options, QTextStream& out, QTextStream& err)
{
    if (options.print && !options.printer.isEmpty() && PrinterWrapper().PrinterIndexOf(options.printer.toStdString()) < 0) {
        err << "listaprecos-export: "
            << QString::fromStdString(Message(MessageKey::MsgNoSuchPrinter, {options.printer.toStdString()})) << "\n";
        err.flush();
        return UsageError;
    }
    // With the document on standard output, everything else goes to standard error.
    QTextStream& report = options.toStandardOutput() ? err : out;
    int result = Done;
    TRLCustomSaveFilter* filter = options.print ? nullptr : ExportSaveFilter(options.format);
    if (options.productTable()) {
        result = exportProductTable(options, ProductTableWriterFor(options.format), report, err);
    } else if (filter && options.pageFile.isEmpty() && options.everyPage()) {
        result = exportWhileBuilding(*filter, options, report, err);
    } else if (const LoadedPages pages = loadPages(options, report, err); !pages.storage) {
        result = pages.exitCode;
    } else if (options.print) {
        result = print(pages.storage, options, out, err);
    } else if (options.pageImages()) {
        result = exportImages(pages.storage, options, report, err);
    } else if (filter) {
        result = exportThroughFilter(*filter, pages.storage, options, report, err);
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
        auto pages = BuildPriceListPages(out, err, options.quiet);
        if (!pages)
            return {nullptr, InputFailed};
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
        err << "listaprecos-export: " << message(error) << "\n";
        return OutputFailed;
    }
    if (!options.quiet)
        out << WrotePagesNotice(selected->PageCount(), options.output) << "\n";
    return Done;
}

// The writer takes each page on a thread of its own as soon as the band
// engine has built it, so that building and writing share the machine's
// cores; the pages, their order and the cache file are those of a build
// followed by a save. The build's progress is the one shown.
int ExportTool::exportWhileBuilding(TRLCustomSaveFilter& filter, const ExportOptions& options, QTextStream& out,
                                    QTextStream& err)
{
    const FilterSetup setup(filter, options, false);
    // Whatever way the build ends, even by an exception, the writer must
    // stop waiting for pages.
    struct Growth {
        std::shared_ptr<TRLGraphicStorage> storage;
        void end(bool complete)
        {
            if (storage)
                storage->EndGrowing(complete);
            storage.reset();
        }
        ~Growth() { end(false); }
    } growth;
    const auto pages = BuildPriceListPages(out, err, options.quiet, std::nullopt, [&](const auto& storage) {
        storage->BeginGrowing();
        growth.storage = storage;
        filter.ProcessPages(storage, 1, -1, true);
    });
    growth.end(pages != nullptr);
    filter.WaitForRun();
    if (!pages)
        return InputFailed; // the build's message is written; the writer kept nothing
    return endOfRun(filter, options, filter.LastBackgroundError(), out, err);
}

int ExportTool::endOfRun(const TRLCustomSaveFilter& filter, const ExportOptions& options, const std::exception_ptr& error,
                         QTextStream& out, QTextStream& err)
{
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& failure) {
            err << "listaprecos-export: " << message(failure) << "\n";
            return exitCodeFor(failure);
        }
    }
    if (!options.quiet)
        out << WrotePagesNotice(PageRange{filter.FirstPage, filter.LastPage}.count(), options.output) << "\n";
    return Done;
}

int ExportTool::exportThroughFilter(TRLCustomSaveFilter& filter, const std::shared_ptr<TRLGraphicStorage>& storage,
                                    const ExportOptions& options, QTextStream& out, QTextStream& err)
{
    const bool progress = ProgressOnError && !options.quiet;
    const TerminalProgressScope scope(progress, err);
    const FilterSetup setup(filter, options, progress);
    std::exception_ptr error;
    try {
        filter.ProcessPages(storage, options.fromPage, options.toPage, false);
    } catch (const std::exception&) {
        error = std::current_exception();
    }
    return endOfRun(filter, options, error, out, err);
}

int ExportTool::print(const std::shared_ptr<TRLGraphicStorage>& storage, const ExportOptions& options, QTextStream& out,
                      QTextStream& err)
{
    TRLPrinterWrapper& printers = PrinterWrapper();
    printers.SelectPrinter(options.printer.isEmpty() ? -1 : printers.PrinterIndexOf(options.printer.toStdString()));
    if (!printers.HasPrinter()) {
        err << "listaprecos-export: " << QString::fromStdString(MessageText(MessageKey::MsgNoPrinter)) << "\n";
        return OutputFailed;
    }
    const QString printer = QString::fromStdString(printers.PrinterName());
    printers.SetCopies(options.copies);
    const bool progress = ProgressOnError && !options.quiet;
    const TerminalProgressScope scope(progress, err);
    const FilterSetup setup(*spoolFilter_, options, progress);
    try {
        PrintPages(storage, spoolFilter_.get(), options.fromPage, options.toPage, false);
    } catch (const std::exception& error) {
        err << "listaprecos-export: " << message(error) << "\n";
        return OutputFailed;
    }
    if (!options.quiet) {
        const std::string pages = std::to_string(PageRange{spoolFilter_->FirstPage, spoolFilter_->LastPage}.count());
        const std::string copies = std::to_string(options.copies);
        out << QString::fromStdString(options.copies > 1
                                          ? Message(MessageKey::MsgPrintedCopies, {pages, printer.toStdString(), copies})
                                          : Message(MessageKey::MsgPrintedPages, {pages, printer.toStdString()}))
            << "\n";
    }
    return Done;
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
            const auto page = storage->GetPage(number - 1);
            if (!page) {
                err << "listaprecos-export: page " << number << " cannot be read.\n";
                return InputFailed;
            }
            const QString fileName = name + QLatin1Char('-') + QString::number(number) + QStringLiteral(".png");
            const int width = std::max(1, RoundToInt32(page->Width() * scale));
            const int height = std::max(1, RoundToInt32(page->Height() * scale));
            Bitmap bitmap(width, height);
            page->PaintTo(bitmap.canvas(), Rect{0, 0, width, height});
            bitmap.SaveToPng(images.Create(fileName), fileName);
        }
        images.Commit();
    } catch (const std::exception& error) {
        err << "listaprecos-export: " << message(error) << "\n";
        return exitCodeFor(error);
    }
    if (!options.quiet)
        out << QString::fromStdString(Message(MessageKey::MsgWrotePageImages,
                                              {std::to_string(range.count()), (name + QStringLiteral("-N.png")).toStdString()}))
            << "\n";
    return Done;
}

int ExportTool::exportProductTable(const ExportOptions& options, const ProductTableWriter& writer, QTextStream& out,
                                   QTextStream& err)
{
    PriceListData data;
    try {
        data.open();
    } catch (const std::exception& error) {
        err << StartupErrorText(error) << "\n"; // as the program's start-up error box says it
        return InputFailed;
    }
    PriceListProducts products(data);
    try {
        const ProductTableHeading heading =
            PriceListProductHeading(data, LocaleLanguageFor(SystemPrimaryLanguage()));
        WriteProductTableFile(options.output, writer, products, heading);
    } catch (const Exception& error) {
        err << "listaprecos-export: " << message(error) << "\n";
        // a row the database could not give is a fault of the input
        return dynamic_cast<const DatabaseError*>(&error) || dynamic_cast<const EngineError*>(&error) ? InputFailed
                                                                                                     : OutputFailed;
    } catch (const std::exception& error) {
        err << "listaprecos-export: " << options.output << ": " << message(error) << "\n";
        return OutputFailed;
    }
    if (products.missingPrices() > 0 && !options.quiet) {
        err << "listaprecos-export: warning: " << products.missingPrices() << " of " << products.rowsRead()
            << " products have no price (empty, not a number or infinite in the database); their price cells are "
               "empty.\n";
    }
    if (!options.quiet)
        out << "Wrote " << products.rowsRead() << " products to " << options.output << "\n";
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
        const auto page = storage->GetPage(number - 1);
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
