#pragma once
// What a listaprecos-export command line asks for, read apart from running it
// (ExportTool runs it). The formats, the extensions that choose them and the
// options each accepts are those of the table of outputs
// (core/OutputTable.h): the page writers, the page file (rpf), page
// images (png) and the product tables (xlsx, phone), which hold the list's
// products rather than its pages. It is read without the writers (and so
// without Qt Gui), by the program that answers what needs no pages.
//
//   listaprecos-export [-f FORMAT] [-p FROM-TO] [--zoom PERCENT] [--xls-numbers] [--html-pages] [--compress]
//                      [--embed-fonts] [--from PAGEFILE] [-q] OUTPUT
//   listaprecos-export (--print | --printer NAME) [--copies N] [-p FROM-TO] [--from PAGEFILE] [-q]

#include <QString>
#include <QStringList>


namespace relata {

struct OutputEntry;

struct ExportOptions {
    QString format;          // lower case, without the dot: "pdf", "rpf", "png", "phone"; empty when printing
    int fromPage = 1;        // 1-based, as given (0 counts as 1)
    int toPage = -1;         // inclusive; -1 for the last page
    double zoom = 100;       // per cent, for page images
    bool xlsNumbers = false; // spreadsheet cells that read as numbers become numbers
    bool htmlPages = false;  // web pages: one file per page
    bool compress = false;   // PDF content streams deflated
    bool embedFonts = false; // PDF TrueType fonts embedded as subsets
    QString pageFile;        // the pages' page file (--from); empty for the price list
    bool quiet = false;
    bool print = false;      // to a printer instead of OUTPUT
    QString printer;         // the queue's name; empty for the system's default printer
    int copies = 1;
    QString output;          // the file to write, or "-" for standard output; empty when printing

    bool everyPage() const { return fromPage <= 1 && toPage == -1; }
    bool toStandardOutput() const { return output == QLatin1String("-"); }
    // The output's entry in the table of outputs: printing's, or the one
    // format names; none for a format no output has.
    const OutputEntry* outputEntry() const;
    bool pageFileFormat() const { return isOutput("rpf"); }
    bool pageImages() const { return isOutput("png"); }
    // A product table (the workbook, the phone page): made from the shop's
    // database, every product, no pages.
    bool productTable() const;
    friend bool operator==(const ExportOptions&, const ExportOptions&) = default;

private:
    bool isOutput(const char* name) const;
};

// A command line read: the options to run, or what to do instead.
struct ExportCommandLine {
    enum Action {
        Run,
        ShowHelp,    // --help: usage on standard output
        ShowVersion, // --version
        Refuse,      // a usage error: error, then usage, on standard error, and status 2
    };
    Action action = Run;
    ExportOptions options;
    QString usage;  // the help text, also shown after a usage error
    QString error;  // why the command line is refused
    QString notice; // a remark on a command line that runs: an -f that OUTPUT's extension overrules
};

// arguments as the program got them, the program's name first.
ExportCommandLine ParseExportArguments(const QStringList& arguments);

} // namespace relata
