// The same demo shop read from SQLite and from a PostgreSQL server must give
// the same price list, row by row and page by page. The server comes from
// scripts/postgres.sh, which CI runs first; without it the tests are skipped.

#include "report/BuildProgress.h"
#include "app/DemoShop.h"
#include "app/PriceListDataSources.h"
#include "export/PriceListData.h"
#include "report/FieldLookup.h"
#include "app/PriceListReport.h"
#include "core/ByteStream.h"
#include "pagemodel/GraphicStorage.h"
#include "tests/support/PriceListTestSupport.h"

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
        PriceListDataSources sources(data);
        const ReportRecordSource& parameters = *sources.dataSource(u"DSParametros");
        return parameters.displayText(requireField(parameters, u"RAZAO_SOCIAL", u"RLDBText33", "Not found"));
    };
    EXPECT_EQ(company(fromPostgres), company(fromSqlite));
}

// Group ids count on from wherever the process's counter stands, so the pages
// of two builds are compared with the second build's ids moved back by the
// distance between the two first ids.
std::string pageBytes(TRLGraphicSurface& page, std::int32_t groupShift)
{
    for (int i = 0; i < page.ObjectCount(); ++i)
        page.Objects(i).GroupId -= groupShift;
    ByteWriter writer;
    page.SaveToStream(writer);
    return writer.take();
}

class PostgresPages : public testing::PriceListFixture {};

TEST_F(PostgresPages, BuildTheSamePagesAsSqlite)
{
    const QString aliases = qEnvironmentVariable("RELATA_TEST_POSTGRES_ALIASES");
    if (aliases.isEmpty())
        GTEST_SKIP() << "RELATA_TEST_POSTGRES_ALIASES is not set (scripts/postgres.sh sets up the server)";

    DatabaseAlias sqlite;
    sqlite.name = "LOJASYS";
    sqlite.database = folder.filePath("loja.db");
    DemoShop().write(sqlite.database, DemoShopFormat::Sqlite, false);

    const QDate date(2026, 12, 13);
    testing::RecordingProgress progress;
    PriceListData fromSqlite(brazil);
    fromSqlite.open(sqlite);
    const auto expected = BuildPriceList(fromSqlite, progress, date);
    PriceListData fromPostgres(brazil);
    fromPostgres.open(AliasRegistry::fromFile(aliases));
    const auto actual = BuildPriceList(fromPostgres, progress, date);
    ASSERT_TRUE(expected && actual);

    ASSERT_GT(expected->PageCount(), 5); // more than the storage keeps in memory
    ASSERT_EQ(actual->PageCount(), expected->PageCount());
    EXPECT_EQ(actual->Properties(), expected->Properties());
    const std::int32_t shift = actual->GetPage(0)->Objects(0).GroupId - expected->GetPage(0)->Objects(0).GroupId;
    for (int i = 0; i < expected->PageCount(); ++i) {
        const auto want = expected->GetPage(i);
        const auto got = actual->GetPage(i);
        ASSERT_TRUE(want && got) << "page " << i + 1;
        ASSERT_EQ(pageBytes(*got, shift), pageBytes(*want, 0))
            << "page " << i + 1 << "\nPostgreSQL:\n" << testing::describePage(*got) << "SQLite:\n"
            << testing::describePage(*want);
    }
}

} // namespace
} // namespace relata
