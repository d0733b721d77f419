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
    for (TRLXLSCol& col : cols_) {
        if (col.Index == index)
            return &col;
    }
    if (!create)
        return nullptr;
    cols_.push_back(TRLXLSCol{index});
    MinCol = MinCol == -1 ? index : std::min(MinCol, index);
    MaxCol = std::max(MaxCol, index);
    return &cols_.back();
}

TRLXLSRow* TRLXLSWorksheet::FindRow(std::int32_t index, bool create)
{
    for (TRLXLSRow& row : rows_) {
        if (row.Index == index)
            return &row;
    }
    if (!create)
        return nullptr;
    rows_.push_back(TRLXLSRow{index});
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
    // Ranges never overlap, so the one covering the first cell is the only
    // candidate for an exact match.
    if (const auto found = cellIndex_.find(cellKey(firstCol, firstRow)); found != cellIndex_.end()) {
        TRLXLSRange* range = found->second;
        if (range->FirstCol == firstCol && range->FirstRow == firstRow && range->LastCol == lastCol
            && range->LastRow == lastRow)
            return range;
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
    std::pmr::unordered_map<std::uint64_t, TRLXLSRange*>(&cellMemory_).swap(cellIndex_);
    cellMemory_.release();
    cellIndexValid_ = false;
}

void TRLXLSWorksheet::indexCells(TRLXLSRange* range, bool add)
{
    for (std::int32_t row = range->FirstRow; row <= range->LastRow; ++row) {
        for (std::int32_t col = range->FirstCol; col <= range->LastCol; ++col) {
            if (add)
                cellIndex_[cellKey(col, row)] = range;
            else
                cellIndex_.erase(cellKey(col, row));
        }
    }
}

void TRLXLSWorksheet::removeOverlapping(std::int32_t c0, std::int32_t r0, std::int32_t c1, std::int32_t r1)
{
    bool any = false;
    for (std::int32_t row = r0; row <= r1 && !any; ++row) {
        for (std::int32_t col = c0; col <= c1 && !any; ++col)
            any = cellIndex_.count(cellKey(col, row)) != 0;
    }
    if (!any)
        return;
    for (auto it = ranges_.end(); it != ranges_.begin();) {
        --it;
        if ((*it)->Overlaps(c0, r0, c1, r1)) {
            indexCells(it->get(), false);
            it = ranges_.erase(it);
        }
    }
}

void TRLXLSWorksheet::widen(std::int32_t c0, std::int32_t r0, std::int32_t c1, std::int32_t r1)
{
    MinCol = MinCol == -1 ? c0 : std::min(MinCol, c0);
    MinRow = MinRow == -1 ? r0 : std::min(MinRow, r0);
    MaxCol = std::max(MaxCol, c1);
    MaxRow = std::max(MaxRow, r1);
}

} // namespace relata
