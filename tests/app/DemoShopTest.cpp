/*
 * Checks the demo shop twice over: first its generated rows, then the SQLite database and SQL
 * script written from them. The helpers table and rowsOf collect a table's rows in memory, and
 * sqliteAlias turns a written file into an alias that PriceListData can open. The expected counts
 * of the database test come from a second DemoShop with default options, so the tests rest on the
 * rows being the same for each instance, which the first test establishes. Files go to a temporary
 * folder of each test.
 */
#include "app/DemoShop.h"

#include "app/PriceListDataSources.h"
#include "export/PriceListData.h"
#include "report/FieldLookup.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace relata {
namespace {

// Looks a table up by its exact name. An unknown name throws, which fails the calling test instead
// of letting it pass over no rows.
const DemoTable& table(const char* name)
{
    for (const DemoTable& t : DemoShop::tables()) {
        if (t.name == QLatin1String(name))
            return t;
    }
    throw std::logic_error("no table");
}

// Copies the rows out of the callback, so that tests can index, count and compare them after
// forEachRow has returned.
std::vector<QVariantList> rowsOf(const DemoShop& shop, const char* name)
{
    std::vector<QVariantList> rows;
    shop.forEachRow(table(name), [&](const QVariantList& row) { rows.push_back(row); });
    return rows;
}

// The alias of a SQLite file; fields not set here keep their defaults.
DatabaseAlias sqliteAlias(const QString& path)
{
    DatabaseAlias alias;
    alias.name = "LOJASYS";
    alias.database = path;
    return alias;
}

TEST(DemoShop, RowsAreRealisticAndTheSameEveryTime)
{
    const DemoShop shop;
    const std::vector<QVariantList> products = rowsOf(shop, "acadprod");
    // The second list comes from a shop constructed anew, so equality shows that the rows depend
    // on the options and not on the instance.
    EXPECT_EQ(products, rowsOf(DemoShop(), "acadprod"));
    ASSERT_EQ(products.size(), 600u);

    QSet<int> groupCodes;
    QSet<QString> descriptions;
    for (const QVariantList& group : rowsOf(shop, "acadgprd")) {
        groupCodes.insert(group[0].toInt());
        descriptions.insert(group[1].toString());
    }
    EXPECT_EQ(groupCodes.size(), 13);
    // Thirteen codes with twelve descriptions: this is why the price list, which groups by
    // description, later shows twelve named groups.
    EXPECT_EQ(descriptions.size(), 12); // one description registered twice
    EXPECT_TRUE(descriptions.contains(QString::fromUtf8("Açougue")));

    int inactive = 0, withoutGroup = 0, nullPrices = 0, cents = 0, thousands = 0;
    QSet<QString> names;
    const QStringList columns = table("acadprod").columns;
    const qsizetype nome = columns.indexOf("nome"), preco = columns.indexOf("preco_vend"),
                    grupo = columns.indexOf("grupo"), ativo = columns.indexOf("ativo");
    for (const QVariantList& row : products) {
        ASSERT_EQ(row.size(), columns.size());
        const QString name = row[nome].toString();
        EXPECT_LE(name.size(), 60) << name.toStdString();
        names.insert(name);
        inactive += row[ativo].toString() == "Inativo";
        withoutGroup += !groupCodes.contains(row[grupo].toInt());
        if (row[preco].isNull())
            ++nullPrices;
        else if (row[preco].toDouble() < 1.0)
            ++cents;
        else if (row[preco].toDouble() >= 1000.0)
            ++thousands;
    }
    // names are unique, so the order by group and name is the same on every backend
    EXPECT_EQ(names.size(), 600);
    EXPECT_GT(inactive, 10);
    // One product names a group code that acadgprd does not hold; it becomes the empty group at
    // the head of the price list.
    EXPECT_EQ(withoutGroup, 1);
    EXPECT_GT(cents, 0);
    EXPECT_GT(thousands, 0);

    EXPECT_EQ(rowsOf(shop, "parametr").size(), 1u);
    // The second option leaves the parametr table without its row.
    EXPECT_EQ(rowsOf(DemoShop({600, true}), "parametr").size(), 0u);
    EXPECT_THROW(DemoShop({-1}), std::invalid_argument);
}

TEST(DemoShop, ManyProductsKeepUniqueNamesThatFit)
{
    const DemoShop shop({20000});
    QSet<QString> names;
    shop.forEachRow(table("acadprod"), [&](const QVariantList& row) {
        const QString name = row[1].toString();
        // The assertion leaves only this call of the lambda, so the remaining rows are still
        // visited.
        ASSERT_LE(name.size(), 60) << name.toStdString();
        names.insert(name);
    });
    EXPECT_EQ(names.size(), 20000);
}

TEST(DemoShop, SqliteShopOpensAsThePriceListData)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("loja.db");
    DemoShop().write(path, DemoShopFormat::Sqlite, false);

