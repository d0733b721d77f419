#pragma once
// The product table as an .xlsx workbook, for people who sort and filter the
// products: one row per product under a bold, frozen header row, an autofilter
// over the table, codes, bar codes and references as text (leading zeros
// kept), the price as a number in "#,##0.00", columns as wide as their longest
// text (within bounds), and the sheet named after the table. Written through
// libxlsxwriter in its constant-memory mode, so memory stays flat at any size;
// rows beyond what a sheet holds go on to a next sheet under the same header.
//
//   ProductWorkbook workbook;
//   const ProductWorkbook::Summary summary = workbook.write(rows, heading, file, fileName);

#include "tables/ProductTable.h"

#include <QDateTime>
#include <QString>

class QIODevice;

namespace relata {

class ProductWorkbook {
public:
    // The rows a worksheet holds, its header row included.
    static constexpr long long kSheetRows = 1'048'576;
    // Bounds of a column's width, in characters.
    static constexpr double kMinColumnWidth = 6;
    static constexpr double kMaxColumnWidth = 60;

    struct Options {
        long long sheetRows = kSheetRows; // smaller only for tests
        QDateTime created;                // the document's creation time; invalid: now
    };

    struct Summary {
        long long rows = 0; // products written
        int sheets = 0;
    };

    ProductWorkbook();
    explicit ProductWorkbook(Options options) : options_(std::move(options)) {}

    // Writes the whole workbook of source's rows to out, a file or any device
    // written front to back. fileName names the output in messages. Throws
    // FileError naming what failed and where; out may then hold part of a
    // workbook, which the caller drops (see SafeFileWriter).
    Summary write(ProductRowSource& source, const ProductTableHeading& heading, QIODevice& out,
                  const QString& fileName) const;

    // The name of sheet number (1-based): the table's name, then "NAME (2)" and
    // so on, without the characters a sheet name cannot hold and within its 31.
    static QString sheetName(const QString& tableName, int number);

private:
    Options options_;
};

} // namespace relata
