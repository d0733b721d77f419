// The shop's old Paradox folder behind LOJASYS: the same shop as Paradox
// tables and as SQLite must give the same price list pages byte for byte,
// and a table that does not fit or is damaged stops start-up with the same
// kind of message as on the other engines.

#include "app/DemoShop.h"
#include "export/PriceListData.h"
#include "tests/support/InstalledLocale.h"
#include "tests/support/ParadoxFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace relata {
namespace {

using testing::ParadoxColumn;
using testing::paradoxTableBytes;

// The program's own exit status, or a negative number when there is none: -1 if the run was not
// started for want of the locale, -2 if the process ended by something other than a normal exit.
struct ExportRun {
    int exitCode = -1;
    std::string err;
};

// Each test works in a temporary folder of its own. The alias files name their database relative
// to that folder and the export gets no working directory, so the tests count on such names being
// resolved from where the alias file lies.
class ParadoxShopTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Puts the given lines under a [LOJASYS] header and returns the full path for exportWith. The
    // QFile closes when the function returns, so the text is on disk before the export reads it.
    QString writeAliases(const QString& name, const QString& section) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("[LOJASYS]\n" + section).toUtf8());
        return file.fileName();
    }

    ExportRun exportWith(const QString& aliases, const QString& output) const
    {
        // the tables read where their users are, never in a C that stands in for it
        if (!test::requireInstalledLocale("pt_BR.UTF-8"))
            return {-1, "the locale pt_BR.UTF-8 is missing"};
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child process learns of the alias file through this variable. The offscreen platform
        // lets Qt start without a display, and LC_ALL outranks LANG and the other LC_ settings
        // inherited from the test's environment.
        environment.insert("RELATA_ALIASES", aliases);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("LC_ALL", "pt_BR.UTF-8");
        process.setProcessEnvironment(environment);
        process.start(LISTAPRECOS_EXPORT, {"-q", output});
        // Up to two minutes, because the default wait of QProcess is 30 seconds.
        process.waitForFinished(120000);
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
                process.readAllStandardError().toStdString()};
    }

    // A file that cannot be opened gives empty bytes, not a failure, so a caller that compares two
    // files has to check the size as well.
    static QByteArray bytesOf(const QString& file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // The length is passed along because table bytes may contain zeros, which would end a plain C
    // string early.
    void writeTable(const QString& folder, const char* name, const std::string& bytes) const
    {
        QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), qint64(bytes.size()));
    }

    QTemporaryDir dir;
};

TEST_F(ParadoxShopTest, TheDemoShopAsParadoxTablesGivesTheSamePagesAsSqlite)
{
    DemoShop().write(path("loja.db"), DemoShopFormat::Sqlite, false);
    DemoShop().write(path("antiga"), DemoShopFormat::Paradox, false);
    EXPECT_TRUE(QFile::exists(path("antiga/Acadprod.DB")));

    const ExportRun sqlite = exportWith(writeAliases("sqlite.ini", "driver=sqlite\ndatabase=loja.db\n"), path("sqlite.rpf"));
    const ExportRun paradox = exportWith(writeAliases("paradox.ini", "driver=paradox\ndirectory=antiga\n"),
                                         path("paradox.rpf"));
    ASSERT_EQ(sqlite.exitCode, 0) << sqlite.err;
    ASSERT_EQ(paradox.exitCode, 0) << paradox.err;
    const QByteArray expected = bytesOf(path("sqlite.rpf"));
    // Without this, two missing outputs would both read as empty and compare equal.
    ASSERT_GT(expected.size(), 100000);
    // Compared inside EXPECT_TRUE so that a difference does not print both files in full.
    EXPECT_TRUE(bytesOf(path("paradox.rpf")) == expected) << "the page files differ";

    // a second run keeps the tables it finds
    EXPECT_THROW(DemoShop().write(path("antiga"), DemoShopFormat::Paradox, false), Exception);
}

TEST_F(ParadoxShopTest, TablesThatDoNotFitTheQueryGiveTheMessagesOfTheOtherEngines)
{
    const std::vector<ParadoxColumn> groups = {{0x04, 4, "CODIGO"}, {0x01, 30, "DESCRICAO"}};
    const std::vector<ParadoxColumn> parameters = {{0x01, 60, "RAZAO_SOCIAL"}};
    // The cases change these columns by position: 1 is NOME, 5 is PRECO_VEND and 7 is COD_FORN.
    // Inserting or reordering columns means adjusting those indexes.
    std::vector<ParadoxColumn> products = {
        {0x01, 20, "CODIGO"}, {0x01, 60, "NOME"},       {0x01, 15, "REFERENCIA"}, {0x01, 3, "UNIDADE"},
        {0x01, 20, "NCM"},    {0x06, 8, "PRECO_VEND"},  {0x04, 4, "GRUPO"},       {0x01, 20, "COD_FORN"},
        {0x01, 10, "ATIVO"},
    };
    struct Case {
        const char* name;
        std::function<void(std::vector<ParadoxColumn>&)> change;
        const char* expected;
    };
    const Case cases[] = {
        {"nome one character short", [](auto& c) { c[1].size = 59; },
         "QryConsulta: Size mismatch for field 'nome', expecting: 60 actual: 59"},
        {"price as text", [](auto& c) { c[5] = {0x01, 8, "PRECO_VEND"}; },
         "QryConsulta: Type mismatch for field 'preco_vend', expecting: Float actual: String (VARCHAR(8))"},
        {"no cod_forn column", [](auto& c) { c[7].name = "CODFORN"; }, "no such column: ap.cod_forn"},
    };
    // A new folder and a fresh copy of the columns for each case, so one case's change does not
    // leak into the next.
    for (const Case& c : cases) {
        QTemporaryDir folder;
        std::vector<ParadoxColumn> changed = products;
        c.change(changed);
        // No records are needed, since the columns alone must make open() fail. The product table
        // is ACADPROD.DB here and Acadprod.DB in the demo shop, so both spellings have to be
        // found.
        writeTable(folder.path(), "ACADPROD.DB", paradoxTableBytes(changed, {}));
        writeTable(folder.path(), "Acadgprd.db", paradoxTableBytes(groups, {}));
        writeTable(folder.path(), "PARAMETR.DB", paradoxTableBytes(parameters, {}));
        DatabaseAlias alias;
        alias.name = "LOJASYS";
        alias.driver = DatabaseDriver::Paradox;
        alias.database = folder.path();
        PriceListData data;
        try {
            data.open(alias);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << c.name << ": " << error.what();
        }
    }
}

TEST_F(ParadoxShopTest, ADamagedTableEndsTheExportWithStatusOneAndAMessageNamingTheFile)
{
    DemoShop().write(path("antiga"), DemoShopFormat::Paradox, false);
    QFile table(path("antiga/Acadprod.DB"));
    ASSERT_TRUE(table.open(QIODevice::ReadWrite));
    // Half the length keeps the start of the file, so the header still describes more data than
    // remains.
    ASSERT_TRUE(table.resize(table.size() / 2));
    table.close();

    const ExportRun run = exportWith(writeAliases("paradox.ini", "driver=paradox\ndirectory=antiga\n"), path("lista.pdf"));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // The program runs for a Brazilian user; the damage's detail is told as the file shows it.
    EXPECT_NE(run.err.find(path("antiga/Acadprod.DB").toStdString() + ": tabela Paradox danificada: the header claims"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Restaure o arquivo de uma cópia de segurança"), std::string::npos) << run.err;
    // A failed export must not leave a page file that could be taken for a finished list.
    EXPECT_FALSE(QFile::exists(path("lista.pdf")));
}

} // namespace
} // namespace relata
