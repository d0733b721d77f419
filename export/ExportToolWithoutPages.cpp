/*
 * Answers the command lines for which no page has to be drawn. RunWithoutPages() turns the action
 * into text and an exit status, and passes a Run on to ExportProductTable(). That function opens
 * the shop's data, writes the products with the writer of the chosen format, then reports from the
 * counts gathered on the way. Failures while opening or writing become a message and a status
 * there.
 */
#include "export/ExportToolWithoutPages.h"

#include "export/ExportOptions.h"
#include "export/ExportExit.h"
#include "export/PriceListData.h"
#include "export/PriceListExportTexts.h"
#include "export/PriceListProducts.h"
#include "export/ProductTableFile.h"
#include "export/ProgramVersion.h"
#include "database/DatabaseError.h"
#include "core/ProgramMessages.h"
#include "core/Exception.h"
#include "core/SystemLanguage.h"

#include <QTextStream>

namespace relata {

bool NeedsPages(const ExportCommandLine& line)
{
    // The action is tested first because the options mean something only for a Run; a refused line
    // may hold half of them.
    return line.action == ExportCommandLine::Run && !line.options.productTable();
}

int RunWithoutPages(const ExportCommandLine& line, QTextStream& out, QTextStream& err)
{
    int result = ExportExit::Done;
    switch (line.action) {
    case ExportCommandLine::Refuse:
        err << "listaprecos-export: " << line.error << "\n\n" << line.usage;
        result = ExportExit::UsageError;
        break;
    case ExportCommandLine::ShowHelp:
        out << line.usage;
        break;
    case ExportCommandLine::ShowVersion:
        out << VersionText(QStringLiteral("listaprecos-export"));
        break;
    case ExportCommandLine::Run:
        // The notice goes to err even on success, and --quiet drops it; the refusal above is
        // printed regardless.
        if (!line.notice.isEmpty() && !line.options.quiet)
            err << "listaprecos-export: " << line.notice << "\n";
        // With the table on standard output, everything else goes to standard error.
        result = ExportProductTable(line.options, line.options.toStandardOutput() ? err : out, err);
        break;
    }
    // QTextStream buffers its text, so both streams are emptied before the caller gets the status
    // and may end the program.
    out.flush();
    err.flush();
    return result;
}

int ExportProductTable(const ExportOptions& options, QTextStream& out, QTextStream& err)
{
    PriceListData data;
    try {
        // Opened in a try block of its own, so that a failure here counts as a fault of the input.
        data.open();
    } catch (const std::exception& error) {
        err << StartupErrorText(error) << "\n"; // as the program's start-up error box says it
        return ExportExit::InputFailed;
    }
    // Declared outside the try block because its counts are read after writing, and after data, so
    // that it is destroyed first.
    PriceListProducts products(data);
    try {
        const ProductTableHeading heading =
            PriceListProductHeading(data, LocaleLanguageFor(SystemPrimaryLanguage()));
        WriteProductTableFile(options.output, ProductTableWriterFor(options.format), products, heading);
    } catch (const Exception& error) {
        // DatabaseError and EngineError give InputFailed, other kinds of Exception OutputFailed.
        err << "listaprecos-export: " << error.what() << "\n";
        // a row the database could not give is a fault of the input
        return dynamic_cast<const DatabaseError*>(&error) || dynamic_cast<const EngineError*>(&error)
            ? ExportExit::InputFailed
            : ExportExit::OutputFailed;
    } catch (const std::exception& error) {
        // The text of a standard exception, such as std::bad_alloc, names no file, so OUTPUT is
        // put before it.
        err << "listaprecos-export: " << options.output << ": " << error.what() << "\n";
        return ExportExit::OutputFailed;
    }
    // Only a warning: the table is already written and the status stays Done.
    if (products.missingPrices() > 0 && !options.quiet) {
        err << "listaprecos-export: warning: " << products.missingPrices() << " of " << products.rowsRead()
            << " products have no price (empty, not a number, infinite or out of range in the database); their price "
               "cells are empty.\n";
    }
    // When the table itself goes to standard output, RunWithoutPages() has passed err as out,
    // which keeps this line out of the table. It is in English whatever the system's language,
    // unlike the heading.
    if (!options.quiet)
        out << QString::fromStdString(CountMessageIn(LocaleLanguage::English, MessageKey::MsgWroteProduct,
                                                     MessageKey::MsgWroteProducts, products.rowsRead(),
                                                     {options.output.toStdString()}))
            << "\n";
    return ExportExit::Done;
}

} // namespace relata
