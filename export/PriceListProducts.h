#pragma once
// The price list as a table of products: its rows read from the list's query
// QryConsulta, in the list's order, and its heading from the list's data. The
// texts keep every character the database holds (not the page text's
// Windows-1252).
//
//   PriceListData data;
//   data.open();
//   const ProductTableHeading heading = PriceListProductHeading(data, language);
//   PriceListProducts products(data);
//   writer(products, heading, ...);
//   if (products.missingPrices() > 0) ...   // NULL, NaN or infinite: empty price cells

#include "core/LocaleTexts.h"
#include "tables/ProductTable.h"

#include <QDate>
#include <QString>

namespace relata {

class PriceListData;
class Query;

class PriceListProducts : public ProductRowSource {
public:
    // data opened; the rows start at QryConsulta's first record.
    explicit PriceListProducts(PriceListData& data);
    // The rows of query (QryConsulta's statement, see
    // PriceListData::OpenConsultaCopy()), of which there are rowCount
    // (counted beforehand, -1 when not known).
    PriceListProducts(Query& query, long long rowCount);

    bool next(ProductRow& row) override;
    long long rowCount() const override;

    // Rows read so far.
    long long rowsRead() const { return rowsRead_; }
    // Rows read so far whose price is NULL, NaN, infinite or not a number.
    long long missingPrices() const { return missingPrices_; }

private:
    Query& query_;
    int group_;
    int code_;
    int description_;
    int barcode_;
    int unit_;
    int reference_;
    int price_;
    bool started_ = false;
    long long rowCount_ = -1; // -1: the query counts them
    long long rowsRead_ = 0;
    long long missingPrices_ = 0;
};

// "pt", "es", "fr" or "en".
QString ProductTableLanguageCode(LocaleLanguage language);

// The product table's heading: the list's title, the company and the date as
// the list's page heading gives them (the parameters' RAZAO_SOCIAL, the date
// in the data's short date format), the list's column captions, and the
// table's name in language. data opened.
ProductTableHeading PriceListProductHeading(PriceListData& data, LocaleLanguage language,
                                            QDate date = QDate::currentDate());

} // namespace relata
