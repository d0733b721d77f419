/*
 * Runs the database layer against small SQLite files made for each test, and against settings that
 * cannot work. An alias is built in memory and handed to Database::open(); on the open database a
 * Query, a Table or a bare cursor then walks forward through the records, converting values as
 * they are asked for. The tests fix the error texts and classes, the match between declared fields
 * and real columns, the reading of files in WAL mode, and the display of numbers and text under
 * different locales. A dataset has to be opened before it can move, and it refers to a database
 * that must outlive it.
 */
#include "database/Database.h"

#include "database/DatabaseError.h"
#include "database/Query.h"
#include "database/SqlCursor.h"
#include "database/Table.h"
#include "core/NumberFormat.h"
#include "tests/support/InstalledLocale.h"
#include "tests/support/SqliteFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace relata {
namespace {

using testing::writeSqliteDatabase;

// The alias name and the source file appear in the error texts that the tests look for; no
// /cfg/aliases.ini is written here. Tests for other drivers start from this alias and change the
// driver.
DatabaseAlias sqliteAlias(const QString& path)
{
    DatabaseAlias alias;
    alias.name = "LOJASYS";
    alias.driver = DatabaseDriver::Sqlite;
    alias.database = path;
    alias.sourceFile = "/cfg/aliases.ini";
    return alias;
}

// The caller chooses the exception class that counts as the expected one; anything that does not
// match it passes through and fails the test. className is filled only when an error was caught,
// so after a success it keeps its old value.
template <typename Error>
std::string errorOf(const std::function<void()>& action, std::string* className = nullptr)
{
    try {
        action();
    } catch (const Error& error) {
        if (className)
            *className = error.className();
        return error.what();
    }
    return "(no error)";
}

// GoogleTest builds a new fixture for each test, so no two tests share a folder. The folder is
// deleted with the fixture, after the test's own local variables are gone, so databases opened in
// a test are closed by then.
class DatabaseTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp() keeps the test body from running, so no test works with a folder
    // that was never created.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char* name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

TEST_F(DatabaseTest, MissingDatabaseFileIsReportedAndNotCreated)
{
    const QString missing = path("loja.db");
    const std::string message = errorOf<EngineError>([&] { Database::open(sqliteAlias(missing)); });
    EXPECT_NE(message.find("Database alias LOJASYS"), std::string::npos) << message;
    EXPECT_NE(message.find(missing.toStdString() + " does not exist"), std::string::npos) << message;
    EXPECT_NE(message.find("database= line of [LOJASYS] in /cfg/aliases.ini"), std::string::npos) << message;
    // SQLite by default creates a file that is missing when it opens it, so a mistyped path would
    // give an empty database instead of an error. This checks that no such file is left.
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(DatabaseTest, UnreadableDatabasesGiveClearMessages)
{
    QFile text(path("notes.db"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // SQLite does not look at a file's contents when it opens it, only when it first needs them.
    // Database::open() therefore has to touch the contents itself to report this file at once, and
    // not at the first query. The file is closed before that, so all bytes are on disk.
    text.write(QByteArray(4096, 'x'));
    text.close();
    struct Case {
        const char* name;
        QString database;
        const char* expected;
    };
    const Case cases[] = {
        {"a text file", path("notes.db"), "the database cannot be read"},
        {"a folder", dir.path(), "is not a file"},
    };
    for (const Case& c : cases) {
        const std::string message = errorOf<EngineError>([&] { Database::open(sqliteAlias(c.database)); });
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.name << ": " << message;
    }
}

// A setting of megabytes (a damaged aliases file) is quoted cut, in every
// place a message names it, so that the message stays a few lines long.
TEST_F(DatabaseTest, HugeSettingsAreQuotedCut)
{
    const QString huge = "/" + QString(500000, u'x');
    // The leading slash counts as one of the 80 characters kept, so 79 times "x" follow it, and
    // the total is 500001.
    const std::string cut = "/" + std::string(79, 'x') + "... (500001 characters)";
    // Each alias carries the huge text in a different setting: as file, as folder, as user and as
    // host. The server aliases keep a short database name, so the cut text can only come from the
    // setting under test.
    DatabaseAlias paradox = sqliteAlias(huge);
    paradox.driver = DatabaseDriver::Paradox;
    DatabaseAlias server = sqliteAlias("loja");
    server.driver = DatabaseDriver::Postgres;
    server.host = "127.0.0.1";
    server.port = 1; // nothing listens there
    server.user = huge;
    DatabaseAlias unknownHost = server;
    unknownHost.host = huge; // the server library's own message quotes it
    struct Case {
        const char* name;
        DatabaseAlias alias;
    };
    const Case cases[] = {
        {"SQLite file", sqliteAlias(huge)},
        {"Paradox folder", paradox},
        {"PostgreSQL user", server},
        {"PostgreSQL host", unknownHost},
    };
    for (const Case& c : cases) {
        const std::string message = errorOf<EngineError>([&] { Database::open(c.alias); });
        EXPECT_NE(message.find(cut), std::string::npos) << c.name << ": " << message.substr(0, 400);
        // The limit leaves room for the fixed wording and for a setting that is quoted more than
        // once, but not for an uncut one of 500001 characters.
        EXPECT_LT(message.size(), 1500u) << c.name << ": " << message;
    }
}

TEST_F(DatabaseTest, ServerThatRefusesTheConnection)
{
    DatabaseAlias alias;
    alias.name = "LOJASYS";
    alias.driver = DatabaseDriver::Postgres;
    alias.host = "127.0.0.1";
    alias.port = 1; // nothing listens on a privileged port nobody uses
    alias.database = "loja";
    alias.user = "caixa";
    alias.sourceFile = "/cfg/aliases.ini";
    std::string className;
    // The class name is asked for as well, since a refused connection has to arrive as the
    // engine's error and not as an exception of some other kind.
    const std::string message = errorOf<EngineError>([&] { Database::open(alias); }, &className);
    EXPECT_EQ(className, "EDBEngineError");
    EXPECT_NE(message.find("PostgreSQL database loja on 127.0.0.1:1 as caixa"), std::string::npos) << message;
    EXPECT_NE(message.find("cannot connect to the server"), std::string::npos) << message;
    EXPECT_NE(message.find("[LOJASYS] in /cfg/aliases.ini"), std::string::npos) << message;
}

TEST_F(DatabaseTest, OpensReadOnly)
{
    writeSqliteDatabase(path("loja.db"), {"create table t (a integer)"});
    auto database = Database::open(sqliteAlias(path("loja.db")));
    // Opening the database succeeds; it is the statement that fails, so the error starts with the
    // name of the query. The word "readonly" comes from SQLite's own text.
    Query insert(*database, "QryInsert", {"insert into t values (1)"});
    const std::string message = errorOf<EngineError>([&] { insert.open(); });
    EXPECT_NE(message.find("QryInsert: the database rejected the statement"), std::string::npos) << message;
    EXPECT_NE(message.find("readonly"), std::string::npos) << message;
}

// The shop's own program, writing its database in WAL mode, with a
// connection of its own for as long as this lives.
class WalWriter {
public:
    // Qt keeps its connections in a table by name, and adding one under a name already in use
    // replaces the older one. The counter gives each writer its own name: writer-1, writer-2 and
    // so on.
    explicit WalWriter(const QString& path) : name_(QStringLiteral("writer-%1").arg(++count_))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        db.open();
        run("pragma journal_mode=wal");
    }
    ~WalWriter()
    {
        // The handle from database() is a temporary that ends with this statement. Qt wants no
        // handle left when removeDatabase() runs, which is also why the class stores the name and
        // not the QSqlDatabase. Closing the last connection to a WAL database makes SQLite copy
        // the log into the main file and delete the -wal and -shm files.
        QSqlDatabase::database(name_).close();
        QSqlDatabase::removeDatabase(name_);
    }
    // A copy would carry the same connection name, and the first of the two to be destroyed would
    // close the connection of the other.
    WalWriter(const WalWriter&) = delete;
    WalWriter& operator=(const WalWriter&) = delete;

    // Query and handle are temporaries, so no statement stays open after the call to hold a lock
    // or stand in the way of a checkpoint. The result tells whether the statement was accepted.
    bool run(const QString& statement) { return QSqlQuery(QSqlDatabase::database(name_)).exec(statement); }

private:
    static inline int count_ = 0;
    QString name_;
};

// A database in WAL mode is read with nothing left beside it, whether the
// shop's program has it open (its own -wal and -shm files, which go when it
// closes) or not; what the writer committed is read.
TEST_F(DatabaseTest, AWalDatabaseIsReadWithNothingLeftBesideIt)
{
    struct Case {
        const char* name;
        bool writerOpen;
        int rows;
    };
    // The file starts with two rows. The open writer adds a third that is committed but still sits
    // in its -wal file, so a reader that looked only at the main file would count 2 instead of 3.
    const Case cases[] = {
        {"nobody has it open", false, 2},
        {"the shop's program has it open", true, 3},
    };
    int n = 0;
    for (const Case& c : cases) {
        QTemporaryDir shop;
        const QString file = shop.filePath(QStringLiteral("loja%1.db").arg(n++));
        writeSqliteDatabase(file, {"pragma journal_mode=wal", "create table t (a integer)", "insert into t values (1)",
                                   "insert into t values (2)"});
        // Lists all files in the folder, the database included, so the expected result is its name
        // alone. Each case has a folder of its own to keep other databases out of the list.
        const auto beside = [&] { return QDir(shop.path()).entryList(QDir::Files).join(u' ').toStdString(); };
        const std::string alone = QFileInfo(file).fileName().toStdString();
        ASSERT_EQ(beside(), alone) << c.name;
        {
            // The writer is declared outside the inner block so that it outlives the reader. Its
            // files are still there when the reader closes, which is why the check right after
            // that block runs only without a writer. The last check comes once the writer is gone
            // too.
            std::unique_ptr<WalWriter> writer;
            if (c.writerOpen) {
                writer = std::make_unique<WalWriter>(file);
                ASSERT_TRUE(writer->run("insert into t values (3)")) << c.name;
            }
            {
                // The cursor is declared after the database and so is destroyed first, before the
                // connection it reads from.
                auto database = Database::open(sqliteAlias(file));
                auto cursor = database->execute("select a from t", "QryTeste");
                int rows = 0;
                while (cursor->next())
                    ++rows;
                EXPECT_EQ(rows, c.rows) << c.name;
            }
            if (!c.writerOpen)
                EXPECT_EQ(beside(), alone) << c.name;
        }
        EXPECT_EQ(beside(), alone) << c.name;
    }
}

// Read while nobody had it open, the file is taken as it stands; a writer
// that opens it meanwhile and check-points into it makes the read refused
// rather than wrong.
TEST_F(DatabaseTest, AWalDatabaseCheckpointedWhileReadIsRefused)
{
    writeSqliteDatabase(path("loja.db"), {"pragma journal_mode=wal", "create table t (a integer)",
                                          "insert into t values (1)", "insert into t values (2)"});
    {
        // last written long ago, so that the writer's time tells, however soon it comes
        QFile file(path("loja.db"));
        // The inner block closes the file again before the database is opened, so the old time is
        // already in place when reading starts.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4)), QFileDevice::FileModificationTime));
    }
    auto database = Database::open(sqliteAlias(path("loja.db")));
    auto cursor = database->execute("select a from t", "QryTeste");
    // One row is read first, so the writer comes in the middle of a read and not before it.
    ASSERT_TRUE(cursor->next());
    {
        // The insert alone would go to the writer's -wal file and leave the main file as it was.
        // The checkpoint copies it into the main file, and that is the change the reader has to
        // notice.
        WalWriter writer(path("loja.db"));
        ASSERT_TRUE(writer.run("insert into t values (3)"));
        ASSERT_TRUE(writer.run("pragma wal_checkpoint(truncate)"));
    }
    // Which of the following calls to next() notices the change is left open. If the loop reached
    // the end without a throw, the message would be "(no error)" and the checks below would fail.
    const std::string message = errorOf<EngineError>([&] {
        while (cursor->next()) {
        }
    });
    EXPECT_NE(message.find("QryTeste: the database file " + path("loja.db").toStdString()
                           + " changed while it was read"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("Try again in a moment."), std::string::npos) << message;
}

TEST_F(DatabaseTest, TablesAreFoundWithoutRegardToCaseOrExtension)
{
    writeSqliteDatabase(path("loja.db"), {"create table PARAMETR (razao_social varchar(60))"});
    auto database = Database::open(sqliteAlias(path("loja.db")));
    // The extension is dropped and case is ignored, but the answer is the name as the table was
    // created: "Parametr.DB" gives PARAMETR. When nothing matches, the message shows both the name
    // asked for and the reduced form that was searched.
    EXPECT_EQ(database->tableName("Parametr.DB"), "PARAMETR");
    EXPECT_EQ(database->tableName("parametr"), "PARAMETR");
    const std::string message = errorOf<EngineError>([&] { database->tableName("Acadprod.DB"); });
    EXPECT_NE(message.find("the table \"Acadprod.DB\" (acadprod) does not exist"), std::string::npos) << message;
}

TEST_F(DatabaseTest, ColumnTypesAndWidthsFromTheDeclaration)
{
    struct Case {
        const char* declared;
        FieldType type;
        int width;
    };
    // Only text types carry a width; the digits of NUMERIC(12,2) are not kept. A width of 0 means
    // that none was declared, as with TEXT. The last case is a column without any type, which
    // SQLite allows.
    const Case cases[] = {
        {"VARCHAR(60)", FieldType::String, 60},   {"char(3)", FieldType::String, 3},
        {"NVARCHAR( 20 )", FieldType::String, 20}, {"TEXT", FieldType::String, 0},
        {"DOUBLE PRECISION", FieldType::Float, 0}, {"REAL", FieldType::Float, 0},
        {"NUMERIC(12,2)", FieldType::Float, 0},    {"DECIMAL(10,2)", FieldType::Float, 0},
        {"INTEGER", FieldType::Integer, 0},        {"BIGINT", FieldType::Integer, 0},
        {"DATE", FieldType::Date, 0},              {"TIMESTAMP", FieldType::Date, 0},
        {"BLOB", FieldType::Other, 0},             {"", FieldType::Other, 0},
    };
    // Builds one table with a column per case, named by position: "create table t (c0 VARCHAR(60),
    // c1 char(3), ...". The columns come back in that order, so the index of a column is also the
    // index of its case.
    QString create = "create table t (";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        create += QStringLiteral("%1c%2 %3").arg(i ? ", " : "").arg(i).arg(cases[i].declared);
    writeSqliteDatabase(path("types.db"), {create + ")"});
    auto database = Database::open(sqliteAlias(path("types.db")));
    const std::vector<ColumnInfo> columns = database->columns("T.DB");
    // This has to stop the test on a mismatch, because the loop below uses the column index to
    // reach into the cases.
    ASSERT_EQ(columns.size(), std::size(cases));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(columns[i].type, cases[i].type) << cases[i].declared;
        EXPECT_EQ(columns[i].width, cases[i].width) << cases[i].declared;
    }
}

// The tests use the position in this list as the field number: 0 for codigo, 1 for nome, 2 for
// preco. The widths 20 and 60 must equal those of the columns exactly. The format of preco turns
// 1234.5 into "1.234,50" under Brazilian settings.
const std::vector<FieldDef> kProductFields = {
    {"codigo", FieldType::String, 20, "Prod.DB", "CODIGO"},
    {"nome", FieldType::String, 60, "Prod.DB", "NOME"},
    {"preco", FieldType::Float, 0, "Prod.DB", "PRECO", "###,##0.00"},
};

TEST_F(DatabaseTest, PersistentFieldsMustFitTheirColumns)
{
    struct Case {
        const char* name;
        const char* create;
        const char* select;
        const char* expected; // empty: opens
    };
    // Each failing case departs from the matching one in a single point, and the whole message is
    // compared. A column one character too long is refused just like one too short. The type in
    // brackets is the one SQLite reports, so a column created as "integer" is shown as INTEGER
    // while "varchar(10)" stays as written.
    const Case cases[] = {
        {"matching", "create table prod (codigo varchar(20), nome varchar(60), preco double precision)",
         "select codigo, nome, preco from prod", ""},
        {"names differ only in case", "create table PROD (CODIGO varchar(20), NOME varchar(60), PRECO real)",
         "select CODIGO, NOME, PRECO from PROD", ""},
        {"missing result column", "create table prod (codigo varchar(20), nome varchar(60), preco double precision)",
         "select codigo, preco from prod", "QryTeste: Field 'nome' not found"},
        {"width one short", "create table prod (codigo varchar(20), nome varchar(59), preco double precision)",
         "select codigo, nome, preco from prod", "QryTeste: Size mismatch for field 'nome', expecting: 60 actual: 59"},
        {"width one long", "create table prod (codigo varchar(21), nome varchar(60), preco double precision)",
         "select codigo, nome, preco from prod",
         "QryTeste: Size mismatch for field 'codigo', expecting: 20 actual: 21"},
        {"no declared width", "create table prod (codigo varchar(20), nome text, preco double precision)",
         "select codigo, nome, preco from prod",
         "QryTeste: Size mismatch for field 'nome', expecting: 60 actual: no declared width (TEXT)"},
        {"text where a number belongs", "create table prod (codigo varchar(20), nome varchar(60), preco varchar(10))",
         "select codigo, nome, preco from prod",
         "QryTeste: Type mismatch for field 'preco', expecting: Float actual: String (varchar(10))"},
        {"number where text belongs", "create table prod (codigo integer, nome varchar(60), preco double precision)",
         "select codigo, nome, preco from prod",
         "QryTeste: Type mismatch for field 'codigo', expecting: String actual: Integer (INTEGER)"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case creates a table called prod, so each needs its own file.
        const QString file = dir.filePath(QStringLiteral("case%1.db").arg(n++));
        writeSqliteDatabase(file, {c.create});
        auto database = Database::open(sqliteAlias(file));
        // Creating the query checks nothing yet; the fields are compared with the result columns
        // in open(), which is why only that call is wrapped below.
        Query query(*database, "QryTeste", {c.select}, kProductFields);
        std::string className;
        const std::string message = errorOf<DatabaseError>([&] { query.open(); }, &className);
        if (std::string(c.expected).empty()) {
            EXPECT_EQ(message, "(no error)") << c.name;
            EXPECT_TRUE(query.active()) << c.name;
        } else {
            EXPECT_EQ(message, c.expected) << c.name;
            EXPECT_EQ(className, "EDatabaseError") << c.name;
            // A refused open must leave the query closed, not half open with fields that do not
            // fit.
            EXPECT_FALSE(query.active()) << c.name;
        }
    }
}

TEST_F(DatabaseTest, WalksForwardConvertingValuesAsRead)
{
    // The column of preco would turn a text that looks like a number into one, but "n/d" cannot be
    // converted, so SQLite stores it as text even there. The all-null record checks each field
    // type for null at once.
    writeSqliteDatabase(path("loja.db"),
                        {"create table prod (codigo varchar(20), nome varchar(60), preco double precision)",
                         "insert into prod values ('1', 'Pão de Açúcar', 1234.5)",
                         "insert into prod values ('2', 'Chá Ωmega 😀', -0.5)",
                         "insert into prod values (null, null, null)",
                         "insert into prod values ('4', 'Cinco', 'n/d')"});
    auto database = Database::open(sqliteAlias(path("loja.db")));
    Query query(*database, "QryTeste", {"select codigo, nome, preco from prod", "order by codigo"}, kProductFields);
    query.open();
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    ASSERT_EQ(query.fieldCount(), 3);
    EXPECT_EQ(query.fieldIndex(u"NOME"), 1);
    EXPECT_EQ(query.fieldIndex(u"ativo"), -1);
    // Counting must not move the query: the walk below still has to begin at the first record.
    EXPECT_EQ(query.recordCount(), 4);

    struct Row {
        std::string codigo, nome, preco;
    };
    // The texts are expected in Windows-1252, one byte per character. Omega and the emoji have no
    // place in it and become one "?" each. The literal is split before "car" because a hex escape
    // takes in all hex digits that follow, and "c" and "a" are hex digits.
    const Row expected[] = {
        {"", "", ""}, // nulls first, as local SQL sorts them
        {"1", "P\xE3o de A\xE7\xFA" "car", "1.234,50"},
        {"2", "Ch\xE1 ?mega ?", "-0,50"},
        {"4", "Cinco", "n/d"}, // a stored text that is no number is shown as it is
    };
    // The second pass must give the same rows as the first, which shows that first() really starts
    // over from the top after the end was reached.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<Row> rows;
        for (; !query.eof(); query.next())
            rows.push_back({query.displayText(0, brazil), query.displayText(1, brazil), query.displayText(2, brazil)});
        ASSERT_EQ(rows.size(), std::size(expected)) << "pass " << pass;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].codigo, expected[i].codigo) << "row " << i;
            EXPECT_EQ(rows[i].nome, expected[i].nome) << "row " << i;
            EXPECT_EQ(rows[i].preco, expected[i].preco) << "row " << i;
        }
        EXPECT_TRUE(query.isNull(0)); // past the end every field is null
        query.first(); // runs the statement again: the cursor only goes forward
    }
    // first() was called at the end of the second pass, so the query stands on the all-null record
    // again. After next() it is on record '1', where the raw value is a double and asString()
    // writes it with a point and without the display format.
    EXPECT_TRUE(query.isNull(1));
    query.next();
    EXPECT_EQ(std::get<double>(query.value(2)), 1234.5);
    EXPECT_EQ(query.asString(2), "1234.5");
}

