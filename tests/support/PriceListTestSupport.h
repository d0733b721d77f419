/*
 * Writes small SQLite shops for price-list tests. A test passes shop() its statements: the table
 * constants first, then rows from insertProducts, which expects acadprod to exist. The alias that
 * comes back names a new file in the folder ReportFixture sets up, so the shop goes when the
 * fixture does.
 */
#pragma once
// Shared pieces of the price-list build tests: the report test support, and
// small SQLite shops.

#include "export/PriceListData.h"
#include "tests/support/ReportTestSupport.h"
#include "tests/support/SqliteFixture.h"

#include <QStringList>

namespace relata::testing {

// insertProducts fills these nine columns by position, so their order must stay in step with its
// select.
inline const QString kProductTable = "create table acadprod (codigo varchar(20), nome varchar(60), "
                                     "referencia varchar(15), unidade varchar(3), ncm varchar(20), "
                                     "preco_vend double precision, grupo integer, cod_forn varchar(20), "
                                     "ativo varchar(10))";
inline const QString kGroupTable = "create table acadgprd (codigo integer, descricao varchar(30))";
inline const QString kParameterTable = "create table parametr (RAZAO_SOCIAL varchar(60), CNPJ varchar(18))";

// count products "Produto 001" ... with codes 001 ..., prices 1.5 x i, all
// in group; i runs from first on.
inline QString insertProducts(int count, int group, int first = 1)
{
    // The first row comes out before the limit is tested, so count must be at least 1. With count
    // 3 and first 4, i runs 4, 5, 6 and the prices are 6.0, 7.5 and 9.0.
    return "with recursive n(i) as (select " + QString::number(first) + " union all select i + 1 from n where i < "
        + QString::number(first + count - 1)
        + ") insert into acadprod select printf('%03d', i), printf('Produto %03d', i), 'R' || i, 'UN', '0000', "
          "i * 1.5, "
        + QString::number(group) + ", '789' || i, 'Ativo' from n";
}

class PriceListFixture : public ReportFixture {
protected:
    DatabaseAlias shop(const QStringList& statements)
    {
        const QString path = folder.filePath(QStringLiteral("loja%1.db").arg(count++));
        writeSqliteDatabase(path, statements);
        DatabaseAlias alias;
        alias.name = "LOJASYS";
        alias.database = path;
        return alias;
    }

    int count = 0;
    const QLocale brazil{QLocale::Portuguese, QLocale::Brazil};
};

} // namespace relata::testing
