#include "filters/xls/XLSWorksheet.h"

#include "filters/xls/XLSWorkbook.h"

#include <algorithm>

namespace relata {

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
    cols_.push_back(TRLXLSCol{index});
    highestCol_ = std::max(highestCol_, index);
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
    if (!cellIndexValid_) {
        cellIndex_.clear();
        for (const auto& range : ranges_)
            indexCells(range.get(), true);
        cellIndexValid_ = true;
    }
    // Ranges never overlap, so the one starting at the first cell is the only
    // candidate for an exact match.
    if (const auto column = cellIndex_.find(firstCol); column != cellIndex_.end()) {
        if (const auto found = column->second.find(firstRow); found != column->second.end()) {
            TRLXLSRange* range = found->second;
            if (range->FirstCol == firstCol && range->FirstRow == firstRow && range->LastCol == lastCol
                && range->LastRow == lastRow)
                return range;
        }
    }
    if (!create)
        return nullptr;
    removeOverlapping(firstCol, firstRow, lastCol, lastRow);
    ranges_.push_back(std::make_unique<TRLXLSRange>(firstCol, firstRow, lastCol, lastRow));
    indexCells(ranges_.back().get(), true);
    widen(firstCol, firstRow, lastCol, lastRow);
    return ranges_.back().get();
}

void TRLXLSWorksheet::ReleaseCellIndex()
{
    // The entries go before the memory they live in.
    CellIndex(&cellMemory_).swap(cellIndex_);
    cellMemory_.release();
    cellIndexValid_ = false;
}

void TRLXLSWorksheet::ReleaseCells()
{
    ReleaseCellIndex();
    std::vector<std::unique_ptr<TRLXLSRange>>().swap(ranges_);
    std::vector<TRLXLSCol>().swap(cols_);
    std::vector<TRLXLSRow>().swap(rows_);
    highestCol_ = highestRow_ = std::numeric_limits<std::int32_t>::min();
}

void TRLXLSWorksheet::indexCells(TRLXLSRange* range, bool add)
{
    for (std::int32_t col = range->FirstCol; col <= range->LastCol; ++col) {
        if (add) {
            cellIndex_.try_emplace(col).first->second.insert_or_assign(range->FirstRow, range);
        } else if (const auto column = cellIndex_.find(col); column != cellIndex_.end()) {
            column->second.erase(range->FirstRow);
            if (column->second.empty())
                cellIndex_.erase(column);
        }
    }
}

// In each indexed column of the rectangle, the spans that start at or above
// its last row and end at or below its first, found from the last one up;
// sorted by address.
std::vector<TRLXLSRange*> TRLXLSWorksheet::overlapping(std::int32_t c0, std::int32_t r0, std::int32_t c1,
                                                       std::int32_t r1) const
{
    std::vector<TRLXLSRange*> found;
    for (auto column = cellIndex_.lower_bound(c0); column != cellIndex_.end() && column->first <= c1; ++column) {
        const ColumnSpans& spans = column->second;
        for (auto span = spans.upper_bound(r1); span != spans.begin();) {
            --span;
            if (span->second->LastRow < r0)
                break;
            found.push_back(span->second);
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
    std::erase_if(ranges_, [&](const auto& range) {
        return std::binary_search(found.begin(), found.end(), range.get());
    });
}

void TRLXLSWorksheet::widen(std::int32_t c0, std::int32_t r0, std::int32_t c1, std::int32_t r1)
{
    MinCol = MinCol == -1 ? c0 : std::min(MinCol, c0);
    MinRow = MinRow == -1 ? r0 : std::min(MinRow, r0);
    MaxCol = std::max(MaxCol, c1);
    MaxRow = std::max(MaxRow, r1);
}

} // namespace relata
