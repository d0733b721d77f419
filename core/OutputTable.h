#pragma once
// Every output the program writes, described once: the command line, the
// save dialog and the rule "a file name's extension picks the output" all
// read this table, and each writer takes its extensions from its entry. The
// entries are plain data, readable without Qt Gui (the export front program
// reads them); the writers are attached where they are linked (page writers
// in app/PageWriters.cpp, product tables in export/ProductTableFile.cpp).
//
// Adding an output is one entry here plus its writer; DEVELOPERS.md, "Adding
// an output", has the recipe.

#include "core/ProgramMessages.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace relata {

// What an output is made from.
enum class OutputSource {
    Pages,    // the built pages (or those of a page file): the page writers, the page file, page images
    Products, // the products, read from the shop's database: the product tables
    Printer,  // the pages, on a printer
};

// The command-line options bound to an output; an output refuses those it
// does not accept. -q and the range of a run are for every output unless said.
enum OutputOption : unsigned {
    OptPageRange = 1u << 0,  // -p FROM-TO
    OptPageFile = 1u << 1,   // --from PAGEFILE
    OptZoom = 1u << 2,       // --zoom PERCENT
    OptXlsNumbers = 1u << 3, // --xls-numbers
    OptHtmlPages = 1u << 4,  // --html-pages
    OptCompress = 1u << 5,   // --compress
    OptEmbedFonts = 1u << 6, // --embed-fonts
    OptCopies = 1u << 7,     // --copies N
};

struct OutputEntry {
    // How the program names the output: "pdf", "pdf-send", "print".
    QString name;
    // The word for -f FORMAT; empty for an output the command line does not name.
    QString formatWord;
    // With their dots; the first is given to a name without extension.
    QStringList extensions;
    // A file name ending in one of the extensions picks this output whatever
    // format is chosen; else the output is only written when chosen.
    bool extensionDecides = false;
    OutputSource source = OutputSource::Pages;
    unsigned options = 0; // the OutputOption flags it accepts
    // Offered in the preview's save dialog.
    bool inSaveList = false;
    // The output's caption in the save list, for one that has no writer
    // object to give its own (the product tables); none otherwise.
    std::optional<MessageKey> caption;
    // Why it cannot go to standard output ("-"); empty when it can.
    QString noStandardOutput;

    bool accepts(OutputOption option) const { return (options & option) != 0; }
    // Whether fileName's extension (from its last ".") is one of the
    // extensions, without regard to letter case.
    bool claims(const QString& fileName) const;
};

// Every output: the page writers in the order the program makes them, the
// page file, page images, the product tables, printing. The command line
// names its formats in this order; the save dialog lists the page file first
// (as "Padrão"), then the page writers, then the product tables.
const std::vector<OutputEntry>& OutputTable();

// The entry named name ("pdf"), or none.
const OutputEntry* OutputNamed(const QString& name);

// The entry -f word names: its format word, or, for an output whose
// extension decides, one of its extensions without the dot ("html", "XLS").
const OutputEntry* OutputOfFormatWord(const QString& word);

// The output fileName's extension picks whatever is chosen, or none.
const OutputEntry* OutputDecidedBy(const QString& fileName);

// The page file's entry: the output of a save where no writer is chosen.
const OutputEntry& PageFileOutput();

} // namespace relata
