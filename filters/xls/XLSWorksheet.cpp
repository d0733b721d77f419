/*
 * Looks up and creates a sheet's columns, rows and cell ranges, and keeps the bounds around them.
 * Columns and rows are searched linearly, while ranges go through a per-column index that
 * FindRange builds from the range list when it is not valid. Creating a range first unlinks
 * whatever it overlaps, then stores it in a block, indexes it and widens the bounds. The range
 * list and the index hold plain pointers into the blocks, so releasing the cells drops all three
 * together.
 */
#include "filters/xls/XLSWorksheet.h"

#include "filters/xls/XLSWorkbook.h"

#include <algorithm>

namespace relata {
namespace {

constexpr auto startsBefore = [](const auto& span, std::int32_t row) { return span.firstRow < row; };

} // namespace

int TRLXLSWorksheet::SheetIndex() const
{
    return workbook_.IndexOf(*this);
}

TRLXLSCol* TRLXLSWorksheet::FindCol(std::int32_t index, bool create)
{
    if (index <= highestCol_) {
        for (TRLXLSCol& col : cols_) {
            if (col.Index == index)
                return &col;
        }
    }
    if (!create)
        return nullptr;
    // Growing the vector may move its elements, so a column pointer returned earlier may dangle
    // after this.
    cols_.push_back(TRLXLSCol{index});
    highestCol_ = std::max(highestCol_, index);
    // -1 means no column yet and needs its own case: std::min(-1, 3) would stay at -1. The maximum
    // needs none, since std::max(-1, 3) gives 3.
    MinCol = MinCol == -1 ? index : std::min(MinCol, index);
    MaxCol = std::max(MaxCol, index);
    return &cols_.back();
}

TRLXLSRow* TRLXLSWorksheet::FindRow(std::int32_t index, bool create)
{
    if (index <= highestRow_) {
        for (TRLXLSRow& row : rows_) {
            if (row.Index == index)
                return &row;
        }
    }
    if (!create)
        return nullptr;
    rows_.push_back(TRLXLSRow{index});
    highestRow_ = std::max(highestRow_, index);
    MinRow = MinRow == -1 ? index : std::min(MinRow, index);
    MaxRow = std::max(MaxRow, index);
    return &rows_.back();
}

TRLXLSRange* TRLXLSWorksheet::FindRange(std::int32_t firstCol, std::int32_t firstRow, std::int32_t lastCol,
                                        std::int32_t lastRow, bool create)
{
    // Needed even for a pure lookup, and before removeOverlapping, which searches the index as it
    // stands.
    if (!cellIndexValid_) {
        cellIndex_.clear();
        for (TRLXLSRange* range : ranges_)
            indexCells(range, true);
        cellIndexValid_ = true;
    }
    // Ranges never overlap, so the one starting at the first cell is the only
    // candidate for an exact match.
    if (const ColumnSpans* column = indexedColumn(firstCol, false)) {
        const auto found = std::lower_bound(column->spans.begin(), column->spans.end(), firstRow, startsBefore);
        if (found != column->spans.end() && found->firstRow == firstRow) {
            TRLXLSRange* range = found->range;
            // A range is indexed under every column it covers, so a hit on the first row is not
            // yet a match: one over columns 2 to 5 from row 7 also turns up when asked for column
            // 3, row 7.
            if (range->FirstCol == firstCol && range->FirstRow == firstRow && range->LastCol == lastCol
                && range->LastRow == lastRow)
                return range;
        }
    }
    if (!create)
        return nullptr;
    // Must come before the new range is indexed: entries are erased by first row, so a later
    // removal could take out the new range's own entry.
    removeOverlapping(firstCol, firstRow, lastCol, lastRow);
    ranges_.push_back(newRange(firstCol, firstRow, lastCol, lastRow));
    indexCells(ranges_.back(), true);
    widen(firstCol, firstRow, lastCol, lastRow);
    return ranges_.back();
}

TRLXLSRange* TRLXLSWorksheet::newRange(std::int32_t c0, std::int32_t r0, std::int32_t c1, std::int32_t r1)
{
    // Reserving the full block up front keeps emplace_back from reallocating, so pointers to its
    // ranges stay valid. The 257th range opens a second block; if the outer vector then grows, the
    // blocks' buffers are handed over, not copied.
    if (rangeBlocks_.empty() || rangeBlocks_.back().size() == kRangesPerBlock)
        rangeBlocks_.emplace_back().reserve(kRangesPerBlock);
    return &rangeBlocks_.back().emplace_back(c0, r0, c1, r1);
}

void TRLXLSWorksheet::ReleaseCellIndex()
{
    // Swapping with an empty temporary gives the memory back, where clear() would keep the
    // capacity.
    CellIndex().swap(cellIndex_);
    cellIndexValid_ = false;
}

void TRLXLSWorksheet::ReleaseCells()
{
    ReleaseCellIndex();
    std::vector<TRLXLSRange*>().swap(ranges_);
    std::vector<std::vector<TRLXLSRange>>().swap(rangeBlocks_);
    std::vector<TRLXLSCol>().swap(cols_);
    std::vector<TRLXLSRow>().swap(rows_);
    highestCol_ = highestRow_ = std::numeric_limits<std::int32_t>::min();
}

// A page's columns come mostly in order too: the last one is tried first.
TRLXLSWorksheet::ColumnSpans* TRLXLSWorksheet::indexedColumn(std::int32_t col, bool create)
{
    if (!cellIndex_.empty() && cellIndex_.back().col == col)
        return &cellIndex_.back();
    const auto at = std::lower_bound(cellIndex_.begin(), cellIndex_.end(), col,
                                     [](const ColumnSpans& column, std::int32_t c) { return column.col < c; });
    if (at != cellIndex_.end() && at->col == col)
        return &*at;
    if (!create)
        return nullptr;
    // Inserting at this position keeps the columns sorted, but may move the others, so a
    // ColumnSpans pointer holds only until the next insertion.
    return &*cellIndex_.insert(at, ColumnSpans{col, {}});
}

// A column left without spans stays in the index: it finds nothing.
void TRLXLSWorksheet::indexCells(TRLXLSRange* range, bool add)
{
    for (std::int32_t col = range->FirstCol; col <= range->LastCol; ++col) {
        ColumnSpans* column = indexedColumn(col, add);
        if (!column)
            continue;
        std::vector<Span>& spans = column->spans;
        // Appending keeps the order when the range starts below the column's last span; other
        // additions and all removals need the search.
        if (add && (spans.empty() || spans.back().firstRow < range->FirstRow)) {
            spans.push_back(Span{range->FirstRow, range});
            continue;
        }
        const auto at = std::lower_bound(spans.begin(), spans.end(), range->FirstRow, startsBefore);
        const bool known = at != spans.end() && at->firstRow == range->FirstRow;
        if (add && known)
            at->range = range;
        else if (add)
            spans.insert(at, Span{range->FirstRow, range});
        else if (known)
            spans.erase(at);
    }
}

// In each indexed column of the rectangle, the spans that start at or above
// its last row and end at or below its first, found from the last one up;
// sorted by address.
std::vector<TRLXLSRange*> TRLXLSWorksheet::overlapping(std::int32_t c0, std::int32_t r0, std::int32_t c1,
                                                       std::int32_t r1) const
{
    std::vector<TRLXLSRange*> found;
    auto column = std::lower_bound(cellIndex_.begin(), cellIndex_.end(), c0,
                                   [](const ColumnSpans& spans, std::int32_t c) { return spans.col < c; });
    for (; column != cellIndex_.end() && column->col <= c1; ++column) {
        const std::vector<Span>& spans = column->spans;
        auto span = std::upper_bound(spans.begin(), spans.end(), r1,
                                     [](std::int32_t r, const Span& s) { return r < s.firstRow; });
        while (span != spans.begin()) {
            --span;
            // Spans in a column are disjoint, so once one ends above r0 all earlier ones do too.
            // With spans 1-2, 4-6 and 9-9 and rows 5 to 8 asked for, the walk starts before 9,
            // takes 4-6 and stops at 1-2.
            if (span->range->LastRow < r0)
                break;
            found.push_back(span->range);
        }
    }
    // A range over several columns is found in each of them.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

void TRLXLSWorksheet::removeOverlapping(std::int32_t c0, std::int32_t r0, std::int32_t c1, std::int32_t r1)
{
    const std::vector<TRLXLSRange*> found = overlapping(c0, r0, c1, r1);
    if (found.empty())
        return;
    for (TRLXLSRange* range : found)
        indexCells(range, false);
    // The binary search relies on the address order overlapping() returns. The bounds do not
    // shrink here: replacing columns 0 to 9 by 0 to 3 leaves MaxCol at 9.
    std::erase_if(ranges_, [&](TRLXLSRange* range) { return std::binary_search(found.begin(), found.end(), range); });
}

void TRLXLSWorksheet::widen(std::int32_t c0, std::int32_t r0, std::int32_t c1, std::int32_t r1)
{
    MinCol = MinCol == -1 ? c0 : std::min(MinCol, c0);
    MinRow = MinRow == -1 ? r0 : std::min(MinRow, r0);
    MaxCol = std::max(MaxCol, c1);
    MaxRow = std::max(MaxRow, r1);
}

} // namespace relata
