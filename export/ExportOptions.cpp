#include "export/ExportOptions.h"

#include "export/PriceListExportTexts.h"
#include "core/SafeFileWriter.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

namespace relata {
namespace {

const QString kPageFileFormat = QStringLiteral("rpf");
const QString kImageFormat = QStringLiteral("png"); // for the command line only, not a save filter
// The products as a page for phones: named only with -f, since ".html" is the
// page writer's; written under any name, ".html" added to one without extension
// unless it names a FIFO or a device.
const QString kPhoneFormat = QStringLiteral("phone");
const QString kPhoneExtension = QStringLiteral(".html");
// The product tables, made from the database rather than from pages.
const QStringList kProductTableFormats = {QStringLiteral("xlsx"), kPhoneFormat};

QString withoutDot(const std::string& extension)
{
    QString format = QString::fromStdString(extension).toLower();
    if (format.startsWith(QLatin1Char('.')))
        format.remove(0, 1);
    return format;
}

// Every format this tool writes, for messages: "pdf, rpf".
QString knownFormats()
{
    QStringList formats;
    for (const ExportPageFormat& page : ExportPageFormats())
        formats << page.name;
    formats << kPageFileFormat << kImageFormat << kProductTableFormats;
    return formats.join(QStringLiteral(", "));
}

// The page writer's format that extension ("html", without the dot) chooses: "htm"; empty for none.
QString pageFormatOf(const QString& extension)
{
    for (const ExportPageFormat& page : ExportPageFormats()) {
        if (page.extensions.contains(extension, Qt::CaseInsensitive))
            return page.name;
    }
    return {};
}

// The format OUTPUT's extension names ("pdf", "rpf"), or empty.
QString formatOfExtension(const QString& output)
{
    const QString suffix = QFileInfo(output).suffix();
    if (const QString page = pageFormatOf(suffix); !page.isEmpty())
        return page;
    for (const QString& own : QStringList{kPageFileFormat, kImageFormat} + kProductTableFormats) {
        if (suffix.compare(own, Qt::CaseInsensitive) == 0)
            return own;
    }
    return {};
}

// "FROM-TO", "FROM-" up to the last page, or a single page "N"; pages count
// from 1 (a 0 counts as 1, as a run clamps it). False when text is none of
// them or TO comes before FROM.
bool readRange(const QString& text, ExportOptions& options)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*(\d{1,9})\s*(?:(-)\s*(\d{1,9})?\s*)?$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    options.fromPage = match.captured(1).toInt();
    if (match.captured(2).isEmpty())
        options.toPage = options.fromPage;
    else
        options.toPage = match.captured(3).isEmpty() ? -1 : match.captured(3).toInt();
    return options.toPage == -1 || options.toPage >= options.fromPage;
}

// OUTPUT and its format, asked being the format -f names (or empty); the
// reason when they do not go together, else empty.
QString readOutput(const QStringList& positional, const QString& asked, ExportCommandLine& line)
{
    if (positional.size() != 1) {
        return positional.isEmpty() ? QStringLiteral("Name the OUTPUT file.")
                                    : QStringLiteral("Name one OUTPUT file, not %1.").arg(positional.size());
    }
    ExportOptions& options = line.options;
    options.output = positional.front();

    if (asked == kPhoneFormat) {
        // One file that needs nothing beside it: any name, standard output too.
        // A FIFO or a device (/dev/stdout) is written as it is named.
        options.format = kPhoneFormat;
        if (!IsSpecialOutput(options.output) && QFileInfo(options.output).suffix().isEmpty())
            options.output += kPhoneExtension;
        return {};
    }
    // The extension decides, as in the save dialog; -f applies when it names no format.
    options.format = options.toStandardOutput() ? QString() : formatOfExtension(options.output);
    if (options.toStandardOutput()) {
        options.format = asked.isEmpty() ? kPageFileFormat : asked;
        if (options.pageImages()) {
            return QStringLiteral("Page images are one file per page and cannot go to standard output; "
                                  "name an OUTPUT file.");
        }
        if (options.format == QLatin1String("htm") || options.format == QLatin1String("html")) {
            return QStringLiteral("A web page may have picture files beside it and cannot go to standard output; "
                                  "name an OUTPUT file.");
        }
    } else if (options.format.isEmpty() && asked.isEmpty()) {
        // No format named: a name without extension gets the page file's, and
        // an extension that no output claims gets the page file under that name.
        // A FIFO or a device (/dev/stdout) is written as it is named.
        if (!IsSpecialOutput(options.output))
            options.output = PriceListOutputName(options.output);
        options.format = kPageFileFormat;
    } else if (options.format.isEmpty()) {
        options.format = asked;
    } else if (!asked.isEmpty() && asked != options.format) {
        line.notice = QStringLiteral("%1 ends in .%2, which decides the format; -f %3 is not used.")
                          .arg(options.output, options.format, asked);
    }
    if (options.format.isEmpty()) {
        const QString suffix = QFileInfo(options.output).suffix();
        return suffix.isEmpty()
            ? QStringLiteral("Give the format with -f (%1) or an OUTPUT name ending in one of them.").arg(knownFormats())
            : QStringLiteral("The extension .%1 names no format this tool writes; give the format with -f (%2).")
                  .arg(suffix, knownFormats());
    }
    if (!options.pageFileFormat() && !options.pageImages() && !options.productTable()
        && pageFormatOf(options.format).isEmpty())
        return QStringLiteral("The format \"%1\" is not one this tool writes (%2).").arg(options.format, knownFormats());
    return {};
}

// The printer and copies of --print or --printer NAME; the reason when the
// command line is wrong for printing, else empty.
QString readPrinting(bool defaultPrinter, const QString& printer, const QString& copies,
                     const QStringList& positional, const QString& asked, ExportOptions& options)
{
    if (defaultPrinter && !printer.isEmpty())
        return QStringLiteral("Give --print or --printer NAME, not both.");
    if (!positional.isEmpty())
        return QStringLiteral("Printing writes no file; leave out %1.").arg(positional.join(QLatin1Char(' ')));
    if (!asked.isEmpty())
        return QStringLiteral("-f names a file format; printing needs none.");
    bool isNumber = false;
    options.copies = copies.trimmed().toInt(&isNumber);
    if (!isNumber || options.copies < 1 || options.copies > 999)
        return QStringLiteral("The number of copies \"%1\" is not a whole number from 1 to 999.").arg(copies);
    options.printer = printer;
    return {};
}

// What a format-bound option is used with, for its message: "printing" or the format.
QString usedWith(const ExportOptions& options)
{
    return options.print ? QStringLiteral("printing") : options.format;
}

ExportCommandLine refused(ExportCommandLine line, const QString& error)
{
    line.action = ExportCommandLine::Refuse;
    line.error = error;
    return line;
}

// A product table is made from the shop's database and holds every product;
// the reason when the command line asks it for pages, else empty.
QString readProductTable(const ExportOptions& options, bool pagesGiven)
{
    if (!options.pageFile.isEmpty()) {
        return QStringLiteral("A page file holds pages, not products: the product table (%1) is made from the "
                              "shop's database. Leave out --from %2.")
            .arg(options.format, options.pageFile);
    }
    if (pagesGiven) {
        return QStringLiteral("The product table (%1) holds every product; it has no pages to choose. "
                              "Leave out -p.")
            .arg(options.format);
    }
    return {};
}

} // namespace

