/*
 * Keeps the registered product table outputs in one list and picks the one that fits a file name.
 * An index handed out counts in that list, so it loses its meaning once the list is replaced.
 */
#include "windows/ProductTableOutput.h"

#include "windows/ProductTableRun.h"

#include <QFileInfo>

namespace relata {
namespace {

std::vector<ProductTableOutput>& outputs()
{
    static std::vector<ProductTableOutput> registered;
    return registered;
}

} // namespace

void SetProductTableOutputs(std::vector<ProductTableOutput> list)
{
    CancelProductTableRun();
    outputs() = std::move(list);
}

const std::vector<ProductTableOutput>& ProductTableOutputs()
{
    return outputs();
}

int ProductTableOutputFor(const QString& fileName, bool claimedOnly)
{
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.isEmpty())
        return -1;
    // suffix() is what follows the last dot, so "prices.v2.XLSX" is looked up as ".XLSX" and
    // matches ".xlsx".
    const QString extension = QLatin1Char('.') + suffix;
    for (std::size_t i = 0; i < outputs().size(); ++i) {
        const ProductTableOutput& output = outputs()[i];
        if (claimedOnly && !output.claimsExtensions)
            continue;
        if (output.extensions.contains(extension, Qt::CaseInsensitive))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace relata
