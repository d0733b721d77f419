/*
 * Picks the writer for a product-table format and runs it into a file that replaces the old one at
 * Commit(). The writer pulls the rows itself, so an error while reading them passes through here
 * before Commit() is reached. With progress, the rows are wrapped so that each writer can stay
 * unaware of it.
 */
#include "export/ProductTableFile.h"

#include "core/ProgramMessages.h"
#include "core/SafeFileWriter.h"
#include "core/Exception.h"
#include "tables/ProductPhonePage.h"
#include "tables/ProductTableProgress.h"
#include "tables/ProductWorkbook.h"

#include <QLocale>

namespace relata {

ProductTableWriter ProductTableWriterFor(const QString& format)
{
    if (format == QLatin1String("xlsx")) {
        return [](ProductRowSource& rows, const ProductTableHeading& heading, QIODevice& out, const QString& name) {
            ProductWorkbook().write(rows, heading, out, name);
        };
    }
    if (format == QLatin1String("phone")) {
        return [](ProductRowSource& rows, const ProductTableHeading& heading, QIODevice& out, const QString& name) {
            try {
                // This write() is not given the file's name, so its error is caught and worded
                // again with the name in front of the reason.
                ProductPhonePage(heading, QLocale::system()).write(rows, out);
            } catch (const FileError& error) {
                // The page stops at the first bytes refused, with the system's reason.
                throw FileError(Message(MessageKey::MsgCannotWriteFile, {name.toStdString(), error.what()}));
            }
        };
    }
    // An empty function, which callers have to test for: calling it would throw
    // std::bad_function_call.
    return {};
}

void WriteProductTableFile(const QString& fileName, const ProductTableWriter& writer, ProductRowSource& rows,
                           const ProductTableHeading& heading, const ProductTableProgress* progress)
{
    SafeFileWriter file(fileName);
    // messages name "-" as what it is
    const QString shown = fileName == QLatin1String("-") ? QString::fromStdString(OutputLabel(fileName)) : fileName;
    if (!progress) {
        writer(rows, heading, file.file(), shown);
        file.Commit();
        return;
    }
    ProgressRows followed(rows, *progress);
    writer(followed, heading, file.file(), shown);
    // A workbook packs its whole file after the last row: a cancel meanwhile
    // still keeps the old file.
    if (progress->cancelled && progress->cancelled())
        throw EAbort();
    file.Commit();
}

QString MissingPricesWarning(const QString& fileName, long long missing)
{
    // With no prices missing, the empty text tells the caller there is nothing to warn about.
    if (missing <= 0)
        return {};
    return QString::fromStdString(
        Message(MessageKey::MsgProductPricesMissing, {fileName.toStdString(), std::to_string(missing)}));
}

} // namespace relata