bool IsProductTableFormat(const QString& format)
{
    return kProductTableFormats.contains(format);
}

const std::vector<ExportPageFormat>& ExportPageFormats()
{
    static const std::vector<ExportPageFormat> formats = {
        {QStringLiteral("xls"), {QStringLiteral("xls")}},
        {QStringLiteral("pdf"), {QStringLiteral("pdf")}},
        {QStringLiteral("htm"), {QStringLiteral("htm"), QStringLiteral("html")}},
    };
    return formats;
}

ExportCommandLine ParseExportArguments(const QStringList& arguments)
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
                                                         "none. -f phone writes the products as one web page to "
                                                         "read on a phone, under any name (.html added to a name "
                                                         "without extension).")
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
    const QCommandLineOption embedFontsOption(QStringLiteral("embed-fonts"),
                                              QStringLiteral("PDF: the fonts the list is drawn in go into the file "
                                                             "(only the characters it uses), so that it looks the "
                                                             "same on any machine."));
    const QCommandLineOption versionOption(QStringLiteral("version"), QStringLiteral("Shows the name and version."));
    parser.addOptions({helpOption, formatOption, pagesOption, zoomOption, xlsNumbersOption, htmlPagesOption,
                       compressOption, embedFontsOption, fromOption, quietOption, printOption, printerOption, copiesOption});
    parser.addOption(versionOption);
    parser.addPositionalArgument(QStringLiteral("OUTPUT"),
                                 QStringLiteral("The file to write, or - for standard output (a PDF or page file: "
                                                "-f names the format, else the page file); none with --print or "
                                                "--printer."));
    ExportCommandLine line;
    line.usage = parser.helpText();

    if (!parser.parse(arguments))
        return refused(std::move(line), parser.errorText());
    if (parser.isSet(helpOption)) {
        line.action = ExportCommandLine::ShowHelp;
        return line;
    }
    if (parser.isSet(versionOption)) {
        line.action = ExportCommandLine::ShowVersion;
        return line;
    }
    ExportOptions& options = line.options;
    options.quiet = parser.isSet(quietOption);
    const QString asked = parser.isSet(formatOption) ? withoutDot(parser.value(formatOption).toStdString()) : QString();
    options.print = parser.isSet(printOption) || parser.isSet(printerOption);
    if (options.print) {
        const QString error = readPrinting(parser.isSet(printOption), parser.value(printerOption),
                                           parser.value(copiesOption), parser.positionalArguments(), asked, options);
        if (!error.isEmpty())
            return refused(std::move(line), error);
    } else if (parser.isSet(copiesOption)) {
        return refused(std::move(line), QStringLiteral("--copies is for printing, with --print or --printer."));
    } else if (const QString error = readOutput(parser.positionalArguments(), asked, line); !error.isEmpty()) {
        return refused(std::move(line), error);
    }
    options.htmlPages = parser.isSet(htmlPagesOption);
    if (options.htmlPages && (options.print || pageFormatOf(options.format) != QLatin1String("htm"))) {
        return refused(std::move(line), QStringLiteral("--html-pages is for web pages (.htm or -f htm), not for %1.")
                                            .arg(usedWith(options)));
    }
    options.compress = parser.isSet(compressOption);
    if (options.compress && (options.print || pageFormatOf(options.format) != QLatin1String("pdf"))) {
        return refused(std::move(line), QStringLiteral("--compress is for PDF documents (.pdf or -f pdf), not for %1.")
                                            .arg(usedWith(options)));
    }
    options.embedFonts = parser.isSet(embedFontsOption);
    if (options.embedFonts && (options.print || pageFormatOf(options.format) != QLatin1String("pdf"))) {
        return refused(std::move(line),
                       QStringLiteral("--embed-fonts is for PDF documents (.pdf or -f pdf), not for %1.")
                           .arg(usedWith(options)));
    }

    if (parser.isSet(pagesOption) && !readRange(parser.value(pagesOption), options)) {
        return refused(std::move(line),
                       QStringLiteral("The page range \"%1\" is not FROM-TO, FROM- or a single page, with FROM <= TO.")
                           .arg(parser.value(pagesOption)));
    }
    bool zoomIsNumber = false;
    options.zoom = parser.value(zoomOption).trimmed().remove(QLatin1Char('%')).replace(QLatin1Char(','), QLatin1Char('.'))
                       .toDouble(&zoomIsNumber);
    if (!zoomIsNumber || options.zoom < 1 || options.zoom > 1000) {
        return refused(std::move(line), QStringLiteral("The zoom \"%1\" is not a percentage from 1 to 1000.")
                                            .arg(parser.value(zoomOption)));
    }
    options.pageFile = parser.value(fromOption);
    options.xlsNumbers = parser.isSet(xlsNumbersOption);
    if (options.productTable()) {
        if (const QString error = readProductTable(options, parser.isSet(pagesOption)); !error.isEmpty())
            return refused(std::move(line), error);
    }
    return line;
}

} // namespace relata
