/*
 * Feeds the product query to a table writer row by row and builds the heading that goes with it.
 * The constructor resolves the columns to field indexes once, and next() then moves the query's
 * cursor and fills the caller's row. The query is held by reference: it must outlive this object,
 * and moving its cursor elsewhere during the run would skip or repeat products. Rows read and
 * prices missing are counted along the way.
 */
#include "export/PriceListProducts.h"

#include "export/PriceListData.h"
#include "database/DatabaseError.h"
#include "core/RegionalFormat.h"

#include <cmath>
#include <variant>

namespace relata {
namespace {

// A missing column is reported by name when the source is constructed, before a row is read;
// next() can then use the indexes unchecked.
int requiredField(const Query& query, const char16_t* name)
{
    const int index = query.fieldIndex(name);
    if (index < 0)
        throw DatabaseError(query.name().toStdString() + ": Field '" + QString::fromUtf16(name).toStdString()
                            + "' not found");
    return index;
}

} // namespace

// The -1 leaves the counting to the query, when rowCount() is asked.
PriceListProducts::PriceListProducts(PriceListData& data) : PriceListProducts(data.QryConsulta(), -1) {}

PriceListProducts::PriceListProducts(Query& query, long long rowCount)
    : query_(query),
      // the columns the list's product line shows, in its order
      group_(requiredField(query_, u"grupo")),
      code_(requiredField(query_, u"codigo")),
      description_(requiredField(query_, u"nome")),
      barcode_(requiredField(query_, u"cod_forn")),
      unit_(requiredField(query_, u"unidade")),
      reference_(requiredField(query_, u"referencia")),
      price_(requiredField(query_, u"preco_vend")),
      rowCount_(rowCount)
{
}

bool PriceListProducts::next(ProductRow& row)
{
    // The first call rewinds the query, so the rows start at the first record wherever the cursor
    // stood.
    if (!started_) {
        query_.first();
        started_ = true;
    } else {
        query_.next();
    }
    // At the end the caller's row keeps its old contents and the counters stay put.
    if (query_.eof())
        return false;
    ++rowsRead_;
    row.group = query_.unicodeText(group_);
    row.code = query_.unicodeText(code_);
    row.description = query_.unicodeText(description_);
    row.barcode = query_.unicodeText(barcode_);
    row.unit = query_.unicodeText(unit_);
    row.reference = query_.unicodeText(reference_);
    // A null holds no double, so get_if gives nullptr and the price counts as missing. Prices
    // 12.5, NULL and NaN make three rows read and two prices missing.
    const double* price = std::get_if<double>(&query_.value(price_));
    if (price && IsWritablePrice(*price)) {
        row.price = *price;
    } else {
        // The caller may pass the same row again, so the previous product's price has to be
        // cleared.
        row.price.reset();
        ++missingPrices_;
    }
    return true;
}

long long PriceListProducts::rowCount() const
{
    // Zero is a known count; a negative one sends the question to the query.
    return rowCount_ >= 0 ? rowCount_ : query_.recordCount();
}

QString ProductTableLanguageCode(LocaleLanguage language)
{
    switch (language) {
    case LocaleLanguage::Portuguese:
        return QStringLiteral("pt");
    case LocaleLanguage::Spanish:
        return QStringLiteral("es");
    case LocaleLanguage::French:
        return QStringLiteral("fr");
    case LocaleLanguage::English:
        break;
    }
    return QStringLiteral("en");
}

ProductTableHeading PriceListProductHeading(PriceListData& data, LocaleLanguage language, QDate date)
{
    ProductTableHeading heading;
    heading.title = QStringLiteral("Lista de Preços");
    // the parameters' current record, as the page heading's RLDBText33 shows it
    Table& parameters = data.Table1();
    const int company = parameters.fieldIndex(u"RAZAO_SOCIAL");
    // Without the column or a parameters record the company stays empty and the heading is still
    // built.
    if (company >= 0 && !parameters.eof())
        heading.company = parameters.unicodeText(company);
    heading.dateText = shortDateText(date, data.locale());
    // the list's captions are Portuguese whatever the language (RLLabel54, 49, 48, 2, 51, 1, 50)
    heading.groupHeading = QStringLiteral("Grupo");
    heading.columnHeadings = {QStringLiteral("Codigo"), QStringLiteral("Descrição"), QStringLiteral("Cód. Barras"),
                              QStringLiteral("Unid."),  QStringLiteral("Referência"), QStringLiteral("Preço Venda")};
    heading.language = ProductTableLanguageCode(language);
    switch (language) {
    case LocaleLanguage::Portuguese:
        heading.tableName = QStringLiteral("Tabela de produtos");
        break;
    case LocaleLanguage::Spanish:
        heading.tableName = QStringLiteral("Tabla de productos");
        break;
    case LocaleLanguage::French:
        heading.tableName = QStringLiteral("Tableau des produits");
        break;
    case LocaleLanguage::English:
        heading.tableName = QStringLiteral("Product table");
        break;
    }
    return heading;
}

} // namespace relata