// SQLite reads and converts numbers without the C library's locale: a price
// stored as text with a point, and one SQLite computes, give the same values
// under pt_BR and fr_FR (decimal comma) as under C.
TEST_F(DatabaseTest, NumbersAreReadAlikeInEveryLocale)
{
    writeSqliteDatabase(path("loja.db"),
                        {"create table prod (codigo varchar(20), nome varchar(60), preco double precision)",
                         "insert into prod values ('1', 'Arroz', 16.61)",
                         "insert into prod values ('2', 'Sal', '0.62')",
                         "insert into prod values ('3', 'Feijao', '7,5')"});
    // Opens the database anew on each call, so that opening, reading and converting all happen
    // under the locale in force at that moment.
    const auto read = [&] {
        auto database = Database::open(sqliteAlias(path("loja.db")));
        // The arithmetic makes SQLite compute the value instead of handing over what it stored.
        // Doubling and halving leave these prices unchanged: 16.61 comes back as 16.61.
        Query query(*database, "QryTeste", {"select codigo, nome, preco * 2 / 2 as preco from prod", "order by codigo"},
                    kProductFields);
        query.open();
        std::vector<std::string> seen;
        for (; !query.eof(); query.next())
            seen.push_back(query.asString(2));
        return seen;
    };
    std::vector<std::string> inC;
    {
        const test::InstalledLocale c("C");
        ASSERT_TRUE(c.installed());
        inC = read();
    }
    // "7,5" is no number to SQLite: its arithmetic takes the leading 7
    ASSERT_EQ(inC, (std::vector<std::string>{"16.61", "0.62", "7"}));
    for (const char* locale : {"pt_BR.UTF-8", "fr_FR.UTF-8"}) {
        const test::InstalledLocale user(locale);
        // A machine without these locales fails here instead of passing a test that compared
        // nothing.
        ASSERT_TRUE(user.installed());
        EXPECT_EQ(read(), inC) << locale;
    }
}

