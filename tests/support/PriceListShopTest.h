#pragma once
// Shops of a few rows for the tests of the price list's data: SQLite files
// written from the statements a test gives, with the list's three tables as
// the shop's program makes them, and the regional settings the tests read
// them in.

#include "database/DatabaseAlias.h"
#include "tests/support/SqliteFixture.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace relata::testing {

inline const QString kProductTable =
    "create table acadprod (codigo varchar(20), nome varchar(60), referencia varchar(15), "
    "unidade varchar(3), ncm varchar(20), preco_vend double precision, grupo integer, "
    "cod_forn varchar(20), ativo varchar(10))";
inline const QString kGroupTable = "create table acadgprd (codigo integer, descricao varchar(30))";
inline const QString kParameterTable = "create table parametr (RAZAO_SOCIAL varchar(60), CNPJ varchar(18))";

class PriceListShopTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A new shop file holding what statements make, as LOJASYS.
    DatabaseAlias shop(const QStringList& statements)
    {
        const QString path = dir.filePath(QStringLiteral("loja%1.db").arg(count++));
        writeSqliteDatabase(path, statements);
        DatabaseAlias alias;
        alias.name = "LOJASYS";
        alias.database = path;
        alias.sourceFile = "/cfg/aliases.ini";
        return alias;
    }

    QTemporaryDir dir;
    int count = 0;
    const QLocale brazil{QLocale::Portuguese, QLocale::Brazil};
    const QLocale usa{QLocale::English, QLocale::UnitedStates};
};

} // namespace relata::testing
