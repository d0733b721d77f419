#pragma once
// The product tables (the workbook, the phone page) written to a file the way
// every output is: through SafeFileWriter, so that a failed run leaves the old
// file as it was and nothing behind. The command line and the save dialog
// both write them through here.

#include <QString>

#include <functional>

class QIODevice;

namespace relata {

class ProductRowSource;
struct ProductTableHeading;
struct ProductTableProgress;

// A product-table output: writes every row of rows under heading to out,
// which fileName names in messages. Throws on failure; out is then dropped
// and the old file kept.
using ProductTableWriter = std::function<void(ProductRowSource& rows, const ProductTableHeading& heading,
                                              QIODevice& out, const QString& fileName)>;

// The writer of a product-table format: "xlsx" the workbook, "phone" the
// phone page (prices in the system's regional format); empty for any other.
ProductTableWriter ProductTableWriterFor(const QString& format);

// Writes rows through writer to fileName ("-" for standard output), put in
// place only when complete. Throws FileError naming the file when it cannot
// be written; errors reading rows pass through, the old file kept. With
// progress, the rows written are told to it, and a cancel it answers, up to
// the moment the file would be put in place, ends the run with EAbort: the
// old file as it was and nothing written behind.
void WriteProductTableFile(const QString& fileName, const ProductTableWriter& writer, ProductRowSource& rows,
                           const ProductTableHeading& heading, const ProductTableProgress* progress = nullptr);

// The warning, in the program's language, of a save that left missing price
// cells empty; empty when none.
QString MissingPricesWarning(const QString& fileName, long long missing);

} // namespace relata
