#pragma once
// The phone page (tables/ProductPhonePage.h) written to a file the way every
// output is: through SafeFileWriter, so that a failed run leaves the old file
// as it was and nothing behind.

#include "tables/ProductPhonePage.h"

#include <QLocale>
#include <QString>

namespace relata {

// Writes every row of rows to fileName ("-" for standard output). Throws
// FileError naming the file and the system's reason when it cannot be
// written; errors reading rows pass through, the old file kept.
ProductTableSummary WritePhonePageFile(const QString& fileName, const ProductTableHeading& heading,
                                       ProductRowSource& rows, const QLocale& locale);

// The warning of a run that left price cells empty, in the program's
// language; empty when every price was there.
QString MissingPricesWarning(const QString& fileName, const ProductTableSummary& summary);

} // namespace relata
