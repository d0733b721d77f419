#include "tables/ProductTableProgress.h"

#include "core/Exception.h"

namespace relata {

ProgressRows::ProgressRows(ProductRowSource& rows, const ProductTableProgress& progress)
    : rows_(rows), progress_(progress)
{
}

bool ProgressRows::next(ProductRow& row)
{
    if (handedOut_ % kRowsPerReport == 0)
        report(handedOut_);
    if (!rows_.next(row)) {
        report(handedOut_);
        return false;
    }
    ++handedOut_;
    return true;
}

void ProgressRows::report(long long written)
{
    if (written != reported_) {
        reported_ = written;
        if (progress_.rowsWritten)
            progress_.rowsWritten(written);
    }
    // Also after the last row: a workbook still has its whole file to pack
    // then, which a cancel saves.
    if (progress_.cancelled && progress_.cancelled())
        throw EAbort();
}

} // namespace relata
