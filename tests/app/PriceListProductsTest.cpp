/*
 * Checks the product rows and the table heading that are read from a price-list database. Each
 * test writes a SQLite file into a temporary folder, opens a PriceListData on it, and only then
 * hands that object to PriceListProducts or PriceListProductHeading. Rows are pulled one at a time
 * until the source ends and turned into single lines of text for comparison, either with
 * productRowsFromSqlite's reading of the same file or with lines written out by hand. The number
 * of missing prices is asked for after the rows have been read.
 */
#include "export/PriceListProducts.h"

#include "app/DemoShop.h"
#include "export/PriceListData.h"

#include "tests/support/ProductRowsFromSqlite.h"
#include "tests/support/SqliteFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace relata {
namespace {

using testing::productRowsFromSqlite;
using testing::writeSqliteDatabase;

DatabaseAlias sqliteAlias(const QString& path)
{
    DatabaseAlias alias;
    alias.name = "LOJASYS";
    alias.database = path;
    return alias;
}

// Drains the source: one row object is filled again and again and copied into the result, and a
// false from next() ends the list.
std::vector<ProductRow> readAll(ProductRowSource& source)
{
    std::vector<ProductRow> rows;
    ProductRow row;
    while (source.next(row))
        rows.push_back(row);
    return rows;
}

// Puts a row on one line so that a failure shows all of it. A missing price becomes "-", which
// keeps it apart from a price of 0, and 17 significant digits make any two different prices differ
// in the text.
std::string describe(const ProductRow& r)
{
    return (r.group + '|' + r.code + '|' + r.description + '|' + r.barcode + '|' + r.unit + '|' + r.reference + '|'
            + (r.price ? QString::number(*r.price, 'g', 17) : QStringLiteral("-")))
        .toStdString();
}

TEST(PriceListProducts, DemoShopRowsAreTheListsQueryInItsOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("loja.db");
    DemoShop().write(path, DemoShopFormat::Sqlite, false);

    PriceListData data(QLocale(QLocale::Portuguese, QLocale::Brazil));
    data.open(sqliteAlias(path));
    PriceListProducts products(data);
    const std::vector<ProductRow> expected = productRowsFromSqlite(path);
    // Guards against an empty or tiny shop, for which the comparisons below would pass while
    // proving little.
    ASSERT_GT(expected.size(), 100u);
    // The count has to be known before the first row is read.
    EXPECT_EQ(products.rowCount(), static_cast<long long>(expected.size()));

    const std::vector<ProductRow> rows = readAll(products);
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        ASSERT_EQ(describe(rows[i]), describe(expected[i])) << "row " << i;
    EXPECT_EQ(products.missingPrices(),
              std::count_if(expected.begin(), expected.end(), [](const ProductRow& r) { return !r.price; }));
    // the product without a group comes first, under an empty group name
    EXPECT_EQ(rows.front().group, QString());
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const ProductRow& r) { return r.description.contains(u'ç'); }));

    const ProductTableHeading heading = PriceListProductHeading(data, LocaleLanguage::Portuguese, QDate(2026, 3, 9));
    EXPECT_EQ(heading.title, QStringLiteral("Lista de Preços"));
    EXPECT_EQ(heading.company, QStringLiteral("Mercearia São José Ltda."));
    EXPECT_EQ(heading.dateText, QStringLiteral("09/03/2026"));
}

