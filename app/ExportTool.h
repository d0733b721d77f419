#pragma once
// The command-line export: reads pages and writes them in an output format,
// without a window. The pages are the price list, built from the shop's
// database, or those of a report page file (--from). They go to a report page
// file, through a page writer made for the run (the spreadsheet, PDF and web
// page writers, PageWriters.h), or to page images (png, for the command line
// only), chosen by the output's extension as the save dialog does; -f names
// the format when the extension names none. ExportOptions.h reads the command line; what needs
// no pages (the help, usage errors, the product tables) is answered by
// ExportToolWithoutPages.h, also from here.

#include "export/ExportExit.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

class QTextStream;

namespace relata {

class TRLCustomSaveFilter;
class TRLGraphicStorage;
class TRLSpoolFilter;
struct ExportOptions;
struct OutputEntry;

class ExportTool {
public:
    using ExitCode = ExportExit::Code;
    using enum ExportExit::Code;

    // Each run makes the page writer it needs, for itself (PageWriters.h).
    ExportTool();
    ~ExportTool();

    // When set, a run that is not quiet shows its progress on err, which is
    // then taken to be a terminal.
    bool ProgressOnError = false;

    // arguments as the program got them, the program's name first: the help,
    // the version, a usage error with the usage, or the run they ask for.
    int run(const QStringList& arguments, QTextStream& out, QTextStream& err);
    // Runs options as a command line gave them. The summary goes to out
    // (unless quiet), every error to err.
    int run(const ExportOptions& options, QTextStream& out, QTextStream& err);

private:
    // Pages to write, or none with the status of the failure whose reason is written.
    struct LoadedPages {
        std::shared_ptr<TRLGraphicStorage> storage;
        int exitCode = Done;
    };

    LoadedPages loadPages(const ExportOptions& options, QTextStream& out, QTextStream& err);
    // Checks the range against the pages there are; false after writing the reason to err.
    bool checkRange(const TRLGraphicStorage& storage, const ExportOptions& options, QTextStream& err);
    int exportPageFile(const std::shared_ptr<TRLGraphicStorage>& storage, const ExportOptions& options,
                       QTextStream& out, QTextStream& err);
    // Page n of the range as NAME-n.png, NAME being OUTPUT without its extension.
    int exportImages(const std::shared_ptr<TRLGraphicStorage>& storage, const ExportOptions& options,
                     QTextStream& out, QTextStream& err);
    // Prints the range on the printer of the options.
    int print(const std::shared_ptr<TRLGraphicStorage>& storage, const ExportOptions& options, QTextStream& out,
              QTextStream& err);
    // Every page of the price list on the printer of the options, printed while it is built.
    int printWhileBuilding(const ExportOptions& options, QTextStream& out, QTextStream& err);
    // Selects the printer of the options with their copies; false after writing why there is none.
    bool selectPrinter(const ExportOptions& options, QTextStream& err);
    // The end of a print run: its error's message and status, or the closing line.
    int endOfPrint(const ExportOptions& options, const std::exception_ptr& error, QTextStream& out, QTextStream& err);
    // The range through a page writer of output's made for this run.
    int exportThroughFilter(const OutputEntry& output, const std::shared_ptr<TRLGraphicStorage>& storage,
                            const ExportOptions& options, QTextStream& out, QTextStream& err);
    // Every page of the price list through a page writer of output's, written while it is built.
    int exportWhileBuilding(const OutputEntry& output, const ExportOptions& options, QTextStream& out,
                            QTextStream& err);
    // The end of a run through filter: its error's message and status, or the closing line.
    int endOfRun(const TRLCustomSaveFilter& filter, const ExportOptions& options, const std::exception_ptr& error,
                 QTextStream& out, QTextStream& err);
    // The pages of the range in a storage of their own, or storage when the
    // range is every page.
    LoadedPages selectPages(const std::shared_ptr<TRLGraphicStorage>& storage, const ExportOptions& options,
                            QTextStream& err);

    std::unique_ptr<TRLSpoolFilter> spoolFilter_;
};

} // namespace relata
