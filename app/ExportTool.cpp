#include "app/ExportTool.h"

#include "app/PriceListExport.h"
#include "app/ProgramVersion.h"
#include "app/TerminalProgress.h"
#include "filters/FilterRegistry.h"
#include "filters/html/HTMLFilter.h"
#include "filters/pdf/PDFFilter.h"
#include "filters/print/SpoolFilter.h"
#include "filters/xls/XLSFilter.h"
#include "pagemodel/GraphicStorage.h"
#include "pagemodel/GraphicSurface.h"
#include "pagemodel/PageModelErrors.h"
#include "pagemodel/SafeFileSet.h"
#include "pagemodel/ProgramMessages.h"
#include "pagemodel/TextUtils.h"
#include "pagemodel/Units.h"
#include "platform/Bitmap.h"
#include "platform/Exception.h"
#include "platform/Geometry.h"
#include "platform/Graphic.h"
#include "platform/PrinterWrapper.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>

namespace relata {
namespace {

const QString kPageFileFormat = QStringLiteral("rpf");
const QString kImageFormat = QStringLiteral("png"); // for the command line only, not a save filter
const QString kStandardOutput = QStringLiteral("-");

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

// "FROM-TO", "FROM-" up to the last page, or a single page "N"; pages count
// from 1 (a 0 counts as 1, as a run clamps it).
bool parseRange(const QString& text, int& from, int& to)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*(\d{1,9})\s*(?:(-)\s*(\d{1,9})?\s*)?$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    from = match.captured(1).toInt();
    if (match.captured(2).isEmpty())
        to = from;
    else
        to = match.captured(3).isEmpty() ? -1 : match.captured(3).toInt();
    return to == -1 || to >= from;
}

QString withoutDot(const std::string& extension)
{
    QString format = QString::fromStdString(extension).toLower();
    if (format.startsWith(QLatin1Char('.')))
        format.remove(0, 1);
    return format;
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
    Options options;
    QString error;
    QString usage;
    QString notice;
    bool helpAsked = false;
    if (!parse(arguments, options, error, usage, helpAsked, notice)) {
        err << "listaprecos-export: " << error << "\n\n" << usage;
        err.flush();
        return UsageError;
    }
    if (helpAsked) {
        out << usage;
        out.flush();
        return Done;
    }
    if (options.versionAsked) {
        out << VersionText(QStringLiteral("listaprecos-export"));
        out.flush();
        return Done;
    }
    if (!notice.isEmpty() && !options.quiet)
        err << "listaprecos-export: " << notice << "\n";

    if (options.print && !options.printer.isEmpty() && PrinterWrapper().PrinterIndexOf(options.printer.toStdString()) < 0) {
        err << "listaprecos-export: "
            << QString::fromStdString(Message(MessageKey::MsgNoSuchPrinter, {options.printer.toStdString()})) << "\n";
        err.flush();
        return UsageError;
    }
    // With the document on standard output, everything else goes to standard error.
    QTextStream& report = options.output == kStandardOutput ? err : out;
    int result = Done;
    TRLCustomSaveFilter* filter = options.print ? nullptr : filterFor(options.format);
    if (filter && options.pageFile.isEmpty() && options.fromPage <= 1 && options.toPage == -1)
        result = exportWhileBuilding(*filter, options, report, err);
    else if (const auto storage = loadPages(options, report, err, result)) {
        if (options.print)
            result = print(storage, options, out, err);
        else if (options.format == kImageFormat)
            result = exportImages(storage, options, report, err);
        else if (filter)
            result = exportThroughFilter(*filter, storage, options, report, err);
        else
            result = exportPageFile(storage, options, report, err);
    }
    out.flush();
    err.flush();
    return result;
}

bool ExportTool::parse(const QStringList& arguments, Options& options, QString& error, QString& usage,
                       bool& helpAsked, QString& notice)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the price list, or the pages of a report page file, "
                                                    "to a file without opening a window. The OUTPUT's extension "
                                                    "chooses the format (%1).")
                                         .arg(knownFormats()));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Shows this help."));
    const QCommandLineOption formatOption(QStringList{QStringLiteral("f"), QStringLiteral("format")},
                                          QStringLiteral("Output format (%1) for an OUTPUT whose extension names "
                                                         "none.")
                                              .arg(knownFormats()),
                                          QStringLiteral("FORMAT"));
    const QCommandLineOption pagesOption(QStringList{QStringLiteral("p"), QStringLiteral("pages")},
                                         QStringLiteral("Only pages FROM to TO, counting from 1: 2-5, 3- (to the "
                                                        "end) or 4 (one page)."),
                                         QStringLiteral("FROM-TO"));
    const QCommandLineOption fromOption(QStringLiteral("from"), QStringLiteral("Takes the pages from a report page file."),
                                        QStringLiteral("PAGEFILE"));
    const QCommandLineOption quietOption(QStringList{QStringLiteral("q"), QStringLiteral("quiet")},
                                         QStringLiteral("Prints nothing but errors."));
    const QCommandLineOption zoomOption(QStringLiteral("zoom"),
                                        QStringLiteral("Page images: scale in per cent (default 100, one page pixel "
                                                       "per image pixel)."),
                                        QStringLiteral("PERCENT"), QStringLiteral("100"));
    const QCommandLineOption printOption(QStringLiteral("print"),
                                         QStringLiteral("Prints on the system's default printer instead of writing "
                                                        "OUTPUT."));
    const QCommandLineOption printerOption(QStringLiteral("printer"),
                                           QStringLiteral("Prints on the printer NAME (a queue as lpstat -p shows "
                                                          "it) instead of writing OUTPUT."),
                                           QStringLiteral("NAME"));
    const QCommandLineOption copiesOption(QStringLiteral("copies"),
                                          QStringLiteral("Printing: the number of copies (default 1)."),
                                          QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption htmlPagesOption(QStringLiteral("html-pages"),
                                             QStringLiteral("Web pages: one file per page (NAME.htm, NAME1.htm, ...) "
                                                            "with a navigation bar, instead of one file for all."));
    const QCommandLineOption xlsNumbersOption(QStringLiteral("xls-numbers"),
                                              QStringLiteral("Spreadsheet: numbers in the list become spreadsheet "
                                                             "numbers; product codes with leading zeros become "
                                                             "numbers too."));
    const QCommandLineOption compressOption(QStringLiteral("compress"),
                                            QStringLiteral("PDF: page contents compressed with deflate, for a much "
                                                           "smaller file."));
    const QCommandLineOption versionOption(QStringLiteral("version"), QStringLiteral("Shows the name and version."));
    parser.addOptions({helpOption, formatOption, pagesOption, zoomOption, xlsNumbersOption, htmlPagesOption,
                       compressOption, fromOption, quietOption, printOption, printerOption, copiesOption});
    parser.addOption(versionOption);
    parser.addPositionalArgument(QStringLiteral("OUTPUT"),
                                 QStringLiteral("The file to write, or - for standard output (a PDF or page file: "
                                                "-f names the format, else the page file); none with --print or "
                                                "--printer."));
    usage = parser.helpText();

    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return false;
    }
    if (parser.isSet(helpOption)) {
        helpAsked = true;
        return true;
    }
    if (parser.isSet(versionOption)) {
        options.versionAsked = true;
        return true;
    }
    options.quiet = parser.isSet(quietOption);
    const QString asked = parser.isSet(formatOption) ? withoutDot(parser.value(formatOption).toStdString()) : QString();
    options.print = parser.isSet(printOption) || parser.isSet(printerOption);
    if (options.print) {
        if (!parsePrinting(parser.isSet(printOption), parser.value(printerOption), parser.value(copiesOption),
                           parser.positionalArguments(), asked, options, error))
            return false;
    } else if (parser.isSet(copiesOption)) {
        error = QStringLiteral("--copies is for printing, with --print or --printer.");
        return false;
    } else if (!parseOutput(parser.positionalArguments(), asked, options, error, notice)) {
        return false;
    }
    options.htmlPages = parser.isSet(htmlPagesOption);
    if (options.htmlPages && (options.print || filterFor(options.format) != htmlFilter_.get())) {
        error = QStringLiteral("--html-pages is for web pages (.htm or -f htm), not for %1.")
                    .arg(options.print ? QStringLiteral("printing") : options.format);
        return false;
    }
    options.compress = parser.isSet(compressOption);
    if (options.compress && (options.print || filterFor(options.format) != pdfFilter_.get())) {
        error = QStringLiteral("--compress is for PDF documents (.pdf or -f pdf), not for %1.")
                    .arg(options.print ? QStringLiteral("printing") : options.format);
        return false;
    }

    if (parser.isSet(pagesOption) && !parseRange(parser.value(pagesOption), options.fromPage, options.toPage)) {
        error = QStringLiteral("The page range \"%1\" is not FROM-TO, FROM- or a single page, with FROM <= TO.")
                    .arg(parser.value(pagesOption));
        return false;
    }
    bool zoomIsNumber = false;
    options.zoom = parser.value(zoomOption).trimmed().remove(QLatin1Char('%')).replace(QLatin1Char(','), QLatin1Char('.'))
                       .toDouble(&zoomIsNumber);
    if (!zoomIsNumber || options.zoom < 1 || options.zoom > 1000) {
        error = QStringLiteral("The zoom \"%1\" is not a percentage from 1 to 1000.").arg(parser.value(zoomOption));
        return false;
    }
    options.pageFile = parser.value(fromOption);
    options.xlsNumbers = parser.isSet(xlsNumbersOption);
    return true;
}