// A field is read from the cursor when first asked for: one skipped on some
// records, or asked for again, still gives its own record's value, never one
// left from an earlier record.
TEST_F(DatabaseTest, FieldsSkippedOnSomeRecordsGiveTheirOwnRecordsValues)
{
    writeSqliteDatabase(path("loja.db"),
                        {"create table prod (codigo varchar(20), nome varchar(60), preco double precision)",
                         "insert into prod values ('1', 'Um', 1.5)", "insert into prod values ('2', null, null)",
                         "insert into prod values ('3', 'Tres', 3)", "insert into prod values ('4', 'Quatro', 4.25)"});
    auto database = Database::open(sqliteAlias(path("loja.db")));
    Query query(*database, "QryTeste", {"select codigo, nome, preco from prod", "order by codigo"}, kProductFields);
    query.open();
    // One request for a field and the text it must give; a null is expected as an empty text.
    struct Read {
        int field;
        std::string text; // asString
    };
    // by record: the fields asked for, in the order asked
    const std::vector<std::vector<Read>> reads = {
        {{1, "Um"}},
        {{2, ""}, {0, "2"}, {2, ""}},
        {{0, "3"}},
        {{2, "4.25"}, {1, "Quatro"}, {1, "Quatro"}},
    };
    // Query and list advance together, one entry per record. On record 4, nome is read for the
    // first time since record 1, so a kept value would show as "Um" instead of "Quatro". Record 2
    // asks for a null twice, which must stay empty both times.
    for (std::size_t record = 0; record < reads.size(); ++record, query.next()) {
        ASSERT_FALSE(query.eof()) << "record " << record;
        for (const Read& read : reads[record])
            EXPECT_EQ(query.asString(read.field), read.text) << "record " << record << ", field " << read.field;
    }
    // The list has as many entries as the table has rows, so the query must be at its end now,
    // with nothing left over from the last record.
    EXPECT_TRUE(query.eof());
    EXPECT_TRUE(query.isNull(0) && query.isNull(1) && query.isNull(2));
}

