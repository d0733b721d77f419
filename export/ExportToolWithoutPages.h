#pragma once
// What the command-line export answers without pages: the help, the version,
// a usage error, and the product tables, which are read from the database
// and need no drawing. Nothing here reaches Qt Gui, so that listaprecos-export
// gives these answers without loading it; a command line that needs pages
// goes on to ExportTool (in the program listaprecos-export-pages).
//
//   const ExportCommandLine line = ParseExportArguments(arguments);
//   if (!NeedsPages(line))
//       return RunWithoutPages(line, out, err);

class QTextStream;

namespace relata {

struct ExportCommandLine;
struct ExportOptions;

// True for a run of the page writers, the page file, page images or printing.
bool NeedsPages(const ExportCommandLine& line);

// Answers a line that needs no pages: the help or the version on out, a usage
// error with the usage on err, or the product table's run. Returns the exit
// status (ExportExit::Code).
int RunWithoutPages(const ExportCommandLine& line, QTextStream& out, QTextStream& err);

// The price list's products from the shop's database through the writer of
// options' format, to OUTPUT in place of the old file only when all is
// written; a warning counts the products left without a price. The summary
// goes to out (unless quiet), every error to err.
int ExportProductTable(const ExportOptions& options, QTextStream& out, QTextStream& err);

} // namespace relata
