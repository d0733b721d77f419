#pragma once
// A page writer's settings for one run, handed to the writer made for that
// run, as libxlsxwriter's workbook_new_opt takes a workbook's options: the
// command line makes a writer of its own with them and drops it after the
// run, so no writer the dialogs offer is changed and nothing is restored.
// Each writer reads the fields for its kind and ignores the others.

#include <QString>

namespace relata {

struct WriterOptions {
    QString fileName;          // the file to write
    bool showProgress = false; // the run's progress goes to the progress display
    bool compress = false;     // PDF: contents and pictures deflated (/FlateDecode)
    bool embedFonts = false;   // PDF: TrueType fonts carry a subset of their program
    bool flushEachPage = false; // PDF: each page's bytes handed on at once, for a print job
    bool xlsNumbers = false;   // spreadsheet: texts that read as numbers become number cells
    bool htmlPages = false;    // web page: one file per page with a navigation bar
};

} // namespace relata
