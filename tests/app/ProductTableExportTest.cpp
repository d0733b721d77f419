// listaprecos-export writing the product table (-f xlsx or an .xlsx name),
// run as a process on a demo shop and read back by openpyxl.

#include "app/DemoShop.h"
#include "app/ExportOptions.h"
#include "app/ExportTool.h"

#include "tests/support/ProductRowsFromSqlite.h"
#include "tests/support/WorkbookReadBack.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace relata {
namespace {

using testing::productRowsFromSqlite;
using testing::readWorkbookBack;

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class ProductTableExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkdir("tmp"));
        ASSERT_TRUE(QDir(folder.path()).mkdir("runtime"));
        QFile::setPermissions(path("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        DemoShop().write(path("loja.db"), DemoShopFormat::Sqlite, true);
        QFile aliases(path("aliases.ini"));
        ASSERT_TRUE(aliases.open(QIODevice::WriteOnly));
        aliases.write("[LOJASYS]\ndriver=sqlite\ndatabase=" + path("loja.db").toUtf8() + "\n");
    }

    QString path(const QString& name) const { return folder.filePath(name); }
    QString tempFolder() const { return folder.filePath("tmp"); }

    ToolRun run(const QStringList& arguments, const QString& locale = "pt_BR.UTF-8",
                const std::function<void()>& inChild = {}) const
    {
        QProcess process;
        if (inChild)
            process.setChildProcessModifier(inChild);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("TMPDIR", tempFolder());
        environment.insert("RELATA_ALIASES", path("aliases.ini"));
        environment.insert("LC_ALL", locale);
        environment.insert("XDG_RUNTIME_DIR", path("runtime")); // Qt's, else made in TMPDIR
        for (const QString& name : extraEnvironment.keys())
            environment.insert(name, extraEnvironment.value(name));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(LISTAPRECOS_EXPORT), arguments);
        ToolRun result;
        if (!process.waitForFinished(120000))
            return result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    QStringList entries() const
    {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                             QDir::Name);
    }

    static QByteArray contents(const QString& name)
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir folder;
    QProcessEnvironment extraEnvironment;
};

QJsonObject cell(const QJsonObject& sheet, int row, int column)
{
    return sheet["rows"].toArray()[row].toArray()[column].toObject();
}