// Texts outside Windows-1252 and leading zeros come through; prices that are
// no number leave the price empty and are counted; a missing group is empty.
TEST(PriceListProducts, KeepsEveryCharacterAndCountsMissingPrices)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("loja.db");
    // 9e999 is beyond the range of a double, so SQLite stores infinity, and 'abc' stays text in a
    // numeric column. With null and the negative infinity that makes the four missing prices.
    // Group 99 has no record, and the product marked 'Inativo' must not appear, so seven products
    // give six rows.
    writeSqliteDatabase(path, {
        "create table acadgprd (codigo integer, descricao varchar(30))",
        "create table acadprod (codigo varchar(20), nome varchar(60), referencia varchar(15), unidade varchar(3), "
        "ncm varchar(20), preco_vend double precision, grupo integer, cod_forn varchar(20), ativo varchar(10))",
        "create table parametr (RAZAO_SOCIAL varchar(60))",
        "insert into acadgprd values (1, 'Чай и кофе')",
        "insert into acadprod values ('0007', 'Чай ☕ 漢字', '00012', 'ШТ', '', 12.5, 1, '0789', 'Ativo')",
        "insert into acadprod values ('0008', 'b sem preço', 'R', 'UN', '', null, 1, '', 'Ativo')",
        "insert into acadprod values ('0009', 'c infinito', 'R', 'UN', '', 9e999, 1, '', 'Ativo')",
        "insert into acadprod values ('0010', 'd texto', 'R', 'UN', '', 'abc', 1, '', 'Ativo')",
        "insert into acadprod values ('0011', 'e negativo infinito', 'R', 'UN', '', -9e999, 1, '', 'Ativo')",
        "insert into acadprod values ('0012', 'sem grupo', 'R', 'UN', '', 0, 99, '', 'Ativo')",
        "insert into acadprod values ('0013', 'inativo', 'R', 'UN', '', 1, 1, '', 'Inativo')",
        "insert into parametr values ('Loja Ω №1')",
    });
    PriceListData data(QLocale(QLocale::English, QLocale::UnitedStates));
    data.open(sqliteAlias(path));
    PriceListProducts products(data);
    const std::vector<ProductRow> rows = readAll(products);
    // Rows are ordered by group name and then by description, not by code: 0007 comes last because
    // its Cyrillic name sorts after the Latin ones. The price of 0 for 0012 is a real price and is
    // not counted as missing.
    const std::vector<std::string> expected = {
        "|0012|sem grupo||UN|R|0",
        "Чай и кофе|0008|b sem preço||UN|R|-",
        "Чай и кофе|0009|c infinito||UN|R|-",
        "Чай и кофе|0010|d texto||UN|R|-",
        "Чай и кофе|0011|e negativo infinito||UN|R|-",
        "Чай и кофе|0007|Чай ☕ 漢字|0789|ШТ|00012|12.5",
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(describe(rows[i]), expected[i]) << "row " << i;
    EXPECT_EQ(products.missingPrices(), 4);

    const ProductTableHeading heading = PriceListProductHeading(data, LocaleLanguage::English, QDate(2026, 3, 9));
    EXPECT_EQ(heading.company, QStringLiteral("Loja Ω №1"));
    // The ninth of March shows the order of day and month: 3/9/2026 here, 09/03/2026 in the
    // Brazilian test.
    EXPECT_EQ(heading.dateText, QStringLiteral("3/9/2026"));
}

TEST(PriceListProducts, HeadingHasTheListsCaptionsAndTheTableNamedInTheLanguage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("loja.db");
    DemoShop({3, true}).write(path, DemoShopFormat::Sqlite, false);
    PriceListData data(QLocale(QLocale::Portuguese, QLocale::Brazil));
    data.open(sqliteAlias(path));

    struct Case {
        LocaleLanguage language;
        const char* code;
        const char* tableName;
    };
    // Only the language code and the table name change with the language; the other texts are
    // checked against the same values in each round.
    const Case cases[] = {
        {LocaleLanguage::Portuguese, "pt", "Tabela de produtos"},
        {LocaleLanguage::Spanish, "es", "Tabla de productos"},
        {LocaleLanguage::French, "fr", "Tableau des produits"},
        {LocaleLanguage::English, "en", "Product table"},
    };
    for (const Case& c : cases) {
        const ProductTableHeading heading = PriceListProductHeading(data, c.language);
        EXPECT_EQ(heading.language, QString::fromUtf8(c.code));
        EXPECT_EQ(heading.tableName, QString::fromUtf8(c.tableName)) << c.code;
        // the list writes its captions in Portuguese in every language
        EXPECT_EQ(heading.columnHeadings, QStringList({"Codigo", "Descrição", "Cód. Barras", "Unid.", "Referência",
                                                       "Preço Venda"}))
            << c.code;
        // Without the colon that the printed page puts after the word.
        EXPECT_EQ(heading.groupHeading, QStringLiteral("Grupo"));
        EXPECT_EQ(heading.company, QString()) << "the parameters table has no record";
    }
}

} // namespace
} // namespace relata
