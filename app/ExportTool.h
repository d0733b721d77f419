#pragma once
// The command-line export: reads pages and writes them in an output format,
// without a window. The pages are the price list, built from the shop's
// database, or those of a report page file (--from). They go to a report page
// file, through any registered save filter (the spreadsheet, PDF and web page
// writers), or to page images (png, for the command line only), chosen by the
// output's extension as the save dialog does; -f names the format when the
// extension names none.
//
//   listaprecos-export [-f FORMAT] [-p FROM-TO] [--zoom PERCENT] [--xls-numbers] [--html-pages] [--compress]
//                      [--from PAGEFILE] [-q] OUTPUT
//   listaprecos-export (--print | --printer NAME) [--copies N] [-p FROM-TO] [--from PAGEFILE] [-q]

#include <QString>
#include <QStringList>

#include <exception>
#include <memory>

class QTextStream;

namespace relata {

class TRLCustomSaveFilter;
class TRLGraphicStorage;
class TRLHTMLFilter;
class TRLPDFFilter;
class TRLSpoolFilter;
class TRLXLSFilter;

class ExportTool {
public:
    enum ExitCode {
        Done = 0,
        InputFailed = 1,  // the input could not be opened or read
        UsageError = 2,   // the command line is wrong or asks for what is not available
        OutputFailed = 3, // the output could not be written
    };

    // Creates the save filters, which register themselves.
    ExportTool();
    ~ExportTool();

    // When set, a run that is not quiet shows its progress on err, which is
    // then taken to be a terminal.
    bool ProgressOnError = false;

    // arguments as the program got them, the program's name first. The
    // summary goes to out (unless -q), every error to err.
    int run(const QStringList& arguments, QTextStream& out, QTextStream& err);

private:
    struct Options {
        QString format;    // lower case, without the dot
        int fromPage = 1;  // 1-based, as given (0 counts as 1)
        int toPage = -1;   // inclusive; -1 for the last page
        QString pageFile;
        bool quiet = false;
        QString output;
        double zoom = 100; // per cent, for page images
        bool print = false; // to a printer instead of OUTPUT
        QString printer;    // the queue's name; empty for the system's default printer
        int copies = 1;
        bool htmlPages = false; // web pages: one file per page
        bool xlsNumbers = false; // spreadsheet cells that read as numbers become numbers
        bool compress = false;   // PDF content streams deflated
        bool versionAsked = false;
    };

    // Fills options; on a wrong command line returns false with the reason in error.
    bool parse(const QStringList& arguments, Options& options, QString& error, QString& usage, bool& helpAsked,
               QString& notice);
    // OUTPUT and its format, asked being the format -f names (or empty).
    static bool parseOutput(const QStringList& positional, const QString& asked, Options& options, QString& error,
                            QString& notice);
    // The printer and copies of --print or --printer NAME.
    static bool parsePrinting(bool defaultPrinter, const QString& printer, const QString& copies,
                              const QStringList& positional, const QString& asked, Options& options, QString& error);
    // The format OUTPUT's extension names ("pdf", "rpf"), or empty.
    static QString formatOfExtension(const QString& output);
    // Every format this tool writes, for messages: "pdf, rpf".
    static QString knownFormats();
    // The save filter that writes format, or none for the page file.
    static TRLCustomSaveFilter* filterFor(const QString& format);

    // The pages to export; nullptr after writing the reason to err.
    std::shared_ptr<TRLGraphicStorage> loadPages(const Options& options, QTextStream& out, QTextStream& err,
                                                 int& exitCode);
    // Checks the range against the pages there are; false after writing the reason to err.
    bool checkRange(const TRLGraphicStorage& storage, const Options& options, QTextStream& err);
    int exportPageFile(const std::shared_ptr<TRLGraphicStorage>& storage, const Options& options, QTextStream& out,
                       QTextStream& err);
    // Page n of the range as NAME-n.png, NAME being OUTPUT without its extension.
    int exportImages(const std::shared_ptr<TRLGraphicStorage>& storage, const Options& options, QTextStream& out,
                     QTextStream& err);
    // Prints the range on the printer of the options.
    int print(const std::shared_ptr<TRLGraphicStorage>& storage, const Options& options, QTextStream& out,
              QTextStream& err);
    int exportThroughFilter(TRLCustomSaveFilter& filter, const std::shared_ptr<TRLGraphicStorage>& storage,
                            const Options& options, QTextStream& out, QTextStream& err);
    // Every page of the price list through filter, written while it is built.
    int exportWhileBuilding(TRLCustomSaveFilter& filter, const Options& options, QTextStream& out, QTextStream& err);
    void setUpFilter(TRLCustomSaveFilter& filter, const Options& options, bool progress);
    // The end of a run through filter: its error's message and status, or the closing line.
    int endOfRun(const TRLCustomSaveFilter& filter, const Options& options, const std::exception_ptr& error,
                 QTextStream& out, QTextStream& err);
    // The pages of the range in a storage of their own, or storage when the
    // range is every page. Returns nullptr after writing the reason to err.
    std::shared_ptr<TRLGraphicStorage> selectPages(const std::shared_ptr<TRLGraphicStorage>& storage,
                                                   const Options& options, QTextStream& err, int& exitCode);

    // Made in the order of the program's main window.
    std::unique_ptr<TRLXLSFilter> xlsFilter_;
    std::unique_ptr<TRLPDFFilter> pdfFilter_;
    std::unique_ptr<TRLHTMLFilter> htmlFilter_;
    std::unique_ptr<TRLSpoolFilter> spoolFilter_;
};

} // namespace relata
