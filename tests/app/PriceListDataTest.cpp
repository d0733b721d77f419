/*
 * Builds small SQLite shops from SQL statements and checks what PriceListData makes of them, both
 * through its own query and through the report's data sources on top of it. The fixture writes a
 * new database for each list of statements and returns an alias; open() turns the alias into the
 * datasets QryConsulta and Table1, whose records the tests then read as display text. The SQL is
 * UTF-8, while the display texts are Windows-1252 bytes formatted for the locale given to
 * PriceListData. Walking the query moves its one position, so a second pass has to start with
 * first(). The failure tests expect open() to throw and the data to stay inactive.
 */
#include "export/PriceListData.h"
#include "app/PriceListDataSources.h"
#include "report/FieldLookup.h"

#include "tests/support/SqliteFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace relata {
namespace {

using testing::writeSqliteDatabase;

// The types and widths are part of the test, since open() compares them with what the report
// expects. StartUpFailuresStopBeforeTheParametersTable swaps out pieces of this text, such as
// "nome varchar(60)". If a piece is respelt here, the replacement finds nothing and that case
// opens without an error.
const QString kProductTable = "create table acadprod (codigo varchar(20), nome varchar(60), referencia varchar(15), "
                              "unidade varchar(3), ncm varchar(20), preco_vend double precision, grupo integer, "
                              "cod_forn varchar(20), ativo varchar(10))";
// The description reaches the query as the field grupo, which must be 30 wide. That is why an
// error about this column names grupo and not descricao.
const QString kGroupTable = "create table acadgprd (codigo integer, descricao varchar(30))";
const QString kParameterTable = "create table parametr (RAZAO_SOCIAL varchar(60), CNPJ varchar(18))";

// One record of the query as the page would show it, with the price and the group as text too. The
// defaulted comparison lets whole lists be compared at once.
struct Row {
    std::string codigo, nome, referencia, unidade, ncm, preco_vend, grupo, cod_forn;
    bool operator==(const Row&) const = default;
};

// GoogleTest uses this to print a Row when a comparison fails. It has to stay in the namespace of
// Row to be found.
std::ostream& operator<<(std::ostream& out, const Row& r)
{
    return out << '[' << r.codigo << '|' << r.nome << '|' << r.referencia << '|' << r.unidade << '|' << r.ncm << '|'
               << r.preco_vend << '|' << r.grupo << '|' << r.cod_forn << ']';
}

// Reads from the current position, not from the start, and leaves the query at its end. After
// another walk the caller must call first(), or the result is empty.
std::vector<Row> readAll(PriceListData& data)
{
    Query& query = data.QryConsulta();
    std::vector<Row> rows;
    for (; !query.eof(); query.next()) {
        // The index is the field's place in the query, so this order has to follow the select
        // list. Field 6 is the group's description, not the number stored in acadprod.
        auto text = [&](int i) { return data.displayText(query, i); };
        rows.push_back({text(0), text(1), text(2), text(3), text(4), text(5), text(6), text(7)});
    }
    return rows;
}

class PriceListDataTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // The counter gives loja0.db, loja1.db and so on, so a test that loops over cases gets an
    // empty database each time and its create table statements do not collide. The driver stays at
    // its default, which has to be SQLite for these aliases to open.
    DatabaseAlias shop(const QStringList& statements)
    {
        const QString path = dir.filePath(QStringLiteral("loja%1.db").arg(count++));
        writeSqliteDatabase(path, statements);
        DatabaseAlias alias;
        alias.name = "LOJASYS";
        alias.database = path;
        // Just a name for the alias to carry. No such file is written.
        alias.sourceFile = "/cfg/aliases.ini";
        return alias;
    }

    QTemporaryDir dir;
    int count = 0;
    // Fixed locales, so the expected texts do not depend on the settings of the machine that runs
    // the tests.
    const QLocale brazil{QLocale::Portuguese, QLocale::Brazil};
    const QLocale usa{QLocale::English, QLocale::UnitedStates};
};

