#pragma once
// The price list as a table of products (a workbook to sort and filter, a
// page to read on a phone), saved from the preview beside its pages. These
// outputs read the products from the program's data, not the pages, so the
// library knows them only as this record: the program (which holds the data)
// hands them over once at start-up, and the save dialog lists them after the
// page writers.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace relata {

// How a product table's write is followed while it runs; both are called on
// the thread that writes.
struct ProductTableRunControl {
    // The products written so far, every few hundred.
    std::function<void(long long rows)> rowsWritten;
    // True once the user has asked the run to stop.
    std::function<bool()> cancelled;
};

// One write of a product table, got ready on the main thread.
struct ProductTableWrite {
    long long rowCount = -1; // the products it writes, for the progress; -1 when not known
    // Writes every product to fileName, replacing it only when complete.
    // Runs on a thread of its own and touches no window. A cancel that
    // control answers ends it with EAbort, the old file as it was and
    // nothing written behind. Returns a warning to show (empty when none);
    // throws with a message naming the file and what failed.
    std::function<QString(const QString& fileName, const ProductTableRunControl& control)> write;
};

struct ProductTableOutput {
    QString caption;        // the save dialog's entry, in the user's language
    QStringList extensions; // ".xlsx"; ".html", ".htm": the first is given to a name without one
    // A name with one of the extensions picks this output whatever format
    // is chosen (the workbook's ".xlsx"); else only when chosen in the list.
    bool claimsExtensions = false;
    // Gets a write ready on the main thread, reading there what only the
    // main thread may read (the number of products, the list's heading).
    // Throws with a message when the data cannot be read.
    std::function<ProductTableWrite()> prepare;
};

// Replaces the outputs the save dialog lists; none removes them. A run of
// the old ones still going is cancelled and waited for first, since their
// writes belong to whoever handed them over.
void SetProductTableOutputs(std::vector<ProductTableOutput> outputs);
const std::vector<ProductTableOutput>& ProductTableOutputs();

// The output that takes fileName by its extension: index into
// ProductTableOutputs(), -1 when none does. With claimedOnly, only outputs
// that claim their extensions.
int ProductTableOutputFor(const QString& fileName, bool claimedOnly);

} // namespace relata
