#pragma once
// The price list's products as SQLite itself gives them for the list's query,
// in the list's order: what a product table must hold, read apart from the
// program's datasets.

#include "tables/ProductTable.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace relata::testing {

inline std::vector<ProductRow> productRowsFromSqlite(const QString& path)
{
    const QString connection = QStringLiteral("expected-products");
    std::vector<ProductRow> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec("select ag.descricao, ap.codigo, ap.nome, ap.cod_forn, ap.unidade, ap.referencia, "
                               "ap.preco_vend from acadprod ap left join acadgprd ag on (ap.grupo=ag.codigo) "
                               "where ativo<>'Inativo' order by ag.descricao, ap.nome"));
        while (query.next()) {
            ProductRow row{query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                           query.value(3).toString(), query.value(4).toString(), query.value(5).toString(), {}};
            if (!query.isNull(6))
                row.price = query.value(6).toDouble();
            rows.push_back(row);
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}

} // namespace relata::testing
