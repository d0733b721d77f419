// The command line's price-list build: LOJASYS to a page file, and the texts
// and statuses of its failures.

#include "app/PriceListExport.h"
#include "pagemodel/GraphicStorage.h"
#include "tests/support/PriceListTestSupport.h"

#include <QFile>
#include <QTextStream>

namespace relata {
namespace {

using namespace testing;

TEST(PriceListOutputName, AddsTheExtensionOnlyWhenThereIsNone)
{
    struct Case {
        const char* output;
        const char* expected;
    };
    // A dot counts only in the last part of the path: in "/tmp/pasta.v2/lista" the one in the
    // folder name does not stop ".rpf" from being added. A name that has an extension is kept as
    // it stands, even ".pdf" or the upper-case ".RPF".
    const Case cases[] = {
        {"lista", "lista.rpf"},
        {"lista.rpf", "lista.rpf"},
        {"lista.pdf", "lista.pdf"},
        {"/tmp/pasta.v2/lista", "/tmp/pasta.v2/lista.rpf"},
        {"lista.RPF", "lista.RPF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PriceListOutputName(c.output), QString(c.expected)) << c.output;
}

class PriceListExportTest : public PriceListFixture {
protected:
    void SetUp() override
    {
        PriceListFixture::SetUp();
        // The environment belongs to the whole process, so the value found here is kept for
        // TearDown to write back.
        previousAliases = qgetenv("RELATA_ALIASES");
        aliases = folder.filePath("aliases.ini");
        qputenv("RELATA_ALIASES", aliases.toLocal8Bit());
    }
    void TearDown() override
    {
        qputenv("RELATA_ALIASES", previousAliases);
        PriceListFixture::TearDown();
    }

    // WriteOnly empties the file first, so each call replaces the aliases of the one before. The
    // file is closed when the function returns, which puts the full text on disk before run() is
    // called. A failed ASSERT leaves only this helper; the test goes on.
    void writeAliases(const QString& text)
    {
        QFile file(aliases);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    void pointLojasysAt(const DatabaseAlias& alias)
    {
        writeAliases("[LOJASYS]\ndriver=sqlite\ndatabase=" + alias.database + "\n");
    }

    // Both texts are cleared so that each call is judged by its own output; otherwise the quiet
    // run would still see the message of the run before it. The date is fixed to keep the result
    // independent of the day.
    int run(const QString& output, bool quiet = false)
    {
        outText.clear();
        errText.clear();
        QTextStream out(&outText);
        QTextStream err(&errText);
        return ExportPriceList(output, out, err, quiet, QDate(2026, 12, 13));
    }

    QString aliases;
    QByteArray previousAliases;
    QString outText;
    QString errText;
};

TEST_F(PriceListExportTest, WritesEveryPageToAPageFile)
{
    // The page test sets rows 15 units apart on a page 1123 high, so 100 rows need 1500 units and
    // cannot fit on one page.
    pointLojasysAt(shop({kProductTable, kGroupTable, kParameterTable, "insert into parametr values ('Loja', '1')",
                         "insert into acadgprd values (1, 'A')", insertProducts(100, 1)}));
    EXPECT_EQ(run(folder.filePath("lista")), ExportDone) << errText.toStdString();
    EXPECT_TRUE(errText.isEmpty()) << errText.toStdString();
    // Only the end is compared, so other output may come first. The name was given without an
    // extension, and the message must show the one that was added.
    EXPECT_TRUE(outText.endsWith(QString::fromUtf8("2 páginas gravadas em ") + folder.filePath("lista.rpf") + "\n")) << outText.toStdString();

    auto pages = TRLGraphicStorage::Create();
    pages->LoadFromFile(folder.filePath("lista.rpf"));
    EXPECT_EQ(pages->PageCount(), 2);
    EXPECT_EQ(pages->LastPageNumber(), 2);

    EXPECT_EQ(run(folder.filePath("quieta.rpf"), true), ExportDone);
    EXPECT_TRUE(outText.isEmpty()) << outText.toStdString();
}

TEST_F(PriceListExportTest, FailuresPrintTheErrorBoxTextAndStatus)
{
    // The parameters table lacks RAZAO_SOCIAL, the field RLDBText33 reads, so the database opens
    // and the failure comes from preparing the report.
    const DatabaseAlias noCompany =
        shop({kProductTable, kGroupTable, "create table parametr (NOME varchar(60))", insertProducts(2, 1)});
    const DatabaseAlias good = shop({kProductTable, kGroupTable, kParameterTable, insertProducts(2, 1)});
    struct Case {
        const char* name;
        QString aliasesText;
        QString output;
        int status;
        QString message;
    };
    // The messages are compared as beginnings: the two engine errors fix just the class name,
    // while the report error is given in full.
    const Case cases[] = {
        {"no LOJASYS alias", "[OUTRA]\ndriver=sqlite\ndatabase=/x.db\n", folder.filePath("a.rpf"), ExportFailed,
         "EDBEngineError: "},
        {"a missing database file", "[LOJASYS]\ndriver=sqlite\ndatabase=" + folder.filePath("nada.db") + "\n",
         folder.filePath("b.rpf"), ExportFailed, "EDBEngineError: "},
        {"a field the template names is missing",
         "[LOJASYS]\ndriver=sqlite\ndatabase=" + noCompany.database + "\n", folder.filePath("c.rpf"), ExportFailed,
         QString::fromUtf8("RLReport5: Erro durante a preparação do relatório\n"
                           "Não encontrado: RLDBText33.DataField \"RAZAO_SOCIAL\"\n")},
        {"an output folder that does not exist", "[LOJASYS]\ndriver=sqlite\ndatabase=" + good.database + "\n",
         folder.filePath("nao/existe.rpf"), ExportOutputFailed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeAliases(c.aliasesText);
        EXPECT_EQ(run(c.output), c.status);
        EXPECT_TRUE(errText.startsWith(c.message)) << errText.toStdString();
        EXPECT_TRUE(errText.endsWith('\n'));
        EXPECT_GT(errText.size(), c.message.size() - 1);
        // A run that fails must leave no file under the output name, not even a partial one.
        EXPECT_FALSE(QFile::exists(c.output));
    }
}

} // namespace
} // namespace relata