TEST_F(PriceListDataTest, QueryListsActiveProductsByGroupThenName)
{
    // Seven products go in and five come out. Product 12 is Inativo, and product 16 has a null
    // ativo, which also keeps it out. Product 13 with Promoção and product 15 with the lower-case
    // inativo both stay, so the exclusion is by exact text and not by a list of active states.
    // Product 14 points to group 77, which does not exist.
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
    // This walk collects the group keys alone. Groups 1 and 3 are both called Bebidas and yield
    // the same key, so a break on the key puts their products under one heading.
    for (; !query.eof(); query.next())
        groups.push_back(data.groupKey());
    EXPECT_EQ(groups, (std::vector<std::string>{"", "A\xE7ougue", "Bebidas", "Bebidas", "Limpeza"}));
    // The loop above left the query at its end, where readAll would return nothing.
    query.first();
    EXPECT_EQ(readAll(data), expected);
}

TEST_F(PriceListDataTest, DisplayTextsFollowTheRegionalSettings)
{
    // The names are in alphabetical order within one group, so the prices come back in the order
    // of insertion, which is the order the cases below list them in.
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
    // Both separators and the sign are covered: 1234567.891 becomes 1.234.567,89 in Brazil and
    // 1,234,567.89 in the United States, and -12.345 becomes -12,35 or -12.35. 7 March 2025 is day
    // first with leading zeros in one and 3/7/2025 in the other.
    const Case cases[] = {
        {"pt_BR", brazil, {"1.234.567,89", "-12,35", "0,05"}, "07/03/2025"},
        {"en_US", usa, {"1,234,567.89", "-12.35", "0.05"}, "3/7/2025"},
    };
    for (const Case& c : cases) {
        // The locale is fixed when the object is made, so each case needs its own, though they
        // read the same database.
        PriceListData data(c.locale);
        data.open(alias);
        std::vector<std::string> prices;
        for (const Row& row : readAll(data))
            prices.push_back(row.preco_vend);
        EXPECT_EQ(prices, c.prices) << c.name;
        EXPECT_EQ(data.dateText(QDate(2025, 3, 7)), c.date) << c.name;
    }
}

TEST_F(PriceListDataTest, NullsInEveryColumnAndCharactersOutsideWindows1252)
{
    // The first product has nothing but its ativo, which it needs to be listed at all. Its null
    // group matches no group row, so it sorts before the product of group 1.
    const DatabaseAlias alias = shop({
        kProductTable, kGroupTable, kParameterTable, "insert into acadgprd values (1, 'Importados 中国')",
        "insert into acadprod values (null, null, null, null, null, null, null, null, 'Ativo')",
        "insert into acadprod values ('Ω1', 'Chá “verde” – 茶', '€5', 'μg', '0902', 5, 1, '😀', 'Ativo')",
    });
    PriceListData data(brazil);
    data.open(alias);
    // A character that Windows-1252 has becomes its one byte: á is E1, the curly quotes are 93 and
    // 94, the dash is 96 and the euro sign is 80. Others become one question mark each, also the
    // emoji, which takes two units in UTF-16. The literal "\x80" "5" is split because the 5 would
    // otherwise be read as part of the hexadecimal escape.
    const std::vector<Row> expected = {
        {"", "", "", "", "", "", "", ""},
        {"?1", "Ch\xE1 \x93verde\x94 \x96 ?", "\x80" "5", "?g", "0902", "5,00", "Importados ??", "?"},
    };
    EXPECT_EQ(readAll(data), expected);
}

