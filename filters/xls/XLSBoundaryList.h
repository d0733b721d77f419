#pragma once
// The column or row boundaries of one page: where texts start, kept sorted
// and unique, each with the extent up to the next boundary. The list grows as
// needed, so a page with any number of distinct positions keeps every text.

#include <cstdint>
#include <vector>

namespace relata {

struct XLSBoundary {
    std::int32_t Position = 0;
    std::int32_t Extent = 0;
    friend bool operator==(const XLSBoundary&, const XLSBoundary&) = default;
};

class XLSBoundaryList {
public:
    // A new position is inserted in order; at a known one the extent becomes
    // the larger of the two.
    void InsertBoundary(std::int32_t position, std::int32_t extent);
    // Deletes entry index; its predecessor then reaches to the successor.
    void RemoveBoundary(std::size_t index);
    // Every entry but the last reaches to the next one; the last keeps the
    // largest extent inserted at its position.
    void CloseExtents();
    // Drops, from the last entry down, every entry narrower than tolerance.
    void MergeBelow(std::int32_t tolerance);
    // The index of the first entry at or after from whose position is at
    // least position; the entry count when there is none.
    std::size_t FirstAtOrAfter(std::int32_t position, std::size_t from = 0) const;

    std::size_t size() const { return entries_.size(); }
    const XLSBoundary& operator[](std::size_t index) const { return entries_[index]; }

private:
    std::vector<XLSBoundary> entries_;
};

// Page pixels to column-width units: x / 96 x 1440 x 2.54, rounded half to even.
std::int32_t ToColumnUnits(std::int32_t x);

inline constexpr std::int32_t RowTolerance = 10;
inline const std::int32_t ColumnTolerance = ToColumnUnits(10);

} // namespace relata