bool ExportTool::parseOutput(const QStringList& positional, const QString& asked, Options& options, QString& error,
                             QString& notice)
{
    if (positional.size() != 1) {
        error = positional.isEmpty() ? QStringLiteral("Name the OUTPUT file.")
                                     : QStringLiteral("Name one OUTPUT file, not %1.").arg(positional.size());
        return false;
    }
    options.output = positional.front();

    // The extension decides, as in the save dialog; -f applies when it names no format.
    options.format = options.output == kStandardOutput ? QString() : formatOfExtension(options.output);
    if (options.output == kStandardOutput) {
        options.format = asked.isEmpty() ? kPageFileFormat : asked;
        if (options.format == kImageFormat) {
            error = QStringLiteral("Page images are one file per page and cannot go to standard output; "
                                   "name an OUTPUT file.");
            return false;
        }
        if (options.format == QLatin1String("htm") || options.format == QLatin1String("html")) {
            error = QStringLiteral("A web page may have picture files beside it and cannot go to standard output; "
                                   "name an OUTPUT file.");
            return false;
        }
    } else if (options.format.isEmpty() && asked.isEmpty()) {
        // No format named: a name without extension gets the page file's, and
        // an extension that no output claims gets the page file under that name.
        options.output = PriceListOutputName(options.output);
        options.format = kPageFileFormat;
    } else if (options.format.isEmpty()) {
        options.format = asked;
    } else if (!asked.isEmpty() && asked != options.format) {
        notice = QStringLiteral("%1 ends in .%2, which decides the format; -f %3 is not used.")
                     .arg(options.output, options.format, asked);
    }
    if (options.format.isEmpty()) {
        const QString suffix = QFileInfo(options.output).suffix();
        error = suffix.isEmpty()
            ? QStringLiteral("Give the format with -f (%1) or an OUTPUT name ending in one of them.").arg(knownFormats())
            : QStringLiteral("The extension .%1 names no format this tool writes; give the format with -f (%2).")
                  .arg(suffix, knownFormats());
        return false;
    }
    if (options.format != kPageFileFormat && options.format != kImageFormat && !filterFor(options.format)) {
        error = QStringLiteral("The format \"%1\" is not one this tool writes (%2).").arg(options.format, knownFormats());
        return false;
    }
    return true;
}

