#include "database/ParadoxTable.h"

#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/SqlCursor.h"
#include "tests/support/ParadoxFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace relata {
namespace {

using testing::ParadoxColumn;
using testing::ParadoxRow;
using testing::paradoxTableBytes;

// "Açúcar" and "Feijão" in code page 850: ç 0x87, ú 0xA3, ã 0xC6.
const std::string kAcucar850 = "A\x87\xA3" "car";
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

class ParadoxTableTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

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

    QVariantList values;
    ASSERT_TRUE(table.readRecord(0, values));
    EXPECT_EQ(values, (QVariantList{QString::fromUtf8("Açúcar"), 4.99, qint64(12), qint64(1001), qint64(1),
                                    QStringLiteral("2024-05-31"), 3.5}));
    ASSERT_TRUE(table.readRecord(1, values));
    EXPECT_EQ(values.mid(0, 5), (QVariantList{QString::fromUtf8("Feijão"), -0.25, qint64(-3), qint64(1002), qint64(0)}));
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

TEST_F(ParadoxTableTest, DamagedFilesAreStoppedBeforeTheLibraryWithAMessageNamingTheFile)
{
    const std::string good = paradoxTableBytes(kColumns, kRows);
    const auto patched = [&](std::size_t at, std::string bytes) {
        std::string copy = good;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    std::string unterminated = good;
    const std::size_t namesAt = unterminated.find("NOME");
    std::fill(unterminated.begin() + std::ptrdiff_t(namesAt), unterminated.begin() + 0x800, 'A');
    struct Case {
        const char* name;
        std::string bytes;
        const char* expected;
    };
    const Case cases[] = {
        {"empty", "", "holds 0 bytes, too few for a table header"},
        {"truncated header", good.substr(0, 50), "holds 50 bytes, too few"},
        {"truncated block", good.substr(0, 0x900), "claims 1 blocks of 2048 bytes after a header of 2048 bytes, but "
                                                   "the file holds only 2304 bytes"},
        {"index file", patched(0x04, "\x01"), "not a table file (file type 1)"},
        {"header shorter than its version's", patched(0x02, std::string("\x60\x00", 2)), "a header of 96 bytes is too short"},
        {"no block size", patched(0x05, std::string(1, '\0')), "block size of 0 KiB"},
        {"header beyond the file", patched(0x02, "\xFF\xFF"), "the header claims 65535 bytes"},
        {"records beyond the blocks", patched(0x06, "\xE8\x03"), "counts 1000 records, but its 1 blocks hold at most 43"},
        {"blocks beyond the file", patched(0x0C, "\xF4\x01"), "claims 500 blocks of 2048 bytes"},
        {"record size against the fields", patched(0x00, "\xE7\x03"), "records of 999 bytes, but its fields add up to 47"},
        {"record larger than a block", patched(0x00, "\xFF\x7F"), "a record of 32767 bytes does not fit in a block"},
        {"too many fields", patched(0x21, std::string("\x00\x04", 2)), "1024 field descriptions do not fit in a header of 2048 bytes"},
        {"unknown field type", patched(0x78, "\x42"), "field 1 has a type the format does not know (type 0x42)"},
        {"alpha wider than 255", patched(0x78, std::string("\x01\x00", 2)), "field 1 (alpha) claims 0 bytes"},
        {"names past the header", unterminated, "the name of field 1 runs past the end of the header"},
        {"first block beyond", patched(0x0E, "\x07"), "first or last block (7, 1) lies beyond its 1 blocks"},
        {"chain back to itself", patched(0x800, "\x01"), "data block 1 is reached twice"},
        {"last record past the block", patched(0x804, "\xF0\x7F"), "data block 1 claims its last record at byte 32752"},
        {"negative last record", patched(0x804, std::string("\x00\x80", 2)), "claims its last record at byte -32768"},
        // pxlib takes a version past 7 for none, reads no second encryption
        // word and decrypts with what its memory held: found by fuzzing, it
        // followed a chain of decrypted blocks for ever
        {"version past 7, unencrypted as of 4.0", patched(0x25, std::string("\x00\xFF\x00\xFF", 4)).replace(0x39, 1, "\x0D"),
         "file version 13, which no version of Paradox writes"},
        {"version 15", patched(0x39, "\x0F"), "file version 15"},
        {"version before 3.0", patched(0x39, "\x02"), "file version 2"},
    };
    for (const Case& c : cases) {
        const QString path = write("Acadprod.DB", c.bytes);
        try {
            ParadoxTable table(path);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EngineError& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind(path.toStdString() + ": damaged Paradox table: ", 0), 0u) << c.name << ": " << message;
            EXPECT_NE(message.find(c.expected), std::string::npos) << c.name << ": " << message;
        }
    }
    // the library spins for ever on a table it takes for encrypted
    for (const std::string& key : {std::string("\x78\x56\x34\x12", 4), std::string("\x00\xFF\x0A\x00", 4)}) {
        const QString path = write("Acadprod.DB", patched(0x25, key));
        EXPECT_THROW(
            {
                try {
                    ParadoxTable table(path);
                } catch (const EngineError& error) {
                    EXPECT_NE(std::string(error.what()).find("Acadprod.DB: the table is protected by a password"),
                              std::string::npos)
                        << error.what();
                    throw;
                }
            },
            EngineError);
    }
}

// A crash of the old program, or a read while it writes, leaves a header
// whose counts lag behind the blocks: pxlib would read only as many records
// as the header counts and drop the rest without a word.
TEST_F(ParadoxTableTest, CountsThatDisagreeWithTheBlocksAreRefusedNamingBoth)
{
    std::vector<ParadoxRow> rows;
    for (int i = 0; i < 100; ++i)
        rows.push_back({"produto " + std::to_string(i), double(i), i, 1000 + i, 1, 739037, 1.0});
    const std::string good = paradoxTableBytes(kColumns, rows); // 43 records a block: 3 blocks
    const auto patched = [&](std::size_t at, std::string bytes) {
        std::string copy = good;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* expected;
    };
    const Case cases[] = {
        {"half the records", patched(0x06, std::string("\x32\x00", 2)), "counts 50 records, but its blocks hold 100"},
        {"no records", patched(0x06, std::string("\x00\x00", 2)), "counts 0 records, but its blocks hold 100"},
        {"one record more", patched(0x06, std::string("\x65\x00", 2)), "counts 101 records, but its blocks hold 100"},
        {"a block appended", good + std::string(testing::kParadoxBlockSize, '\0'), "the file holds 4 blocks, but the header counts 3"},
        {"an empty block in the chain", patched(0x1004, std::string("\xD1\xFF", 2)),
         "data block 2 is in the chain of blocks but holds no records"},
    };
    for (const Case& c : cases) {
        const QString path = write("Acadprod.DB", c.bytes);
        try {
            ParadoxTable table(path);
            ADD_FAILURE() << c.name << ": no error, " << table.recordCount() << " records";
        } catch (const EngineError& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind(path.toStdString() + ": damaged Paradox table: ", 0), 0u) << c.name << ": " << message;
            EXPECT_NE(message.find(c.expected), std::string::npos) << c.name << ": " << message;
            EXPECT_NE(message.find("old program may be writing it: try again"), std::string::npos) << c.name << ": " << message;
        }
    }
    EXPECT_EQ(ParadoxTable(write("Acadprod.DB", good)).recordCount(), 100);
}

