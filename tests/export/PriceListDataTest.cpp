/*
 * Builds small shop databases from SQL statements, opens PriceListData on them and checks the
 * rows, the display texts and the errors that come out. A test gets an alias, constructs the data
 * object with a locale, calls open, and then walks the query that QryConsulta returns. That query
 * is one shared cursor: every walk leaves it at the end, so a second walk needs first() before it.
 * Expected texts are written as Windows-1252 bytes, while the SQL above them holds ordinary
 * Unicode text. In the failure tests open throws, and the object must then report itself inactive.
 */
#include "export/PriceListData.h"

#include "tests/support/PriceListShopTest.h"

#include <QFile>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace relata {
namespace {

using testing::kGroupTable;
using testing::kParameterTable;
using testing::kProductTable;

// The fields stand in the order of the query's columns, because readAll fills them by position 0
// to 7. The defaulted comparison covers every field, so whole lists can be compared in one check.
struct Row {
    std::string codigo, nome, referencia, unidade, ncm, preco_vend, grupo, cod_forn;
    bool operator==(const Row&) const = default;
};

// GoogleTest prints rows with this when a comparison fails; the bars keep empty fields visible, as
// in [14|Brinde||UN||0,00||].
std::ostream& operator<<(std::ostream& out, const Row& r)
{
    return out << '[' << r.codigo << '|' << r.nome << '|' << r.referencia << '|' << r.unidade << '|' << r.ncm << '|'
               << r.preco_vend << '|' << r.grupo << '|' << r.cod_forn << ']';
}

// Reads from the cursor's present position to the end and leaves it there. A caller that has
// already walked the query must call first(), or it gets an empty list.
std::vector<Row> readAll(PriceListData& data)
{
    Query& query = data.QryConsulta();
    std::vector<Row> rows;
    for (; !query.eof(); query.next()) {
        // displayText takes the query at its current row, so the eight texts have to be fetched
        // before the loop moves on with next().
        auto text = [&](int i) { return data.displayText(query, i); };
        rows.push_back({text(0), text(1), text(2), text(3), text(4), text(5), text(6), text(7)});
    }
    return rows;
}

class PriceListDataTest : public testing::PriceListShopTest {};

TEST_F(PriceListDataTest, QueryListsActiveProductsByGroupThenName)
{
    // Seven products go in and five are expected back: 12 is 'Inativo' and 16 has a null status,
    // and neither is listed. Groups 1 and 3 share the description 'Bebidas', and product 14 points
    // to group 77, which has no row.
    const DatabaseAlias alias = shop({
        kProductTable, kGroupTable, kParameterTable,
        "insert into acadgprd values (1, 'Bebidas'), (2, 'Açougue'), (3, 'Bebidas'), (4, 'Limpeza')",
        "insert into acadprod values ('10', 'Suco de Uva', 'R-10', 'UN', '2009.61.00', 7.9, 1, '7890000000010', 'Ativo')",
        "insert into acadprod values ('11', 'Água Mineral', 'R-11', 'UN', '2201.10.00', 2.5, 3, '7890000000011', 'Ativo')",
        "insert into acadprod values ('12', 'Cerveja', 'R-12', 'UN', '2203.00.00', 4.2, 1, null, 'Inativo')",
        "insert into acadprod values ('13', 'Picanha', 'R-13', 'KG', '0201.30.00', 89.9, 2, null, 'Promoção')",
        "insert into acadprod values ('14', 'Brinde', null, 'UN', null, 0, 77, null, 'Ativo')",
        "insert into acadprod values ('15', 'Detergente', 'R-15', 'UN', '3402.20.00', 1234.5, 4, null, 'inativo')",
        "insert into acadprod values ('16', 'Sabão', 'R-16', 'UN', '3401.20.00', 3.1, 4, null, null)",
    });
    PriceListData data(brazil);
    data.open(alias);
    const std::vector<Row> expected = {
        // a group code without a group row: listed, with an empty group, before every group
        {"14", "Brinde", "", "UN", "", "0,00", "", ""},
        {"13", "Picanha", "R-13", "KG", "0201.30.00", "89,90", "A\xE7ougue", ""},
        // two group rows of one description make one run; byte order puts an
        // accented initial after the plain letters
        {"10", "Suco de Uva", "R-10", "UN", "2009.61.00", "7,90", "Bebidas", "7890000000010"},
        {"11", "\xC1gua Mineral", "R-11", "UN", "2201.10.00", "2,50", "Bebidas", "7890000000011"},
        {"15", "Detergente", "R-15", "UN", "3402.20.00", "1.234,50", "Limpeza", ""}, // only "Inativo" is excluded
    };
    EXPECT_EQ(data.QryConsulta().recordCount(), 5);
    std::vector<std::string> groups;
    Query& query = data.QryConsulta();
    // groupKey follows the current row of the query. Products 10 and 11 have the group codes 1 and
    // 3, yet both give 'Bebidas', so a report that breaks on a change of key keeps them under one
    // heading.
    for (; !query.eof(); query.next())
        groups.push_back(data.groupKey());
    EXPECT_EQ(groups, (std::vector<std::string>{"", "A\xE7ougue", "Bebidas", "Bebidas", "Limpeza"}));
    // The loop above ended at eof, where readAll would find nothing to read.
    query.first();
    EXPECT_EQ(readAll(data), expected);
}

TEST_F(PriceListDataTest, DisplayTextsFollowTheRegionalSettings)
{
    // The amounts try grouping, sign and rounding: 1234567.891 needs two thousands separators and
    // loses its third decimal, -12.345 is expected as -12,35, and 0.05 keeps its leading zero.
    // With one group, the rows come by name, which is also the order of the inserts.
    const DatabaseAlias alias = shop({
        kProductTable, kGroupTable, kParameterTable, "insert into acadgprd values (1, 'Ferramentas')",
        "insert into acadprod values ('1', 'Furadeira', 'F1', 'UN', '8467.21.00', 1234567.891, 1, '1', 'Ativo')",
        "insert into acadprod values ('2', 'Parafuso', 'P2', 'CX', '7318.15.00', -12.345, 1, '2', 'Ativo')",
        "insert into acadprod values ('3', 'Prego', 'P3', 'KG', '7317.00.90', 0.05, 1, '3', 'Ativo')",
    });
    struct Case {
        const char* name;
        QLocale locale;
        std::vector<std::string> prices;
        std::string date;
    };
    const Case cases[] = {
        {"pt_BR", brazil, {"1.234.567,89", "-12,35", "0,05"}, "07/03/2025"},
        {"en_US", usa, {"1,234,567.89", "-12.35", "0.05"}, "3/7/2025"},
    };
    for (const Case& c : cases) {
        // The locale is handed over at construction, so each case gets its own object on the same
        // database; nothing but the locale differs between the two runs.
        PriceListData data(c.locale);
        data.open(alias);
        std::vector<std::string> prices;
        for (const Row& row : readAll(data))
            prices.push_back(row.preco_vend);
        EXPECT_EQ(prices, c.prices) << c.name;
        // Day 7 and month 3 differ, so a swapped order would show: 07/03/2025 against 3/7/2025.
        EXPECT_EQ(data.dateText(QDate(2025, 3, 7)), c.date) << c.name;
    }
}

TEST_F(PriceListDataTest, NullsInEveryColumnAndCharactersOutsideWindows1252)
{
    // The first product is null everywhere but in its status, which it needs to be listed at all.
    // The second mixes characters that Windows-1252 has (á, the curly quotes, the dash, €) with
    // some it lacks (Ω, 茶, the Greek μ, the emoji).
    const DatabaseAlias alias = shop({
        kProductTable, kGroupTable, kParameterTable, "insert into acadgprd values (1, 'Importados 中国')",
        "insert into acadprod values (null, null, null, null, null, null, null, null, 'Ativo')",
        "insert into acadprod values ('Ω1', 'Chá “verde” – 茶', '€5', 'μg', '0902', 5, 1, '😀', 'Ativo')",
    });
    PriceListData data(brazil);
    data.open(alias);
    const std::vector<Row> expected = {
        {"", "", "", "", "", "", "", ""},
        {"?1", "Ch\xE1 \x93verde\x94 \x96 ?", "\x80" "5", "?g", "0902", "5,00", "Importados ??", "?"},
    };
    EXPECT_EQ(readAll(data), expected);
}

TEST_F(PriceListDataTest, StartUpFailuresStopBeforeTheParametersTable)
{
    struct Case {
        const char* name;
        QStringList statements;
        const char* className;
        const char* expected;
    };
    // Each case spoils one thing in an otherwise good shop, mostly by replacing text in a create
    // statement. The replaced text must match that statement exactly: replace leaves a string
    // without it unchanged, and the case would then end in "no error". The two width cases miss by
    // a single character, 59 for 60 and 31 for 30, so the check has to be exact in both
    // directions.
    const Case cases[] = {
        {"nome one character short",
         {QString(kProductTable).replace("nome varchar(60)", "nome varchar(59)"), kGroupTable, kParameterTable},
         "EDatabaseError", "QryConsulta: Size mismatch for field 'nome', expecting: 60 actual: 59"},
        {"group description too wide",
         {kProductTable, "create table acadgprd (codigo integer, descricao varchar(31))", kParameterTable},
         "EDatabaseError", "QryConsulta: Size mismatch for field 'grupo', expecting: 30 actual: 31"},
        {"price stored as text", {QString(kProductTable).replace("double precision", "varchar(12)"), kGroupTable,
                                  kParameterTable},
         "EDatabaseError", "QryConsulta: Type mismatch for field 'preco_vend', expecting: Float actual: String"},
        {"missing column", {QString(kProductTable).replace("ncm varchar(20), ", ""), kGroupTable, kParameterTable},
         "EDBEngineError", "no such column: ap.ncm"},
        {"missing group table", {kProductTable, kParameterTable}, "EDBEngineError",
         "no such table: acadgprd"},
        {"missing parameters table", {kProductTable, kGroupTable}, "EDBEngineError",
         "the table \"Parametr.DB\" (parametr) does not exist"},
    };
    for (const Case& c : cases) {
        const DatabaseAlias alias = shop(c.statements);
        PriceListData data(brazil);
        try {
            data.open(alias);
            // A non-fatal failure, so that the remaining cases still run.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Exception& error) {
            // The handler catches the common base class, so the class name is what tells a field
            // mismatch from an engine error.
            EXPECT_STREQ(error.className(), c.className) << c.name;
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << c.name << ": " << error.what();
        }
        EXPECT_FALSE(data.active()) << c.name;
        // In the excepted case the parameters table is itself what fails; in the others open must
        // have stopped before reaching it. The name is turned into a std::string because comparing
        // two char pointers would compare addresses.
        if (std::string(c.name) != "missing parameters table") {
            EXPECT_EQ(data.findTable1(), nullptr) << c.name << ": the table was opened";
        }
    }
}

TEST_F(PriceListDataTest, AliasProblemsReachTheCaller)
{
    struct Case {
        const char* name;
        QString aliases;
        const char* expected;
    };
    // The path lies in the test's own folder, and no file is ever made there.
    const QString missing = dir.filePath("nao-existe.db");
    const Case cases[] = {
        {"no LOJASYS section", "[OUTRA]\ndriver=sqlite\ndatabase=/x.db\n", "The database alias LOJASYS is not defined"},
        {"database file missing", "[LOJASYS]\ndriver=sqlite\ndatabase=" + missing + "\n", "does not exist"},
    };
    for (const Case& c : cases) {
        PriceListData data(brazil);
        try {
            // Parsing is inside the try as well, so an alias error is accepted from either call.
            data.open(AliasRegistry::parse(c.aliases, "/cfg/aliases.ini"));
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EngineError& error) {
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << c.name << ": " << error.what();
        }
        EXPECT_FALSE(data.active()) << c.name;
    }
    // SQLite by default creates a database file that is not there. A mistyped path must give an
    // error and not leave an empty database behind.
    EXPECT_FALSE(QFile::exists(missing));
}

} // namespace
} // namespace relata
