// A shop whose product names, references, group names and company name hold
// characters XML 1.0 forbids (controls, NUL, U+FFFE, U+FFFF, a lone
// surrogate), read from SQLite, PostgreSQL and Paradox tables, as far as each
// can hold them: each output gets them as U+FFFD, '?' on the pages, and every
// file stays readable to the end (a spreadsheet reading a sheet that holds
// one raw drops that product and every one after it without a word).
//
// The PostgreSQL shop is a database of the test's own on the server of
// scripts/postgres.sh; without the server the PostgreSQL test is skipped,
// and under CI, which always starts it, it fails.

#include "export/PriceListData.h"
#include "export/PriceListProducts.h"
#include "app/PriceListReport.h"
#include "export/ProductTableFile.h"
#include "database/DatabaseAlias.h"
#include "pagemodel/GraphicObjects.h"
#include "pagemodel/GraphicStorage.h"
#include "tests/support/ParadoxFixture.h"
#include "tests/support/PriceListTestSupport.h"
#include "tests/support/WorkbookReadBack.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

namespace relata {
namespace {

using namespace testing;

// One forbidden character as each database holds it: in SQLite's and in
// PostgreSQL's SQL, and as a byte of a Paradox table in code page 850;
// nullptr and 0 where the database cannot hold it (PostgreSQL refuses NUL
// and surrogates in text, a Paradox text ends at a NUL and has one byte a
// character).
struct Forbidden {
    const char* name;
    const char* sqlite;
    const char* postgres;
    char paradox;
};

const Forbidden kForbidden[] = {
    {"NUL", "char(0)", nullptr, 0},
    {"U+0001", "char(1)", "chr(1)", '\x01'},
    {"U+0008", "char(8)", "chr(8)", '\x08'},
    {"U+001B", "char(27)", "chr(27)", '\x1B'},
    {"U+001F", "char(31)", "chr(31)", '\x1F'},
    {"U+FFFE", "char(65534)", "chr(65534)", 0},
    {"U+FFFF", "char(65535)", "chr(65535)", 0},
    {"lone surrogate", "cast(x'eda080' as text)", nullptr, 0},
};

const QString kReplacement(QChar::ReplacementCharacter);

// What each output must show for a shop of one group and one product per
// forbidden character, which stands in the group's name ("Grupo 1" and the
// character), the product's name ("Produto ", the character, " fim") and its
// reference ("R", the character, "1"), and all of them in the company name
// ("Loja", the characters, " Ltda").
struct HostileShop {
    struct Product {
        const char* character;
        QString code; // "01", ...
        QString group;
        QString description;
        QString reference;
    };
    std::vector<Product> products;
    QString company = "Loja Ltda";

    // The next product's number, its texts expected as each output shows them.
    int add(const char* character)
    {
        const int number = static_cast<int>(products.size()) + 1;
        products.push_back({character, QStringLiteral("%1").arg(number, 2, 10, QChar(u'0')),
                            QStringLiteral("Grupo %1").arg(number) + kReplacement, "Produto " + kReplacement + " fim",
                            "R" + kReplacement + QString::number(number)});
        company.insert(4, kReplacement);
        return number;
    }