TEST_F(PriceListDataTest, CompanyNameFromTheParametersTable)
{
    struct Case {
        const char* name;
        QStringList rows;
        std::string expected;
    };
    // The second case inserts two companies to show that the table's first record is the one
    // taken. The third inserts none and still expects an empty name without an error.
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
        // Compares addresses, not contents: the data source and PriceListData must share one
        // dataset and with it one position.
        ASSERT_EQ(&parameters->dataset(), &data.Table1()) << c.name;
        const int field = requireField(*parameters, u"RAZAO_SOCIAL", u"RLDBText33", "Not found");
        EXPECT_EQ(parameters->displayText(field), c.expected) << c.name;
        // The same field read directly from the dataset must agree with the text the data source
        // gives.
        EXPECT_EQ(data.displayText(data.Table1(), field), c.expected) << c.name;
    }
}

// DsConsulta is what the band engine walks: its keys must be the plain
// values the group compares, its texts those the page shows.
TEST_F(PriceListDataTest, DsConsultaGivesTheReportKeysTextsAndNumbers)
{
    // Chá gets no price, so the records cover a number and a null in the same numeric field.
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
    // The lookup ignores case but does not accept a partial name, and it reports a miss as -1
    // without throwing.
    EXPECT_EQ(source.fieldIndex(u"preco"), -1);
    EXPECT_TRUE(source.isNumeric(price));
    EXPECT_FALSE(source.isNumeric(name));
    EXPECT_EQ(source.recordCount(), 2);

    // key text, display text of preco_vend; display text of nome
    auto walk = [&] {
        std::vector<std::vector<std::string>> records;
        // Rewinding first makes the walk repeatable, which the second call below relies on.
        for (source.first(); !source.eof(); source.next())
            records.push_back({source.keyText(price), source.displayText(price), source.displayText(name)});
        return records;
    };
    // The key keeps the plain value 1234.5, while the display text is rounded and grouped for the
    // locale as 1.234,50. Grouping by display text would make keys depend on the regional
    // settings.
    const std::vector<std::vector<std::string>> expected = {{"", "", "Ch\xE1"}, {"1234.5", "1.234,50", "Suco"}};
    EXPECT_EQ(walk(), expected);
    EXPECT_EQ(walk(), expected) << "first() reads the records again";
    EXPECT_TRUE(source.active());
}

TEST_F(PriceListDataTest, MissingReportFieldIsFoundOnlyWhenAskedFor)
{
    // The parameters table exists but lacks RAZAO_SOCIAL. Opening checks that the table is there,
    // and the missing column matters when a report control asks for it.
    const DatabaseAlias alias =
        shop({kProductTable, kGroupTable, "create table parametr (NOME_FANTASIA varchar(40))"});
    PriceListData data(brazil);
    data.open(alias); // a parameters table without RAZAO_SOCIAL still opens
    PriceListDataSources sources(data);
    ASSERT_TRUE(sources.dataSource(u"dsconsulta"));
    EXPECT_EQ(&sources.dataSource(u"dsconsulta")->dataset(), &data.QryConsulta());
    EXPECT_EQ(sources.dataSource(u"DsOutro"), nullptr);
    try {
        requireField(*sources.dataSource(u"DSParametros"), u"RAZAO_SOCIAL", u"RLDBText33",
                     QString::fromUtf8("Não encontrado"));
        FAIL() << "no error";
    } catch (const ReportDataError& error) {
        // The message joins the caller's text, the control, the word DataField and the field name.
        // It is in UTF-8, so the expected ã is C3 A3.
        EXPECT_EQ(std::string(error.what()), "N\xC3\xA3o encontrado: RLDBText33.DataField \"RAZAO_SOCIAL\"");
    }
}

