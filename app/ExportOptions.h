#pragma once
// What a listaprecos-export command line asks for, read apart from running it
// (ExportTool runs it). The formats are those of the registered save filters,
// which an ExportTool registers when it is made, plus the page file (rpf) and
// page images (png), which are the tool's own, and the product tables (xlsx),
// which hold the list's products rather than its pages.
//
//   listaprecos-export [-f FORMAT] [-p FROM-TO] [--zoom PERCENT] [--xls-numbers] [--html-pages] [--compress]
//                      [--embed-fonts] [--from PAGEFILE] [-q] OUTPUT
//   listaprecos-export (--print | --printer NAME) [--copies N] [-p FROM-TO] [--from PAGEFILE] [-q]

#include <QString>
#include <QStringList>

namespace relata {

class TRLCustomSaveFilter;

// The formats that write the list's products rather than its pages: "xlsx".
bool IsProductTableFormat(const QString& format);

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
    bool pageFileFormat() const { return format == QLatin1String("rpf"); }
    bool pageImages() const { return format == QLatin1String("png"); }
    // A product table (the workbook): made from the shop's database, every product, no pages.
    bool productTable() const { return IsProductTableFormat(format); }
    // The products as a page to read on a phone (-f phone), from the database.
    bool phonePage() const { return format == QLatin1String("phone"); }
    friend bool operator==(const ExportOptions&, const ExportOptions&) = default;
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

// The registered save filter that writes format, or none (the page file, page images).
TRLCustomSaveFilter* ExportSaveFilter(const QString& format);

} // namespace relata