bool ExportTool::parsePrinting(bool defaultPrinter, const QString& printer, const QString& copies,
                               const QStringList& positional, const QString& asked, Options& options, QString& error)
{
    if (defaultPrinter && !printer.isEmpty()) {
        error = QStringLiteral("Give --print or --printer NAME, not both.");
        return false;
    }
    if (!positional.isEmpty()) {
        error = QStringLiteral("Printing writes no file; leave out %1.").arg(positional.join(QLatin1Char(' ')));
        return false;
    }
    if (!asked.isEmpty()) {
        error = QStringLiteral("-f names a file format; printing needs none.");
        return false;
    }
    bool isNumber = false;
    options.copies = copies.trimmed().toInt(&isNumber);
    if (!isNumber || options.copies < 1 || options.copies > 999) {
        error = QStringLiteral("The number of copies \"%1\" is not a whole number from 1 to 999.").arg(copies);
        return false;
    }
    options.printer = printer;
    return true;
}

QString ExportTool::formatOfExtension(const QString& output)
{
    if (const TRLCustomSaveFilter* filter = SaveFilterByExtension(output))
        return withoutDot(filter->DefaultExtension);
    const QString suffix = QFileInfo(output).suffix();
    for (const QString& own : {kPageFileFormat, kImageFormat}) {
        if (suffix.compare(own, Qt::CaseInsensitive) == 0)
            return own;
    }
    return {};
}

