#pragma once
// The price list's data: the product query QryConsulta with its eight
// persistent fields and the parameters table Table1, read from the database
// alias LOJASYS, read only, once, front to back. The two data sources the
// report binds its texts to (DsConsulta, DSParametros) stand over them in the
// program (app/PriceListDataSources.h); the product tables read them here,
// without the report.
//
// The report reads it like this:
//   PriceListData data;                 // regional settings of the system
//   data.open();                        // QryConsulta first, then Table1
//   Query& products = data.QryConsulta();
//   progress.setMaximum(products.recordCount());
//   for (; !products.eof(); products.next()) {
//       data.groupKey();                // the group break compares this
//       data.displayText(products, products.fieldIndex(u"preco_vend"));
//   }

#include "database/DatabaseAlias.h"
#include "database/DatabaseError.h"
#include "database/Query.h"
#include "database/Table.h"

#include <QDate>
#include <QLocale>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace relata {

class Database;

class PriceListData {
public:
    static constexpr const char* kAliasName = "LOJASYS";
    static constexpr const char* kParametersTable = "Parametr.DB";

    // The query text, five lines as the program has always run it.
    static const QStringList& consultaSql();
    // codigo, nome, referencia, unidade, ncm, preco_vend, grupo, cod_forn.
    static const std::vector<FieldDef>& consultaFields();

    // Display texts follow locale; the program passes the system's.
    explicit PriceListData(QLocale locale = QLocale::system());
    ~PriceListData();
    PriceListData(const PriceListData&) = delete;
    PriceListData& operator=(const PriceListData&) = delete;

    // Resolves LOJASYS through the aliases file, connects, opens QryConsulta
    // and then Table1; when the query fails the table is not opened. Throws
    // EngineError or DatabaseError with the message the start-up error shows.
    void open();
    void open(const AliasRegistry& registry);
    void open(const DatabaseAlias& alias);
    bool active() const;

    // Valid after open().
    Query& QryConsulta();
    // QryConsulta's statement and fields in a query of its own, opened on
    // the calling thread with a connection of its own: a dataset is read by
    // the thread that opened it (Qt's connections may not change threads),
    // so a product table written on another thread reads this instead. It
    // must go, on that thread, before this data closes. Counting its records
    // would ask this data's connection: take QryConsulta's count on the main
    // thread instead. Valid after open().
    std::unique_ptr<Query> OpenConsultaCopy() const;
    Table& Table1();
    // QryConsulta and Table1 as open() left them, opened or not; nullptr
    // before open() made them (Table1 also when QryConsulta failed to open).
    // Each lives until the next open() or the end of this data.
    Query* findQryConsulta() { return consulta_.get(); }
    Table* findTable1() { return parametros_.get(); }

    const QLocale& locale() const { return locale_; }

    // A field's display text in this data's regional settings (see
    // Dataset::displayText): strings as read, preco_vend as "###,##0.00",
    // null empty; empty at eof. Windows-1252.
    std::string displayText(const Dataset& dataset, int field) const;

    // The group key of QryConsulta's current record: grupo's plain value.
    std::string groupKey() const;

    // The date text of the page heading: date in the short date format.
    std::string dateText(QDate date = QDate::currentDate()) const;

private:
    void closeDatasets();

    QLocale locale_;
    std::unique_ptr<Database> database_;
    std::unique_ptr<Query> consulta_;
    std::unique_ptr<Table> parametros_;
    int grupoField_ = -1;
};

} // namespace relata
