/*
 * Turns the arguments of listaprecos-export into an ExportCommandLine without running the export.
 * ParseExportArguments() lets QCommandLineParser split the arguments, answers help and version,
 * then fills ExportOptions step by step. readPrinting(), readOutput() and the later checks return
 * the text of a usage error, or an empty string when all is well, and refused() makes the first
 * such text the result. The output must be settled before refusalOfBound() and readPagesAsked()
 * run, because both look up its entry in the table of outputs, which says what each format
 * accepts.
 */
#include "export/ExportOptions.h"

#include "export/PriceListExportTexts.h"
#include "core/SafeFileWriter.h"
#include "core/OutputTable.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

namespace relata {
namespace {

// Brings the word after -f into the form the table's format words have: ".PDF" and "pdf" both
// become "pdf". Only one leading dot is taken off.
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
    for (const OutputEntry& output : OutputTable()) {
        // An entry without a format word would leave a gap between two commas in the message.
        if (!output.formatWord.isEmpty())
            formats << output.formatWord;
    }
    return formats.join(QStringLiteral(", "));
}

// The format OUTPUT's extension names ("pdf", "rpf"), or empty.
QString formatOfExtension(const QString& output)
{
    // No entry means that no output claims the extension. The empty result then lets readOutput()
    // turn to -f or to the page file.
    const OutputEntry* decided = OutputDecidedBy(output);
    return decided ? decided->formatWord : QString();
}

// "FROM-TO", "FROM-" up to the last page, or a single page "N"; pages count
// from 1 (a 0 counts as 1, as a run clamps it). False when text is none of
// them or TO comes before FROM.
bool readRange(const QString& text, ExportOptions& options)
{
    // Group 1 is FROM, group 2 the hyphen and group 3 TO. Nine digits at most keep toInt() from
    // overflowing, since 999999999 still fits a 32-bit int.
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*(\d{1,9})\s*(?:(-)\s*(\d{1,9})?\s*)?$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    options.fromPage = match.captured(1).toInt();
    // The hyphen tells a single page from an open range, as TO is missing in both: "4" gives 4 and
    // 4, "3-" gives 3 and -1, "2-5" gives 2 and 5.
    if (match.captured(2).isEmpty())
        options.toPage = options.fromPage;
    else
        options.toPage = match.captured(3).isEmpty() ? -1 : match.captured(3).toInt();
    // The open end, -1, is smaller than any FROM and has to be let through before the comparison,
    // which turns down "5-2".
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
    // Set before anything else, because toStandardOutput() and outputEntry() below read what
    // options holds so far.
    options.output = positional.front();

    // This comes before the extension is looked at, or "-f phone list.html" would go to the page
    // writer that owns ".html". With "-f phone precos" the name has no suffix and gets the entry's
    // first extension.
    if (const OutputEntry* named = OutputOfFormatWord(asked); named && !named->extensionDecides) {
        // An output no extension picks (the phone page, whose ".html" is the
        // page writer's) takes any name, and gives its extension to one
        // without; a FIFO or a device (/dev/stdout) is written as it is named.
        options.format = named->formatWord;
        if (!options.toStandardOutput() && !IsSpecialOutput(options.output)
            && QFileInfo(options.output).suffix().isEmpty())
            options.output += named->extensions.value(0);
        return {};
    }
    // The extension decides, as in the save dialog; -f applies when it names no format.
    options.format = options.toStandardOutput() ? QString() : formatOfExtension(options.output);
    // Standard output has no extension to go by, so -f alone names the format and the page file
    // stands in without it. The entry may carry a text saying why it cannot go there, which
    // becomes the refusal. A word that no entry has passes this test and is caught by the last
    // check of the function.
    if (options.toStandardOutput()) {
        options.format = asked.isEmpty() ? PageFileOutput().formatWord : asked;
        if (const OutputEntry* output = options.outputEntry(); output && !output->noStandardOutput.isEmpty())
            return output->noStandardOutput;
    } else if (options.format.isEmpty() && asked.isEmpty()) {
        // No format named: a name without extension gets the page file's, and
        // an extension that no output claims gets the page file under that name.
        // A FIFO or a device (/dev/stdout) is written as it is named.
        if (!IsSpecialOutput(options.output))
            options.output = PriceListOutputName(options.output);
        options.format = PageFileOutput().formatWord;
    } else if (options.format.isEmpty()) {
        // The extension decided nothing and -f was given, so its word is taken unchecked here; the
        // name stays as typed.
        options.format = asked;
    } else if (!asked.isEmpty() && asked != options.format) {
        // Not an error: with "-f rpf list.pdf" the run goes on as pdf, and the notice says that
        // rpf was passed over. The three texts are filled in by one arg() call, so a "%2" within
        // the file name is not taken for a place to fill.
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
    // Catches a word from -f that the table does not have, so a format that gets past this
    // function has an entry.
    if (!options.outputEntry())
        return QStringLiteral("The format \"%1\" is not one this tool writes (%2).").arg(options.format, knownFormats());
    return {};
}

// The printer and copies of --print or --printer NAME; the reason when the
// command line is wrong for printing, else empty.
QString readPrinting(bool defaultPrinter, const QString& printer, const QString& copies,
                     const QStringList& positional, const QString& asked, ExportOptions& options)
{
    // An empty printer name counts as none given, so only --print together with a real name is a
    // contradiction.
    if (defaultPrinter && !printer.isEmpty())
        return QStringLiteral("Give --print or --printer NAME, not both.");
    if (!positional.isEmpty())
        return QStringLiteral("Printing writes no file; leave out %1.").arg(positional.join(QLatin1Char(' ')));
    if (!asked.isEmpty())
        return QStringLiteral("-f names a file format; printing needs none.");
    bool isNumber = false;
    // toInt() clears isNumber for text, fractions and numbers too large for an int, so "2.5" is
    // refused like "0" and "1000", while " 3 " gives 3. Without --copies the option's default "1"
    // arrives here and passes.
    options.copies = copies.trimmed().toInt(&isNumber);
    if (!isNumber || options.copies < 1 || options.copies > 999)
        return QStringLiteral("The number of copies \"%1\" is not a whole number from 1 to 999.").arg(copies);
    options.printer = printer;
    return {};
}

// What a format-bound option is used with, for its message: "printing" or the format.
QString usedWith(const ExportOptions& options)
{
    // Printing has to be asked first, since format is empty then and the message would end in
    // nothing.
    return options.print ? QStringLiteral("printing") : options.format;
}

// Takes the line by value so that callers can move theirs in. The usage text set at the start
// stays in it, to be shown after the error; the options may be only partly filled and are not
// meant to be run.
ExportCommandLine refused(ExportCommandLine line, const QString& error)
{
    line.action = ExportCommandLine::Refuse;
    line.error = error;
    return line;
}

// Only the product tables take no pages: made from the shop's database,
// they hold every product. The reason when the command line asks pages of
// an output that takes none, else empty.
QString readPagesAsked(const ExportOptions& options, bool pagesGiven)
{
    const OutputEntry* output = options.outputEntry();
    if (!output)
        return {};
    // Reads options.pageFile, which the caller must have set by now.
    if (!options.pageFile.isEmpty() && !output->accepts(OptPageFile)) {
        return QStringLiteral("A page file holds pages, not products: the product table (%1) is made from the "
                              "shop's database. Leave out --from %2.")
            .arg(options.format, options.pageFile);
    }
    // Whether -p was given has to be passed in, because the page numbers cannot show it: "-p 1-"
    // gives 1 and -1, the same as the defaults.
    if (pagesGiven && !output->accepts(OptPageRange)) {
        return QStringLiteral("The product table (%1) holds every product; it has no pages to choose. "
                              "Leave out -p.")
            .arg(options.format);
    }
    return {};
}

// An option that only some outputs take, and what those are, for its refusal.
struct BoundOption {
    // A reference, not a copy: the option must outlive the array. In ParseExportArguments() both
    // are locals of the same function.
    const QCommandLineOption& option;
    OutputOption flag;
    const char* meant; // "web pages"
};

// ".htm or -f htm": how the command line names the outputs that accept flag.
QString acceptedBy(OutputOption flag)
{
    QStringList names;
    for (const OutputEntry& output : OutputTable()) {
        // The text tells the user what to type after -f, so an entry without a format word has no
        // place in it.
        if (output.accepts(flag) && !output.formatWord.isEmpty())
            names << output.extensions.value(0) + QStringLiteral(" or -f ") + output.formatWord;
    }
    return names.join(QStringLiteral(", "));
}

// The refusal of the first option of bound given for an output that does
// not accept it; empty when there is none.
template <std::size_t N>
QString refusalOfBound(const QCommandLineParser& parser, const BoundOption (&bound)[N], const ExportOptions& options)
{
    // Looked up once for the whole loop. Without an entry, a bound option that was given counts as
    // not accepted.
    const OutputEntry* output = options.outputEntry();
    for (const BoundOption& each : bound) {
        // isSet() is true only for an option that stands on the command line. The default of
        // --zoom therefore does not count, and a format without zoom is not refused for it.
        if (parser.isSet(each.option) && !(output && output->accepts(each.flag))) {
            // An option may list a short name before its long one, so the last name is the one
            // that fits after "--".
            return QStringLiteral("--%1 is for %2 (%3), not for %4.")
                .arg(each.option.names().constLast(), QLatin1String(each.meant), acceptedBy(each.flag),
                     usedWith(options));
        }
    }
    return {};
}

} // namespace

const OutputEntry* ExportOptions::outputEntry() const
{
    // Printing leaves format empty, so its entry is found by the entry's name instead of by a
    // format word.
    return print ? OutputNamed(QStringLiteral("print")) : OutputOfFormatWord(format);
}

bool ExportOptions::isOutput(const char* name) const
{
    const OutputEntry* output = outputEntry();
    // A format that no output has gives no entry, and the answer is then false for whatever name
    // is asked.
    return output && output->name == QLatin1String(name);
}

bool ExportOptions::productTable() const
{
    const OutputEntry* output = outputEntry();
    return output && output->source == OutputSource::Products;
}

// Goes from the general to the particular: syntax, help and version, printer or file, options
// bound to a format, page range, zoom, and last the pages asked of a product table. The first
// failure ends the reading, so a command line with several mistakes reports only one.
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
    // The default matters beyond the help text: value() returns "100" when the option is absent,
    // and the zoom check below reads it on every run.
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
    // Taken once all options are added, so that the text lists them, and before the first return,
    // so that help and refusals both carry it.
    line.usage = parser.helpText();

