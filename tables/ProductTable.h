#pragma once
// The price list as a table of products: one row per product in the list's
// order, with its group as a column. The texts are Unicode as the database
// gives them (these outputs are not bound to the page text's single byte).
//
// A writer reads it like this:
//   ProductTableHeading heading = ...;       // company, date, column titles
//   ProductRow row;
//   while (source.next(row)) { ...row.group, row.code, row.price... }

#include <QString>
#include <QStringList>

#include <cmath>
#include <optional>

namespace relata {

// Prices from 10^15 on are no shop's: a spreadsheet holds 15 significant
// digits, so their cents are lost, and the largest doubles are written by
// libxlsxwriter (16 digits, rounded up) as a number beyond every double, which
// spreadsheet programs read as infinite. They are left empty like NaN.
inline constexpr double kPriceLimit = 1e15;

// Whether a price from the database is written: finite and below kPriceLimit.
inline bool IsWritablePrice(double price)
{
    return std::isfinite(price) && std::fabs(price) < kPriceLimit;
}

struct ProductRow {
    QString group;       // the group's name, as the list's group title gives it
    QString code;        // text: leading zeros kept
    QString description;
    QString barcode;     // text
    QString unit;
    QString reference;   // text
    std::optional<double> price; // empty when the database holds NULL, NaN, infinity or 10^15 and beyond
};

struct ProductTableHeading {
    QString title;           // "Lista de Preços"
    QString company;         // as the list's heading gives it
    QString dateText;        // as the list's heading gives it
    QString groupHeading;    // the group column's title
    // "Codigo", "Descrição", "Cód. Barras", "Unid.", "Referência", "Preço Venda"
    QStringList columnHeadings;
    QString tableName;       // the product table's name in the user's language (sheet name, page title)
    QString language;        // "pt", "es", "fr" or "en"
};

// Rows front to back, once; a source may be far larger than memory.
class ProductRowSource {
public:
    virtual ~ProductRowSource() = default;
    // Fills row with the next product; false at the end. Throws on a read error.
    virtual bool next(ProductRow& row) = 0;
    // How many rows there will be, for progress; -1 when not known.
    virtual long long rowCount() const { return -1; }
};

} // namespace relata