TEST_F(ParadoxTableTest, LockFilesOfTheOldProgramAreLeftAsTheyAre)
{
    using namespace std::string_literals; // the lock files hold NUL bytes
    write("ACADPROD.DB", paradoxTableBytes(kColumns, kRows));
    const std::vector<std::pair<const char*, std::string>> locks = {
        {"PDOXUSRS.NET", "\x01\x00NET lock of the old program"s},
        {"PARADOX.LCK", "\x02\x00user CAIXA1"s},
        {"ACADPROD.LCK", "\x03\x00record lock"s},
    };
    for (const auto& [name, bytes] : locks)
        write(name, bytes);
    const QDir folder(dir.path());
    const QStringList before = folder.entryList(QDir::Files, QDir::Name);
    QDateTime modified = QFileInfo(dir.filePath("PDOXUSRS.NET")).lastModified();

    DatabaseAlias alias;
    alias.name = "LOJASYS";
    alias.driver = DatabaseDriver::Paradox;
    alias.database = dir.path();
    auto database = Database::open(alias, {"acadprod"});
    EXPECT_EQ(database->count("select * from acadprod", "Q"), 3);
    database.reset();

    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name), before);
    EXPECT_EQ(QFileInfo(dir.filePath("PDOXUSRS.NET")).lastModified(), modified);
    for (const auto& [name, bytes] : locks) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().toStdString(), bytes) << name;
    }
}

} // namespace
} // namespace relata