QString ExportTool::knownFormats()
{
    QStringList formats;
    for (const TRLCustomSaveFilter* filter : FilterRegistry::Instance().SaveFilters()) {
        const QString format = withoutDot(filter->DefaultExtension);
        if (!format.isEmpty() && !formats.contains(format))
            formats << format;
    }
    formats << kPageFileFormat << kImageFormat;
    return formats.join(QStringLiteral(", "));
}

TRLCustomSaveFilter* ExportTool::filterFor(const QString& format)
{
    if (format.isEmpty() || format == kPageFileFormat)
        return nullptr;
    return SaveFilterByExtension(QStringLiteral("output.") + format);
}

std::shared_ptr<TRLGraphicStorage> ExportTool::loadPages(const Options& options, QTextStream& out, QTextStream& err,
                                                          int& exitCode)
{
    if (options.pageFile.isEmpty()) {
        // The price list from the shop's database; its messages are those of
        // the program's error boxes.
        auto pages = BuildPriceListPages(out, err, options.quiet);
        if (!pages) {
            exitCode = InputFailed;
            return nullptr;
        }
        if (options.format != kPageFileFormat && !checkRange(*pages, options, err)) {
            exitCode = UsageError;
            return nullptr;
        }
        return pages;
    }
    auto storage = TRLGraphicStorage::Create();
    try {
        storage->LoadFromFile(options.pageFile);
    } catch (const std::exception& error) {
        err << "listaprecos-export: " << message(error) << "\n";
        exitCode = InputFailed;
        return nullptr;
    }
    if (storage->PageCount() == 0) {
        // A PDF without a page is one that readers refuse.
        err << "listaprecos-export: " << options.pageFile << " holds no pages; there is nothing to write.\n";
        exitCode = InputFailed;
        return nullptr;
    }
    if (!checkRange(*storage, options, err)) {
        exitCode = UsageError;
        return nullptr;
    }
    return storage;
}

// A range is clamped as a run clamps it; one left with no page is refused.
bool ExportTool::checkRange(const TRLGraphicStorage& storage, const Options& options, QTextStream& err)
{
    const bool everyPage = options.fromPage <= 1 && options.toPage == -1;
    if (everyPage)
        return true;
    const int count = storage.PageCount();
    const int first = std::max(1, options.fromPage);
    const int last = options.toPage == -1 ? count : std::min(options.toPage, count);
    if (first > count) {
        err << "listaprecos-export: " << options.pageFile << " has " << count << " pages; page " << first
            << " is not among them.\n";
        return false;
    }
    if (first > last) {
        err << "listaprecos-export: the page range from " << options.fromPage << " to " << options.toPage
            << " holds no page.\n";
        return false;
    }
    return true;
}

