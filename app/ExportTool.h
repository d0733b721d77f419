#pragma once
// The command-line export: reads pages and writes them in an output format,
// without a window. Today the pages come from a report page file (--from) and
// go to a report page file; later formats plug in beside exportPageFile().
//
//   listaprecos-export [-f FORMAT] [-p FROM-TO] [--from PAGEFILE] [-q] OUTPUT

#include <QString>
#include <QStringList>

#include <memory>

class QTextStream;

namespace relata {

class TRLGraphicStorage;

class ExportTool {
public:
    enum ExitCode {
        Done = 0,
        InputFailed = 1,  // the input could not be opened or read
        UsageError = 2,   // the command line is wrong or asks for what is not available
        OutputFailed = 3, // the output could not be written
    };

    // arguments as the program got them, the program's name first. Progress
    // goes to out (unless -q), every error to err.
    int run(const QStringList& arguments, QTextStream& out, QTextStream& err);

private:
    struct Options {
        QString format;    // lower case, without the dot
        int fromPage = 0;  // 1-based; 0 for every page
        int toPage = 0;
        QString pageFile;
        bool quiet = false;
        QString output;
    };

    // Fills options; on a wrong command line returns false with the reason in error.
    bool parse(const QStringList& arguments, Options& options, QString& error, QString& usage, bool& helpAsked);
    int exportPageFile(const Options& options, QTextStream& out, QTextStream& err);
    // The pages of the range in a storage of their own, or storage when the
    // range is every page. Returns nullptr after writing the reason to err.
    std::shared_ptr<TRLGraphicStorage> selectPages(const std::shared_ptr<TRLGraphicStorage>& storage,
                                                   const Options& options, QTextStream& err, int& exitCode);
};

} // namespace relata
