// The same demo shop read from SQLite and from a PostgreSQL server must give
// the same price list. The server comes from scripts/postgres.sh, which CI
// runs first; without it the test is skipped.

#include "app/DemoShop.h"
#include "app/PriceListData.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace relata {
namespace {

struct Line {
    std::string group;
    std::vector<std::string> texts;
    bool operator==(const Line&) const = default;
};

std::vector<Line> priceList(PriceListData& data)
{
    std::vector<Line> lines;
    Query& products = data.QryConsulta();
    for (; !products.eof(); products.next()) {
        Line line{data.groupKey(), {}};
        for (int i = 0; i < products.fieldCount(); ++i)
            line.texts.push_back(data.displayText(products, i));
        lines.push_back(std::move(line));
    }
    return lines;
}

TEST(PostgresShop, ListsTheSameProductsAsSqlite)
{
    const QString aliases = qEnvironmentVariable("RELATA_TEST_POSTGRES_ALIASES");
    if (aliases.isEmpty())
        GTEST_SKIP() << "RELATA_TEST_POSTGRES_ALIASES is not set (scripts/postgres.sh sets up the server)";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DatabaseAlias sqlite;
    sqlite.name = "LOJASYS";
    sqlite.database = dir.filePath("loja.db");
    DemoShop().write(sqlite.database, DemoShopFormat::Sqlite, false);

    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    PriceListData fromSqlite(brazil);
    fromSqlite.open(sqlite);
    PriceListData fromPostgres(brazil);
    fromPostgres.open(AliasRegistry::fromFile(aliases));
    ASSERT_EQ(fromPostgres.QryConsulta().recordCount(), fromSqlite.QryConsulta().recordCount());

    const std::vector<Line> expected = priceList(fromSqlite);
    const std::vector<Line> actual = priceList(fromPostgres);
    ASSERT_EQ(actual.size(), expected.size());
    ASSERT_GT(actual.size(), 500u);
    EXPECT_EQ(actual.front().group, ""); // the product without a group first on both
    for (std::size_t i = 0; i < actual.size(); ++i)
        ASSERT_EQ(actual[i], expected[i]) << "line " << i << ": " << actual[i].texts[1] << " / " << expected[i].texts[1];

    auto company = [](PriceListData& data) {
        return data.displayText(data.Table1(), requireField(data.Table1(), u"RAZAO_SOCIAL", u"RLDBText33", "Not found"));
    };
    EXPECT_EQ(company(fromPostgres), company(fromSqlite));
}

} // namespace
} // namespace relata
