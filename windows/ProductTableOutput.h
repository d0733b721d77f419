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

struct ProductTableOutput {
    QString caption;        // the save dialog's entry, in the user's language
    QStringList extensions; // ".xlsx"; ".html", ".htm": the first is given to a name without one
    // A name with one of the extensions picks this output whatever format
    // is chosen (the workbook's ".xlsx"); else only when chosen in the list.
    bool claimsExtensions = false;
    // Writes every product to fileName, replacing it only when complete.
    // Returns a warning to show (empty when none); throws with a message
    // naming the file and what failed.
    std::function<QString(const QString& fileName)> write;
};

// Replaces the outputs the save dialog lists; none removes them.
void SetProductTableOutputs(std::vector<ProductTableOutput> outputs);
const std::vector<ProductTableOutput>& ProductTableOutputs();

// The output that takes fileName by its extension: index into
// ProductTableOutputs(), -1 when none does. With claimedOnly, only outputs
// that claim their extensions.
int ProductTableOutputFor(const QString& fileName, bool claimedOnly);

} // namespace relata
