/*
 * Keeps boundaries in a sorted vector and converts pixels to column units. Extents are provisional
 * while positions are inserted; CloseExtents turns them into the real gaps, and MergeBelow, which
 * tests the stored extents, belongs after it.
 */
#include "filters/xls/XLSBoundaryList.h"

#include <algorithm>
#include <cmath>

namespace relata {

namespace {

std::int32_t computeColumnUnits(std::int32_t x)
{
    // 10 pixels give 381 units, 1 pixel 38.1 and so 38. Beyond about 56 million pixels either way
    // the result no longer fits 32 bits.
    const long double units = static_cast<long double>(x) / 96 * 1440 * 2.54L;
    return static_cast<std::int32_t>(std::nearbyintl(units));
}

// Every position on and around a page, converted once: the extended
// arithmetic costs more than the rest of a page's analysis.
constexpr std::int32_t kTableFirst = -4096;
// Covers the positions -4096 to 12287.
constexpr std::int32_t kTableSize = 16384;

const std::vector<std::int32_t>& columnUnitsTable()
{
    static const std::vector<std::int32_t> table = [] {
        std::vector<std::int32_t> units(kTableSize);
        for (std::int32_t i = 0; i < kTableSize; ++i)
            units[static_cast<std::size_t>(i)] = computeColumnUnits(kTableFirst + i);
        return units;
    }();
    return table;
}

} // namespace

std::int32_t ToColumnUnits(std::int32_t x)
{
    // Subtracted in 64 bits, since x near the 32-bit maximum would overflow.
    const std::int64_t at = std::int64_t{x} - kTableFirst;
    if (at >= 0 && at < kTableSize)
        return columnUnitsTable()[static_cast<std::size_t>(at)];
    return computeColumnUnits(x);
}

void XLSBoundaryList::InsertBoundary(std::int32_t position, std::int32_t extent)
{
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), position,
                                     [](const XLSBoundary& entry, std::int32_t p) { return entry.Position < p; });
    if (at != entries_.end() && at->Position == position)
        at->Extent = std::max(at->Extent, extent);
    else
        entries_.insert(at, XLSBoundary{position, extent});
}

void XLSBoundaryList::RemoveBoundary(std::size_t index)
{
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    // Removing 10 from 0, 10, 30 leaves 0 with extent 30. When the last entry goes, its
    // predecessor keeps its extent.
    if (index > 0 && index < entries_.size())
        entries_[index - 1].Extent = entries_[index].Position - entries_[index - 1].Position;
}

void XLSBoundaryList::CloseExtents()
{
    for (std::size_t i = 0; i + 1 < entries_.size(); ++i)
        entries_[i].Extent = entries_[i + 1].Position - entries_[i].Position;
}

void XLSBoundaryList::MergeBelow(std::int32_t tolerance)
{
    // Going down, a removal widens the predecessor before its own test. With tolerance 10,
    // positions 0, 6, 12 and extents 6, 6, 50 lose only 6, as 0 then reaches 12.
    for (std::size_t i = entries_.size(); i-- > 0;) {
        if (entries_[i].Extent < tolerance)
            RemoveBoundary(i);
    }
}

std::size_t XLSBoundaryList::FirstAtOrAfter(std::int32_t position, std::size_t from) const
{
    // A start past the end yields the entry count.
    from = std::min(from, entries_.size());
    const auto at = std::lower_bound(entries_.begin() + static_cast<std::ptrdiff_t>(from), entries_.end(), position,
                                     [](const XLSBoundary& entry, std::int32_t p) { return entry.Position < p; });
    return static_cast<std::size_t>(at - entries_.begin());
}

} // namespace relata
