#pragma once
// A product table's run as whoever started it follows it: how many rows are
// written so far, told every few hundred rows, and a way to stop it between
// two rows. The writers need nothing for it: they are handed the rows through
// ProgressRows instead of the source itself.
//
//   ProductTableProgress progress{[](long long rows) { ... }, [] { return stopAsked; }};
//   ProgressRows rows(products, progress);
//   ProductWorkbook().write(rows, heading, file, fileName); // EAbort once progress.cancelled() says so

#include "tables/ProductTable.h"

#include <functional>

namespace relata {

struct ProductTableProgress {
    // Rows written so far: before the first, every ProgressRows::kRowsPerReport
    // rows, and once more when the last is written. Called on the thread that
    // writes.
    std::function<void(long long rows)> rowsWritten;
    // Asked with each report; true stops the run (see ProgressRows).
    std::function<bool()> cancelled;
};

// The rows of another source, reporting to a ProductTableProgress. A writer
// asks for a row once it has written the one before, so the rows handed out
// before a call are the rows written.
class ProgressRows : public ProductRowSource {
public:
    static constexpr long long kRowsPerReport = 256;

    // rows and progress must outlive this.
    ProgressRows(ProductRowSource& rows, const ProductTableProgress& progress);

    // The next row of the source. Throws EAbort when progress says the run
    // is cancelled, so that the writer stops and its caller drops the output.
    bool next(ProductRow& row) override;
    long long rowCount() const override { return rows_.rowCount(); }

    long long rowsWritten() const { return handedOut_; }

private:
    void report(long long written);

    ProductRowSource& rows_;
    const ProductTableProgress& progress_;
    long long handedOut_ = 0;
    long long reported_ = -1;
};

} // namespace relata