// The window makes the report's data sources before it opens the data, and
// the data may be opened again: the sources must read what the last open()
// made, never a dataset gone with the one before.
TEST_F(PriceListDataTest, TheDataSourcesFollowEveryOpen)
{
    struct Case {
        const char* name;
        QStringList rows;
        std::vector<std::string> products;
        std::string company;
    };
    // The cases differ in the number of products and in the company, so records left over from the
    // first open() would show up in the second.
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
    // One PriceListData and one set of sources serve both cases. Moving them into the loop would
    // no longer test a second open().
    PriceListData data(brazil);
    PriceListDataSources sources(data);
    EXPECT_EQ(sources.dataSource(u"DsConsulta"), nullptr) << "before open()";
    EXPECT_EQ(sources.dataSource(u"DSParametros"), nullptr) << "before open()";
    for (const Case& c : cases) {
        data.open(shop(QStringList{kProductTable, kGroupTable, kParameterTable} + c.rows));
        // These pointers hold for the current open() and are asked for again in each round.
        DatasetRecordSource* products = sources.dataSource(u"DsConsulta");
        DatasetRecordSource* parameters = sources.dataSource(u"DSParametros");
        ASSERT_TRUE(products && parameters) << c.name;
        EXPECT_EQ(&products->dataset(), &data.QryConsulta()) << c.name;
        EXPECT_EQ(&parameters->dataset(), &data.Table1()) << c.name;
        // A different spelling must not create a second source, which would walk the records
        // independently of the first.
        EXPECT_EQ(sources.dataSource(u"dsconsulta"), products) << c.name << ": one source for the whole build";
        const int name = products->fieldIndex(u"nome");
        std::vector<std::string> read;
        for (products->first(); !products->eof(); products->next())
            read.push_back(products->displayText(name));
        EXPECT_EQ(read, c.products) << c.name;
        EXPECT_EQ(parameters->displayText(parameters->fieldIndex(u"RAZAO_SOCIAL")), c.company) << c.name;
    }
}

TEST_F(PriceListDataTest, StartUpFailuresStopBeforeTheParametersTable)
{
    struct Case {
        const char* name;
        QStringList statements;
        const char* className;
        const char* expected;
    };
    // The faults fall into two classes: a column of the wrong width or type is an EDatabaseError,
    // while a missing column or table is an EDBEngineError. Each changed statement is made on a
    // copy, because QString::replace alters the string it is called on.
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
        // Made before open() so that it can still be asked, after the exception, how far the
        // opening got.
        PriceListDataSources sources(data);
        try {
            data.open(alias);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Exception& error) {
            EXPECT_STREQ(error.className(), c.className) << c.name;
            // A search for a part of the message, because the full text may say more than the case
            // lists. The class name above is compared in full.
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << c.name << ": " << error.what();
        }
        // A failed open() must not leave the data half open: even when the query itself was fine
        // and the parameters table was missing, active() has to be false.
        EXPECT_FALSE(data.active()) << c.name;
        // The query is opened before the parameters table, so a fault in the query has to leave
        // DSParametros without a source. The last case fails at the parameters table itself and is
        // left out. It is recognised by its name, so renaming the case means changing this text
        // too.
        if (std::string(c.name) != "missing parameters table") {
            EXPECT_EQ(sources.dataSource(u"DSParametros"), nullptr) << c.name << ": the table was opened";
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
    // A path inside the test's own folder that nothing creates, which lets the end of the test
    // check that it is still absent.
    const QString missing = dir.filePath("nao-existe.db");
    const Case cases[] = {
        {"no LOJASYS section", "[OUTRA]\ndriver=sqlite\ndatabase=/x.db\n", "The database alias LOJASYS is not defined"},
        {"database file missing", "[LOJASYS]\ndriver=sqlite\ndatabase=" + missing + "\n", "does not exist"},
    };
    for (const Case& c : cases) {
        PriceListData data(brazil);
        try {
            // The alias text is parsed from memory, and the path is just a name for it. Parsing
            // and opening share one try block, so an error from either is caught.
            data.open(AliasRegistry::parse(c.aliases, "/cfg/aliases.ini"));
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EngineError& error) {
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << c.name << ": " << error.what();
        }
        EXPECT_FALSE(data.active()) << c.name;
    }
    // SQLite by default creates a database file that does not exist. A mistyped path must give an
    // error and not an empty shop.
    EXPECT_FALSE(QFile::exists(missing));
}

} // namespace
} // namespace relata