    // The page text of a cleaned text: U+FFFD is '?' in Windows-1252.
    static std::string onPage(const QString& text) { return QString(text).replace(kReplacement, "?").toStdString(); }
};

// The SQL that writes the hostile shop into SQLite or PostgreSQL.
QStringList hostileShopSql(bool postgres, HostileShop& shop)
{
    QStringList statements = {kProductTable, kGroupTable, kParameterTable};
    QString company = "'Loja'";
    for (const Forbidden& f : kForbidden) {
        const char* sql = postgres ? f.postgres : f.sqlite;
        if (sql == nullptr)
            continue;
        const int number = shop.add(f.name);
        const QString c = QString::fromLatin1(sql);
        statements << QStringLiteral("insert into acadgprd values (%1, 'Grupo %1' || %2)").arg(number).arg(c)
                   << QStringLiteral("insert into acadprod values ('%1', 'Produto ' || %2 || ' fim', "
                                     "'R' || %2 || '%3', 'UN', '0000', %3, %3, '789%3', 'Ativo')")
                          .arg(shop.products.back().code, c)
                          .arg(number);
        company += " || " + c;
    }
    statements << "insert into parametr values (" + company + " || ' Ltda', '1')";
    return statements;
}

// The hostile shop as the three Paradox tables of the shop's old program.
void writeHostileParadoxShop(const QString& folder, HostileShop& shop)
{
    const std::vector<ParadoxColumn> products = {
        {0x01, 20, "CODIGO"}, {0x01, 60, "NOME"},      {0x01, 15, "REFERENCIA"}, {0x01, 3, "UNIDADE"},
        {0x01, 20, "NCM"},    {0x06, 8, "PRECO_VEND"}, {0x04, 4, "GRUPO"},       {0x01, 20, "COD_FORN"},
        {0x01, 10, "ATIVO"},
    };
    const std::vector<ParadoxColumn> groups = {{0x04, 4, "CODIGO"}, {0x01, 30, "DESCRICAO"}};
    const std::vector<ParadoxColumn> parameters = {{0x01, 60, "RAZAO_SOCIAL"}};
    std::vector<ParadoxRow> productRows;
    std::vector<ParadoxRow> groupRows;
    std::string company = "Loja";
    for (const Forbidden& f : kForbidden) {
        if (f.paradox == 0)
            continue;
        const int number = shop.add(f.name);
        const std::string c(1, f.paradox);
        const std::string n = std::to_string(number);
        groupRows.push_back({number, "Grupo " + n + c});
        productRows.push_back({shop.products.back().code.toStdString(), "Produto " + c + " fim", "R" + c + n,
                               std::string("UN"), std::string("0000"), double(number), number, "789" + n,
                               std::string("Ativo")});
        company += c;
    }
    const std::pair<const char*, std::string> tables[] = {
        {"Acadprod.DB", paradoxTableBytes(products, productRows)},
        {"ACADGPRD.DB", paradoxTableBytes(groups, groupRows)},
        {"Parametr.DB", paradoxTableBytes(parameters, {{company + " Ltda"}})},
    };
    for (const auto& [name, bytes] : tables) {
        QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name;
        ASSERT_EQ(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size())) << name;
    }
}

// Runs python3 on a script given as text; the output, or nullopt after a
// failure, which is reported with the script's error.
std::optional<QByteArray> runPython(const QStringList& arguments, const std::string& what)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        ADD_FAILURE() << what << ": " << python.readAllStandardError().toStdString()
                      << python.readAllStandardOutput().toStdString();
        return std::nullopt;
    }
    return python.readAllStandardOutput();
}

// Every XML part of the workbook parsed on its own: openpyxl reads only some.
constexpr const char* kXmlPartsCheck = R"(
import sys, zipfile, xml.dom.minidom
bad = []
with zipfile.ZipFile(sys.argv[1]) as book:
    for name in book.namelist():
        if name.endswith(".xml") or name.endswith(".rels"):
            try:
                xml.dom.minidom.parseString(book.read(name))
            except Exception as error:
                bad.append("%s: %s" % (name, error))
print("\n".join(bad))
sys.exit(1 if bad else 0)
)";

class ForbiddenCharactersTest : public PriceListFixture {
protected:
    const QDate date{2026, 12, 13};

    void writeProductTable(const DatabaseAlias& alias, const char* format, const QString& file)
    {
        PriceListData data(brazil);
        data.open(alias);
        const ProductTableHeading heading = PriceListProductHeading(data, LocaleLanguage::Portuguese, date);
        PriceListProducts products(data);
        WriteProductTableFile(file, ProductTableWriterFor(format), products, heading);
        EXPECT_EQ(products.rowsRead(), static_cast<long long>(shopTexts.products.size())) << format;
    }

