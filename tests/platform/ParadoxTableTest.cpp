/*
 * Builds Paradox table files byte by byte in a temporary folder and reads them back at two levels.
 * The first tests open one file as a ParadoxTable and check its columns, its values and the
 * decoding of its text; the last opens the whole folder through a DatabaseAlias and queries it
 * with SQL. The sample columns and rows are shared, and each row lists its values in column order.
 */
#include "platform/ParadoxTable.h"

#include "platform/Database.h"
#include "platform/DatabaseError.h"
#include "platform/SqlCursor.h"
#include "tests/support/ParadoxFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace relata {
namespace {

using testing::ParadoxColumn;
using testing::ParadoxRow;
using testing::paradoxTableBytes;

// "Açúcar" and "Feijão" in code page 850: ç 0x87, ú 0xA3, ã 0xC6.
const std::string kAcucar850 = "A\x87\xA3" "car";
// The letter o is no hex digit, so it ends the escape here; in the constant above the literal is
// split because the c and a of "car" would be read as part of the escape.
const std::string kFeijao850 = "Feij\xC6o";

const std::vector<ParadoxColumn> kColumns = {
    {0x01, 20, "NOME"}, {0x06, 8, "PRECO"}, {0x03, 2, "ESTOQUE"}, {0x04, 4, "CODIGO"},
    {0x09, 1, "ATIVO"}, {0x02, 4, "CADASTRO"}, {0x05, 8, "CUSTO"},
};

// 2024-05-31 is day 739037 counted from 1 January of the year 1.
const std::vector<ParadoxRow> kRows = {
    {kAcucar850, 4.99, 12, 1001, 1, 739037, 3.5},
    {kFeijao850, -0.25, -3, 1002, 0, {}, {}},
    {{}, {}, {}, {}, {}, {}, {}},
};

// GoogleTest makes a new fixture for each test, so each has its own folder, which QTemporaryDir
// removes when the fixture goes.
class ParadoxTableTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Returns the path for the caller to open. The QFile closes as it leaves scope, so the bytes
    // are on disk by then, and WriteOnly truncates, so a name can be used again. The check is an
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    QString write(const char* name, const std::string& bytes) const
    {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), qint64(bytes.size()));
        return file.fileName();
    }

    QTemporaryDir dir;
};

TEST_F(ParadoxTableTest, ReadsFieldsAndValuesOfATableBuiltFromTheFormat)
{
    ParadoxTable table(write("Produtos.DB", paradoxTableBytes(kColumns, kRows)));
    EXPECT_EQ(table.codePage(), 850);
    ASSERT_EQ(table.recordCount(), 3);

    const std::vector<ColumnInfo> columns = table.columns();
    ASSERT_EQ(columns.size(), kColumns.size());
    EXPECT_EQ(columns[0], (ColumnInfo{"NOME", FieldType::String, 20, "VARCHAR(20)"}));
    EXPECT_EQ(columns[1].type, FieldType::Float);
    EXPECT_EQ(columns[2].type, FieldType::Integer);
    EXPECT_EQ(columns[3].type, FieldType::Integer);
    EXPECT_EQ(columns[5].type, FieldType::Date);
    EXPECT_EQ(columns[6].type, FieldType::Float);

    // One list serves the three reads, so readRecord has to replace what the previous record left
    // in it rather than append.
    QVariantList values;
    ASSERT_TRUE(table.readRecord(0, values));
    EXPECT_EQ(values, (QVariantList{QString::fromUtf8("Açúcar"), 4.99, qint64(12), qint64(1001), qint64(1),
                                    QStringLiteral("2024-05-31"), 3.5}));
    ASSERT_TRUE(table.readRecord(1, values));
    EXPECT_EQ(values.mid(0, 5), (QVariantList{QString::fromUtf8("Feijão"), -0.25, qint64(-3), qint64(1002), qint64(0)}));
    // An unset date comes back as a null value, not as an empty text or day zero.
    EXPECT_TRUE(values[5].isNull());
    ASSERT_TRUE(table.readRecord(2, values));
    for (const QVariant& value : values)
        EXPECT_TRUE(value.isNull()) << value.toString().toStdString();
}

TEST_F(ParadoxTableTest, TextFollowsTheCodePageTheHeaderNames)
{
    struct Case {
        int codePage;
        std::string bytes;
        const char* expected;
    };
    const Case cases[] = {
        {850, kFeijao850, "Feijão"},
        {437, "Caf\x82", "Café"},                 // 437 has no ã: é is 0x82 as in 850
        {1252, "Feij\xE3o", "Feijão"},
        {860, "Feij\x84o", "Feijão"},             // the Portuguese DOS page
    };
    for (const Case& c : cases) {
        // The same file name is written again for each case; the table of the previous round is
        // already destroyed by then.
        const QString path = write("t.db", paradoxTableBytes({{0x01, 10, "NOME"}}, {{c.bytes}}, c.codePage));
        ParadoxTable table(path);
        QVariantList values;
        ASSERT_TRUE(table.readRecord(0, values));
        EXPECT_EQ(values[0].toString(), QString::fromUtf8(c.expected)) << "code page " << c.codePage;
    }
}

TEST_F(ParadoxTableTest, AFolderIsReadThroughTheAliasWithTableNamesInAnyCase)
{
    write("ACADPROD.DB", paradoxTableBytes(kColumns, kRows));
    write("parametr.db", paradoxTableBytes({{0x01, 40, "RAZAO_SOCIAL"}}, {{std::string("Mercearia S\xC6o Jo\xC6o")}}));
    DatabaseAlias alias;
    alias.name = "LOJASYS";
    alias.driver = DatabaseDriver::Paradox;
    alias.database = dir.path();
    alias.sourceFile = "/cfg/aliases.ini";

    auto database = Database::open(alias, {"Acadprod.DB"});
    EXPECT_EQ(database->tableName("acadprod"), "acadprod");
    EXPECT_EQ(database->columns("Acadprod.DB")[0], (ColumnInfo{"NOME", FieldType::String, 20, "VARCHAR(20)"}));
    // The third sample row has no name, so the condition drops it and two records remain, sorted
    // by name.
    auto cursor = database->execute("select nome, preco from acadprod where nome is not null order by nome", "Q");
    ASSERT_TRUE(cursor->next());
    EXPECT_EQ(cursor->value(0).toString(), QString::fromUtf8("Açúcar"));
    ASSERT_TRUE(cursor->next());
    EXPECT_EQ(cursor->value(0).toString(), QString::fromUtf8("Feijão"));
    EXPECT_DOUBLE_EQ(cursor->value(1).toDouble(), -0.25);
    EXPECT_FALSE(cursor->next());

    // a table the open did not name is copied when first named
    auto parameters = database->execute(database->selectAll("Parametr.DB"), "Table1");
    ASSERT_TRUE(parameters->next());
    EXPECT_EQ(parameters->value(0).toString(), QString::fromUtf8("Mercearia São João"));

    // The lambda is called on the spot so that the message can be const. If nothing is thrown, the
    // placeholder text fails the search below and is printed with it.
    const std::string missing = [&] {
        try {
            database->tableName("Acadgprd.DB");
        } catch (const EngineError& error) {
            return std::string(error.what());
        }
        return std::string("(no error)");
    }();
    EXPECT_NE(missing.find("has no file Acadgprd.DB in the folder " + dir.path().toStdString()), std::string::npos)
        << missing;
}

} // namespace
} // namespace relata
