#pragma once
// One worksheet of the workbook model: its columns and rows with their sizes,
// and the ranges of cells that carry values. Ranges never overlap: a new one
// replaces every range it overlaps.

#include "filters/xls/XLSRange.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace relata {

class TRLXLSWorkbook;

struct TRLXLSCol {
    std::int32_t Index = 0;
    std::int32_t Width = 2048; // column-width units
};

struct TRLXLSRow {
    std::int32_t Index = 0;
    std::int32_t Height = 255; // points
};

class TRLXLSWorksheet {
public:
    explicit TRLXLSWorksheet(TRLXLSWorkbook& workbook) : workbook_(workbook) {}
    TRLXLSWorksheet(const TRLXLSWorksheet&) = delete;
    TRLXLSWorksheet& operator=(const TRLXLSWorksheet&) = delete;

    int SheetIndex() const;

    // The column (row) with that index; when there is none, a new one if create
    // is set (widening MinCol..MaxCol), else nullptr.
    TRLXLSCol* FindCol(std::int32_t index, bool create);
    TRLXLSRow* FindRow(std::int32_t index, bool create);
    // The range with exactly these bounds; when there is none and create is
    // set, a new one, after removing every range it overlaps; else nullptr.
    TRLXLSRange* FindRange(std::int32_t firstCol, std::int32_t firstRow, std::int32_t lastCol, std::int32_t lastRow,
                           bool create);

    // The ranges in the order they were made; the sheet owns them.
    const std::vector<TRLXLSRange*>& Ranges() const { return ranges_; }
    const std::vector<TRLXLSCol>& Cols() const { return cols_; }
    const std::vector<TRLXLSRow>& Rows() const { return rows_; }

    // Drops the cell index FindRange keeps (it is rebuilt when needed): a
    // finished sheet needs only its ranges.
    void ReleaseCellIndex();
    // Drops the ranges, columns and rows once the sheet is written, keeping
    // its title and bounds: a long run holds one sheet's cells at a time.
    void ReleaseCells();

    std::string Title; // at most 31 characters, Windows-1252
    std::int32_t MinCol = -1;
    std::int32_t MinRow = -1;
    std::int32_t MaxCol = -1;
    std::int32_t MaxRow = -1;

private:
    // Per column, the ranges that cover it by first row. Ranges never
    // overlap, so in one column their row spans are disjoint and sorted: the
    // index costs one entry per column a range spans, however many rows, and
    // finds the ranges over any rectangle without visiting its cells. Sorted
    // vectors, not trees: a page's texts come row after row, so nearly every
    // entry goes on at the end, and a page indexes hundreds of ranges, for
    // which a node each costs more than the rest of placing them.
    struct Span {
        std::int32_t firstRow = 0;
        TRLXLSRange* range = nullptr;
    };
    struct ColumnSpans {
        std::int32_t col = 0;
        std::vector<Span> spans; // by firstRow
    };
    using CellIndex = std::vector<ColumnSpans>; // by col

    ColumnSpans* indexedColumn(std::int32_t col, bool create);
    void indexCells(TRLXLSRange* range, bool add);
    std::vector<TRLXLSRange*> overlapping(std::int32_t c0, std::int32_t r0, std::int32_t c1, std::int32_t r1) const;
    void removeOverlapping(std::int32_t c0, std::int32_t r0, std::int32_t c1, std::int32_t r1);
    void widen(std::int32_t c0, std::int32_t r0, std::int32_t c1, std::int32_t r1);

    TRLXLSWorkbook& workbook_;
    TRLXLSRange* newRange(std::int32_t c0, std::int32_t r0, std::int32_t c1, std::int32_t r1);

    // The ranges live in blocks that never move, filled one after the other:
    // a page makes hundreds of ranges, and one allocation each costs more
    // than placing them. A replaced range stays in its block until the cells
    // are released.
    static constexpr std::size_t kRangesPerBlock = 256;
    std::vector<std::vector<TRLXLSRange>> rangeBlocks_;
    std::vector<TRLXLSRange*> ranges_;
    std::vector<TRLXLSCol> cols_;
    std::vector<TRLXLSRow> rows_;
    // The highest index in cols_ (rows_): an index above it is new without a search.
    std::int32_t highestCol_ = std::numeric_limits<std::int32_t>::min();
    std::int32_t highestRow_ = std::numeric_limits<std::int32_t>::min();
    CellIndex cellIndex_; // filled on demand
    bool cellIndexValid_ = false;
};

} // namespace relata
