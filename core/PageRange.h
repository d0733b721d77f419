#pragma once
// The pages a run writes out of those there are. A range is asked 1-based and
// inclusive, with -1 as the last page for "to the end"; every caller (the
// filters' runs, the save and print dialogs through them, the export tool's
// checks, page images and page files) clamps it here so that they all agree
// on which pages "-p 0-3" or "7-99" means.

namespace relata {

struct PageRange {
    int first = 1; // 1-based
    int last = 0;  // inclusive; below first when the range holds no page

    bool isEmpty() const { return first > last; }
    int count() const { return isEmpty() ? 0 : last - first + 1; }
    friend bool operator==(const PageRange&, const PageRange&) = default;
};

// firstPage..lastPage within pageCount pages: a first page below 1 becomes 1,
// a last page of -1 becomes pageCount, one past it becomes pageCount. The
// result is empty when nothing is left (a first page past the end, a last
// page of 0, no pages at all).
PageRange ClampPageRange(int firstPage, int lastPage, int pageCount);

} // namespace relata