int ExportTool::exportPageFile(const std::shared_ptr<TRLGraphicStorage>& storage, const Options& options,
                               QTextStream& out, QTextStream& err)
{
    int exitCode = Done;
    // The price list's page file always holds every page.
    const auto selected = options.pageFile.isEmpty() ? storage : selectPages(storage, options, err, exitCode);
    if (!selected)
        return exitCode;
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

void ExportTool::setUpFilter(TRLCustomSaveFilter& filter, const Options& options, bool progress)
{
    htmlFilter_->DocumentStyle = options.htmlPages ? dsOldStyle : dsCSS2;
    filter.FileName = options.output;
    filter.ShowProgress = progress;
    if (&filter == xlsFilter_.get())
        xlsFilter_->Options = options.xlsNumbers ? foFindValueCells : 0;
    pdfFilter_->CompressContentStreams = options.compress;
}

// The writer takes each page on a thread of its own as soon as the band
// engine has built it, so that building and writing share the machine's
// cores; the pages, their order and the cache file are those of a build
// followed by a save. The build's progress is the one shown.
int ExportTool::exportWhileBuilding(TRLCustomSaveFilter& filter, const Options& options, QTextStream& out,
                                    QTextStream& err)
{
    setUpFilter(filter, options, false);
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

int ExportTool::endOfRun(const TRLCustomSaveFilter& filter, const Options& options, const std::exception_ptr& error,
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
        out << WrotePagesNotice(std::max(0, filter.LastPage - filter.FirstPage + 1), options.output) << "\n";
    return Done;
}

int ExportTool::exportThroughFilter(TRLCustomSaveFilter& filter, const std::shared_ptr<TRLGraphicStorage>& storage,
                                    const Options& options, QTextStream& out, QTextStream& err)
{
    const bool progress = ProgressOnError && !options.quiet;
    const TerminalProgressScope scope(progress, err);
    setUpFilter(filter, options, progress);
    std::exception_ptr error;
    try {
        filter.ProcessPages(storage, options.fromPage, options.toPage, false);
    } catch (const std::exception&) {
        error = std::current_exception();
    }
    return endOfRun(filter, options, error, out, err);
}

int ExportTool::print(const std::shared_ptr<TRLGraphicStorage>& storage, const Options& options, QTextStream& out,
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
    spoolFilter_->ShowProgress = progress;
    try {
        PrintPages(storage, spoolFilter_.get(), options.fromPage, options.toPage, false);
    } catch (const std::exception& error) {
        err << "listaprecos-export: " << message(error) << "\n";
        return OutputFailed;
    }
    if (!options.quiet) {
        const std::string pages = std::to_string(std::max(0, spoolFilter_->LastPage - spoolFilter_->FirstPage + 1));
        const std::string copies = std::to_string(options.copies);
        out << QString::fromStdString(options.copies > 1
                                          ? Message(MessageKey::MsgPrintedCopies, {pages, printer.toStdString(), copies})
                                          : Message(MessageKey::MsgPrintedPages, {pages, printer.toStdString()}))
            << "\n";
    }
    return Done;
}

int ExportTool::exportImages(const std::shared_ptr<TRLGraphicStorage>& storage, const Options& options,
                             QTextStream& out, QTextStream& err)
{
    const int count = storage->PageCount();
    const int first = std::max(1, options.fromPage);
    const int last = options.toPage == -1 ? count : std::min(options.toPage, count);
    const QFileInfo output(options.output);
    const QString name = output.path() + QLatin1Char('/') + output.completeBaseName();
    const double scale = options.zoom / 100.0;
    // Every image of the run goes in place at the end, or none does.
    SafeFileSet images;
    try {
        for (int number = first; number <= last; ++number) {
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
    const int written = last - first + 1;
    if (!options.quiet)
        out << QString::fromStdString(Message(MessageKey::MsgWrotePageImages,
                                              {std::to_string(written), (name + QStringLiteral("-N.png")).toStdString()}))
            << "\n";
    return Done;
}

std::shared_ptr<TRLGraphicStorage> ExportTool::selectPages(const std::shared_ptr<TRLGraphicStorage>& storage,
                                                            const Options& options, QTextStream& err, int& exitCode)
{
    const int count = storage->PageCount();
    const int first = std::max(1, options.fromPage);
    const int last = options.toPage == -1 ? count : std::min(options.toPage, count);
    if (first == 1 && last == count)
        return storage;
    auto selected = TRLGraphicStorage::Create();
    selected->SetProperties(storage->Properties());
    for (int number = first; number <= last; ++number) {
        const auto page = storage->GetPage(number - 1);
        if (!page) {
            err << "listaprecos-export: " << options.pageFile << ": page " << number << " cannot be read.\n";
            exitCode = InputFailed;
            return nullptr;
        }
        try {
            selected->Add(page);
        } catch (const std::exception& error) {
            err << "listaprecos-export: " << message(error) << "\n";
            exitCode = OutputFailed;
            return nullptr;
        }
    }
    return selected;
}

} // namespace relata
