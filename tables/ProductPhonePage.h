#pragma once
// The price list as one web page to read on a phone: a single HTML5 file in
// UTF-8 that needs nothing beside it (no pictures, no style sheets, no
// scripts of its own), with the company and the date on top, the products
// under their group names and a search box that hides the rows not matching
// what is typed, ignoring case and accents. Without scripts the whole table is
// there and the box is not shown.
//
// On a screen narrower than 760 CSS pixels every product takes two lines: the
// description with the price on the right, then code, bar code, unit and
// reference under it, no text smaller than 14 pixels. Wider screens and paper
// get one table row per product; printed on A4, a group's heading stays with
// its first rows and the column titles repeat on each sheet.
//
// Rows are written as they come, a few kilobytes at a time, so a source of a
// million products needs no more memory than one of ten. Every database text
// is escaped: none can open an element, end the style or script, or break out
// of an attribute.

#include "tables/ProductTable.h"

#include <QLocale>

class QIODevice;

namespace relata {

class NumberFormat;

// What a product table writer wrote.
struct ProductTableSummary {
    long long rows = 0;
    long long missingPrices = 0; // rows whose price cell stayed empty (NULL, NaN, infinity, 10^15 and beyond)
};

class ProductPhonePage {
public:
    // locale gives the prices' separators (the user's regional format).
    ProductPhonePage(ProductTableHeading heading, const QLocale& locale);

    // Writes the page with every row of source to output. Stops at the first
    // bytes output refuses: its error() then says so (SafeFileWriter's
    // Commit() reports it with the system's reason and keeps the old file).
    // Errors of source (read errors) pass through.
    ProductTableSummary write(ProductRowSource& source, QIODevice& output) const;

    // The price as the page shows it: "1.234,56" under pt_BR.
    QString priceText(double price) const;

private:
    ProductTableHeading heading_;
    QLocale locale_;
};

} // namespace relata
