// The report's data sources over the price list's data, DsConsulta and
// DSParametros, as the band engine reads them.

#include "app/PriceListDataSources.h"

#include "export/PriceListData.h"
#include "report/FieldLookup.h"
#include "tests/support/PriceListShopTest.h"

#include <gtest/gtest.h>

namespace relata {
namespace {

using testing::kGroupTable;
using testing::kParameterTable;
using testing::kProductTable;

// The base class supplies shop() and the Brazilian locale. This class gives the tests their suite
// name.
class PriceListDataSourcesTest : public testing::PriceListShopTest {};

TEST_F(PriceListDataSourcesTest, CompanyNameFromTheParametersTable)
{
    struct Case {
        const char* name;
        QStringList rows;
        std::string expected;
    };
    // The rows go in as UTF-8 and the display text comes out in Windows-1252, so ã is the single
    // byte E3 and é is E9. With two records the first one counts, and with none the text is empty,
    // not an error.
    const Case cases[] = {
        {"one record", {"insert into parametr values ('Mercearia São José Ltda.', '12.345.678/0001-90')"},
         "Mercearia S\xE3o Jos\xE9 Ltda."},
        {"first of two", {"insert into parametr values ('Primeira', null)", "insert into parametr values ('Segunda', null)"},
         "Primeira"},
        {"empty table", {}, ""},
    };
    for (const Case& c : cases) {
        const DatabaseAlias alias = shop(QStringList{kProductTable, kGroupTable, kParameterTable} + c.rows);
        PriceListData data(brazil);
        data.open(alias);
        PriceListDataSources sources(data);
        DatasetRecordSource* parameters = sources.dataSource(u"DSParametros");
        ASSERT_TRUE(parameters) << c.name;
        // The source must stand on the very dataset that PriceListData opened. A second one over
        // the same table would have its own position.
        ASSERT_EQ(&parameters->dataset(), &data.Table1()) << c.name;
        // The field is looked up even when the table is empty, because the columns exist without
        // records. The control name and the last text serve for the error message if the lookup
        // fails.
        const int field = requireField(*parameters, u"RAZAO_SOCIAL", u"RLDBText33", "Not found");
        EXPECT_EQ(parameters->displayText(field), c.expected) << c.name;
        EXPECT_EQ(data.displayText(data.Table1(), field), c.expected) << c.name;
    }
}

// DsConsulta is what the band engine walks: its keys must be the plain
// values the group compares, its texts those the page shows.
TEST_F(PriceListDataSourcesTest, DsConsultaGivesTheReportKeysTextsAndNumbers)
{
    // Suco is inserted before Chá but both belong to one group, so the expected order comes from
    // the query's sorting by name.
    const DatabaseAlias alias = shop({
        kProductTable, kGroupTable, kParameterTable, "insert into acadgprd values (1, 'Bebidas')",
        "insert into acadprod values ('1', 'Suco', 'R1', 'UN', '0', 1234.5, 1, '7', 'Ativo')",
        "insert into acadprod values ('2', 'Chá', 'R2', 'UN', '0', null, 1, '8', 'Ativo')",
    });
    PriceListData data(brazil);
    data.open(alias);
    PriceListDataSources sources(data);
    ReportRecordSource& source = *sources.dataSource(u"DsConsulta");
    const int price = source.fieldIndex(u"PRECO_VEND");
    const int name = source.fieldIndex(u"nome");
    ASSERT_GE(price, 0);
    ASSERT_GE(name, 0);
    // A name must match in full: preco is just the beginning of preco_vend and finds nothing.
    // Upper or lower case does not matter, as PRECO_VEND above shows.
    EXPECT_EQ(source.fieldIndex(u"preco"), -1);
    EXPECT_TRUE(source.isNumeric(price));
    EXPECT_FALSE(source.isNumeric(name));
    EXPECT_EQ(source.recordCount(), 2);

    // key text, display text of preco_vend; display text of nome
    auto walk = [&] {
        // Starts with first(), so it can be called again after an earlier walk has left the source
        // at the end.
        std::vector<std::vector<std::string>> records;
        for (source.first(); !source.eof(); source.next())
            records.push_back({source.keyText(price), source.displayText(price), source.displayText(name)});
        return records;
    };
    // The price 1234.5 has the key 1234.5, with a point and no grouping, while its display text
    // follows the Brazilian locale and has two decimals: 1.234,50. A null price is empty in both,
    // not zero.
    const std::vector<std::vector<std::string>> expected = {{"", "", "Ch\xE1"}, {"1234.5", "1.234,50", "Suco"}};
    EXPECT_EQ(walk(), expected);
    EXPECT_EQ(walk(), expected) << "first() reads the records again";
    EXPECT_TRUE(source.active());
}

TEST_F(PriceListDataSourcesTest, MissingReportFieldIsFoundOnlyWhenAskedFor)
{
    const DatabaseAlias alias =
        shop({kProductTable, kGroupTable, "create table parametr (NOME_FANTASIA varchar(40))"});
    PriceListData data(brazil);
    data.open(alias); // a parameters table without RAZAO_SOCIAL still opens
    PriceListDataSources sources(data);
    ASSERT_TRUE(sources.dataSource(u"dsconsulta"));
    // Data source names are matched without regard to case, and an unknown name gives a null
    // pointer, so callers have to check before dereferencing.
    EXPECT_EQ(&sources.dataSource(u"dsconsulta")->dataset(), &data.QryConsulta());
    EXPECT_EQ(sources.dataSource(u"DsOutro"), nullptr);
    try {
        requireField(*sources.dataSource(u"DSParametros"), u"RAZAO_SOCIAL", u"RLDBText33",
                     QString::fromUtf8("Não encontrado"));
        FAIL() << "no error";
    } catch (const ReportDataError& error) {
        // The error text is UTF-8, with ã as the two bytes C3 A3, unlike the display texts, where
        // it is the one byte E3.
        EXPECT_EQ(std::string(error.what()), "N\xC3\xA3o encontrado: RLDBText33.DataField \"RAZAO_SOCIAL\"");
    }
}

// The window makes the report's data sources before it opens the data, and
// the data may be opened again: the sources must read what the last open()
// made, never a dataset gone with the one before.
TEST_F(PriceListDataSourcesTest, TheDataSourcesFollowEveryOpen)
{
    struct Case {
        const char* name;
        QStringList rows;
        std::vector<std::string> products;
        std::string company;
    };
    const Case cases[] = {
        {"one product",
         {"insert into acadprod values ('1', 'Suco', 'R1', 'UN', '0', 1, null, '7', 'Ativo')",
          "insert into parametr values ('Mercearia Um', null)"},
         {"Suco"},
         "Mercearia Um"},
        {"two products",
         {"insert into acadprod values ('2', 'Arroz', 'R2', 'KG', '0', 2, null, '8', 'Ativo')",
          "insert into acadprod values ('3', 'Feijão', 'R3', 'KG', '0', 3, null, '9', 'Ativo')",
          "insert into parametr values ('Mercearia Dois', null)"},
         {"Arroz", "Feij\xE3o"},
         "Mercearia Dois"},
    };
    // Declared once outside the loop, so the second case opens the same object again. The sources
    // are built on it while it is still closed and have nothing to offer until open() has run.
    PriceListData data(brazil);
    PriceListDataSources sources(data);
    EXPECT_EQ(sources.dataSource(u"DsConsulta"), nullptr) << "before open()";
    EXPECT_EQ(sources.dataSource(u"DSParametros"), nullptr) << "before open()";
    for (const Case& c : cases) {
        data.open(shop(QStringList{kProductTable, kGroupTable, kParameterTable} + c.rows));
        // Fetched anew after each open(). A pointer kept from the round before could refer to a
        // dataset that the new open() has replaced.
        DatasetRecordSource* products = sources.dataSource(u"DsConsulta");
        DatasetRecordSource* parameters = sources.dataSource(u"DSParametros");
        ASSERT_TRUE(products && parameters) << c.name;
        EXPECT_EQ(&products->dataset(), &data.QryConsulta()) << c.name;
        EXPECT_EQ(&parameters->dataset(), &data.Table1()) << c.name;
        // Asking again, even in another case, must give the same object, because the position in
        // the records belongs to it.
        EXPECT_EQ(sources.dataSource(u"dsconsulta"), products) << c.name << ": one source for the whole build";
        const int name = products->fieldIndex(u"nome");
        std::vector<std::string> read;
        for (products->first(); !products->eof(); products->next())
            read.push_back(products->displayText(name));
        EXPECT_EQ(read, c.products) << c.name;
        // Read without moving the source, so open() has to leave it on the first record.
        EXPECT_EQ(parameters->displayText(parameters->fieldIndex(u"RAZAO_SOCIAL")), c.company) << c.name;
    }
}

} // namespace
} // namespace relata