    void checkWorkbook(const DatabaseAlias& alias)
    {
        const QString file = folder.filePath("produtos.xlsx");
        writeProductTable(alias, "xlsx", file);
        runPython({"-c", kXmlPartsCheck, file}, "a part of the workbook is not well-formed XML");
        const QJsonObject book = readWorkbookBack(file);
        EXPECT_EQ(book["company"].toString(), shopTexts.company);
        const QJsonArray sheets = book["sheets"].toArray();
        ASSERT_EQ(sheets.size(), 1);
        const QJsonArray rows = sheets[0].toObject()["rows"].toArray();
        ASSERT_EQ(rows.size(), static_cast<qsizetype>(shopTexts.products.size() + 1)) << "a product was lost";
        std::map<QString, QJsonArray> byCode;
        for (qsizetype r = 1; r < rows.size(); ++r) {
            const QJsonArray row = rows[r].toArray();
            byCode[row[1].toObject()["v"].toString()] = row;
        }
        for (const HostileShop::Product& p : shopTexts.products) {
            const QJsonArray row = byCode[p.code];
            ASSERT_EQ(row.size(), 7) << p.character << ": no row for its product";
            EXPECT_EQ(row[0].toObject()["v"].toString(), p.group) << p.character << ": group";
            EXPECT_EQ(row[2].toObject()["v"].toString(), p.description) << p.character << ": description";
            EXPECT_EQ(row[5].toObject()["v"].toString(), p.reference) << p.character << ": reference";
        }
    }

    void checkPhonePage(const DatabaseAlias& alias)
    {
        const QString file = folder.filePath("produtos.html");
        writeProductTable(alias, "phone", file);
        const std::optional<QByteArray> read =
            runPython({PHONE_PAGE_READ_SCRIPT, file}, "html5lib finds a parse error in the phone page");
        if (!read)
            return;
        const QJsonObject page = QJsonDocument::fromJson(*read).object();
        EXPECT_EQ(page["h1"].toString(), shopTexts.company);
        std::map<QString, std::pair<QString, QJsonArray>> byCode; // code: group, cells
        for (const QJsonValue& group : page["groups"].toArray()) {
            for (const QJsonValue& row : group.toObject()["rows"].toArray())
                byCode[row.toArray()[0].toString()] = {group.toObject()["name"].toString(), row.toArray()};
        }
        ASSERT_EQ(byCode.size(), shopTexts.products.size()) << "a product was lost";
        for (const HostileShop::Product& p : shopTexts.products) {
            const auto& [group, cells] = byCode[p.code];
            ASSERT_EQ(cells.size(), 6) << p.character << ": no row for its product";
            EXPECT_EQ(group, p.group) << p.character << ": group";
            EXPECT_EQ(cells[1].toString(), p.description) << p.character << ": description";
            EXPECT_EQ(cells[4].toString(), p.reference) << p.character << ": reference";
        }
    }

    void checkPages(const DatabaseAlias& alias)
    {
        PriceListData data(brazil);
        data.open(alias);
        RecordingProgress progress;
        const auto pages = BuildPriceList(data, progress, date);
        ASSERT_TRUE(pages);
        ASSERT_EQ(pages->PageCount(), 1);
        const auto page = pages->GetPage(0);
        std::vector<std::string> texts;
        for (int i = 0; i < page->ObjectCount(); ++i) {
            if (const auto* text = dynamic_cast<const TRLTextObject*>(&page->Objects(i))) {
                texts.push_back(text->Text);
                for (const char byte : text->Text)
                    EXPECT_GE(static_cast<unsigned char>(byte), 0x20) << "a control on the page: " << describePage(*page);
            }
        }
        auto onPage = [&](const QString& expected) {
            return std::find(texts.begin(), texts.end(), HostileShop::onPage(expected)) != texts.end();
        };
        EXPECT_TRUE(onPage(shopTexts.company)) << HostileShop::onPage(shopTexts.company) << "\n" << describePage(*page);
        for (const HostileShop::Product& p : shopTexts.products) {
            EXPECT_TRUE(onPage(p.group)) << p.character << ": group\n" << describePage(*page);
            EXPECT_TRUE(onPage(p.description)) << p.character << ": description\n" << describePage(*page);
            EXPECT_TRUE(onPage(p.reference)) << p.character << ": reference\n" << describePage(*page);
        }
    }

    void checkEveryOutput(const DatabaseAlias& alias)
    {
        {
            SCOPED_TRACE("product workbook");
            checkWorkbook(alias);
        }
        {
            SCOPED_TRACE("phone page");
            checkPhonePage(alias);
        }
        {
            SCOPED_TRACE("page of the list");
            checkPages(alias);
        }
    }

    HostileShop shopTexts;
};