// A price's display text is looked up before it is formatted again: every
// text is the format's own, for values met again, for zero of either sign,
// and after more distinct values than the look-up keeps.
TEST_F(DatabaseTest, PricesShowTheirFormatsTextHoweverOftenTheyRepeat)
{
    // The remainder of i by 5 chooses the kind of price: 0 gives one of at most 97 small amounts
    // that keep coming back, 1 and 2 give the zeros, and 3 and 4 give values that differ from row
    // to row. For i = 5 the price is 0.05, for i = 3 it is 3 * 1.005 - 7 = -3.985.
    writeSqliteDatabase(path("loja.db"),
                        {"create table prod (codigo varchar(20), nome varchar(60), preco double precision)",
                         "insert into prod with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000) "
                         "select i, 'p', case i % 5 when 0 then (i % 97) * 0.01 when 1 then -0.0 when 2 then 0.0 "
                         "else i * 1.005 - 7 end from n"});
    auto database = Database::open(sqliteAlias(path("loja.db")));
    Query query(*database, "QryTeste", {"select codigo, nome, preco from prod"}, kProductFields);
    query.open();
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    // Must be the same format as that of preco in kProductFields, since it is the reference for
    // the texts shown. It formats each price afresh.
    const NumberFormat format(u"###,##0.00", brazil);
    int rows = 0;
    for (; !query.eof(); query.next(), ++rows) {
        // std::get throws if the value is not held as a double, so this also checks that a price
        // of zero does not arrive as an integer.
        const double price = std::get<double>(query.value(2));
        ASSERT_EQ(query.displayText(2, brazil), format.formatCp1252(price)) << "row " << rows << ": " << price;
    }
    // Without the count, a walk that ended early would pass unnoticed.
    EXPECT_EQ(rows, 100000);
}