    PriceListData data(QLocale(QLocale::Portuguese, QLocale::Brazil));
    data.open(sqliteAlias(path));
    Query& products = data.QryConsulta();
    // The expected count, taken from generated rows: a product not marked "Inativo" belongs in the
    // list.
    qint64 active = 0;
    for (const QVariantList& row : rowsOf(DemoShop(), "acadprod"))
        active += row[8].toString() != "Inativo";
    EXPECT_EQ(products.recordCount(), active);

    // the product without a group comes first; each group is one run
    EXPECT_EQ(data.groupKey(), "");
    // A key is added only when it differs from the one before. A group split in two would
    // therefore appear twice and make more than 13 runs.
    std::vector<std::string> runs;
    qint64 read = 0;
    for (; !products.eof(); products.next(), ++read) {
        if (runs.empty() || runs.back() != data.groupKey())
            runs.push_back(data.groupKey());
    }
    EXPECT_EQ(read, active);
    EXPECT_EQ(runs.size(), 13u); // the empty group and twelve descriptions
    EXPECT_TRUE(std::is_sorted(runs.begin(), runs.end()));

    PriceListDataSources sources(data);
    const ReportRecordSource& parameters = *sources.dataSource(u"DSParametros");
    const int razao = requireField(parameters, u"RAZAO_SOCIAL", u"RLDBText33", "Not found");
    // The expected text is in single-byte Latin-1: \xE3 is ã and \xE9 is é.
    EXPECT_EQ(parameters.displayText(razao), "Mercearia S\xE3o Jos\xE9 Ltda.");
}

TEST(DemoShop, OutputIsReplacedOnlyWhenAskedTo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("loja.db");
    QFile existing(path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("precious");
    existing.close();
    // Both formats must refuse the existing file and leave its bytes as they were.
    for (DemoShopFormat format : {DemoShopFormat::Sqlite, DemoShopFormat::SqlScript}) {
        try {
            DemoShop({5}).write(path, format, false);
            // Reached only when write returns without throwing.
            ADD_FAILURE() << "no error";
        } catch (const FileError& error) {
            EXPECT_NE(std::string(error.what()).find("already exists"), std::string::npos) << error.what();
        }
        ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
        EXPECT_EQ(existing.readAll(), "precious");
        existing.close();
    }
    // With the last argument true the same path is replaced; opening it as a database proves the
    // old text is gone.
    DemoShop({5}).write(path, DemoShopFormat::Sqlite, true);
    PriceListData data(QLocale::c());
    data.open(sqliteAlias(path));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"loja.db"}); // no partial file left

    EXPECT_THROW(DemoShop({5}).write(dir.filePath("no/such/folder/loja.db"), DemoShopFormat::Sqlite, false),
                 Exception);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"loja.db"});
}

TEST(DemoShop, SqlScriptHoldsTheSameRows)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    DemoShop({3}).writeSqlScript(buffer);
    const QString script = QString::fromUtf8(buffer.data());
    EXPECT_TRUE(script.contains("drop table if exists acadprod, acadgprd, parametr;"));
    EXPECT_TRUE(script.contains("create table acadprod (codigo varchar(20) primary key, nome varchar(60)"));
    EXPECT_TRUE(script.contains(QString::fromUtf8("(6, 'Açougue')")));
    EXPECT_TRUE(script.contains(QString::fromUtf8("'Mercearia São José Ltda.'")));
    for (const QVariantList& row : rowsOf(DemoShop({3}), "acadprod")) {
        // The row's first two values as the script quotes them: code A and name B give ('A', 'B',
        // and then the other columns.
        const QString start = "('" + row[0].toString() + "', '" + row[1].toString() + "', ";
        EXPECT_TRUE(script.contains(start)) << start.toStdString();
    }
    EXPECT_TRUE(script.endsWith("commit;\n"));
}

} // namespace
} // namespace relata