TEST_F(ForbiddenCharactersTest, FromSqliteEveryOutputGetsTheReplacementCharacter)
{
    const QStringList statements = hostileShopSql(false, shopTexts);
    checkEveryOutput(shop(statements));
}

TEST_F(ForbiddenCharactersTest, FromParadoxTablesEveryOutputGetsTheReplacementCharacter)
{
    const QString tables = folder.filePath("antiga");
    ASSERT_TRUE(QDir().mkpath(tables));
    writeHostileParadoxShop(tables, shopTexts);
    DatabaseAlias alias;
    alias.name = "LOJASYS";
    alias.driver = DatabaseDriver::Paradox;
    alias.database = tables;
    checkEveryOutput(alias);
}

// A database of the test's own beside the demo shop, dropped at the end.
class PostgresScratchDatabase {
public:
    // Empty reason() when the database was made.
    explicit PostgresScratchDatabase(const DatabaseAlias& server)
        : alias_(server), serverDatabase_(server.database),
          connection_(QStringLiteral("scratch-%1").arg(QCoreApplication::applicationPid()))
    {
        alias_.database = QStringLiteral("relata_texts_%1").arg(QCoreApplication::applicationPid());
        QSqlDatabase admin = connect(server.database);
        if (!admin.isOpen())
            return;
        QSqlQuery query(admin);
        query.exec("drop database if exists " + alias_.database);
        if (!query.exec("create database " + alias_.database
                        + " template template0 encoding 'UTF8' lc_collate 'C' lc_ctype 'C'")) {
            reason_ = "cannot create a database on the PostgreSQL test server (" + query.lastError().text()
                      + "); scripts/postgres.sh lets its role create them";
            return;
        }
        created_ = true;
    }
    ~PostgresScratchDatabase()
    {
        if (created_) {
            QSqlDatabase admin = connect(serverDatabase_);
            QSqlQuery(admin).exec("drop database if exists " + alias_.database + " with (force)");
            admin.close();
        }
        QSqlDatabase::removeDatabase(connection_);
    }

    const QString& reason() const { return reason_; }
    const DatabaseAlias& alias() const { return alias_; }

    // Runs the statements in the scratch database; the first failure, or empty.
    QString run(const QStringList& statements)
    {
        QSqlDatabase db = connect(alias_.database);
        if (!db.isOpen())
            return reason_;
        QSqlQuery query(db);
        for (const QString& statement : statements) {
            if (!query.exec(statement))
                return statement + ": " + query.lastError().text();
        }
        return {};
    }

private:
    QSqlDatabase connect(const QString& database)
    {
        QSqlDatabase::removeDatabase(connection_);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection_);
        db.setHostName(alias_.host);
        if (alias_.port > 0)
            db.setPort(alias_.port);
        db.setUserName(alias_.user);
        db.setDatabaseName(database);
        db.setConnectOptions(QStringLiteral("connect_timeout=10;options='-c client_min_messages=warning'"));
        if (!db.open())
            reason_ = "the PostgreSQL test server does not answer: " + db.lastError().text();
        return db;
    }

    DatabaseAlias alias_;
    QString serverDatabase_; // where the scratch database is made and dropped from
    QString connection_;
    QString reason_;
    bool created_ = false;
};

TEST_F(ForbiddenCharactersTest, FromPostgresEveryOutputGetsTheReplacementCharacter)
{
    const QString aliases = qEnvironmentVariable("RELATA_TEST_POSTGRES_ALIASES");
    auto unavailable = [](const QString& reason) {
        if (qEnvironmentVariableIsSet("RELATA_CI"))
            ADD_FAILURE() << reason.toStdString();
        return reason.toStdString();
    };
    if (aliases.isEmpty())
        GTEST_SKIP() << unavailable("RELATA_TEST_POSTGRES_ALIASES is not set (scripts/postgres.sh sets up the server)");
    std::optional<PostgresScratchDatabase> scratch;
    scratch.emplace(AliasRegistry::fromFile(aliases).find("LOJASYS"));
    if (!scratch->reason().isEmpty())
        GTEST_SKIP() << unavailable(scratch->reason());

    ASSERT_EQ(scratch->run(hostileShopSql(true, shopTexts)), QString());
    checkEveryOutput(scratch->alias());
}

} // namespace
} // namespace relata