TEST_F(DatabaseTest, EmptyResultIsAtEofAtOnce)
{
    writeSqliteDatabase(path("loja.db"), {"create table prod (codigo varchar(20), nome varchar(60), preco real)"});
    auto database = Database::open(sqliteAlias(path("loja.db")));
    Query query(*database, "QryTeste", {"select codigo, nome, preco from prod"}, kProductFields);
    query.open();
    EXPECT_TRUE(query.eof());
    EXPECT_EQ(query.recordCount(), 0);
    // Asking for a text when there is no record gives an empty one and no error, and next() at the
    // end simply stays there.
    EXPECT_EQ(query.displayText(1, QLocale::c()), "");
    query.next();
    EXPECT_TRUE(query.eof());
}

TEST_F(DatabaseTest, TableFieldsAreWhatTheTableDefines)
{
    writeSqliteDatabase(path("loja.db"),
                        {"create table Parametr (RAZAO_SOCIAL varchar(60), ABERTURA date, FILIAIS integer)",
                         "insert into Parametr values ('Mercearia São João Ltda.', '2019-04-01', 3)",
                         "insert into Parametr values ('segunda linha', null, null)"});
    auto database = Database::open(sqliteAlias(path("loja.db")));
    // No field list is passed, unlike with the queries above, so names, types and widths have to
    // come from the table's own declaration.
    Table table(*database, "Table1", "Parametr.DB");
    table.open();
    ASSERT_EQ(table.fieldCount(), 3);
    const int razao = table.fieldIndex(u"razao_social");
    // Stops the test if the field was not found, because the index is used to fetch the field in
    // the next line.
    ASSERT_EQ(razao, 0);
    EXPECT_EQ(table.field(razao).size, 60);
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    EXPECT_EQ(table.displayText(razao, brazil), "Mercearia S\xE3o Jo\xE3o Ltda.");
    // The date is stored as the text 2019-04-01 and shown day first, as Brazilian settings ask.
    // The field has no format of its own.
    EXPECT_EQ(table.displayText(1, brazil), "01/04/2019");
    EXPECT_EQ(table.displayText(2, brazil), "3");
    EXPECT_EQ(table.recordCount(), 2);
    EXPECT_EQ(table.fieldIndex(u"CNPJ"), -1);

    // Creating a Table for a name that does not exist is allowed; the lookup happens in open(),
    // and after the throw the table stays closed.
    Table missing(*database, "Table2", "Acadprod.DB");
    EXPECT_THROW(missing.open(), EngineError);
    EXPECT_FALSE(missing.active());
}

TEST_F(DatabaseTest, ClosedDatasetRefusesToMove)
{
    writeSqliteDatabase(path("loja.db"), {"create table t (a integer)"});
    auto database = Database::open(sqliteAlias(path("loja.db")));
    // The table exists but open() is never called, so next() has to refuse by itself. The error is
    // a DatabaseError that begins with the name of the dataset, because the mistake lies in the
    // calling code and not in the database.
    Table table(*database, "Table1", "t");
    const std::string message = errorOf<DatabaseError>([&] { table.next(); });
    EXPECT_EQ(message, "Table1: Cannot perform this operation on a closed dataset");
}

} // namespace
} // namespace relata