// Every product of the database, cell by cell, as the shop's accountant
// opens it: texts stay text with their leading zeros, prices are numbers.
TEST_F(ProductTableExportTest, TheDemoShopsWorkbookHoldsEveryProductOfTheDatabase)
{
    const ToolRun result = run({path("lista.xlsx")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const std::vector<ProductRow> expected = productRowsFromSqlite(path("loja.db"));
    const long long missing = std::count_if(expected.begin(), expected.end(), [](const ProductRow& r) { return !r.price; });
    ASSERT_GT(missing, 0) << "the demo shop has products without a price";
    EXPECT_EQ(result.out, QStringLiteral("Wrote %1 products to %2\n").arg(expected.size()).arg(path("lista.xlsx")));
    EXPECT_EQ(result.err, QStringLiteral("listaprecos-export: warning: %1 of %2 products have no price (empty, not a "
                                         "number or infinite in the database); their price cells are empty.\n")
                              .arg(missing)
                              .arg(expected.size()));

    const QJsonObject book = readWorkbookBack(path("lista.xlsx"));
    EXPECT_EQ(book["title"].toString(), QStringLiteral("Lista de Preços"));
    EXPECT_EQ(book["company"].toString(), QStringLiteral("Mercearia São José Ltda."));
    EXPECT_FALSE(book["created"].toString().isEmpty());
    const QJsonArray sheets = book["sheets"].toArray();
    ASSERT_EQ(sheets.size(), 1);
    const QJsonObject sheet = sheets[0].toObject();
    EXPECT_EQ(sheet["name"].toString(), QStringLiteral("Tabela de produtos"));
    EXPECT_EQ(sheet["freeze"].toString(), QStringLiteral("A2"));
    EXPECT_EQ(sheet["filter"].toString(), QStringLiteral("A1:G%1").arg(expected.size() + 1));
    const QJsonArray rows = sheet["rows"].toArray();
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(expected.size() + 1));
    const QStringList header = {"Grupo", "Codigo", "Descrição", "Cód. Barras", "Unid.", "Referência", "Preço Venda"};
    for (int column = 0; column < 7; ++column)
        EXPECT_EQ(cell(sheet, 0, column)["v"].toString(), header[column]);

    int leadingZeros = 0;
    for (int r = 0; r < static_cast<int>(expected.size()); ++r) {
        const ProductRow& row = expected[static_cast<std::size_t>(r)];
        const QString texts[] = {row.group, row.code, row.description, row.barcode, row.unit, row.reference};
        for (int column = 0; column < 6; ++column) {
            const QJsonObject c = cell(sheet, r + 1, column);
            if (texts[column].isEmpty()) {
                ASSERT_TRUE(c["v"].isNull()) << "row " << r + 2 << " column " << column;
                continue;
            }
            ASSERT_EQ(c["t"].toString(), QStringLiteral("s")) << "row " << r + 2 << " column " << column;
            ASSERT_EQ(c["v"].toString(), texts[column]) << "row " << r + 2 << " column " << column;
        }
        leadingZeros += row.code.startsWith(u'0');
        const QJsonObject price = cell(sheet, r + 1, 6);
        if (row.price) {
            ASSERT_EQ(price["t"].toString(), QStringLiteral("n")) << "row " << r + 2;
            ASSERT_DOUBLE_EQ(price["v"].toDouble(), *row.price) << "row " << r + 2;
            ASSERT_EQ(price["f"].toString(), QStringLiteral("#,##0.00")) << "row " << r + 2;
        } else {
            ASSERT_TRUE(price["v"].isNull()) << "row " << r + 2;
        }
    }
    EXPECT_GT(leadingZeros, 0);
}

// The sheet is named in the user's language; the list's captions stay as the list writes them.
TEST_F(ProductTableExportTest, TheSheetIsNamedInTheUsersLanguage)
{
    struct Case {
        const char* locale;
        const char* sheet;
    };
    const Case cases[] = {
        {"es_ES.UTF-8", "Tabla de productos"},
        {"fr_FR.UTF-8", "Tableau des produits"},
        {"C.UTF-8", "Product table"},
    };
    for (const Case& c : cases) {
        const ToolRun result = run({"-q", "-f", "xlsx", path("tabela")}, c.locale);
        ASSERT_EQ(result.exitCode, 0) << c.locale << ": " << result.err.toStdString();
        const QJsonObject sheet = readWorkbookBack(path("tabela"))["sheets"].toArray()[0].toObject();
        EXPECT_EQ(sheet["name"].toString(), QString::fromUtf8(c.sheet)) << c.locale;
        EXPECT_EQ(cell(sheet, 0, 2)["v"].toString(), QStringLiteral("Descrição")) << c.locale;
    }
}

// A CSV line as LibreOffice writes it: fields split at commas, a quoted field
// with its quotes doubled; quoted tells which fields were quoted (text cells).
QStringList csvFields(const QString& line, QList<bool>& quoted)
{
    QStringList fields;
    quoted.clear();
    QString field;
    bool inQuotes = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (inQuotes && c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
            field += c;
            ++i;
        } else if (c == u'"') {
            inQuotes = !inQuotes;
            wasQuoted = true;
        } else if (c == u',' && !inQuotes) {
            fields << field;
            quoted << wasQuoted;
            field.clear();
            wasQuoted = false;
        } else {
            field += c;
        }
    }
    fields << field;
    quoted << wasQuoted;
    return fields;
}