    // parse() only reports, while process() would print and exit by itself. An unknown option is
    // refused here even next to --help.
    if (!parser.parse(arguments))
        return refused(std::move(line), parser.errorText());
    // Help and version are answered before OUTPUT is looked at, so "--help" alone is not refused
    // for a missing file name. With both given, help wins.
    if (parser.isSet(helpOption)) {
        line.action = ExportCommandLine::ShowHelp;
        return line;
    }
    if (parser.isSet(versionOption)) {
        line.action = ExportCommandLine::ShowVersion;
        return line;
    }
    // Refers into line, so what the helpers write through it is part of the result. It must not be
    // used once line has been moved into refused().
    ExportOptions& options = line.options;
    options.quiet = parser.isSet(quietOption);
    // Empty stands for no -f, and the helpers rely on that; "-f ." comes out empty too and is
    // treated the same.
    const QString asked = parser.isSet(formatOption) ? withoutDot(parser.value(formatOption).toStdString()) : QString();
    // Naming a printer is enough to print; --print need not stand beside it.
    options.print = parser.isSet(printOption) || parser.isSet(printerOption);
    if (options.print) {
        const QString error = readPrinting(parser.isSet(printOption), parser.value(printerOption),
                                           parser.value(copiesOption), parser.positionalArguments(), asked, options);
        if (!error.isEmpty())
            return refused(std::move(line), error);
    } else if (parser.isSet(copiesOption)) {
        // Copies have a meaning only in readPrinting(), so without printing the option is refused
        // rather than ignored.
        return refused(std::move(line), QStringLiteral("--copies is for printing, with --print or --printer."));
    } else if (const QString error = readOutput(parser.positionalArguments(), asked, line); !error.isEmpty()) {
        return refused(std::move(line), error);
    }
    options.htmlPages = parser.isSet(htmlPagesOption);
    options.compress = parser.isSet(compressOption);
    options.embedFonts = parser.isSet(embedFontsOption);
    options.xlsNumbers = parser.isSet(xlsNumbersOption);
    // Pairs each format-bound option with the flag an entry must accept. The order here decides
    // which one is named when several do not fit.
    const BoundOption bound[] = {
        {htmlPagesOption, OptHtmlPages, "web pages"},      {compressOption, OptCompress, "PDF documents"},
        {embedFontsOption, OptEmbedFonts, "PDF documents"}, {xlsNumbersOption, OptXlsNumbers, "spreadsheets"},
        {zoomOption, OptZoom, "page images"},
    };
    if (const QString error = refusalOfBound(parser, bound, options); !error.isEmpty())
        return refused(std::move(line), error);

    // Without -p the defaults 1 and -1 stay, which is every page. A range that fails may have
    // changed them already, but the line is refused then.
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
    // Has to come before readPagesAsked(), which refuses a page file for an output made from the
    // products.
    options.pageFile = parser.value(fromOption);
    if (const QString error = readPagesAsked(options, parser.isSet(pagesOption)); !error.isEmpty())
        return refused(std::move(line), error);
    return line;
}

} // namespace relata