// Headless LibreOffice (Debian's libreoffice-calc-nogui) converts the demo
// shop's workbook to CSV without a word about the file, and its cells are the
// database's: codes and references stay text with their leading zeros, prices
// are the numbers. Its own profile in the test's folder, a time limit, and one
// more try for a start-up that failed.
TEST_F(ProductTableExportTest, LibreOfficeReadsTheDemoShopsWorkbookAsTheDatabaseHoldsIt)
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    ASSERT_FALSE(soffice.isEmpty()) << "LibreOffice is not installed: run scripts/setup.sh (Debian's "
                                       "libreoffice-calc-nogui package)";
    ASSERT_EQ(run({path("lista.xlsx")}).exitCode, 0);
    // text cells quoted, numbers as they are (not as shown), UTF-8
    const QStringList arguments = {
        "-env:UserInstallation=" + QUrl::fromLocalFile(path("libreoffice")).toString(QUrl::FullyEncoded),
        "--headless", "--norestore", "--nologo", "--convert-to",
        "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,true,false", "--outdir", path("csv"), path("lista.xlsx")};
    QString said;
    for (int attempt = 1; attempt <= 2 && !QFile::exists(path("csv/lista.csv")); ++attempt) {
        QProcess office;
        office.setProcessChannelMode(QProcess::MergedChannels);
        office.start(soffice, arguments);
        const bool ended = office.waitForFinished(120000);
        if (!ended)
            office.kill();
        office.waitForFinished();
        said = QString::fromUtf8(office.readAll());
    }
    ASSERT_TRUE(QFile::exists(path("csv/lista.csv"))) << "LibreOffice wrote no CSV: " << said.toStdString();
    for (const QString& line : said.split(u'\n', Qt::SkipEmptyParts)) {
        // Without Java (not installed with it) LibreOffice says so at every start; nothing about the file.
        if (!line.startsWith("convert ") && !line.contains("javaldx"))
            ADD_FAILURE() << "LibreOffice said: " << line.toStdString();
    }

    const QStringList lines = QString::fromUtf8(contents(path("csv/lista.csv"))).split(u'\n', Qt::SkipEmptyParts);
    const std::vector<ProductRow> expected = productRowsFromSqlite(path("loja.db"));
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(expected.size() + 1));
    QList<bool> quoted;
    EXPECT_EQ(csvFields(lines[0], quoted), (QStringList{"Grupo", "Codigo", "Descrição", "Cód. Barras", "Unid.",
                                                       "Referência", "Preço Venda"}));
    int leadingZeros = 0;
    for (std::size_t r = 0; r < expected.size(); ++r) {
        const ProductRow& row = expected[r];
        const QStringList fields = csvFields(lines[static_cast<qsizetype>(r) + 1], quoted);
        ASSERT_EQ(fields.size(), 7) << "row " << r + 2;
        const QString texts[] = {row.group, row.code, row.description, row.barcode, row.unit, row.reference};
        for (int column = 0; column < 6; ++column) {
            ASSERT_EQ(fields[column], texts[column]) << "row " << r + 2 << " column " << column;
            ASSERT_EQ(quoted[column], !texts[column].isEmpty()) << "row " << r + 2 << " column " << column;
        }
        leadingZeros += row.code.startsWith(u'0');
        ASSERT_FALSE(quoted[6]) << "row " << r + 2 << ": the price is not a number";
        if (row.price)
            ASSERT_DOUBLE_EQ(fields[6].toDouble(), *row.price) << "row " << r + 2;
        else
            ASSERT_TRUE(fields[6].isEmpty()) << "row " << r + 2;
    }
    EXPECT_GT(leadingZeros, 0);
}

// A page file holds no products and the table no pages: both are refused
// before anything is read or written.
TEST_F(ProductTableExportTest, PagesAndProductsDoNotMix)
{
    struct Case {
        QStringList arguments;
        QString error;
    };
    const Case cases[] = {
        {{"--from", "lista.rpf", "t.xlsx"},
         "A page file holds pages, not products: the product table (xlsx) is made from the shop's database. Leave "
         "out --from lista.rpf."},
        {{"-p", "2-3", "-f", "xlsx", "t"},
         "The product table (xlsx) holds every product; it has no pages to choose. Leave out -p."},
        {{"--compress", "t.xlsx"}, "--compress is for PDF documents (.pdf or -f pdf), not for xlsx."},
    };
    for (const Case& c : cases) {
        const ExportCommandLine line = ParseExportArguments(QStringList{"listaprecos-export"} + c.arguments);
        EXPECT_EQ(line.action, ExportCommandLine::Refuse) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.error, c.error);
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(result.err.startsWith("listaprecos-export: " + c.error)) << result.err.toStdString();
    }
    EXPECT_EQ(entries(), (QStringList{"aliases.ini", "loja.db", "runtime", "tmp"}));
}

// The product tables, the help and usage errors need no drawing: the tool
// gives them without loading Qt's GUI libraries or the font configuration
// (a third of its memory). A page run loads them, in the page writers'
// program, which shows that the loader's report is read.
TEST_F(ProductTableExportTest, TheProductTablesLoadNoDrawingLibraries)
{
    struct Case {
        QStringList arguments;
        int exitCode;
        bool drawing; // Qt Gui and fontconfig loaded
    };
    const Case cases[] = {
        {{"--help"}, 0, false},
        {{"-f", "foo", "x"}, 2, false},
        {{"-q", path("t.xlsx")}, 0, false},
        {{"-q", "-f", "phone", path("t.html")}, 0, false},
        {{"-q", path("t.pdf")}, 0, true},
    };
    extraEnvironment.insert("LD_DEBUG", "libs"); // the loader names every library it initialises
    for (const Case& c : cases) {
        const std::string name = c.arguments.join(' ').toStdString();
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << name;
        EXPECT_TRUE(result.err.contains("calling init: ")) << name;
        for (const QString library : {"libQt6Gui.so", "libQt6Widgets.so", "libQt6PrintSupport.so", "libfontconfig.so"}) {
            const QRegularExpression loaded("calling init: \\S*/" + QRegularExpression::escape(library));
            EXPECT_EQ(result.err.contains(loaded), c.drawing) << name << ": " << library.toStdString();
        }
    }
}

// Copied without the page writers' program, the tool still writes the
// product tables, and says what is missing for pages instead of failing
// without a word.
TEST_F(ProductTableExportTest, WithoutThePageWritersTheToolSaysWhatIsMissing)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir("alone"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(LISTAPRECOS_EXPORT), path("alone/listaprecos-export")));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("RELATA_ALIASES", path("aliases.ini"));
    process.setProcessEnvironment(environment);
    for (const QString& output : {path("t.xlsx"), path("t.pdf")}) {
        process.start(path("alone/listaprecos-export"), {"-q", output});
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        if (output.endsWith(".xlsx")) {
            EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
            EXPECT_TRUE(QFile::exists(output));
            continue;
        }
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_TRUE(err.startsWith("listaprecos-export: the page writers' program ")) << err.toStdString();
        EXPECT_TRUE(err.contains("listaprecos-export-pages cannot be started (No such file or directory). "
                                 "Reinstall listaprecos."))
            << err.toStdString();
        EXPECT_FALSE(QFile::exists(output));
    }
}

TEST_F(ProductTableExportTest, AnXlsxNameOrFormatChoosesTheWorkbook)
{
    const ExportTool tool; // registers the page writers, among which .xls
    struct Case {
        QStringList arguments;
        QString format;
        QString output;
    };
    const Case cases[] = {
        {{"lista.xlsx"}, "xlsx", "lista.xlsx"},
        {{"LISTA.XLSX"}, "xlsx", "LISTA.XLSX"},
        {{"-f", "xlsx", "tabela"}, "xlsx", "tabela"},
        {{"-f", "xlsx", "-"}, "xlsx", "-"},
        {{"lista.xls"}, "xls", "lista.xls"},
    };
    for (const Case& c : cases) {
        const ExportCommandLine line = ParseExportArguments(QStringList{"listaprecos-export"} + c.arguments);
        ASSERT_EQ(line.action, ExportCommandLine::Run) << line.error.toStdString();
        EXPECT_EQ(line.options.format, c.format) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.options.output, c.output);
        EXPECT_EQ(line.options.productTable(), c.format == "xlsx");
    }
}

// A workbook that cannot be finished (here a file-size limit, as a full disk)
// leaves the old file as it was and nothing beside it or in the temporary folder.
TEST_F(ProductTableExportTest, AFailedWorkbookLeavesTheOldFileAlone)
{
    QFile old(path("lista.xlsx"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    const QStringList before = entries();
    const ToolRun result = run({"-q", path("lista.xlsx")}, "pt_BR.UTF-8", [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{8000, 8000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(result.exitCode, 3) << result.err.toStdString();
    EXPECT_TRUE(result.err.startsWith("listaprecos-export: " + path("lista.xlsx") + ": ")) << result.err.toStdString();
    EXPECT_EQ(contents(path("lista.xlsx")), "old contents");
    EXPECT_EQ(entries(), before);
    EXPECT_TRUE(QDir(tempFolder()).isEmpty());

    const ToolRun noFolder = run({"-q", path("no/such/folder/lista.xlsx")});
    EXPECT_EQ(noFolder.exitCode, 3);
    EXPECT_TRUE(noFolder.err.contains(path("no/such/folder/lista.xlsx"))) << noFolder.err.toStdString();
}

} // namespace
} // namespace relata
